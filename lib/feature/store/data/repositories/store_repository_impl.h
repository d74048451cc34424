#pragma once

#include "feature/store/domain/repositories/store_repository.h"

#include <memory>

class ApiClient;

namespace store {

// The store profile calls over the API client. The store id is one encoded path segment; an id
// that is empty or holds "/" or ".." is refused before anything is sent.
class StoreRepositoryImpl final : public StoreRepository {
public:
    explicit StoreRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<StoreModel> getStore(QString storeId) override;
    QCoro::Task<std::optional<KycStatusModel>> getKycStatus(QString storeId) override;
    // JSON without new images; otherwise multipart: the text fields, then "logo", then "banner".
    QCoro::Task<StoreModel> updateStore(QString storeId, UpdateStorePayload payload) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace store
