#pragma once

#include "feature/store/domain/entities/store_model.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace store {

// The store profile on the server. Nothing is caught but the KYC read, which answers none for
// every failure.
class StoreRepository {
public:
    virtual ~StoreRepository() = default;

    virtual QCoro::Task<StoreModel> getStore(QString storeId) = 0;
    virtual QCoro::Task<std::optional<KycStatusModel>> getKycStatus(QString storeId) = 0;
    virtual QCoro::Task<StoreModel> updateStore(QString storeId, UpdateStorePayload payload) = 0;
};

} // namespace store
