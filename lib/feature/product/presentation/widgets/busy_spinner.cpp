/*
 * Draws a three-quarter ring that turns once every 900 ms, driven by an endless animation that
 * asks for a repaint on each new value.
 */
#include "feature/product/presentation/widgets/busy_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace product {

BusySpinner::BusySpinner(int size, QColor color, QWidget *parent)
    : QWidget(parent), color_(std::move(color)), turn_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    turn_->setStartValue(0);
    turn_->setEndValue(360);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    turn_->start();
}

void BusySpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, anticlockwise, so the minus sign turns the ring
    // clockwise.
    p.drawArc(rect().adjusted(2, 2, -2, -2), -turn_->currentValue().toInt() * 16, 270 * 16);
}

} // namespace product
