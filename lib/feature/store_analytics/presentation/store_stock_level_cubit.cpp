#include "feature/store_analytics/presentation/store_stock_level_cubit.h"

#include "feature/store_analytics/presentation/analytics_failure_text.h"

namespace store_analytics {

QCoro::Task<> StoreStockLevelCubit::load(bool forceRefresh) {
    auto self = keepAlive();
    auto repository = repository_;
    const auto ticket = generation_.next();
    emit(StoreStockLevelLoading{});
    std::exception_ptr failure;
    try {
        auto read = repository->getInventoryStockLevel(forceRefresh);
        auto level = co_await std::move(read);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        emit(StoreStockLevelLoaded{level});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    const auto why = analyticsFailure(failure);
    emit(StoreStockLevelError{why.message, why.retryable});
}

} // namespace store_analytics
