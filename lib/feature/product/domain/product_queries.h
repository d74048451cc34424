#pragma once

#include <QString>

#include <optional>

namespace product {

// The query of GET "products". Fields in the order of its keys; absent values are not sent.
// A changed query is a copy with fields assigned.
struct ProductListQuery {
    int page = 1;
    int limit = 10;
    std::optional<QString> search;
    std::optional<QString> storeId;
    std::optional<QString> categoryIds;  // ids joined with ","
    std::optional<QString> brandIds;     // ids joined with ","; no caller sets it
    std::optional<QString> status;       // a ProductStatus wire value
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    std::optional<double> minRating;     // no caller sets it
    std::optional<QString> sort;
    std::optional<QString> tags;         // joined with ","; no caller sets it
    std::optional<QString> autoTags;     // joined with ","; no caller sets it
    std::optional<QString> projection;   // comma-separated fields the answer is to carry

    // "ProductListQuery(page: 1, limit: 20, search: null, ...)"
    QString toString() const;
    bool operator==(const ProductListQuery &) const = default;
};

// The query of GET "products/detail": exactly one of the two is given.
struct ProductDetailQuery {
    std::optional<QString> id;
    std::optional<QString> barcode;

    QString toString() const;
    bool operator==(const ProductDetailQuery &) const = default;
};

} // namespace product
