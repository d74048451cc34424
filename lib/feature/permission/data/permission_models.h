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

    static PermissionModel fromJson(const Json &json);  // throws JsonReadError
    Json toJson() const;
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

    static RoleWithPermissionsModel fromJson(const Json &json);  // throws JsonReadError
    Json toJson() const;
    RoleWithPermissionsEntity toEntity() const;
    bool operator==(const RoleWithPermissionsModel &) const = default;
};

struct RolePermissionCatalogModel {
    static constexpr const char *kEffectiveRole = "__effective__";

    QList<RoleWithPermissionsModel> roles;
    std::optional<QList<PermissionModel>> permissions;

    static RolePermissionCatalogModel fromJson(const Json &json);  // throws JsonReadError
    Json toJson() const;
    // Non-empty effective permissions become one more role "__effective__" after the others.
    RolePermissionCatalogEntity toEntity() const;
    bool operator==(const RolePermissionCatalogModel &) const = default;
};

} // namespace permission
