#pragma once

#include "core/utils/json.h"
#include "feature/store_users/domain/store_user.h"

#include <optional>

namespace store_users {

// Text fields are optional text: missing or null takes the default, any other kind throws.
StoreUser storeUserFromJson(const Json &json);
Json toJson(const StoreUser &user);
StoreUserRole storeUserRoleFromJson(const Json &json);
StoreUserPermission storeUserPermissionFromJson(const Json &json);
StoreUserRoleDetail storeUserRoleDetailFromJson(const Json &json);
// {"user", "role", "permissions"} or the account's keys at the top level.
StoreUserDetail storeUserDetailFromJson(const Json &json);
StoreRoleWithPermissions roleWithPermissionsFromJson(const Json &json);
RolePermissionCatalog rolePermissionCatalogFromJson(const Json &json);

// A bare array or an object's "data" array, objects only, read with `read`.
template <class T>
QList<T> listFromData(const std::optional<Json> &data, T (*read)(const Json &));

} // namespace store_users
