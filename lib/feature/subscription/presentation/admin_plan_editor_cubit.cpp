/*
 * Loads the plan tiers and runs saves and deletions through the repository, publishing each step
 * as a new state. A load takes a ticket and drops its answer once a newer load or a finished write
 * has made that ticket stale. Both kinds of write go through writeThenReload, which lets one run
 * at a time and then fetches the list again.
 */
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
    auto repository = repository_;
    // The lambda owns its body and id, and writeThenReload takes it by value, so both live in that
    // coroutine's frame while the request runs.
    return writeThenReload([repository, body = std::move(body), id = std::move(id)] {
        return id ? repository->updatePlan(*id, body) : repository->createPlan(body);
    }, std::nullopt);
}

QCoro::Task<bool> AdminPlanEditorCubit::deletePlan(QString id) {
    auto repository = repository_;
    return writeThenReload([repository, id] { return repository->deletePlan(id); }, id);
}

QCoro::Task<bool> AdminPlanEditorCubit::writeThenReload(std::function<QCoro::Task<>()> write, std::optional<QString> removedId) {
    auto self = keepAlive();
    if (state().isSubmitting) co_return false;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    QString failure;
    bool written = false;
    try {
        auto call = write();
        co_await std::move(call);
        // Set between the two requests, so that the code after the catch can tell them apart: a
        // failed write answers false, a failed reload answers true with the error set.
        written = true;
        // The list that answers now is newer than any load still running.
        generation_.invalidate();
        auto reload = repository_->listPlans();
        auto plans = co_await std::move(reload);
        emit(with(state(), [&plans](auto &s) {
            s.isSubmitting = false;
            // A load that was still running has just lost its ticket and returns without clearing
            // this flag, so it is cleared here.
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
        // The server took the deletion: the tier is gone whatever the reload said.
        if (written && removedId) s.plans.removeIf([&removedId](const AdminPlanConfig &plan) { return plan.id == *removedId; });
    }));
    co_return written;
}

} // namespace subscription
