/*
 * Answers the reports of one store: sales, the financial statement and its comparison, shifts,
 * terminals, stock and stock movements. Each report takes the store from the session, checks its
 * query parameters, reads the store's documents and shapes them into rows or figures in memory, so
 * nothing is kept between requests. Lists leave through `pageOf`, except a sales report that asks
 * for everything, and the financial figures leave through `envelope`. A refused parameter is
 * thrown as an `HttpError` from the helper that reads it. Days are cut in the request's time zone,
 * while times are sent in UTC. The only writes come from a test route that tops up the demo data.
 */
#include "routes/report_routes.h"

#include "backend.h"
#include "routes/pos_routes.h"
#include "routes/router.h"
#include "routes/sales_ledger.h"
#include "seed/demo_data.h"
#include "seed/order_seed.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace standin {

namespace report_routes_detail {

using sales_ledger::cents;
using sales_ledger::numberIn;

// Collections the reports read. Only the terminals and the products are ever written here, by
// `fillToExactCounts`.
const QString kReportSales = QStringLiteral("pos_sales");
const QString kReportShifts = QStringLiteral("pos_shifts");
const QString kReportTerminals = QStringLiteral("pos_terminals");
const QString kReportProducts = QStringLiteral("pos_products");
const QString kReportWarehouses = QStringLiteral("warehouses");
const QString kReportMovements = QStringLiteral("inventory_transactions");
// A larger "limit" is cut down to this instead of being refused. The "fetch_all" form of the sales
// report is not bound by it.
constexpr int kReportMaxLimit = 100;

// Returns the error instead of throwing it, so callers write `throw refused(...)` and the compiler
// can see that the path ends there.
HttpError refused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// The store comes from the session and never from the query, so each report calls this first and
// then reads only what belongs to that store. A session without a store gets 403.
QString reportStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

// Empty or unreadable text becomes 0, the start of 1970. Such a row drops out as soon as a
// "date_from" after that day is given, stays in when no start is set, and sorts to the end of a
// newest-first list.
qint64 msOfText(const QString &iso) {
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return at.isValid() ? at.toMSecsSinceEpoch() : 0;
}

// Stored times are sent as UTC with "Z" whatever form they were kept in.
Json utcText(const QString &iso) { return iso.isEmpty() ? Json(nullptr) : Json(str(isoUtc(msOfText(iso)))); }

// Keeps "not recorded" apart from a real 0: a missing key, a value that is not a number or an
// `object` that is no JSON object all give null. Whole numbers come back as doubles.
Json numberOrNull(const Json &object, const char *key) {
    const auto it = object.is_object() ? object.find(key) : object.end();
    return it != object.end() && it->is_number() ? Json(it->get<double>()) : Json(nullptr);
}

// A calendar day "yyyy-MM-dd" or nothing.
std::optional<QDate> dayParam(const Request &request, const char *name) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString text = request.queryValue(QLatin1String(name)).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Both checks are needed: the pattern insists on four, two and two digits, and the parsed date
    // turns away days that do not exist, such as 2025-02-30.
    if (!shape.match(text).hasMatch() || !day.isValid())
        throw refused(QStringLiteral("%1 must be a date like 2025-03-14").arg(QLatin1String(name)));
    return day;
}

// The days asked for, as [fromMs, toMs) in the request's zone; an open end is unbounded.
struct Days {
    QTimeZone zone;
    std::optional<QDate> from;
    std::optional<QDate> to;
    // Midnights are worked out in `zone` for the day itself instead of adding 24 hours, so a day
    // of 23 or 25 hours at a clock change is covered whole. The last day is included: "date_to"
    // 2025-03-14 takes everything before midnight at the start of 15 March.
    bool contains(qint64 ms) const {
        if (from && ms < from->startOfDay(zone).toMSecsSinceEpoch()) return false;
        if (to && ms >= to->addDays(1).startOfDay(zone).toMSecsSinceEpoch()) return false;
        return true;
    }
};

Days daysOf(const Request &request) {
    Days days{sales_ledger::zoneOf(request), dayParam(request, "date_from"), dayParam(request, "date_to")};
    // Equal days pass and mean that single day.
    if (days.from && days.to && *days.from > *days.to) throw refused(QStringLiteral("date_from must not be after date_to"));
    return days;
}

// One of `allowed` (in any letter case, answered as written there), `fallback` when not sent.
QString choiceOf(const Request &request, const char *name, const QStringList &allowed, const QString &fallback = {}) {
    // A blank value counts as not sent. Since the answer is the spelling from `allowed`, callers
    // can compare it exactly with stored or lower-cased values, whatever letter case the request
    // used.
    const QString text = request.queryValue(QLatin1String(name)).trimmed();
    if (text.isEmpty()) return fallback;
    for (const auto &value : allowed)
        if (value.compare(text, Qt::CaseInsensitive) == 0) return value;
    throw refused(QStringLiteral("%1 must be one of %2").arg(QLatin1String(name), allowed.join(QStringLiteral(", "))));
}

// Takes only the words "true" and "false"; "1" or "yes" is refused with 422 and not read as a yes.
bool flagOf(const Request &request, const char *name) {
    return choiceOf(request, name, {QStringLiteral("true"), QStringLiteral("false")}, QStringLiteral("false")) ==
           QLatin1String("true");
}

