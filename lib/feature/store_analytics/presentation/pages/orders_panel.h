#pragma once

#include "feature/store_analytics/presentation/store_orders_state.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace store_analytics::overview_detail {

// One entry of the status card: a fixed English label, its count and colours.
struct OrderStatusEntry {
    QString label;
    int count = 0;
    QColor main;
    QColor background;
};

// Pending, Confirmed, Shipped, Delivered, Cancelled, always all five, in that order.
QList<OrderStatusEntry> orderStatusEntries(const OrderStatusStats &stats);

// Chip colours of a recent order by its lower-cased status; grey for any other.
struct OrderStatusColors {
    QColor main;
    QColor background;
};
OrderStatusColors recentOrderStatusColors(const QString &status);

// Text rules of one recent order row.
QString recentOrderTitle(const RecentOrderItem &item);  // number, else "#" and 8 characters of the id
QString recentOrderCustomerDisplayName(const RecentOrderItem &item);
QString recentOrderCustomerInitials(const RecentOrderItem &item);
QString recentOrderSubtitle(const RecentOrderItem &item, const QString &formattedDate);
QString recentOrderDateText(const QDateTime &createdAt);  // "Jun 7, 14:05"
std::optional<QString> recentOrderChannelLabel(const QString &channel);
// First character upper-cased, the rest lower-cased; underscores stay.
QString capitalizeStatus(const QString &status);

// One recent order as shown, for tests and assistive technology.
struct RecentOrderRowView {
    QString title;
    std::optional<QString> channelLabel;
    QString customer;
    QString subtitle;
    QString total;
    QString statusText;
    QColor statusColor;
    QString initials;  // empty when a picture is shown
};

// The body of the orders section for a loaded state: the status card, the recent orders title and
// the latest orders (ten at most).
class OrdersPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 10;

    explicit OrdersPanel(const StoreOrdersLoaded &state, QWidget *parent = nullptr);

    QString totalText() const;
    // The bar's segments as (colour, weight) in order; empty when there is no bar.
    QList<QPair<QColor, int>> barSegments() const { return segments_; }
    QStringList badgeTexts() const { return badges_; }
    QList<RecentOrderRowView> rows() const { return rows_; }
    bool showsEmptyList() const { return emptyList_; }

private:
    QWidget *buildStatusCard(const OrderStatusStats &stats);
    QWidget *buildRecentList(const QList<RecentOrderItem> &orders);

    QList<QPair<QColor, int>> segments_;
    QStringList badges_;
    QList<RecentOrderRowView> rows_;
    QString totalText_;
    bool emptyList_ = false;
};

} // namespace store_analytics::overview_detail
