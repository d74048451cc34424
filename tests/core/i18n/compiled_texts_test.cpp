/*
 * Compares the translation tables built into the program with the JSON files in the translations
 * folder. The helpers flatten a JSON file into dotted keys with their plural forms; the first test
 * matches that map against the table entries, and the second asks two Localization objects, one on
 * the tables and one on the folder, for the same keys. The others check texts set over the tables,
 * and a language chosen by a click on the settings page. That last test changes the shared
 * Localization and LocaleService instances, so it resets them when it ends.
 */
#include "core/i18n/compiled_texts.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/locale_service.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/overlay_host.h"
#include "feature/settings/presentation/language_settings_page.h"
#include "shared/language_picker.h"
#include "support/in_memory_preferences.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A key's texts as the file gives them: one text, or the plural forms it has by name.
using FileTexts = std::map<std::string, std::map<std::string, std::string>>;

// An object is one plural text only if it has "other" and each member is a string named in
// kPluralForms. One foreign member, as in {"one": "a", "other": "b", "extra": "c"}, makes it a
// section with three separate keys.
bool isPluralText(const Json &value) {
    if (!value.is_object() || !value.contains("other")) return false;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const auto &forms = compiled_texts::kPluralForms;
        if (!it->is_string() || std::find(std::begin(forms), std::end(forms), it.key()) == std::end(forms)) return false;
    }
    return true;
}

// Walks the sections recursively and joins their names with dots: {"a": {"b": "x"}} ends as
// out["a.b"][""] = "x". A plain text sits under the empty form name, which no plural form uses.
// Numbers, arrays, booleans and nulls are left out.
void collectTexts(const Json &node, const std::string &prefix, FileTexts &out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        // This has to come before the section test: a plural text is an object too, and would
        // otherwise be split into keys such as "items.one".
        if (isPluralText(*it)) {
            for (auto form = it->begin(); form != it->end(); ++form) out[key][form.key()] = form->get<std::string>();
        } else if (it->is_object()) {
            collectTexts(*it, key, out);
        } else if (it->is_string()) {
            out[key][""] = it->get<std::string>();
        }
    }
}

QString translationsDir() { return assetsDirectory() + QStringLiteral("/translations"); }

// A file that does not open is reported but does not stop the function; the parse of the empty
// content then throws and ends the test.
FileTexts readFile(const QString &code) {
    QFile file(translationsDir() + QLatin1Char('/') + code + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
    FileTexts texts;
    collectTexts(Json::parse(file.readAll().toStdString()), {}, texts);
    return texts;
}

// The codes come from the folder listing, so a newly shipped language is covered without a change
// here. Cutting five characters turns "km.json" into "km".
std::vector<QString> translationFiles() {
    std::vector<QString> codes;
    for (const QString &name : QDir(translationsDir()).entryList({QStringLiteral("*.json")}, QDir::Files))
        codes.push_back(name.chopped(5));
    return codes;
}

} // namespace

// The program carries exactly the shipped files: every language, key, text and plural form, no
// more, with the keys in the order the lookup's binary search relies on.
TEST(CompiledTextsTest, TablesHoldEveryKeyAndTextOfTheTranslationFiles) {
    const std::vector<QString> files = translationFiles();
    // An empty or wrong folder would let the loop below pass without comparing anything.
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(compiled_texts::languages().size(), files.size());
    for (const QString &code : files) {
        SCOPED_TRACE(code.toStdString());
        const compiled_texts::Language *language = compiled_texts::language(code.toStdString());
        ASSERT_TRUE(language);
        const FileTexts expected = readFile(code);
        FileTexts compiled;
        std::string_view previous;
        for (const compiled_texts::TextEntry &entry : language->entries) {
            const std::string_view key = language->key(entry);
            // Strictly ascending order also rules out a key that appears twice, and the empty
            // starting value rules out an empty first key.
            EXPECT_LT(previous, key) << "out of order: " << key;
            previous = key;
            auto &forms = compiled[std::string(key)];
            // Zero in forms marks a plain text, filed under the empty form name so that it
            // compares equal to what collectTexts made.
            if (!entry.forms) {
                forms[""] = language->text(entry.firstText);
                continue;
            }
            // The same number selects the form in the entry and its name in kPluralForms, so a
            // swapped order shows up as texts under the wrong names.
            for (int form = 0; form < 6; ++form)
                if (language->hasForm(entry, form))
                    forms[std::string(compiled_texts::kPluralForms[form])] = language->form(entry, form);
        }
        EXPECT_EQ(compiled.size(), expected.size());
        for (const auto &[key, texts] : expected) {
            const auto found = compiled.find(key);
            if (found == compiled.end()) {
                ADD_FAILURE() << "not compiled: " << key;
                continue;
            }
            EXPECT_EQ(found->second, texts) << key;
            // The map sorts its keys in the order just checked for the entries, so a key's
            // position in the map is its index in the table: the third key must be found at
            // entries[2].
            EXPECT_EQ(language->find(key), &language->entries[std::distance(compiled.begin(), found)]) << key;
        }
        EXPECT_EQ(language->find("no.such.key"), nullptr);
    }
}

