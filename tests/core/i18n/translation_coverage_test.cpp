#include "core/i18n/i18n.h"
#include "core/utils/json.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

// The shipped translation files: every English text has Khmer wording, so a Khmer user never
// meets an English text behind a translation key.
namespace {

// A text given as {"one": ..., "other": ...} is one entry, not a folder of keys.
bool isPluralForms(const Json &value) {
    if (!value.is_object() || value.empty()) return false;
    static const QSet<QString> forms{"zero", "one", "two", "few", "many", "other"};
    for (auto it = value.begin(); it != value.end(); ++it)
        if (!forms.contains(QString::fromStdString(it.key())) || !it.value().is_string()) return false;
    return true;
}

void flatten(const Json &node, const QString &prefix, QMap<QString, QString> &out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QString key = prefix + QString::fromStdString(it.key());
        const Json &value = it.value();
        if (value.is_string()) {
            out.insert(key, QString::fromStdString(value.get<std::string>()));
        } else if (isPluralForms(value)) {
            QStringList forms;
            for (auto form = value.begin(); form != value.end(); ++form)
                forms << QString::fromStdString(form.value().get<std::string>());
            out.insert(key, forms.join(QLatin1Char('\n')));
        } else if (value.is_object()) {
            flatten(value, key + QLatin1Char('.'), out);
        } else {
            out.insert(key, QString());  // not a text: reported as empty
        }
    }
}

QMap<QString, QString> shippedTexts(const char *code) {
    QFile file(assetsDirectory() + QStringLiteral("/translations/") + QLatin1String(code) + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QMap<QString, QString> out;
    const Json root = Json::parse(file.readAll().toStdString(), nullptr, false);
    EXPECT_TRUE(root.is_object()) << code << ".json does not parse";
    if (root.is_object()) flatten(root, QString(), out);
    return out;
}

QSet<QString> placeholders(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("\\{[a-zA-Z_]+\\}"));
    QSet<QString> out;
    for (auto it = pattern.globalMatch(text); it.hasNext();) out.insert(it.next().captured());
    return out;
}

bool hasKhmerLetters(const QString &text) {
    for (const QChar ch : text)
        if (ch.unicode() >= 0x1780 && ch.unicode() <= 0x17FF) return true;
    return false;
}

// Texts that read the same in both languages.
const QSet<QString> sameInBothLanguages{QStringLiteral("app.title")};
// Screens that show fixed English texts in every language: the printer profile pages, the device
// picker, the receipt template editor and the print-mode sheet.
const QStringList englishOnlySections{QStringLiteral("printer_detail."), QStringLiteral("receipt_template.")};
bool isEnglishOnly(const QString &key) {
    return std::any_of(englishOnlySections.begin(), englishOnlySections.end(),
                       [&](const QString &section) { return key.startsWith(section); });
}

class TranslationCoverage : public ::testing::Test {
protected:
    QMap<QString, QString> en = shippedTexts("en");
    QMap<QString, QString> km = shippedTexts("km");
};

} // namespace

TEST_F(TranslationCoverage, EveryEnglishTextHasKhmerWordingWithTheSameArguments) {
    ASSERT_FALSE(en.isEmpty());
    for (auto it = en.cbegin(); it != en.cend(); ++it) {
        const QString &key = it.key();
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << "empty English text";
        if (isEnglishOnly(key)) {
            EXPECT_FALSE(km.contains(key)) << "a Khmer text for a screen that stays English";
            continue;
        }
        ASSERT_TRUE(km.contains(key)) << "no Khmer text";
        const QString khmer = km.value(key);
        EXPECT_FALSE(khmer.trimmed().isEmpty()) << "empty Khmer text";
        if (sameInBothLanguages.contains(key)) continue;
        EXPECT_NE(khmer, it.value()) << "Khmer text is the English one";
        EXPECT_TRUE(hasKhmerLetters(khmer)) << "Khmer text has no Khmer letters: " << khmer.toStdString();
        // Khmer has no plural endings, so it may leave out the English plural suffix ("{plural}", or
        // "{suffix}" where the screen hands in "" or "s"); every other argument stays, and none is made up.
        QSet<QString> expected = placeholders(it.value());
        QSet<QString> found = placeholders(khmer);
        for (const QString &ending : {QStringLiteral("{plural}"), QStringLiteral("{suffix}")})
            if (!found.contains(ending)) expected.remove(ending);
        EXPECT_EQ(found, expected) << khmer.toStdString();
    }
}

TEST_F(TranslationCoverage, KhmerHasNoKeyThatEnglishLacks) {
    for (auto it = km.cbegin(); it != km.cend(); ++it)
        EXPECT_TRUE(en.contains(it.key())) << it.key().toStdString();
}

// Keys the screens of the sign-in road, the shell, the inbox and the shift sheet look up; a key
// missing from the files would show as the bare key.
TEST_F(TranslationCoverage, ScreenKeysHaveTextsInBothLanguages) {
    const char *keys[] = {
        "auth.login.hello", "auth.login.prompt", "auth.login.identifier_label", "auth.login.identifier_hint",
        "auth.login.identifier_required", "auth.login.password_label", "auth.login.password_hint",
        "auth.login.forgot_password", "auth.login.login_button",
        "language.title", "language.english", "language.khmer",
        "notification", "common.cancel", "common.close", "common.back", "common.logout", "common.logout_confirm",
        "pos_shift_setup.title", "pos_shift_setup.subtitle", "pos_shift_setup.load_error", "pos_shift_setup.retry",
        "pos_shift_setup.no_terminals_title", "pos_shift_setup.no_terminals_body", "pos_shift_setup.resume_title",
        "pos_shift_setup.resume_subtitle", "pos_shift_setup.resume_hint", "pos_shift_setup.resume_button",
        "pos_shift_setup.open_title", "pos_shift_setup.open_subtitle", "pos_shift_setup.open_button",
        "pos_shift_setup.opening", "pos_shift_setup.opening_float_label", "pos_shift_setup.badge_resume",
        "pos_shift_setup.badge_start",
    };
    for (const char *key : keys) {
        EXPECT_TRUE(en.contains(QLatin1String(key))) << "en.json lacks " << key;
        EXPECT_TRUE(km.contains(QLatin1String(key))) << "km.json lacks " << key;
    }
}
