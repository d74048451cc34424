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
