#include "shared/lazy_card_list.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

LazyCardList::LazyCardList(int rowHeight, int spacing, QWidget *parent, RowHeights heights)
    : QScrollArea(parent), rowHeight_(std::max(1, rowHeight)), spacing_(std::max(0, spacing)), heights_(heights) {
    setObjectName(QStringLiteral("lazyCardList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    content_ = new QWidget(this);
    // The content has no layout: a child that changes its size hint or shows or hides posts a
    // layout request to it, which the list answers.
    content_->installEventFilter(this);
    setWidget(content_);
    verticalScrollBar()->setSingleStep(rowHeight_ / 2);
}

void LazyCardList::setRows(int count, RowBuilder build) {
    for (const auto &row : rows_)
        if (row) {
            row->removeEventFilter(this);
            row->hide();
            row->deleteLater();
        }
    rows_.clear();
    rows_.resize(std::max(0, count));
    height_.assign(size_t(rows_.size()), rowHeight_);
    top_.assign(size_t(rows_.size()), 0);
    builtRows_.clear();
    rowOf_.clear();
    asked_.clear();
    build_ = std::move(build);
    updateTops(0);
    verticalScrollBar()->setValue(0);
    relayout(false);
}

void LazyCardList::appendRows(int count) {
    if (count <= 0) return;
    const int from = rowCount();
    rows_.resize(from + count);
    height_.resize(size_t(rows_.size()), rowHeight_);
    top_.resize(size_t(rows_.size()), 0);
    settle(from, rowsTop());
    buildVisible();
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
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (!rows_[i] || heights_ == RowHeights::fixed) height_[size_t(i)] = rowHeight_;
    const int oldRowsTop = rowsTop();
    settle(0, oldRowsTop);
    buildVisible();
}

void LazyCardList::adopt(QWidget *widget) {
    widget->setParent(content_);
    widget->installEventFilter(this);
    widget->show();
}

void LazyCardList::setHeader(QWidget *header) {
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

void LazyCardList::showRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    const QRect rect = rowRect(row);
    ensureVisible(0, rect.center().y(), 0, rect.height() / 2 + 1);
    buildVisible();
}

int LazyCardList::rowWidth() const {
    const int room = std::max(0, viewport()->width() - margins_.left() - margins_.right());
    return std::min(room, maxRowWidth_);
}

int LazyCardList::rowLeft() const {
    const int room = std::max(0, viewport()->width() - margins_.left() - margins_.right());
    return margins_.left() + (room - rowWidth()) / 2;
}

int LazyCardList::rowsTop() const { return margins_.top() + (shows(header_) ? headerHeight_ + spacing_ : 0); }

int LazyCardList::rowsBottom() const {
    const size_t count = size_t(rows_.size());
    return rowsTop() + (count > 0 ? top_[count - 1] + height_[count - 1] : 0);
}

QRect LazyCardList::rowRect(int row) const {
    if (row < 0 || row >= rows_.size()) return {};
    return QRect(rowLeft(), rowsTop() + top_[size_t(row)], rowWidth(), height_[size_t(row)]);
}

void LazyCardList::updateTops(int from) {
    for (size_t i = size_t(std::max(0, from)); i < top_.size(); ++i) top_[i] = i == 0 ? 0 : top_[i - 1] + height_[i - 1] + spacing_;
}

// The row under `y` (measured from the first row's top), clamped to the rows.
int LazyCardList::rowAt(int y) const {
    const auto after = std::upper_bound(top_.begin(), top_.end(), y);
    return std::clamp(int(after - top_.begin()) - 1, 0, std::max(0, rowCount() - 1));
}

int LazyCardList::heightOf(QWidget *widget) const {
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(rowWidth()) : -1;
    if (height < 0) height = widget->sizeHint().height();
    if (height < 0) height = rowHeight_;
    return std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
}

void LazyCardList::settle(int changedFrom, int oldRowsTop) {
    auto *bar = verticalScrollBar();
    const int viewTop = bar->value() - oldRowsTop;
    int anchor = -1;
    int offset = 0;
    if (viewTop > 0 && rowCount() > 0) {
        anchor = rowAt(viewTop);
        offset = viewTop - top_[size_t(anchor)];
    }
    updateTops(changedFrom);
    const int footerTop = rowsBottom() + (rowCount() > 0 ? spacing_ : 0);
    const int bottom = shows(footer_) ? footerTop + footerHeight_ : rowsBottom();
    content_->resize(viewport()->width(), bottom + margins_.bottom());
    for (const int i : builtRows_)
        if (rows_[i]) rows_[i]->setGeometry(rowRect(i));
    if (shows(header_)) header_->setGeometry(rowLeft(), margins_.top(), rowWidth(), headerHeight_);
    if (shows(footer_)) footer_->setGeometry(rowLeft(), footerTop, rowWidth(), footerHeight_);
    if (anchor >= 0) bar->setValue(rowsTop() + top_[size_t(anchor)] + offset);
}

void LazyCardList::relayout(bool allRows) {
    if (busy_) return;
    const int oldRowsTop = rowsTop();
    headerHeight_ = shows(header_) ? heightOf(header_) : 0;
    footerHeight_ = shows(footer_) ? heightOf(footer_) : 0;
    int changedFrom = rowCount();
    if (heights_ == RowHeights::measured) {
        auto measure = [&](int i) {
            if (!rows_[i]) return;
            const int height = heightOf(rows_[i]);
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
    relayout(rowWidth() != measuredWidth_);
}

void LazyCardList::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    buildVisible();
}

void LazyCardList::buildVisible() {
    if (!build_ || rows_.isEmpty() || busy_) return;
    busy_ = true;
    // Measured rows may be shorter than the estimate: what they free is filled on the next round.
    for (int round = 0; round < 32; ++round) {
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
            row->setGeometry(rowRect(i));
            row->show();
            if (heights_ != RowHeights::measured) continue;
            rowOf_.insert(row, i);
            row->installEventFilter(this);
            const int height = heightOf(row);
            if (height != height_[size_t(i)]) {
                height_[size_t(i)] = height;
                changedFrom = std::min(changedFrom, i);
            }
        }
        if (!builtAny) break;
        if (changedFrom < rowCount()) settle(changedFrom, oldRowsTop);
    }
    busy_ = false;
}

#include "moc_lazy_card_list.cpp"
