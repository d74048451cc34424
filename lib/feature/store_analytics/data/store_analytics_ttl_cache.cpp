/*
 * Sets up the cache's clock and empties the cache when the scope changes.
 */
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"

namespace store_analytics {

StoreAnalyticsTtlCache::StoreAnalyticsTtlCache(Clock clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
}

void StoreAnalyticsTtlCache::useScope(const QString &scope) {
    // No scope is set at first, so even an empty string counts as a change.
    if (scope_ == scope) return;
    entries_.clear();
    scope_ = scope;
}

} // namespace store_analytics
