#pragma once

#include "feature/category/domain/category_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace category {

enum class CategoryStatus { initial, loading, success, failure };

// The status of the platform category screen's holder.
enum class CatStatus { initial, loading, loaded, error };

struct CategoryState {
    CategoryStatus status = CategoryStatus::initial;  // progress of the list
    QList<CategoryModel> categories;                  // each id once
    std::optional<QString> errorMessage;              // only ever replaced by a later failure
    CategoryStatus formStatus = CategoryStatus::initial;  // progress of the last create or update
    bool hasReachedMax = false;
    bool isFetchingMore = false;

    bool operator==(const CategoryState &) const = default;
};

// "CategoryStatus.success", "_CatStatus.loaded", "CategoryState(status: ...)".
QString toString(CategoryStatus status);
QString toString(CatStatus status);
QString toString(const CategoryState &state);
std::size_t qHash(const CategoryState &state, std::size_t seed = 0);

} // namespace category
