/*
 * Places an icon and a text label by hand, without a layout: the size hints tell the parent layout
 * how much room to give, and one placing routine sets both children from the size received. It has
 * to run again whenever the size or the text changes, and both cases call it.
 */
#include "shared/coin_label.h"

#include "core/widgets/one_line_label.h"
#include "shared/coin_icon.h"

#include <cmath>

CoinLabel::CoinLabel(const QString &text, int size, QWidget *parent)
    : CoinLabel(text, size, QFont(), QColor(), Qt::AlignVCenter, parent) {}

CoinLabel::CoinLabel(const QString &text, int size, const QFont &font, const QColor &color,
                     Qt::Alignment verticalAlignment, QWidget *parent)
    : QWidget(parent), size_(size), alignment_(verticalAlignment & Qt::AlignVertical_Mask),
      icon_(new CoinIcon(size, this)), label_(new OneLineLabel(text, this)) {
    setObjectName(QStringLiteral("coinLabel"));
    if (font != QFont()) label_->setFont(font);
    if (color.isValid()) label_->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(color.name(QColor::HexArgb)));
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    place();
}

QString CoinLabel::text() const { return label_->text(); }

void CoinLabel::setText(const QString &text) {
    label_->setText(text);
    // The hint depends on the text, so the parent layout has to measure again.
    updateGeometry();
    place();
}

QSize CoinLabel::sizeHint() const {
    const int textWidth = label_->fontMetrics().horizontalAdvance(label_->text()) + 2;
    return {int(std::lround(size_ + gap())) + textWidth, std::max(size_, label_->sizeHint().height())};
}

QSize CoinLabel::minimumSizeHint() const {
    // Only the icon and the gap count here, which lets a tight row shrink the text down to
    // nothing.
    return {int(std::lround(size_ + gap())), std::max(size_, label_->sizeHint().height())};
}

void CoinLabel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void CoinLabel::place() {
    const int h = height() > 0 ? height() : sizeHint().height();
    const int textHeight = label_->sizeHint().height();
    auto top = [&](int itemHeight) {
        if (alignment_ & Qt::AlignTop) return 0;
        if (alignment_ & Qt::AlignBottom) return h - itemHeight;
        return (h - itemHeight) / 2;
    };
    icon_->move(0, top(size_));
    // An icon of 20 has a gap of 7, so the text starts at 27.
    const int textX = int(std::lround(size_ + gap()));
    label_->setGeometry(textX, top(textHeight), std::max(0, width() - textX), textHeight);
}
