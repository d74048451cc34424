/*
 * Converts staff accounts, roles and permissions between the server's JSON and the domain structs.
 * Larger readers are built from smaller ones: a detail reads its account, the account reads its
 * role, and embedded permission lists go through permissionsAt. List elements that are no objects
 * are skipped, while a text field of the wrong kind throws and fails the whole conversion. toJson
 * is the one writer and uses the keys that storeUserFromJson reads.
 */
#include "feature/store_users/data/store_user_json.h"

#include "core/utils/date_helpers.h"
#include "feature/roles/data/role_json.h"

#include <nlohmann/json.hpp>

namespace store_users {

namespace {

QString text(const Json &json, const char *key) { return json::optString(json, key).value_or(QString()); }

// A missing or null date stays empty and does not reach the parser.
std::optional<QDateTime> date(const Json &json, const char *key) {
    if (!json::hasValue(json, key)) return std::nullopt;
    return parseApiDateTime(json.at(key));
}

// A missing "permissions" key and one that is no array both give an empty list, so callers cannot
// tell them from an account without permissions.
QList<StoreUserPermission> permissionsAt(const Json &json) {
    QList<StoreUserPermission> out;
    const auto it = json.find("permissions");
    if (it == json.end() || !it->is_array()) return out;
    for (const auto &element : *it)
        if (element.is_object()) out.append(storeUserPermissionFromJson(element));
    return out;
}

// Leaves the key out when there is no value, instead of writing null.
void putOptional(Json &out, const char *key, const std::optional<QString> &value) {
    if (value) out[key] = json::str(*value);
}

} // namespace

StoreUserRole storeUserRoleFromJson(const Json &json) {
    return {roles::idFromJson(json), text(json, "name"), text(json, "code")};
}

StoreUserPermission storeUserPermissionFromJson(const Json &json) {
    // The result is dropped; the read matters only for its type check, since a description that is
    // not text throws here.
    json::optString(json, "description");
    return {roles::idFromJson(json), text(json, "permission"), text(json, "module"), text(json, "resource"),
            text(json, "action")};
}

StoreUser storeUserFromJson(const Json &json) {
    StoreUser user;
    user.id = roles::idFromJson(json);
    user.firstName = text(json, "first_name");
    user.lastName = text(json, "last_name");
    user.userName = text(json, "user_name");
    user.email = json::optString(json, "email");
    user.phoneNumber = json::optString(json, "phone_number");
    // A missing status is read as "inactive", which is also what storeUserStatusFromString makes
    // of an unknown word.
    user.status = storeUserStatusFromString(json::optString(json, "status").value_or(QStringLiteral("inactive")));
    user.avatarUrl = json::optString(json, "avatar_url");
    // A role sent as anything but an object, such as a bare id, leaves user.role unset without
    // failing the record.
    if (json.contains("role") && json.at("role").is_object()) user.role = storeUserRoleFromJson(json.at("role"));
    user.mustChangePassword = json::optBool(json, "must_change_password");
    user.createdAt = date(json, "created_at");
    // StoreUser has no field for this date, so the only effect the parse can have on the record is
    // to throw.
    date(json, "updated_at");
    return user;
}

Json toJson(const StoreUser &user) {
    Json out = {{"_id", json::str(user.id)},
                {"first_name", json::str(user.firstName)},
                {"last_name", json::str(user.lastName)},
                {"user_name", json::str(user.userName)}};
    putOptional(out, "email", user.email);
    putOptional(out, "phone_number", user.phoneNumber);
    out["status"] = json::str(storeUserStatusText(user.status));
    putOptional(out, "avatar_url", user.avatarUrl);
    if (user.role)
        out["role"] = {{"_id", json::str(user.role->id)}, {"name", json::str(user.role->name)},
                       {"code", json::str(user.role->code)}};
    if (user.mustChangePassword) out["must_change_password"] = *user.mustChangePassword;
    if (user.createdAt) out["created_at"] = json::str(toApiUtcString(*user.createdAt));
    return out;
}

StoreUserRoleDetail storeUserRoleDetailFromJson(const Json &json) {
    return {roles::idFromJson(json), text(json, "name"), text(json, "code"), json::optString(json, "description"),
            permissionsAt(json)};
}

StoreUserDetail storeUserDetailFromJson(const Json &json) {
    StoreUserDetail detail;
    // Two shapes are accepted: {"user": {...}, "permissions": [...]} takes the account from the
    // inner object, while a flat answer is itself the account. The permissions come from the outer
    // object in both cases.
    const bool nested = json.contains("user") && json.at("user").is_object();
    detail.user = storeUserFromJson(nested ? json.at("user") : json);
    // Read so that a malformed one fails the whole answer; the detail keeps no field for it.
    if (json.contains("role") && json.at("role").is_object()) storeUserRoleDetailFromJson(json.at("role"));
    detail.permissions = permissionsAt(json);
    return detail;
}

StoreRoleWithPermissions roleWithPermissionsFromJson(const Json &json) {
    return {roles::idFromJson(json), text(json, "name"), text(json, "code"), json::optString(json, "description"),
            permissionsAt(json)};
}

RolePermissionCatalog rolePermissionCatalogFromJson(const Json &json) {
    RolePermissionCatalog catalog;
    const auto it = json.find("roles");
    if (it == json.end() || !it->is_array()) return catalog;
    for (const auto &element : *it)
        if (element.is_object()) catalog.roles.append(roleWithPermissionsFromJson(element));
    return catalog;
}

template <class T>
QList<T> listFromData(const std::optional<Json> &data, T (*read)(const Json &)) {
    QList<T> out;
    if (const Json *list = roles::listOf(data))
        for (const auto &element : *list)
            if (element.is_object()) out.append(read(element));
    return out;
}

// The template body lives in this source file, so each element type used elsewhere needs an
// instantiation here; a new one without it fails at link time.
template QList<StoreUser> listFromData(const std::optional<Json> &, StoreUser (*)(const Json &));
template QList<StoreUserRole> listFromData(const std::optional<Json> &, StoreUserRole (*)(const Json &));
template QList<StoreUserPermission> listFromData(const std::optional<Json> &, StoreUserPermission (*)(const Json &));

} // namespace store_users
