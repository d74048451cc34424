#include "routes/store_analytics_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/order_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace standin {

namespace store_analytics_routes_detail {

const QString kAnalyticsSales = QStringLiteral("pos_sales");
const QString kAnalyticsProducts = QStringLiteral("pos_products");
const QString kAnalyticsPosCustomers = QStringLiteral("pos_customers");
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// What the marketplace keeps of an online order's takings (net of tax): the store's one
// operating expense here.
constexpr double kOnlineCommissionRate = 0.08;

// One sale of either channel, as the figures need it.
struct Sale {
    QString id;
    QString number;
    QString channel;  // "online" or "pos"
    qint64 atMs = 0;
    double total = 0;
    double discount = 0;
    double tax = 0;
    bool refunded = false;
    bool counted = true;  // drafts and cancelled orders are no sales
    QString status;       // the dashboard's order status word
    QString paymentStatus;
    QString paymentMethod;
    QString source;
    QString customerId;
    QString customerName;
    QString customerPhone;
    double cost = 0;          // of the lines whose cost is known
    int uncostedLines = 0;
    bool disputed = false;
};

double cents(double amount) { return std::round(amount * 100) / 100; }

QString analyticsStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

double numberIn(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::optional<double> numberOrNone(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
}

qint64 msOf(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch(); }

QString orderStatusWord(const QString &status) {
    if (status == QLatin1String("POSTED")) return QStringLiteral("processing");
    if (status == QLatin1String("PARTIALLY_SHIPPED")) return QStringLiteral("shipped");
    if (status == QLatin1String("COMPLETED")) return QStringLiteral("delivered");
    if (status == QLatin1String("CANCELLED")) return QStringLiteral("cancelled");
    return QStringLiteral("pending");
}

// A counter line's cost: its variant's "cost_price", else its product's.
std::optional<double> counterUnitCost(Backend &backend, QHash<QString, std::optional<Json>> &products, const Json &item) {
    const QString productId = textOf(item, "product_id");
    if (!products.contains(productId)) products.insert(productId, backend.documents().get(kAnalyticsProducts, productId));
    const auto &product = products[productId];
    if (!product) return std::nullopt;
    const QString variantId = textOf(item, "variant_id");
    if (!variantId.isEmpty() && product->contains("variants"))
        for (const auto &variant : product->at("variants"))
            if (textOf(variant, "_id") == variantId && numberOrNone(variant, "cost_price"))
                return numberOrNone(variant, "cost_price");
    return numberOrNone(*product, "cost_price");
}

void addLineCost(Sale &s, std::optional<double> unitCost, double quantity) {
    if (unitCost) s.cost += *unitCost * quantity;
    else ++s.uncostedLines;
}

std::vector<Sale> salesOf(Backend &backend, const QString &store, const QString &channel) {
    std::vector<Sale> out;
    QHash<QString, std::optional<Json>> products;
    if (channel != QLatin1String("pos"))
        for (const auto &order : backend.documents().findBy(seed::kSaleOrders, QStringLiteral("store_id"), str(store))) {
            Sale s;
            s.id = textOf(order, "_id");
            s.number = textOf(order, "order_number");
            s.channel = QStringLiteral("online");
            s.atMs = msOf(textOf(order, "placed_at"));
            s.total = numberIn(order, "total_amount");
            s.discount = numberIn(order, "discount_amount");
            s.tax = numberIn(order, "tax_amount");
            const QString status = textOf(order, "sale_order_status");
            s.counted = status != QLatin1String("DRAFT") && status != QLatin1String("CANCELLED");
            s.status = orderStatusWord(status);
            s.paymentStatus = textOf(order, "payment_status").toLower();
            s.paymentMethod = textOf(order, "payment_method_type").toLower();
            s.source = textOf(order, "order_source").toLower();
            s.customerId = textOf(order, "customer_id");
            s.customerName = textOf(order, "customer_name");
            s.customerPhone = textOf(order, "customer_phone");
            s.disputed = textOf(order, "dispute_status") == QLatin1String("open");
            if (order.contains("lines"))
                for (const auto &line : order.at("lines"))
                    addLineCost(s, numberOrNone(line, "unit_cost"), numberIn(line, "quantity"));
            out.push_back(s);
        }
    if (channel != QLatin1String("online"))
        for (const auto &sale : backend.documents().findBy(kAnalyticsSales, QStringLiteral("store_id"), str(store))) {
            Sale s;
            s.id = textOf(sale, "_id");
            s.number = textOf(sale, "receipt_number");
            s.channel = QStringLiteral("pos");
            s.atMs = msOf(textOf(sale, "created_at"));
            s.total = numberIn(sale, "total");
            s.discount = numberIn(sale, "discount_total");
            s.tax = numberIn(sale, "tax_total");
            s.refunded = textOf(sale, "status") == QLatin1String("refunded");
            s.status = QStringLiteral("delivered");
            s.paymentStatus = QStringLiteral("paid");
            s.paymentMethod = textOf(sale, "payment_method");
            s.source = QStringLiteral("pos");
            s.customerId = textOf(sale, "customer_id");
            if (sale.contains("items"))
                for (const auto &item : sale.at("items"))
                    addLineCost(s, counterUnitCost(backend, products, item), numberIn(item, "quantity"));
            out.push_back(s);
        }
    std::sort(out.begin(), out.end(), [](const Sale &a, const Sale &b) { return a.atMs < b.atMs; });
    return out;
}

// The zone the caller's days are counted in: an IANA name or an offset like "+07:00"; UTC
// without one.
QTimeZone zoneOf(const Request &request) {
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QString tz = request.queryValue(QStringLiteral("tz"));
    if (tz.isEmpty()) return QTimeZone::utc();
    QTimeZone zone;
    if (const auto match = offset.match(tz); match.hasMatch()) {
        const int seconds = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60;
        zone = QTimeZone(match.captured(1) == QLatin1String("-") ? -seconds : seconds);
    } else if (QTimeZone::isTimeZoneIdAvailable(tz.toUtf8())) {
        zone = QTimeZone(tz.toUtf8());
    }
    if (!zone.isValid())
        throw HttpError(422, QStringLiteral("tz must be a time zone name or an offset like +07:00"),
                        QStringLiteral("validation_error"));
    return zone;
}

// [from, to) of a period and of the one before it, in whole days of the caller's zone.
struct Window {
    qint64 from = 0;
    qint64 to = 0;
    qint64 previousFrom = 0;
    qint64 previousTo = 0;
    int days = 1;
    QTimeZone zone = QTimeZone::utc();
};

// "today" is the day the request is made on in its zone, whatever the latest sale's day.
Window windowOf(const Request &request, qint64 nowMs) {
    Window w;
    w.zone = zoneOf(request);
    const QString period = request.queryValue(QStringLiteral("period"));
    QDate last = QDateTime::fromMSecsSinceEpoch(nowMs, w.zone).date();
    if (period == QLatin1String("today") || period.isEmpty()) w.days = 1;
    else if (period == QLatin1String("yesterday")) last = last.addDays(-1);
    else if (period == QLatin1String("7d")) w.days = 7;
    else if (period == QLatin1String("30d")) w.days = 30;
    else throw HttpError(422, QStringLiteral("period must be today, yesterday, 7d or 30d"), QStringLiteral("validation_error"));
    const auto startOf = [&w](QDate day) { return day.startOfDay(w.zone).toMSecsSinceEpoch(); };
    w.to = startOf(last.addDays(1));
    w.from = startOf(last.addDays(1 - w.days));
    w.previousTo = w.from;
    w.previousFrom = startOf(last.addDays(1 - 2 * w.days));
    return w;
}

std::vector<Sale> between(const std::vector<Sale> &sales, qint64 from, qint64 to) {
    std::vector<Sale> out;
    for (const auto &s : sales)
        if (s.atMs >= from && s.atMs < to) out.push_back(s);
    return out;
}

struct Figures {
    double income = 0;
    int orders = 0;
    int refunded = 0;
    double aov() const { return orders ? income / orders : 0.0; }
};

Figures figuresOf(const std::vector<Sale> &sales) {
    Figures f;
    for (const auto &s : sales) {
        if (!s.counted) continue;
        if (s.refunded) {
            ++f.refunded;
            continue;
        }
        f.income += s.total;
        ++f.orders;
    }
    return f;
}

double pct(double current, double previous) {
    if (previous != 0) return (current - previous) / previous * 100.0;
    return current > 0 ? 100.0 : 0.0;
}

Json block(const Figures &f) { return {{"income", f.income}, {"orders", f.orders}, {"avg_order_value", f.aov()}}; }
Json range(qint64 from, qint64 to) { return {{"from", str(isoUtc(from))}, {"to", str(isoUtc(to - 1))}}; }

QString channelOf(const Request &request) {
    const QString channel = request.queryValue(QStringLiteral("query_type"));
    return channel.isEmpty() ? QStringLiteral("all") : channel;
}

// The sales of the caller's store and channel, and the period window over them.
struct Scope {
    std::vector<Sale> all;
    Window window;
    std::vector<Sale> current() const { return between(all, window.from, window.to); }
    std::vector<Sale> previous() const { return between(all, window.previousFrom, window.previousTo); }
};

Scope scopeOf(Backend &backend, const Request &request, bool everyChannel = false) {
    Scope scope;
    scope.all = salesOf(backend, analyticsStoreOf(request), everyChannel ? QStringLiteral("all") : channelOf(request));
    scope.window = windowOf(request, backend.clockMs());
    return scope;
}

Json slices(const std::vector<Sale> &sales, QString Sale::*field, const char *labelKey) {
    std::map<QString, std::pair<double, int>> by;
    for (const auto &s : sales) {
        if (!s.counted || s.refunded) continue;
        auto &entry = by[s.*field];
        entry.first += s.total;
        ++entry.second;
    }
    Json out = Json::array();
    for (const auto &[key, value] : by)
        out.push_back({{labelKey, str(key)}, {"revenue", value.first}, {"orders", value.second}});
    return out;
}

// Who bought: the marketplace's customer record, or the counter's for a counter sale.
struct Customer {
    QString name, phone, email, tier;
    Json picture;  // an address, or null
};

Customer customerOf(Backend &backend, const Sale &sale, const QString &mediaBase) {
    Customer c{sale.customerName, sale.customerPhone, {}, QStringLiteral("normal"), nullptr};
    if (sale.customerId.isEmpty()) return c;
    const bool online = sale.channel == QLatin1String("online");
    const auto record = backend.documents().get(online ? seed::kCustomers : kAnalyticsPosCustomers, sale.customerId);
    if (!record) return c;
    if (c.name.isEmpty()) c.name = textOf(*record, "name");
    if (c.phone.isEmpty()) c.phone = textOf(*record, "phone");
    c.email = textOf(*record, "email");
    const QString tier = textOf(*record, online ? "customer_type" : "tier");
    if (!tier.isEmpty()) c.tier = tier;
    if (record->contains("profile_picture")) c.picture = product_records::absolute(record->at("profile_picture"), mediaBase);
    return c;
}

} // namespace store_analytics_routes_detail

void addStoreAnalyticsRoutes(Router &router, Backend &backend) {
    using namespace store_analytics_routes_detail;
    auto *b = &backend;
    const Access access = Access::viewManage(QStringLiteral("analytics"));

    router.add(QStringLiteral("GET"), QStringLiteral("stores/overview/summary-cards"), access, [b](const Request &request) {
        const Scope scope = scopeOf(*b, request);
        const Figures f = figuresOf(scope.current());
        const int all = f.orders + f.refunded;
        return envelope(Json{{"income", f.income},
                             {"orders", f.orders},
                             {"avg_order_value", f.aov()},
                             {"refund_rate", all ? f.refunded * 100.0 / all : 0.0}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/overview/comparison"), access, [b](const Request &request) {
        const Scope scope = scopeOf(*b, request);
        const Figures now = figuresOf(scope.current());
        const Figures before = figuresOf(scope.previous());
        return envelope(Json{{"current", block(now)},
                             {"previous", block(before)},
                             {"changes",
                              {{"income_pct", pct(now.income, before.income)},
                               {"orders_pct", pct(now.orders, before.orders)},
                               {"avg_order_value_pct", pct(now.aov(), before.aov())}}},
                             {"period",
                              {{"current", range(scope.window.from, scope.window.to)},
                               {"previous", range(scope.window.previousFrom, scope.window.previousTo)}}}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/revenue"), access, [b](const Request &request) {
        const Scope scope = scopeOf(*b, request);
        const Window &w = scope.window;
        const bool hourly = w.days == 1;
        const qint64 step = 3600 * 1000;
        Json points = Json::array();
        for (qint64 at = w.from; at < w.to;) {
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(at, w.zone);
            // A day of a zone with summer time may be 23 or 25 hours long.
            const qint64 next = hourly ? at + step : local.date().addDays(1).startOfDay(w.zone).toMSecsSinceEpoch();
            const Figures f = figuresOf(between(scope.all, at, next));
            points.push_back({{"label", str(local.toString(hourly ? QStringLiteral("HH:00") : QStringLiteral("yyyy-MM-dd")))},
                              {"revenue", f.income}});
            at = next;
        }
        return envelope(Json{{"group_by", hourly ? "hour" : "day"}, {"data", std::move(points)}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/revenue/forecast"), access, [b](const Request &request) {
        Scope scope = scopeOf(*b, request);
        const qint64 to = scope.window.to;
        const auto last30 = between(scope.all, to - 30 * kDayMs, to);
        QSet<qint64> days;
        for (const auto &s : last30)
            if (s.counted && !s.refunded) days.insert((s.atMs - (to - 30 * kDayMs)) / kDayMs);
        const double daily = figuresOf(last30).income / 30.0;
        return envelope(Json{{"next_7_days", daily * 7},
                             {"next_30_days", daily * 30},
                             {"based_on_days", 30},
                             {"days_with_sales", int(days.size())}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/revenue/breakdown"), access, [b](const Request &request) {
        const auto sales = scopeOf(*b, request).current();
        return envelope(Json{{"by_payment_method", slices(sales, &Sale::paymentMethod, "payment_method")},
                             {"by_product_type", slices(sales, &Sale::channel, "order_type")},
                             {"by_order_source", slices(sales, &Sale::source, "source")}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/profit-and-loss"), access, [b](const Request &request) {
        const Scope scope = scopeOf(*b, request);
        // Amounts net of tax; refunded sales give their goods back, so they carry no cost.
        double gross = 0, discounts = 0, tax = 0, refunds = 0, cogs = 0, commission = 0;
        int uncosted = 0;
        for (const auto &s : scope.current()) {
            if (!s.counted) continue;
            const double takings = s.total - s.tax;
            gross += takings + s.discount;
            discounts += s.discount;
            tax += s.tax;
            if (s.refunded) {
                refunds += takings;
                continue;
            }
            cogs += s.cost;
            uncosted += s.uncostedLines;
            if (s.channel == QLatin1String("online")) commission += takings * kOnlineCommissionRate;
        }
        const double netSales = cents(gross - discounts);
        const double netRevenue = cents(netSales - refunds);
        cogs = cents(cogs);
        commission = cents(commission);
        const double grossProfit = cents(netRevenue - cogs);
        const double netProfit = cents(grossProfit - commission);
        return envelope(Json{{"query_type", str(channelOf(request))},
                             {"period", range(scope.window.from, scope.window.to)},
                             {"summary",
                              {{"gross_sales", cents(gross)}, {"discounts", cents(discounts)}, {"sales_tax", cents(tax)},
                               {"refunds", cents(refunds)}, {"net_sales", netSales}, {"net_revenue", netRevenue},
                               {"cogs", cogs}, {"gross_profit", grossProfit}, {"operating_expenses", commission},
                               {"net_profit", netProfit}, {"missing_cost_lines", uncosted}}},
                             {"pie",
                              {{"basis", "net_revenue"},
                               {"basis_amount", netRevenue},
                               {"segments", Json::array({{{"key", "cogs"}, {"label", "Cost of goods"}, {"amount", cogs}},
                                                         {{"key", "operating_expenses"}, {"label", "Operating expenses"}, {"amount", commission}},
                                                         {{"key", "net_profit"}, {"label", "Net profit"}, {"amount", netProfit}}})}}}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/orders/stats"), access, [b](const Request &request) {
        QHash<QString, int> counts;
        for (const auto &s : scopeOf(*b, request).current()) ++counts[s.status];
        return envelope(Json{{"pending", counts.value(QStringLiteral("pending"))},
                             {"processing", counts.value(QStringLiteral("processing"))},
                             {"shipped", counts.value(QStringLiteral("shipped"))},
                             {"delivered", counts.value(QStringLiteral("delivered"))},
                             {"cancelled", counts.value(QStringLiteral("cancelled"))}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/orders/recent"), access, [b](const Request &request) {
        const auto sales = salesOf(*b, analyticsStoreOf(request), channelOf(request));
        const int limit = std::clamp(request.queryValue(QStringLiteral("limit")).toInt(), 1, 50);
        const QString mediaBase = product_records::baseOf(request);
        Json out = Json::array();
        for (auto it = sales.rbegin(); it != sales.rend() && int(out.size()) < limit; ++it) {
            const Customer c = customerOf(*b, *it, mediaBase);
            out.push_back({{"_id", str(it->id)},
                           {"order_number", str(it->number)},
                           {"channel", str(it->channel)},
                           {"customer_id", textOrNull(it->customerId)},
                           {"customer_name", str(c.name)},
                           {"customer",
                            {{"name", str(c.name)}, {"phone", str(c.phone)}, {"email", textOrNull(c.email)},
                             {"profile_picture", c.picture}, {"customer_type", str(c.tier)}}},
                           {"total_amount", it->total},
                           {"status", str(it->status)},
                           {"payment_status", str(it->paymentStatus)},
                           {"created_at", str(isoUtc(it->atMs))}});
        }
        return envelope(out);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/orders/pending-action"), access, [b](const Request &request) {
        Json unconfirmed = Json::array(), disputes = Json::array();
        for (const auto &s : salesOf(*b, analyticsStoreOf(request), QStringLiteral("online"))) {
            const auto entry = [&s](const char *type) {
                return Json{{"_id", str(s.id)}, {"type", type}, {"customer_name", str(s.customerName)}, {"total_amount", s.total}};
            };
            if (s.status == QLatin1String("pending")) unconfirmed.push_back(entry("unconfirmed"));
            if (s.disputed) disputes.push_back(entry("dispute_open"));
        }
        return envelope(Json{{"unconfirmed", std::move(unconfirmed)}, {"dispute_open", std::move(disputes)}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/customers/stats"), access, [b](const Request &request) {
        const Scope scope = scopeOf(*b, request, true);
        QSet<QString> before, now, previous, everyone;
        double lifetime = 0;
        for (const auto &s : scope.all) {
            if (s.customerId.isEmpty() || !s.counted || s.refunded) continue;
            everyone.insert(s.customerId);
            lifetime += s.total;
            if (s.atMs < scope.window.from) before.insert(s.customerId);
            if (s.atMs >= scope.window.from && s.atMs < scope.window.to) now.insert(s.customerId);
            if (s.atMs >= scope.window.previousFrom && s.atMs < scope.window.previousTo) previous.insert(s.customerId);
        }
        int returning = 0;
        for (const auto &id : now) returning += before.contains(id) ? 1 : 0;
        int lost = 0;
        for (const auto &id : previous) lost += now.contains(id) ? 0 : 1;
        return envelope(Json{{"new_customers", int(now.size()) - returning},
                             {"returning_customers", returning},
                             {"total", int(now.size())},
                             {"churn_rate", previous.isEmpty() ? 0.0 : lost * 100.0 / previous.size()},
                             {"avg_ltv", everyone.isEmpty() ? 0.0 : lifetime / everyone.size()}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/customers/top"), access, [b](const Request &request) {
        const Scope scope = scopeOf(*b, request, true);
        struct Spend {
            Sale first;  // the customer's first sale of the period: who they are
            double total = 0;
            int orders = 0;
        };
        QHash<QString, Spend> by;
        for (const auto &s : scope.current()) {
            if (s.customerId.isEmpty() || !s.counted || s.refunded) continue;
            auto &spend = by[s.customerId];
            if (spend.orders == 0) spend.first = s;
            spend.total += s.total;
            ++spend.orders;
        }
        QStringList ids = by.keys();
        std::sort(ids.begin(), ids.end(), [&by](const QString &l, const QString &r) {
            return by[l].total != by[r].total ? by[l].total > by[r].total : l < r;
        });
        const int limit = std::clamp(request.queryValue(QStringLiteral("limit")).toInt(), 1, 50);
        const QString mediaBase = product_records::baseOf(request);
        Json top = Json::array();
        for (const auto &id : ids.mid(0, limit)) {
            const Spend &spend = by[id];
            const Customer c = customerOf(*b, spend.first, mediaBase);
            top.push_back({{"customer_id", str(id)}, {"name", str(c.name)}, {"phone", str(c.phone)},
                           {"email", textOrNull(c.email)}, {"profile_picture", c.picture}, {"customer_type", str(c.tier)},
                           {"total_spend", cents(spend.total)}, {"order_count", spend.orders}});
        }
        return envelope(Json{{"top_customers", std::move(top)}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/inventory/stock-level"), access, [b](const Request &request) {
        int total = 0, high = 0, low = 0, out = 0;
        for (const auto &product :
             b->documents().findBy(kAnalyticsProducts, QStringLiteral("store_id"), str(analyticsStoreOf(request)))) {
            int quantity = 0;
            if (product.contains("inventories"))
                for (const auto &inventory : product.at("inventories")) quantity += int(numberIn(inventory, "quantity"));
            ++total;
            if (quantity <= 0) ++out;
            else if (quantity <= 10) ++low;
            else ++high;
        }
        return envelope(Json{{"total_products", total}, {"high_stock", high}, {"low_stock", low}, {"out_of_stock", out}});
    });
}

} // namespace standin
