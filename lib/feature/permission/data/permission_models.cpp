#include "feature/permission/data/permission_models.h"

#include "core/errors/app_exception.h"

namespace permission {

namespace {

void requireObject(const Json &json, const char *what) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("%1 must be an object").arg(QLatin1String(what)));
}

std::optional<QList<PermissionModel>> optPermissions(const Json &json) {
    if (!json::hasValue(json, "permissions")) return std::nullopt;
    QList<PermissionModel> list;
    for (const auto &item : json::requireArray(json, "permissions")) list.append(PermissionModel::fromJson(item));
    return list;
}

Json permissionsJson(const std::optional<QList<PermissionModel>> &list) {
    if (!list) return nullptr;
    Json out = Json::array();
    for (const auto &p : *list) out.push_back(p.toJson());
    return out;
}

QList<PermissionEntity> toEntities(const std::optional<QList<PermissionModel>> &list) {
    QList<PermissionEntity> out;
    if (list)
        for (const auto &p : *list) out.append(p.toEntity());
    return out;
}

std::optional<QString> nonBlankTrimmed(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    auto trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

PermissionModel PermissionModel::fromJson(const Json &json) {
    requireObject(json, "a permission");
    PermissionModel model;
    model.id = json::optString(json, "_id");
    model.permission = json::optString(json, "permission");
    model.module = json::requireString(json, "module");
    model.resource = json::requireString(json, "resource");
    model.action = json::requireString(json, "action");
    model.description = json::optString(json, "description");
    return model;
}

Json PermissionModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::orNull(id);
    out["permission"] = json::orNull(permission);
    out["module"] = json::str(module);
    out["resource"] = json::str(resource);
    out["action"] = json::str(action);
    out["description"] = json::orNull(description);
    return out;
}

PermissionEntity PermissionModel::toEntity() const {
    const QString key = nonBlankTrimmed(permission).value_or(module + u'.' + resource + u'.' + action);
    return PermissionEntity{nonBlankTrimmed(id).value_or(key), key, module, resource, action, description};
}

RoleWithPermissionsModel RoleWithPermissionsModel::fromJson(const Json &json) {
    requireObject(json, "a role");
    RoleWithPermissionsModel model;
    model.id = json::requireString(json, "_id");
    model.name = json::requireString(json, "name");
    model.code = json::requireString(json, "code");
    model.description = json::optString(json, "description");
    model.permissions = optPermissions(json);
    return model;
}

Json RoleWithPermissionsModel::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["name"] = json::str(name);
    out["code"] = json::str(code);
    out["description"] = json::orNull(description);
    out["permissions"] = permissionsJson(permissions);
    return out;
}

RoleWithPermissionsEntity RoleWithPermissionsModel::toEntity() const {
    return RoleWithPermissionsEntity{id, name, code, description, toEntities(permissions)};
}

RolePermissionCatalogModel RolePermissionCatalogModel::fromJson(const Json &json) {
    requireObject(json, "the permission catalogue");
    RolePermissionCatalogModel model;
    for (const auto &item : json::requireArray(json, "roles")) model.roles.append(RoleWithPermissionsModel::fromJson(item));
    model.permissions = optPermissions(json);
    return model;
}

Json RolePermissionCatalogModel::toJson() const {
    Json out = Json::object();
    Json roleList = Json::array();
    for (const auto &role : roles) roleList.push_back(role.toJson());
    out["roles"] = std::move(roleList);
    out["permissions"] = permissionsJson(permissions);
    return out;
}

RolePermissionCatalogEntity RolePermissionCatalogModel::toEntity() const {
    RolePermissionCatalogEntity catalog;
    for (const auto &role : roles) catalog.roles.append(role.toEntity());
    if (permissions && !permissions->isEmpty()) {
        const auto effective = QString::fromLatin1(kEffectiveRole);
        catalog.roles.append(RoleWithPermissionsEntity{effective, effective, effective, std::nullopt,
                                                       toEntities(permissions)});
    }
    return catalog;
}

} // namespace permission
