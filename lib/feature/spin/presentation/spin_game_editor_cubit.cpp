/*
 * Holds one spin game while it is edited and carries its changes to the repository. The operations
 * that write raise a flag in the state, await the repository and stop if the cubit was closed
 * meanwhile; otherwise they store the answer, or lower the flag and return the failure's text. The
 * game sits behind a shared pointer: local edits change that object in place and raise the
 * version, while a full game from the server goes through replaceGame and becomes a new object.
 * Saving or deleting a slice reloads the whole game afterwards.
 */
#include "feature/spin/presentation/spin_game_editor_cubit.h"

#include "feature/coin/presentation/seller_coin_cubit.h"
#include "feature/spin/domain/spin_admin_repository.h"

#include <algorithm>

namespace spin {

namespace spin_editor_cubit_detail {

// These are the fields of the general settings. isActive and the items are left out, so after a
// toggle or a slice change those come from the server while unsaved general edits survive. A new
// general field has to be copied here too, or a reload would drop its unsaved edit.
void copyGeneral(const SpinGameDetail &from, SpinGameDetail &to) {
    to.name = from.name;
    to.descriptionEn = from.descriptionEn;
    to.descriptionKm = from.descriptionKm;
    to.isEnabled = from.isEnabled;
    to.priority = from.priority;
    to.costPerSpin = from.costPerSpin;
    to.freeSpinsPerDay = from.freeSpinsPerDay;
    to.maxSpinsPerDay = from.maxSpinsPerDay;
}

QString key(const char *name) { return QStringLiteral("spin_admin.") + QLatin1String(name); }

} // namespace spin_editor_cubit_detail

namespace secd = spin_editor_cubit_detail;

SpinGameEditorCubit::SpinGameEditorCubit(std::shared_ptr<SpinAdminRepository> repository, QString gameId)
    : Cubit(SpinEditorState{}, Delivery::everyEmit), repository_(std::move(repository)), gameId_(std::move(gameId)) {}

// The game is emitted before the stats are awaited, so the editor can be shown without waiting for
// them. A failed fetch of the game sets the error and leaves a game that is already held in place.
QCoro::Task<> SpinGameEditorCubit::load() {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.loading = true;
        s.error.reset();
    }));
    std::optional<SpinGameDetail> game;
    std::optional<QString> failure;
    try {
        game = co_await repository_->getGame(gameId_);
    } catch (const std::exception &e) {
        failure = coin::coinFailureText(e);
    }
    if (isClosed()) co_return;
    if (!game) {
        emit(with(state(), [&](auto &s) {
            s.loading = false;
            s.error = failure;
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.loading = false;
        s.game = std::make_shared<SpinGameDetail>(std::move(*game));
        s.version += 1;
    }));
    std::optional<SpinStats> stats;
    try {
        stats = co_await repository_->getStats(gameId_);
    } catch (const std::exception &) {
        // The editor works without the outcome card.
    }
    if (isClosed() || !stats) co_return;
    emit(with(state(), [&](auto &s) { s.stats = *stats; }));
}

// The object is changed in place, so its pointer stays the same and a listener can tell an edit
// from a replaced game. Before a game is loaded the change is not run at all.
void SpinGameEditorCubit::mutate(const std::function<void(SpinGameDetail &)> &change) {
    if (!state().game) return;
    change(*state().game);
    emit(with(state(), [](auto &s) { s.version += 1; }));
}

// Lowers both flags together with the swap, so the slice operations need no emit of their own
// after a reload that worked. The general edits are copied into the fresh game first, because the
// emit drops the old one from the state.
void SpinGameEditorCubit::replaceGame(SpinGameDetail fresh, bool keepGeneralEdits) {
    if (keepGeneralEdits && state().game) secd::copyGeneral(*state().game, fresh);
    emit(with(state(), [&](auto &s) {
        s.busyItems = false;
        s.savingGeneral = false;
        s.game = std::make_shared<SpinGameDetail>(std::move(fresh));
        s.version += 1;
    }));
}

QCoro::Task<> SpinGameEditorCubit::reloadGame() {
    auto self = keepAlive();
    // A failure is thrown on to the caller with the flags untouched; the callers catch it and
    // lower busyItems themselves.
    SpinGameDetail fresh = co_await repository_->getGame(gameId_);
    if (isClosed()) co_return;
    replaceGame(std::move(fresh), true);
}

