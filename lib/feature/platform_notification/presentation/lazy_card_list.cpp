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
    for (const auto &row : rows_)
        if (row) row->deleteLater();
    rows_.clear();
    rows_.resize(std::max(0, count));
    built_ = 0;
    build_ = std::move(build);
    content_->resize(viewport()->width(), count > 0 ? count * (rowHeight_ + spacing_) - spacing_ : 0);
    verticalScrollBar()->setValue(0);
    buildVisible();
}

QWidget *LazyCardList::rowWidget(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].data() : nullptr; }

void LazyCardList::showRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    ensureVisible(0, rowRect(row).center().y(), 0, rowHeight_ / 2 + 1);
    buildVisible();
}

QRect LazyCardList::rowRect(int row) const {
    return QRect(0, row * (rowHeight_ + spacing_), content_->width(), rowHeight_);
}

void LazyCardList::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    const int width = viewport()->width();
    content_->resize(width, content_->height());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i]) rows_[i]->setGeometry(rowRect(int(i)));
    buildVisible();
}

void LazyCardList::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    buildVisible();
}

void LazyCardList::buildVisible() {
    if (!build_ || rows_.isEmpty()) return;
    const int pitch = rowHeight_ + spacing_;
    const int top = verticalScrollBar()->value();
    const int first = std::max(0, top / pitch - 1);
    const int last = std::min(int(rows_.size()) - 1, (top + viewport()->height()) / pitch + 1);
    for (int i = first; i <= last; ++i) {
        if (rows_[i]) continue;
        QWidget *row = build_(i, content_);
        if (!row) continue;
        row->setGeometry(rowRect(i));
        row->show();
        rows_[i] = row;
        ++built_;
    }
}

} // namespace platform_notification

#include "moc_lazy_card_list.cpp"
