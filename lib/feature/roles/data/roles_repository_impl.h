#pragma once

#include "feature/roles/domain/roles_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace roles {

// A new role goes under a request key, so a retry after a lost answer makes one role; the other
// writes set what they name, and a second delete finds nothing.
class RolesRepositoryImpl final : public RolesRepository {
public:
    explicit RolesRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<RoleListResult> listRoles(int limit, int page, std::optional<QString> search,
                                          std::optional<QString> status) override;
    QCoro::Task<Role> getRole(QString id) override;
    QCoro::Task<Role> createRole(QString code, std::optional<QString> description, QString name,
                                 QString status) override;
    QCoro::Task<Role> updateRole(QString id, std::optional<QString> code, std::optional<QString> description,
                                 std::optional<QString> name, std::optional<QString> status) override;
    QCoro::Task<> deleteRole(QString id) override;
    QCoro::Task<QList<Permission>> getRolePermissions(QString id) override;
    QCoro::Task<QList<Permission>> assignRolePermissions(QString id, QStringList permissionIds) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;
};

class PermissionCatalogRepositoryImpl final : public PermissionCatalogRepository {
public:
    explicit PermissionCatalogRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    QCoro::Task<QList<PermissionGroup>> getPermissionCatalog() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace roles
