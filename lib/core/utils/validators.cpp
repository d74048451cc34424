/*
 * Checks sign-in fields and returns the message for the first rule that fails, or none when all
 * pass. Missing and empty input share a message asking for the value, ahead of the format rules.
 * Identifiers are matched against two patterns, while passwords are scanned once for each required
 * kind of character.
 */
#include "core/utils/validators.h"

#include <QRegularExpression>

#include <functional>

namespace {

// A plain match may succeed anywhere in the text, so covering the whole value depends on the
// caller passing an anchored pattern.
bool matchesWhole(const QRegularExpression &pattern, const QString &value) {
    return pattern.match(value).hasMatch();
}

bool any(const QString &value, const std::function<bool(QChar)> &test) {
    for (QChar c : value)
        if (test(c)) return true;
    return false;
}

} // namespace

std::optional<QString> Validators::validateIdentifier(const std::optional<QString> &value) {
    if (!value || value->isEmpty()) return QStringLiteral("Please enter your email or phone number");
    // The hyphen of the first class is escaped: PCRE2 refuses a bare "-" after "\w" as a range.
    // Anchored with \A...\z so a trailing line break does not pass as "$" would let it.
    static const QRegularExpression email(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([\w\-.]+@([\w-]+\.)+[\w-]{2,4})")));
    // "+" and 11 digits pass; spaces or hyphens between the digits do not.
    static const QRegularExpression phone(QRegularExpression::anchoredPattern(QStringLiteral(R"(\+?[0-9]{10,15})")));
    if (matchesWhole(email, *value) || matchesWhole(phone, *value)) return std::nullopt;
    return QStringLiteral("Please enter a valid email or phone number");
}

std::optional<QString> Validators::validatePassword(const std::optional<QString> &value) {
    if (!value || value->isEmpty()) return QStringLiteral("Please enter a password");
    const QString &text = *value;
    if (text.size() < 8) return QStringLiteral("Password must be at least 8 characters");
    const auto inRange = [](char from, char to) {
        // Compares character codes, so only unaccented Latin letters and the digits 0 to 9 meet
        // these rules; "É" is no uppercase letter here.
        return [from, to](QChar c) { return c.unicode() >= from && c.unicode() <= to; };
    };
    if (!any(text, inRange('A', 'Z'))) return QStringLiteral("Password must contain at least one uppercase letter");
    if (!any(text, inRange('a', 'z'))) return QStringLiteral("Password must contain at least one lowercase letter");
    if (!any(text, inRange('0', '9'))) return QStringLiteral("Password must contain at least one number");
    static const QString specials = QStringLiteral("!@#$%^&*(),.?\":{}|<>");
    // `specials` is static, so the lambda can use it without a capture.
    if (!any(text, [](QChar c) { return specials.contains(c); }))
        return QStringLiteral("Password must contain at least one special character");
    return std::nullopt;
}
