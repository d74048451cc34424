#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace store_analytics {

// The store's key figures of a period. Amounts in US dollars; the refund rate in per cent.
struct SummaryCard {
    double income = 0.0;
    int orders = 0;
    double avgOrderValue = 0.0;
    double refundRate = 0.0;
    bool operator==(const SummaryCard &) const = default;
};

// The period against the one before: current minus previous, and the percentage changes.
struct PeriodComparison {
    double incomeDelta = 0.0;
    int ordersDelta = 0;
    double avgOrderValueDelta = 0.0;
    double incomePct = 0.0;
    double ordersPct = 0.0;
    double avgOrderValuePct = 0.0;
    QString previousFrom;  // as the server sent it; empty when it gave none
    QString previousTo;

    bool hasPreviousRange() const { return !previousFrom.isEmpty() && !previousTo.isEmpty(); }
    bool operator==(const PeriodComparison &) const = default;
};

// One point of the revenue line: its label (a day or an hour) and the revenue in US dollars.
struct RevenuePoint {
    QString label;
    double revenue = 0.0;
    bool operator==(const RevenuePoint &) const = default;
};

struct RevenueForecast {
    double next7Days = 0.0;
    double next30Days = 0.0;
    int basedOnDays = 0;
    int daysWithSales = 0;
    bool operator==(const RevenueForecast &) const = default;
};

// One slice of a revenue breakdown: a payment method, order type or source.
struct BreakdownSlice {
    QString key = QStringLiteral("unknown");
    double revenue = 0.0;
    int orders = 0;
    bool operator==(const BreakdownSlice &) const = default;
};

struct RevenueBreakdown {
    QList<BreakdownSlice> byPaymentMethod;
    QList<BreakdownSlice> byOrderType;
    QList<BreakdownSlice> bySource;
    bool operator==(const RevenueBreakdown &) const = default;
};

struct ProfitAndLossPeriod {
    QString from;
    QString to;
    bool operator==(const ProfitAndLossPeriod &) const = default;
};

struct ProfitAndLossSummary {
    double grossSales = 0.0;
    double discounts = 0.0;
    double refunds = 0.0;
    double netSales = 0.0;
    double netRevenue = 0.0;
    double cogs = 0.0;
    double grossProfit = 0.0;
    double operatingExpenses = 0.0;
    double netProfit = 0.0;
    int missingCostLines = 0;
    bool operator==(const ProfitAndLossSummary &) const = default;
};

struct ProfitAndLossSegment {
    QString key;
    QString label;
    double amount = 0.0;
    bool operator==(const ProfitAndLossSegment &) const = default;
};

struct ProfitAndLossPie {
    QString basis;
    double basisAmount = 0.0;
    QList<ProfitAndLossSegment> segments;
    bool operator==(const ProfitAndLossPie &) const = default;
};

struct ProfitAndLoss {
    ProfitAndLossPeriod period;
    ProfitAndLossSummary summary;
    ProfitAndLossPie pie;
    bool operator==(const ProfitAndLoss &) const = default;
};

// Order counts by status; `confirmed` counts the server's "processing", `completed` its "delivered".
struct OrderStatusStats {
    int pending = 0;
    int confirmed = 0;
    int shipped = 0;
    int completed = 0;
    int cancelled = 0;
    bool operator==(const OrderStatusStats &) const = default;
};

struct RecentOrderItem {
    QString id;
    QString orderNumber;
    QString channel;
    QString customerId;
    QString customerName;
    QString customerPhone;
    QString customerEmail;
    std::optional<QString> profilePicture;
    double total = 0.0;
    QString status;
    QString paymentStatus;
    QDateTime createdAt;  // local time
    bool operator==(const RecentOrderItem &) const = default;
};

// An order that waits for the seller; `type` is "unconfirmed" or "dispute_open".
struct PendingActionOrder {
    QString id;
    QString type;
    QString customerName;
    double total = 0.0;
    bool operator==(const PendingActionOrder &) const = default;
};

struct CustomerStats {
    int newCustomers = 0;
    int returningCustomers = 0;
    int total = 0;
    double churnRate = 0.0;  // per cent
    double avgLtv = 0.0;     // US dollars
    bool operator==(const CustomerStats &) const = default;
};

struct TopCustomer {
    QString id;
    QString name;
    QString email;
    QString phone;
    std::optional<QString> profilePicture;
    QString customerType;
    double totalSpend = 0.0;
    int orderCount = 0;
    bool operator==(const TopCustomer &) const = default;
};

struct StockLevel {
    int totalProducts = 0;
    int highStock = 0;
    int lowStock = 0;
    int outOfStock = 0;
    bool operator==(const StockLevel &) const = default;
};

} // namespace store_analytics