// The compiled texts answer every key as the same files read from a folder do: the chosen
// language, English filling its gaps, plural forms by count, arguments, unknown keys, and a
// supported language that has no file.
TEST(CompiledTextsTest, LookupsAnswerAsTheFilesReadFromTheFolder) {
    // "language" names a section, not a text. The keys of all files are pooled, so each language
    // is also asked for keys that only another one has.
    std::set<std::string> keys{"no.such.key", "language", ""};
    for (const QString &code : translationFiles())
        for (const auto &[key, texts] : readFile(code)) keys.insert(key);
    for (const QString &language : Localization::supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        auto preferences = std::make_shared<testing_support::InMemoryPreferences>();
        // The saved choice picks the language; the "en" passed to init below would only count
        // without it.
        preferences->values.insert(QStringLiteral("locale"), language);
        Localization compiled, fromFiles;
        // An empty folder name selects the compiled tables, while the second object reads the
        // files. Both use the same preferences, so only the source of the texts differs.
        compiled.init(preferences, {}, QStringLiteral("en"));
        fromFiles.init(preferences, translationsDir(), QStringLiteral("en"));
        ASSERT_EQ(compiled.languageCode(), language);
        for (const std::string &key : keys) {
            const QString k = QString::fromStdString(key);
            EXPECT_EQ(compiled.hasTranslation(k), fromFiles.hasTranslation(k)) << key;
            for (int count : {0, 1, 3}) {
                const QVariantMap args{{QStringLiteral("count"), count}, {QStringLiteral("name"), QStringLiteral("Dara")}};
                EXPECT_EQ(compiled.translate(k, args), fromFiles.translate(k, args)) << key << " " << count;
            }
        }
    }
}

// Texts set for a test answer in place of the compiled ones until the language is read again.
TEST(CompiledTextsTest, SetTextsAnswerFirstUntilTheNextStart) {
    Localization loc;
    loc.init(nullptr, {}, QStringLiteral("en"));
    const QString english = loc.translate(QStringLiteral("language.title"));
    ASSERT_EQ(english, QStringLiteral("Language"));
    loc.setTexts(QStringLiteral("en"), Json{{"language", {{"title", "Set"}}}});
    // Without this empty set, the switch to Khmer below would find the compiled Khmer title
    // instead of falling back to English.
    loc.setTexts(QStringLiteral("km"), Json::object());
    EXPECT_EQ(loc.translate(QStringLiteral("language.title")), QStringLiteral("Set"));
    loc.setLanguage(QStringLiteral("km"));  // its set texts are empty: English, as set, fills them
    EXPECT_EQ(loc.translate(QStringLiteral("language.title")), QStringLiteral("Set"));
    // A new init drops the set texts, so the compiled title is back.
    loc.init(nullptr, {}, QStringLiteral("en"));
    EXPECT_EQ(loc.translate(QStringLiteral("language.title")), english);
}

// The program's start: no folder named. A language chosen on the settings page shows on the page
// left open beneath it.
TEST(CompiledTextsTest, ChoosingALanguageRedrawsAnOpenPageFromTheCompiledTexts) {
    // Leaves the layer as the other tests of this binary expect it: no texts, English.
    const auto restore = qScopeGuard([] {
        // Runs on every way out, a failed ASSERT included. The init goes first because it discards
        // texts set earlier; the empty sets must come after it to last.
        Localization::instance().init(nullptr, QStringLiteral("/nonexistent"), QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        LocaleService::instance().init(QStringLiteral("en"));
    });
    auto preferences = std::make_shared<testing_support::InMemoryPreferences>();
    Localization::instance().init(preferences, {}, QStringLiteral("en"));
    LocaleService::instance().init(QStringLiteral("en"));
    OverlayHost host;
    auto *navigator = new Navigator;
    // Whatever name is asked for, the generator builds the settings page. The base page avoids it
    // by being pushed with its own builder.
    navigator->setRouteGenerator([](const RouteSettings &settings) {
        return PageRoute{settings, [](QWidget *parent) { return new settings::LanguageSettingsPage(parent); }};
    });
    host.setContent(navigator);
    host.resize(800, 600);
    host.show();
    QWidget *base = navigator->push(PageRoute{{QStringLiteral("/base"), {}}, [](QWidget *parent) {
                                                  auto *page = new QWidget(parent);
                                                  (new LanguageSelector(page))->adjustSize();
                                                  return page;
                                              }});
    auto *selector = base->findChild<LanguageSelector *>();
    ASSERT_EQ(selector->text(), QStringLiteral("English"));

    navigator->pushNamed(QStringLiteral("/language"));
    QWidget *page = navigator->currentPage();
    EXPECT_EQ(page->findChild<CustomAppBar *>()->titleLabel()->text(), QStringLiteral("Language"));
    // The tile is found by its object name, which ends in the language code.
    auto *khmer = page->findChild<LanguageTile *>(QStringLiteral("LanguageTile_km"));
    ASSERT_TRUE(khmer);
    QTest::mouseClick(khmer, Qt::LeftButton);

    // The click has closed the settings page. The selector is still the widget found before the
    // click, so its new text shows that an open page follows the change without being rebuilt by
    // the test.
    EXPECT_EQ(navigator->currentPage(), base);
    EXPECT_EQ(preferences->values.value(QStringLiteral("locale")), QStringLiteral("km"));
    EXPECT_EQ(selector->text(), QStringLiteral("ខ្មែរ"));
    // A page built after the change takes its title in Khmer from the start.
    navigator->pushNamed(QStringLiteral("/language"));
    EXPECT_EQ(navigator->currentPage()->findChild<CustomAppBar *>()->titleLabel()->text(), QStringLiteral("ភាសា"));
}
