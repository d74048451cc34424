/*
 * Serves a signed-in user's notifications from the document store: a filtered page, unread counts
 * per group, and two ways to mark them as read. Ownership rests on the session's user id, applied
 * by inboxOf or, for a single notification, by comparing the owner after the lookup. Filtering,
 * sorting and counting run in memory on each request, with nothing kept between calls.
 * Notifications leave through present, which takes out the stored owner and send time fields.
 */
#include "routes/notification_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "store/ids.h"

#include <algorithm>

namespace standin {

namespace {

const QString kCollection = QStringLiteral("notifications");
constexpr int kDefaultLimit = 20;
constexpr int kMaxLimit = 100;

// An absent parameter gives the fallback, but one that is present and empty, zero, negative or too
// large for an int is refused with 422.
int positiveNumber(const Request &request, const QString &name, int fallback) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < 1)
        throw HttpError(422, QStringLiteral("%1 must be a positive whole number").arg(name),
                        QStringLiteral("validation_error"));
    return value;
}

// No value means no filter, which is distinct from false: false lists the unread ones only.
std::optional<bool> readFilter(const Request &request) {
    if (!request.query.hasQueryItem(QStringLiteral("is_read"))) return std::nullopt;
    const auto value = request.queryValue(QStringLiteral("is_read")).trimmed();
    if (value == QLatin1String("true")) return true;
    if (value == QLatin1String("false")) return false;
    throw HttpError(422, QStringLiteral("is_read must be true or false"), QStringLiteral("validation_error"));
}

// The unread-count groups: order and promo types as the client groups them, everything else system.
enum class Group { order, promo, system };

// The prefix test comes first, so a type beginning with "order" counts as an order without being
// listed; an unknown type falls to system.
Group groupOf(const QString &type) {
    static const QStringList orderTypes{QStringLiteral("new_order_seller"), QStringLiteral("order_completed_seller"),
                                        QStringLiteral("pos_sale_completed")};
    static const QStringList promoTypes{QStringLiteral("promo"), QStringLiteral("coupon_expiring"),
                                        QStringLiteral("flash_sale_starting"), QStringLiteral("new_product"),
                                        QStringLiteral("new_product_from_followed_store")};
    if (type.startsWith(QLatin1String("order")) || orderTypes.contains(type)) return Group::order;
    if (promoTypes.contains(type)) return Group::promo;
    return Group::system;
}

// The stored time a notification was sent ("sent_at" of demo data), else its creation time.
QString sentAt(const Json &document) {
    const auto sent = textOf(document, "sent_at");
    return sent.isEmpty() ? textOf(document, "created_at") : sent;
}

// The caller's notifications, newest first.
std::vector<Json> inboxOf(Backend &backend, const QString &userId) {
    auto documents = backend.documents().findBy(kCollection, QStringLiteral("user_id"), str(userId));
    // Compares the times as text, which puts them in time order only while they share one ISO
    // format and zone. Equal times keep the order the store gave them.
    std::stable_sort(documents.begin(), documents.end(),
                     [](const Json &a, const Json &b) { return sentAt(a) > sentAt(b); });
    return documents;
}

// What the client sees: no owner field, the send time as "created_at".
Json present(const Json &document) {
    Json out = document;
    out.erase("user_id");
    out.erase("sent_at");
    out["created_at"] = str(sentAt(document));
    return out;
}

// An unread document adds to total and to exactly one group, so total equals order + promo +
// system.
Json unreadCounts(const std::vector<Json> &inbox) {
    int total = 0, order = 0, promo = 0, system = 0;
    for (const auto &document : inbox) {
        if (boolOf(document, "read")) continue;
        ++total;
        switch (groupOf(textOf(document, "type"))) {
        case Group::order: ++order; break;
        case Group::promo: ++promo; break;
        case Group::system: ++system; break;
        }
    }
    return {{"total", total}, {"order", order}, {"promo", promo}, {"system", system}};
}

} // namespace

void addNotificationRoutes(Router &router, Backend &backend) {
    // The handlers keep this pointer, so `backend` must outlive the router's use of them.
    auto *b = &backend;
    const Access own = Access::of(Caller::session);

    router.add(QStringLiteral("GET"), QStringLiteral("notifications"), own, [b](const Request &request) {
        const int page = positiveNumber(request, QStringLiteral("page"), 1);
        const int limit = std::min(positiveNumber(request, QStringLiteral("limit"), kDefaultLimit), kMaxLimit);
        const auto filter = readFilter(request);
        const auto inbox = inboxOf(*b, request.session.userId);
        // Points into `inbox` rather than copying, so `inbox` must stay unchanged until the page
        // is built.
        std::vector<const Json *> matching;
        for (const auto &document : inbox)
            if (!filter || boolOf(document, "read") == *filter) matching.push_back(&document);
        const int total = int(matching.size());
        Json items = Json::array();
        // Page 3 with limit 20 starts at index 40. The 64-bit type matters because a huge page
        // times the limit would overflow an int; a page past the end gives an empty list.
        const qint64 first = qint64(page - 1) * limit;
        for (qint64 i = first; i < total && i < first + limit; ++i) items.push_back(present(*matching[size_t(i)]));
        // Rounds up: 41 matches at 20 per page give (41 + 19) / 20 = 3 pages, and no matches give
        // 0.
        const int totalPages = (total + limit - 1) / limit;
        // unread_count covers the whole inbox, whatever filter or page was asked for.
        return envelope({{"data", std::move(items)},
                         {"meta", {{"page", page}, {"limit", limit}, {"total", total}, {"total_pages", totalPages}}},
                         {"unread_count", unreadCounts(inbox).at("total")}});
    });

    router.add(QStringLiteral("GET"), QStringLiteral("notifications/unread-count"), own, [b](const Request &request) {
        return envelope(unreadCounts(inboxOf(*b, request.session.userId)));
    });

    router.add(QStringLiteral("PUT"), QStringLiteral("notifications/read-all"), own, [b](const Request &request) {
        // Taken once so that the notifications changed by this call carry the same read_at.
        const auto now = nowIso();
        int changed = 0;
        for (const auto &document : inboxOf(*b, request.session.userId)) {
            if (boolOf(document, "read")) continue;
            b->documents().update(kCollection, textOf(document, "_id"), {{"read", true}, {"read_at", str(now)}});
            ++changed;
        }
        return envelope(Json{{"updated", changed}}, QStringLiteral("All notifications marked as read"));
    });

    router.add(QStringLiteral("PUT"), QStringLiteral("notifications/:id/read"), own, [b](const Request &request) {
        const auto id = request.params.value(QStringLiteral("id"));
        const auto document = b->documents().get(kCollection, id);
        // Another user's notification is answered like a missing one.
        if (!document || textOf(*document, "user_id") != request.session.userId)
            throw HttpError(404, QStringLiteral("No notification with id %1").arg(id), QStringLiteral("not_found"));
        Json current = *document;
        // An already read notification is returned as it is, so repeating the call keeps the first
        // read_at.
        if (!boolOf(current, "read")) {
            current = *b->documents().update(kCollection, id, {{"read", true}, {"read_at", str(nowIso())}});
        }
        return envelope(present(current), QStringLiteral("Notification marked as read"));
    });
}

} // namespace standin
