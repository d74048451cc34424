/*
 * Stands in for the analytics data source in tests that need its answers to arrive but not to hold
 * anything. Every read ignores its arguments and returns a default-built result from a coroutine
 * that awaits nothing, so it has finished by the time the call returns. A subclass replaces single
 * reads and keeps the rest.
 */
#pragma once

#include "feature/store_analytics/domain/store_analytics_repository.h"

namespace testing_support {

// Answers every analytics read with zero figures and empty lists without a server; tests
// override the reads they steer.
class ZeroAnalyticsRepository : public store_analytics::StoreAnalyticsRepository {
public:
    using SalesQueryType = store_analytics::SalesQueryType;

    // The empty braces leave each figure at the default its own type gives it.
    QCoro::Task<store_analytics::SummaryCard> getSummaryCards(QString, SalesQueryType, bool) override { co_return {}; }
    QCoro::Task<store_analytics::PeriodComparison> getComparison(QString, SalesQueryType, bool) override {
        co_return {};
    }
    // The list has no points at all, rather than points of zero value; a test that needs a series
    // must override this.
    QCoro::Task<QList<store_analytics::RevenuePoint>> getRevenue(QString, SalesQueryType, bool) override {
        co_return {};
    }
    QCoro::Task<store_analytics::RevenueForecast> getRevenueForecast(SalesQueryType, bool) override { co_return {}; }
    QCoro::Task<store_analytics::RevenueBreakdown> getRevenueBreakdown(QString, SalesQueryType, bool) override {
        co_return {};
    }
    QCoro::Task<store_analytics::ProfitAndLoss> getProfitAndLoss(QString, SalesQueryType, bool) override {
        co_return {};
    }
    QCoro::Task<store_analytics::OrderStatusStats> getOrderStats(QString, SalesQueryType, bool) override {
        co_return {};
    }
    // The number asked for makes no difference: the list is empty for 5 as for 50.
    QCoro::Task<QList<store_analytics::RecentOrderItem>> getRecentOrders(int, SalesQueryType, bool) override {
        co_return {};
    }
    QCoro::Task<QList<store_analytics::PendingActionOrder>> getPendingActionOrders(bool) override { co_return {}; }
    QCoro::Task<store_analytics::CustomerStats> getCustomerStats(QString, bool) override { co_return {}; }
    QCoro::Task<QList<store_analytics::TopCustomer>> getTopCustomers(QString, bool) override { co_return {}; }
    // Gives one default-built level, not a list.
    QCoro::Task<store_analytics::StockLevel> getInventoryStockLevel(bool) override { co_return {}; }
};

} // namespace testing_support