int wholeOf(const Request &request, const char *name, int fallback) {
    const QString key = QLatin1String(name);
    // Unlike `choiceOf`, a parameter that is present but blank is an error here: "page=" fails the
    // conversion and gets 422. So do 0, negative numbers and numbers too large for an int.
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw refused(QStringLiteral("%1 must be a whole number of at least 1").arg(key));
    return value;
}

// The page asked for; with a `summary`, the envelope carries it beside the paging, as figures of
// every row and not of the page.
Reply pageOf(const std::vector<Json> &rows, const Request &request, int defaultLimit, Json summary = nullptr) {
    // Paging is checked only here, after the caller has built all its rows, so a bad "page" or
    // "limit" is reported after errors in the other parameters.
    const int page = wholeOf(request, "page", 1);
    const int limit = std::min(wholeOf(request, "limit", defaultLimit), kReportMaxLimit);
    Json items = Json::array();
    // Widened before the multiplication, so a huge page number does not overflow an int. With 45
    // rows, page 3 at 20 starts at index 40 and holds 5 rows; a page past the end is an empty list
    // with the true total.
    const qsizetype first = qsizetype(page - 1) * limit;
    for (qsizetype i = first; i < qsizetype(rows.size()) && i < first + limit; ++i) items.push_back(rows.at(size_t(i)));
    if (summary.is_null()) return pageEnvelope(std::move(items), page, limit, int(rows.size()));
    // `limit` is at least 1 after `wholeOf`, so the division below cannot be by zero. The page
    // count rounds up as in `pageEnvelope`, which has no place for a summary.
    const int total = int(rows.size());
    return Reply::json(200, {{"success", true},
                             {"data", std::move(items)},
                             {"meta", {{"page", page}, {"limit", limit}, {"total", total}, {"total_pages", (total + limit - 1) / limit}}},
                             {"summary", std::move(summary)}});
}

std::vector<Json> ofReportStore(Backend &backend, const QString &collection, const QString &store) {
    return backend.documents().findBy(collection, QStringLiteral("store_id"), str(store));
}

// Falls back from the full name to the user name. An unknown id gives an empty text, and the
// callers decide what to show then: null for a cashier, the raw id for a stock movement.
QString personName(Backend &backend, const QString &userId) {
    const auto user = backend.documents().get(QStringLiteral("users"), userId);
    if (!user) return {};
    const QString name = (textOf(*user, "first_name") + QLatin1Char(' ') + textOf(*user, "last_name")).trimmed();
    return name.isEmpty() ? textOf(*user, "user_name") : name;
}

// --- sales ---

QString counterMethodOf(const Json &sale) {
    // The method inside the "payment" object wins; the sale's own "payment_method" serves only
    // when that one is missing or empty.
    const QString fromPayment = textOf(sale.value("payment", Json::object()), "method");
    return fromPayment.isEmpty() ? textOf(sale, "payment_method") : fromPayment;
}

// Carries the same keys as `counterRow`, with null where a figure exists only at the counter, so a
// mixed list has one shape. A key added to one of them belongs in the other too.
Json onlineRow(const Json &order) {
    const double total = numberIn(order, "total_amount");
    const double tax = numberIn(order, "tax_amount");
    // The commission is taken on the total without tax, but only the commission is taken off the
    // payout. If the rate were 0.05, a total of 110 with 10 tax would give a fee of 5 and a payout
    // of 105.
    const double fee = cents((total - tax) * sales_ledger::kOnlineCommissionRate);
    return {{"transaction_id", str(textOf(order, "_id"))},
            {"reference_number", str(textOf(order, "order_number"))},
            {"channel", "online"},
            {"date", utcText(textOf(order, "placed_at"))},
            {"customer_id", textOrNull(textOf(order, "customer_id"))},
            {"subtotal", numberIn(order, "sub_total_amount")},
            {"discount_amount", numberIn(order, "discount_amount")},
            {"tax_amount", tax},
            {"total_amount", total},
            {"payment_mode", boolOf(order, "is_cod") ? "cod" : "prepaid"},
            {"payment_method", textOrNull(textOf(order, "payment_method_type").toLower())},
            {"order_status", textOrNull(textOf(order, "sale_order_status").toLower())},
            {"payment_status", textOrNull(textOf(order, "payment_status").toLower())},
            {"fulfillment_status", textOrNull(textOf(order, "fulfillment_status").toLower())},
            {"platform_fee", fee},
            {"seller_payout", cents(total - fee)},
            {"exchange_rate", nullptr},
            {"coins_earned", nullptr},
            {"cashier_id", nullptr},
            {"terminal_id", nullptr},
            {"store_id", str(textOf(order, "store_id"))}};
}

