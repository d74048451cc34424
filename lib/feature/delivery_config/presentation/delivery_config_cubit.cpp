/*
 * Moves the delivery configuration state through loading or saving to loaded or error around one
 * repository call. load and save follow the same pattern: emit the busy status, await the
 * repository, stop if the cubit was closed meanwhile, then emit the outcome. Exceptions end here
 * as text in the state, so callers read the error there.
 */
#include "feature/delivery_config/presentation/delivery_config_cubit.h"

#include "core/errors/error_message.h"
#include "feature/delivery_config/data/delivery_config_repository.h"

#include <nlohmann/json.hpp>

namespace delivery_config {

QString toString(DeliveryConfigStatus status) {
    // Preset so that a value outside the enumerators still prints, as "initial".
    const char *name = "initial";
    switch (status) {
    case DeliveryConfigStatus::initial: name = "initial"; break;
    case DeliveryConfigStatus::loading: name = "loading"; break;
    case DeliveryConfigStatus::loaded: name = "loaded"; break;
    case DeliveryConfigStatus::saving: name = "saving"; break;
    case DeliveryConfigStatus::error: name = "error"; break;
    }
    return QStringLiteral("DeliveryConfigStatus.") + QLatin1String(name);
}

namespace delivery_config_cubit_detail {

// The error belongs to the error status only, so every move sets it or clears it.
DeliveryConfigState moved(const DeliveryConfigState &from, DeliveryConfigStatus status,
                          std::optional<QString> error = std::nullopt) {
    return with(from, [&](auto &s) {
        s.status = status;
        s.error = std::move(error);
    });
}

} // namespace delivery_config_cubit_detail

DeliveryConfigCubit::DeliveryConfigCubit(std::shared_ptr<DeliveryConfigRepository> repository)
    : Cubit(DeliveryConfigState{}, Delivery::everyEmit), repository_(std::move(repository)) {}

QCoro::Task<> DeliveryConfigCubit::load() {
    // Held in the coroutine frame so the cubit outlives the await; the code after it still uses
    // state() and emit.
    auto self = keepAlive();
    emit(delivery_config_cubit_detail::moved(state(), DeliveryConfigStatus::loading));
    std::optional<QString> failure;
    try {
        auto config = co_await repository_->getConfig(QStringLiteral("KH"), QStringLiteral("mobile"));
        if (isClosed()) co_return;
        // Starts from state() as it is after the await, and sets status and config in one emit, so
        // listeners don't see loaded paired with the previous document.
        emit(with(delivery_config_cubit_detail::moved(state(), DeliveryConfigStatus::loaded),
                  [&](auto &s) { s.config = std::move(config); }));
        co_return;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    emit(delivery_config_cubit_detail::moved(state(), DeliveryConfigStatus::error, failure));
}

QCoro::Task<bool> DeliveryConfigCubit::save(JsonValue document) {
    auto self = keepAlive();
    emit(delivery_config_cubit_detail::moved(state(), DeliveryConfigStatus::saving));
    std::optional<QString> failure;
    try {
        auto saved = co_await repository_->upsertConfig(std::move(document));
        // The write has already succeeded here; false only says that the cubit closed before it
        // could show the result.
        if (isClosed()) co_return false;
        emit(with(delivery_config_cubit_detail::moved(state(), DeliveryConfigStatus::loaded),
                  [&](auto &s) { s.config = std::move(saved); }));
        co_return true;
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return false;
    // Only status and error change, so config keeps the document it held before, not the one that
    // failed to save.
    emit(delivery_config_cubit_detail::moved(state(), DeliveryConfigStatus::error, failure));
    co_return false;
}

} // namespace delivery_config
