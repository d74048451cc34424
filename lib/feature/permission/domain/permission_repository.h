#pragma once

#include "feature/permission/domain/permission_entities.h"

#include <qcoro/qcorotask.h>

namespace permission {

class PermissionRepository {
public:
    virtual ~PermissionRepository() = default;
    // The signed-in user's own roles and effective permissions.
    virtual QCoro::Task<RolePermissionCatalogEntity> getRolePermissionCatalog() = 0;
};

} // namespace permission
