/*
 * Handles a store's sale orders: reading them, moving them between statuses and recording prints.
 * The session's store and the caller's "order" grant are settled before an order is looked up;
 * single orders are then loaded through ownOrder, which hides those of other stores, and sent out
 * through onWire. Status changes share one path: checkedMove consults the table in orderMoveTo,
 * and only after it returns does updated write the new status. Statuses are written in upper case
 * but compared in lower case, so comparisons go through orderStatusOf.
 */
#include "routes/order_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/order_seed.h"
#include "store/ids.h"
#include "store/upload_store.h"

#include <QMap>

#include <algorithm>

namespace standin {

namespace {

constexpr int kOrderPageDefault = 20;
constexpr int kOrderPageMax = 100;
constexpr size_t kMarkPrintedMax = 200;

const QStringList &orderStatuses() {
    static const QStringList all{QStringLiteral("draft"),      QStringLiteral("approved"),
                                 QStringLiteral("posted"),     QStringLiteral("partially_shipped"),
                                 QStringLiteral("completed"),  QStringLiteral("cancelled")};
    return all;
}

HttpError orderInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

QString orderStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

// One of the "order" actions is enough.
QString requireOrderGrant(Backend &backend, const Request &request, const QStringList &actions) {
    const QString store = orderStoreOf(request);
    // Stops at the first action the user holds in this store. The refusal names only the first
    // action of the list, so its order shows in the error text.
    for (const QString &action : actions)
        if (backend.accounts().hasPermission(request.session.userId, store, QStringLiteral("order"), action)) return store;
    throw HttpError(403, QStringLiteral("Missing permission order %1").arg(actions.first()), QStringLiteral("forbidden"));
}

// The order time of the record: the seed's placing time, else when it was stored.
QString orderedAt(const Json &order) {
    const QString placed = textOf(order, "placed_at");
    return placed.isEmpty() ? textOf(order, "created_at") : placed;
}

// Works on its own copy, so erasing placed_at does not reach the store. The client sees one time,
// created_at, whichever field it came from.
Json onWire(Json order) {
    order["created_at"] = str(orderedAt(order));
    order.erase("placed_at");
    return order;
}

Json ownOrder(Backend &backend, const QString &id, const QString &store) {
    auto order = backend.documents().get(seed::kSaleOrders, id);
    // A missing order and one of another store get the same 404, so the answer does not tell
    // whether the id exists elsewhere.
    if (!order || textOf(*order, "store_id") != store)
        throw HttpError(404, QStringLiteral("Sale order not found"), QStringLiteral("not_found"));
    return *order;
}

QString orderStatusOf(const Json &order) { return textOf(order, "sale_order_status").toLower(); }

// Falls back to the city when the address has no province. Without an address object the result is
// empty, which provinceCounts skips and a province filter does not match.
QString provinceOf(const Json &order) {
    const auto it = order.find("shipping_address");
    if (it == order.end() || !it->is_object()) return {};
    const QString province = textOf(*it, "province");
    return province.isEmpty() ? textOf(*it, "city") : province;
}

int positiveQuery(const Request &request, const QString &name, int fallback) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < 1) throw orderInvalid(QStringLiteral("%1 must be a positive whole number").arg(name));
    return value;
}

