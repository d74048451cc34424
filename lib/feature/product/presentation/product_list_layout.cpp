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
    return 78 + (hasRecentImageSearches ? 48 : 0) + (hasActiveFilterChips ? 44 : 0);
}

void RecentImageSearches::add(const ImageFile &file, const std::optional<ImageFile> &makeActive) {
    files.removeIf([&](const ImageFile &f) { return f.path == file.path; });
    files.prepend(file);
    while (files.size() > kMax) files.removeLast();
    active = makeActive;
}

RecentImageSearches::Removal RecentImageSearches::remove(const ImageFile &file) {
    files.removeIf([&](const ImageFile &f) { return f.path == file.path; });
    if (active && active->path == file.path) {
        active = files.isEmpty() ? std::nullopt : std::optional(files.first());
        if (active) return {Next::searchOther, active};
    }
    if (!active) return {Next::clearAndRefresh, std::nullopt};
    return {};
}

} // namespace product
