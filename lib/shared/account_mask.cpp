/*
 * Masks account ids, either one alone or each one found inside a longer text.
 */
#include "shared/account_mask.h"

#include <QRegularExpression>

QString maskedAccountId(const QString &accountId) {
    static const QString bullet(QChar(0x2022));
    const QString id = accountId.trimmed();
    // Seven characters are the least that hide two: "abcdefg" becomes "ab••••efg". The four
    // bullets do not tell the real length.
    if (id.size() < 7) return bullet.repeated(6);
    return id.left(2) + bullet.repeated(4) + id.right(3);
}

QString withAccountIdsMasked(const QString &text) {
    static const QRegularExpression accountId(QStringLiteral("[^\\s@]+@[^\\s@]+"));
    QString out;
    qsizetype from = 0;
    for (auto it = accountId.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += maskedAccountId(match.captured());
        from = match.capturedEnd();
    }
    // A match is never empty, so 0 here means that nothing was found.
    if (from == 0) return text;
    out += QStringView(text).mid(from);
    return out;
}
