#pragma once

#include "feature/store_analytics/domain/store_analytics_entities.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace store_analytics {

// The customers panel: customer statistics and the best customers.
// Every variant carries the period of the load that produced it ("today" before the first).
struct StoreCustomersInitial {
    QString period = QStringLiteral("today");
    bool operator==(const StoreCustomersInitial &) const = default;
};

struct StoreCustomersLoading {
    QString period;
    bool operator==(const StoreCustomersLoading &) const = default;
};

struct StoreCustomersLoaded {
    QString period;
    CustomerStats stats;
    QList<TopCustomer> topCustomers;
    bool isRefreshing = false;
    bool operator==(const StoreCustomersLoaded &) const = default;
};

// Keeps the data the holder had before the failed load began.
struct StoreCustomersError {
    QString period;
    QString message;
    std::optional<CustomerStats> stats;
    std::optional<QList<TopCustomer>> topCustomers;
    bool retryable = true;  // false for a refusal that asking again cannot change
    bool operator==(const StoreCustomersError &) const = default;
};

using StoreCustomersState = std::variant<StoreCustomersInitial, StoreCustomersLoading, StoreCustomersLoaded, StoreCustomersError>;

inline bool isLoading(const StoreCustomersState &state) { return std::holds_alternative<StoreCustomersLoading>(state); }

inline QString periodOf(const StoreCustomersState &state) {
    return std::visit([](const auto &s) { return s.period; }, state);
}

} // namespace store_analytics
