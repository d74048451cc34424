/*
 * Turns a store's online orders and counter sales into one list of Sale records and sums such a
 * list into a profit statement. salesOf gives the list in order of time, between cuts a period out
 * of it, and statementOf adds it up for toJson and pie. Cancelled, draft and voided sales stay in
 * the list with `counted` off, so whoever sums it must test that flag as statementOf does.
 */
#include "routes/sales_ledger.h"

#include "backend.h"
#include "routes/reply.h"
#include "routes/request.h"
#include "routes/router.h"
#include "seed/order_seed.h"
#include "store/document_store.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace standin::sales_ledger {

namespace sales_ledger_detail {

const QString kLedgerSales = QStringLiteral("pos_sales");
const QString kLedgerProducts = QStringLiteral("pos_products");

// Keeps "no cost known" apart from a cost of 0, which numberIn would merge: a line costing 0 is
// costed, one without a number is not.
std::optional<double> numberOrNone(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
}

qint64 msOf(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch(); }

// Any status not named here, DRAFT among them, reads as pending.
QString orderStatusWord(const QString &status) {
    if (status == QLatin1String("POSTED")) return QStringLiteral("processing");
    if (status == QLatin1String("PARTIALLY_SHIPPED")) return QStringLiteral("shipped");
    if (status == QLatin1String("COMPLETED")) return QStringLiteral("delivered");
    if (status == QLatin1String("CANCELLED")) return QStringLiteral("cancelled");
    return QStringLiteral("pending");
}

// A counter line's cost: its variant's "cost_price", else its product's.
std::optional<double> counterUnitCost(Backend &backend, QHash<QString, std::optional<Json>> &products, const Json &item) {
    // Each product is fetched once per read. A missing one is remembered too, as an empty entry,
    // and its lines count as uncosted.
    const QString productId = textOf(item, "product_id");
    if (!products.contains(productId)) products.insert(productId, backend.documents().get(kLedgerProducts, productId));
    const auto &product = products[productId];
    if (!product) return std::nullopt;
    const QString variantId = textOf(item, "variant_id");
    if (!variantId.isEmpty() && product->contains("variants"))
        for (const auto &variant : product->at("variants"))
            if (textOf(variant, "_id") == variantId && numberOrNone(variant, "cost_price"))
                return numberOrNone(variant, "cost_price");
    return numberOrNone(*product, "cost_price");
}

// A line without a known cost adds nothing to the cost and is counted instead, so that the
// statement can tell how many lines its cost of goods leaves out.
void addLineCost(Sale &s, std::optional<double> unitCost, double quantity) {
    if (unitCost) s.cost += *unitCost * quantity;
    else ++s.uncostedLines;
}

} // namespace sales_ledger_detail

// Only the read grant is filled in, so this fits GET routes.
Access figuresAccess() { return {Caller::session, {QStringLiteral("analytics"), QStringLiteral("view")}, {}, {}, {}}; }

// Rounds to two decimals: 10.126 becomes 1012.6, then 1013, then 10.13.
double cents(double amount) { return std::round(amount * 100) / 100; }

