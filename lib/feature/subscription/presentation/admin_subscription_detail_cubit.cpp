/*
 * Holds the state of one store's subscription page and carries out the administrator's actions on
 * it through the repository. load() fetches the detail, quoteTier() asks what a tier change would
 * do, and the actions that change the subscription all pass through run(). Quotes and changes
 * share the isSubmitting flag, so one is refused while another is under way. Exceptions from the
 * repository end up as text in error, and after each wait the cubit checks whether it was closed
 * before it emits.
 */
#include "feature/subscription/presentation/admin_subscription_detail_cubit.h"

#include "core/errors/app_exception.h"
#include "feature/subscription/domain/repositories/admin_subscription_repository.h"

namespace subscription {

namespace admin_detail_cubit_detail {

// The message of an AppException as it came; the generic text for anything else.
QString failureOf(const std::exception_ptr &failure) {
    try {
        // An exception_ptr can be examined just by throwing it again. It must not be null, which
        // holds here as callers pass an exception they have caught.
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.message;
    } catch (...) {
        return AdminSubscriptionDetailCubit::genericFailure;
    }
}

} // namespace admin_detail_cubit_detail

AdminSubscriptionDetailCubit::AdminSubscriptionDetailCubit(std::shared_ptr<AdminSubscriptionRepository> repository, QString storeId)
    : Cubit(AdminSubscriptionDetailState{}, Delivery::everyEmit), repository_(std::move(repository)), storeId_(std::move(storeId)) {}

QCoro::Task<> AdminSubscriptionDetailCubit::load() {
    // The coroutine uses members after its wait, so it holds on to the cubit until it ends.
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.isLoading = true;
        s.error.reset();
    }));
    std::exception_ptr failure;
    try {
        auto call = repository_->getDetail(storeId_);
        auto detail = co_await std::move(call);
        if (isClosed()) co_return;
        emit(with(state(), [&detail](auto &s) {
            s.isLoading = false;
            s.detail = std::move(detail);
        }));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    const QString text = admin_detail_cubit_detail::failureOf(failure);
    // The detail is not touched, so one loaded earlier stays on show beside the error.
    emit(with(state(), [&text](auto &s) {
        s.isLoading = false;
        s.error = text;
    }));
}

QCoro::Task<std::optional<TierChange>> AdminSubscriptionDetailCubit::quoteTier(QString tier, QString interval) {
    auto self = keepAlive();
    // A refusal here leaves the state alone: no value is returned and error does not change.
    if (state().isSubmitting || !state().detail) co_return std::nullopt;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    QString failure;
    try {
        auto call = repository_->quoteTier(storeId_, tier, interval);
        auto change = co_await std::move(call);
        if (isClosed()) co_return std::nullopt;
        // The flag is cleared before the quote is returned; otherwise a setTier() made with it
        // right away would be refused by run().
        emit(with(state(), [](auto &s) { s.isSubmitting = false; }));
        co_return change;
    } catch (...) {
        failure = admin_detail_cubit_detail::failureOf(std::current_exception());
    }
    if (isClosed()) co_return std::nullopt;
    emit(with(state(), [&failure](auto &s) {
        s.isSubmitting = false;
        s.error = failure;
    }));
    co_return std::nullopt;
}

// The common path of all changes. The repository answers with the new detail, which replaces the
// old one, so no separate load is needed.
QCoro::Task<bool> AdminSubscriptionDetailCubit::run(Change change) {
    auto self = keepAlive();
    if (state().isSubmitting) co_return false;
    emit(with(state(), [](auto &s) {
        s.isSubmitting = true;
        s.error.reset();
    }));
    std::exception_ptr failure;
    try {
        auto call = change(*repository_, storeId_);
        auto detail = co_await std::move(call);
        // The server has taken the change even if the cubit was closed meanwhile, so the answer is
        // still true.
        if (isClosed()) co_return true;
        emit(with(state(), [&detail](auto &s) {
            s.isSubmitting = false;
            s.detail = std::move(detail);
        }));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return false;
    const QString text = admin_detail_cubit_detail::failureOf(failure);
    emit(with(state(), [&text](auto &s) {
        s.isSubmitting = false;
        s.error = text;
    }));
    co_return false;
}

QCoro::Task<bool> AdminSubscriptionDetailCubit::setTier(QString tier, QString interval, std::optional<QString> note,
                                                        std::optional<TierChange> quoted) {
    // The arguments are copied into the lambda because setTier() is no coroutine itself: its
    // parameters end when it returns the task.
    return run([tier, interval, note, quoted](AdminSubscriptionRepository &repository, const QString &storeId) {
        return repository.setTier(storeId, tier, interval, note, quoted);
    });
}

QCoro::Task<bool> AdminSubscriptionDetailCubit::extend(int days, std::optional<QString> note) {
    return run([days, note](AdminSubscriptionRepository &repository, const QString &storeId) {
        return repository.extend(storeId, days, note);
    });
}

QCoro::Task<bool> AdminSubscriptionDetailCubit::suspend(QString reason) {
    return run([reason](AdminSubscriptionRepository &repository, const QString &storeId) {
        return repository.suspend(storeId, reason);
    });
}

QCoro::Task<bool> AdminSubscriptionDetailCubit::resume() {
    return run([](AdminSubscriptionRepository &repository, const QString &storeId) { return repository.resume(storeId); });
}

QCoro::Task<bool> AdminSubscriptionDetailCubit::cancelAutoRenew() {
    return run([](AdminSubscriptionRepository &repository, const QString &storeId) {
        return repository.cancelAutoRenew(storeId);
    });
}

} // namespace subscription
