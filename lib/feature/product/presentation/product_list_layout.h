#pragma once

// The product list screen's rules that need no widget: its arrangement by window width and the
// height of its floating header.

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

} // namespace product
