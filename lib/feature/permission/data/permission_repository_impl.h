/*
 * Declares the repository that gets the role and permission catalogue through an ApiClient.
 */
#pragma once

#include "core/network/api_client.h"
#include "feature/permission/domain/permission_repository.h"

#include <memory>

namespace permission {

class PermissionRepositoryImpl final : public PermissionRepository {
public:
    explicit PermissionRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<RolePermissionCatalogEntity> getRolePermissionCatalog() override;

private:
    // Shared, because a running request holds its own copy of the pointer.
    std::shared_ptr<ApiClient> api_;
};

} // namespace permission
