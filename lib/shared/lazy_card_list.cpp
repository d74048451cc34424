/*
 * Scrolls a long column of widgets while creating just the ones near the viewport. Tops are kept
 * relative to the first row, so a header that grows changes rowsTop() and leaves the rows' own
 * arithmetic alone. Resizes and layout requests go through relayout(), which measures, lets
 * settle() move everything while holding the scroll place, and then has buildVisible() fill the
 * gaps; plain scrolling goes straight to buildVisible(). With several columns, rows are placed
 * strictly in index order, because each place depends on the heights before it. busy_ keeps a
 * build from being re-entered by the events it causes.
 */
#include "shared/lazy_card_list.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

LazyCardList::LazyCardList(int rowHeight, int spacing, QWidget *parent, RowHeights heights)
    : QScrollArea(parent), rowHeight_(std::max(1, rowHeight)), spacing_(std::max(0, spacing)), wantedSpacing_(spacing_),
      heights_(heights) {
    setObjectName(QStringLiteral("lazyCardList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list sizes the content itself in resizeContent(); a resizable widget would be stretched
    // by the scroll area instead.
    setWidgetResizable(false);
    content_ = new QWidget(this);
    // The content has no layout: a child that changes its size hint or shows or hides posts a
    // layout request to it, which the list answers.
    content_->installEventFilter(this);
    setWidget(content_);
    verticalScrollBar()->setSingleStep(rowHeight_ / 2);
}

// The wanted column settings must be taken over before the arrays are sized, since columnLast_ has
// one entry per column. The builder is stored before relayout(), which already builds the first
// rows with it.
void LazyCardList::setRows(int count, RowBuilder build) {
    for (const auto &row : rows_)
        if (row) {
            // Taking the filter off first keeps the hiding and any late layout request of a
            // dropped row from reaching the list.
            row->removeEventFilter(this);
            row->hide();
            row->deleteLater();
        }
    columns_ = wantedColumns_;
    spacing_ = wantedSpacing_;
    columnGap_ = wantedGap_;
    rows_.clear();
    rows_.resize(std::max(0, count));
    height_.assign(size_t(rows_.size()), rowHeight_);
    top_.assign(size_t(rows_.size()), 0);
    column_.assign(size_t(rows_.size()), -1);
    above_.assign(size_t(rows_.size()), -1);
    columnLast_.assign(size_t(columns_), -1);
    placed_ = 0;
    builtRows_.clear();
    rowOf_.clear();
    asked_.clear();
    build_ = std::move(build);
    updateTops(0);
    verticalScrollBar()->setValue(0);
    relayout(false);
}

// Appended rows start at the estimated height and, in several columns, with column -1 until
// placeNext() reaches them.
void LazyCardList::appendRows(int count) {
    if (count <= 0) return;
    const int from = rowCount();
    rows_.resize(from + count);
    height_.resize(size_t(rows_.size()), rowHeight_);
    top_.resize(size_t(rows_.size()), 0);
    column_.resize(size_t(rows_.size()), -1);
    above_.resize(size_t(rows_.size()), -1);
    // The new rows' tops first: the row that holds the view is looked up among sorted tops.
    updateTops(from);
    settle(from, rowsTop());
    buildVisible();
}

bool LazyCardList::updateRows(int count, const std::function<bool(int row)> &changed) {
    if (rowCount() == 0 || count < rowCount()) return false;
    // Iterates over a copy, because rebuildRow() erases the row from builtRows_ when the builder
    // returns null.
    const std::vector<int> built = builtRows_;
    for (const int row : built)
        if (rows_[row] && changed(row)) rebuildRow(row);
    appendRows(count - rowCount());
    return true;
}

void LazyCardList::rebuildRow(int row) {
    QWidget *old = rows_[row];
    // The map is keyed by address, so the old entry must go before the widget is deleted and its
    // address can be used again.
    rowOf_.remove(old);
    old->removeEventFilter(this);
    old->hide();
    // The old card may be the one whose button brought the change.
    old->deleteLater();
    QWidget *fresh = build_ ? build_(row, content_) : nullptr;
    rows_[row] = fresh;
    // Without a widget the row counts as not built, but keeps its height. A single-column list
    // asks the builder for it again the next time it is near the view.
    if (!fresh) {
        builtRows_.erase(std::find(builtRows_.begin(), builtRows_.end(), row));
        return;
    }
    if (placeBuilt(row, fresh)) settle(row, rowsTop());
}

// The result only reports that the tops below are out of date; the caller has to act on it. With
// an estimate of 80 and a card asking for 100 it stores 100 and returns true, and a later settle()
// moves the following rows down by 20.
bool LazyCardList::placeBuilt(int row, QWidget *widget) {
    widget->setGeometry(rowRect(row));
    widget->show();
    if (heights_ != RowHeights::measured) return false;
    rowOf_.insert(widget, row);
    widget->installEventFilter(this);
    // Measured once shown at its width: a card may size its parts to that width.
    const int height = heightOf(widget, cellWidth());
    if (height == height_[size_t(row)]) return false;
    height_[size_t(row)] = height;
    return true;
}

// The values wait for setRows(): changing columns_ under placed rows would make the loops over
// columns index past columnLast_.
void LazyCardList::setColumns(int columns, int spacing, int columnGap) {
    wantedColumns_ = std::max(1, columns);
    wantedSpacing_ = std::max(0, spacing);
    wantedGap_ = std::max(0, columnGap);
}

void LazyCardList::setRowMargins(const QMargins &margins) {
    margins_ = margins;
    relayout(true);
}

void LazyCardList::setMaxRowWidth(int width) {
    maxRowWidth_ = std::max(1, width);
    relayout(true);
}

void LazyCardList::setSpacing(int spacing) {
    spacing = std::max(0, spacing);
    if (spacing == spacing_) return;
    // Read before spacing_ changes, because the gap under a shown header is part of rowsTop().
    const int oldRowsTop = rowsTop();
    spacing_ = spacing;
    settle(0, oldRowsTop);
    buildVisible();
}

void LazyCardList::setRowHeight(int height) {
    height = std::max(1, height);
    if (height == rowHeight_) return;
    rowHeight_ = height;
    verticalScrollBar()->setSingleStep(rowHeight_ / 2);
    // Measured heights of built rows are real and stay; only estimates are replaced. With fixed
    // heights each row takes the new one.
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (!rows_[i] || heights_ == RowHeights::fixed) height_[size_t(i)] = rowHeight_;
    const int oldRowsTop = rowsTop();
    settle(0, oldRowsTop);
    buildVisible();
}

void LazyCardList::adopt(QWidget *widget) {
    // Reparenting hides a widget, so show() has to come after it.
    widget->setParent(content_);
    widget->installEventFilter(this);
    widget->show();
}

void LazyCardList::setHeader(QWidget *header) {
    // Passing the header already held keeps it, while null or another widget deletes it.
    if (header_ && header_ != header) header_->deleteLater();
    header_ = header;
    if (header) adopt(header);
    relayout(false);
}

void LazyCardList::setFooter(QWidget *footer) {
    if (footer_ && footer_ != footer) footer_->deleteLater();
    footer_ = footer;
    if (footer) adopt(footer);
    relayout(false);
}

QWidget *LazyCardList::rowWidget(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].data() : nullptr; }

// In several columns a row has no place until the rows before it are built, so jumping to row 500
// builds all unplaced rows up to it. The content is then resized so that the scroll bar can reach
// that far.
void LazyCardList::showRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    if (staggered()) {
        while (placed_ <= row) placeNext();
        resizeContent();
    }
    const QRect rect = rowRect(row);
    // Half the height plus one on both sides of the centre brings the whole row into view, not
    // just its middle.
    ensureVisible(0, rect.center().y(), 0, rect.height() / 2 + 1);
    buildVisible();
}

