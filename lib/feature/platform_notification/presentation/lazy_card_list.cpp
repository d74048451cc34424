/*
 * Places rows of one height by arithmetic, so the scroll range is right before any row widget
 * exists. New rows, resizing, scrolling and new margins all end in buildVisible(), which makes the
 * missing widgets near the viewport. Where the size, the margins or the row count change,
 * layoutRows() runs first, since rowRect() measures against the content width it sets.
 */
#include "feature/platform_notification/presentation/lazy_card_list.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace platform_notification {

LazyCardList::LazyCardList(int rowHeight, int spacing, QWidget *parent)
    : QScrollArea(parent), rowHeight_(std::max(1, rowHeight)), spacing_(std::max(0, spacing)) {
    setObjectName(QStringLiteral("lazyCardList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    content_ = new QWidget(this);
    setWidget(content_);
    verticalScrollBar()->setSingleStep(rowHeight_ / 2);
}

void LazyCardList::setRows(int count, RowBuilder build) {
    // deleteLater() waits for the event loop, so the old rows are hidden at once and do not lie
    // over the new ones until then.
    for (const auto &row : rows_)
        if (row) {
            row->hide();
            row->deleteLater();
        }
    rows_.clear();
    rows_.resize(std::max(0, count));
    built_ = 0;
    build_ = std::move(build);
    layoutRows();
    verticalScrollBar()->setValue(0);
    // Needed after the reset as well: when the bar already stands at 0, setValue(0) scrolls
    // nothing and so builds nothing.
    buildVisible();
}

void LazyCardList::setRowMargins(const QMargins &margins) {
    margins_ = margins;
    layoutRows();
    buildVisible();
}

void LazyCardList::setMaxRowWidth(int width) {
    maxRowWidth_ = std::max(1, width);
    layoutRows();
    buildVisible();
}

void LazyCardList::layoutRows() {
    const int count = int(rows_.size());
    const int rowsHeight = count > 0 ? count * (rowHeight_ + spacing_) - spacing_ : 0;
    content_->resize(viewport()->width(), rowsHeight + margins_.top() + margins_.bottom());
    for (int i = 0; i < count; ++i)
        if (rows_[i]) rows_[i]->setGeometry(rowRect(i));
}

QWidget *LazyCardList::rowWidget(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].data() : nullptr; }

void LazyCardList::showRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    ensureVisible(0, rowRect(row).center().y(), 0, rowHeight_ / 2 + 1);
    buildVisible();
}

QRect LazyCardList::rowRect(int row) const {
    const int room = std::max(0, content_->width() - margins_.left() - margins_.right());
    const int width = std::min(room, maxRowWidth_);
    // With a content width of 1000, side margins of 16 and a limit of 860, room is 968 and left is
    // 16 + 54 = 70.
    const int left = margins_.left() + (room - width) / 2;
    return QRect(left, margins_.top() + row * (rowHeight_ + spacing_), width, rowHeight_);
}

void LazyCardList::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    layoutRows();
    buildVisible();
}

void LazyCardList::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    buildVisible();
}

void LazyCardList::buildVisible() {
    if (!build_ || rows_.isEmpty()) return;
    const int pitch = rowHeight_ + spacing_;
    const int top = std::max(0, verticalScrollBar()->value() - margins_.top());
    // With a pitch of 82, a top of 484 and a viewport 600 high, first is 5 - 1 = 4 and last is 13
    // + 1 = 14.
    const int first = std::max(0, top / pitch - 1);
    const int last = std::min(int(rows_.size()) - 1, (top + viewport()->height()) / pitch + 1);
    for (int i = first; i <= last; ++i) {
        if (rows_[i]) continue;
        QWidget *row = build_(i, content_);
        // A null from the builder leaves the slot empty, so the next pass asks for that row again.
        if (!row) continue;
        row->setGeometry(rowRect(i));
        row->show();
        rows_[i] = row;
        ++built_;
    }
}

} // namespace platform_notification

#include "moc_lazy_card_list.cpp"
