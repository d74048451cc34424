#include "feature/store_analytics/store_analytics_module.h"

#include "core/di/module_rules.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"

namespace store_analytics {

void registerStoreAnalytics(Locator &locator) {
    locator.registerLazySingleton<StoreAnalyticsRepository>([&locator] {
        std::function<QString()> scope;
        if (locator.isRegistered<AuthService>()) {
            std::weak_ptr<AuthService> auth = locator.get<AuthService>();
            // The user and the store of the session: another sign-in or store choice reads afresh.
            scope = [auth] {
                const auto service = auth.lock();
                const auto user = service ? service->currentUser() : std::nullopt;
                return user ? user->id + u'@' + user->storeId.value_or(QString()) : QString();
            };
        }
        return std::make_shared<StoreAnalyticsRepositoryImpl>(
            locator.get<ApiClient>(), std::make_shared<StoreAnalyticsTtlCache>(), std::move(scope));
    });
}

} // namespace store_analytics
