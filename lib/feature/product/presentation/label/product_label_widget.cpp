#include "feature/product/presentation/label/product_label_widget.h"

#include <QPainter>

namespace product {

ProductLabelWidget::ProductLabelWidget(pos::ProductLabelData data, pos::ProductLabelConfig config, QWidget *parent)
    : QWidget(parent), data_(std::move(data)), config_(std::move(config)) {
    relayout();
}

ProductLabelLayout ProductLabelWidget::layout(const pos::ProductLabelData &, const pos::ProductLabelConfig &config) {
    ProductLabelLayout result;
    result.widthPx = pos::labelWidthMm(config.size) * pixelsPerMm;
    result.heightPx = pos::labelHeightMm(config.size) * pixelsPerMm;
    return result;
}

void ProductLabelWidget::paintLabel(QPainter &painter, const pos::ProductLabelData &data,
                                    const pos::ProductLabelConfig &config) {
    const ProductLabelLayout l = layout(data, config);
    painter.fillRect(QRectF(0, 0, l.widthPx, l.heightPx), Qt::white);
}

QString ProductLabelWidget::rowNameFamily(const QString &) { return {}; }

void ProductLabelWidget::setLabelData(pos::ProductLabelData data) { data_ = std::move(data); relayout(); }
void ProductLabelWidget::setConfig(pos::ProductLabelConfig config) { config_ = std::move(config); relayout(); }

void ProductLabelWidget::relayout() {
    setFixedSize(sizeHint());
    update();
}

QSize ProductLabelWidget::sizeHint() const {
    const ProductLabelLayout l = layout(data_, config_);
    return QSize(qCeil(l.widthPx), qCeil(l.heightPx));
}

void ProductLabelWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintLabel(painter, data_, config_);
}

} // namespace product
