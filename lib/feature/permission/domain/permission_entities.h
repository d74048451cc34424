#pragma once

#include "core/services/permission_catalog.h"

#include <QList>
#include <QString>

#include <optional>

namespace permission {

// One grant: `action` on `resource`, the catalogue's record. The key and module play no part in
// permission checks.
using PermissionEntity = ::Permission;

struct RoleWithPermissionsEntity {
    QString id;
    QString name;
    QString code;
    std::optional<QString> description;
    QList<PermissionEntity> permissions;
    bool operator==(const RoleWithPermissionsEntity &) const = default;
};

// The signed-in user's roles; effective permissions beside the roles come as the role "__effective__".
struct RolePermissionCatalogEntity {
    QList<RoleWithPermissionsEntity> roles;

    // Every role's permissions, in role order.
    QList<PermissionEntity> allPermissions() const {
        QList<PermissionEntity> all;
        for (const auto &role : roles) all.append(role.permissions);
        return all;
    }
    bool operator==(const RolePermissionCatalogEntity &) const = default;
};

} // namespace permission
