/*
 * Translates between the server's JSON and the role and permission types, in both directions.
 * Small readers at the top handle absent values, and the record parsers are built on them. List
 * parsers accept several envelope shapes, skip elements that are not objects, and hand the rest to
 * the record parsers. The nested catalogue shape is first rewritten into flat groups, so that all
 * shapes end in the same group parser. Pointers returned by the lookup helpers point into the
 * caller's JSON, which must stay alive and unchanged while they are used.
 */
#include "feature/roles/data/role_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/permission_grouping.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace roles {

namespace {

QString text(const Json &json, const char *key, const QString &fallback = {}) {
    return json::optString(json, key).value_or(fallback);
}

std::optional<QDateTime> date(const Json &json, const char *key) {
    if (!json::hasValue(json, key)) return std::nullopt;
    return parseApiDateTime(json.at(key));
}

// A fractional number is cut toward zero, so 2.9 gives 2; a missing one gives the fallback.
int metaNumber(const Json &meta, const char *key, int fallback) {
    const auto value = json::optNumber(meta, key);
    return value ? int(std::trunc(*value)) : fallback;
}

// The array under `key`, or null for anything else.
const Json *arrayAt(const Json &json, const char *key) {
    // find gives end() on a value that is not an object, so no type check is needed before it.
    const auto it = json.find(key);
    return it != json.end() && it->is_array() ? &*it : nullptr;
}

// An unset value leaves the key out instead of writing null. A set but empty text is still
// written.
void putOptional(Json &out, const char *key, const std::optional<QString> &value) {
    if (value) out[key] = json::str(*value);
}

} // namespace

QString idFromJson(const Json &json) {
    if (auto id = json::optString(json, "_id")) return *id;
    return text(json, "id");
}

Role roleFromJson(const Json &json) {
    Role role;
    role.id = idFromJson(json);
    role.name = text(json, "name");
    role.code = text(json, "code");
    role.description = json::optString(json, "description");
    // A role sent without a status counts as inactive.
    role.status = roleStatusFromString(text(json, "status", QStringLiteral("inactive")));
    // Read for its check alone: Role has no field for the store, but a value that is neither text
    // nor null still throws.
    text(json, "store_id");
    role.createdAt = date(json, "created_at");
    // Parsed and dropped, since Role keeps no update time; an exception from the parse would still
    // fail the whole role.
    date(json, "updated_at");
    return role;
}

// The store and the update time come in as arguments because Role does not hold them. store_id is
// written even when empty, while an unset time leaves its key out.
Json toJson(const Role &role, const QString &storeId, const std::optional<QDateTime> &updatedAt) {
    Json out = {{"_id", json::str(role.id)}, {"name", json::str(role.name)}, {"code", json::str(role.code)}};
    putOptional(out, "description", role.description);
    out["status"] = json::str(roleStatusText(role.status));
    out["store_id"] = json::str(storeId);
    if (role.createdAt) out["created_at"] = json::str(toApiUtcString(*role.createdAt));
    if (updatedAt) out["updated_at"] = json::str(toApiUtcString(*updatedAt));
    return out;
}

Permission permissionFromJson(const Json &json) {
    // Filled by position, so this order must match the member order of Permission. Most members
    // are plain strings, and a swap would compile.
    return {idFromJson(json),           text(json, "permission"), text(json, "module"),
            text(json, "resource"),     text(json, "action"),     json::optString(json, "description")};
}

Json toJson(const Permission &p) {
    Json out = {{"_id", json::str(p.id)},
                {"permission", json::str(p.permission)},
                {"module", json::str(p.module)},
                {"resource", json::str(p.resource)},
                {"action", json::str(p.action)}};
    putOptional(out, "description", p.description);
    return out;
}

// The result points into `data`, so it must not outlive that optional. Null means no list was
// found, which differs from a pointer to an empty array.
const Json *listOf(const std::optional<Json> &data) {
    if (!data) return nullptr;
    if (data->is_array()) return &*data;
    if (data->is_object() && data->contains("data") && data->at("data").is_array()) return &data->at("data");
    return nullptr;
}

QList<Permission> permissionListFromData(const std::optional<Json> &data) {
    QList<Permission> out;
    if (const Json *list = listOf(data))
        for (const auto &element : *list)
            if (element.is_object()) out.append(permissionFromJson(element));
    return out;
}

