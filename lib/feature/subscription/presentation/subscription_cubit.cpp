/*
 * Runs the seller plan's requests as coroutines and publishes each step as a new state. Every
 * request first emits a busy flag with the error cleared, awaits the repository, then emits either
 * the result or an error text. Loads are ordered by a generation ticket, while the two writes
 * exclude each other through isSubmitting. A write that succeeds also invalidates running loads,
 * so an older status cannot replace the newer one.
 */
#include "feature/subscription/presentation/subscription_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/when_all.h"
#include "feature/subscription/domain/repositories/subscription_repository.h"

namespace subscription {

SubscriptionCubit::SubscriptionCubit(std::shared_ptr<SubscriptionRepository> repository, SubscriptionState initial)
    : Cubit(std::move(initial)), repository_(std::move(repository)) {}

QCoro::Task<> SubscriptionCubit::load() {
    auto self = keepAlive();
    const auto ticket = loadGeneration_.next();
    emit(with(state(), [](auto &s) {
        s.isLoading = true;
        s.error.reset();
    }));
    QString failure;
    try {
        auto plans = repository_->getPlans();
        auto status = repository_->getStatus();
        auto both = whenAll(std::move(plans), std::move(status));
        auto results = co_await std::move(both);
        // When load A is followed by load B, A's ticket is no longer current. A then leaves
        // without emitting, and isLoading stays set until B ends.
        if (isClosed() || !loadGeneration_.isCurrent(ticket)) co_return;
        emit(with(state(), [&results](auto &s) {
            s.isLoading = false;
            s.plans = std::move(std::get<0>(results));
            s.status = std::move(std::get<1>(results));
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !loadGeneration_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.isLoading = false;
        s.error = failure;
    }));
}

QCoro::Task<> SubscriptionCubit::requestUpgrade(QString tier, QString interval) {
    auto self = keepAlive();
    // Nothing is awaited between this check and the emit below, so a second call made meanwhile
    // already finds the flag set.
    if (state().isSubmitting) co_return;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    std::optional<PlanInvoice> invoice;
    QString failure;
    try {
        auto upgrade = repository_->requestUpgrade(tier, interval);
        invoice = co_await std::move(upgrade);
        if (isClosed()) co_return;
        // The reload shares the try block with the request: if only the reload fails, invoice is
        // already filled when the failure is emitted.
        auto reload = repository_->getStatus();
        auto status = co_await std::move(reload);
        if (isClosed()) co_return;
        // A load that started before the upgrade would show the status without its invoice.
        loadGeneration_.invalidate();
        emit(with(state(), [&](auto &s) {
            s.isSubmitting = false;
            // An invalidated load returns without emitting, so its isLoading flag has to be
            // cleared here or the state would stay loading.
            s.isLoading = false;
            s.status = std::move(status);
            s.justCreatedInvoice = invoice;
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    // The invoice exists even when the reload failed: its reference is still announced, so the
    // seller pays it rather than asking a second time.
    emit(with(state(), [&](auto &s) {
        s.isSubmitting = false;
        s.error = failure;
        if (invoice) s.justCreatedInvoice = invoice;
    }));
}

QCoro::Task<> SubscriptionCubit::cancelAutoRenew() {
    auto self = keepAlive();
    if (state().isSubmitting) co_return;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    QString failure;
    try {
        auto call = repository_->cancelAutoRenew();
        auto status = co_await std::move(call);
        if (isClosed()) co_return;
        loadGeneration_.invalidate();
        emit(with(state(), [&status](auto &s) {
            s.isSubmitting = false;
            s.isLoading = false;
            s.status = std::move(status);
        }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    // The generation is left alone on failure: a load still running may finish and clears
    // isLoading itself.
    emit(with(state(), [&failure](auto &s) {
        s.isSubmitting = false;
        s.error = failure;
    }));
}

void SubscriptionCubit::consumeInvoiceEvent() {
    emit(with(state(), [](auto &s) { s.justCreatedInvoice.reset(); }));
}

} // namespace subscription
