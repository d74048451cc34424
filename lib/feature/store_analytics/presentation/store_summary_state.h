#pragma once

#include "feature/store_analytics/domain/summary_card.h"
#include "feature/store_analytics/presentation/period_pair_state.h"

namespace store_analytics {

// Loaded and Error hold the card as `primary` and its comparison as `secondary`.
using StoreSummaryStates = PeriodPairStates<SummaryCard, SummaryComparison>;
using StoreSummaryInitial = StoreSummaryStates::Initial;
using StoreSummaryLoading = StoreSummaryStates::Loading;
using StoreSummaryLoaded = StoreSummaryStates::Loaded;
using StoreSummaryError = StoreSummaryStates::Error;
using StoreSummaryState = StoreSummaryStates::State;

// The card a screen shows: a loaded state's, or the one an error state kept from the last good load.
inline std::optional<SummaryCard> summaryCardOf(const StoreSummaryState &state) {
    if (const auto *loaded = std::get_if<StoreSummaryLoaded>(&state)) return loaded->primary;
    if (const auto *error = std::get_if<StoreSummaryError>(&state)) return error->primary;
    return std::nullopt;
}

inline bool isLoading(const StoreSummaryState &state) { return std::holds_alternative<StoreSummaryLoading>(state); }

} // namespace store_analytics
