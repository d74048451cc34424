/*
 * Holds one process-wide language code, reduced to a bare, current, lower-case form by canonical
 * whichever method sets it.
 */
#include "core/services/locale_service.h"

#include <QRegularExpression>

namespace {
// Deprecated language codes replaced by their current ones.
QString canonical(QString code) {
    // Keeps the part before the first separator: "km-KH" and "km_KH" both give "km". Lower-casing
    // comes first so that "IW" also matches below.
    code = code.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    if (code == QLatin1String("iw")) return QStringLiteral("he");
    if (code == QLatin1String("in")) return QStringLiteral("id");
    if (code == QLatin1String("ji")) return QStringLiteral("yi");
    if (code == QLatin1String("jw")) return QStringLiteral("jv");
    if (code == QLatin1String("mo")) return QStringLiteral("ro");
    return code;
}
} // namespace

LocaleService &LocaleService::instance() {
    static LocaleService service;
    return service;
}

void LocaleService::init(const QString &activeLanguageCode) {
    // An empty code keeps the current language, "km" at the start.
    if (!activeLanguageCode.isEmpty()) languageCode_ = canonical(activeLanguageCode);
}

void LocaleService::updateLocale(const QLocale &locale) { updateLanguageCode(locale.name()); }

void LocaleService::updateLanguageCode(const QString &code) {
    if (!code.isEmpty()) languageCode_ = canonical(code);
}
