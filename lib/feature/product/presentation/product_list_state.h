#pragma once

#include "core/utils/paged_list.h"
#include "feature/product/domain/product.h"
#include "feature/product/domain/product_queries.h"
#include "shared/recent_image_searches.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace product {

enum class ProductListStatus { initial, loading, loadingMore, success, failure };

enum class ProductListViewMode { list, grid };

// What the product list screen shows. `activeQuery` carries the page of the last list page
// fetched; while `activeImageSearchFile` is set, refreshes and further pages go to the photo search.
// The products are held by pages, so a further page costs that page. A product just created here
// is held first, above the pages, until the next load, refresh, search or filter; no page shows it
// again meanwhile.
struct ProductListState {
    ProductListStatus status = ProductListStatus::initial;
    PagedList<Product> products;
    std::optional<QString> pinnedId;
    bool hasReachedMax = false;
    QString selectedTab = QStringLiteral("all");
    std::optional<ProductListQuery> activeQuery;
    std::optional<QString> errorMessage;
    ProductListViewMode viewMode = ProductListViewMode::list;
    bool isImageSearching = false;
    std::optional<QString> imageSearchError;
    std::optional<ImageFile> activeImageSearchFile;
    std::optional<int> imageSearchPage;

    bool operator==(const ProductListState &) const = default;
};

namespace list_events {
// A fresh first page; `created`, the product the seller just made, goes first above it.
struct Load {
    std::optional<Product> created;
    bool operator==(const Load &) const = default;
};
struct Refresh {
    bool operator==(const Refresh &) const = default;
};
struct LoadMore {
    bool operator==(const LoadMore &) const = default;
};
struct SearchChanged {
    QString search;
    bool operator==(const SearchChanged &) const = default;
};
struct FiltersApplied {
    ProductListQuery query;
    bool operator==(const FiltersApplied &) const = default;
};
struct ViewModeChanged {
    ProductListViewMode mode = ProductListViewMode::list;
    bool operator==(const ViewModeChanged &) const = default;
};
struct SearchByImage {
    ImageFile imageFile;
    bool operator==(const SearchByImage &) const = default;
};
struct ClearImageSearch {
    bool operator==(const ClearImageSearch &) const = default;
};
} // namespace list_events

using ProductListEvent =
    std::variant<list_events::Load, list_events::Refresh, list_events::LoadMore, list_events::SearchChanged,
                 list_events::FiltersApplied, list_events::ViewModeChanged, list_events::SearchByImage,
                 list_events::ClearImageSearch>;

} // namespace product
