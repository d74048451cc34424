#pragma once

#include "core/utils/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class Preferences;

// The localisation layer: texts by language code, compiled in from assets/translations/<code>.json
// (compiled_texts.h), English filling keys missing in the current language, the user's choice saved
// under "locale".
class Localization {
public:
    static constexpr const char *kLocaleKey = "locale";

    static Localization &instance();
    static QStringList supportedLanguages() { return {QStringLiteral("en"), QStringLiteral("km"), QStringLiteral("ar")}; }

    // Picks the language: the saved choice, else the system's language when supported, else
    // English. Without a folder the compiled texts answer; with one (tests), its files are read.
    void init(std::shared_ptr<Preferences> preferences, const QString &translationsDir = {},
              const QString &systemLanguage = {});
    // Switches the language, saves the choice and sends QEvent::LanguageChange to every window
    // (widgets redraw their texts in changeEvent) before it returns. The language in use: nothing happens.
    void setLanguage(const QString &languageCode);
    QString languageCode() const { return language_; }

    bool hasTranslation(const QString &key) const;
    QString translate(const QString &key, const QVariantMap &args = {}) const;

    // Tests: load a language's texts directly.
    void setTexts(const QString &languageCode, const Json &texts);

private:
    QString lookup(const QString &language, const QString &key, const QVariantMap &args, bool *found) const;
    QString lookupCompiled(const QString &language, const QString &key, const QVariantMap &args, bool *found) const;
    void loadFile(const QString &languageCode, const QString &path);
    // The first time a language is asked for, reads its file from the folder init() named, or lets
    // its compiled texts answer in place of any set before.
    void loadOnce(const QString &languageCode);

    enum class Source { none, compiled, folder };

    // Texts read from a file or set, which answer before the compiled ones.
    QHash<QString, QHash<QString, Json>> texts_;  // language → flattened key → text or plural object
    Source source_ = Source::none;                // none until init()
    QString translationsDir_;                     // Source::folder's
    QSet<QString> tried_;                         // languages whose file was read, or whose texts were set
    QString language_ = QStringLiteral("en");
    std::shared_ptr<Preferences> preferences_;
};

// The key's text in the current language with {name} arguments filled in; the key itself when
// no language has it. A text given as {"one": ..., "other": ...} picks its form by args["count"].
QString i18n(const QString &key, const QVariantMap &args = {});
bool hasTranslation(const QString &key);
// A text as the label of a button, tab or menu entry: Qt reads "&" there as a mnemonic marker
// ("Issue & burn" would show "Issue _burn"), so each "&" is doubled to show as itself.
QString asControlLabel(const QString &text);
// The key's text for a button, tab or menu entry (see asControlLabel).
QString i18nLabel(const QString &key, const QVariantMap &args = {});
// The folder the assets were installed to.
QString assetsDirectory();
