/*
 * Checks how Localization picks a language, reads its JSON file, fills gaps from English and puts
 * arguments into the texts. Most tests write small files into a temporary folder, call init on it
 * and compare the answers; since init and setLanguage are the points at which files are read, the
 * moment a file is written matters. The last test reads the shipped translation files instead.
 */
#include "core/i18n/i18n.h"
#include "core/services/locale_service.h"
#include "core/platform/preferences.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the preferences in a public map, so a test can plant a saved language before init and read
// back what setLanguage stored. Writing always succeeds.
class MapPreferences final : public Preferences {
public:
    std::optional<QString> getString(const QString &key) const override {
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    bool setString(const QString &key, const QString &value) override { values[key] = value; return true; }
    bool remove(const QString &key) override { return values.remove(key) > 0; }
    bool contains(const QString &key) const override { return values.contains(key); }
    QHash<QString, QString> values;
};

// Gives each test its own folder and files. SetUp leaves loc without an init, so a test can still
// rewrite the files or plant a preference first.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Only "greet" exists in both files; "only.en" and "items" are missing in Khmer and so
        // exercise the fallback to English.
        write("en.json", R"({"greet": "Hello {name}", "only": {"en": "English only"},
                             "items": {"one": "{count} item", "other": "{count} items"}})");
        write("km.json", R"({"greet": "សួស្តី {name}"})");
        prefs = std::make_shared<MapPreferences>();
    }
    // Replaces the whole content if the file exists. The file closes when the function returns, so
    // an init that follows reads the complete text.
    void write(const char *name, const char *text) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir;
    std::shared_ptr<MapPreferences> prefs;
    Localization loc;
};

} // namespace

TEST_F(LocalizationTest, SavedChoiceWinsThenSystemLanguageThenEnglish) {
    // The saved value beats the system language "en_US", and its region is dropped: "km_KH"
    // becomes "km".
    prefs->values["locale"] = "km_KH";
    loc.init(prefs, dir.path(), "en_US");
    EXPECT_EQ(loc.languageCode(), "km");

    // With a saved choice still there, the system language would not be looked at.
    prefs->values.clear();
    loc.init(prefs, dir.path(), "km_KH");
    EXPECT_EQ(loc.languageCode(), "km");

    // French is not supported, so neither source yields a language and English is used.
    loc.init(prefs, dir.path(), "fr_FR");
    EXPECT_EQ(loc.languageCode(), "en");
}

TEST_F(LocalizationTest, FallsBackToEnglishAndFillsArguments) {
    loc.init(prefs, dir.path(), "km");
    EXPECT_EQ(loc.translate("greet", {{"name", "Dara"}}), QStringLiteral("សួស្តី Dara"));
    EXPECT_EQ(loc.translate("only.en"), "English only");
    // An unknown key comes back as itself, which is why hasTranslation is needed to tell a miss
    // from a text.
    EXPECT_EQ(loc.translate("missing.key"), "missing.key");
    EXPECT_TRUE(loc.hasTranslation("only.en"));
    EXPECT_FALSE(loc.hasTranslation("missing.key"));
    // Khmer has no "items", so the English forms answer: count 1 takes "one", count 3 takes
    // "other".
    EXPECT_EQ(loc.translate("items", {{"count", 1}}), "1 item");
    EXPECT_EQ(loc.translate("items", {{"count", 3}}), "3 items");
}

TEST_F(LocalizationTest, ChoosingALanguageSavesItAndLocaleServiceFollows) {
    loc.init(prefs, dir.path(), "km");
    loc.setLanguage("en_US");
    EXPECT_EQ(prefs->values.value("locale"), "en");

    LocaleService service;
    service.init(loc.languageCode());
    EXPECT_FALSE(service.isKhmer());
    service.updateLocale(QLocale(QStringLiteral("km_KH")));
    EXPECT_TRUE(service.isKhmer());
    // "iw" is the old code for Hebrew; the service reports the current one, "he".
    service.updateLanguageCode("iw");
    EXPECT_EQ(service.languageCode(), "he");
}

