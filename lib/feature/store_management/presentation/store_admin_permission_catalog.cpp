/*
 * Feeds the shared permission-assignment sheet from the store repository: a catalogue source
 * fetches the items, a cubit wraps that source, and the sheet is opened with the cubit.
 */
#include "feature/store_management/presentation/store_admin_permission_catalog.h"

#include "core/di/service_locator.h"
#include "feature/store_management/domain/store_management_repository.h"
#include "shared/assign_permissions_sheet.h"

namespace store_management {

QList<AdminRolePermissionResourceGroup> buildPermissionGroups(QList<StorePermissionItem> items) {
    return permission_grouping::groupByResource(std::move(items));
}

QCoro::Task<QList<PermissionGroup>> StoreAdminCatalogSource::getPermissionCatalog() {
    auto call = repository_->getPermissionCatalog();
    auto items = co_await std::move(call);
    // No group at all for an empty catalogue, so the sheet says it is empty.
    if (items.isEmpty()) co_return QList<PermissionGroup>{};
    // The whole catalogue goes into a single group, so 12 items give a list of one group holding
    // 12; nothing is split by resource here.
    co_return QList<PermissionGroup>{PermissionGroup{std::move(items)}};
}

std::shared_ptr<StoreAdminPermissionCatalogCubit>
makeStoreAdminPermissionCatalogCubit(std::shared_ptr<StoreManagementRepository> repository) {
    return std::make_shared<StoreAdminPermissionCatalogCubit>(
        std::make_shared<StoreAdminCatalogSource>(std::move(repository)));
}

// Not a coroutine itself: the repository lookup and the new cubit happen during the call, and the
// sheet's own task is handed back for the caller to await.
QCoro::Task<std::optional<QStringList>> AdminAssignPermissionsSheet::show(QWidget *context, QStringList initial) {
    auto cubit = makeStoreAdminPermissionCatalogCubit(sl.get<StoreManagementRepository>());
    return AssignPermissionsSheet::show(context, std::move(initial), std::move(cubit));
}

} // namespace store_management
