/*
 * Runs the coin console's requests against the repository and folds the answers into one state.
 * The page loads catch their failures and put the text in `error`; actions let an exception reach
 * the caller, and those that change figures or lists reload them afterwards. Coroutines hold
 * keepAlive() while they run and check isClosed() after a wait before they emit. Loads of the
 * cash-out list draw tickets from cashoutLoads_, so a late answer cannot replace the list of a
 * newer request.
 */
#include "feature/coin/presentation/admin_coin_cubit.h"

#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/when_all.h"
#include "feature/coin/domain/coin_repository.h"

#include <exception>
#include <tuple>

namespace coin {

QString coinFailureText(const std::exception_ptr &failure) {
    return failureText(failure).value_or(i18n(QStringLiteral("error.generic")));
}

AdminCoinCubit::AdminCoinCubit(std::shared_ptr<CoinRepository> repository, AdminCoinState initial)
    : Cubit(std::move(initial), Delivery::everyEmit), repository_(std::move(repository)) {}

// The three answers are stored in one emit, so if one request fails, economy, configuration and
// cash-outs all stay as they were.
QCoro::Task<> AdminCoinCubit::loadAll() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.loading = true;
        s.error.reset();
    }));
    // The ticket is drawn before the request starts. If this load holds ticket 1 and the user
    // picks "paid", which draws ticket 2, this load still stores economy and configuration but
    // leaves the cash-outs alone.
    const auto ticket = cashoutLoads_.next();
    const QString status = state().cashoutStatus;
    std::exception_ptr failure;
    try {
        auto loaded = co_await whenAll(repository_->getEconomy(), repository_->getConfig(), repository_->getCashouts(status));
        if (isClosed()) co_return;
        emit(with(state(), [&](auto &s) {
            s.loading = false;
            s.economy = std::move(std::get<0>(loaded));
            s.config = std::move(std::get<1>(loaded));
            // A status chosen meanwhile has its own list on the way.
            if (cashoutLoads_.isCurrent(ticket)) s.cashouts = std::move(std::get<2>(loaded));
        }));
        co_return;
    } catch (...) {
        // The exception is kept and reported after the handler has ended, so listeners do not run
        // inside the catch block.
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    emit(with(state(), [&](auto &s) {
        s.loading = false;
        s.error = coinFailureText(failure);
    }));
}

QCoro::Task<> AdminCoinCubit::loadFraud(std::optional<QString> band) {
    auto self = keepAlive();
    emit(with(state(), [&](auto &s) {
        s.fraudLoading = true;
        s.error.reset();
        // Stored before the wait, so that resolveRiskEvent can later repeat the load with the same
        // filter.
        s.riskBandFilter = band;
    }));
    std::exception_ptr failure;
    try {
        auto loaded = co_await whenAll(repository_->getFraudDashboard(), repository_->getRiskEvents(band, 50));
        if (isClosed()) co_return;
        emit(with(state(), [&](auto &s) {
            s.fraudLoading = false;
            s.dashboard = std::move(std::get<0>(loaded));
            s.riskEvents = std::move(std::get<1>(loaded));
        }));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    emit(with(state(), [&](auto &s) {
        s.fraudLoading = false;
        s.error = coinFailureText(failure);
    }));
}

QCoro::Task<> AdminCoinCubit::resolveRiskEvent(QString eventId, QString decision, std::optional<QString> note,
                                               bool reverse) {
    auto self = keepAlive();
    // Not caught: when the decision fails, the caller gets the exception and the reload below is
    // skipped.
    co_await repository_->resolveRiskEvent(std::move(eventId), std::move(decision), std::move(note), reverse);
    if (isClosed()) co_return;
    // The filter is read after the wait, so a band chosen meanwhile is kept.
    co_await loadFraud(state().riskBandFilter);
}

QCoro::Task<> AdminCoinCubit::processCashout(QString cashoutId, QString action) {
    auto self = keepAlive();
    co_await repository_->processCashout(std::move(cashoutId), std::move(action));
    if (isClosed()) co_return;
    // Both reloads catch their own failures and their results are dropped, so a failed refresh
    // does not make a completed action look failed.
    co_await whenAll(refreshedCashouts(), reloadEconomy());
}

QCoro::Task<> AdminCoinCubit::refreshCashouts(std::optional<QString> status) {
    auto self = keepAlive();
    // A new status empties the list before the wait, so the old status's entries do not stand
    // under the new heading. Asking for the current status again leaves its list in place until
    // the answer comes.
    if (status && *status != state().cashoutStatus) emit(with(state(), [&](auto &s) {
        s.cashoutStatus = *status;
        s.cashouts.clear();
        s.cashoutsLoading = true;
    }));
    co_await refreshedCashouts();
}

// Gives true when the list was stored, false after a failure, a close or a newer request.
QCoro::Task<bool> AdminCoinCubit::refreshedCashouts() {
    auto self = keepAlive();
    const auto ticket = cashoutLoads_.next();
    std::exception_ptr failure;
    try {
        auto cashouts = co_await repository_->getCashouts(state().cashoutStatus);
        if (isClosed() || !cashoutLoads_.isCurrent(ticket)) co_return false;
        emit(with(state(), [&](auto &s) {
            s.cashouts = std::move(cashouts);
            s.cashoutsLoading = false;
        }));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded failure is dropped like a superseded list, so an old error does not appear over
    // newer data.
    if (isClosed() || !cashoutLoads_.isCurrent(ticket)) co_return false;
    emit(with(state(), [&](auto &s) {
        s.error = coinFailureText(failure);
        s.cashoutsLoading = false;
    }));
    co_return false;
}

QCoro::Task<bool> AdminCoinCubit::reloadEconomy() {
    auto self = keepAlive();
    try {
        auto economy = co_await repository_->getEconomy();
        if (isClosed()) co_return false;
        emit(with(state(), [&](auto &s) { s.economy = std::move(economy); }));
        co_return true;
    } catch (...) {
        // A failed reload after an action keeps the figures on screen.
    }
    co_return false;
}

QCoro::Task<> AdminCoinCubit::updateConfig(JsonValue body) {
    auto self = keepAlive();
    auto config = co_await repository_->updateConfig(std::move(body));
    if (isClosed()) co_return;
    emit(with(state(), [&](auto &s) { s.config = std::move(config); }));
}

QCoro::Task<JsonValue> AdminCoinCubit::issueCoins(QString userId, qint64 coins, QString reason) {
    auto self = keepAlive();
    auto answer = co_await repository_->issueCoins(std::move(userId), coins, std::move(reason));
    // The reload ends before the answer is returned, and its failure is swallowed there. A closed
    // cubit skips it but still hands over the answer.
    if (!isClosed()) co_await reloadEconomy();
    co_return answer;
}

QCoro::Task<JsonValue> AdminCoinCubit::burnCoins(QString userId, qint64 coins, QString reason) {
    auto self = keepAlive();
    auto answer = co_await repository_->burnCoins(std::move(userId), coins, std::move(reason));
    if (!isClosed()) co_await reloadEconomy();
    co_return answer;
}

} // namespace coin
