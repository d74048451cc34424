/*
 * Keeps the state of a paged stock list and sends stock adjustments and transfers, reporting
 * through emitted states. The two first-page loads emit a loading state with the new filter and
 * hand over to loadFirstPage, while loadMore goes on from the page and filter the state holds.
 * Both ways meet in fetchPage, which compares its ticket with generation_ after the wait, so an
 * answer for a replaced list never reaches the state. The submissions share submit, which starts
 * the list again from page 1 once the write succeeded.
 */
#include "feature/inventory/presentation/inventory_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/errors/write_outcome.h"

#include <exception>
#include <utility>

namespace inventory {

namespace {

// Only the shown rows are filtered. Callers test the unfiltered page for the end of the list, so
// they need to keep the original.
QList<InventoryItem> visible(const QList<InventoryItem> &page) {
    QList<InventoryItem> shown;
    for (const auto &item : page)
        if (!item.isDraftProduct()) shown.append(item);
    return shown;
}

} // namespace

InventoryCubit::InventoryCubit(std::shared_ptr<InventoryRepository> repository)
    : Cubit<InventoryState>(InventoryState{}), repository_(std::move(repository)) {}

QCoro::Task<void> InventoryCubit::loadInventory(bool refresh, std::optional<QString> warehouseId) {
    auto self = keepAlive();
    // A load under way is overtaken: its answer is dropped when it lands (the newer one wins).
    emit(with(state(), [&](InventoryState &s) {
        s.status = InventoryLoadStatus::loading;
        // Without `refresh` the old rows stay in the state while the new page loads, and
        // loadFirstPage then replaces them.
        if (refresh) s.items.clear();
        s.currentPage = 1;
        s.warehouseId = warehouseId;
        // The two filters exclude each other: setting a warehouse drops the product filter, and
        // the product search drops the warehouse.
        s.productIds.reset();
        s.errorMessage.reset();
        s.submitError.reset();
        s.submitSuccess.reset();
    }));
    auto load = loadFirstPage(std::nullopt, warehouseId);
    co_await std::move(load);
}

QCoro::Task<void> InventoryCubit::loadInventoryByProductIds(QStringList productIds) {
    auto self = keepAlive();
    if (productIds.isEmpty()) {
        generation_.invalidate();  // a further page still under way belongs to the old list
        emit(with(state(), [](InventoryState &s) {
            s.status = InventoryLoadStatus::success;
            s.items.clear();
            s.hasReachedMax = true;
            s.currentPage = 1;
            s.productIds = QStringList{};
            s.warehouseId.reset();
            s.errorMessage.reset();
            s.submitError.reset();
            s.submitSuccess.reset();
        }));
        co_return;
    }
    emit(with(state(), [&](InventoryState &s) {
        s.status = InventoryLoadStatus::loading;
        s.items.clear();
        s.currentPage = 1;
        s.productIds = productIds;
        s.warehouseId.reset();
        s.errorMessage.reset();
        s.submitError.reset();
        s.submitSuccess.reset();
    }));
    auto load = loadFirstPage(productIds, std::nullopt);
    co_await std::move(load);
}

QCoro::Task<void> InventoryCubit::loadFirstPage(std::optional<QStringList> productIds, std::optional<QString> warehouseId) {
    auto self = keepAlive();
    // Taking a new ticket makes the older ones stale, so pages still under way are dropped in
    // fetchPage.
    const auto ticket = generation_.next();
    auto fetch = fetchPage(1, std::move(productIds), std::move(warehouseId), ticket);
    auto page = co_await std::move(fetch);
    if (!page) co_return;
    emit(with(state(), [&](InventoryState &s) {
        s.status = InventoryLoadStatus::success;
        s.items = visible(*page);
        // Counts the page as received, drafts included. With a limit of 20, a page of 20 with 3
        // drafts shows 17 rows and still has more to come; counting the 17 would end the list too
        // early.
        s.hasReachedMax = page->size() < s.limit;
        s.currentPage = 1;
    }));
}

QCoro::Task<std::optional<QList<InventoryItem>>> InventoryCubit::fetchPage(int page, std::optional<QStringList> productIds,
                                                                          std::optional<QString> warehouseId,
                                                                          RequestGeneration::Ticket ticket) {
    auto self = keepAlive();
    // Stays empty when the call throws, which keeps a failure apart from a page that came back
    // with no rows.
    std::optional<QList<InventoryItem>> items;
    QString error;
    try {
        auto call = repository_->listInventory(page, std::move(productIds), std::move(warehouseId));
        auto answer = co_await std::move(call);
        items = std::move(answer);
    } catch (const std::exception &e) {
        error = errorMessage(e);
    }
    // Checked before the failure is emitted as well, so an overtaken or closed load can neither
    // add rows nor show its error over the newer list.
    if (isClosed() || !generation_.isCurrent(ticket)) co_return std::nullopt;
    if (!items) {
        emit(with(state(), [&](InventoryState &s) {
            s.status = InventoryLoadStatus::failure;
            s.errorMessage = error;
        }));
    }
    co_return items;
}

QCoro::Task<void> InventoryCubit::loadMore() {
    auto self = keepAlive();
    const auto status = state().status;
    if (state().hasReachedMax || status == InventoryLoadStatus::loading || status == InventoryLoadStatus::loadingMore)
        co_return;
    // Set before the wait, so a second call made meanwhile returns at the check above and the same
    // page is not appended twice.
    emit(with(state(), [](InventoryState &s) { s.status = InventoryLoadStatus::loadingMore; }));
    // Takes the running ticket rather than a new one: a further page belongs to the list on show
    // and must not make it stale.
    const auto ticket = generation_.current();
    // currentPage moves on only after success. With page 2 loaded, a failed request for page 3
    // leaves 2 in the state, and the next call asks for 3 again.
    const int next = state().currentPage + 1;
    // A first-page load started meanwhile owns the list then: this page is of another filter.
    auto fetch = fetchPage(next, state().productIds, state().warehouseId, ticket);
    auto page = co_await std::move(fetch);
    if (!page) co_return;
    emit(with(state(), [&](InventoryState &s) {
        s.status = InventoryLoadStatus::success;
        s.items.append(visible(*page));
        s.hasReachedMax = page->size() < s.limit;
        s.currentPage = next;
    }));
}

QCoro::Task<void> InventoryCubit::submitAdjustment(StockAdjustment adjustment) {
    auto repository = repository_;
    // The lambda holds its own copies of the repository and the record, and submit keeps the
    // lambda until the call has ended, so neither depends on this object's members.
    auto running = submit([repository, adjustment]() { return repository->submitStockAdjustment(adjustment); },
                          QStringLiteral("Adjustment submitted."));
    co_await std::move(running);
}

QCoro::Task<void> InventoryCubit::submitTransfer(StockTransfer transfer) {
    auto repository = repository_;
    auto running = submit([repository, transfer]() { return repository->createStockTransfer(transfer); },
                          QStringLiteral("Transfer submitted."));
    co_await std::move(running);
}

QCoro::Task<void> InventoryCubit::submit(std::function<QCoro::Task<void>()> call, QString message) {
    auto self = keepAlive();
    emit(with(state(), [](InventoryState &s) { s.isSubmitting = true; }));
    std::exception_ptr failure;
    try {
        auto running = call();
        co_await std::move(running);
    } catch (...) {
        // Kept for after the handler, so the closed check below comes first for success and
        // failure alike.
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        const QString words = errorMessage(failure);
        // Anything other than a refusal leaves open whether the write took place, so the user can
        // be told not to simply repeat it.
        const bool unknown = !writeRefused(failure);
        emit(with(state(), [&](InventoryState &s) {
            s.isSubmitting = false;
            s.submitError = words;
            s.submitOutcomeUnknown = unknown;
        }));
        co_return;
    }
    emit(with(state(), [&](InventoryState &s) {
        s.isSubmitting = false;
        s.submitOutcomeUnknown = false;
        s.submitSuccess = message;
    }));
    // Asks for page 1 without a filter. The load's first state resets submitSuccess, so listeners
    // have to pick the message up from the state emitted just above.
    auto reload = loadInventory(true, std::nullopt);
    co_await std::move(reload);
}

} // namespace inventory

#include "moc_inventory_cubit.cpp"