// A missing key and a value that is not a number, such as a number sent as text, both count as 0.
double numberIn(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

namespace sales_ledger_detail {

// "pos" skips the orders and "online" skips the counter sales; any other channel reads both.
std::vector<Sale> readSales(Backend &backend, const QString &store, const QString &channel) {
    namespace d = sales_ledger_detail;
    std::vector<Sale> out;
    QHash<QString, std::optional<Json>> products;
    if (channel != QLatin1String("pos"))
        for (const auto &order : backend.documents().findBy(seed::kSaleOrders, QStringLiteral("store_id"), str(store))) {
            Sale s;
            s.id = textOf(order, "_id");
            s.number = textOf(order, "order_number");
            s.channel = QStringLiteral("online");
            s.atMs = d::msOf(textOf(order, "placed_at"));
            s.total = numberIn(order, "total_amount");
            s.discount = numberIn(order, "discount_amount");
            s.tax = numberIn(order, "tax_amount");
            const QString status = textOf(order, "sale_order_status");
            s.counted = status != QLatin1String("DRAFT") && status != QLatin1String("CANCELLED");
            s.status = d::orderStatusWord(status);
            s.paymentStatus = textOf(order, "payment_status").toLower();
            s.refunded = s.paymentStatus == QLatin1String("refunded");
            s.paymentMethod = textOf(order, "payment_method_type").toLower();
            s.source = textOf(order, "order_source").toLower();
            s.customerId = textOf(order, "customer_id");
            s.customerName = textOf(order, "customer_name");
            s.customerPhone = textOf(order, "customer_phone");
            s.disputed = textOf(order, "dispute_status") == QLatin1String("open");
            // Order lines bring their own unit_cost, whereas counter lines are costed from the
            // product as it stands at the time of reading.
            if (order.contains("lines"))
                for (const auto &line : order.at("lines"))
                    d::addLineCost(s, d::numberOrNone(line, "unit_cost"), numberIn(line, "quantity"));
            out.push_back(s);
        }
    if (channel != QLatin1String("online"))
        for (const auto &sale : backend.documents().findBy(d::kLedgerSales, QStringLiteral("store_id"), str(store))) {
            Sale s;
            s.id = textOf(sale, "_id");
            s.number = textOf(sale, "receipt_number");
            s.channel = QStringLiteral("pos");
            s.atMs = d::msOf(textOf(sale, "created_at"));
            s.total = numberIn(sale, "total");
            s.discount = numberIn(sale, "discount_total");
            s.tax = numberIn(sale, "tax_total");
            s.refunded = textOf(sale, "status") == QLatin1String("refunded");
            // Left alone for a fully refunded sale, whose whole takings statementOf already books
            // as a refund.
            if (!s.refunded) s.refundedPart = numberIn(sale, "refunded_total");
            s.counted = textOf(sale, "status") != QLatin1String("voided");
            s.status = QStringLiteral("delivered");
            s.paymentStatus = QStringLiteral("paid");
            s.paymentMethod = textOf(sale, "payment_method");
            s.source = QStringLiteral("pos");
            s.customerId = textOf(sale, "customer_id");
            // Only the units the customer kept are costed: 5 sold, 2 returned at a cost of 3 each
            // adds 9. A line returned in full adds neither cost nor an uncosted line.
            if (sale.contains("items"))
                for (const auto &item : sale.at("items"))
                    if (const double kept = numberIn(item, "quantity") - numberIn(item, "refunded_quantity"); kept > 0)
                        d::addLineCost(s, d::counterUnitCost(backend, products, item), kept);
            out.push_back(s);
        }
    // The two sources were read one after the other, so their sales need merging by time. Sales at
    // the same millisecond come in no fixed order.
    std::sort(out.begin(), out.end(), [](const Sale &a, const Sale &b) { return a.atMs < b.atMs; });
    return out;
}

} // namespace sales_ledger_detail

// A dashboard page asks for the same store's sales once a panel: read once until the next write.
std::vector<Sale> salesOf(Backend &backend, const QString &store, const QString &channel) {
    // Unknown channels fold into "all", so they share one kept list and do not each start another.
    // The store is part of the key, which keeps the stores' lists apart.
    const QString kind = channel == QLatin1String("pos") || channel == QLatin1String("online") ? channel : QStringLiteral("all");
    return backend.keptUntilChanged<std::vector<Sale>>(QStringLiteral("sales %1 %2").arg(kind, store), [&] {
        return sales_ledger_detail::readSales(backend, store, kind);
    });
}

// The start is included and the end is not, so a sale on the boundary of two adjoining periods
// falls into the later one only.
std::vector<Sale> between(const std::vector<Sale> &sales, qint64 fromMs, qint64 toMs) {
    std::vector<Sale> out;
    for (const auto &s : sales)
        if (s.atMs >= fromMs && s.atMs < toMs) out.push_back(s);
    return out;
}

// Takes an offset or a zone name, and UTC when tz is absent. The zone starts out invalid and is
// set only by a form that fits, so one test at the end catches every bad input.
QTimeZone zoneOf(const Request &request) {
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QString tz = request.queryValue(QStringLiteral("tz"));
    if (tz.isEmpty()) return QTimeZone::utc();
    QTimeZone zone;
    if (const auto match = offset.match(tz); match.hasMatch()) {
        // "+07:30" gives 7 * 3600 + 30 * 60 = 27000 seconds and "-05:00" gives -18000. Minutes of
        // 60 or more leave the zone invalid.
        const int seconds = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60;
        if (match.captured(3).toInt() < 60) zone = QTimeZone(match.captured(1) == QLatin1String("-") ? -seconds : seconds);
    } else if (QTimeZone::isTimeZoneIdAvailable(tz.toUtf8())) {
        zone = QTimeZone(tz.toUtf8());
    }
    if (!zone.isValid())
        throw HttpError(422, QStringLiteral("tz must be a time zone name or an offset like +07:00"),
                        QStringLiteral("validation_error"));
    return zone;
}

// An online sale with total 110, tax 10, discount 20 and cost 60 has takings of 100, gross sales
// of 120, net sales and net revenue of 100 and a gross profit of 40, from which the commission is
// then taken.
Statement statementOf(const std::vector<Sale> &sales) {
    double gross = 0, discounts = 0, tax = 0, refunds = 0, cogs = 0, commission = 0;
    int uncosted = 0;
    for (const auto &s : sales) {
        if (!s.counted) continue;
        // The total holds the tax and is already reduced by the discount, so gross sales take the
        // one off and add the other back.
        const double takings = s.total - s.tax;
        gross += takings + s.discount;
        discounts += s.discount;
        tax += s.tax;
        // A full refund stays in gross sales and discounts and is cancelled through refunds: 120 -
        // 20 - 100 = 0. Its cost and commission are left out.
        if (s.refunded) {
            refunds += takings;
            continue;
        }
        refunds += s.refundedPart;
        cogs += s.cost;
        uncosted += s.uncostedLines;
        if (s.channel == QLatin1String("online")) commission += takings * kOnlineCommissionRate;
    }
    Statement f;
    f.grossSales = cents(gross);
    f.discounts = cents(discounts);
    f.salesTax = cents(tax);
    f.refunds = cents(refunds);
    f.netSales = cents(gross - discounts);
    f.netRevenue = cents(f.netSales - refunds);
    f.cogs = cents(cogs);
    f.operatingExpenses = cents(commission);
    // Both profits are worked out from the rounded figures, so they agree to the cent with the
    // lines shown above them.
    f.grossProfit = cents(f.netRevenue - f.cogs);
    f.netProfit = cents(f.grossProfit - f.operatingExpenses);
    f.missingCostLines = uncosted;
    return f;
}

Json Statement::toJson() const {
    return {{"gross_sales", grossSales}, {"discounts", discounts},       {"sales_tax", salesTax},
            {"refunds", refunds},        {"net_sales", netSales},         {"net_revenue", netRevenue},
            {"cogs", cogs},              {"gross_profit", grossProfit},   {"operating_expenses", operatingExpenses},
            {"net_profit", netProfit},   {"missing_cost_lines", missingCostLines}};
}

// The three segments add up to net revenue, since net profit is what the other two leave: 100 = 60
// + 5 + 35. In a loss the net_profit amount is negative, which whoever draws the pie has to
// handle.
Json Statement::pie() const {
    return {{"basis", "net_revenue"},
            {"basis_amount", netRevenue},
            {"segments", Json::array({{{"key", "cogs"}, {"label", "Cost of goods"}, {"amount", cogs}},
                                      {{"key", "operating_expenses"}, {"label", "Operating expenses"}, {"amount", operatingExpenses}},
                                      {{"key", "net_profit"}, {"label", "Net profit"}, {"amount", netProfit}}})}};
}

} // namespace standin::sales_ledger