// A file read from disk answers every key as the same texts given directly do: sections,
// plural objects at any depth, and values that are no text.
TEST_F(LocalizationTest, AFileAnswersAsTheSameTextsGivenDirectly) {
    // Holds the shapes that are easy to misread: "only_one" lacks "other", "mixed" has a member
    // that is no plural form, the "other" of "nested_form" is an object, and several values are
    // not texts at all.
    const char *text = R"({"a": {"b": {"c": "deep {x}", "n": {"one": "{count} box", "other": "{count} boxes"}},
                              "only_one": {"one": "lonely"}, "mixed": {"one": "a", "other": "b", "extra": "c"},
                              "nested_form": {"other": {"deeper": "inside"}}, "list": ["x", {"y": "z"}], "num": 3,
                              "flag": true, "none": null, "empty": {}},
                        "top": "Top", "items": {"zero": "none", "one": "{count} item", "other": "{count} items"}})";
    write("en.json", text);
    loc.init(prefs, dir.path(), "en");
    Localization direct;
    // This object never runs init, so it has to answer in English from the set texts alone.
    direct.setTexts("en", Json::parse(text));
    for (const char *key : {"a.b.c", "a.b.n", "a.only_one.one", "a.only_one", "a.mixed", "a.mixed.one", "a.mixed.extra",
                            "a.nested_form.other.deeper", "a.nested_form", "a.list", "a.list.y", "a.num", "a.flag",
                            "a.none", "a.empty", "top", "items", "a", "a.b"}) {
        for (int count : {0, 1, 4}) {
            const QVariantMap args{{"count", count}, {"x", "X"}};
            EXPECT_EQ(loc.translate(key, args), direct.translate(key, args)) << key << " " << count;
            EXPECT_EQ(loc.hasTranslation(key), direct.hasTranslation(key)) << key;
        }
    }
    // Two equally wrong answers would pass the comparison above, so these two lines pin real
    // texts. Count 0 takes the "zero" form where there is one.
    EXPECT_EQ(loc.translate("a.b.n", {{"count", 2}}), "2 boxes");
    EXPECT_EQ(loc.translate("items", {{"count", 0}}), "none");
}

// A start reads the chosen language and English only; another language's file is read when the
// user picks it, so a file that appears or changes after the start is what the switch shows.
TEST_F(LocalizationTest, SwitchingLanguageAfterAnEnglishStartReadsThatLanguage) {
    write("km.json", R"({"greet": "ជំរាបសួរ {name}"})");
    loc.init(prefs, dir.path(), "en_US");
    ASSERT_EQ(loc.translate("greet", {{"name", "Dara"}}), "Hello Dara");
    // Written after init: if the start had already read the Khmer file, the switch below would
    // show the older greeting and lack "bye".
    write("km.json", R"({"greet": "សួស្តី {name}", "bye": "លាហើយ"})");

    loc.setLanguage("km");
    EXPECT_EQ(loc.translate("greet", {{"name", "Dara"}}), QStringLiteral("សួស្តី Dara"));
    EXPECT_EQ(loc.translate("bye"), QStringLiteral("លាហើយ"));
    EXPECT_EQ(loc.translate("only.en"), "English only");
    loc.setLanguage("en");
    loc.setLanguage("km");  // read once: a later change to the file waits for the next start
    EXPECT_EQ(loc.translate("bye"), QStringLiteral("លាហើយ"));
}

// A Khmer file that cannot be used leaves every text in English and says why, whether it is
// chosen at the start or later.
TEST_F(LocalizationTest, BrokenOrMissingLanguageFileFallsBackToEnglishWithALogLine) {
    // One unusable Khmer file, the moment it is chosen, and the words the log must hold; a null
    // logged means the log is not checked.
    struct Case {
        const char *name;
        const char *khmerFile;  // nullptr: no file
        bool savedKhmer;        // chosen at the start, else switched to afterwards
        const char *logged;
    };
    const Case cases[] = {
        {"broken, chosen at start", R"({"greet": )", true, "not a JSON object"},
        {"broken, switched to", R"({"greet": )", false, "not a JSON object"},
        {"not an object, switched to", R"(["greet"])", false, "not a JSON object"},
        {"missing, switched to", nullptr, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file that SetUp or the previous case wrote, so the missing-file case
        // really has none.
        QFile::remove(dir.filePath("km.json"));
        if (c.khmerFile) write("km.json", c.khmerFile);
        prefs->values.clear();
        if (c.savedKhmer) prefs->values["locale"] = "km";
        Localization fresh;
        // Has to exist before init, because a language chosen at the start has its file read, and
        // the problem logged, there.
        testing_support::LogCapture log;
        fresh.init(prefs, dir.path(), "en_US");
        fresh.setLanguage("km");
        // The language stays Khmer although each text is English: the fallback works per text and
        // does not undo the choice.
        EXPECT_EQ(fresh.languageCode(), "km");
        EXPECT_EQ(fresh.translate("greet", {{"name", "Dara"}}), "Hello Dara");
        if (c.logged) EXPECT_TRUE(log.contains(c.logged) && log.contains("km.json")) << log.text().toStdString();
    }
}

TEST(TranslationFilesTest, ErrorKeysAreTranslatedInBothLanguages) {
    Localization loc;
    loc.init(nullptr, assetsDirectory() + "/translations", "en");
    for (const char *key : {"error.generic", "error.network", "error.server", "error.unauthorized", "error.timeout"}) {
        loc.setLanguage("en");
        const QString english = loc.translate(key);
        loc.setLanguage("km");
        const QString khmer = loc.translate(key);
        // The first check rules out a bare key in place of the English text, the second a Khmer
        // lookup that fell back to English.
        EXPECT_NE(english, QString::fromLatin1(key));
        EXPECT_NE(khmer, english) << key;
    }
}
