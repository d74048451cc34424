/*
 * Draws the clickable tiles of the seller home screen and the placeholders that stand in for them
 * during loading. HoverTile turns enter and leave events into an animated progress between 0 and
 * 1, and a left press followed by a release on the tile into one callback. The two card classes
 * read that progress to blend colours and shadows. The main card sets icon and label side by side,
 * the secondary one stacks them, and the skeletons repeat those proportions with shimmer boxes.
 */
#include "feature/seller/presentation/home/feature_cards.h"

#include "core/theme/app_theme.h"
#include "feature/seller/presentation/home/home_painting.h"
#include "feature/seller/presentation/home/seller_shimmer_box.h"

#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace seller {

namespace {

const AppTheme &theme() {
    static const AppTheme light = AppTheme::light();
    return light;
}

// Mixes each channel linearly, alpha included: t = 0 gives a and t = 1 gives b. Keep t within 0 to
// 1, the range the hover animation runs through.
QColor blend(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

qreal lerp(qreal a, qreal b, qreal t) { return a + (b - a) * t; }

QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(alpha);
    return c;
}

// Up to `maxLines` lines of `text` centred in `box`, the last one cut with an ellipsis.
void drawWrapped(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, qreal lineHeight,
                 int maxLines) {
    const QFontMetricsF metrics(font);
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where the line breaks, so it has to be set before the line's start and
        // length are read.
        line.setLineWidth(box.width());
        QString part = text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
        if (lines.size() == maxLines - 1 && consumed < text.size())
            part = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
        lines.append(part.trimmed());
    }
    layout.endLayout();
    painter.setFont(font);
    qreal y = box.top();
    // The font must be sized in pixels, because pixelSize() returns -1 for one sized in points. An
    // 11 px font at 1.3 gives 14.3 per line.
    const qreal step = font.pixelSize() * lineHeight;
    for (const QString &line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), step), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += step;
    }
}

} // namespace

// --- HoverTile ---

HoverTile::HoverTile(std::function<void()> onTap, QWidget *parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    hover_ = new QVariantAnimation(this);
    hover_->setDuration(150);
    // The new progress is stored before the hook runs, so an override that calls hoverProgress()
    // sees the current step.
    connect(hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toReal();
        hoverProgressChanged();
        update();
    });
}

void HoverTile::tap() {
    if (onTap_) onTap_();
}

void HoverTile::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    hover_->stop();
    // Starting from the current progress keeps a reversal smooth: if the pointer leaves at 0.4,
    // the animation runs from 0.4 down to 0 instead of jumping to 1 first.
    hover_->setStartValue(progress_);
    hover_->setEndValue(hovered ? 1.0 : 0.0);
    hover_->start();
}

