/*
 * Moves the settings page through the store states: loading, loaded, updating, updated or error.
 * Each operation emits its busy state first, awaits the repository and then emits the outcome,
 * turning an exception into StoreError. A save carries the record it started from along, so the
 * profile stays visible meanwhile.
 */
#include "feature/store/presentation/store_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/when_all.h"
#include "feature/store/data/models/store_model_json.h"
#include "feature/store/domain/repositories/store_repository.h"

#include <exception>

namespace store {

QString toString(const StoreState &state) {
    const auto record = [](const char *name, const StoreModel &store, const std::optional<KycStatusModel> &kyc) {
        return QStringLiteral("StoreState.%1(store: %2, kycStatus: %3)")
            .arg(QLatin1String(name), toString(store), kyc ? toString(*kyc) : QStringLiteral("null"));
    };
    return std::visit(
        [&](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            // The branch is picked at compile time. The last one takes what is left and reads
            // `message`, so a new state without that member fails to compile here.
            if constexpr (std::is_same_v<S, StoreInitial>) return QStringLiteral("StoreState.initial()");
            else if constexpr (std::is_same_v<S, StoreLoading>) return QStringLiteral("StoreState.loading()");
            else if constexpr (std::is_same_v<S, StoreLoaded>) return record("loaded", s.store, s.kycStatus);
            else if constexpr (std::is_same_v<S, StoreUpdating>) return record("updating", s.store, s.kycStatus);
            else if constexpr (std::is_same_v<S, StoreUpdated>) return record("updated", s.store, s.kycStatus);
            else return QStringLiteral("StoreState.error(message: %1)").arg(s.message);
        },
        state);
}

StoreCubit::StoreCubit(std::shared_ptr<StoreRepository> repository)
    : Cubit(StoreInitial{}), repository_(std::move(repository)) {}

QCoro::Task<> StoreCubit::loadStore(QString storeId) {
    auto self = keepAlive();
    emit(StoreLoading{});
    std::exception_ptr failure;
    try {
        auto store = repository_->getStore(storeId);
        auto kyc = repository_->getKycStatus(storeId);
        // Both tasks are created before anything is awaited, and StoreLoaded is emitted only with
        // both results in hand.
        auto both = whenAll(std::move(store), std::move(kyc));
        auto [loaded, kycStatus] = co_await std::move(both);
        emit(StoreLoaded{std::move(loaded), std::move(kycStatus)});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    emit(StoreError{errorMessage(failure)});
}

QCoro::Task<> StoreCubit::updateStore(QString storeId, UpdateStorePayload payload) {
    auto self = keepAlive();
    std::optional<StoreLoaded> before;
    std::visit(
        [&before](const auto &s) {
            using S = std::decay_t<decltype(s)>;
            // These three states hold a record. It is copied out, since the next emit replaces the
            // state it lives in.
            if constexpr (std::is_same_v<S, StoreLoaded> || std::is_same_v<S, StoreUpdating> ||
                          std::is_same_v<S, StoreUpdated>)
                before = StoreLoaded{s.store, s.kycStatus};
        },
        state());
    if (before)
        emit(StoreUpdating{before->store, before->kycStatus});
    else
        emit(StoreLoading{});
    std::exception_ptr failure;
    try {
        auto saving = repository_->updateStore(storeId, std::move(payload));
        StoreModel saved = co_await std::move(saving);
        // A save returns only the store, so the KYC record is carried over from before.
        emit(StoreUpdated{std::move(saved), before ? before->kycStatus : std::nullopt});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The old record goes out before the error, so listeners see StoreLoaded for a moment and end
    // on StoreError. The settings page relies on this order and ignores the first of the two
    // during a save.
    if (before) emit(*before);
    emit(StoreError{errorMessage(failure)});
}

void StoreCubit::acknowledgeUpdate() {
    // Makes the confirmation a one-time event: once acknowledged, a later look at the state does
    // not find StoreUpdated again.
    if (const auto *updated = std::get_if<StoreUpdated>(&state())) emit(StoreLoaded{updated->store, updated->kycStatus});
}

} // namespace store
