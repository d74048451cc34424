#pragma once

#include "core/state/cubit.h"
#include "feature/store/presentation/store_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace store {

class StoreRepository;

// The settings page's profile: one load of the store with its KYC record, saves, and the one
// confirmation of a finished save. No operation throws; failures become StoreError.
class StoreCubit final : public Cubit<StoreState> {
public:
    explicit StoreCubit(std::shared_ptr<StoreRepository> repository);

    QCoro::Task<> loadStore(QString storeId);
    QCoro::Task<> updateStore(QString storeId, UpdateStorePayload payload);
    // StoreUpdated becomes StoreLoaded with the same values; any other state stays.
    void acknowledgeUpdate();

private:
    std::shared_ptr<StoreRepository> repository_;
};

} // namespace store
