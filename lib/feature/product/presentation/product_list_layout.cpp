/*
 * Maps a window width to the product list's columns and side padding through the shared window
 * classes, and sums the floating header's height from the rows it shows.
 */
#include "feature/product/presentation/product_list_layout.h"

#include "core/widgets/breakpoints.h"

namespace product {

int productGridColumns(int windowWidth) {
    switch (windowClassFor(windowWidth)) {
    case WindowClass::desktop: return 6;
    case WindowClass::tablet: return 4;
    case WindowClass::mobile: break;
    }
    return 2;
}

int productListSidePadding(int windowWidth) {
    switch (windowClassFor(windowWidth)) {
    case WindowClass::desktop: return 32;
    case WindowClass::tablet: return 24;
    case WindowClass::mobile: break;
    }
    return 16;
}

int productListHeaderHeight(bool hasRecentImageSearches, bool hasActiveFilterChips) {
    // With both extra rows: 78 + 48 + 44 = 170.
    return 78 + (hasRecentImageSearches ? 48 : 0) + (hasActiveFilterChips ? 44 : 0);
}

} // namespace product
