#pragma once

#include "core/utils/json.h"
#include "feature/brand/domain/brand.h"
#include "feature/brand/domain/brand_requests.h"

#include <QList>

namespace brand {

// Strict: a missing required key, a value of the wrong JSON kind or an unknown status word throws
// JsonReadError; nothing is partly read.
Brand brandFromJson(const Json &json);
// The data of a list answer: an array, or an object whose "data" is one; anything else is no
// brands. One element that is no brand fails the page.
QList<Brand> brandListFromData(const Json &data);

// Every key in order, nulls included; the repository drops the nulls before sending.
Json toJson(const Brand &brand);
Json toJson(const CreateBrandPayload &payload);
Json toJson(const UpdateBrandPayload &payload);
Json toJson(const BrandListQuery &query);

} // namespace brand