Json counterRow(const Json &sale) {
    const QString status = textOf(sale, "status");
    const double total = numberIn(sale, "total");
    const double discount = numberIn(sale, "discount_total");
    const double tax = numberIn(sale, "tax_total");
    // A sale stored without a subtotal gets it worked back from its total: 99 with 9 tax and 10
    // discount gives 99 - 9 + 10 = 100, the price before discount and tax.
    const Json subtotal = sale.contains("subtotal") && sale.at("subtotal").is_number()
                              ? Json(sale.at("subtotal").get<double>())
                              : Json(cents(total - tax + discount));
    // Counter sales get their payment status from the sale's status: refunded and voided are
    // passed on, and any other status counts as paid.
    const QString payment = status == QLatin1String("refunded") || status == QLatin1String("voided") ? status
                                                                                                      : QStringLiteral("paid");
    return {{"transaction_id", str(textOf(sale, "_id"))},
            {"reference_number", str(textOf(sale, "receipt_number"))},
            {"channel", "pos"},
            {"date", utcText(textOf(sale, "created_at"))},
            {"customer_id", textOrNull(textOf(sale, "customer_id"))},
            {"subtotal", subtotal},
            {"discount_amount", discount},
            {"tax_amount", tax},
            {"total_amount", total},
            {"payment_mode", "in_store"},
            {"payment_method", textOrNull(counterMethodOf(sale))},
            {"order_status", textOrNull(status)},
            {"payment_status", str(payment)},
            {"fulfillment_status", nullptr},
            {"platform_fee", nullptr},
            {"seller_payout", nullptr},
            {"exchange_rate", numberOrNull(sale, "exchange_rate")},
            {"coins_earned", numberOrNull(sale, "coins_earned")},
            {"cashier_id", textOrNull(textOf(sale, "cashier_id"))},
            {"terminal_id", textOrNull(textOf(sale, "terminal_id"))},
            {"store_id", str(textOf(sale, "store_id"))}};
}

Reply salesReport(Backend &backend, const Request &request) {
    const QString store = reportStoreOf(request);
    const QString channel = choiceOf(request, "type", {QStringLiteral("all"), QStringLiteral("online"), QStringLiteral("pos")},
                                     QStringLiteral("all"));
    const Days days = daysOf(request);
    // This filter and the payment status below apply to online orders only, and "pos_status" to
    // counter sales only. With "type" all, asking for cancelled orders therefore still lists every
    // counter sale of the period. All three are checked even when their channel is not asked for.
    const QString orderStatus =
        choiceOf(request, "order_status",
                 {QStringLiteral("draft"), QStringLiteral("approved"), QStringLiteral("posted"),
                  QStringLiteral("partially_shipped"), QStringLiteral("completed"), QStringLiteral("cancelled")});
    const QString paymentStatus =
        choiceOf(request, "payment_status",
                 {QStringLiteral("paid"), QStringLiteral("pending"), QStringLiteral("partially_paid"),
                  QStringLiteral("payment_failed"), QStringLiteral("refunded"), QStringLiteral("cancelled")});
    const QString posStatus = choiceOf(request, "pos_status",
                                       {QStringLiteral("completed"), QStringLiteral("refunded"), QStringLiteral("voided")});
    const bool everything = flagOf(request, "fetch_all");

    std::vector<std::pair<qint64, Json>> found;
    if (channel != QLatin1String("pos"))
        for (const auto &order : ofReportStore(backend, seed::kSaleOrders, store)) {
            const qint64 at = msOfText(textOf(order, "placed_at"));
            if (!days.contains(at)) continue;
            // The row is built before the status filters because they compare with its lower-cased
            // values, not with the spelling stored in the order.
            Json row = onlineRow(order);
            if (!orderStatus.isEmpty() && textOf(row, "order_status") != orderStatus) continue;
            if (!paymentStatus.isEmpty() && textOf(row, "payment_status") != paymentStatus) continue;
            found.emplace_back(at, std::move(row));
        }
    if (channel != QLatin1String("online"))
        for (const auto &sale : ofReportStore(backend, kReportSales, store)) {
            const qint64 at = msOfText(textOf(sale, "created_at"));
            if (!days.contains(at)) continue;
            if (!posStatus.isEmpty() && textOf(sale, "status") != posStatus) continue;
            found.emplace_back(at, counterRow(sale));
        }
    // Newest first. The sort is stable, so rows of the same millisecond keep the order they were
    // collected in, online before counter; otherwise they could change places between two requests
    // and appear on two pages or on none.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<Json> rows;
    rows.reserve(found.size());
    for (auto &[at, row] : found) rows.push_back(std::move(row));
    if (!everything) return pageOf(rows, request, 20);
    wholeOf(request, "page", 1);  // still checked
    // Taken before `rows` is moved into the answer below. Everything goes out as one page whose
    // "limit" is the number of rows; without rows that is limit 0, still with one page.
    const int total = int(rows.size());
    return Reply::json(200, {{"success", true},
                             {"data", Json(std::move(rows))},
                             {"meta", {{"page", 1}, {"limit", total}, {"total", total}, {"total_pages", 1}}}});
}

// --- financial ---

