/*
 * Turns phone text into grouped local digits: forDisplay() splits lists, toLocalDigits() swaps the
 * country code for a leading 0, and group() adds the blanks.
 */
#include "core/utils/kh_phone_formatter.h"

#include <QRegularExpression>
#include <QStringList>

QString KhPhoneFormatter::forDisplay(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char(','))) {
        static const QRegularExpression separators(QStringLiteral("[/,]"));
        QStringList shown;
        for (const QString &part : trimmed.split(separators)) {
            // A part holds no separator any more, so the recursion goes one level deep; empty
            // parts are dropped.
            const QString one = forDisplay(part);
            if (!one.isEmpty()) shown << one;
        }
        return shown.join(QStringLiteral(" / "));
    }
    const QString local = toLocalDigits(trimmed);
    return local.isEmpty() ? trimmed : group(local);
}

QString KhPhoneFormatter::toLocalDigits(const QString &text) {
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    QString digits = QString(text).remove(nonDigits);
    if (digits.isEmpty()) return {};
    // The "00" prefix goes first so that the country code is found: "0085512345678" ends as
    // "012345678".
    if (digits.startsWith(QLatin1String("00"))) digits.remove(0, 2);
    // Tested before "855", or "+855 012 345 678" would end up with two leading zeros.
    if (digits.startsWith(QLatin1String("8550")))
        digits.remove(0, 4);
    else if (digits.startsWith(QLatin1String("855")))
        digits.remove(0, 3);
    else if (digits.startsWith(QLatin1Char('0')))
        return digits;
    return QLatin1Char('0') + digits;
}

QString KhPhoneFormatter::group(const QString &local) {
    // Nine digits show as 3-3-3 and ten as 3-3-4; other lengths stay ungrouped.
    if (local.size() != 9 && local.size() != 10) return local;
    return local.left(3) + QLatin1Char(' ') + local.mid(3, 3) + QLatin1Char(' ') + local.mid(6);
}
