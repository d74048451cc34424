#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/subscription/domain/entities/seller_plan_entities.h"

#include <memory>
#include <optional>

namespace subscription {

class SubscriptionRepository;

struct SubscriptionState {
    bool isLoading = false;
    bool isSubmitting = false;  // an upgrade request (with its status reload) or a renewal stop
    std::optional<QString> error;
    QList<StorePlanDef> plans;
    std::optional<StoreSubscriptionStatus> status;
    // The invoice of an upgrade request that has just been made, until the screen takes it.
    std::optional<PlanInvoice> justCreatedInvoice;
    bool operator==(const SubscriptionState &) const = default;
};

// The seller's plan page holder. No operation lets a failure escape; each turns it into `error`.
class SubscriptionCubit final : public Cubit<SubscriptionState> {
public:
    explicit SubscriptionCubit(std::shared_ptr<SubscriptionRepository> repository, SubscriptionState initial = {});

    // The catalogue and the status side by side; an older load's answer is dropped.
    QCoro::Task<> load();
    // Ignored while another upgrade request or renewal stop runs.
    QCoro::Task<> requestUpgrade(QString tier, QString interval);
    QCoro::Task<> cancelAutoRenew();
    void consumeInvoiceEvent();

private:
    std::shared_ptr<SubscriptionRepository> repository_;
    RequestGeneration loadGeneration_;
};

} // namespace subscription
