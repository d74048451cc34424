/*
 * Keeps the route table: add() stores each route with its checks wrapped around the handler, and
 * find() picks the route for a method and path. What a route needs is settled from its pattern
 * when it is added, while the store's state is read from the documents at each call, so a
 * suspension takes effect on the next request. Access maps a method to the grant it needs; find()
 * itself does not look at grants.
 */
#include "routes/router.h"

#include "routes/platform_admin.h"
#include "seed/store_plan_seed.h"
#include "store/document_store.h"
#include "store/json_text.h"

namespace standin {

namespace {

// A suspended store, by the administrator's store status or its plan's suspension, changes
// nothing through its staff; reading stays open, so the seller can see why.
void refuseSuspendedStoreWrite(const DocumentStore &documents, const Request &request) {
    // Without a signed-in session and its store there is nothing to look up, so the request passes
    // on.
    if (!request.signedIn || request.session.storeId.isEmpty()) return;
    if (request.method == QLatin1String("GET") || request.method == QLatin1String("HEAD")) return;
    const auto store = documents.get(QStringLiteral("stores"), request.session.storeId);
    const bool byStatus = store && textOf(*store, "status") == QLatin1String("suspended");
    QString reason;
    bool byPlan = false;
    for (const auto &subscription : documents.findBy(seed::kStoreSubscriptions, QStringLiteral("store_id"), str(request.session.storeId)))
        if (boolOf(subscription, "suspended")) {
            // One suspended subscription is enough. The reason can come only from the plan; a
            // store suspended by its status alone gets the general message.
            byPlan = true;
            reason = textOf(subscription, "suspended_reason").trimmed();
        }
    if (!byStatus && !byPlan) return;
    throw HttpError(403,
                    reason.isEmpty() ? QStringLiteral("This store is suspended; nothing can be changed until it is reactivated")
                                     : QStringLiteral("This store is suspended: %1").arg(reason),
                    QStringLiteral("store_suspended"));
}

// An inactive store takes no sale at its counter until it is set active again; its staff still
// sign in, read and put things in order.
bool isCounterSale(const QString &method, const QStringList &segments) {
    // Compares the whole pattern, so a longer path below "pos/sales" does not count as a sale.
    return method == QLatin1String("POST") && segments == QStringList{QStringLiteral("pos"), QStringLiteral("sales")};
}

void refuseInactiveStoreSale(const DocumentStore &documents, const Request &request) {
    if (!request.signedIn || request.session.storeId.isEmpty()) return;
    const auto store = documents.get(QStringLiteral("stores"), request.session.storeId);
    if (store && textOf(*store, "status") == QLatin1String("inactive"))
        throw HttpError(403, QStringLiteral("This store is inactive; it takes no sales until it is set active again"),
                        QStringLiteral("store_inactive"));
}

// Signing in and out and the password check stay open to a suspended store's staff.
bool answersSuspendedStores(const QStringList &segments) {
    return !segments.isEmpty() && segments.front() == QLatin1String("auth");
}

} // namespace

// Whatever is not named here, DELETE included, needs the `remove` grant. The reference points into
// this Access and lives no longer than it does.
const Permission &Access::forMethod(const QString &method) const {
    if (method == QLatin1String("GET") || method == QLatin1String("HEAD")) return read;
    if (method == QLatin1String("POST")) return create;
    if (method == QLatin1String("PUT") || method == QLatin1String("PATCH")) return update;
    return remove;
}

Access Access::of(Caller caller) {
    Access access;
    access.caller = caller;
    return access;
}

Access Access::viewManage(const QString &resource) {
    const Permission manage{resource, QStringLiteral("manage")};
    return {Caller::session, {resource, QStringLiteral("view")}, manage, manage, manage};
}

Access Access::crud(const QString &resource) {
    return {Caller::session,
            {resource, QStringLiteral("view")},
            {resource, QStringLiteral("create")},
            {resource, QStringLiteral("update")},
            {resource, QStringLiteral("delete")}};
}

// Empty parts are skipped, so "/roles//42/" and "roles/42" both give roles, 42.
QStringList pathSegments(const QString &path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool Router::isAdministration(const QStringList &segments) {
    return !segments.isEmpty() && (segments.front() == QLatin1String("admin") || segments.front() == QLatin1String("super-admin"));
}

// Administration routes get the administrator check in place of the store checks, and routes under
// "auth" are stored unwrapped. Both tests read the segments, so they must run before these are
// moved into the table.
void Router::add(const QString &method, const QString &pattern, Access access, Handler handler) {
    auto segments = pathSegments(pattern);
    const bool administration = isAdministration(segments);
    if (administration)
        handler = [docs = &documents_, handler = std::move(handler)](const Request &request) {
            requirePlatformAdmin(*docs, request);
            return handler(request);
        };
    else if (!answersSuspendedStores(segments))
        handler = [docs = &documents_, sale = isCounterSale(method, segments), handler = std::move(handler)](const Request &request) {
            refuseSuspendedStoreWrite(*docs, request);
            if (sale) refuseInactiveStoreSale(*docs, request);
            return handler(request);
        };
    routes_.push_back({method, std::move(segments), std::move(access), std::move(handler), administration});
}

// Compares segment by segment and counts the literal hits: for "items/summary" the pattern
// "items/summary" scores 2 and "items/:id" scores 1, so the first wins in whatever order they were
// added.
Router::Match Router::find(const QString &method, const QStringList &path) const {
    Match best;
    // Starts below zero so that a pattern made only of placeholders can still win.
    int bestLiterals = -1;
    for (const auto &route : routes_) {
        if (route.segments.size() != path.size()) continue;
        QHash<QString, QString> params;
        int literals = 0;
        bool fits = true;
        for (qsizetype i = 0; i < path.size() && fits; ++i) {
            const auto &segment = route.segments.at(i);
            if (segment.startsWith(QLatin1Char(':'))) params.insert(segment.mid(1), path.at(i));
            else if (segment == path.at(i)) ++literals;
            else fits = false;
        }
        if (!fits) continue;
        // Set before the method is compared, so the caller can tell an unknown path from a known
        // one with the wrong method.
        best.pathKnown = true;
        if (route.method != QLatin1String("*") && route.method != method) continue;
        // The strict comparison lets the route added first win a tie.
        if (literals > bestLiterals) {
            bestLiterals = literals;
            // Points into routes_, so a later add() may leave it dangling; use the match before
            // adding more routes.
            best.route = &route;
            best.params = std::move(params);
        }
    }
    return best;
}

} // namespace standin