// The period of the statement: the days asked for; without an end, up to the request's own day;
// without a start, from the first of the end's month.
struct Period {
    // Unlike `Days`, both ends are set once `periodOf` has filled them, so the length can be
    // counted and the period moved back.
    QDate from;
    QDate to;
    QTimeZone zone;
    qint64 fromMs() const { return from.startOfDay(zone).toMSecsSinceEpoch(); }
    qint64 toMs() const { return to.addDays(1).startOfDay(zone).toMSecsSinceEpoch(); }
    // The stretch of equal length that ends the day before `from`. 1 to 14 March 2025 has 13 + 1 =
    // 14 days and is set against 15 to 28 February. Days are counted, not months: the whole of
    // March 2025 is set against 29 January to 28 February.
    Period before() const {
        const qint64 length = from.daysTo(to) + 1;
        return {from.addDays(-length), from.addDays(-1), zone};
    }
    // `toMs` is the first moment after the period, so one millisecond comes off to send an end
    // that still lies inside the last day.
    Json toJson() const { return {{"from", str(isoUtc(fromMs()))}, {"to", str(isoUtc(toMs() - 1))}}; }
};

Period periodOf(Backend &backend, const Request &request) {
    const Days days = daysOf(request);
    Period period;
    period.zone = days.zone;
    // Today is read from the backend's clock, not the machine's, and in the request's zone, where
    // the date may differ from the UTC one.
    const QDate today = QDateTime::fromMSecsSinceEpoch(backend.clockMs(), days.zone).date();
    // `max` keeps the period from running backwards when only a start after today is sent. With
    // today at 14 March, "date_from" 20 March gives the single day 20 March.
    period.to = days.to.value_or(std::max(today, days.from.value_or(today)));
    // Uses the end's month, not today's: "date_to" 2025-02-10 alone gives 1 to 10 February.
    period.from = days.from.value_or(QDate(period.to.year(), period.to.month(), 1));
    return period;
}

QString queryTypeOf(const Request &request) {
    return choiceOf(request, "query_type", {QStringLiteral("all"), QStringLiteral("online"), QStringLiteral("pos")},
                    QStringLiteral("all"));
}

// Hands back a copy, so the caller's list stays whole and can be cut again for another channel.
std::vector<sales_ledger::Sale> ofChannel(const std::vector<sales_ledger::Sale> &sales, const QString &channel) {
    if (channel == QLatin1String("all")) return sales;
    std::vector<sales_ledger::Sale> out;
    for (const auto &s : sales)
        if (s.channel == channel) out.push_back(s);
    return out;
}

// Cuts the sales to the period, then to the channel, and only then adds them up. `all` should hold
// the sales of every channel and day, which lets one load serve several statements.
sales_ledger::Statement statementIn(const std::vector<sales_ledger::Sale> &all, const Period &period, const QString &channel) {
    return sales_ledger::statementOf(ofChannel(sales_ledger::between(all, period.fromMs(), period.toMs()), channel));
}

// Change in per cent against the earlier figure (its size, so a smaller loss is a rise); 100 from
// nothing to a gain.
double percentChange(double current, double previous) {
    // Dividing by the size keeps the sign right when the earlier figure is a loss: from -200 to
    // -100 is 100 / 200, a rise of 50 per cent, where dividing by -200 would show a fall.
    if (previous != 0) return cents((current - previous) / std::abs(previous) * 100.0);
    // There is no ratio to zero, so a move away from it is shown as a full 100 up or down, and
    // zero to zero as no change.
    return current > 0 ? 100.0 : current < 0 ? -100.0 : 0.0;
}

// --- stock ---

std::optional<Json> variantOfRow(const Json &product, const Json &variantId) {
    // A null id means stock of the product itself. That case and an id no longer among the
    // variants both give nothing, and `stockRow` then uses the product's own values.
    if (variantId.is_null()) return std::nullopt;
    for (const auto &variant : product.value("variants", Json::array()))
        if (variant.is_object() && variant.value("_id", Json()) == variantId) return variant;
    return std::nullopt;
}

// Low when no more is free to sell than the level the store reorders at.
bool isLowStock(const Json &stock) {
    // Reaching the level already counts as low: 12 in stock with 3 reserved leaves 9, low at a
    // reorder level of 9 or 10 but not at 8.
    return numberIn(stock, "quantity") - numberIn(stock, "quantity_reserved") <= numberIn(stock, "reorder_level");
}

