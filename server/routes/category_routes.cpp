#include "routes/category_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "store/json_text.h"

namespace standin {

namespace {

const QString kCategories = QStringLiteral("pos_categories");

} // namespace

void addCategoryRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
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
