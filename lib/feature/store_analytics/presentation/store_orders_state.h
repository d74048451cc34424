#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

// The orders panel: counts by status, the latest orders and those waiting for the seller.
// Every variant carries the period of the load that produced it ("today" before the first).
struct StoreOrdersInitial {
    QString period = QStringLiteral("today");
    bool operator==(const StoreOrdersInitial &) const = default;
};

struct StoreOrdersLoading {
    QString period;
    std::optional<OrderStatusStats> stats;
    std::optional<QList<RecentOrderItem>> recentOrders;
    std::optional<QList<PendingActionOrder>> pendingOrders;
    bool operator==(const StoreOrdersLoading &) const = default;
};

struct StoreOrdersLoaded {
    QString period;
    OrderStatusStats stats;
    QList<RecentOrderItem> recentOrders;
    QList<PendingActionOrder> pendingOrders;
    bool isRefreshing = false;
    QDateTime lastUpdatedAt;
    bool operator==(const StoreOrdersLoaded &) const = default;
};

// Keeps the data the holder had before the failed load began.
struct StoreOrdersError {
    QString period;
    QString message;
    std::optional<OrderStatusStats> stats;
    std::optional<QList<RecentOrderItem>> recentOrders;
    std::optional<QList<PendingActionOrder>> pendingOrders;
    bool retryable = true;  // false for a refusal that asking again cannot change
    bool operator==(const StoreOrdersError &) const = default;
};

using StoreOrdersState = std::variant<StoreOrdersInitial, StoreOrdersLoading, StoreOrdersLoaded, StoreOrdersError>;

inline bool isLoading(const StoreOrdersState &state) { return std::holds_alternative<StoreOrdersLoading>(state); }

inline QString periodOf(const StoreOrdersState &state) {
    return std::visit([](const auto &s) { return s.period; }, state);
}

} // namespace store_analytics
