#pragma once

#include "core/widgets/breakpoints.h"

#include <QSize>

namespace seller {

enum class SellerLayoutKind { desktop, tabletLandscape, tabletPortrait, mobile };

// What the shell shows for a window size: the layout, the column counts of the home's main and
// secondary grids and the padding of its content (all zero on the desktop, which has no home grids).
struct SellerLayout {
    SellerLayoutKind kind = SellerLayoutKind::mobile;
    int mainColumns = 0;
    int secondaryColumns = 0;
    int contentPadding = 0;

    bool isDesktop() const { return kind == SellerLayoutKind::desktop; }
    bool operator==(const SellerLayout &) const = default;
};

constexpr SellerLayout sellerLayoutFor(QSize size) {
    if (size.width() >= breakpoints::desktop) return {SellerLayoutKind::desktop, 0, 0, 0};
    if (size.width() >= breakpoints::tablet) {
        if (size.width() > size.height()) return {SellerLayoutKind::tabletLandscape, 4, 6, 24};
        return {SellerLayoutKind::tabletPortrait, 3, 4, 24};
    }
    return {SellerLayoutKind::mobile, 2, 4, 16};
}

} // namespace seller
