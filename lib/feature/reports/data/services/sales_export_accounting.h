#pragma once

// Which sales count as earned income and which as refunds, and their sums per channel: the one
// set of rules behind the sales tab, the sales export files and the sales PDF.

#include "feature/reports/domain/entities/report_entities.h"

#include <QList>
#include <QString>

namespace reports {

bool isSalesEarned(const SalesReportRecord &record);
bool isSalesRefunded(const SalesReportRecord &record);

// Amounts in US dollars, each rounded to the cent.
struct SalesChannelFinancials {
    int transactions = 0;  // overall: every record, whatever its channel
    int earnedOrders = 0;
    int refundedOrders = 0;
    double grossSales = 0.0;
    double discounts = 0.0;
    double salesTax = 0.0;
    double refunds = 0.0;
    double netSales = 0.0;
    double netRevenue = 0.0;
    double recognizedIncome = 0.0;
    double platformFees = 0.0;
    double sellerNetPayout = 0.0;

    // Recognised income per earned order; 0 without earned orders.
    double averageOrderValue() const;
    bool operator==(const SalesChannelFinancials &) const = default;
};

// The records of one channel ("online" or "pos", compared without regard to case).
SalesChannelFinancials summarizeChannel(const QList<SalesReportRecord> &records, const QString &channel);

// The same figures over every record, and those of each channel.
struct SalesFinancialSummary : SalesChannelFinancials {
    SalesChannelFinancials online;
    SalesChannelFinancials pos;

    static SalesFinancialSummary fromRecords(const QList<SalesReportRecord> &records);
    bool operator==(const SalesFinancialSummary &) const = default;
};

// An amount with exactly two decimals for export files: no sign of currency, no grouping, "-" for
// negative amounts, ties away from zero (1234.5 gives "1234.50").
QString money(double value);

} // namespace reports
