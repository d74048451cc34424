#pragma once

#include "core/utils/json.h"
#include "feature/roles/domain/role.h"

#include <optional>

namespace roles {

// Text fields are optional text: missing or null takes the default, any other kind throws.
Role roleFromJson(const Json &json);
Json toJson(const Role &role, const QString &storeId = {}, const std::optional<QDateTime> &updatedAt = {});
Permission permissionFromJson(const Json &json);
Json toJson(const Permission &permission);

// "_id", else "id", else empty.
QString idFromJson(const Json &json);

// A bare array, or an object's "data" array; anything else is empty. Non-objects are skipped.
const Json *listOf(const std::optional<Json> &data);
QList<Permission> permissionListFromData(const std::optional<Json> &data);
RoleListResult roleListFromData(const std::optional<Json> &data, int page, int limit);

// The catalogue in any of its three shapes (a list of groups, {"data": groups}, or
// {"groups": [{module, resources: [{resource, permissions}]}]}).
QList<PermissionGroup> permissionCatalogFromData(const std::optional<Json> &data);

} // namespace roles
