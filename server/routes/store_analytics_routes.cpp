/*
 * Answers the store dashboard's requests for income, orders, customers and stock. Most handlers
 * build a Scope, which holds the sales of the session's store and channel with a time window in
 * the caller's zone, and then reduce slices of it to figures. The routes for recent orders and
 * pending actions read the sales directly without a period, and the stock route reads products
 * instead. Figures are computed anew from the records on each request, and nothing is written.
 * Income figures leave out sales that are not counted or were refunded, so numbers from different
 * routes can be compared.
 */
#include "routes/store_analytics_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "routes/sales_ledger.h"
#include "seed/order_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace standin {

namespace store_analytics_routes_detail {

using sales_ledger::between;
using sales_ledger::cents;
using sales_ledger::numberIn;
using sales_ledger::Sale;
using sales_ledger::salesOf;
using sales_ledger::zoneOf;

const QString kAnalyticsProducts = QStringLiteral("pos_products");
const QString kAnalyticsPosCustomers = QStringLiteral("pos_customers");
// A fixed 24 hours, used for the forecast's rolling 30 days. The period windows step by calendar
// days instead, which can be longer or shorter.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// The store comes from the session and not from a query value, so a request cannot name another
// store. Without a selected store the reply is 403.
QString analyticsStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

// [from, to) of a period and of the one before it, in whole days of the caller's zone.
struct Window {
    qint64 from = 0;
    qint64 to = 0;
    qint64 previousFrom = 0;
    qint64 previousTo = 0;
    // A value of 1 also makes the revenue route group by hour instead of by day.
    int days = 1;
    QTimeZone zone = QTimeZone::utc();
};

// "today" is the day the request is made on in its zone, whatever the latest sale's day.
Window windowOf(const Request &request, qint64 nowMs) {
    Window w;
    w.zone = zoneOf(request);
    const QString period = request.queryValue(QStringLiteral("period"));
    QDate last = QDateTime::fromMSecsSinceEpoch(nowMs, w.zone).date();
    // A missing period means today. "yesterday" stays one day long and just moves the last day
    // back; the longer periods end with today, including its hours still to come.
    if (period == QLatin1String("today") || period.isEmpty()) w.days = 1;
    else if (period == QLatin1String("yesterday")) last = last.addDays(-1);
    else if (period == QLatin1String("7d")) w.days = 7;
    else if (period == QLatin1String("30d")) w.days = 30;
    else throw HttpError(422, QStringLiteral("period must be today, yesterday, 7d or 30d"), QStringLiteral("validation_error"));
    // Takes the first moment of the day in the zone and not a multiple of 24 hours, so the bounds
    // stay on day starts when the clocks change.
    const auto startOf = [&w](QDate day) { return day.startOfDay(w.zone).toMSecsSinceEpoch(); };
    w.to = startOf(last.addDays(1));
    // With 7d on the 20th, the window runs from the start of the 14th to the start of the 21st,
    // and the previous one from the start of the 7th to the start of the 14th. The two touch
    // without a gap or an overlap.
    w.from = startOf(last.addDays(1 - w.days));
    w.previousTo = w.from;
    w.previousFrom = startOf(last.addDays(1 - 2 * w.days));
    return w;
}

// "orders" leaves the refunded ones out, and they are kept apart in "refunded". A rate over both
// must therefore add them up. The average is 0 when there are no orders, which avoids a division
// by zero.
struct Figures {
    double income = 0;
    int orders = 0;
    int refunded = 0;
    double aov() const { return orders ? income / orders : 0.0; }
};

// Sales of 40 and 60 plus a refunded one of 25 give income 100, orders 2 and refunded 1. A sale
// that is not counted is left out of the refunds too, as that test comes first.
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

// From 120 to 150 is 25. With nothing before, growth has no finite value, so a positive figure
// reads as 100 and zero as 0.
double pct(double current, double previous) {
    if (previous != 0) return (current - previous) / previous * 100.0;
    return current > 0 ? 100.0 : 0.0;
}

Json block(const Figures &f) { return {{"income", f.income}, {"orders", f.orders}, {"avg_order_value", f.aov()}}; }
// Windows exclude their end, while the reply names the last moment included: one millisecond
// earlier, so the printed end still falls on the window's last day in its zone.
Json range(qint64 from, qint64 to) { return {{"from", str(isoUtc(from))}, {"to", str(isoUtc(to - 1))}}; }

QString channelOf(const Request &request) {
    const QString channel = request.queryValue(QStringLiteral("query_type"));
    return channel.isEmpty() ? QStringLiteral("all") : channel;
}

// The sales of the caller's store and channel, and the period window over them.
struct Scope {
    // Holds the whole history and not just the window, because the previous period, the forecast
    // and the customer figures look outside it. current() and previous() filter it anew on each
    // call and return copies.
    std::vector<Sale> all;
    Window window;
    std::vector<Sale> current() const { return between(all, window.from, window.to); }
    std::vector<Sale> previous() const { return between(all, window.previousFrom, window.previousTo); }
};

// everyChannel makes the customer routes ignore query_type, so a buyer's online and counter sales
// are taken together. The window uses the backend's clock, so "today" follows that clock and not
// the system's.
Scope scopeOf(Backend &backend, const Request &request, bool everyChannel = false) {
    Scope scope;
    scope.all = salesOf(backend, analyticsStoreOf(request), everyChannel ? QStringLiteral("all") : channelOf(request));
    scope.window = windowOf(request, backend.clockMs());
    return scope;
}

// The caller picks the grouping field by member pointer. Card sales of 10 and 15 and a cash sale
// of 8 give card 25 over 2 orders and cash 8 over 1. The map keeps its keys sorted, so the slices
// come in a stable order. The skipped sales are the ones figuresOf leaves out of income.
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

// The name and phone noted on the sale win, and the customer record fills them in just when they
// are empty. E-mail, tier and picture come from the record alone. A sale without a customer id, or
// whose record is gone, keeps what the sale holds, with the tier "normal".
Customer customerOf(Backend &backend, const Sale &sale, const QString &mediaBase) {
    Customer c{sale.customerName, sale.customerPhone, {}, QStringLiteral("normal"), nullptr};
    if (sale.customerId.isEmpty()) return c;
    // The channel decides both which collection the id belongs to and which field holds the tier,
    // so the two choices must change together.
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
    // The handlers copy this pointer, so the backend has to live at least as long as the router
    // that holds them.
    auto *b = &backend;
    const Access access = sales_ledger::figuresAccess();

    router.add(QStringLiteral("GET"), QStringLiteral("stores/overview/summary-cards"), access, [b](const Request &request) {
        const Scope scope = scopeOf(*b, request);
        const Figures f = figuresOf(scope.current());
        // The rate is taken over paid and refunded orders together: 18 orders and 2 refunds give
        // 10 percent. With neither, it is 0.
        const int all = f.orders + f.refunded;
        return envelope(Json{{"income", f.income},
                             {"orders", f.orders},
                             {"avg_order_value", f.aov()},
                             {"refund_rate", all ? f.refunded * 100.0 / all : 0.0}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/overview/comparison"), access, [b](const Request &request) {
        // Both halves come from one Scope, so they share one reading of the clock and one list of
        // sales, and the periods in the reply are exactly the ones summed.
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
        // The loop moves on through "next" at its end. A point is added for each step even without
        // sales, so hours of today still to come appear with revenue 0. Hours advance in real
        // time, so a 23-hour day gives 23 points.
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
        // The 30 days end where the chosen period ends: "yesterday" moves them back by one day,
        // while 7d and 30d give the same forecast as today.
        const qint64 to = scope.window.to;
        const auto last30 = between(scope.all, to - 30 * kDayMs, to);
        QSet<qint64> days;
        // Numbers the days as 24-hour blocks counted from the start of the 30 days: a sale 36
        // hours before the end lies 28.5 days in and falls into block 28. The set counts each
        // block once, however many sales it has.
        for (const auto &s : last30)
            if (s.counted && !s.refunded) days.insert((s.atMs - (to - 30 * kDayMs)) / kDayMs);
        // Divides by 30 even when fewer days had sales, so quiet days lower the forecast. An
        // income of 600 gives 20 a day, hence 140 for 7 days and 600 for 30.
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
        const auto statement = sales_ledger::statementOf(scope.current());
        return envelope(Json{{"query_type", str(channelOf(request))},
                             {"period", range(scope.window.from, scope.window.to)},
                             {"summary", statement.toJson()},
                             {"pie", statement.pie()}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/orders/stats"), access, [b](const Request &request) {
        QHash<QString, int> counts;
        // Counts each sale of the period by its status, including refunded and uncounted ones,
        // unlike the income figures. A status outside the five below is tallied but not reported,
        // and one without sales reads as 0.
        for (const auto &s : scopeOf(*b, request).current()) ++counts[s.status];
        return envelope(Json{{"pending", counts.value(QStringLiteral("pending"))},
                             {"processing", counts.value(QStringLiteral("processing"))},
                             {"shipped", counts.value(QStringLiteral("shipped"))},
                             {"delivered", counts.value(QStringLiteral("delivered"))},
                             {"cancelled", counts.value(QStringLiteral("cancelled"))}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("stores/orders/recent"), access, [b](const Request &request) {
        const auto sales = salesOf(*b, analyticsStoreOf(request), channelOf(request));
        // A missing or unreadable limit reads as 0 and is raised to 1; 200 is lowered to 50.
        const int limit = std::clamp(request.queryValue(QStringLiteral("limit")).toInt(), 1, 50);
        const QString mediaBase = product_records::baseOf(request);
        Json out = Json::array();
        // Walks from the back, so the newest come first as long as salesOf returns the oldest
        // first. Stopping at the limit also saves the customer lookups for the rest.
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
        // Online sales of any age, whatever period or query_type is asked for. The two tests are
        // independent, so a pending sale with an open dispute is in both lists.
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
            // "before" reaches back over the whole history, while "previous" covers just the
            // period ahead of the window. Returning buyers are measured against the first and
            // churn against the second.
            if (s.atMs < scope.window.from) before.insert(s.customerId);
            if (s.atMs >= scope.window.from && s.atMs < scope.window.to) now.insert(s.customerId);
            if (s.atMs >= scope.window.previousFrom && s.atMs < scope.window.previousTo) previous.insert(s.customerId);
        }
        int returning = 0;
        // With A, B and C buying now, and B and D in the previous period, B is returning if A and
        // C never bought earlier. That gives 2 new and 1 returning, and losing D of the two gives
        // a churn rate of 50.
        for (const auto &id : now) returning += before.contains(id) ? 1 : 0;
        int lost = 0;
        for (const auto &id : previous) lost += now.contains(id) ? 0 : 1;
        // The average lifetime value is taken over the full history, so it does not change with
        // the period.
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
            // A new entry starts with orders at 0, so this keeps the first sale met. It must run
            // before the counter goes up.
            if (spend.orders == 0) spend.first = s;
            spend.total += s.total;
            ++spend.orders;
        }
        QStringList ids = by.keys();
        // The hash returns its keys in no fixed order, so equal totals are ordered by id to keep
        // the answer the same between requests. The lookups insert nothing, as the ids are the
        // hash's own keys.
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
            // Stock is summed over the product's inventories before it is graded: 4 and 7 make 11,
            // which is high, though each alone would be low. A product without inventories stays
            // at 0 and counts as out of stock.
            if (product.contains("inventories"))
                for (const auto &inventory : product.at("inventories")) quantity += int(numberIn(inventory, "quantity"));
            ++total;
            // Zero or less is out, 1 to 10 is low and 11 upwards is high. The branches exclude
            // each other, so the three counts add up to the total.
            if (quantity <= 0) ++out;
            else if (quantity <= 10) ++low;
            else ++high;
        }
        return envelope(Json{{"total_products", total}, {"high_stock", high}, {"low_stock", low}, {"out_of_stock", out}});
    });
}

} // namespace standin
