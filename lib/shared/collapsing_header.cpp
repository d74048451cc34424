/*
 * Keeps a header and an optional bar floating over a scroll area, recomputing their geometry in
 * one routine from the scroll bar's value. Scrolling, resizing and the setters all lead to that
 * routine, which stores the new header height and signals it only when it changed. The event
 * filter watches the area and its viewport for resizes and the floating parts for wheel events.
 */
#include "shared/collapsing_header.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

CollapsingHeader::CollapsingHeader(QAbstractScrollArea *area, QWidget *header, QWidget *bar, Heights heights)
    : QObject(area), area_(area), viewport_(area->viewport()), header_(header), bar_(bar), heights_(heights),
      extent_(heights.expanded) {
    // A child of the area rather than of its viewport, so scrolling the content does not carry the
    // header along.
    header_->setParent(area_);
    header_->installEventFilter(this);
    header_->show();
    if (bar_) {
        bar_->setParent(area_);
        bar_->installEventFilter(this);
        bar_->show();
    }
    area_->installEventFilter(this);
    viewport_->installEventFilter(this);
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    place();
}

int CollapsingHeader::extentAt(const Heights &heights, int offset) {
    // From 200 down to 56, an offset of 50 gives 150 and one of 300 stays at 56. The inner min
    // keeps the bounds in order, which std::clamp requires.
    return std::clamp(heights.expanded - std::max(offset, 0), std::min(heights.collapsed, heights.expanded),
                      heights.expanded);
}

int CollapsingHeader::slidingTop(const Heights &heights, int top, int extent) {
    const int range = heights.expanded - heights.collapsed;
    if (range <= 0) return top;
    const int hidden = heights.expanded - extent;
    // With heights 200 and 56 and a top of 56, an extent of 128 hides 72 and gives 56 - 72 * 200 /
    // 144 = -44. Fully collapsed it gives -144, where content 144 high has just left.
    return top - hidden * heights.expanded / range;
}

void CollapsingHeader::setContent(QWidget *content, int top, Fit fit) {
    if (!clip_) clip_ = new QWidget(header_);
    content->setParent(clip_);
    content->show();
    clip_->show();
    sliding_ = content;
    slidingTop_ = top;
    fit_ = fit;
    place();
}

void CollapsingHeader::keepCollapsible(QWidget *content) {
    collapsible_ = content;
    place();
}

void CollapsingHeader::place() {
    const QRect view = area_->viewport()->geometry();
    // With heights 200 and 56, a 600 high view gets content of at least 744, enough to scroll the
    // 144 pixels of collapse.
    if (collapsible_)
        collapsible_->setMinimumHeight(view.height() + std::max(heights_.expanded - heights_.collapsed, 0));
    const int extent = extentAt(heights_, area_->verticalScrollBar()->value());
    header_->setGeometry(view.x(), view.y(), view.width(), extent);
    header_->raise();
    if (bar_) {
        bar_->setGeometry(view.x(), view.y() + extent, view.width(), heights_.bar);
        bar_->raise();
    }
    if (sliding_) {
        // The content never reaches into the header's first `top` pixels (its toolbar).
        const int shown = std::max(extent - slidingTop_, 0);
        clip_->setGeometry(0, slidingTop_, view.width(), shown);
        if (fit_ == Fit::fit) sliding_->setGeometry(0, 0, view.width(), shown);
        else
            sliding_->setGeometry(0, slidingTop(heights_, slidingTop_, extent) - slidingTop_, view.width(),
                                  heights_.expanded - slidingTop_);
    }
    if (extent != extent_) {
        // Stored before the signal, so a slot reading extent() gets the new height.
        extent_ = extent;
        Q_EMIT extentChanged(extent);
    }
}

bool CollapsingHeader::eventFilter(QObject *watched, QEvent *event) {
    if (watched == area_ || watched == viewport_) {
        if (event->type() == QEvent::Resize) place();
        return false;
    }
    // The floating parts are not the viewport, so a wheel over them would be lost: it scrolls
    // the list under them instead.
    if (event->type() == QEvent::Wheel) {
        if (viewport_) QCoreApplication::sendEvent(viewport_, event);
        return true;
    }
    return false;
}

#include "moc_collapsing_header.cpp"
