#pragma once

#include "feature/store_analytics/domain/summary_card.h"

#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

struct StoreSummaryInitial {
    QString period = QStringLiteral("today");
    bool operator==(const StoreSummaryInitial &) const = default;
};

struct StoreSummaryLoading {
    QString period;
    bool operator==(const StoreSummaryLoading &) const = default;
};

struct StoreSummaryLoaded {
    QString period;
    SummaryCard card;
    SummaryComparison comparison;
    bool refreshing = false;
    bool operator==(const StoreSummaryLoaded &) const = default;
};

struct StoreSummaryError {
    QString period;
    QString message;
    std::optional<SummaryCard> card;
    std::optional<SummaryComparison> comparison;
    bool operator==(const StoreSummaryError &) const = default;
};

using StoreSummaryState = std::variant<StoreSummaryInitial, StoreSummaryLoading, StoreSummaryLoaded, StoreSummaryError>;

// The card a screen shows: a loaded state's, or the one an error state kept from the last good load.
inline std::optional<SummaryCard> summaryCardOf(const StoreSummaryState &state) {
    if (const auto *loaded = std::get_if<StoreSummaryLoaded>(&state)) return loaded->card;
    if (const auto *error = std::get_if<StoreSummaryError>(&state)) return error->card;
    return std::nullopt;
}

inline bool isLoading(const StoreSummaryState &state) { return std::holds_alternative<StoreSummaryLoading>(state); }

} // namespace store_analytics
