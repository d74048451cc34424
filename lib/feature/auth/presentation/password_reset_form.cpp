/*
 * Holds the text checks behind the password forms. passwordHintLines works out its answers afresh
 * from the text it gets, while the error functions return a message, or nullopt for no error.
 */
#include "feature/auth/presentation/password_reset_form.h"

#include "core/utils/validators.h"

#include <algorithm>

namespace auth {

namespace {

// Compares UTF-16 code units with an inclusive range, so accented letters do not count: "É" is
// 0xC9, outside 0x41 to 0x5A for 'A' to 'Z'. An empty text gives false.
bool hasCharIn(const QString &text, char from, char to) {
    return std::any_of(text.begin(), text.end(),
                       [from, to](QChar c) { return c.unicode() >= char16_t(from) && c.unicode() <= char16_t(to); });
}

} // namespace

QList<PasswordHintLine> passwordHintLines(const QString &password) {
    return {
        {QStringLiteral("At least 8 characters"), password.size() >= 8},
        {QStringLiteral("One uppercase letter"), hasCharIn(password, 'A', 'Z')},
        {QStringLiteral("One number"), hasCharIn(password, '0', '9')},
    };
}

std::optional<QString> forgotPasswordIdentifierError(const QString &identifier) {
    return Validators::validateIdentifier(identifier);
}

std::optional<QString> newPasswordError(const QString &password) { return Validators::validatePassword(password); }

std::optional<QString> confirmPasswordError(const QString &password, const QString &confirmation) {
    if (confirmation != password) return QStringLiteral("Passwords do not match");
    return std::nullopt;
}

} // namespace auth
