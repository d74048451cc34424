/*
 * Paints a pill-shaped button whose look is a blend between an idle and a selected style.
 * setSelected flips the flag at once and moves blend_ towards 0 or 1, through the animation when
 * the chip is visible and directly when it is not. Each step asks for a repaint, and paintEvent
 * derives border, fill and ink from blend_.
 */
#include "feature/uom/presentation/widgets/unit_chip.h"

#include "core/widgets/icon_font.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace uom {

namespace {
// Linear blend for each channel: t = 0 gives a and t = 1 gives b. Alpha is not carried over, so
// the result is opaque.
QColor mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
constexpr int kChipHeight = 34;
constexpr int kGlyphSize = 16;
} // namespace

QColor unitPrimaryColor(const QWidget *widget) { return widget->palette().color(QPalette::Active, QPalette::Highlight); }

QFont unitGlyphFont(int pixelSize) {
    QFont font(materialIconFontFamily());
    font.setPixelSize(pixelSize);
    return font;
}

UnitChip::UnitChip(QString text, QChar glyph, QColor idleBackground, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), idle_(std::move(idleBackground)) {
    setText(std::move(text));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(animationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        blend_ = value.toDouble();
        update();
    });
}

void UnitChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    animation_->stop();
    // Starting from the current blend lets a change in mid-animation turn back from where it
    // stands: a deselect at 0.4 runs from 0.4 down to 0 instead of jumping to 1 first.
    animation_->setStartValue(blend_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    if (isVisible()) {
        animation_->start();
    } else {
        blend_ = selected ? 1.0 : 0.0;
        update();
    }
}

QSize UnitChip::sizeHint() const {
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);  // the selected weight, so the text fits both ways
    const QFontMetrics metrics(bold);
    // A text 40 px wide gives 68, or 90 with a glyph. paintEvent uses 14 on the left and 12 on the
    // right, which leaves the label 2 px to spare.
    int width = 28 + metrics.horizontalAdvance(text());
    if (!glyph_.isNull()) width += kGlyphSize + 6;
    return {width, kChipHeight};
}

void UnitChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = unitPrimaryColor(this);
    const QColor border = mix(QColor(0xBD, 0xBD, 0xBD), primary, blend_);
    const QColor fill = mix(idle_, primary, blend_);
    const QColor ink = mix(QColor(0x42, 0x42, 0x42), Qt::white, blend_);
    // Half a pixel in, so the 1 px outline falls on whole pixels and is not cut at the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    int x = 14;
    if (!glyph_.isNull()) {
        painter.setFont(unitGlyphFont(kGlyphSize));
        painter.setPen(ink);
        painter.drawText(QRect(x, 0, kGlyphSize, height()), Qt::AlignCenter, QString(glyph_));
        x += kGlyphSize + 6;
    }
    QFont label = font();
    // The weight follows the flag, not the blend, so it switches with the first repaint.
    label.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(label);
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace uom

#include "moc_unit_chip.cpp"