RoleListResult roleListFromData(const std::optional<Json> &data, int page, int limit) {
    // The members run limit, then page, the reverse of this function's parameters. A bare array
    // keeps these requested values, as it has no meta to override them.
    RoleListResult result{{}, limit, page, 0};
    const Json *list = nullptr;
    if (data && data->is_array()) {
        list = &*data;
    } else if (data && data->is_object()) {
        if (data->contains("meta") && data->at("meta").is_object()) {
            const Json &meta = data->at("meta");
            // Zero here stands for "not sent" and is replaced by the row count further down.
            result.total = metaNumber(meta, "total", 0);
            result.page = metaNumber(meta, "page", page);
            result.limit = metaNumber(meta, "limit", limit);
        }
        if (data->contains("data") && data->at("data").is_array()) list = &data->at("data");
    }
    if (list)
        for (const auto &element : *list)
            if (element.is_object()) result.data.append(roleFromJson(element));
    // Counts the roles kept, not the raw elements: without a total, two objects and one string
    // give 2. A sent total of 0 is replaced in the same way.
    if (result.total == 0) result.total = int(result.data.size());
    return result;
}

namespace {

// Module and resource are read for their type check and not stored; the group is filled with
// permissions alone. This is why addGroup copies both names into the permissions beforehand.
PermissionGroup groupFromJson(const Json &json) {
    text(json, "module");
    text(json, "resource");
    PermissionGroup group;
    // A missing or non-array "permissions" still yields a group, with an empty list.
    if (const Json *permissions = arrayAt(json, "permissions"); permissions)
        for (const auto &element : *permissions)
            if (element.is_object()) group.permissions.append(permissionFromJson(element));
    return group;
}

// A group of the nested shape: every permission gets its group's module and resource where it
// lacks them, and one without an assignable id carries its key as its id.
Json addGroup(const QString &module, const QString &resource, const Json &rawPermissions) {
    Json permissions = Json::array();
    for (const auto &element : rawPermissions) {
        if (!element.is_object()) continue;
        // Works on a copy because the source is const and belongs to the caller's answer.
        Json copy = element;
        // The test is for the key, not its value: a null module counts as present, stays null, and
        // is later read as empty text.
        if (!copy.contains("module")) copy["module"] = json::str(module);
        if (!copy.contains("resource")) copy["resource"] = json::str(resource);
        // "id" is consulted when "_id" is missing or null, not when "_id" holds an unassignable
        // value.
        auto id = json::optString(copy, "_id");
        if (!id) id = json::optString(copy, "id");
        // Writing "_id" is enough to replace either id, since idFromJson looks there first. An
        // assignable value under "id" stays where it is and is found by the fallback.
        if (!id || !permission_grouping::isAssignableId(*id)) copy["_id"] = json::str(text(copy, "permission"));
        permissions.push_back(std::move(copy));
    }
    return {{"module", json::str(module)}, {"resource", json::str(resource)}, {"permissions", std::move(permissions)}};
}

} // namespace

QList<PermissionGroup> permissionCatalogFromData(const std::optional<Json> &data) {
    QList<PermissionGroup> out;
    // List shapes win: an object with both a "data" array and "groups" is read from "data".
    if (const Json *list = listOf(data)) {
        for (const auto &element : *list)
            if (element.is_object()) out.append(groupFromJson(element));
        return out;
    }
    if (!data || !data->is_object() || !data->contains("groups") || !data->at("groups").is_array()) return out;
    for (const auto &moduleEntry : data->at("groups")) {
        if (!moduleEntry.is_object()) continue;
        const QString module = text(moduleEntry, "module");
        const Json *resources = arrayAt(moduleEntry, "resources");
        if (!resources) continue;
        for (const auto &resourceEntry : *resources) {
            if (!resourceEntry.is_object()) continue;
            const QString resource = text(resourceEntry, "resource");
            const Json *permissions = arrayAt(resourceEntry, "permissions");
            // Yields one group per resource, not per module: two modules with two resources apiece
            // give four groups. A resource without a permissions array adds none, while an empty
            // array adds an empty group.
            if (permissions) out.append(groupFromJson(addGroup(module, resource, *permissions)));
        }
    }
    return out;
}

} // namespace roles
