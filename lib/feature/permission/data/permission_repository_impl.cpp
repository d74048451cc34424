#include "feature/permission/data/permission_repository_impl.h"

#include "feature/permission/data/permission_models.h"

#include <nlohmann/json.hpp>

namespace permission {

namespace {
RolePermissionCatalogEntity readCatalogue(const Json &data) {
    // No data at all means no roles and no effective permissions.
    if (data.is_null()) return {};
    return rolePermissionCatalogModelFromJson(data).toEntity();
}
} // namespace

QCoro::Task<RolePermissionCatalogEntity> PermissionRepositoryImpl::getRolePermissionCatalog() {
    auto api = api_;  // keeps the client alive until the reply
    // Started in its own statement: g++ 12 mishandles temporaries living across a co_await.
    auto call = api->get(QStringLiteral("users/meta"));
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<RolePermissionCatalogEntity>(raw, &readCatalogue);
    co_return response.data.value_or(RolePermissionCatalogEntity{});
}

} // namespace permission
