#pragma once

// The small pieces every broadcast screen draws the same way: tints, category pills and boxes,
// status badges, pills and dates.

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QMouseEvent;
class QToolButton;
class QWidget;

namespace platform_notification {

// "rgba(r,g,b,a)" of `color` at `opacity` (0 to 1), for style sheets.
QString tintCss(const QColor &color, double opacity);

// The category's label in its colour on a fully rounded tint.
QLabel *categoryPill(PlatformNotificationCategory category, QWidget *parent);
// A `size` square with rounded corners: the category's icon on its tint.
QLabel *categoryBox(PlatformNotificationCategory category, int size, int radius, QWidget *parent);
// The status label in its colour on the colour at 14 %.
QLabel *statusBadge(PlatformNotificationStatus status, double fontSize, int radius, QWidget *parent);
// The same label without a sheet of its own, for a list whose one sheet holds statusBadgeRules:
// its "status" property (the wire value) picks the colours.
QLabel *statusLabel(PlatformNotificationStatus status, QWidget *parent);
QString statusBadgeRules(double fontSize, int radius);
// `text` in `color` (11, bold) on the colour at 12 %, fully rounded.
QLabel *colorPill(const QString &text, const QColor &color, QWidget *parent);

// In local time: "Dec 18, 4:05 PM" and "Dec 18, 2026 · 4:05 PM".
QString shortDateTime(const QDateTime &when);
QString longDateTime(const QDateTime &when);

} // namespace platform_notification

namespace platform_notification {

// The destinations the link menus offer, as raw texts.
QStringList deepLinkDestinations();

// A frame that runs `onTap` when clicked on itself or on a child that leaves clicks alone.
class TapFrame final : public QFrame {
public:
    TapFrame(std::function<void()> onTap, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onTap_;
};

// Twice as wide as high, whatever width it gets.
class HalfHeightFrame final : public QWidget {
public:
    explicit HalfHeightFrame(QWidget *parent);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width / 2; }
    QSize sizeHint() const override { return {320, 160}; }
};

// Fills `button` with a menu of the destinations; choosing one hands it to `chosen`.
void attachDeepLinkMenu(QToolButton *button, std::function<void(const QString &)> chosen);

} // namespace platform_notification
