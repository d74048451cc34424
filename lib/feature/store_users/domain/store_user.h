#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace store_users {

// The staff screens rely on this order.
enum class StoreUserStatus { active, inactive, invited, suspended };

// Lower-cased "active", "inactive", "invited" or "suspended"; anything else is inactive.
StoreUserStatus storeUserStatusFromString(const QString &text);
QString storeUserStatusText(StoreUserStatus status);

struct StoreUserRole {
    QString id;
    QString name;
    QString code;
    bool operator==(const StoreUserRole &) const = default;
};

struct StoreUserPermission {
    QString id;
    QString permission;
    QString module;
    QString resource;
    QString action;
    bool operator==(const StoreUserPermission &) const = default;
};

struct StoreUser {
    QString id;
    QString firstName;
    QString lastName;
    QString userName;
    std::optional<QString> email;
    std::optional<QString> phoneNumber;
    StoreUserStatus status = StoreUserStatus::inactive;
    std::optional<QString> avatarUrl;
    std::optional<StoreUserRole> role;
    std::optional<bool> mustChangePassword;
    // None when the server sent none: a record never claims the moment it was read.
    std::optional<QDateTime> createdAt;

    QString fullName() const;
    QString initials() const;
    bool operator==(const StoreUser &) const = default;
};

struct StoreUserRoleDetail {
    QString id;
    QString name;
    QString code;
    std::optional<QString> description;
    QList<StoreUserPermission> permissions;
    bool operator==(const StoreUserRoleDetail &) const = default;
};

// One account with its effective permissions.
struct StoreUserDetail {
    StoreUser user;
    QList<StoreUserPermission> permissions;
    bool operator==(const StoreUserDetail &) const = default;
};

struct StoreRoleWithPermissions {
    QString id;
    QString name;
    QString code;
    std::optional<QString> description;
    QList<StoreUserPermission> permissions;
    bool operator==(const StoreRoleWithPermissions &) const = default;
};

struct RolePermissionCatalog {
    QList<StoreRoleWithPermissions> roles;
    bool operator==(const RolePermissionCatalog &) const = default;
};

} // namespace store_users
