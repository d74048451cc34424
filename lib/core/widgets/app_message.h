#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class OverlayHost;
class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;

enum class AppMessageType { success, error, warning, info };

// The colours one card draws with.
struct AppMessageColors {
    QColor accent;         // bar, mark, border and progress start from it
    QColor background;
    QColor mainText;
    QColor secondaryText;
};

AppMessageColors appMessageColors(AppMessageType type, bool dark);

// One message card on screen. It rests at the window's message anchor (bottom centre below
// 600 px, top right from 600 px on), slides in when started and back out when dismissed.
class AppMessageCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int animationMs = 320;
    static constexpr int edgeMargin = 16;
    static constexpr int wideWidth = 360;

    AppMessageCard(QString message, QString title, AppMessageType type, QString actionLabel,
                   std::chrono::milliseconds duration, std::function<void()> onAction, QWidget *parent);
    ~AppMessageCard() override;

    AppMessageType type() const { return type_; }
    bool isDark() const { return dark_; }
    bool isDismissing() const { return dismissing_; }
    // The entrance controller's value: 0 off its place, 1 resting.
    double entranceProgress() const { return progress_; }

    // Starts the entrance and the dismiss timer.
    void start();
    // Slides the card out and removes it; runs once, later calls are ignored.
    void dismiss();
    // Stops everything at once without animation (the card is about to be removed).
    void discard();

    // Follows the host's size: the resting place and the slide offset of the current progress.
    void place(QSize hostSize);
    QRect restingGeometry() const;

    // Jumps the running entrance (or exit) animation to its end, as its own ticks would.
    void finishAnimationForTesting();

Q_SIGNALS:
    void dismissStarted();
    // The exit animation has ended; the queue removes the card.
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyProgress(double value);
    void runAction();

    AppMessageType type_;
    bool dark_ = false;
    AppMessageColors colors_;
    std::chrono::milliseconds duration_;
    std::function<void()> onAction_;
    QVariantAnimation *entrance_ = nullptr;
    QTimer *timer_ = nullptr;
    double progress_ = 0.0;
    bool dismissing_ = false;
    bool pressed_ = false;
    QSize hostSize_;
};

// The window's message queue: the cards on screen, oldest first, at most three.
class AppMessageOverlay final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxEntries = 3;

    // The host's queue, made on first use; it lives as long as the host.
    static AppMessageOverlay *of(OverlayHost *host);

    QList<AppMessageCard *> cards() const;
    // Makes room (the oldest goes at once), appends the card and puts it on top of the host.
    void add(AppMessageCard *card);

private:
    explicit AppMessageOverlay(OverlayHost *host);
    void remove(AppMessageCard *card, bool animated);
    void prune();

    OverlayHost *host_;
    QList<QPointer<AppMessageCard>> entries_;
};

// Short-lived message cards above every screen of the context's window.
class AppMessage {
public:
    // The card, for callers that follow it; null when the context has no window host.
    static AppMessageCard *show(QWidget *context, QString message, QString title, AppMessageType type,
                                QString actionLabel = {},
                                std::chrono::milliseconds duration = std::chrono::milliseconds(3000),
                                std::function<void()> onAction = {});

    static AppMessageCard *error(QWidget *context, QString message);
    static AppMessageCard *success(QWidget *context, QString message);
    static AppMessageCard *info(QWidget *context, QString message);
    static AppMessageCard *warning(QWidget *context, QString message);
};
