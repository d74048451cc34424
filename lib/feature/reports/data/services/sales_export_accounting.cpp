/*
 * Sorts sales records into earned, refunded and neither, then adds up their amounts per channel.
 * The status tests ignore case and read different fields for online sales than for others.
 * summarizeChannel walks the records once for one channel, and fromRecords runs it for "online"
 * and "pos" and adds the two results into the overall figures. Nothing is kept between calls. The
 * money function turns an amount into the plain text used in export files.
 */
#include "feature/reports/data/services/sales_export_accounting.h"

#include "core/utils/money_formatter.h"

#include <algorithm>

namespace reports {

namespace {
namespace sales_accounting_detail {

bool isAscii(QStringView text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// `text` lowered equals `lowered`. ASCII, what the server sends, is compared in place: a report
// asks this several times of each of its records.
bool lowersTo(QStringView text, QStringView lowered) {
    // Outside ASCII only `text` is lowered, so `lowered` must already be in lower case;
    // summarizeChannel lowers its channel name before the loop.
    if (!isAscii(text) || !isAscii(lowered)) return text.toString().toLower() == lowered;
    return text.size() == lowered.size() && text.compare(lowered, Qt::CaseInsensitive) == 0;
}

// A missing status becomes an empty view, which equals none of the status words. The view points
// into the record's own string, so it must not outlive the record.
QStringView viewOf(const std::optional<QString> &text) { return text ? QStringView(*text) : QStringView(); }

bool isOnline(const SalesReportRecord &record) { return lowersTo(record.channel, u"online"); }

double cents(double value) { return MoneyFormatter::roundTo(value, 2); }

} // namespace sales_accounting_detail
} // namespace

bool isSalesEarned(const SalesReportRecord &record) {
    using sales_accounting_detail::lowersTo;
    const QStringView order = sales_accounting_detail::viewOf(record.orderStatus);
    if (sales_accounting_detail::isOnline(record)) {
        const bool counted = lowersTo(order, u"completed") || lowersTo(order, u"partially_shipped") ||
                             lowersTo(order, u"posted");
        // A refunded payment outweighs the order status: a completed online order whose payment is
        // refunded is not earned.
        return counted && !lowersTo(sales_accounting_detail::viewOf(record.paymentStatus), u"refunded");
    }
    return lowersTo(order, u"completed");
}

bool isSalesRefunded(const SalesReportRecord &record) {
    // An online sale is refunded by its payment status, a sale of another channel by its order
    // status.
    const auto &status = sales_accounting_detail::isOnline(record) ? record.paymentStatus : record.orderStatus;
    return sales_accounting_detail::lowersTo(sales_accounting_detail::viewOf(status), u"refunded");
}

double SalesChannelFinancials::averageOrderValue() const {
    return earnedOrders < 1 ? 0.0 : recognizedIncome / earnedOrders;
}

SalesChannelFinancials summarizeChannel(const QList<SalesReportRecord> &records, const QString &channel) {
    using sales_accounting_detail::cents;
    const QString wanted = channel.toLower();
    SalesChannelFinancials out;
    double gross = 0, discounts = 0, tax = 0, refunds = 0, income = 0, fees = 0, payout = 0;
    for (const SalesReportRecord &record : records) {
        if (!sales_accounting_detail::lowersTo(record.channel, wanted)) continue;
        ++out.transactions;
        // A refunded sale adds its total to the refunds only; its subtotal, discount and tax enter
        // no sum.
        if (isSalesRefunded(record)) {
            ++out.refundedOrders;
            refunds += record.totalAmount;
            continue;
        }
        // A sale neither refunded nor earned still counts as a transaction, but adds no money.
        if (!isSalesEarned(record)) continue;
        ++out.earnedOrders;
        gross += record.subtotal;
        discounts += record.discountAmount;
        tax += record.taxAmount;
        income += record.totalAmount;
        if (sales_accounting_detail::isOnline(record)) {
            const double fee = record.platformFee.value_or(0.0);
            fees += fee;
            // A recorded payout is taken as it stands, without subtracting the fee again. Without
            // one, a total of 100 with a fee of 8 gives 92.
            payout += record.sellerPayout.value_or(record.totalAmount - fee);
        } else {
            payout += record.totalAmount;
        }
    }
    // The sums are rounded once, after the loop, so cent roundings do not pile up record by
    // record.
    out.grossSales = cents(gross);
    out.discounts = cents(discounts);
    out.salesTax = cents(tax);
    out.refunds = cents(refunds);
    out.netSales = cents(gross - discounts);
    // Refunded sales never entered the gross, so they are not taken from it a second time.
    out.netRevenue = cents(gross - discounts);
    out.recognizedIncome = cents(income);
    out.platformFees = cents(fees);
    out.sellerNetPayout = cents(payout);
    return out;
}

SalesFinancialSummary SalesFinancialSummary::fromRecords(const QList<SalesReportRecord> &records) {
    SalesFinancialSummary out;
    out.online = summarizeChannel(records, QStringLiteral("online"));
    out.pos = summarizeChannel(records, QStringLiteral("pos"));
    // Records of other channels count here but enter no other figure, so this can exceed the two
    // channels' transactions together.
    out.transactions = int(records.size());
    const SalesChannelFinancials &a = out.online;
    const SalesChannelFinancials &b = out.pos;
    out.earnedOrders = a.earnedOrders + b.earnedOrders;
    out.refundedOrders = a.refundedOrders + b.refundedOrders;
    // Adds the already rounded channel figures, so the overall amounts agree with the two channels
    // shown beside them.
    out.grossSales = a.grossSales + b.grossSales;
    out.discounts = a.discounts + b.discounts;
    out.salesTax = a.salesTax + b.salesTax;
    out.refunds = a.refunds + b.refunds;
    out.netSales = a.netSales + b.netSales;
    out.netRevenue = a.netRevenue + b.netRevenue;
    out.recognizedIncome = a.recognizedIncome + b.recognizedIncome;
    out.platformFees = a.platformFees + b.platformFees;
    out.sellerNetPayout = a.sellerNetPayout + b.sellerNetPayout;
    return out;
}

QString money(double value) {
    // The formatter rounds to the cent itself, ties away from zero; it groups thousands, and
    // export files carry plain numbers.
    return MoneyFormatter::formatNumber(value, 2).remove(QLatin1Char(','));
}

} // namespace reports
