#pragma once

// Placeholder until the store_analytics feature lands: the repository answers zero figures and
// no points without asking the server.

#include "core/di/placeholder_repository.h"
#include "feature/store_analytics/domain/store_analytics_repository.h"

#include <memory>
#include <utility>

namespace store_analytics {

class StoreAnalyticsTtlCache {};

class StoreAnalyticsRepositoryImpl final : public StoreAnalyticsRepository {
public:
    StoreAnalyticsRepositoryImpl(std::shared_ptr<ApiClient> api, std::shared_ptr<StoreAnalyticsTtlCache> cache)
        : api(std::move(api)), cache(std::move(cache)) {}

    QCoro::Task<SummaryCard> getSummaryCard(QString, SalesQueryType, bool) override { co_return SummaryCard{}; }
    QCoro::Task<SummaryComparison> getSummaryComparison(QString, SalesQueryType, bool) override {
        co_return SummaryComparison{};
    }
    QCoro::Task<QList<RevenuePoint>> getRevenuePoints(QString, SalesQueryType, bool) override {
        co_return QList<RevenuePoint>{};
    }
    QCoro::Task<RevenueForecast> getRevenueForecast(QString, SalesQueryType, bool) override {
        co_return RevenueForecast{};
    }

    std::shared_ptr<ApiClient> api;
    std::shared_ptr<StoreAnalyticsTtlCache> cache;
};

} // namespace store_analytics
