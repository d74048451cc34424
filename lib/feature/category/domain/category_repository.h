#pragma once

#include "feature/category/domain/category_model.h"
#include "feature/category/domain/category_requests.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace category {

// The one gateway of "/categories". Nothing is caught: every failure of the client or of reading
// an answer reaches the caller.
class CategoryRepository {
public:
    virtual ~CategoryRepository() = default;
    // One page, in the server's order.
    virtual QCoro::Task<QList<CategoryModel>> getCategories(CategoryListQuery query) = 0;
    virtual QCoro::Task<CategoryModel> getCategory(QString id) = 0;
    virtual QCoro::Task<CategoryModel> createCategory(CategoryCreateRequest request) = 0;
    virtual QCoro::Task<CategoryModel> updateCategory(QString id, CategoryUpdateRequest request) = 0;
};

} // namespace category
