/*
 * Builds the primary push button and draws the turning arc it shows while busy. The loading flag
 * drives the rest: setLoading() disables the button, empties its text and settles the timer, each
 * tick advances the angle and asks for a repaint, and paintEvent() lays the arc over the normal
 * button. Colours come from the palette's highlight, written into a style sheet that is rebuilt
 * when that colour changes. The timer runs just while the button is both loading and visible.
 */
#include "core/widgets/custom_buttons.h"

#include "core/i18n/i18n.h"

#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

namespace {
constexpr int kHeight = 50;
constexpr int kSpinnerSize = 24;
constexpr int kSpinnerTickMs = 16;
// 6 degrees every 16 ms makes a full turn in 60 ticks, a little under a second (960 ms).
constexpr double kSpinnerDegreesPerTick = 6.0;

// Keeps the alpha, as #AARRGGBB: the 60% background comes out with alpha 99, since 0.6 * 255 = 153
// = 0x99.
QString buttonCss(const QColor &color) { return color.name(QColor::HexArgb); }

// `overlay` at `opacity` over an opaque `base`.
QColor over(const QColor &base, const QColor &overlay, double opacity) {
    // Linear per channel: a base of 0.2 under white at 0.10 gives 0.2 + 0.8 * 0.10 = 0.28.
    const auto mix = [opacity](double a, double b) { return float(a + (b - a) * opacity); };
    return QColor::fromRgbF(mix(base.redF(), overlay.redF()), mix(base.greenF(), overlay.greenF()),
                            mix(base.blueF(), overlay.blueF()), base.alphaF());
}
} // namespace

void paintSpinnerArc(QPainter &painter, const QRectF &area, const QColor &color, double strokeWidth,
                     double angleDegrees) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the path, so half its width is taken off each side to keep the stroke
    // inside `area`.
    const double inset = strokeWidth / 2.0;
    const QRectF ring = area.adjusted(inset, inset, -inset, -inset);
    // Qt counts angles counter-clockwise from three o'clock in 1/16 degrees.
    const int start = int((90.0 - angleDegrees) * 16.0);
    // A negative span runs clockwise: at angle 0 the arc starts at 90 * 16 = 1440, twelve o'clock,
    // and covers three quarters of the ring.
    painter.drawArc(ring, start, -270 * 16);
    painter.restore();
}

PrimaryElevatedButton *CustomButtons::primaryElevatedButton(QString text, std::function<void()> onPressed,
                                                            bool isLoading, int width, QWidget *parent) {
    return new PrimaryElevatedButton(std::move(text), std::move(onPressed), isLoading, width, parent);
}

PrimaryElevatedButton::PrimaryElevatedButton(QString text, std::function<void()> onPressed, bool isLoading, int width,
                                             QWidget *parent)
    : QPushButton(parent), label_(std::move(text)), onPressed_(std::move(onPressed)) {
    setFixedHeight(kHeight);
    setMinimumWidth(width);
    setCursor(Qt::PointingHandCursor);
    spinnerTimer_ = new QTimer(this);
    spinnerTimer_->setInterval(kSpinnerTickMs);
    connect(spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerAngle_ = std::fmod(spinnerAngle_ + kSpinnerDegreesPerTick, 360.0);
        update();
    });
    connect(this, &QPushButton::clicked, this, [this] {
        if (loading_ || !onPressed_) return;
        onPressed_();
    });
    applyStyle();
    // Needs spinnerTimer_ to exist; the timer itself waits for showEvent(), as the button is not
    // visible yet.
    setLoading(isLoading);
}

void PrimaryElevatedButton::setLoading(bool loading) {
    loading_ = loading;
    setEnabled(!loading);
    // label_ keeps the text while the button shows none, so a setLabel() made during loading
    // appears here when loading ends.
    setText(loading ? QString() : asControlLabel(label_));
    updateSpinnerTimer();
    update();
}

void PrimaryElevatedButton::setLabel(const QString &text) {
    label_ = text;
    if (!loading_) setText(asControlLabel(label_));
}

void PrimaryElevatedButton::applyStyle() {
    const QColor primary = palette().color(QPalette::Active, QPalette::Highlight);
    // Setting the sheet changes the palette again: only a new primary colour restyles.
    if (primary == styledPrimary_) return;
    // Stored before the sheet is set: that call can come back through changeEvent() and must find
    // the colour unchanged, or it would recurse.
    styledPrimary_ = primary;
    const QColor white(Qt::white);
    QColor dimmed = primary;
    dimmed.setAlphaF(0.6f);
    // Hover and press lay white over the primary colour (10% when pressed).
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 10px;"
                                 " padding: 15px; font-weight: 600; }"
                                 "QPushButton:hover { background-color: %3; }"
                                 "QPushButton:pressed { background-color: %4; }"
                                 "QPushButton:disabled { background-color: %5; color: %2; }")
                      .arg(buttonCss(primary), buttonCss(white), buttonCss(over(primary, white, 0.05)), buttonCss(over(primary, white, 0.10)),
                           buttonCss(dimmed)));
}

void PrimaryElevatedButton::changeEvent(QEvent *event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyStyle();
}

void PrimaryElevatedButton::showEvent(QShowEvent *event) {
    QPushButton::showEvent(event);
    updateSpinnerTimer();
}

void PrimaryElevatedButton::hideEvent(QHideEvent *event) {
    QPushButton::hideEvent(event);
    updateSpinnerTimer();
}

void PrimaryElevatedButton::updateSpinnerTimer() {
    if (loading_ && isVisible())
        spinnerTimer_->start();
    else
        spinnerTimer_->stop();
}

void PrimaryElevatedButton::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    if (!loading_) return;
    QPainter painter(this);
    const QRectF area((width() - kSpinnerSize) / 2.0, (height() - kSpinnerSize) / 2.0, kSpinnerSize, kSpinnerSize);
    paintSpinnerArc(painter, area, Qt::white, 2.0, spinnerAngle_);
}

#include "moc_custom_buttons.cpp"
