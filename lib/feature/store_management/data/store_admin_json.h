#pragma once

#include "core/utils/json.h"
#include "feature/store_management/domain/store_admin_models.h"

namespace store_management {

// Text fields take the text form of any scalar; missing or null gives the default.
AdminStore adminStoreFromJson(const Json &json);
AdminStoreUser adminStoreUserFromJson(const Json &json);
StoreStaffUser storeStaffUserFromJson(const Json &json);
// `permission_count` must be a number and `is_provisioned_admin` a boolean: another kind throws.
AdminStoreRole adminStoreRoleFromJson(const Json &json);
AdminPlatformUser adminPlatformUserFromJson(const Json &json);
StorePermissionItem storePermissionItemFromJson(const Json &json);
StoreAccessMeta storeAccessMetaFromJson(const Json &json);

// The catalogue in any shape the server sends (a list, {permission_catalog|permissions|data},
// grouped by module and resource); what it cannot read it leaves out, it never throws on shape.
QList<StorePermissionItem> parseStorePermissionCatalog(const Json &value);

// 24 hexadecimal digits once trimmed.
bool isMongoId(const std::optional<QString> &text);

} // namespace store_management
