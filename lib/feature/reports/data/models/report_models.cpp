/*
 * Turns the JSON of the report answers into the feature's records and refuses figures that
 * contradict one another. A financial report passes through a cent-exact check of its statement
 * and of its pie basis, while the stock summary is checked for sign, wholeness and agreement with
 * the page total. The row readers copy fields as sent and work nothing out. Helpers in the detail
 * namespace hold the shared field groups and the refusals, which end the read at the first fault
 * found, so a caller gets a complete record or none.
 */
#include "feature/reports/data/models/report_models.h"

#include "core/i18n/i18n.h"
#include "core/utils/json_checks.h"
#include "core/utils/money_formatter.h"
#include "core/utils/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace reports {

namespace report_models_detail {

// Whole cents let amounts be compared with == and subtracted without drift. In doubles 0.29 * 100
// comes out just under 29; llround gives 29 where a plain cast would give 28.
qint64 centsOf(double amount) { return std::llround(MoneyFormatter::roundToCents(amount) * 100.0); }

// Used for the figures quoted in a refusal, so the user reads amounts as money and not as raw
// doubles.
QString amountText(double amount) { return MoneyFormatter::formatUsd(amount); }

// Builds the message in two layers: the text for `detailKey` is filled with `args` first, then
// placed as `detail` inside the general "do not add up" message. Callers rely on this not
// returning, as they go straight on to code that assumes the figures agree.
[[noreturn]] void refuseFigures(const QString &detailKey, QVariantMap args) {
    json::refuseAnswer(QStringLiteral("reports.financial.check.do_not_add_up"),
                       {{QStringLiteral("detail"), i18n(QStringLiteral("reports.financial.check.") + detailKey, args)}});
}

// One line of the statement that follows from two before it: `result` is `from` less `less`.
struct Step {
    // Serves twice: as the JSON key that tells whether the block sent the line, and as the tail of
    // the refusal's text key. Renaming one therefore means renaming the other.
    const char *resultKey;
    // Pointers to members let one loop read any line of the totals; a new step is a new table row
    // and needs no code.
    double FinancialTotals::*result;
    double FinancialTotals::*from;
    double FinancialTotals::*less;
    // These must match the placeholders in the step's translated text. The same line can go by
    // different names: netSales is "net" in both steps that use it, but netRevenue is "revenue"
    // and grossProfit is "profit" in one step and "gross" in the next.
    const char *resultName, *fromName, *lessName;  // the argument names of the step's words
};

// The statement's own arithmetic, as the server works it out.
constexpr Step kSteps[] = {
    {"net_sales", &FinancialTotals::netSales, &FinancialTotals::grossSales, &FinancialTotals::discounts, "net", "gross",
     "discounts"},
    {"net_revenue", &FinancialTotals::netRevenue, &FinancialTotals::netSales, &FinancialTotals::refunds, "revenue", "net",
     "refunds"},
    {"gross_profit", &FinancialTotals::grossProfit, &FinancialTotals::netRevenue, &FinancialTotals::cogs, "profit",
     "revenue", "cogs"},
    {"net_profit", &FinancialTotals::netProfit, &FinancialTotals::grossProfit, &FinancialTotals::operatingExpenses,
     "profit", "gross", "expenses"},
};

// Each line the block sends must follow, to the cent, from the lines before it; a line the block
// leaves out reads 0, as the tab draws it, and counts as 0 here.
void requireAddsUp(const Json &block, const FinancialTotals &t, const char *part) {
    // Each step starts from the line as sent, not from a value recomputed in the step before, so a
    // refusal names the first line that disagrees with its own inputs. With gross sales 100.00,
    // discounts 10.00 and refunds 5.00, net sales must be 90.00 and net revenue 85.00.
    for (const Step &step : kSteps) {
        // Needed because an omitted result reads as 0 and would otherwise be compared with a
        // nonzero expectation.
        if (!wire_json::present(block, step.resultKey)) continue;
        // Both operands are rounded to cents before the subtraction, so the difference is an exact
        // integer and the comparison needs no tolerance.
        const qint64 expected = centsOf(t.*step.from) - centsOf(t.*step.less);
        if (centsOf(t.*step.result) == expected) continue;
        // The message quotes the sent result, its two inputs and the expected amount, which is
        // turned back from cents to a decimal for display.
        refuseFigures(QLatin1String(step.resultKey),
                      {{QStringLiteral("part"), i18n(QStringLiteral("reports.financial.check.part_") + QLatin1String(part))},
                       {QLatin1String(step.resultName), amountText(t.*step.result)},
                       {QLatin1String(step.fromName), amountText(t.*step.from)},
                       {QLatin1String(step.lessName), amountText(t.*step.less)},
                       {QStringLiteral("expected"), amountText(double(expected) / 100.0)}});
    }
}

// `part` picks the words that say which block failed: "summary" here leads to the text key ending
// in part_summary. A new caller needs a matching part_ text.
FinancialTotals checkedTotals(const Json &block, const char *part) {
    FinancialTotals totals = financialTotalsFromJson(block);
    requireAddsUp(block, totals, part);
    return totals;
}

// Reads without the arithmetic check, unlike checkedTotals; the comparison's two sides come
// through here. A null pointer gives default totals.
FinancialTotals totalsOf(const Json *object) { return object ? financialTotalsFromJson(*object) : FinancialTotals{}; }

// A channel that is not an object (null, a number) is a channel without figures, not a bad answer.
FinancialTotals channelTotals(const Json *channels, const char *key) {
    // The answer may carry no channels at all; each channel then gets default totals and the
    // report still loads.
    if (!channels) return {};
    const auto it = channels->find(key);
    if (it == channels->end() || !it->is_object()) return {};
    // The channel's JSON key doubles as the part name in a refusal, so "online", "pos" and "total"
    // each need a part_ text.
    return checkedTotals(*it, key);
}

// Leaves `from` and `to` as they were when the object has no period, so callers pass in freshly
// made records.
void readPeriod(const Json &object, std::optional<QString> &from, std::optional<QString> &to) {
    const Json *period = wire_json::nested(object, "period");
    if (!period) return;
    from = wire_json::optText(*period, "from");
    to = wire_json::optText(*period, "to");
}

// A missing side is not an error: it comes back with no period dates and a default summary.
FinancialComparisonSide sideOf(const Json *object) {
    FinancialComparisonSide side;
    if (!object) return side;
    readPeriod(*object, side.periodFrom, side.periodTo);
    side.summary = totalsOf(wire_json::nested(*object, "summary"));
    return side;
}

// What the stock and movement rows both say about the product and its warehouse.
template <class Row>
void readProductPlace(Row &r, const Json &o) {
    // `Row` can be any record with these members; the two record types need no common base. The
    // ids are read with text and the names with optText, so a missing name stays distinct from an
    // empty one.
    r.productId = wire_json::text(o, "product_id");
    r.productName = wire_json::optText(o, "product_name");
    r.variantId = wire_json::optText(o, "variant_id");
    r.variantSku = wire_json::optText(o, "variant_sku");
    r.warehouseId = wire_json::text(o, "warehouse_id");
    r.warehouseName = wire_json::optText(o, "warehouse_name");
}

// The takings that shift and terminal rows both carry.
template <class Row>
void readTakings(Row &r, const Json &o) {
    // The split by payment kind is taken as sent and not added up against total_revenue. Only
    // other_sales is optional, which keeps "not sent" apart from an amount of zero.
    r.salesCount = wire_json::whole(o, "sales_count");
    r.totalRevenue = wire_json::decimal(o, "total_revenue");
    r.cashSales = wire_json::decimal(o, "cash_sales");
    r.cardSales = wire_json::decimal(o, "card_sales");
    r.qrSales = wire_json::decimal(o, "qr_sales");
    r.otherSales = wire_json::optDecimal(o, "other_sales");
    r.totalDiscounts = wire_json::decimal(o, "total_discounts");
    r.totalTax = wire_json::decimal(o, "total_tax");
}

// `key` is the tail of a text key under reports.inventory.check, and `args` fills that text. As
// with refuseFigures, the callers depend on it not returning.
[[noreturn]] void refuseStockTotals(const char *key, const QVariantMap &args = {}) {
    json::refuseAnswer(QStringLiteral("reports.inventory.check.") + QLatin1String(key), args);
}

// A figure of the stock summary, named in words by its chip: a number not below zero, and a whole
// one where it counts rows.
double stockFigure(const Json &summary, const char *key, const char *chipKey, bool counts) {
    // Prepared before any check because all three refusals name the figure by the label the user
    // sees on the chip, not by its JSON key.
    const QVariantMap named{{QStringLiteral("figure"), i18n(QStringLiteral("reports.inventory.") + QLatin1String(chipKey))}};
    const auto it = summary.find(key);
    // An absent key, a null and a string all end here, so the get<double> below is reached with a
    // number alone. This is stricter than the wire_json readers, which let an absent key fall back
    // to a default.
    if (it == summary.end() || !it->is_number()) refuseStockTotals("not_a_number", named);
    const double value = it->get<double>();
    QVariantMap shown = named;
    // Up to 15 significant digits without padding, so a refused 3.5 is quoted as 3.5 and not
    // rounded into something that looks valid.
    shown.insert(QStringLiteral("value"), QString::number(value, 'g', 15));
    if (value < 0) refuseStockTotals("below_zero", shown);
    // Counts are later cast to int, and converting a double beyond the int range is undefined
    // behaviour. 3.5 fails the floor test and 2147483648 fails the upper bound, while 2147483647
    // passes. Quantities skip this test since they may be fractional.
    if (counts && (value != std::floor(value) || value > double(std::numeric_limits<int>::max())))
        refuseStockTotals("not_a_count", shown);
    return value;
}

} // namespace report_models_detail

