/*
 * Converts permissions, roles and the role catalogue from JSON to models, back to JSON, and on to
 * domain entities. Plain text fields are described by tables of key and member pointer, which one
 * reader and one writer walk, so both directions stay in step. Reading goes down the nesting: the
 * catalogue reader calls the role reader, which reads its permission list entry by entry, and
 * toEntity() follows the same path. Models keep an absent permission list apart from an empty one;
 * entities do not.
 */
#include "feature/permission/data/permission_models.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <cstddef>

namespace permission {

namespace {

// Runs before the fields are read, so that a wrong kind of value is reported by the name of the
// record instead of by its first key.
void requireObject(const Json &json, const char *what) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("%1 must be an object").arg(QLatin1String(what)));
}

// One text field of a model: required (a text) or optional (a text or null).
template <class M>
struct TextField {
    // Each row sets exactly one of the two member pointers. The reader and writer test `required`
    // first and otherwise use `optional` unchecked, so a row with neither would go through a null
    // member pointer.
    const char *key;
    QString M::*required = nullptr;
    std::optional<QString> M::*optional = nullptr;
};

// N is deduced from the table, so a new row is read and written without touching either loop.
template <class M, std::size_t N>
void readTexts(const Json &json, M &model, const TextField<M> (&fields)[N]) {
    for (const auto &field : fields) {
        if (field.required) model.*field.required = json::requireString(json, field.key);
        else model.*field.optional = json::optString(json, field.key);
    }
}

// Walks the same rows as readTexts; the row order decides the order in which the keys are added.
template <class M, std::size_t N>
void writeTexts(Json &out, const M &model, const TextField<M> (&fields)[N]) {
    for (const auto &field : fields)
        out[field.key] = field.required ? Json(json::str(model.*field.required)) : json::orNull(model.*field.optional);
}

// In the order they are written.
constexpr TextField<PermissionModel> kPermissionTexts[] = {
    {.key = "_id", .optional = &PermissionModel::id},
    {.key = "permission", .optional = &PermissionModel::permission},
    {.key = "module", .required = &PermissionModel::module},
    {.key = "resource", .required = &PermissionModel::resource},
    {.key = "action", .required = &PermissionModel::action},
    {.key = "description", .optional = &PermissionModel::description},
};

// "permissions" is a list and has no row here; the role's reader and writer handle it after the
// table.
constexpr TextField<RoleWithPermissionsModel> kRoleTexts[] = {
    {.key = "_id", .required = &RoleWithPermissionsModel::id},
    {.key = "name", .required = &RoleWithPermissionsModel::name},
    {.key = "code", .required = &RoleWithPermissionsModel::code},
    {.key = "description", .optional = &RoleWithPermissionsModel::description},
};

// Without a value under the key the result is nullopt, while [] gives an empty list. One entry
// that cannot be read throws out of the loop and fails the whole list.
std::optional<QList<PermissionModel>> optPermissions(const Json &json) {
    if (!json::hasValue(json, "permissions")) return std::nullopt;
    QList<PermissionModel> list;
    for (const auto &item : json::requireArray(json, "permissions")) list.append(permissionModelFromJson(item));
    return list;
}

// The counterpart of optPermissions: nullopt becomes null and an empty list becomes [], so the
// difference survives a round trip.
Json permissionsJson(const std::optional<QList<PermissionModel>> &list) {
    if (!list) return nullptr;
    Json out = Json::array();
    for (const auto &p : *list) out.push_back(toJson(p));
    return out;
}

// Absent and empty lists both come out empty here, as the entity has no way to tell them apart.
QList<PermissionEntity> toEntities(const std::optional<QList<PermissionModel>> &list) {
    QList<PermissionEntity> out;
    if (list)
        for (const auto &p : *list) out.append(p.toEntity());
    return out;
}

// Blank text counts as absent: "  " gives nullopt and " a " gives "a".
std::optional<QString> nonBlankTrimmed(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    auto trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

PermissionModel permissionModelFromJson(const Json &json) {
    requireObject(json, "a permission");
    PermissionModel model;
    readTexts(json, model, kPermissionTexts);
    return model;
}

Json toJson(const PermissionModel &model) {
    Json out = Json::object();
    writeTexts(out, model, kPermissionTexts);
    return out;
}

PermissionEntity PermissionModel::toEntity() const {
    // With module "shop", resource "order", action "read" and a blank permission, the key is
    // "shop.order.read".
    const QString key = nonBlankTrimmed(permission).value_or(module + u'.' + resource + u'.' + action);
    // Resource and action pass on untrimmed, and PermissionCubit::hasPermission compares them
    // exactly, so stray spaces would keep a grant from matching. Two permissions without an id but
    // with the same key share that key as their id.
    return PermissionEntity{nonBlankTrimmed(id).value_or(key), key, module, resource, action, description};
}

RoleWithPermissionsModel roleWithPermissionsModelFromJson(const Json &json) {
    requireObject(json, "a role");
    RoleWithPermissionsModel model;
    readTexts(json, model, kRoleTexts);
    model.permissions = optPermissions(json);
    return model;
}

Json toJson(const RoleWithPermissionsModel &model) {
    Json out = Json::object();
    writeTexts(out, model, kRoleTexts);
    out["permissions"] = permissionsJson(model.permissions);
    return out;
}

RoleWithPermissionsEntity RoleWithPermissionsModel::toEntity() const {
    return RoleWithPermissionsEntity{id, name, code, description, toEntities(permissions)};
}

RolePermissionCatalogModel rolePermissionCatalogModelFromJson(const Json &json) {
    requireObject(json, "the permission catalogue");
    RolePermissionCatalogModel model;
    // Unlike "permissions", the roles are read as a required array, and one unreadable role fails
    // the whole catalogue.
    for (const auto &item : json::requireArray(json, "roles")) model.roles.append(roleWithPermissionsModelFromJson(item));
    model.permissions = optPermissions(json);
    return model;
}

Json toJson(const RolePermissionCatalogModel &model) {
    Json out = Json::object();
    Json roleList = Json::array();
    for (const auto &role : model.roles) roleList.push_back(toJson(role));
    out["roles"] = std::move(roleList);
    out["permissions"] = permissionsJson(model.permissions);
    return out;
}

RolePermissionCatalogEntity RolePermissionCatalogModel::toEntity() const {
    RolePermissionCatalogEntity catalog;
    for (const auto &role : roles) catalog.roles.append(role.toEntity());
    // Two roles plus a non-empty list give three roles; an absent or empty list leaves two.
    // Carrying the grants as a role lets code that walks the roles, such as allPermissions(), find
    // them without a special case.
    if (permissions && !permissions->isEmpty()) {
        const auto effective = QString::fromLatin1(kEffectiveRole);
        catalog.roles.append(RoleWithPermissionsEntity{effective, effective, effective, std::nullopt,
                                                       toEntities(permissions)});
    }
    return catalog;
}

} // namespace permission
