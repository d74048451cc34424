#pragma once

// The wire forms of the analytics reads. Readers tolerate absent keys and nulls and throw
// JsonReadError for a present value of the wrong kind; the forecast totals, the breakdown slices
// and the customer details of recent orders never fail on kind.

#include "core/utils/json.h"
#include "feature/store_analytics/domain/sales_query_type.h"
#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace store_analytics {

// null gives all; any other value's text, lower-cased and trimmed: "online", "pos", else all.
SalesQueryType salesQueryTypeFromJson(const Json &value);

// A model is its entity plus what only the wire carries; toEntity() drops that.

struct SummaryCardModel : SummaryCard {
    static SummaryCardModel fromJson(const Json &json);
    Json toJson() const;
    SummaryCard toEntity() const { return *this; }
};

struct ComparisonBlockModel {
    double income = 0.0;
    int orders = 0;
    double avgOrderValue = 0.0;
    static ComparisonBlockModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ComparisonBlockModel &) const = default;
};

struct ComparisonChangesModel {
    double incomePct = 0.0;
    double ordersPct = 0.0;
    double aovPct = 0.0;
    static ComparisonChangesModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ComparisonChangesModel &) const = default;
};

struct ComparisonPeriodRangeModel {
    QString from;
    QString to;
    static ComparisonPeriodRangeModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ComparisonPeriodRangeModel &) const = default;
};

struct ComparisonPeriodModel {
    std::optional<ComparisonPeriodRangeModel> current;
    std::optional<ComparisonPeriodRangeModel> previous;
    static ComparisonPeriodModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ComparisonPeriodModel &) const = default;
};

struct ComparisonDataModel {
    ComparisonBlockModel current;   // required
    ComparisonBlockModel previous;  // required
    std::optional<ComparisonChangesModel> changes;
    std::optional<ComparisonPeriodModel> period;

    static ComparisonDataModel fromJson(const Json &json);
    Json toJson() const;
    // Without "changes" the percentages are computed from the two sides.
    PeriodComparison toEntity() const;
    bool operator==(const ComparisonDataModel &) const = default;
};

struct RevenuePointModel : RevenuePoint {
    static RevenuePointModel fromJson(const Json &json);
    Json toJson() const;
    RevenuePoint toEntity() const { return *this; }
};

struct RevenueDataModel {
    QString groupBy;
    QList<RevenuePointModel> data;
    static RevenueDataModel fromJson(const Json &json);
    Json toJson() const;
};

struct RevenueForecastModel : RevenueForecast {
    static RevenueForecastModel fromJson(const Json &json);
    Json toJson() const;
    RevenueForecast toEntity() const { return *this; }
};

// A forecast total: a number, the sum of an array's numbers and revenue objects, or one revenue
// object's value; anything else 0.
double forecastTotalFromJson(const Json &value);
// Slices of an array of objects; other values give none, non-object items are skipped.
QList<BreakdownSlice> slicesFromJson(const Json &value, const char *labelKey, const char *fallbackKey);

struct RevenueBreakdownModel : RevenueBreakdown {
    static RevenueBreakdownModel fromJson(const Json &json);
    Json toJson() const;  // an empty object: the slices are never written
    RevenueBreakdown toEntity() const { return *this; }
};

struct ProfitAndLossPeriodModel : ProfitAndLossPeriod {
    static ProfitAndLossPeriodModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossPeriod toEntity() const { return *this; }
};

struct ProfitAndLossSummaryModel : ProfitAndLossSummary {
    double salesTax = 0.0;  // read and written, never shown
    static ProfitAndLossSummaryModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossSummary toEntity() const { return *this; }
};

struct ProfitAndLossSegmentModel : ProfitAndLossSegment {
    static ProfitAndLossSegmentModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossSegment toEntity() const { return *this; }
};

struct ProfitAndLossPieModel : ProfitAndLossPie {
    static ProfitAndLossPieModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossPie toEntity() const { return *this; }
};

struct ProfitAndLossModel : ProfitAndLoss {
    SalesQueryType queryType = SalesQueryType::all;
    double salesTax = 0.0;  // the summary's, which its entity does not carry
    static ProfitAndLossModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLoss toEntity() const { return *this; }
};

// The wire names "processing" and "delivered" are read into `confirmed` and `completed`.
struct OrderStatusStatsModel : OrderStatusStats {
    static OrderStatusStatsModel fromJson(const Json &json);
    Json toJson() const;
    OrderStatusStats toEntity() const { return *this; }
};

// The creation time of a recent order: a "$date" wrapper unwrapped, milliseconds truncated, then
// the shared reading of API dates; never fails.
std::optional<QDateTime> analyticsDateTimeFromJson(const Json &value);

// `createdAt` stays invalid when the wire has no usable creation time.
struct RecentOrderItemModel : RecentOrderItem {
    QString customerType = QStringLiteral("normal");
    static RecentOrderItemModel fromJson(const Json &json);
    Json toJson() const;
    // A missing creation time becomes the time of conversion.
    RecentOrderItem toEntity() const;
};

struct PendingActionOrderModel : PendingActionOrder {
    static PendingActionOrderModel fromJson(const Json &json);
    Json toJson() const;
    PendingActionOrder toEntity() const { return *this; }
};

struct PendingActionDataModel {
    QList<PendingActionOrderModel> unconfirmed;
    QList<PendingActionOrderModel> disputeOpen;
    static PendingActionDataModel fromJson(const Json &json);
    Json toJson() const;
};

struct CustomerStatsModel : CustomerStats {
    static CustomerStatsModel fromJson(const Json &json);
    Json toJson() const;
    CustomerStats toEntity() const { return *this; }
};

struct TopCustomerModel : TopCustomer {
    QString userId;
    static TopCustomerModel fromJson(const Json &json);
    Json toJson() const;
    TopCustomer toEntity() const { return *this; }
};

struct TopCustomersDataModel {
    QList<TopCustomerModel> topCustomers;
    static TopCustomersDataModel fromJson(const Json &json);
    Json toJson() const;
};

struct StockLevelModel : StockLevel {
    static StockLevelModel fromJson(const Json &json);
    Json toJson() const;
    StockLevel toEntity() const { return *this; }
};

} // namespace store_analytics
