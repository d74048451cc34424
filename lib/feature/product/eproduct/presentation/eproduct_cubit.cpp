/*
 * Holds the filters and the loaded rows, and turns repository answers into emitted states. Each
 * setter stores its filter first and then calls loadProducts, which reads the filter fields to
 * build the query. A page load carries a ticket from generation_, and an answer whose ticket has
 * gone stale is dropped. The moderation methods hand runAction a server call and a row change, and
 * the change is applied only after the call succeeds. Failures end as error or actionError in the
 * state.
 */
#include "feature/product/eproduct/presentation/eproduct_cubit.h"

#include "core/errors/error_message.h"

namespace product {

namespace eproduct_cubit_detail {

// Blank text becomes nullopt, so the query carries no filter instead of an empty one: "  ab "
// gives "ab", "   " gives nothing.
std::optional<QString> epTrimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Shared by approve and reactivate. The time comes from the local clock, not from the server's
// answer.
EProductItem epApproved(const EProductItem &row) {
    return row.copyWith(EcommerceStatus::public_, QDateTime::currentDateTime(), std::nullopt, std::nullopt, true);
}

} // namespace eproduct_cubit_detail

using namespace eproduct_cubit_detail;

EProductCubit::EProductCubit(std::shared_ptr<EProductRepository> repository)
    : Cubit(EProductState{}, Delivery::everyEmit), repository_(std::move(repository)) {}

QCoro::Task<> EProductCubit::loadProducts(int page) {
    auto self = keepAlive();
    // A first page starts a new list; a later one belongs to the list in force.
    const auto ticket = page <= 1 ? generation_.next() : generation_.current();
    emit(with(state(), [](auto &s) {
        s.isLoading = true;
        s.error.reset();
    }));
    // The filters are copied before the wait, so a setter called meanwhile does not alter this
    // request.
    EProductListQuery query{.page = page, .limit = kPageSize, .ecommerceStatus = status_, .storeId = storeId_,
                            .search = search_, .barcode = barcode_};
    std::optional<EProductQueuePage> answer;
    QString failure;
    try {
        auto call = repository_->listProducts(std::move(query));
        answer = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // If a search starts while page 3 loads, its page 1 takes a new ticket and the page 3 answer
    // ends here. isLoading stays set, because it now belongs to the newer load.
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&](auto &s) {
        s.isLoading = false;
        // On failure the rows, page and totalPages stay, so the next attempt asks for the same
        // page again.
        if (!answer) {
            s.error = failure;
            return;
        }
        if (page <= 1) s.items = std::move(answer->items);
        else s.items.append(answer->items);
        s.page = page;
        s.totalPages = answer->totalPages;
    }));
}

QCoro::Task<> EProductCubit::setSearch(QString text) {
    barcode_.reset();
    search_ = epTrimmedOrNone(text);
    return loadProducts(1);
}

QCoro::Task<> EProductCubit::setBarcode(QString code) {
    search_.reset();
    barcode_ = epTrimmedOrNone(code);
    return loadProducts(1);
}

QCoro::Task<> EProductCubit::setFilter(std::optional<QString> status) {
    status_ = std::move(status);
    return loadProducts(1);
}

QCoro::Task<> EProductCubit::setStore(std::optional<QString> storeId, std::optional<QString> storeName,
                                      std::optional<QString> storeLogo) {
    auto self = keepAlive();
    if (storeId == storeId_) co_return;
    storeId_ = storeId;
    // Published before the load, so the store shows while its rows are still on their way.
    emit(with(state(), [&](auto &s) {
        s.storeId = storeId;
        s.storeName = storeId ? storeName : std::nullopt;
        s.storeLogo = storeId ? storeLogo : std::nullopt;
    }));
    auto loading = loadProducts(1);
    co_await std::move(loading);
}

// Call and change are taken by value because they must live in the coroutine frame across the
// wait.
QCoro::Task<bool> EProductCubit::runAction(Call call, Change change, QString id) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.isActing = true;
        s.actionError.reset();
    }));
    std::optional<QString> failure;
    try {
        auto running = call();
        co_await std::move(running);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // A closed cubit emits nothing more, but the caller still learns the outcome.
    if (isClosed()) co_return !failure;
    emit(with(state(), [&](auto &s) {
        s.isActing = false;
        if (failure) {
            s.actionError = failure;
            return;
        }
        // The row stays even if its new status no longer fits the filter; the next page 1 load
        // sorts that out. An id no longer listed changes nothing.
        for (auto &row : s.items)
            if (row.id == id) row = change(row);
    }));
    co_return !failure;
}

QCoro::Task<bool> EProductCubit::approve(QString id) {
    auto repository = repository_;
    return runAction([repository, id] { return repository->approveProduct(id); }, epApproved, id);
}

QCoro::Task<bool> EProductCubit::reject(QString id, QString reason) {
    auto repository = repository_;
    return runAction([repository, id, reason] { return repository->rejectProduct(id, reason); },
                     [reason](const EProductItem &row) {
                         return row.copyWith(EcommerceStatus::rejected, std::nullopt, QDateTime::currentDateTime(), reason);
                     },
                     id);
}

QCoro::Task<bool> EProductCubit::suspend(QString id, QString reason) {
    auto repository = repository_;
    // The reason goes to the server only; the row takes just the new status.
    return runAction([repository, id, reason] { return repository->suspendProduct(id, reason); },
                     [](const EProductItem &row) { return row.copyWith(EcommerceStatus::suspended); }, id);
}

QCoro::Task<bool> EProductCubit::inactivate(QString id) {
    auto repository = repository_;
    // The listing has no inactive state: an inactivated listing shows as suspended.
    return runAction([repository, id] { return repository->inactivateProduct(id); },
                     [](const EProductItem &row) { return row.copyWith(EcommerceStatus::suspended); }, id);
}

QCoro::Task<bool> EProductCubit::reactivate(QString id) {
    auto repository = repository_;
    return runAction([repository, id] { return repository->reactivateProduct(id); }, epApproved, id);
}

} // namespace product
