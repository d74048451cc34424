/*
 * Serves the store's analytics figures from a keyed cache, or from the API when the cache has no
 * fresh answer. Each getter packs a cache key, a lifetime, a path and a query into a Read, picks a
 * converter from JSON to the domain entity and passes both to read(). There the scope check,
 * lookup, request, conversion and storing happen, in that order. A response without data reaches
 * the caller as zeros or an empty list, so it looks the same as a store without activity.
 */
#include "feature/store_analytics/data/store_analytics_repository_impl.h"

#include "core/network/api_client.h"
#include "core/utils/date_helpers.h"
#include "feature/store_analytics/data/store_analytics_models.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace store_analytics {

using namespace std::chrono_literals;

// The getters fill this by position, so a new field belongs at the end; one put in the middle
// would shift the values after it.
struct StoreAnalyticsRepositoryImpl::Read {
    // Holds every getter argument except forceRefresh, since two reads that differ in an argument
    // must not share an answer.
    QString key;
    std::chrono::seconds lifetime;
    bool forceRefresh = false;
    QString path;
    QueryParams query;
    // When true, a response without data is remembered as the fallback for the full lifetime, so
    // the request is not repeated until that lapses or a refresh is forced.
    bool storeFallback = true;
};

namespace {

// Worked out anew for each request, so a changed offset is picked up by the next one sent.
QPair<QString, QString> tzParam() { return {QStringLiteral("tz"), currentTzOffset()}; }

// "period", "query_type", "tz": the query of most reads.
QueryParams periodQuery(const QString &period, SalesQueryType queryType) {
    return {{QStringLiteral("period"), period}, {QStringLiteral("query_type"), salesQueryTypeWireValue(queryType)},
            tzParam()};
}

// The prefix brings its own colon and keeps the reads apart in the one cache: "revenue:" with
// period "7d" and online sales gives "revenue:7d:online".
QString periodKey(const char *prefix, const QString &period, SalesQueryType queryType) {
    return QLatin1String(prefix) + period + u':' + salesQueryTypeWireValue(queryType);
}

// Entity is deduced from the model's toEntity() and has to match the T given to read(). Models
// derived from their entity are sliced here, so fields known only to the wire never enter the
// cache.
template <class Model, class Entity = decltype(std::declval<Model>().toEntity())>
std::function<Entity(const Json &)> entityOf() {
    return [](const Json &data) { return Model::fromJson(data).toEntity(); };
}

} // namespace

StoreAnalyticsRepositoryImpl::StoreAnalyticsRepositoryImpl(std::shared_ptr<ApiClient> api,
                                                           std::shared_ptr<StoreAnalyticsTtlCache> cache,
                                                           std::function<QString()> scope)
    : api_(std::move(api)), cache_(std::move(cache)), scope_(std::move(scope)) {}

// The parameters are taken by value because they must live in the coroutine frame until the answer
// arrives, long after the getter has returned.
template <class T>
QCoro::Task<T> StoreAnalyticsRepositoryImpl::read(Read how, std::function<T(const Json &)> convert, T fallback) {
    // Local copies keep the cache and the client alive across the suspension; no member is touched
    // after the co_await, so the coroutine does not need the repository to outlive it.
    auto cache = cache_;
    auto api = api_;
    auto scopeOf = scope_;
    // Must come before the lookup: useScope() drops the answers of another user or store, which
    // could otherwise be returned under the same key. Without a scope function the cache is never
    // emptied this way.
    const QString scope = scopeOf ? scopeOf() : QString();
    if (scopeOf) cache->useScope(scope);
    // A forced refresh skips only the lookup; its result is still stored below and replaces the
    // older entry.
    if (!how.forceRefresh) {
        if (auto hit = cache->template get<T>(how.key)) co_return *hit;
    }
    auto call = api->get(how.path, {.query = how.query});
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<T>(raw, convert);
    // Another sign-in or store choice while the answer travelled: it belongs to the old scope and
    // must not be kept among the new one's answers.
    const bool sameScope = !scopeOf || scopeOf() == scope;
    // The fallback is returned even if the scope has changed; only storing it depends on the scope
    // and on storeFallback.
    if (!response.data) {
        if (how.storeFallback && sameScope) cache->set(how.key, fallback, how.lifetime);
        co_return fallback;
    }
    // The lifetime starts when the answer is stored, not when the request was sent, so a slow
    // request does not shorten it.
    if (sameScope) cache->set(how.key, *response.data, how.lifetime);
    co_return *response.data;
}

