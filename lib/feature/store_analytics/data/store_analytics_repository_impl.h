/*
 * Declares the analytics repository that puts a cache in front of the API client. The public reads
 * all go through one private coroutine template, which shares the client, the cache and the scope
 * function among them.
 */
#pragma once

#include "core/utils/json.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"

#include <functional>
#include <memory>

// Declared outside the namespace because the class is global; the shared_ptr member needs no full
// definition here.
class ApiClient;

namespace store_analytics {

class StoreAnalyticsTtlCache;

// The twelve "stores/" reads of the signed-in store behind one response cache. `scope` names the
// signed-in user and store; when it changes, the cached answers of the former are dropped.
class StoreAnalyticsRepositoryImpl final : public StoreAnalyticsRepository {
public:
    // `scope` is called at the start of each read and again once the answer is in, so it must
    // return the current value each time. Left empty, it turns scope checks off.
    StoreAnalyticsRepositoryImpl(std::shared_ptr<ApiClient> api, std::shared_ptr<StoreAnalyticsTtlCache> cache,
                                 std::function<QString()> scope = {});

    QCoro::Task<SummaryCard> getSummaryCards(QString period, SalesQueryType queryType, bool forceRefresh) override;
    QCoro::Task<PeriodComparison> getComparison(QString period, SalesQueryType queryType, bool forceRefresh) override;
    QCoro::Task<QList<RevenuePoint>> getRevenue(QString period, SalesQueryType queryType, bool forceRefresh) override;
    QCoro::Task<RevenueForecast> getRevenueForecast(SalesQueryType queryType, bool forceRefresh) override;
    QCoro::Task<RevenueBreakdown> getRevenueBreakdown(QString period, SalesQueryType queryType,
                                                      bool forceRefresh) override;
    QCoro::Task<ProfitAndLoss> getProfitAndLoss(QString period, SalesQueryType queryType, bool forceRefresh) override;
    QCoro::Task<OrderStatusStats> getOrderStats(QString period, SalesQueryType queryType, bool forceRefresh) override;
    QCoro::Task<QList<RecentOrderItem>> getRecentOrders(int limit, SalesQueryType queryType,
                                                        bool forceRefresh) override;
    QCoro::Task<QList<PendingActionOrder>> getPendingActionOrders(bool forceRefresh) override;
    QCoro::Task<CustomerStats> getCustomerStats(QString period, bool forceRefresh) override;
    QCoro::Task<QList<TopCustomer>> getTopCustomers(QString period, bool forceRefresh) override;
    QCoro::Task<StockLevel> getInventoryStockLevel(bool forceRefresh) override;

private:
    // Defined in the source file, as is the body of read(), so read() can only be instantiated
    // there.
    struct Read;
    template <class T>
    QCoro::Task<T> read(Read how, std::function<T(const Json &)> convert, T fallback);

    std::shared_ptr<ApiClient> api_;
    // Shared ownership lets a read still in flight store its answer after the repository is gone.
    std::shared_ptr<StoreAnalyticsTtlCache> cache_;
    std::function<QString()> scope_;
};

} // namespace store_analytics
