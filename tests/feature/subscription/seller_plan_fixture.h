#pragma once

// The seller's plan repository over the stand-in, and one in front of it whose calls can be made
// to fail as the network would.

#include "core/errors/app_exception.h"
#include "feature/subscription/data/repositories/subscription_repository_impl.h"

#include <memory>

namespace seller_plan_testing {

class FlakySellerPlanRepository final : public subscription::SubscriptionRepository {
public:
    explicit FlakySellerPlanRepository(std::shared_ptr<subscription::SubscriptionRepository> real) : real_(std::move(real)) {}
    bool failReads = false;          // status and plans
    bool failUpgrade = false;
    bool failReloadAfterUpgrade = false;  // the upgrade goes through, the status read after it fails
    int upgrades = 0;

    QCoro::Task<subscription::StoreSubscriptionStatus> getStatus() override {
        if (failReads || (failReloadAfterUpgrade && upgrades > 0)) throw NetworkException();
        return real_->getStatus();
    }
    QCoro::Task<QList<subscription::StorePlanDef>> getPlans() override {
        if (failReads) throw NetworkException();
        return real_->getPlans();
    }
    QCoro::Task<subscription::PlanInvoice> requestUpgrade(QString tier, QString interval) override {
        if (failUpgrade) throw ValidationException(QStringLiteral("The plan cannot be bought now"));
        ++upgrades;
        return real_->requestUpgrade(std::move(tier), std::move(interval));
    }
    QCoro::Task<subscription::StoreSubscriptionStatus> cancelAutoRenew() override { return real_->cancelAutoRenew(); }

private:
    std::shared_ptr<subscription::SubscriptionRepository> real_;
};

} // namespace seller_plan_testing