int LazyCardList::rowWidth() const {
    const int room = std::max(0, viewport()->width() - margins_.left() - margins_.right());
    return std::min(room, maxRowWidth_);
}

// A viewport of 1000 with side margins of 20 leaves 960; rows limited to 600 then start at 20 +
// 180 = 200.
int LazyCardList::rowLeft() const {
    const int room = std::max(0, viewport()->width() - margins_.left() - margins_.right());
    return margins_.left() + (room - rowWidth()) / 2;
}

int LazyCardList::rowsTop() const { return margins_.top() + (shows(header_) ? headerHeight_ + spacing_ : 0); }

int LazyCardList::rowsBottom() const { return rowsTop() + rowsSpan(); }

// Three columns with gaps of 10 in a row width of 620 give (620 - 20) / 3 = 200 each.
int LazyCardList::cellWidth() const {
    return staggered() ? std::max(0, (rowWidth() - columnGap_ * (columns_ - 1)) / columns_) : rowWidth();
}

// The result includes the spacing under the last row, which is why rowsSpan() takes it off again.
// An empty column starts at 0.
int LazyCardList::columnNext(int column) const {
    const int last = columnLast_[size_t(column)];
    return last < 0 ? 0 : top_[size_t(last)] + height_[size_t(last)] + spacing_;
}

int LazyCardList::shortestColumn() const {
    int shortest = 0;
    // The strict comparison gives a tie to the leftmost column.
    for (int c = 1; c < columns_; ++c)
        if (columnNext(c) < columnNext(shortest)) shortest = c;
    return shortest;
}

