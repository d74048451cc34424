#include "routes/category_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "store/json_text.h"

#include <algorithm>

namespace standin {

namespace {

const QString kCategories = QStringLiteral("pos_categories");

int wholeQuery(const Request &request, const QString &key, int fallback) {
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1)
        throw HttpError(422, QStringLiteral("%1 must be a positive whole number").arg(key), QStringLiteral("validation_error"));
    return value;
}

// The store's own categories, a page at a time, by "created_at" (newest first unless asked) or "name".
Reply listCategories(Backend &backend, const Request &request) {
    auto found = backend.documents().findBy(kCategories, QStringLiteral("store_id"), str(request.session.storeId));
    const QString sortBy = request.queryValue(QStringLiteral("sort_by"));
    const bool ascending = request.queryValue(QStringLiteral("sort_order")) == QLatin1String("asc");
    const char *key = sortBy == QLatin1String("name") ? "name" : "created_at";
    std::stable_sort(found.begin(), found.end(), [key, ascending](const Json &a, const Json &b) {
        // Seeded categories share a creation second; the id breaks the tie in creation order.
        const QString ka = textOf(a, key) + textOf(a, "_id");
        const QString kb = textOf(b, key) + textOf(b, "_id");
        return ascending ? ka < kb : ka > kb;
    });
    const int page = wholeQuery(request, QStringLiteral("page"), 1);
    const int limit = std::min(wholeQuery(request, QStringLiteral("limit"), 10), 100);
    Json items = Json::array();
    for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(found.size()) && items.size() < size_t(limit); ++i)
        items.push_back(found.at(i));
    return pageEnvelope(std::move(items), page, limit, int(found.size()));
}

} // namespace

void addCategoryRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    router.add(QStringLiteral("GET"), QStringLiteral("categories"), Access::of(Caller::session),
               [b](const Request &request) { return listCategories(*b, request); });
    router.add(QStringLiteral("GET"), QStringLiteral("categories/:id"), Access::of(Caller::session),
               [b](const Request &request) {
                   const QString id = request.params.value(QStringLiteral("id"));
                   const auto category = b->documents().get(kCategories, id);
                   // Another store's category is as unknown as a missing one.
                   if (!category || textOf(*category, "store_id") != request.session.storeId)
                       throw HttpError(404, QStringLiteral("Category not found"), QStringLiteral("not_found"));
                   return envelope(*category);
               });
}

} // namespace standin
