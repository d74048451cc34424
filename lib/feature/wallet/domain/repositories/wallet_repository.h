#pragma once

#include "feature/wallet/domain/entities/wallet_entities.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace wallet {

// The store wallet and withdrawal API. Amounts go out rounded to the cent.
class WalletRepository {
public:
    virtual ~WalletRepository() = default;

    virtual QCoro::Task<StoreWalletData> getStoreWallet(int page) = 0;
    virtual QCoro::Task<StoreWithdrawalPage> getMyWithdrawals() = 0;
    // The store's payout account as its accounts list shows it (masked); none when it has none.
    virtual QCoro::Task<std::optional<WalletPayoutAccount>> getPayoutAccount() = 0;
    // `bakongAccountId`: the record id of the account the person was told the money goes to.
    virtual QCoro::Task<StoreWithdrawal> requestWithdrawal(double amount, std::optional<QString> note,
                                                           std::optional<QString> bakongAccountId) = 0;
    virtual QCoro::Task<StoreWithdrawal> cancelWithdrawal(QString id) = 0;
    virtual QCoro::Task<StoreWithdrawalPage> getAdminWithdrawals(std::optional<QString> status) = 0;
    virtual QCoro::Task<StoreWithdrawal> approveWithdrawal(QString id) = 0;
    virtual QCoro::Task<StoreWithdrawal> rejectWithdrawal(QString id, std::optional<QString> note) = 0;
    virtual QCoro::Task<StoreWithdrawal> markWithdrawalPaid(QString id, std::optional<QString> payoutReference) = 0;
};

} // namespace wallet
