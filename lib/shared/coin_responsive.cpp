/*
 * Maps a window width to one of three classes and looks up layout numbers by class. The wrapper
 * widget applies one such rule, the content width bound, to a child: it reads the window's width
 * each time it measures or places, so the bound follows the window. Both wrapping functions build
 * this same widget and differ only in the rule passed.
 */
#include "shared/coin_responsive.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace coin_responsive_detail {

template <class T>
T byClass(int width, T desktop, T tablet, T mobile) {
    switch (CoinResponsive::widthClass(width)) {
    case CoinWidthClass::desktop: return desktop;
    case CoinWidthClass::tablet: return tablet;
    case CoinWidthClass::mobile: return mobile;
    }
    return mobile;
}

// Keeps the wrapped content at most the class's content width, centred at the top, as the
// window changes size.
class TabBodyFrame final : public QWidget {
public:
    TabBodyFrame(QWidget *content, QWidget *parent, std::optional<int> (*maxWidth)(int) = &CoinResponsive::maxContentWidth)
        : QWidget(parent), content_(content), maxWidth_(maxWidth) {
        content->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override { return content_ ? content_->sizeHint() : QSize(); }
    // A minimum width of 0 lets the window shrink below what the content would ask for.
    QSize minimumSizeHint() const override { return {0, content_ ? content_->minimumSizeHint().height() : 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (!content_) return 0;
        const int inner = contentWidth(width);
        return content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent *event) override {
        // No layout manages the content, so its changed hints arrive here as a request: the frame
        // passes them up to its own parent and places the content again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    int contentWidth(int width) const {
        // The rule sees the window's width, not the frame's: under the default rule a 700 wide
        // frame in a 1000 wide window gets a bound of 1040 and stays at 700.
        const auto bound = maxWidth_(CoinResponsive::windowWidth(this));
        return bound ? std::min(*bound, width) : width;
    }
    void place() {
        if (!content_) return;
        const int inner = contentWidth(width());
        // With a bound of 1040, a 1200 wide frame leaves (1200 - 1040) / 2 = 80 on each side. The
        // content fills the frame's height, or exceeds it when it needs more.
        content_->setGeometry((width() - inner) / 2, 0, inner, std::max(height(), heightForWidth(width())));
    }

    QPointer<QWidget> content_;
    std::optional<int> (*maxWidth_)(int);
};

} // namespace coin_responsive_detail

CoinWidthClass CoinResponsive::widthClass(int windowWidth) {
    if (windowWidth >= kDesktopFrom) return CoinWidthClass::desktop;
    if (windowWidth >= kTabletFrom) return CoinWidthClass::tablet;
    return CoinWidthClass::mobile;
}

int CoinResponsive::windowWidth(const QWidget *widget) {
    if (!widget) return 0;
    const QWidget *top = widget->window();
    return top && top != widget ? top->width() : widget->width();
}

// A width of 280 is mobile for widthClass but not here.
bool CoinResponsive::isMobileForm(int windowWidth) { return windowWidth >= 300 && windowWidth < kTabletFrom; }

std::optional<int> CoinResponsive::maxContentWidth(int windowWidth) {
    // The type is spelled out because 1040 and std::nullopt would not deduce to one T.
    return coin_responsive_detail::byClass<std::optional<int>>(windowWidth, 1040, 720, std::nullopt);
}

int CoinResponsive::pagePadding(int windowWidth) { return coin_responsive_detail::byClass(windowWidth, 32, 24, 16); }
int CoinResponsive::statGridColumns(int windowWidth) { return coin_responsive_detail::byClass(windowWidth, 4, 2, 2); }
int CoinResponsive::listGridColumns(int windowWidth) { return coin_responsive_detail::byClass(windowWidth, 3, 2, 1); }
bool CoinResponsive::useDialogSurface(int windowWidth) { return coin_responsive_detail::byClass(windowWidth, true, true, false); }

QMargins CoinResponsive::listPadding(int windowWidth, int bottom) {
    const int padding = pagePadding(windowWidth);
    return {padding, padding, padding, bottom};
}

QWidget *CoinResponsive::tabBody(QWidget *content, QWidget *parent) {
    return new coin_responsive_detail::TabBodyFrame(content, parent);
}

QWidget *CoinResponsive::boundedBody(QWidget *content, std::optional<int> (*maxWidth)(int), QWidget *parent) {
    // The rule is called without a check at each measurement, so it must not be null.
    return new coin_responsive_detail::TabBodyFrame(content, parent, maxWidth);
}
