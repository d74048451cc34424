/*
 * Loads the staff list for StoreUsersCubit: load() reads the role catalogue, then asks the
 * inherited fetch() for page 1 without search or filter, and fetchPage() supplies the repository
 * call for a page.
 */
#include "feature/store_users/presentation/store_users_cubit.h"

#include "core/errors/app_exception.h"
#include "core/state/paged_search_cubit_impl.h"

template class PagedSearchCubit<store_users::StoreUsersState, store_users::StoreUsersLoaded, store_users::StoreUsersLoading,
                                store_users::StoreUsersError, store_users::StoreUser>;

namespace store_users {

QCoro::Task<> StoreUsersCubit::load() {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    emit(StoreUsersLoading{});
    try {
        auto reading = repository_->getRolePermissionCatalog();
        auto catalog = co_await std::move(reading);
        // Set before the fetch because complete() copies roles_ into the loaded state; a failed
        // read leaves the earlier value.
        roles_ = catalog.roles;
    } catch (const std::exception &) {
        // Silent: the creation sheet reads the roles itself.
    }
    // The cubit may have been closed while the catalogue was being read.
    if (isClosed()) co_return;
    auto fetching = fetch(false, 1, std::nullopt, std::nullopt);
    co_await std::move(fetching);
}

QCoro::Task<QList<StoreUser>> StoreUsersCubit::fetchPage(int page, std::optional<QString> search,
                                                         std::optional<QString> status) {
    auto call = repository_->getStoreUsers(kPageSize, page, search, status);
    co_return co_await std::move(call);
}

} // namespace store_users
