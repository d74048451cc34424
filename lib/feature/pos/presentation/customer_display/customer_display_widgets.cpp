/*
 * Provides the display's small building blocks: text and icon labels, a rounded box, a label that
 * scales up when its text changes, a text cut to a number of lines and the pulsing waiting line.
 * The animated ones share one pattern: a QVariantAnimation owned by the widget writes a plain
 * field and asks for a repaint, and paintEvent() draws from that field. A step of the animation
 * does not change the layout, so neighbours stay where they are.
 */
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"

#include "core/i18n/i18n.h"
#include "core/widgets/icon_font.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pos::customer_display {

// Works on copies of the label's own font and palette, so the family and the other colours stay as
// they were. The weight is on Qt's scale, where 500 is Medium.
void styleText(QLabel *label, int pixelSize, int weight, const QColor &color) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void WidgetPicture::take(QWidget *widget) {
    if (taking_) return;
    taking_ = true;
    // Applies pending layout changes first, so the picture shows the children at their current
    // places.
    if (widget->layout()) widget->layout()->activate();
    pixmap_ = widget->grab();
    taking_ = false;
}

QLabel *makeText(const QString &text, int pixelSize, int weight, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    styleText(label, pixelSize, weight, color);
    return label;
}

QLabel *makeIcon(QChar symbol, int pixelSize, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(QString(symbol), parent);
    label->setObjectName(QStringLiteral("CustomerDisplayIcon"));
    const QString family = materialIconFontFamily();
    QFont font = label->font();
    if (!family.isEmpty()) font.setFamily(family);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    // A fixed square keeps the icon's space independent of the glyph's own metrics: size 24 gives
    // a box of 28 by 28.
    label->setFixedSize(pixelSize + 4, pixelSize + 4);
    return label;
}

Surface::Surface(QColor fill, int radius, QWidget *parent, QColor border)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius) {}

void Surface::setFill(QColor fill) {
    fill_ = fill;
    update();
}

void Surface::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset puts the 1-unit pen fully inside the widget: at width 100 the outline
    // runs from 0.5 to 99.5 and its stroke covers 0 to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(border_.isValid() ? QPen(border_, 1) : Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(box, radius_, radius_);
}

PopLabel::PopLabel(int durationMs, QWidget *parent) : QLabel(parent), pop_(new QVariantAnimation(this)) {
    pop_->setDuration(durationMs);
    pop_->setStartValue(0.6);
    pop_->setEndValue(1.0);
    pop_->setEasingCurve(QEasingCurve::OutBack);
    connect(pop_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        scale_ = value.toDouble();
        update();
    });
}

// The first call just records the key, so a label does not pop when it is first filled. A change
// made while hidden is recorded too and does not pop later. With a popKey given, a new text under
// the same key is set without a pop.
void PopLabel::setPoppingText(const QString &text, const QString &popKey) {
    const QString key = popKey.isEmpty() ? text : popKey;
    const bool changed = hasKey_ && key != lastKey_;
    lastKey_ = key;
    hasKey_ = true;
    setText(text);
    if (changed && isVisible()) {
        // start() does nothing on a running animation, so it is stopped first and the pop begins
        // again from 0.6.
        pop_->stop();
        pop_->start();
    }
}

void PopLabel::setMotion(double opacity, double offsetY) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    offsetY_ = offsetY;
    update();
}

// At rest QLabel paints as usual. In motion the text is drawn here with the label's own contents
// box, alignment and wrapping, so it does not jump when the two ways change over.
void PopLabel::paintEvent(QPaintEvent *event) {
    if (scale_ >= 0.999 && opacity_ >= 0.999 && std::abs(offsetY_) < 0.01) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(opacity_);
    p.translate(0, offsetY_);
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre and back makes the text scale about its middle: at 0.6 a
    // label 100 wide is drawn from 20 to 80.
    p.translate(centre);
    p.scale(scale_, scale_);
    p.translate(-centre);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0), text());
}

namespace {
// The lines of `text` within `width`, the last of `maxLines` cut with an ellipsis.
QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines) {
    // maxLines must be at least 1, which ElidedLabel ensures. At 0 the test for the last line
    // would not match and the text would run on uncut.
    QStringList out;
    if (text.isEmpty() || width <= 0) return out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last allowed line takes the whole remaining text, not just what the layout would
        // fit, so the ellipsis appears when something is cut off. With maxLines 2 this happens
        // once one line is stored. simplified() turns line breaks in the rest into single spaces.
        if (out.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            out << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}
} // namespace

ElidedLabel::ElidedLabel(QString text, int maxLines, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), maxLines_(std::max(1, maxLines)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void ElidedLabel::setMaxLines(int maxLines) {
    maxLines = std::max(1, maxLines);
    if (maxLines == maxLines_) return;
    maxLines_ = maxLines;
    // Both size hints take their height from maxLines_, so the layout has to ask again. A new text
    // leaves the height as it is.
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color) {
    color_ = color;
    update();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_), metrics.lineSpacing() * maxLines_};
}

// A minimum width of 0 lets a layout squeeze the label as far as it likes; the text is cut to fit.
QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).lineSpacing() * maxLines_}; }

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(color_);
    const QFontMetrics metrics(font());
    int y = 0;
    // The lines are worked out on each paint from the current width, so a resize needs no stored
    // state.
    for (const QString &line : elidedLines(text_, font(), width(), maxLines_)) {
        p.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

PulsingWaitText::PulsingWaitText(QWidget *parent) : QWidget(parent), breath_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("CustomerDisplayWaitingLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 0, 0);  // room for the dot
    label_ = makeText(i18n(QStringLiteral("pos.customer_display.waiting_for_payment")), 15, 500, tone::muted, this);
    row->addWidget(label_);
    // 0.9 s from faint to full, then back.
    breath_->setDuration(1800);
    breath_->setLoopCount(-1);
    breath_->setStartValue(0.0);
    breath_->setEndValue(1.0);
    connect(breath_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // Folds t into a rise and a fall, so the end of one loop meets the start of the next
        // without a jump. At t = 0.25 the phase is 0.5 and the opacity 0.675, at 0.5 it is 1.0,
        // and at 0.75 it is 0.675 again.
        const double phase = t < 0.5 ? t * 2 : (1 - t) * 2;
        const double eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(phase);
        opacity_ = 0.35 + 0.65 * eased;
        QColor color = tone::muted;
        color.setAlphaF(float(opacity_));
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, color);
        label_->setPalette(palette);
        update();
    });
}

QString PulsingWaitText::text() const { return label_->text(); }

void PulsingWaitText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor dot = tone::accent;
    dot.setAlphaF(float(opacity_));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    // Centred at 5 with radius 4, the dot covers 1 to 9 and stays inside the 16-unit left margin.
    p.drawEllipse(QPointF(5, height() / 2.0), 4, 4);
}

// The loop is endless, so it runs between show and hide instead of ticking for a hidden widget.
// Each show starts again from the faint end, 0.35.
void PulsingWaitText::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    breath_->start();
}

void PulsingWaitText::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    breath_->stop();
}

} // namespace pos::customer_display

#include "moc_customer_display_widgets.cpp"
