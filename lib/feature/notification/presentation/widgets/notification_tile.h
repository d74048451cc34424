#pragma once

#include "core/widgets/icon_font.h"
#include "feature/notification/domain/notification_enums.h"
#include "feature/notification/domain/notification_item.h"

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace notification {

// How a category's tile icon looks: a Material glyph on a tinted box.
struct CategoryLook {
    QChar icon;
    QColor tile;
    QColor iconColor;
};
CategoryLook categoryLook(NotificationCategory category);

// "just now", "5m", "3h", "12d", "2mo", "1y" from the creation time to `now`; whole units,
// truncated. No creation time: an empty text. A time in the future counts as just now.
QString timeAgo(const std::optional<QDateTime> &createdAt, const QDateTime &now);

// The glyph's family, or a plain font when the icon font is missing.
QFont materialGlyphFont(int pixelSize);

// A font of the application family at a fractional pixel size and a CSS-like weight.
QFont inboxFont(const QFont &base, double pixelSize, int weight);

// One entry of the inbox. A tap runs `onTap`; an unread entry can be swiped from the trailing
// edge towards the leading one to run `onMarkRead`, after which it springs back (the swipe never
// removes it).
class NotificationTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxAnimationMs = 180;
    static constexpr int kSpringBackMs = 200;
    static constexpr double kSwipeThreshold = 0.4;  // of the tile's width

    NotificationTile(NotificationItem item, std::function<void()> onTap, std::function<void()> onMarkRead,
                     QWidget *parent = nullptr);
    ~NotificationTile() override;

    const NotificationItem &item() const { return item_; }
    // Same entry, new values (read flag, time): redraws, animating the box colours.
    void setItem(NotificationItem item);
    void setActions(std::function<void()> onTap, std::function<void()> onMarkRead);
    bool isUnread() const { return !item_.read; }

    // What the tile shows, for tests and accessibility.
    QString titleText() const;
    QString timeText() const;
    // Where the relative time is drawn, in the tile's coordinates; empty without a time.
    QRectF timeRect() const;
    // How far the tile is currently swiped towards the leading edge (0 at rest).
    double swipeOffset() const { return offset_; }
    // The drawn colours of the box; the unread look is 1, the read one 0 (animates between).
    double unreadBlend() const { return blend_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The clock the relative time reads; the local clock unless a test sets one.
    static void setClockForTesting(std::function<QDateTime()> clock);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Metrics;
    Metrics metricsFor(int width) const;
    static QRectF timeRectOf(const Metrics &m);
    void springBack();
    void startRipple(QPointF at);
    void refreshAccessibleText();

    NotificationItem item_;
    std::function<void()> onTap_;
    std::function<void()> onMarkRead_;
    double blend_ = 1.0;
    QVariantAnimation *blendAnimation_ = nullptr;

    // Pointer: a tap, a swipe, or a vertical drag that belongs to the list.
    enum class Gesture { none, undecided, swipe, ignored };
    Gesture gesture_ = Gesture::none;
    QPoint pressPos_;
    double offset_ = 0;
    QVariantAnimation *spring_ = nullptr;

    // The ink ripple of a tap.
    QPointF rippleCentre_;
    double ripple_ = 0;  // 0..1, 0 hidden
    QVariantAnimation *rippleAnimation_ = nullptr;
};

} // namespace notification
