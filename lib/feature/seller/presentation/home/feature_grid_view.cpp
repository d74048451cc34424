/*
 * Places equally sized tiles in a fixed number of columns and derives its own height from its
 * width. heightForWidth() tells the parent layout how much room is needed and place() fills it, so
 * their cell arithmetic must stay the same. Tiles are held by guarded pointers, so one deleted
 * elsewhere drops out of both.
 */
#include "feature/seller/presentation/home/feature_grid_view.h"

#include <cmath>

namespace seller {

namespace {
constexpr int kVerticalPadding = 12;
}

FeatureGridView::FeatureGridView(int columns, int spacing, qreal aspectRatio, QWidget *parent)
    : QWidget(parent), columns_(qMax(1, columns)), spacing_(spacing), aspect_(aspectRatio) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FeatureGridView::setTiles(const QList<QWidget *> &tiles) {
    // The old tiles are queued for deletion, so the new list must not contain one already held
    // here.
    for (const auto &old : std::as_const(tiles_))
        if (old) old->deleteLater();
    tiles_.clear();
    for (QWidget *tile : tiles) {
        tile->setParent(this);
        // setParent() hides a widget, so each tile has to be shown again.
        tile->show();
        tiles_.append(tile);
    }
    updateGeometry();
    place();
}

QList<QWidget *> FeatureGridView::tiles() const {
    QList<QWidget *> out;
    for (const auto &tile : tiles_)
        if (tile) out.append(tile);
    return out;
}

void FeatureGridView::setAspectRatio(qreal aspect) {
    aspect_ = aspect;
    updateGeometry();
    place();
}

int FeatureGridView::heightForWidth(int width) const {
    const int count = int(tiles().size());
    if (count == 0) return 2 * kVerticalPadding;
    // Rounds up to whole rows: 7 tiles in 3 columns give (7 + 2) / 3 = 3.
    const int rows = (count + columns_ - 1) / columns_;
    const qreal cellWidth = qMax<qreal>(0, (width - spacing_ * (columns_ - 1)) / qreal(columns_));
    const qreal cellHeight = cellWidth / aspect_;
    // With 4 tiles, 2 columns, spacing 10 and ratio 2, a width of 410 gives cells of 200 by 100
    // and a height of 200 + 10 + 24 = 234.
    return int(std::ceil(rows * cellHeight + (rows - 1) * spacing_)) + 2 * kVerticalPadding;
}

QSize FeatureGridView::sizeHint() const { return {400, heightForWidth(400)}; }

QSize FeatureGridView::minimumSizeHint() const { return {0, 0}; }

void FeatureGridView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void FeatureGridView::place() {
    const QList<QWidget *> all = tiles();
    const qreal cellWidth = qMax<qreal>(0, (width() - spacing_ * (columns_ - 1)) / qreal(columns_));
    const qreal cellHeight = cellWidth / aspect_;
    for (int i = 0; i < all.size(); ++i) {
        const int row = i / columns_, column = i % columns_;
        const qreal x = column * (cellWidth + spacing_);
        const qreal y = kVerticalPadding + row * (cellHeight + spacing_);
        all[i]->setGeometry(QRectF(x, y, cellWidth, cellHeight).toRect());
    }
}

} // namespace seller

#include "moc_feature_grid_view.cpp"