// One row for one stock entry, so a product kept in three warehouses gives three rows. Its details
// come from the variant where there is one.
Json stockRow(const Json &product, const Json &stock, const QHash<QString, QString> &warehouseNames) {
    const auto variant = variantOfRow(product, stock.value("variant_id", Json()));
    const double quantity = numberIn(stock, "quantity");
    const double reserved = numberIn(stock, "quantity_reserved");
    // The variant's cost comes first, then the product's. A variant cost of 0 is a recorded cost
    // and is kept; only a missing one falls through.
    Json unitCost = variant ? numberOrNull(*variant, "cost_price") : Json(nullptr);
    if (unitCost.is_null()) unitCost = numberOrNull(product, "cost_price");
    // Falls back to the product like the cost does. The SKU below does not: a variant without one
    // is sent as null, so the product's SKU is not mistaken for the variant's.
    QString hsCode = variant ? textOf(*variant, "hs_code") : QString();
    if (hsCode.isEmpty()) hsCode = textOf(product, "hs_code");
    const QString warehouseId = textOf(stock, "warehouse_id");
    // The value covers the whole quantity, reserved pieces included: 12 at 2.5 are worth 30 even
    // with 3 reserved. Without a known cost "unit_cost" is null but "extended_value" is 0, so the
    // latter can always be added up.
    return {{"inventory_id", textOrNull(textOf(stock, "_id"))},
            {"product_id", str(textOf(product, "_id"))},
            {"product_name", textOrNull(textOf(product, "name"))},
            {"product_slug", textOrNull(textOf(product, "slug"))},
            {"hs_code", textOrNull(hsCode)},
            {"variant_id", variant ? Json(str(textOf(*variant, "_id"))) : Json(nullptr)},
            {"variant_sku", variant ? textOrNull(textOf(*variant, "sku")) : textOrNull(textOf(product, "sku"))},
            {"warehouse_id", str(warehouseId)},
            {"warehouse_name", textOrNull(warehouseNames.value(warehouseId))},
            {"store_id", str(textOf(product, "store_id"))},
            {"quantity", quantity},
            {"quantity_reserved", reserved},
            {"quantity_incoming", numberIn(stock, "quantity_incoming")},
            {"quantity_available", quantity - reserved},
            {"unit_cost", unitCost},
            {"extended_value", unitCost.is_null() ? 0.0 : cents(quantity * unitCost.get<double>())},
            {"reorder_level", numberIn(stock, "reorder_level")},
            {"is_low_stock", isLowStock(stock)},
            {"batch_number", textOrNull(textOf(stock, "batch_number"))},
            {"expiry_date", utcText(textOf(stock, "expiry_date"))},
            {"last_count_date", utcText(textOf(stock, "last_count_date"))}};
}

// A movement with its quantity signed: what goes out counts below zero. Its SKU is the one it was
// recorded with, else the product's when it moved no variant, as the stock rows give it.
Json movementRow(Backend &backend, const Json &movement, const QHash<QString, QString> &productNames,
                 const QHash<QString, QString> &productSkus, const QHash<QString, QString> &warehouseNames) {
    const QString type = textOf(movement, "transaction_type");
    double quantity = numberIn(movement, "quantity");
    // Taking the size first makes the sign independent of how the movement was stored: 5 and -5
    // both become -5. Other types keep their stored sign, which matters for adjustments that go
    // either way.
    if (type == QLatin1String("OUT")) quantity = -std::abs(quantity);
    const Json unitCost = numberOrNull(movement, "unit_cost");
    const QString warehouseId = textOf(movement, "warehouse_id");
    const QString performer = textOf(movement, "performed_by");
    const QString performerName = personName(backend, performer);
    QString sku = textOf(movement, "variant_sku");
    // Only a movement without a variant borrows the product's SKU. One that names a variant but
    // has no SKU stays null, since the product's would point at the wrong item.
    if (sku.isEmpty() && textOf(movement, "variant_id").isEmpty()) sku = productSkus.value(textOf(movement, "product_id"));
    // The total cost uses the quantity's size and so does not turn negative with it: 5 pieces out
    // at 2.5 show a quantity of -5 and a cost of 12.5. A performer without a known name is shown
    // by id.
    return {{"transaction_id", str(textOf(movement, "_id"))},
            {"date", utcText(textOf(movement, "created_at"))},
            {"product_id", str(textOf(movement, "product_id"))},
            {"product_name", textOrNull(productNames.value(textOf(movement, "product_id")))},
            {"variant_id", textOrNull(textOf(movement, "variant_id"))},
            {"variant_sku", textOrNull(sku)},
            {"warehouse_id", str(warehouseId)},
            {"warehouse_name", textOrNull(warehouseNames.value(warehouseId))},
            {"transaction_type", str(type)},
            {"quantity", quantity},
            {"unit_cost", unitCost},
            {"total_cost", unitCost.is_null() ? Json(nullptr) : Json(cents(std::abs(quantity) * unitCost.get<double>()))},
            {"reference_id", textOrNull(textOf(movement, "reference_id"))},
            {"remarks", textOrNull(textOf(movement, "remarks"))},
            {"batch_number", textOrNull(textOf(movement, "batch_number"))},
            {"performed_by", textOrNull(performerName.isEmpty() ? performer : performerName)}};
}

// --- exact counts for paging tests ---

constexpr int kExactTerminals = 51;
// Chosen counts leave a short last page at the default limits: 45 low rows at 20 make three pages,
// the last with 5, and 51 terminals at 50 leave one on page 2.
constexpr int kExactLowStockRows = 45;

