/*
 * Runs the fetch and the cancel as coroutines that publish their progress by emitting changed
 * copies of the state. A cancel marks its entry through cancelingId and, once the repository
 * accepts it, hands over to load(), whose first emit clears that mark. Failures end up as text in
 * the state, not as exceptions for the caller.
 */
#include "feature/platform_notification/presentation/history_cubit.h"

#include "core/errors/error_message.h"

namespace platform_notification {

QCoro::Task<> HistoryCubit::load() {
    auto self = keepAlive();
    const auto ticket = loads_.next();
    emit(with(state(), [](HistoryState &s) {
        s.status = ViewStatus::loading;
        s.error.reset();
        s.cancelingId.reset();
    }));
    // Stays unset on failure, which keeps a failed fetch apart from an empty history.
    std::optional<QList<PlatformNotification>> items;
    QString failure;
    try {
        auto call = repository_->getHistory();
        items = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // If a second load starts while the first waits, the first finds its ticket outdated and drops
    // its result, success or failure.
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    if (items) {
        emit(with(state(), [&items](HistoryState &s) {
            s.status = ViewStatus::success;
            s.items = std::move(*items);
            s.error.reset();
            s.cancelingId.reset();
        }));
    } else {
        emit(with(state(), [&failure](HistoryState &s) {
            s.status = ViewStatus::failure;
            s.error = failure;
            s.cancelingId.reset();
        }));
    }
}

QCoro::Task<> HistoryCubit::cancel(QString id) {
    auto self = keepAlive();
    emit(with(state(), [&id](HistoryState &s) {
        s.cancelingId = id;
        s.error.reset();
    }));
    std::optional<QString> failure;
    try {
        auto call = repository_->cancelScheduled(id);
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [&failure](HistoryState &s) {
            s.status = ViewStatus::failure;
            s.error = failure;
            s.cancelingId.reset();
        }));
        // No reload after a failure: its loading emit would wipe the error just recorded.
        co_return;
    }
    auto reload = load();
    co_await std::move(reload);
}

} // namespace platform_notification
