#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

// The revenue breakdown panel.
// Every variant carries the period of the load that produced it ("today" before the first).
struct StoreBreakdownInitial {
    QString period = QStringLiteral("today");
    bool operator==(const StoreBreakdownInitial &) const = default;
};

struct StoreBreakdownLoading {
    QString period;
    bool operator==(const StoreBreakdownLoading &) const = default;
};

struct StoreBreakdownLoaded {
    QString period;
    RevenueBreakdown breakdown;
    bool isRefreshing = false;
    bool operator==(const StoreBreakdownLoaded &) const = default;
};

// Keeps the data the holder had before the failed load began.
struct StoreBreakdownError {
    QString period;
    QString message;
    std::optional<RevenueBreakdown> breakdown;
    bool retryable = true;  // false for a refusal that asking again cannot change
    bool operator==(const StoreBreakdownError &) const = default;
};

using StoreBreakdownState = std::variant<StoreBreakdownInitial, StoreBreakdownLoading, StoreBreakdownLoaded, StoreBreakdownError>;

inline bool isLoading(const StoreBreakdownState &state) { return std::holds_alternative<StoreBreakdownLoading>(state); }

inline QString periodOf(const StoreBreakdownState &state) {
    return std::visit([](const auto &s) { return s.period; }, state);
}

} // namespace store_analytics
