#pragma once

#include "feature/wallet/domain/entities/wallet_entities.h"

#include <QList>
#include <QString>

#include <optional>

namespace wallet {

struct StoreWalletState {
    bool loading = false;
    bool loadingMore = false;
    std::optional<QString> error;
    std::optional<StoreWallet> wallet;
    QList<StoreWalletTransaction> transactions;
    int page = 1;
    int totalPages = 1;
    bool submitting = false;  // a request or a cancellation runs, with the reload after it
    QList<StoreWithdrawal> withdrawals;
    // Where a withdrawal goes, as the store's accounts list shows it, else as the wallet answer
    // names it; `payoutAccountListed`: the accounts list was read, so none means the store has none.
    std::optional<WalletPayoutAccount> payoutAccount;
    bool payoutAccountListed = false;
    bool operator==(const StoreWalletState &) const = default;
};

struct AdminWithdrawalsState {
    bool loading = false;
    bool submitting = false;  // an approval, rejection or payment mark runs, with its reload
    std::optional<QString> error;
    QString status = QStringLiteral("pending");  // empty: every status
    QList<StoreWithdrawal> items;
    bool operator==(const AdminWithdrawalsState &) const = default;
};

} // namespace wallet
