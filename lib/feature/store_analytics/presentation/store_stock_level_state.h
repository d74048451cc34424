#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QString>

#include <variant>

namespace store_analytics {

// The stock panel: no period, and an error keeps nothing.
struct StoreStockLevelInitial {
    bool operator==(const StoreStockLevelInitial &) const = default;
};
struct StoreStockLevelLoading {
    bool operator==(const StoreStockLevelLoading &) const = default;
};
struct StoreStockLevelLoaded {
    StockLevel level;
    bool operator==(const StoreStockLevelLoaded &) const = default;
};
struct StoreStockLevelError {
    QString message;
    bool retryable = true;  // false for a refusal that asking again cannot change
    bool operator==(const StoreStockLevelError &) const = default;
};

using StoreStockLevelState =
    std::variant<StoreStockLevelInitial, StoreStockLevelLoading, StoreStockLevelLoaded, StoreStockLevelError>;

} // namespace store_analytics
