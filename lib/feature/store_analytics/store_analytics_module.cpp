#include "feature/store_analytics/store_analytics_module.h"

#include "core/di/module_rules.h"
#include "feature/store_analytics/store_analytics_placeholders.h"

namespace store_analytics {

void registerStoreAnalytics(Locator &locator) {
    locator.registerLazySingleton<StoreAnalyticsRepository>([&locator] {
        return std::make_shared<StoreAnalyticsRepositoryImpl>(locator.get<ApiClient>(),
                                                              std::make_shared<StoreAnalyticsTtlCache>());
    });
}

} // namespace store_analytics
