#pragma once

#include "feature/promotion/domain/entities/flash_sale.h"

#include <QColor>
#include <QDateTime>
#include <QMargins>
#include <QPair>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QToolButton;

namespace promotion {

namespace flash_sale_card_detail {
class TimeRow;
}

// One flash sale in the flash-sale tab's list or grid: a header on the status colours with the
// product and the status, the prices and the discount, a countdown to the start or the end, the
// units sold against the limit, and the actions of the sale's status. It holds no state and sends
// nothing: every action is a callback, and an absent callback leaves its button disabled.
class FlashSaleCard final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onEdit;
        std::function<void()> onStop;
        std::function<void()> onBoost;
        std::function<void()> onDelete;
        std::function<void()> onAnalytics;
        QMargins margin;
        std::function<QDateTime()> now;  // the system clock when empty
    };

    // The time line under the prices.
    struct TimeLine {
        QChar icon;
        QString text;
        QColor colour;
        bool highlight = false;
        bool operator==(const TimeLine &) const = default;
    };

    FlashSaleCard(FlashSale sale, Options options, QWidget *parent = nullptr);
    ~FlashSaleCard() override;

    const FlashSale &sale() const { return sale_; }
    const Options &options() const { return options_; }

    // "1d 5h", "2h 7m", "59m 8s" for a duration that is not negative.
    static QString formatDuration(std::chrono::milliseconds duration);
    // At most 16 characters stay whole; longer ones keep their first 8 and last 6 around "…".
    static QString truncateId(const QString &text);
    // quantitySold ÷ quantityLimit within 0..1, 0 without a limit.
    static double soldShare(const FlashSale &sale);
    static QColor progressColor(double share);
    static bool isBoosted(const FlashSale &sale, const QDateTime &now);
    static TimeLine timeLine(const FlashSale &sale, const QDateTime &now);
    // The header gradient, left to right.
    static QPair<QColor, QColor> statusColors(FlashSaleStatus status);
    // The colour of the sale price.
    static QColor statusForeground(FlashSaleStatus status);
    static QString statusLabel(FlashSaleStatus status);

    // Works the countdown and the boost badge out again from the clock; nothing updates them by itself.
    void refreshTimes();

    // Null where the sale's status has no such button.
    QToolButton *editButton() const { return edit_; }
    QToolButton *deleteButton() const { return delete_; }
    QToolButton *analyticsButton() const { return analytics_; }
    QToolButton *boostButton() const { return boost_; }
    QToolButton *stopButton() const { return stop_; }
    // The actions shown, left to right.
    QList<QToolButton *> actionButtons() const;
    QWidget *boostBadge() const { return boostBadge_; }
    // What the time line shows now.
    const TimeLine &shownTimeLine() const { return shownTime_; }

private:
    void build();
    QDateTime now() const;

    FlashSale sale_;
    Options options_;
    TimeLine shownTime_;
    flash_sale_card_detail::TimeRow *time_ = nullptr;
    QWidget *boostBadge_ = nullptr;
    QToolButton *edit_ = nullptr;
    QToolButton *delete_ = nullptr;
    QToolButton *analytics_ = nullptr;
    QToolButton *boost_ = nullptr;
    QToolButton *stop_ = nullptr;
};

} // namespace promotion
