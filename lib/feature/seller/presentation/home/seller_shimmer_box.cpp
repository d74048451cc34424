/*
 * Paints a rounded grey placeholder with a lighter band moving over it. An endless animation owned
 * by the widget writes phase_ and asks for a repaint, and paintEvent derives the band's position
 * from that value alone.
 */
#include "feature/seller/presentation/home/seller_shimmer_box.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace seller {

SellerShimmerBox::SellerShimmerBox(std::optional<int> width, int height, qreal radius, QWidget *parent)
    : QWidget(parent), radius_(radius) {
    setObjectName(QStringLiteral("shimmerBox"));
    if (width) setFixedSize(*width, height);
    else {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    ctrl_ = new QVariantAnimation(this);
    // Forwards then backwards, without end.
    ctrl_->setDuration(2200);
    // Three keys put both directions into one loop, so the phase ends where the next round begins
    // and does not jump.
    ctrl_->setKeyValueAt(0.0, 0.0);
    ctrl_->setKeyValueAt(0.5, 1.0);
    ctrl_->setKeyValueAt(1.0, 0.0);
    ctrl_->setLoopCount(-1);
    connect(ctrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        phase_ = value.toReal();
        update();
    });
    ctrl_->start();
}

void SellerShimmerBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Alignment -1 is the left edge and +1 the right one; the band runs from 3t-1.5 to 3t-0.5.
    const auto xAt = [&](qreal alignment) { return r.left() + (alignment + 1.0) / 2.0 * r.width(); };
    // In a box 200 wide the band spans x -50 to 50 at phase 0 and 250 to 350 at phase 1; beyond
    // its ends the gradient continues in the edge colour.
    QLinearGradient gradient(xAt(3 * phase_ - 1.5), 0, xAt(3 * phase_ - 0.5), 0);
    gradient.setColorAt(0.0, QColor(0xFFE8E8E8));
    gradient.setColorAt(0.5, QColor(0xFFF5F5F5));
    gradient.setColorAt(1.0, QColor(0xFFE8E8E8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(r, radius_, radius_);
}

} // namespace seller

#include "moc_seller_shimmer_box.cpp"
