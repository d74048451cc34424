/*
 * Keeps the store list's state and changes it only by emitting modified copies. Filter and search
 * first write their term into the state and then run a first-page load, which reads it from there.
 * Tickets from loads_ decide whether an answer may still be applied, and repository failures end
 * up as error text in the state.
 */
#include "feature/store_management/presentation/store_management_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "feature/store_management/domain/store_management_repository.h"

namespace store_management {

StoreManagementCubit::StoreManagementCubit(std::shared_ptr<StoreManagementRepository> repository)
    : Cubit(StoreManagementState{}), repository_(std::move(repository)) {}

// Called inside the callers' try blocks, so a null repository becomes an ordinary error state
// instead of an escaping exception.
StoreManagementRepository &StoreManagementCubit::repository() {
    if (!repository_) throw UnknownException(QStringLiteral("Store administration is not available"));
    return *repository_;
}

void StoreManagementCubit::clearFilters() {
    emit(with(state(), [](auto &s) {
        s.search.reset();
        s.filterStatus.reset();
    }));
}

QCoro::Task<> StoreManagementCubit::load(bool refresh) {
    auto self = keepAlive();
    // A first page replaces every load before it; a further page belongs to the list in force.
    const auto ticket = refresh ? loads_.next() : loads_.current();
    // Further pages share one ticket and do not cancel each other, so the caller must not ask for
    // one while another is loading.
    if (refresh)
        emit(with(state(), [](auto &s) {
            s.status = StoreManagementStatus::loading;
            s.stores.clear();
            s.page = 1;
            s.hasMore = true;
            s.error.reset();
        }));
    else emit(with(state(), [](auto &s) { s.status = StoreManagementStatus::loading; }));
    const int page = refresh ? 1 : state().page;
    std::optional<AdminStoreList> answer;
    QString failure;
    try {
        auto call = repository().getStores(page, kPageSize, state().search, state().filterStatus);
        answer = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // With two refreshes under way, the first answer finds its ticket outdated and leaves without
    // touching the state, error or not.
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    // The page number stays as it was, so a failed page 3 is requested as page 3 again.
    if (!answer) {
        emit(with(state(), [&](auto &s) {
            s.status = StoreManagementStatus::error;
            s.error = failure;
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        if (refresh) s.stores = answer->stores;
        else s.stores.append(answer->stores);
        s.status = StoreManagementStatus::loaded;
        s.total = answer->total;
        s.page = page + 1;
        // A full page of 20 promises more, 7 stores end the list. With exactly 40 stores, page 3
        // comes back empty and ends it.
        s.hasMore = answer->stores.size() >= kPageSize;
    }));
}

QCoro::Task<> StoreManagementCubit::filterByStatus(std::optional<QString> status) {
    auto self = keepAlive();
    emit(with(state(), [&](auto &s) { s.filterStatus = status; }));
    co_await load(true);
}

QCoro::Task<> StoreManagementCubit::search(QString query) {
    auto self = keepAlive();
    emit(with(state(), [&](auto &s) {
        if (query.isEmpty()) s.search.reset();
        else s.search = query;
    }));
    co_await load(true);
}

QCoro::Task<bool> StoreManagementCubit::updateStatus(QString storeId, StoreStatus status) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.actionLoading = true;
        s.error.reset();
    }));
    QString failure;
    bool ok = false;
    try {
        auto call = repository().updateStoreStatus(storeId, status);
        co_await std::move(call);
        ok = true;
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return ok;
    emit(with(state(), [&](auto &s) {
        s.actionLoading = false;
        if (!ok) {
            s.error = failure;
            return;
        }
        // The store stays listed even if its new status no longer matches the filter, until the
        // next first-page load.
        for (auto &store : s.stores)
            if (store.id == storeId) store.status = storeStatusName(status);
    }));
    co_return ok;
}

} // namespace store_management
