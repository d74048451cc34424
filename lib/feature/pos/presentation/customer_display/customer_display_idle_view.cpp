/*
 * Draws the welcome screen: a badge, two lines of text and three dots over a gradient with
 * drifting blobs. One entrance animation runs on the first showing and is split by applyEntrance
 * into overlapping stages for the badge, title, subtitle and dots. Endless loops drive the
 * breathing, the drift and the dots; they start in showEvent and stop in hideEvent, so a hidden
 * screen does not keep repainting. The child widgets only store the values they are given and
 * repaint, while IdleView decides the timing.
 */
#include "feature/pos/presentation/customer_display/customer_display_idle_view.h"

#include "core/i18n/i18n.h"
#include "core/widgets/icon_font.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pos::customer_display {

namespace {

// Progress of a stage that runs from `from` to `to` of a whole animation.
double stage(double progress, double from, double to) { return std::clamp((progress - from) / (to - from), 0.0, 1.0); }

// 0 → 1 → 0 over one cycle, eased in and out.
double backAndForth(double t) {
    // A triangle wave: t = 0.25 and t = 0.75 both give 0.5. Both ends of the cycle are 0, so a
    // loop restarts without a jump.
    const double half = t < 0.5 ? t * 2 : (1 - t) * 2;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half);
}

// The loop count of -1 repeats until stop(). The animation is returned idle, is owned by `parent`,
// and is started by the widget when shown.
QVariantAnimation *loop(QObject *parent, int cycleMs) {
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(cycleMs);
    animation->setLoopCount(-1);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    return animation;
}

} // namespace

WavingDots::WavingDots(QWidget *parent) : QWidget(parent), cycle_(loop(this, 1200)) {
    setObjectName(QStringLiteral("CustomerDisplayWavingDots"));
    setFixedSize(sizeHint());
    connect(cycle_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        t_ = value.toDouble();
        update();
    });
}

double WavingDots::dotOpacity(double t, int index) {
    // Each dot runs 0.22 of a cycle ahead of the one before, wrapped into 0 to 1 where the sine is
    // not negative. For t = 0.9 and index 1 the phase is 0.12 and the opacity about 0.49.
    const double phase = std::fmod(t + 0.22 * index, 1.0);
    return std::clamp(0.2 + 0.8 * std::sin(std::numbers::pi * phase), 0.0, 1.0);
}

double WavingDots::dotScale(double t, int index) {
    const double phase = std::fmod(t + 0.22 * index, 1.0);
    // Between 0.7 and 1.0, which paintEvent turns into radii from 4.2 to 6 pixels.
    return 0.7 + 0.3 * std::sin(std::numbers::pi * phase);
}

bool WavingDots::isWaving() const { return cycle_->state() == QAbstractAnimation::Running; }

void WavingDots::setEntrance(double opacity) {
    entrance_ = opacity;
    update();
}

void WavingDots::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QColor color = tone::accent;
        // The entrance multiplies the wave, so the dots can already move while they fade in.
        color.setAlphaF(float(dotOpacity(t_, i) * entrance_));
        p.setBrush(color);
        const double radius = 6 * dotScale(t_, i);
        p.drawEllipse(QPointF(12 + 20 * i, height() / 2.0), radius, radius);
    }
}

void WavingDots::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    cycle_->start();
}

void WavingDots::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    cycle_->stop();
}

Blob::Blob(int diameter, QColor color, QWidget *parent) : QWidget(parent), color_(color) {
    setFixedSize(diameter, diameter);
    // Blobs are decoration, so mouse events pass through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Blob::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(QRectF(rect()).center(), width() / 2.0);
    // The rim has the same colour at zero alpha, so the blob fades out with no visible edge.
    QColor edge = color_;
    edge.setAlphaF(0.0);
    fill.setColorAt(0.0, color_);
    fill.setColorAt(1.0, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
}

WelcomeBadge::WelcomeBadge(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayWelcomeBadge"));
    setFixedSize(sizeHint());
    setAccessibleName(i18n(QStringLiteral("pos.customer_display.idle_icon_semantics")));
}

void WelcomeBadge::setEntrance(double scale, double opacity) {
    entranceScale_ = scale;
    entranceOpacity_ = opacity;
    update();
}

void WelcomeBadge::setBreath(double phase) {
    // Phase 0 to 1 maps to a scale of 0.94 to 1.06 and a glow of 0.18 to 0.55. Kept apart from the
    // entrance scale, so both animations can run at once; paintEvent multiplies them.
    breathScale_ = 0.94 + 0.12 * phase;
    glow_ = 0.18 + 0.37 * phase;
    update();
}

void WelcomeBadge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the opacity is clamped. The entrance scale may pass 1 because its curve overshoots.
    p.setOpacity(std::clamp(entranceOpacity_, 0.0, 1.0));
    const QPointF centre = QRectF(rect()).center();
    // With the origin moved to the centre before scaling, the badge grows around its middle and
    // everything below is drawn about (0, 0).
    p.translate(centre);
    p.scale(entranceScale_ * breathScale_, entranceScale_ * breathScale_);

    // The glow, then the disc, then the bag.
    QRadialGradient glow(QPointF(0, 0), 70);
    QColor halo = tone::accent;
    halo.setAlphaF(float(glow_));
    QColor clear = halo;
    clear.setAlphaF(0.0);
    // The full-strength part ends at 42 pixels (0.6 of 70), beneath the disc of radius 48, so only
    // the fading ring outside the disc is seen.
    glow.setColorAt(0.6, halo);
    glow.setColorAt(1.0, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 70, 70);
    p.setBrush(tone::accent);
    p.drawEllipse(QPointF(0, 0), 48, 48);

    // The bag is a character of the icon font, so this family must be set before the text is
    // drawn.
    QFont font(materialIconFontFamily());
    font.setPixelSize(48);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(-40, -40, 80, 80), Qt::AlignCenter, QString(glyph::shoppingBag));
}

