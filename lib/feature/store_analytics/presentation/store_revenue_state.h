#pragma once

#include "feature/store_analytics/domain/revenue_point.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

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
    bool refreshing = false;
    bool operator==(const StoreRevenueLoaded &) const = default;
};

struct StoreRevenueError {
    QString period;
    QString message;
    std::optional<QList<RevenuePoint>> points;
    std::optional<RevenueForecast> forecast;
    bool operator==(const StoreRevenueError &) const = default;
};

using StoreRevenueState = std::variant<StoreRevenueInitial, StoreRevenueLoading, StoreRevenueLoaded, StoreRevenueError>;

// The points a screen shows: a loaded state's, those an error state kept, else none.
inline QList<RevenuePoint> revenuePointsOf(const StoreRevenueState &state) {
    if (const auto *loaded = std::get_if<StoreRevenueLoaded>(&state)) return loaded->points;
    if (const auto *error = std::get_if<StoreRevenueError>(&state)) return error->points.value_or(QList<RevenuePoint>{});
    return {};
}

inline bool isLoading(const StoreRevenueState &state) { return std::holds_alternative<StoreRevenueLoading>(state); }

} // namespace store_analytics
