#pragma once

#include "feature/category/domain/category_requests.h"

#include <QString>

#include <optional>
#include <variant>

namespace category {

// Loads the page the query names; no query means the default query.
struct FetchCategories {
    std::optional<CategoryListQuery> query;
    bool includePlatform = false;
    bool operator==(const FetchCategories &) const = default;
};

struct CreateCategory {
    CategoryCreateRequest request;
    bool operator==(const CreateCategory &) const = default;
};

struct UpdateCategory {
    QString id;
    CategoryUpdateRequest request;
    bool operator==(const UpdateCategory &) const = default;
};

using CategoryEvent = std::variant<FetchCategories, CreateCategory, UpdateCategory>;

// "CategoryEvent.fetchCategories(query: ..., includePlatform: ...)" and the like.
QString toString(const CategoryEvent &event);
std::size_t qHash(const CategoryEvent &event, std::size_t seed = 0);

} // namespace category