// Works on one fixed demo store, whatever store the session has. It only adds: a count already at
// or above its target is left alone, so a repeated call adds nothing once the targets are reached.
Json fillToExactCounts(Backend &backend) {
    auto &documents = backend.documents();
    const QString store = QString::fromLatin1(seed::kStorePhnomPenhId);
    const QString backStore = seed::posSeedId(1, seed::kPosWarehouseKind, 2);
    int terminals = int(ofReportStore(backend, kReportTerminals, store).size());
    // The running count doubles as the number in name and code. A store with 3 terminals gets
    // "Till 04" with code "PP01-X04" next, and so on up to 51.
    while (terminals < kExactTerminals) {
        ++terminals;
        documents.create(kReportTerminals, {{"store_id", str(store)},
                                            {"name", str(QStringLiteral("Till %1").arg(terminals, 2, 10, QLatin1Char('0')))},
                                            {"code", str(QStringLiteral("PP01-X%1").arg(terminals, 2, 10, QLatin1Char('0')))},
                                            {"warehouse_id", str(seed::posSeedId(1, seed::kPosWarehouseKind, 1))},
                                            {"status", "active"},
                                            {"last_seen_at", nullptr}});
    }
    // Counts what is there with the same `isLowStock` the stock report uses, so the figures
    // answered here agree with that report's.
    int low = 0, rows = 0;
    auto products = ofReportStore(backend, kReportProducts, store);
    for (const auto &product : products)
        for (const auto &stock : product.value("inventories", Json::array())) {
            ++rows;
            low += isLowStock(stock) ? 1 : 0;
        }
    // Each further low row is a product's first stock in the back store, two left of ten.
    for (auto &product : products) {
        // Stops at the target. If the products run out first the count stays lower, and the answer
        // gives the number reached.
        if (low >= kExactLowStockRows) break;
        // A copy of the whole list, because the update below sends "inventories" back in full; the
        // entries already there have to travel with the new one.
        Json stock = product.value("inventories", Json::array());
        bool inBack = false;
        for (const auto &row : stock) inBack = inBack || textOf(row, "warehouse_id") == backStore;
        // A product with a row in the back store is passed over, which also keeps the
        // "-stock-back" id from being given twice. Products with variants are passed over because
        // the new row belongs to no variant.
        if (inBack || !product.value("variants", Json::array()).empty()) continue;
        stock.push_back({{"_id", str(textOf(product, "_id") + QStringLiteral("-stock-back"))},
                         {"warehouse_id", str(backStore)},
                         {"variant_id", nullptr},
                         {"quantity", 2},
                         {"reorder_level", 10},
                         {"warehouse", {{"_id", str(backStore)}, {"name", "Back store"}}}});
        documents.update(kReportProducts, textOf(product, "_id"), {{"inventories", std::move(stock)}});
        ++low;
        ++rows;
    }
    return {{"terminals", terminals}, {"stock_rows", rows}, {"low_stock_rows", low}};
}

} // namespace report_routes_detail

