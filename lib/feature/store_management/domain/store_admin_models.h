#pragma once

#include "core/services/permission_catalog.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace store_management {

// The status the store list can put a store in, in menu order.
enum class StoreStatus { active, inactive, suspended };

// "active", "inactive" or "suspended": the wire text and the record's status text.
QString storeStatusName(StoreStatus status);
// Any text other than "inactive" or "suspended" counts as active.
StoreStatus storeStatusFromText(const QString &text);

// A row of the platform's store list; every value read as text.
struct AdminStore {
    QString id;
    QString name;
    QString code;
    QString status = QStringLiteral("active");
    std::optional<QString> kycStatus;
    std::optional<QString> logo;
    std::optional<QString> phone;
    std::optional<QString> contactEmail;
    std::optional<QDateTime> createdAt;

    bool operator==(const AdminStore &) const = default;
};

struct AdminStoreList {
    QList<AdminStore> stores;
    int total = 0;

    bool operator==(const AdminStoreList &) const = default;
};

// One user's access to one store: `id` is the assignment's id, used to update and remove it.
struct AdminStoreUser {
    QString id;
    std::optional<QString> userId;
    QString displayName = QStringLiteral("Unknown");
    std::optional<QString> email;
    std::optional<QString> phoneNumber;
    QString accessLevel = QStringLiteral("staff");
    QString status = QStringLiteral("active");
    std::optional<QString> roleId;

    bool operator==(const AdminStoreUser &) const = default;
};

struct AdminStoreUserList {
    QList<AdminStoreUser> users;
    int total = 0;

    bool operator==(const AdminStoreUserList &) const = default;
};

// A staff account of the store.
struct StoreStaffUser {
    QString id;
    QString displayName = QStringLiteral("Unknown");
    std::optional<QString> email;
    QString status = QStringLiteral("active");
    std::optional<QString> roleId;
    std::optional<QString> roleName;

    bool operator==(const StoreStaffUser &) const = default;
};

struct StoreStaffUserList {
    QList<StoreStaffUser> users;
    int total = 0;

    bool operator==(const StoreStaffUserList &) const = default;
};

struct AdminStoreRole {
    QString id;
    QString name;
    QString code;
    std::optional<QString> description;
    QString status = QStringLiteral("active");
    int permissionCount = 0;
    bool isProvisionedAdmin = false;

    bool operator==(const AdminStoreRole &) const = default;
};

struct AdminStoreRoleList {
    QList<AdminStoreRole> roles;
    int total = 0;

    bool operator==(const AdminStoreRoleList &) const = default;
};

// A platform user offered by the user search.
struct AdminPlatformUser {
    QString id;
    QString displayName;
    std::optional<QString> email;
    std::optional<QString> phoneNumber;
    std::optional<QString> userName;
    QString status = QStringLiteral("active");

    bool operator==(const AdminPlatformUser &) const = default;
};

struct AdminPlatformUserList {
    QList<AdminPlatformUser> users;
    int total = 0;

    bool operator==(const AdminPlatformUserList &) const = default;
};

// One permission of the catalogue or of a role: the system's one permission record.
using StorePermissionItem = ::Permission;

// What the access forms of one store need.
struct StoreAccessMeta {
    QList<AdminStoreRole> roles;
    QList<StorePermissionItem> permissions;

    bool operator==(const StoreAccessMeta &) const = default;
};

} // namespace store_management
