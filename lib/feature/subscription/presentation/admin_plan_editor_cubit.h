#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/subscription/domain/entities/admin_subscription_entities.h"

#include <functional>
#include <memory>
#include <optional>

class JsonValue;

namespace subscription {

class AdminSubscriptionRepository;

struct AdminPlanEditorState {
    bool isLoading = false;
    bool isSubmitting = false;
    std::optional<QString> error;
    QList<AdminPlanConfig> plans;
    bool operator==(const AdminPlanEditorState &) const = default;
};

// The plan editor's holder, shared with the plan form it opens. Saves and deletes exclude each
// other: one that starts while another runs answers false at once.
class AdminPlanEditorCubit final : public Cubit<AdminPlanEditorState> {
public:
    explicit AdminPlanEditorCubit(std::shared_ptr<AdminSubscriptionRepository> repository,
                                  AdminPlanEditorState initial = {});

    QCoro::Task<> load();
    // True once the server stored the plan; a failed reload of the list afterwards only sets
    // `error`, so the form closes and a second press cannot create the tier twice.
    QCoro::Task<bool> savePlan(JsonValue body, std::optional<QString> id);
    // True once the server deleted it; a failed reload drops the tier from the list here.
    QCoro::Task<bool> deletePlan(QString id);

private:
    QCoro::Task<bool> writeThenReload(std::function<QCoro::Task<>()> write, std::optional<QString> removedId);

    std::shared_ptr<AdminSubscriptionRepository> repository_;
    RequestGeneration generation_;
};

} // namespace subscription
