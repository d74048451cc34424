#pragma once

// Placeholder until the store_analytics feature lands.

#include "core/di/placeholder_repository.h"

#include <memory>
#include <utility>

namespace store_analytics {


class StoreAnalyticsTtlCache {};

class StoreAnalyticsRepository {
public:
    virtual ~StoreAnalyticsRepository() = default;
};

class StoreAnalyticsRepositoryImpl final : public StoreAnalyticsRepository {
public:
    StoreAnalyticsRepositoryImpl(std::shared_ptr<ApiClient> api, std::shared_ptr<StoreAnalyticsTtlCache> cache)
        : api(std::move(api)), cache(std::move(cache)) {}
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<StoreAnalyticsTtlCache> cache;
};

} // namespace store_analytics