// Validates the query before reading the store, then filters, sorts and cuts the page in that
// order, so the total counts all matches and not just the page.
Reply listOrders(Backend &backend, const Request &request) {
    const QString store = requireOrderGrant(backend, request, {QStringLiteral("view")});
    const int page = positiveQuery(request, QStringLiteral("page"), 1);
    const int limit = std::min(positiveQuery(request, QStringLiteral("limit"), kOrderPageDefault), kOrderPageMax);
    // The status is compared, not validated: a misspelt one finds no orders rather than giving a
    // 422.
    const QString status = request.queryValue(QStringLiteral("status")).trimmed().toLower();
    const QString number = request.queryValue(QStringLiteral("order_number")).trimmed();
    const QString province = request.queryValue(QStringLiteral("shipping_province")).trimmed();
    const bool unprinted = request.queryValue(QStringLiteral("unprinted")) == QLatin1String("true");
    // "Draft, cancelled" becomes draft and cancelled: pieces are trimmed and lower-cased to fit
    // orderStatusOf, and empty ones between commas are dropped.
    QStringList excluded;
    for (const QString &s : request.queryValue(QStringLiteral("exclude_statuses")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        excluded << s.trimmed().toLower();
    const QString sortBy = request.queryValue(QStringLiteral("sort_by"));
    if (!sortBy.isEmpty() && sortBy != QLatin1String("created_at"))
        throw orderInvalid(QStringLiteral("sort_by must be created_at"));
    const QString sortOrder = request.queryValue(QStringLiteral("sort_order"));
    if (!sortOrder.isEmpty() && sortOrder != QLatin1String("asc") && sortOrder != QLatin1String("desc"))
        throw orderInvalid(QStringLiteral("sort_order must be asc or desc"));

    std::vector<Json> kept;
    for (auto &order : backend.documents().findBy(seed::kSaleOrders, QStringLiteral("store_id"), str(store))) {
        if (!status.isEmpty() && orderStatusOf(order) != status) continue;
        if (!number.isEmpty() && !textOf(order, "order_number").contains(number, Qt::CaseInsensitive)) continue;
        if (!province.isEmpty() && provinceOf(order).compare(province, Qt::CaseInsensitive) != 0) continue;
        if (unprinted && !textOf(order, "printed_at").isEmpty()) continue;
        if (excluded.contains(orderStatusOf(order))) continue;
        kept.push_back(std::move(order));
    }
    // Newest first unless asc is asked for. Swapping the operands, rather than negating the
    // result, keeps this a strict ordering as std::stable_sort requires; orders with equal times
    // keep the order they were read in.
    const bool ascending = sortOrder == QLatin1String("asc");
    std::stable_sort(kept.begin(), kept.end(), [ascending](const Json &a, const Json &b) {
        return ascending ? orderedAt(a) < orderedAt(b) : orderedAt(b) < orderedAt(a);
    });
    Json items = Json::array();
    // Page 3 with limit 20 starts at 40 and stops before 60; a start past the end leaves the list
    // empty. Both factors are widened first, since a large page times 100 would not fit an int.
    const size_t first = size_t(page - 1) * size_t(limit);
    for (size_t i = first; i < kept.size() && i < first + size_t(limit); ++i) {
        // Rows of the list leave the lines out; the detail carries them.
        Json row = onWire(kept.at(i));
        row.erase("lines");
        items.push_back(std::move(row));
    }
    return pageEnvelope(std::move(items), page, limit, int(kept.size()));
}

Reply provinceCounts(Backend &backend, const Request &request) {
    const QString store = requireOrderGrant(backend, request, {QStringLiteral("view")});
    // QMap keeps its keys sorted, so the rows come out ordered by province. Orders with neither
    // province nor city are left out, so the counts may add up to less than the number of orders.
    QMap<QString, int> counts;
    for (const auto &order : backend.documents().findBy(seed::kSaleOrders, QStringLiteral("store_id"), str(store)))
        if (const QString province = provinceOf(order); !province.isEmpty()) ++counts[province];
    Json rows = Json::array();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        rows.push_back({{"province", str(it.key())}, {"count", it.value()}});
    return envelope(rows);
}

// Callers check ownership and status beforehand; this step only writes. The 404 covers an order
// that is gone by the time of the write.
Json updated(Backend &backend, const QString &id, const Json &fields) {
    auto order = backend.documents().update(seed::kSaleOrders, id, fields);
    if (!order) throw HttpError(404, QStringLiteral("Sale order not found"), QStringLiteral("not_found"));
    return onWire(*order);
}

// The moves an order may make: for each target, the statuses it may come from and the "order"
// actions that allow it (one of them is enough).
struct OrderMove {
    // Lower case, to match what orderStatusOf and the callers pass. The table has no draft target,
    // so no move leads back to draft.
    const char *target;
    QStringList from;
    QStringList actions;
};

// Returns a reference into the static table, which lives until the program ends, so callers may
// hold on to it. A target without a row is a 422.
const OrderMove &orderMoveTo(const QString &target) {
    static const std::vector<OrderMove> moves{
        {"approved", {QStringLiteral("draft")}, {QStringLiteral("process")}},
        {"posted", {QStringLiteral("approved")}, {QStringLiteral("process"), QStringLiteral("manage")}},
        {"partially_shipped", {QStringLiteral("approved"), QStringLiteral("posted")},
         {QStringLiteral("process"), QStringLiteral("manage")}},
        {"completed", {QStringLiteral("approved"), QStringLiteral("posted"), QStringLiteral("partially_shipped")},
         {QStringLiteral("manage")}},
        {"cancelled",
         {QStringLiteral("draft"), QStringLiteral("approved"), QStringLiteral("posted"), QStringLiteral("partially_shipped")},
         {QStringLiteral("cancel")}},
    };
    for (const auto &move : moves)
        if (target == QLatin1String(move.target)) return move;
    throw orderInvalid(QStringLiteral("%1 is not a status an order moves to").arg(target));
}

// The caller's right for the target first, then whether the order may make the move: the store and
// the order as they are after both checks.
std::pair<QString, Json> checkedMove(Backend &backend, const Request &request, const QString &target) {
    // The order of these steps sets the answer: unknown target 422, missing right 403, unknown
    // order 404, disallowed move 409. An attempt to cancel a completed order fails at the last
    // step, because completed is in no `from` list.
    const OrderMove &move = orderMoveTo(target);
    const QString store = requireOrderGrant(backend, request, move.actions);
    Json order = ownOrder(backend, request.params.value(QStringLiteral("id")), store);
    const QString current = orderStatusOf(order);
    if (!move.from.contains(current))
        throw HttpError(409, QStringLiteral("An order that is %1 cannot become %2").arg(current, target),
                        QStringLiteral("invalid_status"));
    return {store, std::move(order)};
}

Reply confirmOrder(Backend &backend, const Request &request) {
    // The returned pair is not needed; the call is here for the checks it throws from.
    checkedMove(backend, request, QStringLiteral("approved"));
    return envelope(updated(backend, request.params.value(QStringLiteral("id")), {{"sale_order_status", "APPROVED"}}),
                    QStringLiteral("Order confirmed"));
}

Reply moveOrder(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    const QString status = requireText(body, "status").toLower();
    // Draft is no target, and cancelling has its own route, which also records a reason. Cancelled
    // has to be turned away by name here because the move table does know it.
    if (!orderStatuses().contains(status) || status == QLatin1String("draft") || status == QLatin1String("cancelled"))
        throw orderInvalid(QStringLiteral("status must be approved, posted, partially_shipped or completed"));
    const auto [store, order] = checkedMove(backend, request, status);
    Json fields{{"sale_order_status", str(status.toUpper())}};
    // Absent and null both leave the stored images alone. A list is added to them, not put in
    // their place.
    if (const auto it = body.find("shipping_images"); it != body.end() && !it->is_null()) {
        if (!it->is_array() || std::any_of(it->begin(), it->end(), [](const Json &v) { return !v.is_string(); }))
            throw orderInvalid(QStringLiteral("shipping_images must be a list of texts"));
        // A stored value that is not a list, such as null, counts as no images.
        Json images = order.value("shipping_images", Json::array());
        if (!images.is_array()) images = Json::array();
        // Addresses already on the order are handed to the check as `held`. New entries are
        // checked under their own names, such as shipping_images[0], so an error can point at the
        // entry.
        QStringList held;
        for (const auto &image : images)
            if (image.is_string()) held << qstr(image.get<std::string>());
        for (std::size_t i = 0; i < it->size(); ++i)
            uploads::requireOwnAddress(backend, uploads::uploaderOf(request), product_records::baseOf(request),
                                       QStringLiteral("shipping_images[%1]").arg(i), qstr(it->at(i).get<std::string>()), held);
        // Runs after the whole list has been checked. With 2 images stored and 3 sent, the order
        // ends up with 5.
        for (const auto &image : *it) images.push_back(image);
        fields["shipping_images"] = std::move(images);
    }
    return envelope(updated(backend, request.params.value(QStringLiteral("id")), fields), QStringLiteral("Order status updated"));
}

Reply cancelOrder(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    const auto reason = optionalText(body, "reason");
    // Nothing is written until the move is allowed: a draft can be cancelled, while a completed
    // order answers 409.
    checkedMove(backend, request, QStringLiteral("cancelled"));
    return envelope(updated(backend, request.params.value(QStringLiteral("id")),
                            {{"sale_order_status", "CANCELLED"},
                             {"cancel_reason", textOrNull(reason.value_or(QString()))},
                             {"restocked", boolOf(body, "restock")}}),
                    QStringLiteral("Order cancelled"));
}

Reply markPrinted(Backend &backend, const Request &request) {
    // Marking has no status rule: an order of the store may be marked in whatever state it is, and
    // marking it again replaces printed_at with the new time.
    const QString store = requireOrderGrant(backend, request, {QStringLiteral("process"), QStringLiteral("manage")});
    const Json body = request.jsonBody();
    const auto it = body.find("order_ids");
    if (it == body.end() || !it->is_array() || it->empty() ||
        std::any_of(it->begin(), it->end(), [](const Json &v) { return !v.is_string(); }))
        throw orderInvalid(QStringLiteral("order_ids must be a non-empty list of ids"));
    if (it->size() > kMarkPrintedMax) throw orderInvalid(QStringLiteral("order_ids takes at most 200 ids"));
    // Every id must be an order of the store before any is marked.
    QStringList ids;
    for (const auto &value : *it) {
        const QString id = qstr(value.get<std::string>());
        ownOrder(backend, id, store);
        ids << id;
    }
    const QString now = nowIso();
    for (const QString &id : ids) backend.documents().update(seed::kSaleOrders, id, {{"printed_at", str(now)}});
    return envelope({{"marked", ids.size()}}, QStringLiteral("Orders marked printed"));
}

} // namespace

void addOrderRoutes(Router &router, Backend &backend) {
    // Handlers run after this function has returned, so they capture this pointer by value;
    // capturing the local `b` by reference would leave them dangling.
    auto *b = &backend;
    const Access session = Access::of(Caller::session);
    router.add(QStringLiteral("GET"), QStringLiteral("sale-orders"), session,
               [b](const Request &r) { return listOrders(*b, r); });
    // A request for this path also fits the pattern sale-orders/:id. The fixed path is registered
    // first; keep that order unless the router is known to prefer fixed segments.
    router.add(QStringLiteral("GET"), QStringLiteral("sale-orders/shipping-provinces"), session,
               [b](const Request &r) { return provinceCounts(*b, r); });
    router.add(QStringLiteral("GET"), QStringLiteral("sale-orders/:id"), session, [b](const Request &r) {
        const QString store = requireOrderGrant(*b, r, {QStringLiteral("view")});
        return envelope(onWire(ownOrder(*b, r.params.value(QStringLiteral("id")), store)));
    });
    router.add(QStringLiteral("PATCH"), QStringLiteral("sale-orders/:id/confirm"), session,
               [b](const Request &r) { return confirmOrder(*b, r); });
    router.add(QStringLiteral("PATCH"), QStringLiteral("sale-orders/:id/status"), session,
               [b](const Request &r) { return moveOrder(*b, r); });
    router.add(QStringLiteral("POST"), QStringLiteral("sale-orders/:id/cancel"), session,
               [b](const Request &r) { return cancelOrder(*b, r); });
    router.add(QStringLiteral("POST"), QStringLiteral("sale-orders/mark-printed"), session,
               [b](const Request &r) { return markPrinted(*b, r); });
}

} // namespace standin
