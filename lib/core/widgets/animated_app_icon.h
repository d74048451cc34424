#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;
class QTimer;
class QVariantAnimation;

enum class AppIconAnimationPhase { entrance, idle, exit };

// Every visual quantity of one frame, a pure function of phase and t (0..1).
struct AppIconFrame {
    double opacity = 1.0;      // whole icon
    double scale = 1.0;        // whole icon, around the centre
    double discScale = 1.0;    // inner white disc
    double shimmerX0 = -0.7;   // centre of the monogram's band of light, box-relative (-1..1)
    double haloOpacity = 0.05;
    double arcStart = 0.0;     // radians, clockwise from +x
    double arcSweep = 0.0;     // radians, clockwise
    double arcStrength = 0.0;  // opacity of the arc and its head, 0..1
    bool operator==(const AppIconFrame &) const = default;
};

// t outside 0..1 is clamped.
AppIconFrame appIconFrame(AppIconAnimationPhase phase, double t);

// The self-drawing ring: track, main arc, head highlight, head dots and, while idle, a tail.
// A value type: the icon compares the new painter with the last one and repaints only when
// progress or phase differ.
class OrvaneRingPainter {
public:
    OrvaneRingPainter() = default;
    OrvaneRingPainter(double t, AppIconAnimationPhase phase) : t_(t), phase_(phase) {}

    double progress() const { return t_; }
    AppIconAnimationPhase phase() const { return phase_; }

    void paint(QPainter &painter, const QRectF &area) const { paint(painter, area, t_, phase_); }
    static void paint(QPainter &painter, QRectF area, double t, AppIconAnimationPhase phase);

    bool shouldRepaint(const OrvaneRingPainter &previous) const { return !(*this == previous); }
    bool operator==(const OrvaneRingPainter &) const = default;

private:
    double t_ = 0.0;
    AppIconAnimationPhase phase_ = AppIconAnimationPhase::entrance;
};

// The application's animated logo. Starts its starting phase when shown, stops its controller
// when hidden or destroyed; an interactive icon reacts to tap, double tap and long press.
class AnimatedAppIcon : public QWidget {
    Q_OBJECT

public:
    static constexpr int entranceDurationMs = 850;
    static constexpr int idleDurationMs = 2200;
    static constexpr int exitDurationMs = 420;

    AnimatedAppIcon(qreal size, AppIconAnimationPhase initialPhase = AppIconAnimationPhase::entrance,
                    bool interactive = false, QWidget *parent = nullptr);
    ~AnimatedAppIcon() override;

    qreal iconSize() const { return size_; }
    bool isInteractive() const { return interactive_; }
    AppIconAnimationPhase phase() const { return phase_; }
    double progress() const;   // controller value 0..1
    AppIconFrame frame() const { return appIconFrame(phase_, progress()); }
    OrvaneRingPainter ringPainter() const { return ringPainter_; }
    bool isAnimating() const;

    // Sets the phase and restarts the controller from 0 (it runs while the icon is shown).
    void startPhase(AppIconAnimationPhase phase);

    // Gesture timing; defaults come from the platform's style hints. Tests pass 0 so a gesture
    // resolves on the next event-loop turn.
    void setGestureIntervals(int longPressMs, int doubleTapMs);

    // Moves the controller to t of the current phase's duration, as its own ticks would
    // (reaching 1 completes a one-shot phase).
    void advanceForTesting(double t);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void runController();
    void onTick();
    void onControllerFinished();
    void onTap();
    void onLongPress();
    void cancelGestures();

    qreal size_;
    AppIconAnimationPhase initialPhase_;
    bool interactive_;
    AppIconAnimationPhase phase_;
    QVariantAnimation *controller_;
    OrvaneRingPainter ringPainter_;
    bool startWhenShown_ = true;

    QTimer *longPressTimer_;
    QTimer *tapTimer_;
    bool pressed_ = false;
    bool pressIsDoubleTap_ = false;
    bool longPressFired_ = false;
};
