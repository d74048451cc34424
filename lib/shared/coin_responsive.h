#pragma once

#include <QMargins>

#include <optional>

class QWidget;

enum class CoinWidthClass { desktop, tablet, mobile };

// Width classes and layout rules of the coin and spin screens, read from the window's logical
// width: desktop from 950, tablet from 600, mobile below.
class CoinResponsive {
public:
    static constexpr int kDesktopFrom = 950;
    static constexpr int kTabletFrom = 600;

    static CoinWidthClass widthClass(int windowWidth);
    // The width of the window that holds `widget` (the widget's own width before it has one).
    static int windowWidth(const QWidget *widget);
    static CoinWidthClass widthClass(const QWidget *widget) { return widthClass(windowWidth(widget)); }

    // Forms that ask whether the layout is mobile take a window under 300 wide for not mobile.
    static bool isMobileForm(int windowWidth);

    // 1040 on desktop, 720 on tablet, none (unbounded) on mobile.
    static std::optional<int> maxContentWidth(int windowWidth);
    static int pagePadding(int windowWidth);        // 32, 24, 16
    static int statGridColumns(int windowWidth);    // 4, 2, 2
    static int listGridColumns(int windowWidth);    // 3, 2, 1
    static bool useDialogSurface(int windowWidth);  // true, true, false

    // The page padding on the left, top and right, and `bottom` below.
    static QMargins listPadding(int windowWidth, int bottom = 16);

    // Wraps `content` in a widget that keeps it at most maxContentWidth wide, at the top centre;
    // the limit follows the window as it is resized. Unbounded widths leave the content full width.
    static QWidget *tabBody(QWidget *content, QWidget *parent = nullptr);
    // The same with another content-width rule.
    static QWidget *boundedBody(QWidget *content, std::optional<int> (*maxWidth)(int windowWidth),
                                QWidget *parent = nullptr);
};
