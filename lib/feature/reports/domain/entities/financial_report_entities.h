#pragma once

#include <QMap>
#include <QString>
#include <QList>

#include <optional>

namespace reports {

// The figures of one financial statement, in US dollars.
struct FinancialTotals {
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
    int missingCostLines = 0;  // sold lines without a known cost

    bool operator==(const FinancialTotals &) const = default;
};

struct FinancialExpenses {
    std::optional<double> platformCommission;
    std::optional<double> commissionRate;
    bool operator==(const FinancialExpenses &) const = default;
};

struct FinancialPieSegment {
    QString key;
    QString label;
    double amount = 0.0;
    bool operator==(const FinancialPieSegment &) const = default;
};

struct FinancialReport {
    QString queryType = QStringLiteral("all");
    std::optional<QString> periodFrom;
    std::optional<QString> periodTo;
    FinancialTotals summary;
    FinancialTotals total;
    FinancialTotals online;
    FinancialTotals pos;
    std::optional<FinancialExpenses> expenses;
    double pieBasisAmount = 0.0;
    QList<FinancialPieSegment> pieSegments;

    // "all", zero totals everywhere, no expenses and no pie.
    static FinancialReport empty() { return {}; }
    bool operator==(const FinancialReport &) const = default;
};

struct FinancialComparisonSide {
    std::optional<QString> periodFrom;
    std::optional<QString> periodTo;
    FinancialTotals summary;
    bool operator==(const FinancialComparisonSide &) const = default;
};

struct FinancialComparison {
    std::optional<QString> queryType;
    FinancialComparisonSide current;
    FinancialComparisonSide previous;
    QMap<QString, double> deltas;  // per-cent changes by the server's figure names

    // The change under `key`; 0 when the server sent none.
    double delta(const QString &key) const { return deltas.value(key, 0.0); }
    static FinancialComparison empty() { return {}; }
    bool operator==(const FinancialComparison &) const = default;
};

} // namespace reports