QCoro::Task<SummaryCard> StoreAnalyticsRepositoryImpl::getSummaryCards(QString period, SalesQueryType queryType,
                                                                       bool forceRefresh) {
    return read<SummaryCard>({periodKey("summary_cards:", period, queryType), 120s, forceRefresh,
                              QStringLiteral("stores/overview/summary-cards"), periodQuery(period, queryType)},
                             entityOf<SummaryCardModel>(), {});
}

// A response without data gives zero changes and empty range bounds, so hasPreviousRange() is
// false on the result.
QCoro::Task<PeriodComparison> StoreAnalyticsRepositoryImpl::getComparison(QString period, SalesQueryType queryType,
                                                                          bool forceRefresh) {
    return read<PeriodComparison>({periodKey("comparison:", period, queryType), 120s, forceRefresh,
                                   QStringLiteral("stores/overview/comparison"), periodQuery(period, queryType)},
                                  entityOf<ComparisonDataModel>(), {});
}

QCoro::Task<QList<RevenuePoint>> StoreAnalyticsRepositoryImpl::getRevenue(QString period, SalesQueryType queryType,
                                                                          bool forceRefresh) {
    // Keeps the points in the order of the wire and drops the groupBy value that comes with them.
    const auto points = [](const Json &data) {
        QList<RevenuePoint> out;
        for (const auto &point : RevenueDataModel::fromJson(data).data) out.append(point.toEntity());
        return out;
    };
    return read<QList<RevenuePoint>>({periodKey("revenue:", period, queryType), 300s, forceRefresh,
                                      QStringLiteral("stores/revenue"), periodQuery(period, queryType)},
                                     points, {});
}

// Takes no period, so the key varies by sales type alone; its 900 seconds are the longest lifetime
// among these reads.
QCoro::Task<RevenueForecast> StoreAnalyticsRepositoryImpl::getRevenueForecast(SalesQueryType queryType,
                                                                              bool forceRefresh) {
    return read<RevenueForecast>(
        {QStringLiteral("revenue_forecast:") + salesQueryTypeWireValue(queryType), 900s, forceRefresh,
         QStringLiteral("stores/revenue/forecast"),
         {{QStringLiteral("query_type"), salesQueryTypeWireValue(queryType)}, tzParam()}},
        entityOf<RevenueForecastModel>(), {});
}

QCoro::Task<RevenueBreakdown> StoreAnalyticsRepositoryImpl::getRevenueBreakdown(QString period,
                                                                                SalesQueryType queryType,
                                                                                bool forceRefresh) {
    return read<RevenueBreakdown>({periodKey("revenue_breakdown:", period, queryType), 300s, forceRefresh,
                                   QStringLiteral("stores/revenue/breakdown"), periodQuery(period, queryType)},
                                  entityOf<RevenueBreakdownModel>(), {});
}

QCoro::Task<ProfitAndLoss> StoreAnalyticsRepositoryImpl::getProfitAndLoss(QString period, SalesQueryType queryType,
                                                                          bool forceRefresh) {
    return read<ProfitAndLoss>({periodKey("profit_and_loss:", period, queryType), 120s, forceRefresh,
                                QStringLiteral("stores/profit-and-loss"), periodQuery(period, queryType)},
                               entityOf<ProfitAndLossModel>(), {});
}

QCoro::Task<OrderStatusStats> StoreAnalyticsRepositoryImpl::getOrderStats(QString period, SalesQueryType queryType,
                                                                          bool forceRefresh) {
    return read<OrderStatusStats>({periodKey("order_stats:", period, queryType), 120s, forceRefresh,
                                   QStringLiteral("stores/orders/stats"), periodQuery(period, queryType)},
                                  entityOf<OrderStatusStatsModel>(), {});
}

