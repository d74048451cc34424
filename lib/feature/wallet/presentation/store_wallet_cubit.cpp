/*
 * Keeps the wallet state in step with the server: a full load replaces the ledger and requests,
 * loadMore extends the ledger, and withdrawal changes are followed by a load. `loads_` decides
 * which full load may publish its result, and `listVersion_` tells loadMore whether its list was
 * replaced while it waited. Failed reads land in the state's `error`, whereas failed withdrawal
 * changes are rethrown.
 */
#include "feature/wallet/presentation/store_wallet_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "core/state/when_all.h"
#include "feature/wallet/domain/repositories/wallet_repository.h"

#include <QDebug>

#include <exception>

namespace wallet {

StoreWalletCubit::StoreWalletCubit(std::shared_ptr<WalletRepository> repository, StoreWalletState initial)
    : Cubit(std::move(initial)), repository_(std::move(repository)) {}

QCoro::Task<> StoreWalletCubit::load() {
    auto self = keepAlive();
    const auto ticket = loads_.next();
    emit(with(state(), [](auto &s) {
        s.loading = true;
        s.error.reset();
    }));
    std::exception_ptr failure;
    try {
        // An AppException from the accounts read is absorbed in listedPayoutAccount, so it cannot
        // fail the whole load; a failure of the wallet or requests read does.
        auto all = whenAll(repository_->getStoreWallet(1), repository_->getMyWithdrawals(), listedPayoutAccount());
        auto answers = co_await std::move(all);
        auto &data = std::get<0>(answers);
        auto &requests = std::get<1>(answers);
        const auto &listed = std::get<2>(answers);
        if (isClosed() || !loads_.isCurrent(ticket)) co_return;
        // Raised only for an answer that is accepted, so an outdated or failed load does not make
        // a running loadMore discard its page.
        ++listVersion_;
        emit(with(state(), [&](auto &s) {
            s.loading = false;
            s.wallet = data.wallet;
            s.transactions = std::move(data.transactions);
            s.page = data.page;
            s.totalPages = data.totalPages;
            s.withdrawals = std::move(requests.items);
            s.payoutAccountListed = listed.has_value();
            // Two levels matter here: a readable list without an account gives an empty payout
            // account, and only an unreadable list falls back to the one in the wallet answer.
            s.payoutAccount = listed ? *listed : data.wallet.payoutAccount;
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

QCoro::Task<> StoreWalletCubit::loadMore() {
    auto self = keepAlive();
    // On page 1 of 3 this goes on to ask for page 2; on page 3 of 3 it stops without touching the
    // state.
    if (state().loadingMore || state().page >= state().totalPages) co_return;
    const quint64 version = listVersion_;
    const int next = state().page + 1;
    emit(with(state(), [](auto &s) { s.loadingMore = true; }));
    std::exception_ptr failure;
    try {
        auto reading = repository_->getStoreWallet(next);
        auto data = co_await std::move(reading);
        if (isClosed()) co_return;
        // `loadingMore` is reset even when the page is discarded, since the guard above would
        // otherwise block further paging.
        emit(with(state(), [&](auto &s) {
            s.loadingMore = false;
            // A load replaced the list meanwhile: this page belongs to the old one.
            if (version != listVersion_) return;
            s.wallet = data.wallet;
            s.transactions.append(data.transactions);
            s.page = data.page;
            s.totalPages = data.totalPages;
        }));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    emit(with(state(), [&failure](auto &s) {
        s.loadingMore = false;
        s.error = errorMessage(failure);
    }));
}

// The outer optional says whether the list could be read, the inner one whether it holds an
// account. Exceptions other than AppException pass through to load.
QCoro::Task<std::optional<std::optional<WalletPayoutAccount>>> StoreWalletCubit::listedPayoutAccount() {
    auto self = keepAlive();
    try {
        auto reading = repository_->getPayoutAccount();
        co_return std::optional<std::optional<WalletPayoutAccount>>(co_await std::move(reading));
    } catch (const AppException &e) {
        qInfo().noquote() << "[StoreWalletCubit] the store's accounts are not readable here:" << errorMessage(e);
    }
    co_return std::nullopt;
}

// Runs apart from requestWithdrawal so that its caller need not wait for the reload. Since load
// keeps its failures in the state, `submitting` is cleared after a failed reload too.
QCoro::Task<> StoreWalletCubit::reloadThenSettle() {
    auto self = keepAlive();
    auto reloading = load();
    co_await std::move(reloading);
    emit(with(state(), [](auto &s) { s.submitting = false; }));
}

QCoro::Task<StoreWithdrawal> StoreWalletCubit::requestWithdrawal(double amount, std::optional<QString> note,
                                                                 std::optional<QString> bakongAccountId) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.submitting = true;
        s.error.reset();
    }));
    std::exception_ptr failure;
    bool unanswered = false;
    try {
        auto sending = repository_->requestWithdrawal(amount, std::move(note), std::move(bakongAccountId));
        auto created = co_await std::move(sending);
        detached(reloadThenSettle(), "[StoreWalletCubit]");
        co_return created;
    } catch (const TimeoutException &) {
        failure = std::current_exception();
        unanswered = true;
    } catch (const NetworkException &) {
        failure = std::current_exception();
        unanswered = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // After a time-out or lost connection the outcome is unknown, so the list is read again before
    // the failure is passed on. This sits after the handlers because C++ forbids co_await inside a
    // catch block; other failures skip the reload.
    if (unanswered) {
        auto reloading = load();
        co_await std::move(reloading);
    }
    emit(with(state(), [](auto &s) { s.submitting = false; }));
    std::rethrow_exception(failure);
}

QCoro::Task<> StoreWalletCubit::cancelWithdrawal(QString id) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) { s.submitting = true; }));
    std::exception_ptr failure;
    try {
        auto cancelling = repository_->cancelWithdrawal(std::move(id));
        co_await std::move(cancelling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        emit(with(state(), [](auto &s) { s.submitting = false; }));
        std::rethrow_exception(failure);
    }
    // Unlike a new request, a cancellation clears `submitting` before its reload, and the caller's
    // task finishes only once that reload is done.
    emit(with(state(), [](auto &s) { s.submitting = false; }));
    auto reloading = load();
    co_await std::move(reloading);
}

} // namespace wallet
