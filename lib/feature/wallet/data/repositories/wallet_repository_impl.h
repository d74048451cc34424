#pragma once

#include "core/utils/json.h"
#include "feature/wallet/domain/repositories/wallet_repository.h"

#include <memory>

class ApiClient;
class RequestKeys;

namespace wallet {

// The wallet calls over the API client. Ids are one encoded path segment each; an id that is
// empty or holds "/" or ".." is refused before anything is sent. An answer without data fails.
// Requests and the administrators' moves go under request keys, so a retry after a lost answer
// is carried out once.
class WalletRepositoryImpl final : public WalletRepository {
public:
    explicit WalletRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<StoreWalletData> getStoreWallet(int page) override;
    QCoro::Task<StoreWithdrawalPage> getMyWithdrawals() override;
    QCoro::Task<std::optional<WalletPayoutAccount>> getPayoutAccount() override;
    QCoro::Task<StoreWithdrawal> requestWithdrawal(double amount, std::optional<QString> note,
                                                   std::optional<QString> bakongAccountId) override;
    QCoro::Task<StoreWithdrawal> cancelWithdrawal(QString id) override;
    QCoro::Task<StoreWithdrawalPage> getAdminWithdrawals(std::optional<QString> status) override;
    QCoro::Task<StoreWithdrawal> approveWithdrawal(QString id) override;
    QCoro::Task<StoreWithdrawal> rejectWithdrawal(QString id, std::optional<QString> note) override;
    QCoro::Task<StoreWithdrawal> markWithdrawalPaid(QString id, std::optional<QString> payoutReference) override;

private:
    QCoro::Task<StoreWithdrawal> adminMove(QString id, QString action, Json body);
    // POSTs `body` to `path` under its request key and reads the withdrawal it answers.
    QCoro::Task<StoreWithdrawal> keyedPost(QString path, Json body);

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;
};

} // namespace wallet
