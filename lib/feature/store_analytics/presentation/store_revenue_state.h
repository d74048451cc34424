#pragma once

#include "feature/store_analytics/domain/revenue_point.h"
#include "feature/store_analytics/presentation/period_pair_state.h"

#include <QList>

namespace store_analytics {

// Loaded and Error hold the points as `primary` and the forecast as `secondary`.
using StoreRevenueStates = PeriodPairStates<QList<RevenuePoint>, RevenueForecast>;
using StoreRevenueInitial = StoreRevenueStates::Initial;
using StoreRevenueLoading = StoreRevenueStates::Loading;
using StoreRevenueLoaded = StoreRevenueStates::Loaded;
using StoreRevenueError = StoreRevenueStates::Error;
using StoreRevenueState = StoreRevenueStates::State;

// The points a screen shows: a loaded state's, those an error state kept, else none.
inline QList<RevenuePoint> revenuePointsOf(const StoreRevenueState &state) {
    if (const auto *loaded = std::get_if<StoreRevenueLoaded>(&state)) return loaded->primary;
    if (const auto *error = std::get_if<StoreRevenueError>(&state)) return error->primary.value_or(QList<RevenuePoint>{});
    return {};
}

inline bool isLoading(const StoreRevenueState &state) { return std::holds_alternative<StoreRevenueLoading>(state); }

} // namespace store_analytics
