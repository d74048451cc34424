/*
 * Loads the withdrawal list for one status filter and carries out approve, mark paid and reject on
 * single entries. The three public moves go through one routine, which sets `submitting`, calls
 * the repository and then runs a load before clearing the flag. Failed loads end up in the state's
 * `error`, while failed moves are rethrown to the caller.
 */
#include "feature/wallet/presentation/admin_withdrawals_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "feature/wallet/domain/repositories/wallet_repository.h"

#include <exception>

namespace wallet {

AdminWithdrawalsCubit::AdminWithdrawalsCubit(std::shared_ptr<WalletRepository> repository, AdminWithdrawalsState initial)
    : Cubit(std::move(initial)), repository_(std::move(repository)) {}

QCoro::Task<> AdminWithdrawalsCubit::load(std::optional<QString> status) {
    auto self = keepAlive();
    // A missing status keeps the filter already in the state, while an empty one drops it: the
    // repository then gets nullopt instead of a string.
    const QString filter = status.value_or(state().status);
    const auto ticket = loads_.next();
    emit(with(state(), [&filter](auto &s) {
        s.loading = true;
        s.error.reset();
        s.status = filter;
    }));
    std::exception_ptr failure;
    try {
        auto listing = repository_->getAdminWithdrawals(filter.isEmpty() ? std::nullopt : std::optional<QString>(filter));
        auto page = co_await std::move(listing);
        // If "pending" and then "paid" are asked for quickly, the first answer finds its ticket
        // outdated and leaves items and `loading` to the second load.
        if (isClosed() || !loads_.isCurrent(ticket)) co_return;
        emit(with(state(), [&page](auto &s) {
            s.loading = false;
            s.items = std::move(page.items);
        }));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    emit(with(state(), [&failure](auto &s) {
        s.loading = false;
        s.error = errorMessage(failure);
    }));
}

QCoro::Task<StoreWithdrawal> AdminWithdrawalsCubit::move(Move kind, QString id, std::optional<QString> text) {
    auto self = keepAlive();
    // Thrown inside a coroutine, so the refusal surfaces when the caller awaits the task.
    if (state().submitting) throw ValidationException(QStringLiteral("Another change of a withdrawal is still running"));
    emit(with(state(), [](auto &s) { s.submitting = true; }));
    std::exception_ptr failure;
    StoreWithdrawal answer;
    try {
        auto call = kind == Move::approve ? repository_->approveWithdrawal(std::move(id))
                    : kind == Move::paid  ? repository_->markWithdrawalPaid(std::move(id), std::move(text))
                                          : repository_->rejectWithdrawal(std::move(id), std::move(text));
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Cleared before the rethrow, otherwise the check at the top would refuse every later
        // move.
        emit(with(state(), [](auto &s) { s.submitting = false; }));
        std::rethrow_exception(failure);
    }
    // The buttons stay disabled until the list shows the move.
    auto reloading = load();
    // A failed reload only sets `error`, so a move the server accepted still returns its answer.
    co_await std::move(reloading);
    emit(with(state(), [](auto &s) { s.submitting = false; }));
    co_return answer;
}

QCoro::Task<StoreWithdrawal> AdminWithdrawalsCubit::approve(QString id) { return move(Move::approve, std::move(id), std::nullopt); }

QCoro::Task<> AdminWithdrawalsCubit::markPaid(QString id, std::optional<QString> payoutReference) {
    auto moving = move(Move::paid, std::move(id), std::move(payoutReference));
    co_await std::move(moving);
}

QCoro::Task<> AdminWithdrawalsCubit::reject(QString id, std::optional<QString> note) {
    auto moving = move(Move::reject, std::move(id), std::move(note));
    co_await std::move(moving);
}

} // namespace wallet
