#pragma once

#include "feature/category/domain/category_repository.h"

#include <memory>

class ApiClient;

namespace category {

class CategoryRepositoryImpl final : public CategoryRepository {
public:
    explicit CategoryRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    QCoro::Task<QList<CategoryModel>> getCategories(CategoryListQuery query) override;
    QCoro::Task<CategoryModel> getCategory(QString id) override;
    QCoro::Task<CategoryModel> createCategory(CategoryCreateRequest request) override;
    QCoro::Task<CategoryModel> updateCategory(QString id, CategoryUpdateRequest request) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace category
