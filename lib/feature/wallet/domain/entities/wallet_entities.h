#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace wallet {

// One withdrawal request of a store's wallet.
struct StoreWithdrawal {
    QString id;
    QString storeId;
    std::optional<QString> storeName;  // when the server expands the store
    double amount = 0.0;               // US dollars
    QString currency;
    QString status;  // "pending", "approved", "paid", "rejected" or "cancelled"
    std::optional<QString> note;
    std::optional<QString> bakongAccountNumber;
    std::optional<QString> qrString;
    std::optional<QString> qrMd5;
    std::optional<QDateTime> qrExpiresAt;
    std::optional<QString> payoutReference;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> processedAt;

    bool isPending() const { return status == QLatin1String("pending"); }
    bool isApproved() const { return status == QLatin1String("approved"); }
    bool isPaid() const { return status == QLatin1String("paid"); }
    bool hasQr() const { return qrString && !qrString->isEmpty(); }

    bool operator==(const StoreWithdrawal &) const = default;
};

struct StoreWithdrawalPage {
    int page = 0;
    QList<StoreWithdrawal> items;
    int totalPages = 0;
    bool operator==(const StoreWithdrawalPage &) const = default;
};

// The Bakong account a withdrawal is paid to: its receiving id as the reading route shows it
// (masked until the password check), and the account record's own id when that route gave one.
struct WalletPayoutAccount {
    QString accountId;
    std::optional<QString> fullName;
    QString id;
    bool operator==(const WalletPayoutAccount &) const = default;
};

struct StoreWallet {
    QString storeId;
    QString currency;
    double balance = 0.0;
    double reserved = 0.0;
    double available = 0.0;
    QString status;
    std::optional<WalletPayoutAccount> payoutAccount;  // none: the store has no account to be paid to
    bool operator==(const StoreWallet &) const = default;
};

// One ledger entry; a negative amount is money out.
struct StoreWalletTransaction {
    QString id;
    QString transactionId;
    QString type;  // "credit", "debit", "payout", "commission" or another kind
    double amount = 0.0;
    double balanceAfter = 0.0;
    QString status;
    std::optional<QString> referenceType;
    QString note;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiresAt;

    // The amount is still on hold.
    bool isPendingHold() const { return status == QLatin1String("pending"); }
    bool operator==(const StoreWalletTransaction &) const = default;
};

// The answer of the wallet read: the wallet and one ledger page.
struct StoreWalletData {
    StoreWallet wallet;
    QList<StoreWalletTransaction> transactions;
    int page = 1;
    int totalPages = 0;
    bool operator==(const StoreWalletData &) const = default;
};

} // namespace wallet
