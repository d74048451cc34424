#pragma once

#include "core/enums/shared_enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace category {

// A node of the marketplace's category tree: a platform category or one of a store's own.
// A value built in code takes the same defaults as a read with the key missing.
struct CategoryModel {
    QString id;
    QString name;
    CategoryType categoryType = CategoryType::platform;
    std::optional<QString> storeId;
    std::optional<QString> parentCategoryId;  // none for a root category
    QStringList ancestors;                    // ids of the ancestors, in the server's order
    int level = 0;
    bool isLeaf = false;
    std::optional<QString> description;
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
    int productCount = 0;
    int totalProductCount = 0;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;
    // The ancestors' names, root first, where the server sends them: the path a row shows, which
    // a name search also finds the category by.
    QStringList ancestorNames;

    bool operator==(const CategoryModel &) const = default;
};

// "CategoryModel(id: ..., name: ..., ...)" for diagnostics.
QString toString(const CategoryModel &category);
std::size_t qHash(const CategoryModel &category, std::size_t seed = 0);

} // namespace category
