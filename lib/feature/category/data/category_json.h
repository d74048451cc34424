#pragma once

#include "core/utils/json.h"
#include "feature/category/domain/category_model.h"
#include "feature/category/domain/category_requests.h"

#include <QList>

namespace category {

// Strict: a missing required key, a value of the wrong JSON kind, an unknown enumeration value or
// a date that does not parse throws JsonReadError; nothing is partly read.
CategoryModel categoryModelFromJson(const Json &json);
// Every element must be an object; one bad element fails the list.
QList<CategoryModel> categoryModelListFromJson(const Json &json);

// Every key in order, nulls included; the caller drops the nulls before sending.
Json toJson(const CategoryModel &category);
Json toJson(const CategoryCreateRequest &request);
Json toJson(const CategoryUpdateRequest &request);
Json toJson(const CategoryListQuery &query);

// The object without its null members, in the same order.
Json withoutNulls(const Json &object);

} // namespace category
