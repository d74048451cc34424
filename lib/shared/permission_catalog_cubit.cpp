/*
 * Loads the permission catalogue and keeps the user's ticks as part of the loaded state. load()
 * moves the state from loading to loaded or error, and the selection methods all go through
 * changeSelection, which emits a changed copy of the loaded state. Before loading has succeeded
 * they have no effect, so an initial selection must be set after load() has finished.
 */
#include "shared/permission_catalog_cubit.h"

#include "core/errors/error_message.h"

SelectedIds::SelectedIds(const QStringList &ids) {
    for (const auto &id : ids) insert(id);
}

void SelectedIds::insert(const QString &id) {
    // Keeps list and set holding the same ids: a, b, a gives the order a, b, and a second tick
    // does not move an id.
    if (members_.contains(id)) return;
    members_.insert(id);
    order_.append(id);
}

void SelectedIds::remove(const QString &id) {
    if (!members_.remove(id)) return;
    order_.removeOne(id);
}

QList<PermissionResourceGroup> PermissionCatalogCubit::buildResourceGroups(const QList<PermissionGroup> &groups) {
    QList<Permission> all;
    for (const auto &group : groups) all.append(group.permissions);
    return permission_grouping::groupByResource(std::move(all));
}

QCoro::Task<> PermissionCatalogCubit::load() {
    // Holds the cubit alive until the coroutine ends, even if its owner lets go during the wait.
    auto self = keepAlive();
    emit(PermissionCatalogLoading{});
    try {
        auto call = repository_->getPermissionCatalog();
        auto groups = co_await std::move(call);
        // The cubit may have been closed during the wait; the result is then dropped without an
        // emit.
        if (isClosed()) co_return;
        // Must come before the emit, which moves groups away.
        auto resourceGroups = buildResourceGroups(groups);
        emit(PermissionCatalogLoaded{std::move(groups), std::move(resourceGroups), {}});
    } catch (const std::exception &e) {
        emit(PermissionCatalogError{errorMessage(e)});
    }
}

template <class F>
void PermissionCatalogCubit::changeSelection(F &&change) {
    const auto *loaded = std::get_if<PermissionCatalogLoaded>(&state());
    if (!loaded) return;
    emit(with(*loaded, [&](PermissionCatalogLoaded &s) { change(s.selectedIds, s); }));
}

void PermissionCatalogCubit::togglePermission(const QString &id) {
    if (!isAssignableId(id)) return;
    changeSelection([&](SelectedIds &ids, const auto &) {
        if (ids.contains(id)) ids.remove(id);
        else ids.insert(id);
    });
}

void PermissionCatalogCubit::selectAllInResourceGroup(const PermissionResourceGroup &group) {
    changeSelection([&](SelectedIds &ids, const auto &) {
        for (const auto &p : group.permissions)
            if (isAssignableId(p.id)) ids.insert(p.id);
    });
}

void PermissionCatalogCubit::clearAllInResourceGroup(const PermissionResourceGroup &group) {
    changeSelection([&](SelectedIds &ids, const auto &) {
        for (const auto &p : group.permissions)
            if (isAssignableId(p.id)) ids.remove(p.id);
    });
}

void PermissionCatalogCubit::selectAll() {
    changeSelection([](SelectedIds &ids, const PermissionCatalogLoaded &s) {
        // Starting from empty puts the ids in catalogue order and drops ids that are not in the
        // catalogue.
        ids = {};
        for (const auto &group : s.resourceGroups)
            for (const auto &p : group.permissions)
                if (isAssignableId(p.id)) ids.insert(p.id);
    });
}

void PermissionCatalogCubit::clearAll() {
    changeSelection([](SelectedIds &ids, const auto &) { ids = {}; });
}

void PermissionCatalogCubit::setInitialSelected(const QStringList &given) {
    // Replaces the whole selection and, unlike the toggles, takes the ids without asking
    // isAssignableId.
    changeSelection([&](SelectedIds &ids, const auto &) { ids = SelectedIds(given); });
}

