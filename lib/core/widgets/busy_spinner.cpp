#include "core/widgets/busy_spinner.h"

#include "core/widgets/custom_buttons.h"

#include <QPainter>
#include <QVariantAnimation>

BusySpinner::BusySpinner(int size, QColor color, QWidget *parent)
    : QWidget(parent), color_(std::move(color)), turn_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BusySpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    turn_->start();
}

void BusySpinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void BusySpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintSpinnerArc(painter, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), color_, 2.0,
                    turn_->currentValue().toDouble());
}
