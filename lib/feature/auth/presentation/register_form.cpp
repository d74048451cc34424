/*
 * Checks the registration texts and turns them into a request. Both methods read the fields
 * without changing them and trim again on their own, so request does not depend on validate having
 * run; the caller must validate first and send only when no error is set.
 */
#include "feature/auth/presentation/register_form.h"

#include <QRegularExpression>

namespace auth {

namespace {
constexpr int kMinPasswordLength = 6;
}

RegisterForm::Errors RegisterForm::validate() const {
    static const QRegularExpression emailPattern(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    Errors errors;
    if (storeName.trimmed().isEmpty()) errors.storeName = QStringLiteral("Please enter store name");

    const QString trimmedEmail = email.trimmed();
    if (trimmedEmail.isEmpty())
        errors.email = QStringLiteral("Please enter email");
    else if (!emailPattern.match(trimmedEmail).hasMatch())
        errors.email = QStringLiteral("Please enter valid email");

    if (password.isEmpty())
        errors.password = QStringLiteral("Please enter a password");
    else if (password.size() < kMinPasswordLength)
        errors.password = QStringLiteral("Password must be at least 6 characters");
    return errors;
}

RegisterRequest RegisterForm::request() const {
    RegisterRequest r;
    const QString trimmedEmail = email.trimmed();
    const QString userName = trimmedEmail.section(QLatin1Char('@'), 0, 0).trimmed();
    if (!userName.isEmpty()) r.userName = userName;
    r.password = password;
    r.firstName = QStringLiteral("New");
    r.lastName = QStringLiteral("User");
    r.email = trimmedEmail;
    const QString trimmedPhone = phone.trimmed();
    if (!trimmedPhone.isEmpty()) r.phoneNumber = trimmedPhone;
    r.storeName = storeName.trimmed();
    return r;
}

} // namespace auth