// Pure reading with no arithmetic check, so the totals may disagree with one another. Code that
// needs them to add up goes through checkedTotals, which calls this first.
FinancialTotals financialTotalsFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "financial totals");
    FinancialTotals t;
    t.grossSales = wire_json::decimal(o, "gross_sales");
    t.discounts = wire_json::decimal(o, "discounts");
    t.salesTax = wire_json::decimal(o, "sales_tax");
    t.refunds = wire_json::decimal(o, "refunds");
    t.netSales = wire_json::decimal(o, "net_sales");
    t.netRevenue = wire_json::decimal(o, "net_revenue");
    t.cogs = wire_json::decimal(o, "cogs");
    t.grossProfit = wire_json::decimal(o, "gross_profit");
    t.operatingExpenses = wire_json::decimal(o, "operating_expenses");
    t.netProfit = wire_json::decimal(o, "net_profit");
    // A count of lines rather than an amount, hence whole instead of decimal.
    t.missingCostLines = wire_json::whole(o, "missing_cost_lines");
    return t;
}

// The summary has to be read before the pie, because the pie's basis is compared with the
// summary's net revenue. Any refusal on the way abandons the whole report.
FinancialReport financialReportFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "financial report");
    FinancialReport r;
    // An answer that leaves the query type out is taken as covering "all".
    r.queryType = wire_json::text(o, "query_type", QStringLiteral("all"));
    report_models_detail::readPeriod(o, r.periodFrom, r.periodTo);
    if (const Json *summary = wire_json::nested(o, "summary"))
        r.summary = report_models_detail::checkedTotals(*summary, "summary");
    // Each channel is checked against its own lines, and a missing channel falls back to default
    // totals.
    const Json *channels = wire_json::nested(o, "channels");
    r.total = report_models_detail::channelTotals(channels, "total");
    r.online = report_models_detail::channelTotals(channels, "online");
    r.pos = report_models_detail::channelTotals(channels, "pos");
    // The is_object test makes expenses of any other kind count as not sent; r.expenses then keeps
    // its default instead of failing the report.
    if (const Json *expenses = wire_json::present(o, "expenses"); expenses && expenses->is_object()) {
        // Filled by position, so the order must follow the fields of FinancialExpenses: the
        // commission first, then its rate. Either may be absent.
        r.expenses = FinancialExpenses{wire_json::optDecimal(*expenses, "platform_commission"),
                                       wire_json::optDecimal(*expenses, "commission_rate")};
    }
    if (const Json *pie = wire_json::nested(o, "pie")) {
        // An omitted basis takes the default and skips the comparison below. A basis that was sent
        // must equal net revenue to the cent: 85.00 against a net revenue of 84.99 is refused.
        r.pieBasisAmount = wire_json::decimal(*pie, "basis_amount");
        // The breakdown shares out the statement's net revenue and no other amount.
        if (wire_json::present(*pie, "basis_amount") &&
            report_models_detail::centsOf(r.pieBasisAmount) != report_models_detail::centsOf(r.summary.netRevenue))
            report_models_detail::refuseFigures(QStringLiteral("pie_basis"),
                                                {{QStringLiteral("basis"), report_models_detail::amountText(r.pieBasisAmount)},
                                                 {QStringLiteral("revenue"), report_models_detail::amountText(r.summary.netRevenue)}});
        // Segments keep the order in which the server sent them, and their amounts are not summed
        // against the basis. The braces fill key, label and amount by position.
        for (const Json *segment : wire_json::objectsOf(*pie, "segments")) {
            r.pieSegments.append({wire_json::text(*segment, "key"), wire_json::text(*segment, "label"),
                                  wire_json::decimal(*segment, "amount")});
        }
    }
    return r;
}

