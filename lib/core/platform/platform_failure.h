#pragma once

#include "core/i18n/compiled_texts.h"
#include "core/i18n/i18n.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <stdexcept>
#include <string>
#include <string_view>

// A platform facility that failed, named by the i18n key of a whole sentence and its arguments:
// what() is that sentence in the shipped English, for the logs, and text() is it in the current
// language, so the screen shows the facility's own words instead of a generic failure.
class PlatformFailure : public std::runtime_error {
public:
    explicit PlatformFailure(const QString &textKey, QVariantMap args = {})
        : std::runtime_error(shippedEnglish(textKey, args)), textKey_(textKey), args_(std::move(args)) {}

    const QString &textKey() const { return textKey_; }
    // The words for the screen, looked up when they are shown; what() where no text is loaded.
    QString text() const { return hasTranslation(textKey_) ? i18n(textKey_, args_) : QString::fromUtf8(what()); }

private:
    // The English the build compiled in, whichever language is chosen and whether texts are loaded.
    static std::string shippedEnglish(const QString &key, const QVariantMap &args) {
        const QByteArray wanted = key.toUtf8();
        QString text = QString::fromUtf8(wanted);
        if (const compiled_texts::Language *english = compiled_texts::language("en"))
            if (const compiled_texts::TextEntry *entry = english->find(std::string_view(wanted.constData(), wanted.size())))
                text = QString::fromStdString(std::string(english->text(entry->firstText)));
        for (auto it = args.cbegin(); it != args.cend(); ++it)
            text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
        return text.toStdString();
    }

    QString textKey_;
    QVariantMap args_;
};
