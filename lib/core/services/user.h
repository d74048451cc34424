#pragma once

#include <QString>

#include <optional>

namespace auth {

enum class UserType { customer, storeOwner, systemUser, posUser, admin };

QString userTypeWireValue(UserType type);
// Exact, case-sensitive match of the wire values; anything else is a customer.
UserType userTypeFromWire(const QString &value);

// The signed-in user. Kept in core with the session that announces it; the auth feature keeps
// its name.
struct User {
    QString id;
    QString userName;
    QString firstName;
    QString lastName;
    std::optional<QString> email;
    std::optional<QString> phoneNumber;
    std::optional<QString> storeId;
    UserType userType = UserType::customer;

    bool operator==(const User &) const = default;
};

} // namespace auth
