#pragma once

#include "core/utils/json.h"
#include "feature/permission/domain/permission_entities.h"

#include <QList>
#include <QString>

#include <optional>

namespace permission {

struct PermissionModel {
    std::optional<QString> id;
    std::optional<QString> permission;
    QString module;
    QString resource;
    QString action;
    std::optional<QString> description;

    // Key: trimmed "permission", else module.resource.action; id: trimmed "_id", else the key.
    PermissionEntity toEntity() const;
    bool operator==(const PermissionModel &) const = default;
};

struct RoleWithPermissionsModel {
    QString id;
    QString name;
    QString code;
    std::optional<QString> description;
    std::optional<QList<PermissionModel>> permissions;

    RoleWithPermissionsEntity toEntity() const;
    bool operator==(const RoleWithPermissionsModel &) const = default;
};

struct RolePermissionCatalogModel {
    static constexpr const char *kEffectiveRole = "__effective__";

    QList<RoleWithPermissionsModel> roles;
    std::optional<QList<PermissionModel>> permissions;

    // Non-empty effective permissions become one more role "__effective__" after the others.
    RolePermissionCatalogEntity toEntity() const;
    bool operator==(const RolePermissionCatalogModel &) const = default;
};

// Readers throw JsonReadError; writers write every key, absent values as null.
PermissionModel permissionModelFromJson(const Json &json);
Json toJson(const PermissionModel &model);
RoleWithPermissionsModel roleWithPermissionsModelFromJson(const Json &json);
Json toJson(const RoleWithPermissionsModel &model);
RolePermissionCatalogModel rolePermissionCatalogModelFromJson(const Json &json);
Json toJson(const RolePermissionCatalogModel &model);

} // namespace permission
