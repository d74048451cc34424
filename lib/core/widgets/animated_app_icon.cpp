#include "core/widgets/animated_app_icon.h"

#include "core/theme/app_theme.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

const QColor amber{0xFF, 0xB3, 0x00};        // #FFB300
const QColor lightAmber{0xFF, 0xCA, 0x28};   // #FFCA28
const QColor deepAmber{0xFF, 0x8F, 0x00};    // #FF8F00
const QColor headWhite{0xFF, 0xF8, 0xE1};    // #FFF8E1

QColor iconWithOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

double clamp01(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

double easeIn(double x) {
    static const QEasingCurve curve(QEasingCurve::InQuad);
    return curve.valueForProgress(x);
}

double easeOutCubic(double x) {
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(x);
}

double easeOutBack(double x) {
    const double u = x - 1.0;
    return 1.0 + 2.70158 * u * u * u + 1.70158 * u * u;
}

double degrees(double radians) { return radians * 180.0 / pi; }

// Angles clockwise from +x; on screen (y down) that is Qt's counter-clockwise angle negated.
void strokeArc(QPainter &painter, const QRectF &circle, double start, double sweep, const QPen &pen) {
    QPainterPath path;
    path.arcMoveTo(circle, -degrees(start));
    path.arcTo(circle, -degrees(start), -degrees(sweep));
    painter.strokePath(path, pen);
}

QPen roundPen(const QColor &color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A disc blurred by a Gaussian, approximated by a radial gradient with the edge profile
// 0.5 * erfc(d / (sigma * sqrt 2)); good enough for soft glows and avoids an offscreen blur.
QRadialGradient blurredDisc(const QPointF &centre, double radius, double sigma, const QColor &color) {
    const double outer = radius + 3.0 * sigma;
    const double inner = std::max(0.0, radius - 3.0 * sigma);
    QRadialGradient gradient(centre, outer);
    constexpr int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        const double r = inner + (outer - inner) * i / steps;
        const double coverage = 0.5 * std::erfc((r - radius) / (sigma * std::numbers::sqrt2));
        gradient.setColorAt(r / outer, iconWithOpacity(color, color.alphaF() * coverage));
    }
    return gradient;
}

void fillBlurredDisc(QPainter &painter, const QPointF &centre, double radius, double sigma, const QColor &color) {
    const double outer = radius + 3.0 * sigma;
    painter.setPen(Qt::NoPen);
    painter.setBrush(blurredDisc(centre, radius, sigma, color));
    painter.drawEllipse(centre, outer, outer);
}

// Blur radius to Gaussian sigma, the usual conversion for box shadows.
double shadowSigma(double blurRadius) { return blurRadius * 0.57735 + 0.5; }

// "OI" centred on the origin for a line box of height 1 (scale by the font size); laid out
// letter by letter so the letter spacing is exact at every size.
const QPainterPath &unitMonogram() {
    static const QPainterPath path = [] {
        constexpr int reference = 200;
        // The brand font first, then common Latin sans faces with heavy cuts.
        QStringList families{AppTheme::fontFamilies().constFirst()};
        families << QStringLiteral("Noto Sans") << QStringLiteral("DejaVu Sans") << QStringLiteral("Sans Serif");
        QFont font(families);
        font.setPixelSize(reference);
        font.setWeight(QFont::Black);
        const QFontMetricsF metrics(font);
        const QString letters = QStringLiteral("OI");
        const double spacing = 0.06 * reference;
        double width = spacing * (letters.size() - 1);
        for (const QChar ch : letters) width += metrics.horizontalAdvance(ch);
        // Line height 1: the line box is one font size tall, ascent and descent shrunk in proportion.
        const double baseline =
            -reference / 2.0 + reference * metrics.ascent() / (metrics.ascent() + metrics.descent());
        QPainterPath letterPaths;
        double x = -width / 2.0;
        for (const QChar ch : letters) {
            letterPaths.addText(QPointF(x, baseline), font, QString(ch));
            x += metrics.horizontalAdvance(ch) + spacing;
        }
        return QTransform::fromScale(1.0 / reference, 1.0 / reference).map(letterPaths);
    }();
    return path;
}

void paintIcon(QPainter &painter, const QRectF &box, const OrvaneRingPainter &ring, const AppIconFrame &f) {
    const QPointF c = box.center();
    const double side = std::min(box.width(), box.height());
    const auto relative = [&](double x, double y) { return QPointF(c.x() + x * side / 2, c.y() + y * side / 2); };

    painter.save();
    painter.translate(c);
    painter.scale(f.scale, f.scale);
    painter.translate(-c);

    painter.setPen(Qt::NoPen);
    painter.setBrush(iconWithOpacity(amber, f.haloOpacity));
    painter.drawEllipse(c, side / 2, side / 2);

    ring.paint(painter, box);

    painter.translate(c);
    painter.scale(f.discScale, f.discScale);
    painter.translate(-c);

    const double discRadius = 0.3 * side;
    fillBlurredDisc(painter, c, discRadius + 0.005 * side, shadowSigma(0.14 * side), iconWithOpacity(amber, 0.28));
    fillBlurredDisc(painter, c, discRadius, shadowSigma(0.035 * side), iconWithOpacity(amber, 0.10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(c, discRadius, discRadius);

    QLinearGradient shimmer(relative(f.shimmerX0 - 0.6, -0.4), relative(f.shimmerX0 + 0.6, 0.4));
    shimmer.setColorAt(0.0, deepAmber);
    shimmer.setColorAt(0.25, lightAmber);
    shimmer.setColorAt(0.5, amber);
    shimmer.setColorAt(0.75, lightAmber);
    shimmer.setColorAt(1.0, deepAmber);
    const double fontSize = 0.27 * side;
    QTransform place;
    place.translate(c.x(), c.y());
    place.scale(fontSize, fontSize);
    painter.fillPath(place.map(unitMonogram()), shimmer);

    painter.restore();
}

} // namespace

AppIconFrame appIconFrame(AppIconAnimationPhase phase, double t) {
    t = clamp01(t);
    AppIconFrame f;
    switch (phase) {
    case AppIconAnimationPhase::entrance:
        f.opacity = easeIn(std::min(2.2 * t, 1.0));
        f.scale = 0.35 + 0.65 * clamp01(easeOutBack(t));
        f.discScale = 0.75 + 0.25 * easeOutCubic(t);
        f.shimmerX0 = -0.7;
        f.haloOpacity = 0.05;
        f.arcStart = -pi / 2;
        f.arcSweep = 2 * pi * easeOutCubic(t);
        f.arcStrength = t;
        break;
    case AppIconAnimationPhase::idle: {
        const double theta = 2 * pi * t;
        f.opacity = 1.0;
        f.scale = 1.0;
        f.discScale = 1.0 + 0.028 * std::sin(theta);
        f.shimmerX0 = 2.4 * t - 0.7;
        f.haloOpacity = 0.07 + 0.05 * std::abs(std::sin(theta));
        f.arcStart = theta - pi / 2;
        f.arcSweep = pi / 3 + pi * (0.5 + 0.5 * std::sin(theta));
        f.arcStrength = 1.0;
        break;
    }
    case AppIconAnimationPhase::exit: {
        const double e = easeIn(t);
        f.opacity = std::max(0.0, 1.0 - e);
        f.scale = 1.0 - 0.28 * e;
        f.discScale = 1.0;
        f.shimmerX0 = -0.7;
        f.haloOpacity = 0.05;
        f.arcStart = -pi / 2;
        f.arcSweep = 2 * pi * (1.0 - e);
        f.arcStrength = clamp01(1.0 - 1.4 * e);
        break;
    }
    }
    return f;
}

void OrvaneRingPainter::paint(QPainter &painter, QRectF area, double t, AppIconAnimationPhase phase) {
    const AppIconFrame f = appIconFrame(phase, t);
    const double side = std::min(area.width(), area.height());
    const QPointF c = area.center();
    const double radius = 0.455 * side;
    const double stroke = 0.055 * side;
    const QRectF circle(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(iconWithOpacity(amber, 0.13), stroke));
    painter.drawEllipse(c, radius, radius);

    const double a0 = f.arcStart;
    const double sweep = f.arcSweep;
    const double v = f.arcStrength;
    if (sweep > 0 && v > 0) {
        strokeArc(painter, circle, a0, sweep, roundPen(iconWithOpacity(amber, v), stroke));

        const double end = a0 + sweep;
        if (sweep > pi / 8) {
            const double length = std::min(0.3 * sweep, 0.45 * pi);
            strokeArc(painter, circle, end - length, length, roundPen(iconWithOpacity(lightAmber, 0.75 * v), stroke));
        }

        const QPointF head(c.x() + radius * std::cos(end), c.y() + radius * std::sin(end));
        fillBlurredDisc(painter, head, 1.1 * stroke, 0.8 * stroke, iconWithOpacity(lightAmber, 0.35 * v));
        painter.setPen(Qt::NoPen);
        painter.setBrush(iconWithOpacity(headWhite, v));
        painter.drawEllipse(head, 0.62 * stroke, 0.62 * stroke);

        if (phase == AppIconAnimationPhase::idle && sweep < 1.8 * pi) {
            strokeArc(painter, circle, a0 - 0.08 * pi, 0.18 * pi, roundPen(iconWithOpacity(amber, 0.22 * v), 0.6 * stroke));
        }
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

AnimatedAppIcon::AnimatedAppIcon(qreal size, AppIconAnimationPhase initialPhase, bool interactive, QWidget *parent)
    : QWidget(parent),
      size_(std::max<qreal>(0.0, size)),
      initialPhase_(initialPhase),
      interactive_(interactive),
      phase_(initialPhase),
      controller_(new QVariantAnimation(this)),
      ringPainter_(0.0, initialPhase),
      longPressTimer_(new QTimer(this)),
      tapTimer_(new QTimer(this)) {
    setFixedSize(sizeHint());
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    connect(controller_, &QVariantAnimation::valueChanged, this, &AnimatedAppIcon::onTick);
    connect(controller_, &QAbstractAnimation::finished, this, &AnimatedAppIcon::onControllerFinished);

    const QStyleHints *hints = QGuiApplication::styleHints();
    longPressTimer_->setSingleShot(true);
    longPressTimer_->setInterval(hints->mousePressAndHoldInterval());
    connect(longPressTimer_, &QTimer::timeout, this, &AnimatedAppIcon::onLongPress);
    // A tap waits out the double-click interval so a double tap is not also taken as a tap.
    tapTimer_->setSingleShot(true);
    tapTimer_->setInterval(hints->mouseDoubleClickInterval());
    connect(tapTimer_, &QTimer::timeout, this, &AnimatedAppIcon::onTap);

    startPhase(initialPhase);
}

AnimatedAppIcon::~AnimatedAppIcon() {
    const QSignalBlocker blocker(controller_);
    controller_->stop();
}

double AnimatedAppIcon::progress() const {
    const int duration = controller_->duration();
    if (duration <= 0) return 0.0;
    return clamp01(static_cast<double>(controller_->currentLoopTime()) / duration);
}

bool AnimatedAppIcon::isAnimating() const { return controller_->state() == QAbstractAnimation::Running; }

void AnimatedAppIcon::startPhase(AppIconAnimationPhase phase) {
    {
        // Stopping an endless animation reports it finished; that is not a completed entrance.
        const QSignalBlocker blocker(controller_);
        controller_->stop();
        phase_ = phase;
        switch (phase) {
        case AppIconAnimationPhase::entrance:
            controller_->setDuration(entranceDurationMs);
            controller_->setLoopCount(1);
            break;
        case AppIconAnimationPhase::idle:
            controller_->setDuration(idleDurationMs);
            controller_->setLoopCount(-1);
            break;
        case AppIconAnimationPhase::exit:
            controller_->setDuration(exitDurationMs);
            controller_->setLoopCount(1);
            break;
        }
        controller_->setCurrentTime(0);
    }
    startWhenShown_ = !isVisible();
    if (!startWhenShown_) runController();
    onTick();
}

void AnimatedAppIcon::runController() { controller_->start(); }

void AnimatedAppIcon::setGestureIntervals(int longPressMs, int doubleTapMs) {
    longPressTimer_->setInterval(std::max(0, longPressMs));
    tapTimer_->setInterval(std::max(0, doubleTapMs));
}

void AnimatedAppIcon::advanceForTesting(double t) {
    controller_->setCurrentTime(static_cast<int>(std::lround(clamp01(t) * controller_->duration())));
}

QSize AnimatedAppIcon::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void AnimatedAppIcon::onTick() {
    const OrvaneRingPainter next(progress(), phase_);
    if (next.shouldRepaint(ringPainter_)) {
        ringPainter_ = next;
        update();
    }
}

void AnimatedAppIcon::onControllerFinished() {
    const bool completed = controller_->loopCount() == 1 && controller_->currentTime() == controller_->duration();
    if (completed && phase_ == AppIconAnimationPhase::entrance && isVisible()) startPhase(AppIconAnimationPhase::idle);
}

void AnimatedAppIcon::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (startWhenShown_ && !event->spontaneous()) {
        startWhenShown_ = false;
        runController();
    }
}

void AnimatedAppIcon::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;   // minimised window: keep going
    // Taken off screen: stop, and begin afresh the next time it is shown.
    cancelGestures();
    startPhase(initialPhase_);
}

void AnimatedAppIcon::paintEvent(QPaintEvent *) {
    const AppIconFrame f = appIconFrame(ringPainter_.phase(), ringPainter_.progress());
    if (f.opacity <= 0.0) return;
    const QRectF box((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (f.opacity >= 1.0) {
        paintIcon(painter, box, ringPainter_, f);
        return;
    }
    // The layers overlap, so the fade applies to the composed icon, not to each layer.
    const qreal ratio = devicePixelRatioF();
    QImage layer(QSize(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        paintIcon(layerPainter, box, ringPainter_, f);
    }
    painter.setOpacity(f.opacity);
    painter.drawImage(QPointF(0, 0), layer);
}

void AnimatedAppIcon::mousePressEvent(QMouseEvent *event) {
    if (!interactive_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A second press that the platform did not call a double click: the first tap stands.
    if (tapTimer_->isActive()) {
        tapTimer_->stop();
        onTap();
    }
    pressed_ = true;
    pressIsDoubleTap_ = false;
    longPressFired_ = false;
    longPressTimer_->start();
    event->accept();
}

void AnimatedAppIcon::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!interactive_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    tapTimer_->stop();
    longPressTimer_->stop();
    pressed_ = true;
    pressIsDoubleTap_ = true;
    longPressFired_ = false;
    event->accept();
    startPhase(AppIconAnimationPhase::entrance);
}

void AnimatedAppIcon::mouseReleaseEvent(QMouseEvent *event) {
    if (!interactive_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    longPressTimer_->stop();
    const bool tap = pressed_ && !pressIsDoubleTap_ && !longPressFired_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (tap) tapTimer_->start();
}

void AnimatedAppIcon::onTap() {
    startPhase(phase_ == AppIconAnimationPhase::idle ? AppIconAnimationPhase::exit : AppIconAnimationPhase::entrance);
}

void AnimatedAppIcon::onLongPress() {
    if (!pressed_) return;
    longPressFired_ = true;
    tapTimer_->stop();
    startPhase(AppIconAnimationPhase::exit);
}

void AnimatedAppIcon::cancelGestures() {
    longPressTimer_->stop();
    tapTimer_->stop();
    pressed_ = false;
    pressIsDoubleTap_ = false;
    longPressFired_ = false;
}

#include "moc_animated_app_icon.cpp"
