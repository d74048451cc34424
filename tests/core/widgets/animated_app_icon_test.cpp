/*
 * Checks the icon animation in layers, from plain numbers to the pixels of the widget.
 * appIconFrame is compared with values worked out by hand, and the ring painter is drawn alone
 * into an image. The widget is then taken through entrance, idle and exit with advanceForTesting,
 * which places the progress directly instead of waiting for time to pass. Gesture tests send mouse
 * events while the animation clock stands still, let the event loop run through settle, and then
 * look at the phase that resulted.
 */
#include "core/widgets/animated_app_icon.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Angles are in radians and run clockwise from +x, because y grows downwards: -pi / 2 is twelve
// o'clock, 0 is three and pi / 2 is six.
constexpr double pi = std::numbers::pi;
using Phase = AppIconAnimationPhase;

const char *phaseName(Phase p) {
    switch (p) {
    case Phase::entrance: return "entrance";
    case Phase::idle: return "idle";
    case Phase::exit: return "exit";
    }
    return "?";
}

// --- frame values ------------------------------------------------------------------------------

struct FrameCase {
    Phase phase;
    double t;
    // The rows list opacity, scale, disc scale, shimmer start, halo opacity, arc start, arc sweep
    // and arc strength, in that order.
    AppIconFrame expected;
};

void PrintTo(const FrameCase &c, std::ostream *os) { *os << phaseName(c.phase) << " t=" << c.t; }

class AppIconFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AppIconFrameTest, Values) {
    const auto &c = GetParam();
    const AppIconFrame f = appIconFrame(c.phase, c.t);
    constexpr double eps = 1e-6;
    EXPECT_NEAR(f.opacity, c.expected.opacity, eps);
    EXPECT_NEAR(f.scale, c.expected.scale, eps);
    EXPECT_NEAR(f.discScale, c.expected.discScale, eps);
    EXPECT_NEAR(f.shimmerX0, c.expected.shimmerX0, eps);
    EXPECT_NEAR(f.haloOpacity, c.expected.haloOpacity, eps);
    EXPECT_NEAR(f.arcStart, c.expected.arcStart, eps);
    EXPECT_NEAR(f.arcSweep, c.expected.arcSweep, eps);
    EXPECT_NEAR(f.arcStrength, c.expected.arcStrength, eps);
}

// ease-out-cubic(0.46) = 1 - 0.54^3; ease-in(0.5) = 0.25.
constexpr double c046 = 1.0 - 0.54 * 0.54 * 0.54;
// Halfway through exit the eased value E is 0.25, so opacity is 1 - 0.25 = 0.75, scale 1 - 0.28 x
// 0.25 = 0.93, sweep three quarters of a turn and strength 1 - 1.4 x 0.25 = 0.65. In idle the arc
// start makes one turn per cycle: a quarter in, it has moved from -pi / 2 to 0. The sweep swings
// by pi / 2 around 5 pi / 6, giving 4 pi / 3 at 0.25 and pi / 3 at 0.75.
INSTANTIATE_TEST_SUITE_P(
    Table, AppIconFrameTest,
    ::testing::Values(
        // first frame: invisible, at 35 % of the size, no arc
        FrameCase{Phase::entrance, 0.0, {0.0, 0.35, 0.75, -0.7, 0.05, -pi / 2, 0.0, 0.0}},
        // just past t = 1/2.2 the icon is fully opaque and the overshoot is clamped to full size
        FrameCase{Phase::entrance, 0.46, {1.0, 1.0, 0.75 + 0.25 * c046, -0.7, 0.05, -pi / 2, 2 * pi * c046, 0.46}},
        FrameCase{Phase::entrance, 1.0, {1.0, 1.0, 1.0, -0.7, 0.05, -pi / 2, 2 * pi, 1.0}},
        FrameCase{Phase::idle, 0.0, {1.0, 1.0, 1.0, -0.7, 0.07, -pi / 2, 5 * pi / 6, 1.0}},
        FrameCase{Phase::idle, 0.25, {1.0, 1.0, 1.028, -0.1, 0.12, 0.0, 4 * pi / 3, 1.0}},
        FrameCase{Phase::idle, 0.75, {1.0, 1.0, 0.972, 1.1, 0.12, pi, pi / 3, 1.0}},
        FrameCase{Phase::exit, 0.0, {1.0, 1.0, 1.0, -0.7, 0.05, -pi / 2, 2 * pi, 1.0}},
        FrameCase{Phase::exit, 0.5, {0.75, 0.93, 1.0, -0.7, 0.05, -pi / 2, 1.5 * pi, 0.65}},
        FrameCase{Phase::exit, 1.0, {0.0, 0.72, 1.0, -0.7, 0.05, -pi / 2, 0.0, 0.0}},
        // progress outside 0..1 is clamped
        FrameCase{Phase::entrance, -0.5, {0.0, 0.35, 0.75, -0.7, 0.05, -pi / 2, 0.0, 0.0}},
        FrameCase{Phase::exit, 3.0, {0.0, 0.72, 1.0, -0.7, 0.05, -pi / 2, 0.0, 0.0}}));

