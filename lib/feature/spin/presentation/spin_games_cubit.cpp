/*
 * Runs the games list as a sequence of emitted states: a load first publishes the games, then the
 * overall figures, so the list need not wait for the figures. Creating, deleting and switching a
 * game go to the repository first and then run the same load, so the page redraws from fetched
 * data instead of patching its own copy.
 */
#include "feature/spin/presentation/spin_games_cubit.h"

#include "feature/coin/presentation/seller_coin_cubit.h"
#include "feature/spin/domain/spin_admin_repository.h"

#include <nlohmann/json.hpp>

namespace spin {

SpinGamesCubit::SpinGamesCubit(std::shared_ptr<SpinAdminRepository> repository)
    : Cubit(SpinGamesState{}, Delivery::everyEmit), repository_(std::move(repository)) {}

QCoro::Task<> SpinGamesCubit::load() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.loading = true;
        s.error.reset();
    }));
    // Exactly one of these is set after the try block. A failure leaves the earlier games in the
    // state and fills the error beside them.
    std::optional<QList<SpinGameSummary>> games;
    std::optional<QString> failure;
    try {
        games = co_await repository_->listGames();
    } catch (const std::exception &e) {
        failure = coin::coinFailureText(e);
    }
    if (isClosed()) co_return;
    emit(with(state(), [&](auto &s) {
        s.loading = false;
        if (games) s.games = *games;
        else s.error = failure;
    }));
    if (!games) co_return;
    std::optional<SpinStats> stats;
    try {
        stats = co_await repository_->getStats(std::nullopt);
    } catch (const std::exception &) {
        // The overview keeps its last figures.
    }
    if (isClosed() || !stats) co_return;
    emit(with(state(), [&](auto &s) { s.stats = *stats; }));
}

QCoro::Task<QString> SpinGamesCubit::createGame(QString name) {
    auto self = keepAlive();
    // Named apart from the co_await: GCC 12 cannot keep a braced list inside an awaited call.
    JsonValue body(Json{{"name", json::str(name)}});
    // A throw here skips the reload and reaches the caller. On success the id comes back after the
    // reload, even if the cubit was closed meanwhile.
    const SpinGameDetail game = co_await repository_->createGame(std::move(body));
    if (!isClosed()) co_await load();
    co_return game.id;
}

QCoro::Task<> SpinGamesCubit::deleteGame(QString gameId) {
    auto self = keepAlive();
    co_await repository_->deleteGame(std::move(gameId));
    if (!isClosed()) co_await load();
}

QCoro::Task<> SpinGamesCubit::toggleActive(SpinGameSummary game) {
    auto self = keepAlive();
    // Sends the opposite of the passed snapshot, not of the current state.
    co_await repository_->activateGame(game.id, !game.isActive);
    if (!isClosed()) co_await load();
}

} // namespace spin
