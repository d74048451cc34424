#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

// The profit and loss panel.
// Every variant carries the period of the load that produced it ("today" before the first).
struct StoreProfitLossInitial {
    QString period = QStringLiteral("today");
    bool operator==(const StoreProfitLossInitial &) const = default;
};

struct StoreProfitLossLoading {
    QString period;
    bool operator==(const StoreProfitLossLoading &) const = default;
};

struct StoreProfitLossLoaded {
    QString period;
    ProfitAndLoss profitAndLoss;
    bool isRefreshing = false;
    bool operator==(const StoreProfitLossLoaded &) const = default;
};

// Keeps the data the holder had before the failed load began.
struct StoreProfitLossError {
    QString period;
    QString message;
    std::optional<ProfitAndLoss> profitAndLoss;
    bool retryable = true;  // false for a refusal that asking again cannot change
    bool operator==(const StoreProfitLossError &) const = default;
};

using StoreProfitLossState = std::variant<StoreProfitLossInitial, StoreProfitLossLoading, StoreProfitLossLoaded, StoreProfitLossError>;

inline bool isLoading(const StoreProfitLossState &state) { return std::holds_alternative<StoreProfitLossLoading>(state); }

inline QString periodOf(const StoreProfitLossState &state) {
    return std::visit([](const auto &s) { return s.period; }, state);
}

} // namespace store_analytics
