#pragma once

#include "core/i18n/compiled_texts.h"
#include "core/i18n/i18n.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>

// Thrown by the stand-in of a platform facility that this system does not offer. It names what
// is missing by the i18n key of a whole sentence ("platform_unavailable.<feature>"): what() is
// that sentence in the shipped English, for the logs, and text() is it in the current language.
class PlatformUnavailable : public std::runtime_error {
public:
    explicit PlatformUnavailable(const QString &textKey) : std::runtime_error(shippedEnglish(textKey)), textKey_(textKey) {}

    const QString &textKey() const { return textKey_; }
    // The words for the screen, looked up when they are shown; what() where no text is loaded.
    QString text() const { return hasTranslation(textKey_) ? i18n(textKey_) : QString::fromUtf8(what()); }

private:
    // The English the build compiled in, whichever language is chosen and whether texts are loaded.
    static std::string shippedEnglish(const QString &key) {
        const QByteArray wanted = key.toUtf8();
        if (const compiled_texts::Language *english = compiled_texts::language("en"))
            if (const compiled_texts::TextEntry *entry = english->find(std::string_view(wanted.constData(), wanted.size())))
                return std::string(english->text(entry->firstText));
        return wanted.toStdString();
    }

    QString textKey_;
};
