#pragma once

#include "core/enums/shared_enums.h"

#include <QString>

#include <optional>

namespace category {

// The body that creates a category. The two paths are local files and never go into the JSON.
struct CategoryCreateRequest {
    QString name;
    CategoryType categoryType = CategoryType::store;
    std::optional<QString> description;
    std::optional<QString> parentCategoryId;
    std::optional<QString> iconUrl;
    std::optional<QString> bannerUrl;
    int sortOrder = 0;
    std::optional<QString> color;
    std::optional<double> commissionRate;
    bool commissionInherit = true;
    TaxClass taxClass = TaxClass::standard;
    bool taxInherit = true;
    bool isTaxExempt = false;
    bool isReturnable = true;
    int returnWindowDays = 7;
    bool isFeatured = false;
    Status status = Status::active;
    std::optional<QString> metaTitle;
    std::optional<QString> metaDescription;
    std::optional<QString> iconPath;    // uploaded as the "icon" part
    std::optional<QString> bannerPath;  // carried only

    bool operator==(const CategoryCreateRequest &) const = default;
};

// The body that changes a category: a field left none is not sent, so it keeps its stored value.
// The type of a category never changes.
struct CategoryUpdateRequest {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> parentCategoryId;
    std::optional<QString> iconUrl;
    std::optional<QString> bannerUrl;
    std::optional<int> sortOrder;
    std::optional<QString> color;
    std::optional<double> commissionRate;
    std::optional<bool> commissionInherit;
    std::optional<TaxClass> taxClass;
    std::optional<bool> taxInherit;
    std::optional<bool> isTaxExempt;
    std::optional<bool> isReturnable;
    std::optional<int> returnWindowDays;
    std::optional<bool> isFeatured;
    std::optional<Status> status;
    std::optional<QString> metaTitle;
    std::optional<QString> metaDescription;
    std::optional<QString> iconPath;
    std::optional<QString> bannerPath;

    bool operator==(const CategoryUpdateRequest &) const = default;
};

// The query of the category list. Built with no arguments it is the default query: page 1,
// limit 10, newest first.
struct CategoryListQuery {
    std::optional<QString> name;
    std::optional<bool> isLeaf;
    int page = 1;
    int limit = 10;
    std::optional<CategoryType> categoryType;
    std::optional<Status> status;
    std::optional<QString> storeId;
    QString sortBy = QStringLiteral("created_at");  // "created_at", "name" or "sort_order"
    QString sortOrder = QStringLiteral("desc");     // "asc" or "desc"

    bool operator==(const CategoryListQuery &) const = default;
};

QString toString(const CategoryCreateRequest &request);
QString toString(const CategoryUpdateRequest &request);
QString toString(const CategoryListQuery &query);
std::size_t qHash(const CategoryCreateRequest &request, std::size_t seed = 0);
std::size_t qHash(const CategoryUpdateRequest &request, std::size_t seed = 0);
std::size_t qHash(const CategoryListQuery &query, std::size_t seed = 0);

} // namespace category