QCoro::Task<std::optional<QString>> SpinGameEditorCubit::saveGeneral() {
    auto self = keepAlive();
    if (!state().game) co_return secd::key("no_config");
    if (state().game->name.trimmed().isEmpty()) co_return secd::key("name_required");
    emit(with(state(), [](auto &s) {
        s.savingGeneral = true;
        s.error.reset();
    }));
    // Built before the wait, so the request carries the values of this moment even if a field
    // changes while it runs.
    const JsonValue body = state().game->generalJson();
    std::optional<SpinGameDetail> saved;
    std::optional<QString> failure;
    try {
        saved = co_await repository_->updateGame(gameId_, body);
    } catch (const std::exception &e) {
        failure = coin::coinFailureText(e);
    }
    if (isClosed()) co_return failure;
    if (!saved) {
        emit(with(state(), [](auto &s) { s.savingGeneral = false; }));
        co_return failure;
    }
    // replaceGame lowers busyItems too, so the flag of a slice change that is still running is
    // remembered here and raised again after the swap.
    const bool busy = state().busyItems;
    replaceGame(std::move(*saved), false);
    if (busy) emit(with(state(), [](auto &s) { s.busyItems = true; }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SpinGameEditorCubit::toggleActive() {
    auto self = keepAlive();
    if (!state().game) co_return secd::key("no_config");
    emit(with(state(), [](auto &s) {
        s.busyItems = true;
        s.error.reset();
    }));
    // Read before the wait, since the state may hold another game object by the time the answer
    // arrives.
    const bool wanted = !state().game->isActive;
    std::optional<SpinGameDetail> game;
    std::optional<QString> failure;
    try {
        game = co_await repository_->activateGame(gameId_, wanted);
    } catch (const std::exception &e) {
        failure = coin::coinFailureText(e);
    }
    if (isClosed()) co_return failure;
    if (!game) {
        emit(with(state(), [](auto &s) { s.busyItems = false; }));
        co_return failure;
    }
    replaceGame(std::move(*game), true);
    co_return std::nullopt;
}

// The checks run in order and the first that fails gives the key: an empty label with weight -1
// reports the label. A weight of 0 passes. A coupon slice needs a config or a coupon code, and
// with a config the code is not looked at. Free shipping needs no discount value; a percent
// discount of 100 passes and 101 is refused.
std::optional<QString> SpinGameEditorCubit::validateItem(const SpinItemData &item) {
    if (item.labelEn.trimmed().isEmpty()) return secd::key("label_en_required");
    if (item.weight < 0) return secd::key("weight_invalid");
    if (item.type == QLatin1String("coins") && item.value <= 0) return secd::key("coin_value_required");
    if (rewardNeedsCoupon(item.type)) {
        if (!item.couponConfig) {
            if (!item.couponCode || item.couponCode->trimmed().isEmpty()) return secd::key("coupon_required");
        } else {
            const SpinCouponConfig &config = *item.couponConfig;
            if (config.expiryDays < 1) return secd::key("coupon_expiry_invalid");
            if (!config.isFreeShipping() && config.discountValue <= 0) return secd::key("coupon_value_required");
            if (config.isPercent() && config.discountValue > 100) return secd::key("coupon_percent_invalid");
        }
    }
    return std::nullopt;
}

QCoro::Task<SpinItemChange> SpinGameEditorCubit::upsertItem(SpinItemData item) {
    auto self = keepAlive();
    if (!state().game) co_return SpinItemChange{secd::key("no_config"), {}};
    if (auto invalid = validateItem(item)) co_return SpinItemChange{invalid, {}};
    emit(with(state(), [](auto &s) {
        s.busyItems = true;
        s.error.reset();
    }));
    std::optional<SpinItemData> saved;
    try {
        if (!item.id) {
            // A new slice goes last: after three slices numbered 0 to 2 it gets order 3.
            item.order = int(state().game->items.size());
            saved = co_await repository_->addItem(gameId_, item.toJson());
        } else {
            saved = co_await repository_->updateItem(*item.id, item.toJson());
        }
    } catch (const std::exception &e) {
        const QString failure = coin::coinFailureText(e);
        if (!isClosed()) emit(with(state(), [](auto &s) { s.busyItems = false; }));
        co_return SpinItemChange{failure, {}};
    }
    if (isClosed()) co_return SpinItemChange{};
    std::optional<QString> reloadFailure;
    try {
        co_await reloadGame();
    } catch (const std::exception &e) {
        reloadFailure = coin::coinFailureText(e);
    }
    if (reloadFailure && !isClosed()) {
        // The slice is saved: show it as the server answered, so it is not added a second time.
        auto game = state().game;
        // An answer without an id takes the id the slice was sent with, so an update finds its row
        // below instead of being appended as a second one.
        if (!saved->id) saved->id = item.id;
        auto it = std::find_if(game->items.begin(), game->items.end(),
                               [&](const SpinItemData &existing) { return existing.id && existing.id == saved->id; });
        if (it != game->items.end()) *it = *saved;
        else game->items.append(*saved);
        emit(with(state(), [](auto &s) {
            s.busyItems = false;
            s.version += 1;
        }));
    }
    co_return SpinItemChange{std::nullopt, reloadFailure};
}

QCoro::Task<SpinItemChange> SpinGameEditorCubit::deleteItem(QString itemId) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.busyItems = true;
        s.error.reset();
    }));
    try {
        co_await repository_->deleteItem(itemId);
    } catch (const std::exception &e) {
        const QString failure = coin::coinFailureText(e);
        if (!isClosed()) emit(with(state(), [](auto &s) { s.busyItems = false; }));
        co_return SpinItemChange{failure, {}};
    }
    if (isClosed()) co_return SpinItemChange{};
    std::optional<QString> reloadFailure;
    try {
        co_await reloadGame();
    } catch (const std::exception &e) {
        reloadFailure = coin::coinFailureText(e);
    }
    if (reloadFailure && !isClosed() && state().game) {
        // The server has already deleted the slice, so it is taken out of the held game as well.
        // Slices without an id do not match and stay.
        state().game->items.removeIf([&](const SpinItemData &item) { return item.id == itemId; });
        emit(with(state(), [](auto &s) {
            s.busyItems = false;
            s.version += 1;
        }));
    }
    co_return SpinItemChange{std::nullopt, reloadFailure};
}