IdleView::IdleView(QWidget *parent)
    : QWidget(parent), entrance_(new QVariantAnimation(this)), breath_(loop(this, 2400)),
      driftCycle_(loop(this, 3200)) {
    setObjectName(QStringLiteral("CustomerDisplayIdleView"));
    const QColor blobColors[4] = {QColor(0x93, 0xC5, 0xFD, 150), QColor(0xA7, 0xF3, 0xD0, 150),
                                  QColor(0xBF, 0xDB, 0xFE, 140), QColor(0xFD, 0xE6, 0x8A, 130)};
    const int diameters[4] = {56, 44, 136, 88};
    // Created before the other children, so Qt stacks the blobs below the texts. They are not in
    // the layout; placeBlobs positions them.
    for (int i = 0; i < 4; ++i) blobs_[i] = new Blob(diameters[i], blobColors[i], this);

    badge_ = new WelcomeBadge(this);
    title_ = new PopLabel(250, this);
    title_->setObjectName(QStringLiteral("CustomerDisplayWelcomeTitle"));
    title_->setText(i18n(QStringLiteral("pos.customer_display.welcome_title")));
    styleText(title_, 40, 700, tone::ink);
    title_->setAlignment(Qt::AlignCenter);
    subtitle_ = new PopLabel(250, this);
    subtitle_->setObjectName(QStringLiteral("CustomerDisplayWelcomeSubtitle"));
    subtitle_->setText(i18n(QStringLiteral("pos.customer_display.welcome_subtitle")));
    styleText(subtitle_, 20, 400, tone::muted);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    dots_ = new WavingDots(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch(1);
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(title_);
    column->addSpacing(8);
    column->addWidget(subtitle_);
    column->addSpacing(24);
    column->addWidget(dots_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    entrance_->setDuration(1000);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    connect(entrance_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyEntrance(value.toDouble()); });
    connect(breath_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { badge_->setBreath(backAndForth(value.toDouble())); });
    connect(driftCycle_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Turns 0 to 1 into an offset from -8 to 8 pixels.
        drift_ = -8 + 16 * backAndForth(value.toDouble());
        placeBlobs();
    });
    // Sets the starting state now, so nothing appears at full strength before the first animation
    // step.
    applyEntrance(0.0);
}

// The stages overlap: at progress 0.5 the badge is about 91 % through its stage, the title about
// 48 %, and the subtitle and dots are still at 0.
void IdleView::applyEntrance(double progress) {
    const double badge = stage(progress, 0.0, 0.55);
    // OutBack carries the scale briefly past 1 before it settles, while the opacity takes the
    // plain stage value.
    badge_->setEntrance(QEasingCurve(QEasingCurve::OutBack).valueForProgress(badge), badge);
    const double title = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(stage(progress, 0.30, 0.72));
    // The offset begins at a quarter of the label's current height and shrinks to 0 as the title
    // arrives.
    title_->setMotion(title, (1 - title) * title_->height() * 0.25);
    const double subtitle = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(stage(progress, 0.50, 0.88));
    subtitle_->setMotion(subtitle, (1 - subtitle) * subtitle_->height() * 0.25);
    dots_->setEntrance(stage(progress, 0.70, 1.0));
}

void IdleView::finishEntrance() {
    // Stopping does not bring the animation to its end value, so the final state is applied by
    // hand. Setting entered_ keeps a later showing from replaying the entrance.
    entrance_->stop();
    applyEntrance(1.0);
    entered_ = true;
}

void IdleView::placeBlobs() {
    const double f = drift_;
    const int w = width();
    const int h = height();
    const auto at = [](Blob *blob, double x, double y) { blob->move(int(std::lround(x)), int(std::lround(y))); };
    // Blobs follow the drift by different amounts and directions. In a window 800 high, this one
    // moves up from y = 588 to 580 as the drift goes from -8 to 8, while the third moves down.
    at(blobs_[0], w - 120 - blobs_[0]->width(), h - (160 + 0.5 * f) - blobs_[0]->height());
    at(blobs_[1], 96, 200 + 0.4 * f);
    at(blobs_[2], 52, h - (96 - 0.7 * f) - blobs_[2]->height());
    at(blobs_[3], w - 72 - blobs_[3]->width(), 48 + f);
}

void IdleView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient wash(0, 0, 0, height());
    wash.setColorAt(0.0, QColor(0xEF, 0xF6, 0xFF));
    wash.setColorAt(1.0, tone::page);
    p.fillRect(rect(), wash);
}

void IdleView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Three of the blobs are anchored to the right or bottom edge, so a new size needs new
    // positions even between drift steps.
    placeBlobs();
}

void IdleView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The flag is set when the entrance starts, so hiding and showing the view again does not
    // restart it.
    if (!entered_) {
        entered_ = true;
        entrance_->start();
    }
    // Cycles of 2400 and 3200 ms line up only every 9600 ms, which keeps the combined motion from
    // looking repetitive.
    breath_->start();
    driftCycle_->start();
}

void IdleView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    breath_->stop();
    driftCycle_->stop();
}

} // namespace pos::customer_display

#include "moc_customer_display_idle_view.cpp"
