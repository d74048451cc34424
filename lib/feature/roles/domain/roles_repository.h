/*
 * Declares the asynchronous role operations that callers use without knowing the transport.
 * Arguments are taken by value, so a suspended coroutine owns its copies.
 */
#pragma once

#include "core/services/permission_catalog_repository.h"
#include "feature/roles/domain/role.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace roles {

// Every server call on the store's roles. Failures pass unchanged.
class RolesRepository {
public:
    virtual ~RolesRepository() = default;

    // Default arguments follow the static type, and RolesRepositoryImpl repeats none, so the short
    // call works through this interface.
    virtual QCoro::Task<RoleListResult> listRoles(int limit, int page, std::optional<QString> search = std::nullopt,
                                                  std::optional<QString> status = std::nullopt) = 0;
    virtual QCoro::Task<Role> getRole(QString id) = 0;
    // Code comes before name and both are plain QString, so swapped arguments would still compile.
    virtual QCoro::Task<Role> createRole(QString code, std::optional<QString> description, QString name,
                                         QString status) = 0;
    // An unset optional leaves that field out of the update.
    virtual QCoro::Task<Role> updateRole(QString id, std::optional<QString> code, std::optional<QString> description,
                                         std::optional<QString> name, std::optional<QString> status) = 0;
    virtual QCoro::Task<> deleteRole(QString id) = 0;
    virtual QCoro::Task<QList<Permission>> getRolePermissions(QString id) = 0;
    virtual QCoro::Task<QList<Permission>> assignRolePermissions(QString id, QStringList permissionIds) = 0;
};

} // namespace roles