// Taking a slice out moves those behind it up by one, so a move down lands one place before the
// given target: 0 to 3 among four slices gives 2, while 3 to 0 stays 0. The upper bound is at
// least 0 because std::clamp needs ordered bounds, also for an empty list.
int SpinGameEditorCubit::reorderTarget(int oldIndex, int newIndex, int count) {
    int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
    return std::clamp(target, 0, std::max(0, count - 1));
}

QCoro::Task<std::optional<QString>> SpinGameEditorCubit::reorder(int oldIndex, int newIndex) {
    auto self = keepAlive();
    auto game = state().game;
    if (!game || oldIndex < 0 || oldIndex >= game->items.size()) co_return std::nullopt;
    const int target = reorderTarget(oldIndex, newIndex, int(game->items.size()));
    game->items.move(oldIndex, target);
    QStringList ids;
    for (int i = 0; i < game->items.size(); ++i) {
        // The order numbers are rewritten to match the new positions. Slices without an id cannot
        // be named to the server and are left out of the request.
        game->items[i].order = i;
        if (game->items[i].id) ids.append(*game->items[i].id);
    }
    emit(with(state(), [](auto &s) {
        s.version += 1;
        s.busyItems = true;
    }));
    std::optional<SpinGameDetail> answer;
    try {
        // The text of a refusal is dropped. The reload below brings back the server's order, and
        // only if that fails too is a text returned, with the moved order still in the state.
        answer = co_await repository_->reorderItems(gameId_, ids);
    } catch (const std::exception &) {
    }
    if (isClosed()) co_return std::nullopt;
    if (answer) {
        replaceGame(std::move(*answer), true);
        co_return std::nullopt;
    }
    try {
        co_await reloadGame();
    } catch (const std::exception &e) {
        const QString failure = coin::coinFailureText(e);
        if (!isClosed()) emit(with(state(), [](auto &s) { s.busyItems = false; }));
        co_return failure;
    }
    co_return std::nullopt;
}

} // namespace spin
