#pragma once

// The product list screen's rules that need no widget: its arrangement by window width, the
// height of its floating header and the row of recent photo searches.

#include "feature/product/presentation/product_list_state.h"

#include <QList>

#include <optional>

namespace product {

// Grid columns by the window's width: 6 for desktop, 4 for tablet, 2 for mobile.
int productGridColumns(int windowWidth);
// Side padding of both forms: 32, 24, 16.
int productListSidePadding(int windowWidth);
inline constexpr int kProductListTopPadding = 8;
// Keeps the last row clear of the add button.
inline constexpr int kProductListBottomPadding = 96;
inline constexpr int kProductListSpacing = 12;

// 78 for the search row, 48 more with recent photo searches, 44 more while filter chips show.
int productListHeaderHeight(bool hasRecentImageSearches, bool hasActiveFilterChips);
// The photos searched with on one screen, newest first, at most eight, one per path, and the one
// whose results are shown.
struct RecentImageSearches {
    static constexpr int kMax = 8;

    QList<ImageFile> files;
    std::optional<ImageFile> active;

    // Moves (or puts) the file to the front and makes `makeActive` the active one.
    void add(const ImageFile &file, const std::optional<ImageFile> &makeActive);

    // What removing a photo asks of the list.
    enum class Next { nothing, searchOther, clearAndRefresh };
    struct Removal {
        Next next = Next::nothing;
        std::optional<ImageFile> search;  // with searchOther
    };
    Removal remove(const ImageFile &file);

    bool operator==(const RecentImageSearches &) const = default;
};

} // namespace product
