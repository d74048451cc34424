/*
 * Places items left to right and starts a further line when the next one no longer fits. The
 * measuring and the placing share one routine, arrange(): heightForWidth() runs it as a dry run
 * and setGeometry() runs it for real, so the height reported for a width matches what is then laid
 * out. Items that report themselves empty, such as hidden widgets, take no room and no spacing.
 */
#include "shared/wrap_layout.h"

#include <algorithm>

WrapLayout::WrapLayout(int spacing, int lineSpacing, QWidget *parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt(0) gives null once the list is empty, which ends the loop.
WrapLayout::~WrapLayout() {
    while (auto *item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *WrapLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// Wide and tall enough for the largest item alone, since the others can wrap below it.
QSize WrapLayout::minimumSize() const {
    QSize size;
    for (const auto *item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

// The preferred size is everything on one line, without wrapping.
QSize WrapLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const auto *item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + (width ? spacing_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void WrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool apply) const {
    // Lines first, then each line's items placed on its bottom edge.
    QList<QList<QLayoutItem *>> lines(1);
    int lineWidth = 0;
    for (auto *item : items_) {
        if (item->isEmpty()) continue;
        const int w = std::min(item->sizeHint().width(), std::max(rect.width(), 1));
        // With width 100, spacing 8 and items of 40, 40 and 30, the first two fill 88; the third
        // would need 126 and so opens a new line. The check for an empty line keeps an item as
        // wide as the whole rectangle from leaving a blank line before it.
        if (!lines.last().isEmpty() && lineWidth + spacing_ + w > rect.width()) {
            lines.append(QList<QLayoutItem *>());
            lineWidth = 0;
        }
        lineWidth += (lines.last().isEmpty() ? 0 : spacing_) + w;
        lines.last().append(item);
    }
    int y = rect.y();
    for (const auto &line : lines) {
        if (line.isEmpty()) continue;
        int lineHeight = 0;
        for (auto *item : line) {
            const int w = std::min(item->sizeHint().width(), std::max(rect.width(), 1));
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            lineHeight = std::max(lineHeight, h);
        }
        int x = rect.x();
        for (auto *item : line) {
            const int w = std::min(item->sizeHint().width(), std::max(rect.width(), 1));
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            // Shorter items are pushed down by the difference to the line's height, so the bottoms
            // line up.
            if (apply) item->setGeometry(QRect(x, y + lineHeight - h, w, h));
            x += w + spacing_;
        }
        y += lineHeight + lineSpacing_;
    }
    // Each line added its spacing, so the last one is taken off: heights 20 and 24 with line
    // spacing 6 reach 56 and give 50. Nothing placed gives 0.
    return y == rect.y() ? 0 : y - rect.y() - lineSpacing_;
}
