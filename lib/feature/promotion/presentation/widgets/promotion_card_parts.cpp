/*
 * Builds and paints the small pieces that promotion cards are put together from. Glyph icons come
 * from one shared cache, which both the glyph labels and the action buttons draw on. Text colour
 * and font go onto widgets through their palette and font, not through style sheets. The card
 * surface, pill and share bar keep the colours, share or band given at construction and read their
 * size afresh on each paint, so a resize needs no extra work.
 */
#include "feature/promotion/presentation/widgets/promotion_card_parts.h"

#include "core/i18n/i18n.h"
#include "core/widgets/icon_font.h"

#include <QHash>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace promotion {

namespace promotion_card_parts_detail {
// Both sizeHint() and paintEvent() of the pill use these; they must agree or the text no longer
// fits the room reserved for it.
constexpr int kPillPadX = 10;
constexpr int kPillPadY = 4;
constexpr int kPillIconGap = 4;
} // namespace promotion_card_parts_detail

QIcon promotionGlyphIcon(QChar glyph, const QColor &color, int size) {
    // Lives until the program ends, with one entry per glyph, colour and size. The colour key
    // includes alpha, so a tinted glyph gets its own entry.
    static QHash<QString, QIcon> painted;
    const QString key = QStringLiteral("%1/%2/%3").arg(glyph.unicode()).arg(color.rgba()).arg(size);
    auto it = painted.find(key);
    if (it == painted.end()) it = painted.insert(key, materialGlyphIcon(glyph, color, size));
    return it.value();
}

QLabel *promotionGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    const QIcon icon = promotionGlyphIcon(glyph, color, size);
    // With a null icon the label stays blank but keeps its square, so the row around it does not
    // shift.
    if (!icon.isNull()) label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Replaces the opacity instead of multiplying it: a half-transparent colour at 0.18 becomes 0.18,
// not 0.09.
QColor promotionTint(const QColor &color, double alpha) {
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

void promotionSetTextColor(QWidget *widget, const QColor &color) {
    // Labels read WindowText and buttons ButtonText, so both are set. No colour group is named, so
    // the disabled state gets the same colour.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void promotionSetPixelFont(QWidget *widget, int size, QFont::Weight weight) {
    QFont font = widget->font();
    font.setPixelSize(size);
    font.setWeight(weight);
    widget->setFont(font);
}

QHBoxLayout *promotionRow(int spacing) {
    // Has no parent yet: the caller must install it on a widget or add it to another layout, which
    // then owns it.
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QFrame *promotionDivider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    // A plain line frame is drawn in WindowText. The colour is read from `parent` once, so
    // `parent` must not be null.
    palette.setColor(QPalette::WindowText, parent->palette().color(QPalette::Midlight));
    line->setPalette(palette);
    return line;
}

PromotionCardSurface::PromotionCardSurface(std::function<void(QPainter &, const QRect &)> band, const QString &name, QWidget *parent)
    : QWidget(parent), band_(std::move(band)) {
    setObjectName(name);
}

void PromotionCardSurface::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path. Inset by half a pixel, a 100 px wide card has its path
    // from 0.5 to 99.5 and the border covers 0 to 100 without being cut.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(shape, palette().color(QPalette::Base));
    if (band_) {
        // The band gets the whole rectangle and the clip trims its corners. The clip must be gone
        // before the border is drawn, or it would cut off the outer half of the line.
        p.save();
        p.setClipPath(shape);
        band_(p, rect());
        p.restore();
    }
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

QToolButton *promotionActionButton(QChar glyph, const QString &labelKey, const QColor &color,
                                   const std::function<void()> &onPress, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(promotionGlyphIcon(glyph, color, 18));
    button->setIconSize(QSize(18, 18));
    // Looked up once, so a button shows another language only when it is built again.
    button->setText(i18n(labelKey));
    promotionSetTextColor(button, color);
    promotionSetPixelFont(button, 13, QFont::DemiBold);
    button->setEnabled(bool(onPress));
    if (onPress) {
        button->setCursor(Qt::PointingHandCursor);
        // The lambda keeps its own copy, since the caller's `onPress` may be gone by the time of a
        // click.
        QObject::connect(button, &QToolButton::clicked, button, [onPress] { onPress(); });
    }
    return button;
}

PromotionPill::PromotionPill(const QString &text, QColor fill, QColor ink, QWidget *parent, QIcon icon)
    : QLabel(text, parent), fill_(std::move(fill)), ink_(std::move(ink)), icon_(std::move(icon)) {
    // Reads the member because the `ink` parameter has been moved from.
    promotionSetTextColor(this, ink_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PromotionPill::sizeHint() const {
    namespace d = promotion_card_parts_detail;
    const QFontMetrics metrics(font());
    // The icon is a square as tall as the text line. With text 40 wide and 16 high, the pill is 60
    // x 24 without an icon and 80 x 24 with one.
    const int iconWidth = icon_.isNull() ? 0 : metrics.height() + d::kPillIconGap;
    return {metrics.horizontalAdvance(text()) + iconWidth + 2 * d::kPillPadX, metrics.height() + 2 * d::kPillPadY};
}

void PromotionPill::paintEvent(QPaintEvent *) {
    namespace d = promotion_card_parts_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    const double radius = height() / 2.0;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    p.setPen(ink_);
    p.setFont(font());
    if (icon_.isNull()) {
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    const int side = fontMetrics().height();
    icon_.paint(&p, QRect(d::kPillPadX, (height() - side) / 2, side, side));
    // Mirrors sizeHint(): in the 80 px pill the text starts at 10 + 16 + 4 = 30 and has 80 - 30 -
    // 10 = 40 px left, just its width.
    const int textLeft = d::kPillPadX + side + d::kPillIconGap;
    p.drawText(QRect(textLeft, 0, width() - textLeft - d::kPillPadX, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

PromotionShareBar::PromotionShareBar(double share, QColor color, const QString &name, QWidget *parent)
    : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), color_(std::move(color)) {
    setObjectName(name);
    // Holds the clamped share, so 1.4 reads back as 1.
    setProperty("share", share_);
    setProperty("ink", color_.name(QColor::HexArgb));
    setFixedHeight(4);
}

void PromotionShareBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(promotionTint(color_, 0.18));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    p.setBrush(color_);
    // A share of 0.25 on a 200 px bar fills 50 px. The radius of 2 is half the fixed height, which
    // rounds the ends fully.
    p.drawRoundedRect(QRectF(0, 0, width() * share_, height()), 2, 2);
}

} // namespace promotion
