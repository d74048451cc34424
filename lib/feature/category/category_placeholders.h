#pragma once

// Placeholder until the category feature lands: only what the product list and its filter sheet
// use of it (the store's own categories, listed once, by id and name).

#include "core/state/bloc.h"
#include "core/state/request_generation.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

class ApiClient;

namespace category {

struct CategoryModel {
    QString id;
    QString name;
    bool operator==(const CategoryModel &) const = default;
};

// The query of "/categories"; absent values are not sent.
struct CategoryListQuery {
    int page = 1;
    int limit = 10;
    std::optional<QString> sortBy = QStringLiteral("created_at");
    std::optional<QString> sortOrder = QStringLiteral("desc");
    bool operator==(const CategoryListQuery &) const = default;
};

class CategoryRepository {
public:
    virtual ~CategoryRepository() = default;
    // The categories of one page, in the server's order.
    virtual QCoro::Task<QList<CategoryModel>> getCategories(CategoryListQuery query) = 0;
};

class CategoryRepositoryImpl final : public CategoryRepository {
public:
    explicit CategoryRepositoryImpl(std::shared_ptr<ApiClient> api) : api(std::move(api)) {}
    QCoro::Task<QList<CategoryModel>> getCategories(CategoryListQuery query) override;
    std::shared_ptr<ApiClient> api;
};

enum class CategoryStatus { initial, loading, success, failure };

struct CategoryState {
    CategoryStatus status = CategoryStatus::initial;
    QList<CategoryModel> categories;  // no two with the same id
    bool hasReachedMax = false;
    std::optional<QString> errorMessage;
    bool operator==(const CategoryState &) const = default;
};

// Lists one page of categories; platform categories are not asked for yet.
struct FetchCategories {
    CategoryListQuery query;
    bool includePlatform = false;
    bool operator==(const FetchCategories &) const = default;
};

using CategoryEvent = std::variant<FetchCategories>;

// Each fetch replaces the list it holds; a failure keeps it and stores the text.
class CategoryBloc final : public Bloc<CategoryEvent, CategoryState> {
public:
    explicit CategoryBloc(std::shared_ptr<CategoryRepository> repository);

private:
    QCoro::Task<> onFetch(FetchCategories event);

    std::shared_ptr<CategoryRepository> repository_;
    RequestGeneration generation_;
};

} // namespace category