void addReportRoutes(Router &router, Backend &backend) {
    namespace d = report_routes_detail;
    // The handlers run long after this function has returned, so they capture a copy of this
    // pointer and not a reference to a local. The backend itself has to outlive the router.
    auto *b = &backend;
    // The shift, terminal and stock reports are the reports screen's own; its sales and financial
    // reports show the takings of the dashboard and ask what the dashboard asks.
    const Access access{Caller::session, {QStringLiteral("report"), QStringLiteral("view")}, {}, {}, {}};
    const Access figures = sales_ledger::figuresAccess();

    router.add(QStringLiteral("GET"), QStringLiteral("reports/sales"), figures,
               [b](const Request &request) { return d::salesReport(*b, request); });

    router.add(QStringLiteral("GET"), QStringLiteral("reports/financial"), figures, [b](const Request &request) {
        const QString store = d::reportStoreOf(request);
        const QString channel = d::queryTypeOf(request);
        const d::Period period = d::periodOf(*b, request);
        // Loaded once for all channels and all time; the three statements below are cut from this
        // list.
        const auto all = sales_ledger::salesOf(*b, store, QStringLiteral("all"));
        const auto total = d::statementIn(all, period, QStringLiteral("all"));
        const auto online = d::statementIn(all, period, QStringLiteral("online"));
        const auto pos = d::statementIn(all, period, QStringLiteral("pos"));
        // Picks one of the three statements by reference. The summary, the expenses and the pie
        // follow "query_type", while "channels" shows all three whichever was asked for.
        const auto &summary = channel == QLatin1String("online") ? online : channel == QLatin1String("pos") ? pos : total;
        return envelope(Json{{"query_type", str(channel)},
                             {"period", period.toJson()},
                             {"summary", summary.toJson()},
                             {"channels", {{"total", total.toJson()}, {"online", online.toJson()}, {"pos", pos.toJson()}}},
                             {"expenses",
                              {{"platform_commission", summary.operatingExpenses},
                               {"commission_rate", sales_ledger::kOnlineCommissionRate}}},
                             {"pie", summary.pie()}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("reports/financial/comparison"), figures, [b](const Request &request) {
        const QString store = d::reportStoreOf(request);
        const QString channel = d::queryTypeOf(request);
        const d::Period period = d::periodOf(*b, request);
        // Derived from the resolved period, so the defaults for missing dates are already in it
        // and both sides span the same number of days.
        const d::Period previous = period.before();
        const auto all = sales_ledger::salesOf(*b, store, QStringLiteral("all"));
        const Json now = d::statementIn(all, period, channel).toJson();
        const Json before = d::statementIn(all, previous, channel).toJson();
        Json deltas = Json::object();
        // Pairs the figures by key. This relies on the statement's JSON being a flat object of
        // numbers with the same keys each time: a text or nested value added there would make
        // `get<double>` throw here.
        for (const auto &[key, value] : now.items())
            deltas[key] = d::percentChange(value.get<double>(), before.at(key).get<double>());
        return envelope(Json{{"query_type", str(channel)},
                             {"current", {{"period", period.toJson()}, {"summary", now}}},
                             {"previous", {{"period", previous.toJson()}, {"summary", before}}},
                             {"deltas", std::move(deltas)}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("reports/shifts"), access, [b](const Request &request) {
        const QString store = d::reportStoreOf(request);
        const QString status = d::choiceOf(request, "status", {QStringLiteral("all"), QStringLiteral("open"), QStringLiteral("closed")},
                                           QStringLiteral("all"));
        const d::Days days = d::daysOf(request);
        QHash<QString, QString> terminalNames;
        for (const auto &terminal : d::ofReportStore(*b, d::kReportTerminals, store))
            terminalNames.insert(textOf(terminal, "_id"), textOf(terminal, "name"));
        std::vector<std::pair<qint64, Json>> found;
        for (const auto &shift : d::ofReportStore(*b, d::kReportShifts, store)) {
            if (status != QLatin1String("all") && textOf(shift, "status") != status) continue;
            // A shift belongs to the day it was opened. One opened at 23:00 on 14 March and closed
            // the next morning counts wholly for 14 March.
            const qint64 opened = d::msOfText(textOf(shift, "opened_at"));
            if (!days.contains(opened)) continue;
            const Json figures = summaryOf(*b, shift);
            const auto figure = [&figures](const char *key) { return d::cents(d::numberIn(figures, key)); };
            const double opening = figure("opening_float");
            // Tells a drawer that was never counted from one counted at 0: the first is sent as
            // null, the second as 0.
            const bool counted = shift.value("closing_cash", Json()).is_number();
            const double revenue = figure("total_revenue");
            const QString cashierId = textOf(shift, "cashier_id");
            const QString terminalId = textOf(shift, "terminal_id");
            // Expected cash is the stored figure if there is one, else the opening float plus cash
            // sales, so 100 and 250 give 350. Other sales are what the three named methods leave
            // over: revenue 500 less 250 cash, 150 card and 60 QR is 40.
            found.emplace_back(
                opened,
                Json{{"shift_id", str(textOf(shift, "_id"))},
                     {"store_id", str(store)},
                     {"terminal_id", str(terminalId)},
                     {"terminal_name", textOrNull(terminalNames.value(terminalId))},
                     {"cashier_id", str(cashierId)},
                     {"cashier_name", textOrNull(d::personName(*b, cashierId))},
                     {"status", str(textOf(shift, "status"))},
                     {"opened_at", d::utcText(textOf(shift, "opened_at"))},
                     {"closed_at", d::utcText(textOf(shift, "closed_at"))},
                     {"opening_float", opening},
                     {"closing_cash", counted ? Json(figure("closing_cash")) : Json(nullptr)},
                     {"expected_cash", shift.value("expected_cash", Json()).is_number()
                                           ? d::cents(d::numberIn(shift, "expected_cash"))
                                           : d::cents(opening + figure("cash_sales"))},
                     {"cash_variance", figure("cash_variance")},
                     {"sales_count", figures.value("total_sales_count", 0)},
                     {"total_revenue", revenue},
                     {"cash_sales", figure("cash_sales")},
                     {"card_sales", figure("card_sales")},
                     {"qr_sales", figure("qr_sales")},
                     {"other_sales", d::cents(revenue - figure("cash_sales") - figure("card_sales") - figure("qr_sales"))},
                     {"total_discounts", figure("total_discounts_given")},
                     {"total_tax", figure("total_tax_collected")}});
        }
        // Sorted by the opening time kept beside each row, because the row itself holds only text.
        std::stable_sort(found.begin(), found.end(), [](const auto &l, const auto &r) { return l.first > r.first; });
        std::vector<Json> rows;
        for (auto &[at, row] : found) rows.push_back(std::move(row));
        return d::pageOf(rows, request, 20);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("reports/terminals"), access, [b](const Request &request) {
        const QString store = d::reportStoreOf(request);
        const d::Days days = d::daysOf(request);
        std::vector<Json> rows;
        // A terminal without a shift in the period still gets its row, with zeros, so the list
        // always shows every terminal of the store. Rows keep the order the documents come in.
        for (const auto &terminal : d::ofReportStore(*b, d::kReportTerminals, store)) {
            // The terminal's totals are those of its shifts opened in the period.
            double revenue = 0, cash = 0, card = 0, qr = 0, discounts = 0, tax = 0;
            qint64 count = 0, shifts = 0;
            for (const auto &shift : b->documents().findBy(d::kReportShifts, QStringLiteral("terminal_id"), terminal.at("_id"))) {
                // The lookup goes by terminal alone, so the store is checked here, along with the
                // day of opening.
                if (textOf(shift, "store_id") != store || !days.contains(d::msOfText(textOf(shift, "opened_at")))) continue;
                const Json figures = summaryOf(*b, shift);
                ++shifts;
                count += figures.value("total_sales_count", qint64{0});
                revenue += d::numberIn(figures, "total_revenue");
                cash += d::numberIn(figures, "cash_sales");
                card += d::numberIn(figures, "card_sales");
                qr += d::numberIn(figures, "qr_sales");
                discounts += d::numberIn(figures, "total_discounts_given");
                tax += d::numberIn(figures, "total_tax_collected");
            }
            // Sums are rounded only here, after adding up, so rounding does not pile up shift by
            // shift. The average is taken over sales, not shifts: 90 from 4 sales is 22.5, and no
            // sales give 0 instead of a division by zero.
            rows.push_back({{"terminal_id", str(textOf(terminal, "_id"))},
                            {"terminal_name", textOrNull(textOf(terminal, "name"))},
                            {"terminal_code", textOrNull(textOf(terminal, "code"))},
                            {"status", textOrNull(textOf(terminal, "status"))},
                            {"last_seen_at", d::utcText(textOf(terminal, "last_seen_at"))},
                            {"sales_count", count},
                            {"total_revenue", d::cents(revenue)},
                            {"average_sale", count ? d::cents(revenue / double(count)) : 0.0},
                            {"cash_sales", d::cents(cash)},
                            {"card_sales", d::cents(card)},
                            {"qr_sales", d::cents(qr)},
                            {"other_sales", d::cents(revenue - cash - card - qr)},
                            {"total_discounts", d::cents(discounts)},
                            {"total_tax", d::cents(tax)},
                            {"shifts_count", shifts}});
        }
        return d::pageOf(rows, request, 50);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("reports/inventory"), access, [b](const Request &request) {
        const QString store = d::reportStoreOf(request);
        const bool lowOnly = d::flagOf(request, "low_stock_only");
        QHash<QString, QString> warehouseNames;
        for (const auto &warehouse : d::ofReportStore(*b, d::kReportWarehouses, store))
            warehouseNames.insert(textOf(warehouse, "_id"), textOf(warehouse, "name"));
        std::vector<Json> rows;
        for (const auto &product : d::ofReportStore(*b, d::kReportProducts, store))
            for (const auto &stock : product.value("inventories", Json::array())) {
                const Json row = d::stockRow(product, stock, warehouseNames);
                // Filtering on the finished row keeps this choice and the "is_low_stock" shown in
                // it from ever disagreeing.
                if (!lowOnly || row.at("is_low_stock").get<bool>()) rows.push_back(row);
            }
        double available = 0;
        qint64 low = 0;
        // Added up after the filter and before paging, so the summary describes the filtered list
        // and not the page. With "low_stock_only" set, "rows" and "low_stock_rows" are the same
        // number.
        for (const auto &row : rows) {
            available += row.at("quantity_available").get<double>();
            low += row.at("is_low_stock").get<bool>() ? 1 : 0;
        }
        return d::pageOf(rows, request, 20,
                         {{"rows", rows.size()}, {"quantity_available", available}, {"low_stock_rows", low}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("reports/inventory/transactions"), access, [b](const Request &request) {
        const QString store = d::reportStoreOf(request);
        const QString type = d::choiceOf(request, "transaction_type",
                                         {QStringLiteral("IN"), QStringLiteral("OUT"), QStringLiteral("TRANSFER"), QStringLiteral("ADJUST")});
        const d::Days days = d::daysOf(request);
        // Names are gathered once up front, which spares a product and warehouse lookup for each
        // movement. A movement whose product or warehouse is gone stays in the list with a null
        // name.
        QHash<QString, QString> warehouseNames, productNames, productSkus;
        for (const auto &warehouse : d::ofReportStore(*b, d::kReportWarehouses, store))
            warehouseNames.insert(textOf(warehouse, "_id"), textOf(warehouse, "name"));
        for (const auto &product : d::ofReportStore(*b, d::kReportProducts, store)) {
            productNames.insert(textOf(product, "_id"), textOf(product, "name"));
            productSkus.insert(textOf(product, "_id"), textOf(product, "sku"));
        }
        std::vector<std::pair<qint64, Json>> found;
        for (const auto &movement : d::ofReportStore(*b, d::kReportMovements, store)) {
            // Type and day are tested on the stored movement first, because `movementRow` looks up
            // the performer and that would be wasted on rows left out.
            if (!type.isEmpty() && textOf(movement, "transaction_type") != type) continue;
            const qint64 at = d::msOfText(textOf(movement, "created_at"));
            if (!days.contains(at)) continue;
            found.emplace_back(at, d::movementRow(*b, movement, productNames, productSkus, warehouseNames));
        }
        std::stable_sort(found.begin(), found.end(), [](const auto &l, const auto &r) { return l.first > r.first; });
        std::vector<Json> rows;
        for (auto &[at, row] : found) rows.push_back(std::move(row));
        return d::pageOf(rows, request, 20);
    });

    // Keep this after the reports: a route added below the return exists only when the test routes
    // are switched on.
    if (!backend.options().testRoutes) return;
    // Needs no session, which fits `fillToExactCounts` naming its store itself. The answer gives
    // the counts reached.
    router.add(QStringLiteral("POST"), QStringLiteral("test/reports/exact-counts"), Access::of(Caller::none),
               [b](const Request &) { return envelope(d::fillToExactCounts(*b)); });
}

} // namespace standin