TEST(AppIconFrame, ExitArcVanishesBeforeTheIconHasFaded) {
    bool sawGoneArcOnVisibleIcon = false;
    for (int i = 0; i <= 100; ++i) {
        const AppIconFrame f = appIconFrame(Phase::exit, i / 100.0);
        // Exit opacity is 1 - E, so the eased value is recovered from the frame itself. The arc
        // strength 1 - 1.4 E reaches zero at E = 0.714, when the icon still has an opacity of
        // about 0.286.
        const double e = 1.0 - f.opacity;
        if (1.4 * e >= 1.0) {
            EXPECT_EQ(f.arcStrength, 0.0) << "t=" << i / 100.0;
            if (f.opacity > 0.2) sawGoneArcOnVisibleIcon = true;
        } else {
            EXPECT_GT(f.arcStrength, 0.0) << "t=" << i / 100.0;
        }
    }
    // Without this flag the loop could pass even if the arc vanished only on frames where the icon
    // itself is almost gone.
    EXPECT_TRUE(sawGoneArcOnVisibleIcon);
}

// --- ring painter ------------------------------------------------------------------------------

// Alpha of the ring at a clockwise angle from +x, painted alone into a 200 px box.
int ringAlphaAt(Phase phase, double t, double angle) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter is destroyed at the closing brace and so has finished with the image before
        // a pixel is read.
        QPainter painter(&image);
        OrvaneRingPainter(t, phase).paint(painter, QRectF(0, 0, 200, 200));
    }
    // The ring is sampled at 0.455 of the side from the middle, 91 pixels here, so angle 0 reads
    // the pixel at (191, 100).
    const double radius = 0.455 * 200;
    const QPoint p(qRound(100 + radius * std::cos(angle)), qRound(100 + radius * std::sin(angle)));
    return qAlpha(image.pixel(p));
}

TEST(AppIconRingPainter, DrawsTrackArcAndUnwinds) {
    // The track has an opacity of 0.13, which is an alpha of 33 out of 255. The checks against it
    // allow 3 either way for smoothing and rounding.
    const int track = qRound(0.13 * 255);
    // idle at t = 0 covers twelve to four o'clock: three o'clock is on the arc, nine only track
    EXPECT_GT(ringAlphaAt(Phase::idle, 0.0, 0.0), 240);
    EXPECT_NEAR(ringAlphaAt(Phase::idle, 0.0, pi), track, 3);
    // early in exit the arc still runs nearly all the way round
    EXPECT_GT(ringAlphaAt(Phase::exit, 0.1, 0.0), 240);
    // once 1.4 E(t) >= 1 only the faint track is left, all the way round
    for (double angle : {0.0, pi / 2, pi, -pi / 2}) EXPECT_NEAR(ringAlphaAt(Phase::exit, 0.9, angle), track, 3);
    // first entrance frame: no arc, no head
    EXPECT_NEAR(ringAlphaAt(Phase::entrance, 0.0, -pi / 2), track, 3);
}

