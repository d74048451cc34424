#include "feature/subscription/presentation/admin_plan_editor_cubit.h"

#include "core/errors/error_message.h"
#include "core/utils/json_value.h"
#include "feature/subscription/domain/repositories/admin_subscription_repository.h"

namespace subscription {

AdminPlanEditorCubit::AdminPlanEditorCubit(std::shared_ptr<AdminSubscriptionRepository> repository,
                                           AdminPlanEditorState initial)
    : Cubit(std::move(initial)), repository_(std::move(repository)) {}

QCoro::Task<> AdminPlanEditorCubit::load() {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    emit(with(state(), [](auto &s) {
        s.isLoading = true;
        s.error.reset();
    }));
    QString failure;
    try {
        auto call = repository_->listPlans();
        auto plans = co_await std::move(call);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        emit(with(state(), [&plans](auto &s) {
            s.isLoading = false;
            s.plans = std::move(plans);
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.isLoading = false;
        s.error = failure;
    }));
}

QCoro::Task<bool> AdminPlanEditorCubit::savePlan(JsonValue body, std::optional<QString> id) {
    auto self = keepAlive();
    if (state().isSubmitting) co_return false;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    QString failure;
    bool saved = false;
    try {
        auto call = id ? repository_->updatePlan(*id, body) : repository_->createPlan(body);
        co_await std::move(call);
        saved = true;
        // The list that answers now is newer than any load still running.
        generation_.invalidate();
        auto reload = repository_->listPlans();
        auto plans = co_await std::move(reload);
        emit(with(state(), [&plans](auto &s) {
            s.isSubmitting = false;
            s.isLoading = false;
            s.plans = std::move(plans);
        }));
        co_return true;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    emit(with(state(), [&failure](auto &s) {
        s.isSubmitting = false;
        s.isLoading = false;
        s.error = failure;
    }));
    co_return saved;
}

QCoro::Task<bool> AdminPlanEditorCubit::deletePlan(QString id) {
    auto self = keepAlive();
    if (state().isSubmitting) co_return false;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    QString failure;
    bool deleted = false;
    try {
        auto call = repository_->deletePlan(id);
        co_await std::move(call);
        deleted = true;
        generation_.invalidate();
        auto reload = repository_->listPlans();
        auto plans = co_await std::move(reload);
        emit(with(state(), [&plans](auto &s) {
            s.isSubmitting = false;
            s.isLoading = false;
            s.plans = std::move(plans);
        }));
        co_return true;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    emit(with(state(), [&](auto &s) {
        s.isSubmitting = false;
        s.isLoading = false;
        s.error = failure;
        if (deleted) s.plans.removeIf([&id](const AdminPlanConfig &plan) { return plan.id == id; });
    }));
    co_return deleted;
}

} // namespace subscription