int LazyCardList::rowsSpan() const {
    const size_t count = size_t(rows_.size());
    if (!staggered()) return count > 0 ? top_[count - 1] + height_[count - 1] : 0;
    int span = 0;
    for (int c = 0; c < columns_; ++c)
        if (columnLast_[size_t(c)] >= 0) span = std::max(span, columnNext(c) - spacing_);
    // Rows not placed yet count at the given height, shared out over the columns.
    if (const int left = rowCount() - placed_; left > 0) {
        // Rounded up: five rows left over two columns count as three more in the shortest one.
        const int perColumn = (left + columns_ - 1) / columns_;
        span = std::max(span, columnNext(shortestColumn()) + perColumn * (rowHeight_ + spacing_) - spacing_);
    }
    return span;
}

QRect LazyCardList::rowRect(int row) const {
    if (row < 0 || row >= rows_.size()) return {};
    if (!staggered()) return QRect(rowLeft(), rowsTop() + top_[size_t(row)], rowWidth(), height_[size_t(row)]);
    const int column = column_[size_t(row)];
    // A row not placed yet has no position, so its rectangle is empty.
    if (column < 0) return {};
    const int width = cellWidth();
    return QRect(rowLeft() + column * (width + columnGap_), rowsTop() + top_[size_t(row)], width, height_[size_t(row)]);
}

void LazyCardList::updateTops(int from) {
    if (staggered()) {
        // The row above in a column has a smaller index, so one ascending pass finds its top
        // already updated. Rows before `from` are taken as right.
        for (size_t i = size_t(std::max(0, from)); i < size_t(placed_); ++i) {
            const int above = above_[i];
            top_[i] = above < 0 ? 0 : top_[size_t(above)] + height_[size_t(above)] + spacing_;
        }
        return;
    }
    for (size_t i = size_t(std::max(0, from)); i < top_.size(); ++i) top_[i] = i == 0 ? 0 : top_[i - 1] + height_[i - 1] + spacing_;
}

// The row under `y` (measured from the first row's top), clamped to the rows.
int LazyCardList::rowAt(int y) const {
    // Finds the first top beyond y and steps back one. With tops 0, 88 and 176, y = 100 gives row
    // 1; a y in the gap under a row still belongs to that row. This needs top_ to be sorted, which
    // holds for a single column.
    const auto after = std::upper_bound(top_.begin(), top_.end(), y);
    return std::clamp(int(after - top_.begin()) - 1, 0, std::max(0, rowCount() - 1));
}

// Height-for-width comes first, then the size hint, then the estimate; a negative answer means the
// widget has no preference. The widget's own minimum and maximum win over all three.
int LazyCardList::heightOf(QWidget *widget, int width) const {
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (height < 0) height = widget->sizeHint().height();
    if (height < 0) height = rowHeight_;
    return std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
}

void LazyCardList::settle(int changedFrom, int oldRowsTop) {
    auto *bar = verticalScrollBar();
    // Here top_ still holds the old positions, so the anchor is found where the user last saw it.
    // At or above the first row's top nothing is anchored and the scroll value is left alone.
    const int viewTop = bar->value() - oldRowsTop;
    int anchor = -1;
    int offset = 0;
    if (viewTop > 0 && rowCount() > 0) {
        if (staggered()) {
            // Tops rise only within a column: the first placed row across the view's top holds it.
            for (int i = 0; i < placed_ && anchor < 0; ++i)
                if (top_[size_t(i)] <= viewTop && viewTop < top_[size_t(i)] + height_[size_t(i)] + spacing_) anchor = i;
        } else {
            anchor = rowAt(viewTop);
        }
        if (anchor >= 0) offset = viewTop - top_[size_t(anchor)];
    }
    // The tops may change only after the anchor and its offset are known. If the view began 20
    // into a row at 880 and a row above grew by 30, the row moves to 910 and the view to rowsTop()
    // + 930.
    updateTops(changedFrom);
    // Must precede setValue() below, since the scroll bar clamps to the range that the content's
    // size gives it.
    resizeContent();
    for (const int i : builtRows_)
        if (rows_[i]) rows_[i]->setGeometry(rowRect(i));
    if (shows(header_)) header_->setGeometry(rowLeft(), margins_.top(), rowWidth(), headerHeight_);
    if (anchor >= 0) bar->setValue(rowsTop() + top_[size_t(anchor)] + offset);
}

void LazyCardList::resizeContent() {
    const int footerTop = rowsBottom() + (rowCount() > 0 ? spacing_ : 0);
    const int bottom = shows(footer_) ? footerTop + footerHeight_ : rowsBottom();
    content_->resize(viewport()->width(), bottom + margins_.bottom());
    if (shows(footer_)) footer_->setGeometry(rowLeft(), footerTop, rowWidth(), footerHeight_);
}

