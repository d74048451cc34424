#pragma once

#include "core/services/permission_catalog.h"

#include <qcoro/qcorotask.h>

// The server's catalogue of every permission a role or a staff account can be given.
class PermissionCatalogRepository {
public:
    virtual ~PermissionCatalogRepository() = default;
    virtual QCoro::Task<QList<PermissionGroup>> getPermissionCatalog() = 0;
};