void HoverTile::enterEvent(QEnterEvent *event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void HoverTile::leaveEvent(QEvent *event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void HoverTile::mousePressEvent(QMouseEvent *event) {
    // Accepting the press keeps it from going on to the parent widget, and the matching release
    // then comes to this tile even when the pointer has moved off it.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void HoverTile::mouseReleaseEvent(QMouseEvent *event) {
    const bool inside = rect().contains(event->position().toPoint());
    // The flag is cleared before the callback runs, and a release outside the tile cancels the
    // tap. tap() comes last because the callback may change the screen the tile belongs to.
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    if (wasPressed && inside && event->button() == Qt::LeftButton) tap();
}

// --- MainFeatureCard ---

MainFeatureCard::MainFeatureCard(MainFeatureItem item, QWidget *parent)
    : HoverTile(item.onTap, parent), item_(std::move(item)) {
    // The base class has taken its copy of item.onTap before item is moved into item_, since bases
    // are initialised ahead of members.
    setObjectName(QStringLiteral("mainFeatureCard"));
    setAccessibleName(item_.label);
    shadow_ = new QGraphicsDropShadowEffect(this);
    setGraphicsEffect(shadow_);
    // The animation reports only changes, so the resting shadow is set by hand here. This has to
    // follow the creation of shadow_, which the method dereferences.
    hoverProgressChanged();
}

// Deepens the shadow with the hover: alpha 0.10, offset 3 and blur 10 at rest, 0.16, 5 and 16 when
// fully hovered. Halfway gives 0.13, 4 and 13.
void MainFeatureCard::hoverProgressChanged() {
    const qreal t = hoverProgress();
    const QColor base = theme().colors().shadow.isValid() ? theme().colors().shadow : QColor(Qt::black);
    shadow_->setColor(withAlpha(base, lerp(0.10, 0.16, t)));
    shadow_->setOffset(0, lerp(3, 5, t));
    shadow_->setBlurRadius(lerp(10, 16, t));
}

void MainFeatureCard::paintEvent(QPaintEvent *) {
    const auto &colors = theme().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a valid highlight colour both ends of the blend are the surface colour, so hovering
    // changes only the shadow.
    const QColor hovered = colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest : colors.surface;
    painter.setPen(Qt::NoPen);
    painter.setBrush(blend(colors.surface, hovered, hoverProgress()));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);

    const QRectF box(16, (height() - 48) / 2.0, 48, 48);
    painter.setBrush(item_.tileColor);
    painter.drawRoundedRect(box, 14, 14);
    home_paint::glyph(painter, box, item_.icon.mark, 24, item_.accentColor, item_.icon.fontAwesome);

    TextStyle style = theme().textStyle(TextRole::bodyMedium);
    QFont font = style.font;
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(colors.onSurface);
    // The label gets what is left after the icon, a gap of 12 and a right margin of 8. In a 200
    // wide card the icon ends at 64, so the text starts at 76 and is 116 wide.
    const QRectF textBox(box.right() + 12, 0, width() - box.right() - 12 - 8, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(item_.label, Qt::ElideRight, textBox.width()));
}

// --- SecondaryFeatureCard ---

SecondaryFeatureCard::SecondaryFeatureCard(SecondaryFeatureItem item, QWidget *parent)
    : HoverTile(item.onTap, parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("secondaryFeatureCard"));
    setAccessibleName(item_.label);
}

void SecondaryFeatureCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = hoverProgress();

    QFont font = theme().font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    const qreal lineStep = 11 * 1.3;
    // Icon box, gap and up to two label lines, centred as one column.
    const qreal columnHeight = 52 + 6 + 2 * lineStep;
    // Two label lines are reserved even for a short label, so icons in one row stay level. The
    // column is 52 + 6 + 28.6 = 86.6 high; a tile of height 100 starts it at 6.7, and a tile too
    // low for it starts at 0.
    const qreal top = qMax<qreal>(0, (height() - columnHeight) / 2.0);
    const QRectF box((width() - 52) / 2.0, top, 52, 52);
    // Painted before the tile fill, which has to lie on top of it.
    home_paint::softShadow(painter, box, 14, withAlpha(item_.accentColor, lerp(0.10, 0.15, t)), lerp(3, 5, t),
                           lerp(8, 14, t));
    painter.setPen(Qt::NoPen);
    painter.setBrush(item_.tileColor);
    painter.drawRoundedRect(box, 14, 14);
    home_paint::glyph(painter, box, item_.icon.mark, 24, item_.accentColor, item_.icon.fontAwesome);

    painter.setPen(QColor(0xFF344054));
    drawWrapped(painter, QRectF(2, box.bottom() + 6, width() - 4, 2 * lineStep), item_.label, font, 1.3, 2);
}

// --- Skeletons ---

MainFeatureCardSkeleton::MainFeatureCardSkeleton(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mainFeatureCardSkeleton"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(new SellerShimmerBox(48, 48, 14, this));
    row->addWidget(new SellerShimmerBox(std::nullopt, 14, 7, this));
}

void MainFeatureCardSkeleton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Uses the same surface colour and corner radius as MainFeatureCard, so the background stays
    // put when the real card takes over.
    painter.setBrush(theme().colors().surface);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

SecondaryFeatureCardSkeleton::SecondaryFeatureCardSkeleton(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("secondaryFeatureCardSkeleton"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The stretches above and below centre the column, as the real card does with its computed
    // top.
    column->addStretch();
    column->addWidget(new SellerShimmerBox(52, 52, 14, this), 0, Qt::AlignHCenter);
    column->addWidget(new SellerShimmerBox(64, 10, 6, this), 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace seller

#include "moc_feature_cards.cpp"
