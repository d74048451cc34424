/*
 * Implements the seller's plan calls on a shared ApiClient and keeps no plan data between calls.
 */
#pragma once

#include "feature/subscription/domain/repositories/subscription_repository.h"

#include <memory>

// Declared only, as a shared_ptr member does not need the complete type.
class ApiClient;

namespace subscription {

class SubscriptionRepositoryImpl final : public SubscriptionRepository {
public:
    explicit SubscriptionRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<StoreSubscriptionStatus> getStatus() override;
    QCoro::Task<QList<StorePlanDef>> getPlans() override;
    QCoro::Task<PlanInvoice> requestUpgrade(QString tier, QString interval) override;
    QCoro::Task<StoreSubscriptionStatus> cancelAutoRenew() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace subscription
