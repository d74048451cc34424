/*
 * Holds the streak settings page's state and runs its calls to the repository. Each call emits a
 * state with its own progress flag set, awaits the repository, then emits the outcome. Exceptions
 * are turned into text, so callers see a message and not a throw. After each await the cubit
 * checks whether it was closed, since the page may have gone meanwhile. Edits go through mutate
 * and stay local until save sends them.
 */
#include "feature/streak/presentation/streak_config_cubit.h"

#include "core/errors/error_message.h"
#include "feature/streak/data/streak_json.h"
#include "feature/streak/domain/streak_admin_repository.h"

#include <nlohmann/json.hpp>

namespace streak {

StreakConfigCubit::StreakConfigCubit(std::shared_ptr<StreakAdminRepository> repository)
    : Cubit(StreakConfigState{}), repository_(std::move(repository)) {}

QCoro::Task<> StreakConfigCubit::load() {
    // Keeps the cubit alive while the coroutine is suspended, even if the page drops its own
    // reference.
    auto self = keepAlive();
    // The held settings are not cleared, so a reload leaves them in the state while it runs.
    emit(with(state(), [](auto &s) {
        s.loading = true;
        s.error.reset();
    }));
    std::optional<StreakConfigAdmin> config;
    std::optional<QString> failure;
    try {
        config = co_await repository_->getConfig();
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return;
    if (!config) {
        emit(with(state(), [&](auto &s) {
            s.loading = false;
            s.error = failure;
        }));
        co_return;
    }
    // The settings are emitted before the figures are requested, so slow figures do not hold the
    // page back.
    emit(with(state(), [&](auto &s) {
        s.loading = false;
        s.config = config;
    }));
    std::optional<StreakStats> stats;
    try {
        stats = co_await repository_->getStats();
    } catch (const std::exception &) {
        // The page simply shows no figures.
    }
    if (isClosed() || !stats) co_return;
    emit(with(state(), [&](auto &s) { s.stats = stats; }));
}

std::optional<QString> StreakConfigCubit::validate(const StreakConfigAdmin &config) {
    // Exactly seven entries are required; their day numbers are not compared. Zero coins pass, and
    // -1 is refused.
    if (config.days.size() != 7) return QStringLiteral("streak_admin.need_seven");
    for (const auto &day : config.days)
        if (day.coins < 0) return QStringLiteral("streak_admin.coins_invalid");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> StreakConfigCubit::save() {
    auto self = keepAlive();
    if (!state().config) co_return QStringLiteral("streak_admin.no_config");
    // A copy, because edits can change the state during the await. The same values are validated,
    // sent and used for the flag below.
    const StreakConfigAdmin sent = *state().config;
    if (auto refused = validate(sent)) co_return refused;
    emit(with(state(), [](auto &s) {
        s.saving = true;
        s.error.reset();
    }));
    std::optional<StreakConfigAdmin> saved;
    std::optional<QString> failure;
    try {
        JsonValue body = streakConfigUpdateJson(sent);
        saved = co_await repository_->updateConfig(std::move(body));
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // A closed cubit emits nothing more, but the caller still learns how the request ended.
    if (isClosed()) co_return saved ? std::nullopt : failure;
    if (!saved) {
        // The edited settings stay in the state, so the user can try again without retyping.
        emit(with(state(), [](auto &s) { s.saving = false; }));
        co_return failure;
    }
    // The switch keeps what it showed: this answer is no word on it.
    saved->isEnabled = sent.isEnabled;
    emit(with(state(), [&](auto &s) {
        s.saving = false;
        s.config = saved;
        ++s.version;
    }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> StreakConfigCubit::toggleEnabled() {
    auto self = keepAlive();
    if (!state().config) co_return QStringLiteral("streak_admin.no_config");
    // Works from the held flag and not from the checkbox, which has already flipped itself by the
    // time of the click.
    const bool wanted = !state().config->isEnabled;
    emit(with(state(), [](auto &s) {
        s.busy = true;
        s.error.reset();
    }));
    std::optional<StreakConfigAdmin> changed;
    std::optional<QString> failure;
    try {
        changed = co_await repository_->setEnabled(wanted);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return changed ? std::nullopt : failure;
    if (!changed) {
        // The held flag was never changed, so a failure needs no rollback.
        emit(with(state(), [](auto &s) { s.busy = false; }));
        co_return failure;
    }
    emit(with(state(), [&](auto &s) {
        s.busy = false;
        s.config = changed;
        ++s.version;
    }));
    co_return std::nullopt;
}

void StreakConfigCubit::mutate(const std::function<void(StreakConfigAdmin &)> &change) {
    // Without loaded settings there is nothing to edit, and change is not called.
    if (!state().config) return;
    emit(with(state(), [&](auto &s) {
        change(*s.config);
        ++s.version;
    }));
}

} // namespace streak
