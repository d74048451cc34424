#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

// The summary panel: the key figures and their comparison with the period before.
// Every variant carries the period of the load that produced it ("today" before the first).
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
    PeriodComparison comparison;
    bool isRefreshing = false;
    bool operator==(const StoreSummaryLoaded &) const = default;
};

// Keeps the data the holder had before the failed load began.
struct StoreSummaryError {
    QString period;
    QString message;
    std::optional<SummaryCard> card;
    std::optional<PeriodComparison> comparison;
    bool retryable = true;  // false for a refusal that asking again cannot change
    bool operator==(const StoreSummaryError &) const = default;
};

using StoreSummaryState = std::variant<StoreSummaryInitial, StoreSummaryLoading, StoreSummaryLoaded, StoreSummaryError>;

inline bool isLoading(const StoreSummaryState &state) { return std::holds_alternative<StoreSummaryLoading>(state); }

inline QString periodOf(const StoreSummaryState &state) {
    return std::visit([](const auto &s) { return s.period; }, state);
}

// The card the sidebar shows: a loaded or error state's, else none.
inline std::optional<SummaryCard> summaryCardOf(const StoreSummaryState &state) {
    if (const auto *loaded = std::get_if<StoreSummaryLoaded>(&state)) return loaded->card;
    if (const auto *error = std::get_if<StoreSummaryError>(&state)) return error->card;
    return std::nullopt;
}

} // namespace store_analytics
