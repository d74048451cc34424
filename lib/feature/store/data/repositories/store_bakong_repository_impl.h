#pragma once

#include "feature/store/domain/repositories/store_bakong_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace store {

// The Bakong account calls over the API client. An account id is one encoded path segment; an
// id that is empty or holds "/" or ".." is refused before anything is sent.
class StoreBakongRepositoryImpl final : public StoreBakongRepository {
public:
    explicit StoreBakongRepositoryImpl(std::shared_ptr<ApiClient> api);

    // Page 1 with limit 50, the only page asked for.
    QCoro::Task<QList<StoreBakongAccountModel>> listAccounts() override;
    QCoro::Task<StoreBakongAccountModel> createAccount(StoreBakongAccountCreateBody body) override;
    QCoro::Task<StoreBakongAccountModel> updateAccount(QString id, StoreBakongAccountUpdateBody body) override;
    QCoro::Task<QString> deleteAccount(QString id) override;
    QCoro::Task<> verifyAccount(BakongVerifyAccountBody body) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;  // of new accounts
};

} // namespace store
