/*
 * Loads and saves the configuration document and publishes each step as a new state. load marks
 * each read with a ticket from loads_, so an overtaken answer is dropped; save waits for a running
 * read, checks that the document belongs to the loaded app type, writes it and reads it back. The
 * coroutines hold keepAlive while suspended and test isClosed before they emit after a wait.
 */
#include "feature/app_config/presentation/app_config_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/state/await_signal.h"
#include "feature/app_config/domain/app_config_repository.h"

#include <nlohmann/json.hpp>

namespace app_config {

QString toString(AppConfigStatus status) {
    switch (status) {
    case AppConfigStatus::initial: return QStringLiteral("AppConfigStatus.initial");
    case AppConfigStatus::loading: return QStringLiteral("AppConfigStatus.loading");
    case AppConfigStatus::loaded: return QStringLiteral("AppConfigStatus.loaded");
    case AppConfigStatus::saving: return QStringLiteral("AppConfigStatus.saving");
    case AppConfigStatus::error: return QStringLiteral("AppConfigStatus.error");
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn about a new status that is not handled.
    return {};
}

bool AppConfigState::hasConfig() const { return config->is_object() && !config->empty(); }

AppConfigCubit::AppConfigCubit(std::shared_ptr<AppConfigRepository> repository)
    : Cubit(AppConfigState{}), repository_(std::move(repository)) {}

QCoro::Task<> AppConfigCubit::load(std::optional<QString> appType) {
    auto self = keepAlive();
    const QString type = appType.value_or(state().appType);
    const auto ticket = loads_.next();
    emit(with(state(), [&](auto &s) {
        s.status = AppConfigStatus::loading;
        // The app type changes at once, but loadedAppType only when the read succeeds; until then
        // the two may differ.
        s.appType = type;
        s.error.reset();
    }));
    std::optional<QString> failure;
    try {
        auto call = repository_->getConfig(type);
        JsonValue config = co_await std::move(call);
        // An overtaken read leaves the state alone, since the newer one sets the status.
        if (isClosed() || !loads_.isCurrent(ticket)) co_return;
        emit(with(state(), [&](auto &s) {
            s.status = AppConfigStatus::loaded;
            s.config = std::move(config);
            s.loadedAppType = type;
        }));
        co_return;
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    emit(with(state(), [&](auto &s) {
        s.status = AppConfigStatus::error;
        s.error = failure;
        // With "customer" loaded, a failed load of "seller" sets appType back to "customer", whose
        // document is still in config. If nothing was ever loaded, the requested type stays.
        if (!s.loadedAppType.isEmpty()) s.appType = s.loadedAppType;
    }));
}

QCoro::Task<> AppConfigCubit::untilReadEnded() {
    auto self = keepAlive();
    // Any state change wakes the wait, so the status is tested again each time round.
    while (!isClosed() && state().status == AppConfigStatus::loading)
        co_await awaitSignal(static_cast<StateHolder *>(this), &StateHolder::changed, std::chrono::milliseconds(-1));
}

QCoro::Task<bool> AppConfigCubit::save(JsonValue config) {
    auto self = keepAlive();
    co_await untilReadEnded();
    if (isClosed()) co_return false;
    const auto type = config->is_object() ? config->value("app_type", Json()) : Json();
    const QString loaded = state().loadedAppType;
    // Nothing is written unless the document's app_type, the loaded type and the shown type agree.
    // With "customer" loaded, a document naming "seller", or naming none, is refused.
    if (loaded.isEmpty() || !type.is_string() || QString::fromStdString(type.get<std::string>()) != loaded ||
        loaded != state().appType) {
        emit(with(state(), [](auto &s) {
            s.status = AppConfigStatus::error;
            s.error = QStringLiteral("Load this app's configuration before saving");
        }));
        co_return false;
    }
    emit(with(state(), [](auto &s) {
        s.status = AppConfigStatus::saving;
        s.error.reset();
    }));
    std::optional<QString> failure;
    try {
        auto write = repository_->upsertConfig(std::move(config));
        co_await std::move(write);
        if (isClosed()) co_return false;
        // Reading back puts the server's version in the state. If this read fails, the result is
        // false although the write went through.
        auto read = repository_->getConfig(loaded);
        JsonValue stored = co_await std::move(read);
        if (isClosed()) co_return false;
        emit(with(state(), [&](auto &s) {
            s.status = AppConfigStatus::loaded;
            s.config = std::move(stored);
        }));
        co_return true;
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return false;
    // The config and loadedAppType stay as they were, so the form keeps its document and another
    // save can be tried.
    emit(with(state(), [&](auto &s) {
        s.status = AppConfigStatus::error;
        s.error = failure;
    }));
    co_return false;
}

} // namespace app_config