TEST(AppIconRingPainter, RepaintsOnlyWhenProgressOrPhaseChange) {
    // Each comparison changes at most one of the two inputs, so progress and phase are shown to
    // matter separately.
    const OrvaneRingPainter base(0.3, Phase::idle);
    EXPECT_FALSE(OrvaneRingPainter(0.3, Phase::idle).shouldRepaint(base));
    EXPECT_TRUE(OrvaneRingPainter(0.31, Phase::idle).shouldRepaint(base));
    EXPECT_TRUE(OrvaneRingPainter(0.3, Phase::exit).shouldRepaint(base));
}

// --- widget: controller and phases -------------------------------------------------------------

void settle() {
    // One pass is not enough, because an event handled in it may start a timer of zero length or
    // post another event that only a later pass delivers.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(AnimatedAppIcon, StartsWhenShownAndRunsEntranceIntoIdle) {
    AnimatedAppIcon icon(84);
    EXPECT_EQ(icon.sizeHint(), QSize(84, 84));
    EXPECT_EQ(icon.size(), QSize(84, 84));
    EXPECT_EQ(icon.phase(), Phase::entrance);
    // Construction alone starts nothing; the animation begins with show.
    EXPECT_FALSE(icon.isAnimating());

    icon.show();
    EXPECT_TRUE(icon.isAnimating());
    EXPECT_EQ(icon.frame().opacity, 0.0);

    icon.advanceForTesting(0.5);
    EXPECT_EQ(icon.phase(), Phase::entrance);
    EXPECT_DOUBLE_EQ(icon.progress(), 0.5);
    EXPECT_EQ(icon.ringPainter(), OrvaneRingPainter(0.5, Phase::entrance));

    // Reaching the end of entrance moves on to idle at once, so the progress reads 0.0 afterwards
    // and not 1.0.
    icon.advanceForTesting(1.0);
    EXPECT_EQ(icon.phase(), Phase::idle);
    EXPECT_TRUE(icon.isAnimating());
    EXPECT_DOUBLE_EQ(icon.progress(), 0.0);

    // idle repeats: the end of a cycle is the start of the next
    icon.advanceForTesting(0.5);
    icon.advanceForTesting(1.0);
    EXPECT_EQ(icon.phase(), Phase::idle);
    EXPECT_TRUE(icon.isAnimating());
    EXPECT_DOUBLE_EQ(icon.progress(), 0.0);
}

TEST(AnimatedAppIcon, ExitHoldsItsLastFrame) {
    AnimatedAppIcon icon(72, Phase::entrance, true);
    icon.show();
    icon.startPhase(Phase::exit);
    icon.advanceForTesting(1.0);
    EXPECT_EQ(icon.phase(), Phase::exit);
    // Entrance leads into idle and idle repeats, but nothing follows exit. It stops at progress
    // 1.0, where both icon and arc are invisible, until another phase is started.
    EXPECT_FALSE(icon.isAnimating());
    EXPECT_DOUBLE_EQ(icon.progress(), 1.0);
    EXPECT_EQ(icon.frame().opacity, 0.0);
    EXPECT_EQ(icon.frame().arcStrength, 0.0);
}

TEST(AnimatedAppIcon, EntranceOfAHiddenIconStartsNothing) {
    QWidget host;
    // The host owns the icon as its child and deletes it, so the plain new needs no matching
    // delete.
    auto *icon = new AnimatedAppIcon(84, Phase::entrance, false, &host);
    host.show();
    icon->advanceForTesting(0.5);
    host.hide();
    EXPECT_FALSE(icon->isAnimating());
    // Hiding the host hides the icon too and stops it in entrance. Being moved to the end of that
    // phase must not carry a hidden icon into idle.
    icon->advanceForTesting(1.0);
    EXPECT_EQ(icon->phase(), Phase::entrance);
    EXPECT_FALSE(icon->isAnimating());

    // shown again, it starts its entrance from the beginning
    host.show();
    EXPECT_TRUE(icon->isAnimating());
    EXPECT_EQ(icon->phase(), Phase::entrance);
    // The real animation clock runs in this test, so the progress may already have moved a little
    // from 0.
    EXPECT_LT(icon->progress(), 0.1);
}

