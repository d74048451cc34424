#pragma once

#include "feature/store_analytics/domain/revenue_point.h"
#include "feature/store_analytics/domain/sales_query_type.h"
#include "feature/store_analytics/domain/summary_card.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace store_analytics {

// The store's analytics for a period ("today", "yesterday", "7d", "30d") and a sales channel.
// Failures reach the caller as AppException.
class StoreAnalyticsRepository {
public:
    virtual ~StoreAnalyticsRepository() = default;

    virtual QCoro::Task<SummaryCard> getSummaryCard(QString period, SalesQueryType queryType, bool forceRefresh) = 0;
    virtual QCoro::Task<SummaryComparison> getSummaryComparison(QString period, SalesQueryType queryType,
                                                                bool forceRefresh) = 0;
    virtual QCoro::Task<QList<RevenuePoint>> getRevenuePoints(QString period, SalesQueryType queryType,
                                                              bool forceRefresh) = 0;
    virtual QCoro::Task<RevenueForecast> getRevenueForecast(QString period, SalesQueryType queryType,
                                                            bool forceRefresh) = 0;
};

} // namespace store_analytics
