#pragma once

// A row whose inputs are laid out again when its own width crosses a line: the shipping steps of
// both wizards stack their inputs on narrow cards and put them side by side on wide ones.

#include <QResizeEvent>
#include <QWidget>

#include <functional>

namespace product {

class WidthSwitchedRow final : public QWidget {
public:
    WidthSwitchedRow(int wideFrom, QWidget *parent) : QWidget(parent), wideFrom_(wideFrom) {}

    // Lays the row out narrow now, and again whenever the width crosses the line.
    void setArrange(std::function<void(bool wide)> arrange) {
        arrange_ = std::move(arrange);
        wide_ = false;
        arrange_(false);
    }
    bool isWide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        const bool wide = event->size().width() >= wideFrom_;
        if (wide == wide_ || !arrange_) return;
        wide_ = wide;
        arrange_(wide);
    }

private:
    int wideFrom_;
    std::function<void(bool)> arrange_;
    bool wide_ = false;
};

} // namespace product