// --- widget: gestures --------------------------------------------------------------------------

enum class Gesture { tap, doubleTap, longPress };

// Animation time that moves only when told: a loaded machine cannot carry a phase past what
// the gesture did while the events are still being delivered.
class StoppedAnimationClock : public QAnimationDriver {
public:
    // Qt takes animation time from the installed driver, so this object affects every animation in
    // the thread for as long as it lives.
    StoppedAnimationClock() { install(); }
    ~StoppedAnimationClock() override { uninstall(); }
    // With the time fixed at 0, progress stays where advanceForTesting or the start of a phase put
    // it, which lets the gesture tests compare it exactly.
    qint64 elapsed() const override { return 0; }
};

void perform(AnimatedAppIcon &icon, Gesture gesture) {
    switch (gesture) {
    case Gesture::tap:
        QTest::mouseClick(&icon, Qt::LeftButton);
        break;
    case Gesture::doubleTap:
        // press, release, the platform's double-click press, release: no event loop in between
        QTest::mouseClick(&icon, Qt::LeftButton);
        QTest::mouseDClick(&icon, Qt::LeftButton);
        QTest::mouseRelease(&icon, Qt::LeftButton);
        break;
    case Gesture::longPress:
        QTest::mousePress(&icon, Qt::LeftButton);
        settle();   // the hold interval (0 here) passes while the button is down
        QTest::mouseRelease(&icon, Qt::LeftButton);
        break;
    }
    // iconIn sets both gesture intervals to 0, so a decision that waits for a timer is made during
    // these passes, before the caller looks at the phase.
    settle();
}

// Shown icon in `phase`, part-way through (or, for exit, finished).
std::unique_ptr<AnimatedAppIcon> iconIn(Phase phase, bool interactive) {
    auto icon = std::make_unique<AnimatedAppIcon>(72, Phase::entrance, interactive);
    icon->setGestureIntervals(0, 0);
    icon->show();
    // A new icon is already in entrance and show starts it, so only the other phases need an
    // explicit start.
    if (phase != Phase::entrance) icon->startPhase(phase);
    // Leaving the phase at 0.6, or at 1.0 for exit, makes a restart visible, because a phase begun
    // by a gesture stands at 0.0.
    icon->advanceForTesting(phase == Phase::exit ? 1.0 : 0.6);
    return icon;
}

struct GestureCase {
    Phase from;
    Gesture gesture;
    Phase to;
};

void PrintTo(const GestureCase &c, std::ostream *os) {
    // Indexed by the value of the gesture, so the names must stay in the order of the Gesture
    // enumerators.
    static const char *names[] = {"tap", "double tap", "long press"};
    *os << names[static_cast<int>(c.gesture)] << " in " << phaseName(c.from);
}

class AnimatedAppIconGestureTest : public ::testing::TestWithParam<GestureCase> {};

TEST_P(AnimatedAppIconGestureTest, StartsPhaseFromTheBeginning) {
    const auto &c = GetParam();
    // Declared before the icon, so the clock is installed when the animation starts and, as locals
    // are destroyed in reverse order, is removed only after the icon is gone.
    const StoppedAnimationClock clock;
    auto icon = iconIn(c.from, true);
    perform(*icon, c.gesture);
    EXPECT_EQ(icon->phase(), c.to);
    // A tap during entrance leads to entrance again, so there the phase alone shows nothing; only
    // the fall from 0.6 to 0.0 proves that it was restarted.
    EXPECT_DOUBLE_EQ(icon->progress(), 0.0);
    EXPECT_TRUE(icon->isAnimating());
}