// Both sides are optional and neither goes through the statement check; the deltas are the
// server's own and are not recomputed from the two sides.
FinancialComparison financialComparisonFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "financial comparison");
    FinancialComparison c;
    c.queryType = wire_json::optText(o, "query_type");
    c.current = report_models_detail::sideOf(wire_json::nested(o, "current"));
    c.previous = report_models_detail::sideOf(wire_json::nested(o, "previous"));
    if (const Json *deltas = wire_json::nested(o, "deltas")) {
        // Keys are stored under whatever name the server uses, so a new delta needs no change
        // here. A null delta becomes 0.0, while a string or an object fails the read.
        for (const auto &[key, value] : deltas->items()) {
            if (!value.is_null() && !value.is_number()) wire_json::wrongKind(key.c_str(), "a number");
            c.deltas.insert(QString::fromStdString(key), value.is_null() ? 0.0 : value.get<double>());
        }
    }
    return c;
}

// Fields read with the opt readers keep "not sent" apart from empty or zero, which matters for
// amounts such as platform_fee. Dates and statuses stay as text; nothing here parses them or
// limits their values.
SalesReportRecord salesReportRecordFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "sales row");
    SalesReportRecord r;
    r.transactionId = wire_json::text(o, "transaction_id");
    r.referenceNumber = wire_json::text(o, "reference_number");
    r.channel = wire_json::text(o, "channel");
    r.date = wire_json::text(o, "date");
    r.customerId = wire_json::optText(o, "customer_id");
    r.subtotal = wire_json::decimal(o, "subtotal");
    r.discountAmount = wire_json::decimal(o, "discount_amount");
    r.taxAmount = wire_json::decimal(o, "tax_amount");
    r.totalAmount = wire_json::decimal(o, "total_amount");
    r.paymentMode = wire_json::optText(o, "payment_mode");
    r.paymentMethod = wire_json::optText(o, "payment_method");
    r.orderStatus = wire_json::optText(o, "order_status");
    r.paymentStatus = wire_json::optText(o, "payment_status");
    r.fulfillmentStatus = wire_json::optText(o, "fulfillment_status");
    r.platformFee = wire_json::optDecimal(o, "platform_fee");
    r.sellerPayout = wire_json::optDecimal(o, "seller_payout");
    r.exchangeRate = wire_json::optDecimal(o, "exchange_rate");
    r.coinsEarned = wire_json::optDecimal(o, "coins_earned");
    r.cashierId = wire_json::optText(o, "cashier_id");
    r.terminalId = wire_json::optText(o, "terminal_id");
    r.storeId = wire_json::optText(o, "store_id");
    return r;
}

