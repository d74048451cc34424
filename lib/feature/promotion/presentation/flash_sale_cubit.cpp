/*
 * Loads flash sales page by page into one accumulated list, runs the sale actions and publishes
 * each step as a FlashSaleState. Loads and further pages take numbers from request generations
 * before they suspend and compare them when the answer comes, so a late answer cannot overwrite a
 * newer list. Every action goes through runAction(), which follows a successful call with a reload
 * from page 1. Exceptions are stored in the handler and become an error state after it, once the
 * holder is known to be still open.
 */
#include "feature/promotion/presentation/flash_sale_cubit.h"

#include "core/errors/error_message.h"
#include "feature/promotion/domain/repositories/promotion_repository.h"

#include <QStringList>

#include <optional>

namespace promotion {

namespace flash_sale_cubit_detail {

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Gives "[a, b]" for two sales and "[]" for none, so the text of a loaded state names its sales
// without their fields.
QString saleIds(const QList<FlashSale> &sales) {
    QStringList ids;
    for (const auto &sale : sales) ids << sale.id;
    return QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Both values go into one arg() call, which fills the places in a single pass, so an id that
// contains "%2" is left as it is.
QString saleText(const FlashSale &sale) {
    return QStringLiteral("FlashSale(id: %1, status: %2)").arg(sale.id, toString(sale.status));
}

} // namespace flash_sale_cubit_detail

QString FlashSaleState::toString() const {
    namespace d = flash_sale_cubit_detail;
    const auto plain = [](const char *name) { return QStringLiteral("FlashSaleState.%1()").arg(QLatin1String(name)); };
    // The result type is spelled out because the braced handlers give the compiler nothing to
    // deduce it from. The initial kind has no handler here and is worded by the fallback.
    return maybeWhen<QString>(
        {
            .loading = [&] { return plain("loading"); },
            .submitting = [&] { return plain("submitting"); },
            .success = [&] { return plain("success"); },
            .loaded =
                [](const QList<FlashSale> &sales, int page, bool hasMore, bool isLoadingMore) {
                    return QStringLiteral("FlashSaleState.loaded(sales: %1, page: %2, hasMore: %3, isLoadingMore: %4)")
                        .arg(d::saleIds(sales))
                        .arg(page)
                        .arg(d::yesNo(hasMore), d::yesNo(isLoadingMore));
                },
            .stopped = [](const FlashSale &sale) { return QStringLiteral("FlashSaleState.stopped(sale: %1)").arg(d::saleText(sale)); },
            .boosted = [](const FlashSale &sale) { return QStringLiteral("FlashSaleState.boosted(sale: %1)").arg(d::saleText(sale)); },
            .deleted = [&] { return plain("deleted"); },
            .error = [](const QString &message) { return QStringLiteral("FlashSaleState.error(message: %1)").arg(message); },
        },
        [&] { return plain("initial"); });
}

FlashSaleCubit::FlashSaleCubit(std::shared_ptr<PromotionRepository> repository)
    : Cubit(FlashSaleState::initial()), repository_(std::move(repository)) {}

QCoro::Task<bool> FlashSaleCubit::loadFlashSales(bool refresh) {
    // Held in the coroutine frame until the end, since members are used again after the
    // suspension.
    auto self = keepAlive();
    if (refresh) page_ = 1;
    // Taken before the request goes out: a load started later takes a newer number and makes this
    // one stale, together with any further page asked for earlier.
    const auto ticket = loads_.next();
    std::exception_ptr failure;
    try {
        // Only an empty list gives way to the loading state; with sales at hand the earlier state
        // stands until the answer comes.
        if (sales_.isEmpty()) emit(FlashSaleState::loading());
        auto call = repository_->getFlashSales(page_, kPageSize);
        auto sales = co_await std::move(call);
        if (isClosed()) co_return false;
        if (!loads_.isCurrent(ticket)) co_return true;  // a newer load decides the list
        sales_ = std::move(sales);
        // A further page requested while this load was under way holds the same load number, so
        // only the new list version tells it that its list was replaced.
        listVersion_.next();
        // A full page is taken to mean more: 20 sales give true, 19 give false. With exactly 20 in
        // total the next page comes back empty, and loadMoreFlashSales() then marks the end.
        hasMore_ = sales_.size() >= kPageSize;
        loadingMore_ = false;
        emit(FlashSaleState::loaded(sales_, page_, hasMore_, false));
        co_return true;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    // The same two tests as on success: a failure overtaken by a newer load emits nothing and
    // answers true.
    if (isClosed()) co_return false;
    if (!loads_.isCurrent(ticket)) co_return true;
    emit(FlashSaleState::error(errorMessage(failure), failure));
    co_return false;
}

QCoro::Task<bool> FlashSaleCubit::loadMoreFlashSales() {
    auto self = keepAlive();
    // Calls made while a page is under way or after the end send no second request.
    if (loadingMore_ || !hasMore_) co_return true;
    loadingMore_ = true;
    const auto mine = mores_.next();
    const auto ticket = loads_.current();
    const auto version = listVersion_.current();
    // Once a newer load has begun or the list was replaced, the page asked for may no longer
    // continue the list on hand.
    const auto stale = [&] { return !loads_.isCurrent(ticket) || !listVersion_.isCurrent(version); };
    // Only the latest further-page load owns the flag; a reload may have cleared it meanwhile.
    const auto release = [&] {
        if (mores_.isCurrent(mine)) loadingMore_ = false;
    };
    std::exception_ptr failure;
    try {
        emit(FlashSaleState::loaded(sales_, page_, hasMore_, true));
        auto call = repository_->getFlashSales(page_ + 1, kPageSize);
        const auto more = co_await std::move(call);
        if (isClosed()) co_return false;
        // Cleared before the staleness test, so a dropped answer does not leave the flag set and
        // block later pages.
        release();
        if (stale()) co_return true;  // the list it was asked for is gone
        if (more.isEmpty()) {
            hasMore_ = false;
        } else {
            // The number advances only when the page has arrived: if page 3 fails, page_ stays 2
            // and the next call asks for 3 again.
            ++page_;
            sales_ = sales_ + more;
            listVersion_.next();
            hasMore_ = more.size() >= kPageSize;
        }
        emit(FlashSaleState::loaded(sales_, page_, hasMore_, false));
        co_return true;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return false;
    release();
    if (stale()) co_return true;
    // The list goes out with isLoadingMore off first, because an error state carries no list
    // fields; the error is then the state that remains.
    emit(FlashSaleState::loaded(sales_, page_, hasMore_, false));
    emit(FlashSaleState::error(errorMessage(failure), failure));
    co_return false;
}

QCoro::Task<bool> FlashSaleCubit::refreshFlashSales() { return loadFlashSales(true); }

QCoro::Task<bool> FlashSaleCubit::retryFlashSales() { return loadFlashSales(true); }

FlashSaleGroups FlashSaleCubit::getSalesByStatus(const QList<FlashSale> &sales) const {
    // The switch below addresses these entries by position, so their order and its indexes must
    // change together.
    FlashSaleGroups groups{{QStringLiteral("Scheduled"), {}}, {QStringLiteral("Active"), {}}, {QStringLiteral("Ended"), {}}};
    for (const auto &sale : sales) {
        switch (sale.status) {
        case FlashSaleStatus::scheduled: groups[0].second.append(sale); break;
        case FlashSaleStatus::active: groups[1].second.append(sale); break;
        case FlashSaleStatus::ended:
        case FlashSaleStatus::cancelled: groups[2].second.append(sale); break;
        }
    }
    return groups;
}

// The id and the body are taken by value, so the coroutine owns them however long the call is
// suspended.
QCoro::Task<> FlashSaleCubit::runAction(Action action, QString flashSaleId, JsonValue body, int days, int priority) {
    auto self = keepAlive();
    std::exception_ptr failure;
    try {
        // A stop that succeeds with sales in the list gives submitting, stopped and then loaded,
        // the last from the reload.
        emit(FlashSaleState::submitting());
        // Stays in place for create and update, whose answers are not used; the other actions
        // replace it.
        FlashSaleState after = FlashSaleState::success();
        switch (action) {
        case Action::create: {
            auto call = repository_->createFlashSale(std::move(body));
            co_await std::move(call);
            break;
        }
        case Action::update: {
            auto call = repository_->updateFlashSale(std::move(flashSaleId), std::move(body));
            co_await std::move(call);
            break;
        }
        case Action::stop: {
            auto call = repository_->stopFlashSale(std::move(flashSaleId));
            after = FlashSaleState::stopped(co_await std::move(call));
            break;
        }
        case Action::boost: {
            auto call = repository_->boostFlashSale(std::move(flashSaleId), days, priority);
            after = FlashSaleState::boosted(co_await std::move(call));
            break;
        }
        case Action::remove: {
            auto call = repository_->deleteFlashSale(std::move(flashSaleId));
            co_await std::move(call);
            after = FlashSaleState::deleted();
            break;
        }
        }
        if (isClosed()) co_return;
        emit(std::move(after));
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(FlashSaleState::error(errorMessage(failure), failure));
        co_return;
    }
    // Reached only after success: a failed action ends with its error state and leaves the
    // accumulated list as it was.
    auto reload = refreshFlashSales();
    co_await std::move(reload);  // reports its own failure
}

// Arguments an action has no use for are passed empty or 0; runAction() reads only those of its
// own case.
QCoro::Task<> FlashSaleCubit::createFlashSale(JsonValue body) { return runAction(Action::create, {}, std::move(body), 0, 0); }
QCoro::Task<> FlashSaleCubit::updateFlashSale(QString flashSaleId, JsonValue body) {
    return runAction(Action::update, std::move(flashSaleId), std::move(body), 0, 0);
}
QCoro::Task<> FlashSaleCubit::stopFlashSale(QString flashSaleId) { return runAction(Action::stop, std::move(flashSaleId), {}, 0, 0); }
QCoro::Task<> FlashSaleCubit::boostFlashSale(QString flashSaleId, int days, int priority) {
    return runAction(Action::boost, std::move(flashSaleId), {}, days, priority);
}
QCoro::Task<> FlashSaleCubit::deleteFlashSale(QString flashSaleId) { return runAction(Action::remove, std::move(flashSaleId), {}, 0, 0); }

} // namespace promotion
