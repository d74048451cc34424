#pragma once

#include "feature/store_analytics/domain/sales_query_type.h"
#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace store_analytics {

// The signed-in store's analytics for a period ("today", "yesterday", "7d", "30d") and a sales
// channel. A read that is not forced may be answered from a short-lived cache. Failures reach the
// caller as AppException.
class StoreAnalyticsRepository {
public:
    virtual ~StoreAnalyticsRepository() = default;

    virtual QCoro::Task<SummaryCard> getSummaryCards(QString period, SalesQueryType queryType, bool forceRefresh) = 0;
    virtual QCoro::Task<PeriodComparison> getComparison(QString period, SalesQueryType queryType,
                                                        bool forceRefresh) = 0;
    virtual QCoro::Task<QList<RevenuePoint>> getRevenue(QString period, SalesQueryType queryType,
                                                        bool forceRefresh) = 0;
    virtual QCoro::Task<RevenueForecast> getRevenueForecast(SalesQueryType queryType, bool forceRefresh) = 0;
    virtual QCoro::Task<RevenueBreakdown> getRevenueBreakdown(QString period, SalesQueryType queryType,
                                                              bool forceRefresh) = 0;
    virtual QCoro::Task<ProfitAndLoss> getProfitAndLoss(QString period, SalesQueryType queryType,
                                                        bool forceRefresh) = 0;
    virtual QCoro::Task<OrderStatusStats> getOrderStats(QString period, SalesQueryType queryType,
                                                        bool forceRefresh) = 0;
    virtual QCoro::Task<QList<RecentOrderItem>> getRecentOrders(int limit, SalesQueryType queryType,
                                                                bool forceRefresh) = 0;
    virtual QCoro::Task<QList<PendingActionOrder>> getPendingActionOrders(bool forceRefresh) = 0;
    virtual QCoro::Task<CustomerStats> getCustomerStats(QString period, bool forceRefresh) = 0;
    virtual QCoro::Task<QList<TopCustomer>> getTopCustomers(QString period, bool forceRefresh) = 0;
    virtual QCoro::Task<StockLevel> getInventoryStockLevel(bool forceRefresh) = 0;
};

} // namespace store_analytics