// Product and warehouse fields come from readProductPlace, shared with the movement rows.
InventoryReportRecord inventoryReportRecordFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "stock row");
    InventoryReportRecord r;
    r.inventoryId = wire_json::optText(o, "inventory_id");
    report_models_detail::readProductPlace(r, o);
    r.productSlug = wire_json::optText(o, "product_slug");
    r.hsCode = wire_json::optText(o, "hs_code");
    r.storeId = wire_json::optText(o, "store_id");
    r.quantity = wire_json::decimal(o, "quantity");
    r.quantityReserved = wire_json::decimal(o, "quantity_reserved");
    r.quantityIncoming = wire_json::decimal(o, "quantity_incoming");
    // Taken as sent, like extended_value and is_low_stock below; none of them is derived here from
    // the quantities, cost or reorder level.
    r.quantityAvailable = wire_json::decimal(o, "quantity_available");
    r.unitCost = wire_json::decimal(o, "unit_cost");
    r.extendedValue = wire_json::decimal(o, "extended_value");
    r.reorderLevel = wire_json::decimal(o, "reorder_level");
    r.isLowStock = wire_json::flag(o, "is_low_stock");
    r.batchNumber = wire_json::optText(o, "batch_number");
    r.expiryDate = wire_json::optText(o, "expiry_date");
    r.lastCountDate = wire_json::optText(o, "last_count_date");
    return r;
}

