/*
 * Lists products by their marketplace listing state, moves a listing from one state to another,
 * and lists stores. The state lives in the product's "ecommerce_status", which the queue filters
 * on and moderation rewrites. A table of moves drives moderation: each row gives one POST route,
 * the states it may start from and whether a reason is needed. Both lists filter and sort
 * everything first and then hand it to pageOf, which shapes just the rows of the wanted page.
 */
#include "routes/eproduct_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <QHash>

#include <algorithm>

namespace standin {

namespace eproduct_routes_detail {

const QString kQueueProducts = QStringLiteral("pos_products");
const QString kQueueStores = QStringLiteral("stores");

// The values the queue's filter accepts, also joined into its error text. The moves table spells
// the same names, so a new state has to be added in both places.
const QStringList &listingStates() {
    static const QStringList states{QStringLiteral("pending"), QStringLiteral("requested"), QStringLiteral("public"),
                                    QStringLiteral("rejected"), QStringLiteral("suspended")};
    return states;
}

HttpError queueRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// An absent key gives the fallback, but a key that is present has to be usable: "0", "-3", "abc"
// and an empty value are all refused with 422.
int queuePaging(const Request &request, const QString &key, int fallback) {
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw queueRefused(QStringLiteral("%1 must be a positive whole number").arg(key));
    return value;
}

// Page 3 with limit 20 of 45 rows starts at index 40 and holds 5. A page past the end gives an
// empty list with the true total. The start is computed in qsizetype so a huge page number does
// not overflow int on 64-bit builds.
Reply pageOf(const std::vector<Json> &found, int page, int limit, const std::function<Json(const Json &)> &shown) {
    Json items = Json::array();
    for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(found.size()) && items.size() < size_t(limit); ++i)
        items.push_back(shown(found.at(size_t(i))));
    return pageEnvelope(std::move(items), page, limit, int(found.size()));
}

// Matches the exact code on the product or on one of its variants, so scanning a variant finds its
// product.
bool hasBarcode(const Json &product, const QString &barcode) {
    if (textOf(product, "barcode") == barcode) return true;
    for (const auto &variant : product.value("variants", Json::array()))
        if (textOf(variant, "barcode") == barcode) return true;
    return false;
}

Reply listQueue(Backend &backend, const Request &request) {
    const QString status = request.queryValue(QStringLiteral("ecommerce_status"));
    // Leaving the filter out means any state, while sending it empty is refused, as the empty text
    // is not a listing state.
    if (request.query.hasQueryItem(QStringLiteral("ecommerce_status")) && !listingStates().contains(status))
        throw queueRefused(QStringLiteral("ecommerce_status must be one of %1").arg(listingStates().join(", ")));
    const int page = queuePaging(request, QStringLiteral("page"), 1);
    // A larger limit is lowered to 100 without an error, and the reply reports the lowered value.
    const int limit = std::min(queuePaging(request, QStringLiteral("limit"), 20), 100);
    const QString store = request.queryValue(QStringLiteral("store_id"));
    const QString text = request.queryValue(QStringLiteral("q")).trimmed();
    const QString barcode = request.queryValue(QStringLiteral("barcode")).trimmed();

    std::vector<Json> found;
    // Only the listed products, through their index: the queue costs what it holds, not the catalogue.
    for (auto &product : backend.documents().withText(kQueueProducts, "ecommerce_status")) {
        const QString listing = textOf(product, "ecommerce_status");
        if (listing.isEmpty()) continue;
        if (!status.isEmpty() && listing != status) continue;
        if (!store.isEmpty() && textOf(product, "store_id") != store) continue;
        if (!text.isEmpty() && !textOf(product, "name").contains(text, Qt::CaseInsensitive) &&
            !textOf(product, "sku").contains(text, Qt::CaseInsensitive))
            continue;
        if (!barcode.isEmpty() && !hasBarcode(product, barcode)) continue;
        found.push_back(std::move(product));
    }
    // Newest requests first; one instant keeps the id order.
    std::stable_sort(found.begin(), found.end(), [](const Json &a, const Json &b) {
        // The times are compared as text, which follows time order as long as they are all stored
        // in the same ISO form.
        const int order = textOf(a, "ecommerce_submission_at").compare(textOf(b, "ecommerce_submission_at"));
        return order != 0 ? order > 0 : textOf(a, "_id") < textOf(b, "_id");
    });
    // Stores are read once into a map, so each row shown costs a lookup instead of another query.
    QHash<QString, Json> stores;
    for (auto &row : backend.documents().all(kQueueStores)) stores.insert(textOf(row, "_id"), std::move(row));
    const QString base = product_records::baseOf(request);
    return pageOf(found, page, limit, [&](const Json &product) {
        Json shown = product_records::presented(product, request);
        // A product whose store is gone gets a null owner here. The store block is still sent, and
        // the is_object and contains checks keep the logo from being read off a null or a missing
        // key.
        const Json owner = stores.value(textOf(product, "store_id"));
        shown["store"] = {{"_id", str(textOf(owner, "_id"))},
                          {"name", str(textOf(owner, "name"))},
                          {"logo", owner.is_object() && owner.contains("logo") ? product_records::absolute(owner["logo"], base)
                                                                                : Json(nullptr)},
                          {"code", str(textOf(owner, "code"))}};
        return shown;
    });
}

// One moderation move: the listing states it starts from and what it writes.
struct Move {
    // Serves both as the last part of the route and as the name moderate() branches on. A new name
    // without its own branch there would fall into the last one and suspend the listing.
    const char *action;
    // States the move may start from; in any other state the request is refused and nothing is
    // written.
    QStringList from;
    // When set, the request must carry a JSON body with a "reason"; otherwise the body is not
    // read.
    bool needsReason;
};

// A rejected listing can be approved directly, while a suspended one returns to public through
// "reactivate". Only a public listing can be suspended or inactivated.
const std::vector<Move> &moves() {
    static const std::vector<Move> all{
        {"approve", {QStringLiteral("pending"), QStringLiteral("requested"), QStringLiteral("rejected")}, false},
        {"reject",
         {QStringLiteral("pending"), QStringLiteral("requested"), QStringLiteral("public"), QStringLiteral("suspended")},
         true},
        {"suspend", {QStringLiteral("public")}, true},
        {"inactivate", {QStringLiteral("public")}, false},
        {"reactivate", {QStringLiteral("suspended")}, false},
    };
    return all;
}

// Checks run in a fixed order: the product exists, the reason is present, the state allows the
// move. A request that fails on both of the last two therefore hears about the reason first. The
// document is written once, after all of them pass.
Reply moderate(Backend &backend, const Request &request, const Move &move) {
    const QString id = request.params.value(QStringLiteral("id"));
    const auto product = backend.documents().get(kQueueProducts, id);
    if (!product) throw HttpError(404, QStringLiteral("Product not found"), QStringLiteral("not_found"));
    const QString action = QLatin1String(move.action);
    const QString listing = textOf(*product, "ecommerce_status");
    QString reason;
    if (move.needsReason) {
        const Json body = request.jsonBody();
        reason = requireText(body, "reason").trimmed();
    }
    // A product that was never put forward has an empty state, which no move starts from, so it
    // ends here as "not requested".
    if (!move.from.contains(listing))
        throw queueRefused(QStringLiteral("A listing that is %1 cannot be given the action %2")
                               .arg(listing.isEmpty() ? QStringLiteral("not requested") : listing, action));
    const QString now = nowIso();
    Json changes = Json::object();
    // Both ways to public clear the two reasons, so an old rejection or suspension text does not
    // stay on a live listing. Reactivating also renews the approval time.
    if (action == QLatin1String("approve") || action == QLatin1String("reactivate")) {
        changes = {{"ecommerce_status", "public"},
                   {"ecommerce_approved_at", str(now)},
                   {"ecommerce_rejection_reason", nullptr},
                   {"ecommerce_suspension_reason", nullptr}};
    } else if (action == QLatin1String("reject")) {
        changes = {{"ecommerce_status", "rejected"}, {"ecommerce_rejected_at", str(now)}, {"ecommerce_rejection_reason", str(reason)}};
    } else if (action == QLatin1String("suspend")) {
        changes = {{"ecommerce_status", "suspended"}, {"ecommerce_suspension_reason", str(reason)}};
    } else {
        // Inactivating ends in the same state as suspending, with the reason set to null instead
        // of a text. "reactivate" thus undoes either one.
        changes = {{"ecommerce_status", "suspended"}, {"ecommerce_suspension_reason", nullptr}};
    }
    changes["updated_at"] = str(now);
    const auto updated = backend.documents().update(kQueueProducts, id, changes);
    return envelope(product_records::presented(*updated, request), QStringLiteral("Listing updated"));
}

// Unlike the queue's state filter, the status here is not checked against a list; an unknown value
// simply finds no stores. The search looks for its text in the name or the code, ignoring case.
Reply listStores(Backend &backend, const Request &request) {
    const int page = queuePaging(request, QStringLiteral("page"), 1);
    const int limit = std::min(queuePaging(request, QStringLiteral("limit"), 20), 100);
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    const QString status = request.queryValue(QStringLiteral("status"));
    std::vector<Json> found;
    for (auto &store : backend.documents().all(kQueueStores)) {
        if (!status.isEmpty() && textOf(store, "status") != status) continue;
        if (!search.isEmpty() && !textOf(store, "name").contains(search, Qt::CaseInsensitive) &&
            !textOf(store, "code").contains(search, Qt::CaseInsensitive))
            continue;
        found.push_back(std::move(store));
    }
    std::stable_sort(found.begin(), found.end(), [](const Json &a, const Json &b) {
        return textOf(a, "name").compare(textOf(b, "name"), Qt::CaseInsensitive) < 0;
    });
    const QString base = product_records::baseOf(request);
    return pageOf(found, page, limit, [&](const Json &store) {
        // The reply is built field by field, so anything else a store document holds stays out of
        // it until it is added here.
        Json shown = {{"_id", str(textOf(store, "_id"))},
                      {"name", str(textOf(store, "name"))},
                      {"code", str(textOf(store, "code"))},
                      {"status", str(textOf(store, "status"))},
                      {"kyc_status", textOrNull(textOf(store, "kyc_status"))},
                      {"logo", store.contains("logo") ? product_records::absolute(store["logo"], base) : Json(nullptr)},
                      {"phone", textOrNull(textOf(store, "phone"))},
                      {"contact_email", textOrNull(textOf(store, "contact_email"))},
                      {"created_at", textOrNull(textOf(store, "created_at"))}};
        return shown;
    });
}

} // namespace eproduct_routes_detail

void addEProductRoutes(Router &router, Backend &backend) {
    using namespace eproduct_routes_detail;
    // The handlers keep this pointer, so the backend has to outlive the router's routes.
    auto *b = &backend;
    router.add(QStringLiteral("GET"), QStringLiteral("super-admin/products"), Access::of(Caller::session),
               [b](const Request &request) { return listQueue(*b, request); });
    // Each handler holds its own copy of its move, so one function serves all the actions and a
    // new table row brings its route with it.
    for (const Move &move : moves()) {
        router.add(QStringLiteral("POST"), QStringLiteral("super-admin/products/:id/") + QLatin1String(move.action),
                   Access::of(Caller::session),
                   [b, move](const Request &request) { return moderate(*b, request, move); });
    }
    router.add(QStringLiteral("GET"), QStringLiteral("super-admin/stores"), Access::of(Caller::session),
               [b](const Request &request) { return listStores(*b, request); });
}

} // namespace standin
