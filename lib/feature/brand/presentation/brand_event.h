#pragma once

#include "feature/brand/domain/brand_requests.h"

#include <QString>

#include <optional>
#include <variant>

namespace brand {

// Loads the page the query names; no query means the default query. A FetchBrands without a
// query is not equal to one that carries the default query.
struct FetchBrands {
    std::optional<BrandListQuery> query;
    bool operator==(const FetchBrands &) const = default;
};

struct CreateBrand {
    CreateBrandPayload payload;
    bool operator==(const CreateBrand &) const = default;
};

struct UpdateBrand {
    QString id;
    UpdateBrandPayload payload;
    bool operator==(const UpdateBrand &) const = default;
};

using BrandEvent = std::variant<FetchBrands, CreateBrand, UpdateBrand>;

// "BrandEvent.fetchBrands(query: ...)" and the like.
QString toString(const BrandEvent &event);
std::size_t qHash(const BrandEvent &event, std::size_t seed = 0);

} // namespace brand