// An absent or null summary is accepted, but one that is sent must pass every check. `total` is
// the page's count and is empty when the answer has no paging.
InventoryReportSummary inventoryReportSummaryFromJson(const Json *json, std::optional<int> total) {
    namespace d = report_models_detail;
    InventoryReportSummary s;
    if (!json || json->is_null()) {
        // Totals beyond the page are an extra of some servers; without them none is claimed.
        s.rows = total.value_or(0);
        s.fromServer = false;
        return s;
    }
    // Null was dealt with above, so this refuses a list, a string or a number sent in the
    // summary's place.
    if (!json->is_object()) d::refuseStockTotals("missing");
    // The cast cannot overflow or drop a fraction, because stockFigure with `counts` set has
    // already refused such values.
    s.rows = int(d::stockFigure(*json, "rows", "summary_skus", true));
    s.quantityAvailable = d::stockFigure(*json, "quantity_available", "summary_qty", false);
    s.lowStockRows = int(d::stockFigure(*json, "low_stock_rows", "summary_low", true));
    // Formats the counts without decimals for the two refusals below.
    const auto count = [](int rows) { return MoneyFormatter::formatNumber(rows, 0); };
    // Without paging there is nothing to compare with. With a total of 42, a summary of 41 rows is
    // refused.
    if (total && s.rows != *total)
        d::refuseStockTotals("rows", {{QStringLiteral("rows"), count(s.rows)}, {QStringLiteral("total"), count(*total)}});
    // Low rows are a subset of the rows: 12 low out of 10 is refused, 10 out of 10 passes.
    if (s.lowStockRows > s.rows)
        d::refuseStockTotals("low_rows", {{QStringLiteral("low"), count(s.lowStockRows)}, {QStringLiteral("rows"), count(s.rows)}});
    return s;
}

// Unlike the stock row, a movement keeps its costs optional, so a movement sent without a cost is
// not shown as costing zero.
InventoryTransactionRecord inventoryTransactionRecordFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "movement row");
    InventoryTransactionRecord r;
    r.transactionId = wire_json::text(o, "transaction_id");
    r.date = wire_json::text(o, "date");
    report_models_detail::readProductPlace(r, o);
    r.transactionType = wire_json::text(o, "transaction_type");
    r.quantity = wire_json::decimal(o, "quantity");
    r.unitCost = wire_json::optDecimal(o, "unit_cost");
    r.totalCost = wire_json::optDecimal(o, "total_cost");
    r.referenceId = wire_json::optText(o, "reference_id");
    r.remarks = wire_json::optText(o, "remarks");
    r.batchNumber = wire_json::optText(o, "batch_number");
    r.performedBy = wire_json::optText(o, "performed_by");
    return r;
}

// closed_at is optional, so a shift without a closing time still reads.
ShiftReportRecord shiftReportRecordFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "shift row");
    ShiftReportRecord r;
    r.shiftId = wire_json::text(o, "shift_id");
    r.storeId = wire_json::optText(o, "store_id");
    r.terminalId = wire_json::text(o, "terminal_id");
    r.terminalName = wire_json::optText(o, "terminal_name");
    r.cashierId = wire_json::text(o, "cashier_id");
    r.cashierName = wire_json::optText(o, "cashier_name");
    r.status = wire_json::text(o, "status");
    r.openedAt = wire_json::text(o, "opened_at");
    r.closedAt = wire_json::optText(o, "closed_at");
    r.openingFloat = wire_json::decimal(o, "opening_float");
    r.closingCash = wire_json::decimal(o, "closing_cash");
    r.expectedCash = wire_json::decimal(o, "expected_cash");
    // The server's figure; it is not worked out here from the closing and expected cash.
    r.cashVariance = wire_json::decimal(o, "cash_variance");
    report_models_detail::readTakings(r, o);
    return r;
}

// Here terminal_name, status and last_seen_at are optional; of the terminal's own texts the id
// alone is read as plain text.
TerminalReportRecord terminalReportRecordFromJson(const Json &json) {
    const Json &o = wire_json::objectOf(json, "terminal row");
    TerminalReportRecord r;
    r.terminalId = wire_json::text(o, "terminal_id");
    r.terminalName = wire_json::optText(o, "terminal_name");
    r.terminalCode = wire_json::optText(o, "terminal_code");
    r.status = wire_json::optText(o, "status");
    r.lastSeenAt = wire_json::optText(o, "last_seen_at");
    report_models_detail::readTakings(r, o);
    // Taken as sent rather than divided out of revenue and sales count, so zero sales needs no
    // special case.
    r.averageSale = wire_json::decimal(o, "average_sale");
    r.shiftsCount = wire_json::whole(o, "shifts_count");
    return r;
}

} // namespace reports