// Tap and double tap differ only in idle, where one starts exit and the other entrance; from the
// other phases both start entrance. A long press starts exit from every phase, even from one that
// has already finished.
INSTANTIATE_TEST_SUITE_P(Table, AnimatedAppIconGestureTest,
                         ::testing::Values(GestureCase{Phase::entrance, Gesture::tap, Phase::entrance},
                                           GestureCase{Phase::idle, Gesture::tap, Phase::exit},
                                           GestureCase{Phase::exit, Gesture::tap, Phase::entrance},
                                           GestureCase{Phase::entrance, Gesture::doubleTap, Phase::entrance},
                                           GestureCase{Phase::idle, Gesture::doubleTap, Phase::entrance},
                                           GestureCase{Phase::exit, Gesture::doubleTap, Phase::entrance},
                                           GestureCase{Phase::entrance, Gesture::longPress, Phase::exit},
                                           GestureCase{Phase::idle, Gesture::longPress, Phase::exit},
                                           GestureCase{Phase::exit, Gesture::longPress, Phase::exit}));

TEST(AnimatedAppIcon, NonInteractiveIgnoresEveryGesture) {
    const StoppedAnimationClock clock;
    auto icon = iconIn(Phase::idle, false);
    // The same icon receives all three gestures in turn. Its progress was left at 0.6, so a lower
    // value would mean that idle had been restarted.
    for (Gesture g : {Gesture::tap, Gesture::doubleTap, Gesture::longPress}) {
        perform(*icon, g);
        EXPECT_EQ(icon->phase(), Phase::idle);
        EXPECT_GE(icon->progress(), 0.6);
        EXPECT_TRUE(icon->isAnimating());
    }
}

TEST(AnimatedAppIcon, ReleaseOutsideIsNoTap) {
    const StoppedAnimationClock clock;
    auto icon = iconIn(Phase::idle, true);
    QTest::mousePress(icon.get(), Qt::LeftButton);
    // The point (200, 200) lies outside the 72 pixel icon. The same press with a release inside
    // would be a tap and move idle to exit.
    QTest::mouseRelease(icon.get(), Qt::LeftButton, {}, QPoint(200, 200));
    settle();
    EXPECT_EQ(icon->phase(), Phase::idle);
}

// --- widget: painting --------------------------------------------------------------------------

TEST(AnimatedAppIcon, PaintsDiscRingAndMonogramInIdle) {
    AnimatedAppIcon icon(84, Phase::idle);
    icon.show();
    icon.advanceForTesting(0.25);
    const QImage image = icon.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Positions are fractions of the grabbed image and not of 84, because on a scaled display the
    // grab has more pixels than the widget has units.
    const double side = image.width();
    const QPointF c(side / 2, side / 2);

    // inside the white disc, above the letters
    const QColor disc = image.pixelColor(QPointF(c.x(), c.y() - 0.22 * side).toPoint());
    EXPECT_GE(disc.red(), 250);
    EXPECT_GE(disc.green(), 250);
    EXPECT_GE(disc.blue(), 250);

    // the ring's arc at six o'clock (a0 = 0, sweep 240 degrees)
    const QColor arc = image.pixelColor(QPointF(c.x(), c.y() + 0.455 * side).toPoint());
    EXPECT_GT(arc.red(), 230);
    EXPECT_LT(arc.blue(), 80);

    // the monogram: amber pixels inside the disc
    int letterPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Only the inner quarter of the side around the middle is searched, which keeps the
            // similarly coloured ring at 0.455 out of the count.
            if (QLineF(c, QPointF(x, y)).length() > 0.25 * side) continue;
            const QColor p = image.pixelColor(x, y);
            if (p.red() > 230 && p.green() > 120 && p.green() < 215 && p.blue() < 80) ++letterPixels;
        }
    // Counting amber pixels instead of testing fixed positions keeps the check independent of the
    // exact shape of the letters.
    EXPECT_GT(letterPixels, 60);
}

TEST(AnimatedAppIcon, FirstEntranceFrameIsInvisible) {
    // A plain widget of the same size gives the bare background to compare with, since grab draws
    // the widget's background along with its content.
    QWidget blank;
    blank.setFixedSize(84, 84);
    blank.show();
    AnimatedAppIcon icon(84);
    icon.show();
    // No events are processed between show and grab, so the icon is still at progress 0, where its
    // opacity is 0.
    EXPECT_EQ(icon.grab().toImage(), blank.grab().toImage());
}

} // namespace
