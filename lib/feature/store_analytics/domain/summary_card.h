#pragma once

namespace store_analytics {

// The store's headline figures for one period: income in US dollars and the number of orders.
struct SummaryCard {
    double income = 0.0;
    int orders = 0;
    bool operator==(const SummaryCard &) const = default;
};

// The same figures for the period before, to compare against.
struct SummaryComparison {
    SummaryCard previous;
    bool operator==(const SummaryComparison &) const = default;
};

} // namespace store_analytics
