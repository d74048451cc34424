/*
 * Binds the seller and admin subscription repositories to their implementations; this must run
 * before a SubscriptionPage is built, as the page looks for its repository only in its
 * constructor.
 */
#include "feature/subscription/subscription_module.h"

#include "core/di/module_rules.h"
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"
#include "feature/subscription/data/repositories/subscription_repository_impl.h"

namespace subscription {

void registerSubscription(Locator &locator) {
    registerRepository<SubscriptionRepository, SubscriptionRepositoryImpl>(locator);
    registerRepository<AdminSubscriptionRepository, AdminSubscriptionRepositoryImpl>(locator);
}

} // namespace subscription