void LazyCardList::relayout(bool allRows) {
    // Building and showing rows can cause resizes and layout events; rows in asked_ stay queued
    // for the next pass.
    if (busy_) return;
    const int oldRowsTop = rowsTop();
    headerHeight_ = shows(header_) ? heightOf(header_, rowWidth()) : 0;
    footerHeight_ = shows(footer_) ? heightOf(footer_, rowWidth()) : 0;
    // Starting at rowCount() means that no height changed, so updateTops() has nothing to do.
    int changedFrom = rowCount();
    if (heights_ == RowHeights::measured) {
        auto measure = [&](int i) {
            if (!rows_[i]) return;
            const int height = heightOf(rows_[i], cellWidth());
            if (height == height_[size_t(i)]) return;
            height_[size_t(i)] = height;
            changedFrom = std::min(changedFrom, i);
        };
        if (allRows) for (const int i : builtRows_) measure(i);
        else for (const int i : asked_) measure(i);
    }
    asked_.clear();
    measuredWidth_ = rowWidth();
    settle(changedFrom, oldRowsTop);
    buildVisible();
}

bool LazyCardList::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A row's own request is only noted; measuring waits for the content's request, so several
        // changed cards can share one pass.
        if (watched == content_) relayout(false);
        else if (const auto row = rowOf_.constFind(watched); row != rowOf_.cend()) asked_.append(row.value());
    } else if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) &&
               (watched == header_.data() || watched == footer_.data())) {
        relayout(false);
    }
    return QScrollArea::eventFilter(watched, event);
}

void LazyCardList::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // Card heights are measured for a width, so a resize that changes just the viewport's height
    // does not measure the built rows again.
    relayout(rowWidth() != measuredWidth_);
}

void LazyCardList::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    buildVisible();
}

void LazyCardList::placeNext() {
    const int i = placed_++;
    const int column = shortestColumn();
    top_[size_t(i)] = columnNext(column);
    column_[size_t(i)] = column;
    // Must be read before columnLast_ is overwritten on the next line, or the row would name
    // itself as the one above it.
    above_[size_t(i)] = columnLast_[size_t(column)];
    columnLast_[size_t(column)] = i;
    QWidget *row = build_(i, content_);
    // The row stays placed at the estimated height, so the rows after it keep going.
    if (!row) return;
    rows_[i] = row;
    builtRows_.push_back(i);
    // The next row's column is chosen by this one's measured height.
    if (placeBuilt(i, row)) row->setGeometry(rowRect(i));
}

void LazyCardList::buildVisible() {
    if (!build_ || rows_.isEmpty() || busy_) return;
    busy_ = true;
    if (staggered()) {
        // The shortest column is filled first, so the view is covered once it reaches below it.
        const int viewBottom = verticalScrollBar()->value() - rowsTop() + viewport()->height();
        bool builtAny = false;
        // Goes on one estimated row past the view: with the bottom at 600 and an estimate of 80,
        // until the shortest column's next row would start beyond 680. New rows go at column ends,
        // so built ones need not move and settle() is not called.
        while (placed_ < rowCount() && columnNext(shortestColumn()) <= viewBottom + rowHeight_) {
            placeNext();
            builtAny = true;
        }
        if (builtAny) resizeContent();
        busy_ = false;
        return;
    }
    // Measured rows may be shorter than the estimate: what they free is filled on the next round.
    for (int round = 0; round < 32; ++round) {
        // The range is worked out anew each round, because settle() can change both the tops and
        // the scroll value. With no spacing, an estimate of 100 and a view of 600, the first round
        // builds rows 0 to 7; if they turn out 50 high they cover just 400, and the next round
        // builds more.
        const int oldRowsTop = rowsTop();
        const int viewTop = verticalScrollBar()->value() - oldRowsTop;
        const int viewBottom = viewTop + viewport()->height();
        // Out of view (under a tall header, or over a footer) only the nearest row is kept at hand.
        const int first = viewBottom < 0 ? 0 : std::max(0, rowAt(viewTop) - 1);
        const int last = viewBottom < 0 ? 0 : std::min(rowCount() - 1, rowAt(viewBottom) + 1);
        int changedFrom = rowCount();
        bool builtAny = false;
        for (int i = first; i <= last; ++i) {
            if (rows_[i]) continue;
            QWidget *row = build_(i, content_);
            if (!row) continue;
            rows_[i] = row;
            builtRows_.push_back(i);
            builtAny = true;
            if (placeBuilt(i, row)) changedFrom = std::min(changedFrom, i);
        }
        // Rows for which the builder returned null do not count as built, so they cannot keep the
        // rounds going.
        if (!builtAny) break;
        if (changedFrom < rowCount()) settle(changedFrom, oldRowsTop);
    }
    busy_ = false;
}

#include "moc_lazy_card_list.cpp"
