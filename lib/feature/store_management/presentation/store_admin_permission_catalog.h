#pragma once

#include "feature/store_management/domain/store_admin_models.h"
#include "shared/permission_catalog_cubit.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace store_management {

class StoreManagementRepository;

// A store role's permissions and the catalogue are grouped by the system's one rule.
using AdminRolePermissionResourceGroup = permission_grouping::ResourceGroup<StorePermissionItem>;
using AdminPermissionResourceGroup = permission_grouping::ResourceGroup<StorePermissionItem>;

// Groups by trimmed, lower-cased resource, permissions in action order, ascending by resource.
QList<AdminRolePermissionResourceGroup> buildPermissionGroups(QList<StorePermissionItem> items);

// The shared catalogue holder and sheet run over the platform's catalogue of one store's roles.
using StoreAdminPermissionCatalogCubit = PermissionCatalogCubit;

// "super-admin/permission-catalog" as the catalogue source of the shared holder.
class StoreAdminCatalogSource final : public PermissionCatalogRepository {
public:
    explicit StoreAdminCatalogSource(std::shared_ptr<StoreManagementRepository> repository)
        : repository_(std::move(repository)) {}
    QCoro::Task<QList<PermissionGroup>> getPermissionCatalog() override;

private:
    std::shared_ptr<StoreManagementRepository> repository_;
};

std::shared_ptr<StoreAdminPermissionCatalogCubit>
makeStoreAdminPermissionCatalogCubit(std::shared_ptr<StoreManagementRepository> repository);

// The assign-permissions sheet of a store role: opens with `initial` ticked after every good
// load, answers the ticked ids on save and nothing when dismissed.
class AdminAssignPermissionsSheet {
public:
    static QCoro::Task<std::optional<QStringList>> show(QWidget *context, QStringList initial);
};

} // namespace store_management
