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

struct SummaryCardModel {
    double income = 0.0;
    int orders = 0;
    double aov = 0.0;
    double refundRate = 0.0;

    static SummaryCardModel fromJson(const Json &json);
    Json toJson() const;
    SummaryCard toEntity() const;
    bool operator==(const SummaryCardModel &) const = default;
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

struct RevenuePointModel {
    QString label;
    double value = 0.0;
    static RevenuePointModel fromJson(const Json &json);
    Json toJson() const;
    RevenuePoint toEntity() const { return {label, value}; }
    bool operator==(const RevenuePointModel &) const = default;
};

struct RevenueDataModel {
    QString groupBy;
    QList<RevenuePointModel> data;
    static RevenueDataModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const RevenueDataModel &) const = default;
};

struct RevenueForecastModel {
    double next7Days = 0.0;
    double next30Days = 0.0;
    int basedOnDays = 0;
    int daysWithSales = 0;
    static RevenueForecastModel fromJson(const Json &json);
    Json toJson() const;
    RevenueForecast toEntity() const { return {next7Days, next30Days, basedOnDays, daysWithSales}; }
    bool operator==(const RevenueForecastModel &) const = default;
};

// A forecast total: a number, the sum of an array's numbers and revenue objects, or one revenue
// object's value; anything else 0.
double forecastTotalFromJson(const Json &value);
// Slices of an array of objects; other values give none, non-object items are skipped.
QList<BreakdownSlice> slicesFromJson(const Json &value, const char *labelKey, const char *fallbackKey);

struct RevenueBreakdownModel {
    QList<BreakdownSlice> byPaymentMethod;
    QList<BreakdownSlice> byOrderType;
    QList<BreakdownSlice> bySource;
    static RevenueBreakdownModel fromJson(const Json &json);
    Json toJson() const;  // an empty object: the slices are never written
    RevenueBreakdown toEntity() const { return {byPaymentMethod, byOrderType, bySource}; }
    bool operator==(const RevenueBreakdownModel &) const = default;
};

struct ProfitAndLossPeriodModel {
    QString from;
    QString to;
    static ProfitAndLossPeriodModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossPeriod toEntity() const { return {from, to}; }
    bool operator==(const ProfitAndLossPeriodModel &) const = default;
};

struct ProfitAndLossSummaryModel {
    double grossSales = 0.0;
    double discounts = 0.0;
    double salesTax = 0.0;
    double refunds = 0.0;
    double netSales = 0.0;
    double netRevenue = 0.0;
    double cogs = 0.0;
    double grossProfit = 0.0;
    double operatingExpenses = 0.0;
    double netProfit = 0.0;
    int missingCostLines = 0;
    static ProfitAndLossSummaryModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossSummary toEntity() const;
    bool operator==(const ProfitAndLossSummaryModel &) const = default;
};

struct ProfitAndLossSegmentModel {
    QString key;
    QString label;
    double amount = 0.0;
    static ProfitAndLossSegmentModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossSegment toEntity() const { return {key, label, amount}; }
    bool operator==(const ProfitAndLossSegmentModel &) const = default;
};

struct ProfitAndLossPieModel {
    QString basis;
    double basisAmount = 0.0;
    QList<ProfitAndLossSegmentModel> segments;
    static ProfitAndLossPieModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLossPie toEntity() const;
    bool operator==(const ProfitAndLossPieModel &) const = default;
};

struct ProfitAndLossModel {
    SalesQueryType queryType = SalesQueryType::all;
    ProfitAndLossPeriodModel period;
    ProfitAndLossSummaryModel summary;
    ProfitAndLossPieModel pie;
    static ProfitAndLossModel fromJson(const Json &json);
    Json toJson() const;
    ProfitAndLoss toEntity() const { return {period.toEntity(), summary.toEntity(), pie.toEntity()}; }
    bool operator==(const ProfitAndLossModel &) const = default;
};

struct OrderStatusStatsModel {
    int pending = 0;
    int confirmed = 0;  // "processing"
    int shipped = 0;
    int completed = 0;  // "delivered"
    int cancelled = 0;
    static OrderStatusStatsModel fromJson(const Json &json);
    Json toJson() const;
    OrderStatusStats toEntity() const { return {pending, confirmed, shipped, completed, cancelled}; }
    bool operator==(const OrderStatusStatsModel &) const = default;
};

// The creation time of a recent order: a "$date" wrapper unwrapped, milliseconds truncated, then
// the shared reading of API dates; never fails.
std::optional<QDateTime> analyticsDateTimeFromJson(const Json &value);

struct RecentOrderItemModel {
    QString id;
    QString orderNumber;
    QString channel = QStringLiteral("online");
    QString customerId;
    QString customerName;
    QString customerPhone;
    QString customerEmail;
    std::optional<QString> profilePicture;
    QString customerType = QStringLiteral("normal");
    double total = 0.0;
    QString status;
    QString paymentStatus;
    std::optional<QDateTime> createdAt;
    static RecentOrderItemModel fromJson(const Json &json);
    Json toJson() const;
    // A missing creation time becomes the time of conversion.
    RecentOrderItem toEntity() const;
    bool operator==(const RecentOrderItemModel &) const = default;
};

struct PendingActionOrderModel {
    QString id;
    QString type;
    QString customerName;
    double total = 0.0;
    static PendingActionOrderModel fromJson(const Json &json);
    Json toJson() const;
    PendingActionOrder toEntity() const { return {id, type, customerName, total}; }
    bool operator==(const PendingActionOrderModel &) const = default;
};

struct PendingActionDataModel {
    QList<PendingActionOrderModel> unconfirmed;
    QList<PendingActionOrderModel> disputeOpen;
    static PendingActionDataModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const PendingActionDataModel &) const = default;
};

struct CustomerStatsModel {
    int newCustomers = 0;
    int returningCustomers = 0;
    int total = 0;
    double churnRate = 0.0;
    double avgLtv = 0.0;
    static CustomerStatsModel fromJson(const Json &json);
    Json toJson() const;
    CustomerStats toEntity() const { return {newCustomers, returningCustomers, total, churnRate, avgLtv}; }
    bool operator==(const CustomerStatsModel &) const = default;
};

struct TopCustomerModel {
    QString id;
    QString userId;
    QString name;
    QString email;
    QString phone;
    std::optional<QString> profilePicture;
    QString customerType = QStringLiteral("normal");
    double totalSpend = 0.0;
    int orderCount = 0;
    static TopCustomerModel fromJson(const Json &json);
    Json toJson() const;
    TopCustomer toEntity() const { return {id, name, email, phone, profilePicture, customerType, totalSpend, orderCount}; }
    bool operator==(const TopCustomerModel &) const = default;
};

struct TopCustomersDataModel {
    QList<TopCustomerModel> topCustomers;
    static TopCustomersDataModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const TopCustomersDataModel &) const = default;
};

struct StockLevelModel {
    int totalProducts = 0;
    int highStock = 0;
    int lowStock = 0;
    int outOfStock = 0;
    static StockLevelModel fromJson(const Json &json);
    Json toJson() const;
    StockLevel toEntity() const { return {totalProducts, highStock, lowStock, outOfStock}; }
    bool operator==(const StockLevelModel &) const = default;
};

} // namespace store_analytics
