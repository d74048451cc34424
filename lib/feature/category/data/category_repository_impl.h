/*
 * Sends category reads and writes through the API client and turns the answers into models.
 * Creation alone uses the request keys: it obtains a keyed write before posting and settles it
 * only after the answer has been read as a category.
 */
#pragma once

#include "feature/category/domain/category_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace category {

class CategoryRepositoryImpl final : public CategoryRepository {
public:
    explicit CategoryRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<CategoryModel>> getCategories(CategoryListQuery query) override;
    QCoro::Task<CategoryModel> getCategory(QString id) override;
    QCoro::Task<CategoryModel> createCategory(CategoryCreateRequest request) override;
    QCoro::Task<CategoryModel> updateCategory(QString id, CategoryUpdateRequest request) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;  // of new categories sent without an icon: a retry makes one
};

} // namespace category
