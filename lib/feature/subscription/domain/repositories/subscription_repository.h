#pragma once

#include "feature/subscription/domain/entities/seller_plan_entities.h"

#include <qcoro/qcorotask.h>

namespace subscription {

// The seller's plan API under "seller/subscription/", for the store of the session. Nothing is
// caught or cached here.
class SubscriptionRepository {
public:
    virtual ~SubscriptionRepository() = default;

    virtual QCoro::Task<StoreSubscriptionStatus> getStatus() = 0;
    virtual QCoro::Task<QList<StorePlanDef>> getPlans() = 0;
    // interval: "month" or "year". The plan changes only once the invoice is paid and confirmed.
    virtual QCoro::Task<PlanInvoice> requestUpgrade(QString tier, QString interval) = 0;
    virtual QCoro::Task<StoreSubscriptionStatus> cancelAutoRenew() = 0;
};

} // namespace subscription
