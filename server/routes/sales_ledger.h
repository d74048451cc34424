#pragma once

#include "store/json_text.h"

#include <QString>
#include <QTimeZone>

#include <vector>

namespace standin {
class Backend;
struct Access;
struct Request;

// The one accounting of a store's takings that the dashboard ("stores/profit-and-loss") and the
// reports ("reports/financial") share: the sales of both channels as the figures need them, and
// the statement made of them.
namespace sales_ledger {

// What the marketplace keeps of an online order's takings (net of tax): the store's one operating
// expense here.
inline constexpr double kOnlineCommissionRate = 0.08;

// One sale of either channel.
struct Sale {
    QString id;
    QString number;
    QString channel;  // "online" or "pos"
    qint64 atMs = 0;
    double total = 0;
    double discount = 0;
    double tax = 0;
    bool refunded = false;  // online: its payment was refunded; counter: the sale was refunded whole
    double refundedPart = 0;  // counter: what was given back of a sale refunded in part
    bool counted = true;    // drafts, cancelled orders and voided counter sales are no sales
    QString status;         // the dashboard's order status word
    QString paymentStatus;
    QString paymentMethod;
    QString source;
    QString customerId;
    QString customerName;
    QString customerPhone;
    double cost = 0;  // of the lines whose cost is known
    int uncostedLines = 0;
    bool disputed = false;
};

// The one right that reads a store's takings, on the dashboard and in the sales and financial
// reports alike: the same figures never answer one caller on one page and refuse it on another.
Access figuresAccess();

double cents(double amount);
// The number under `key`, 0 when it is missing or not a number.
double numberIn(const Json &object, const char *key);

// The store's sales of `channel` ("online", "pos" or anything else for both), oldest first.
std::vector<Sale> salesOf(Backend &backend, const QString &store, const QString &channel);

std::vector<Sale> between(const std::vector<Sale> &sales, qint64 fromMs, qint64 toMs);

// The zone of the request's "tz": an IANA name or an offset like "+07:00"; UTC without one; 422
// for anything else.
QTimeZone zoneOf(const Request &request);

// The profit and loss of some sales. Amounts net of tax; a refunded sale gives its goods back, so
// it carries no cost (a sale refunded in part, the cost of what it kept); the commission on online
// takings is the operating expense.
struct Statement {
    double grossSales = 0, discounts = 0, salesTax = 0, refunds = 0, netSales = 0, netRevenue = 0, cogs = 0,
           grossProfit = 0, operatingExpenses = 0, netProfit = 0;
    int missingCostLines = 0;

    // {"gross_sales", ..., "missing_cost_lines"}
    Json toJson() const;
    // {"basis": "net_revenue", "basis_amount", "segments": cogs, operating expenses, net profit}
    Json pie() const;
};
Statement statementOf(const std::vector<Sale> &sales);

} // namespace sales_ledger
} // namespace standin
