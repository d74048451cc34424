#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

// The revenue panel: the revenue line of the period and the forecast.
// Every variant carries the period of the load that produced it ("today" before the first).
struct StoreRevenueInitial {
    QString period = QStringLiteral("today");
    bool operator==(const StoreRevenueInitial &) const = default;
};

struct StoreRevenueLoading {
    QString period;
    bool operator==(const StoreRevenueLoading &) const = default;
};

struct StoreRevenueLoaded {
    QString period;
    QList<RevenuePoint> points;
    RevenueForecast forecast;
    bool isRefreshing = false;
    bool operator==(const StoreRevenueLoaded &) const = default;
};

// Keeps the data the holder had before the failed load began.
struct StoreRevenueError {
    QString period;
    QString message;
    std::optional<QList<RevenuePoint>> points;
    std::optional<RevenueForecast> forecast;
    bool retryable = true;  // false for a refusal that asking again cannot change
    bool operator==(const StoreRevenueError &) const = default;
};

using StoreRevenueState = std::variant<StoreRevenueInitial, StoreRevenueLoading, StoreRevenueLoaded, StoreRevenueError>;

inline bool isLoading(const StoreRevenueState &state) { return std::holds_alternative<StoreRevenueLoading>(state); }

inline QString periodOf(const StoreRevenueState &state) {
    return std::visit([](const auto &s) { return s.period; }, state);
}

// The points the sidebar shows: a loaded or error state's (none kept counts as empty), else none.
inline QList<RevenuePoint> revenuePointsOf(const StoreRevenueState &state) {
    if (const auto *loaded = std::get_if<StoreRevenueLoaded>(&state)) return loaded->points;
    if (const auto *error = std::get_if<StoreRevenueError>(&state)) return error->points.value_or(QList<RevenuePoint>{});
    return {};
}

} // namespace store_analytics