QCoro::Task<QList<RecentOrderItem>> StoreAnalyticsRepositoryImpl::getRecentOrders(int limit, SalesQueryType queryType,
                                                                                  bool forceRefresh) {
    const auto orders = [](const Json &data) {
        // Checked before the loop because iterating a JSON object would walk its member values as
        // if they were orders.
        if (!data.is_array()) throw JsonReadError(QStringLiteral("recent orders must be a list"));
        QList<RecentOrderItem> out;
        // Items that are not objects are skipped, so one stray entry does not cost the whole list.
        // An order without a creation time gets the time of this conversion, and a cached answer
        // keeps it until it is read anew.
        for (const auto &item : data)
            if (item.is_object()) out.append(RecentOrderItemModel::fromJson(item).toEntity());
        return out;
    };
    // Ten online orders are kept under "recent_orders:10:online", apart from a list of any other
    // length.
    return read<QList<RecentOrderItem>>(
        {QStringLiteral("recent_orders:%1:").arg(limit) + salesQueryTypeWireValue(queryType), 30s, forceRefresh,
         QStringLiteral("stores/orders/recent"),
         {{QStringLiteral("limit"), QString::number(limit)},
          {QStringLiteral("query_type"), salesQueryTypeWireValue(queryType)}}},
        orders, {});
}

QCoro::Task<QList<PendingActionOrder>> StoreAnalyticsRepositoryImpl::getPendingActionOrders(bool forceRefresh) {
    const auto pending = [](const Json &data) {
        const auto model = PendingActionDataModel::fromJson(data);
        QList<PendingActionOrder> out;
        // Copies each entry so that its type can be set from the list it came in, whatever the
        // wire said. Unconfirmed orders come first, then open disputes.
        for (auto entry : model.unconfirmed) {
            entry.type = QStringLiteral("unconfirmed");
            out.append(entry.toEntity());
        }
        for (auto entry : model.disputeOpen) {
            entry.type = QStringLiteral("dispute_open");
            out.append(entry.toEntity());
        }
        return out;
    };
    // The closing false is storeFallback: an empty list caused by a missing answer is not kept, so
    // the next read asks again instead of reporting no waiting orders for 30 seconds.
    return read<QList<PendingActionOrder>>({QStringLiteral("pending_action_orders"), 30s, forceRefresh,
                                            QStringLiteral("stores/orders/pending-action"), {}, false},
                                           pending, {});
}

QCoro::Task<CustomerStats> StoreAnalyticsRepositoryImpl::getCustomerStats(QString period, bool forceRefresh) {
    return read<CustomerStats>({QStringLiteral("customer_stats:") + period, 120s, forceRefresh,
                                QStringLiteral("stores/customers/stats"), {{QStringLiteral("period"), period}, tzParam()}},
                               entityOf<CustomerStatsModel>(), {});
}

QCoro::Task<QList<TopCustomer>> StoreAnalyticsRepositoryImpl::getTopCustomers(QString period, bool forceRefresh) {
    const auto customers = [](const Json &data) {
        QList<TopCustomer> out;
        for (const auto &customer : TopCustomersDataModel::fromJson(data).topCustomers) out.append(customer.toEntity());
        return out;
    };
    // The limit of 5 stands in both the key and the query; change the two together, or lists of
    // different lengths would share an entry.
    return read<QList<TopCustomer>>(
        {QStringLiteral("top_customers:") + period + QStringLiteral(":5"), 120s, forceRefresh,
         QStringLiteral("stores/customers/top"),
         {{QStringLiteral("period"), period}, {QStringLiteral("limit"), QStringLiteral("5")}, tzParam()}},
        customers, {});
}

// Has no arguments besides the refresh flag, so a constant key is enough.
QCoro::Task<StockLevel> StoreAnalyticsRepositoryImpl::getInventoryStockLevel(bool forceRefresh) {
    return read<StockLevel>({QStringLiteral("inventory_stock_level"), 120s, forceRefresh,
                             QStringLiteral("stores/inventory/stock-level"), {}},
                            entityOf<StockLevelModel>(), {});
}

} // namespace store_analytics
