/*
 * A counter route passes these checks before it answers: storeOf takes the store from the session,
 * requireAny checks the user's grants in that store, and ownDocument and ofStore hand back only
 * documents carrying the store id they are given. Refusals are thrown as HttpError, so a handler
 * goes on only once its check has passed. Lists arrive whole, and page cuts them in memory.
 */
#include "routes/pos_route_parts.h"

#include "backend.h"

#include <algorithm>

namespace standin::counter {

namespace {

constexpr int kDefaultLimit = 20;
constexpr int kMaxLimit = 100;

} // namespace

HttpError invalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError notFound(const QString &message) { return HttpError(404, message, QStringLiteral("not_found")); }

QString storeOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

void requireAny(Backend &backend, const Request &request, std::initializer_list<std::pair<const char *, const char *>> grants) {
    // Comes first, so a session without a store is refused before a grant is looked up.
    const QString store = storeOf(request);
    for (const auto &[resource, action] : grants)
        if (backend.accounts().hasPermission(request.session.userId, store, QLatin1String(resource),
                                             QLatin1String(action)))
            return;
    // The refusal names the first grant only, so the list must not be empty and its order picks
    // the message: requireCatalogue reports sale create.
    const auto &[resource, action] = *grants.begin();
    throw HttpError(403, QStringLiteral("Missing permission %1 %2").arg(QLatin1String(resource), QLatin1String(action)),
                    QStringLiteral("forbidden"));
}

void requireSelling(Backend &b, const Request &r) { requireAny(b, r, {{"sale", "create"}}); }
void requireSalesView(Backend &b, const Request &r) { requireAny(b, r, {{"sale", "view"}}); }
void requireCatalogue(Backend &b, const Request &r) { requireAny(b, r, {{"sale", "create"}, {"product", "view"}}); }

int queryNumber(const Request &request, const QString &name, int fallback) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    // An empty value or one too large for int also fails toInt, and is refused instead of getting
    // the fallback.
    if (!ok || value < 1) throw invalid(QStringLiteral("%1 must be a positive whole number").arg(name));
    return value;
}

int limitOf(const Request &request) {
    // Too high a limit is cut, not refused: 500 becomes 100, while 0 throws in queryNumber.
    return std::min(queryNumber(request, QStringLiteral("limit"), kDefaultLimit), kMaxLimit);
}

Reply page(const std::vector<Json> &all, const Request &request) {
    const int pageNumber = queryNumber(request, QStringLiteral("page"), 1);
    const int limit = limitOf(request);
    Json items = Json::array();
    // Widened before multiplying, as a high page times the limit can exceed int. Page 3 of 20
    // starts at index 40; a start past the end gives no items but the full total.
    const qsizetype first = static_cast<qsizetype>(pageNumber - 1) * limit;
    for (qsizetype i = first; i < static_cast<qsizetype>(all.size()) && i < first + limit; ++i) items.push_back(all.at(i));
    return pageEnvelope(std::move(items), pageNumber, limit, static_cast<int>(all.size()));
}

std::vector<Json> ofStore(Backend &backend, const QString &collection, const QString &store) {
    return backend.documents().findBy(collection, QStringLiteral("store_id"), str(store));
}

Json ownDocument(Backend &backend, const QString &collection, const QString &id, const QString &store,
                 const QString &what) {
    auto document = backend.documents().get(collection, id);
    if (!document || textOf(*document, "store_id") != store) throw notFound(QStringLiteral("No %1 with id %2").arg(what, id));
    return *document;
}

bool containsText(const Json &object, const char *key, const QString &needle) {
    return textOf(object, key).contains(needle, Qt::CaseInsensitive);
}

bool onSale(const Json &product) {
    const QString status = textOf(product, "status");
    // An empty status counts as on sale; a status not listed here does not.
    return status.isEmpty() || status == QLatin1String("active") || status == QLatin1String("out_of_stock") ||
           status == QLatin1String("discounted");
}

} // namespace standin::counter
