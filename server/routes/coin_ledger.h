#pragma once

#include "store/json_text.h"

#include <QString>

#include <functional>
#include <optional>

namespace standin {
class Backend;
class DocumentStore;

// The coin ledger: one wallet per owner (a user, a customer or a store, under the owner's id) in
// "coin_wallets", and every move as one entry of "coin_ledger" ({"owner_id", "type", "amount"
// signed, "balance_after", "note", "store_id"?}). A wallet's balance is the sum of its entries.
namespace coin_ledger {

inline const QString kWallets = QStringLiteral("coin_wallets");
inline const QString kLedger = QStringLiteral("coin_ledger");

// The owner's wallet, or an empty one ({"balance": 0, "reserved": 0, ...}) when it has none.
Json wallet(Backend &backend, const QString &ownerId);

Json wallet(const DocumentStore &documents, const QString &ownerId);

struct Move {
    QString ownerId;
    QString type;   // "issue", "burn", "award", "reversal", "cashout_paid", ...
    qint64 amount;  // signed
    QString note;
    std::optional<QString> storeId;
    bool fromReserved = false;  // a paid cash-out: the coins leave the reserve too
};

// Changes the owner's balance and writes the move's entry, in the caller's transaction. A debit
// beyond what is available (balance less reserved), or beyond the reserve when `fromReserved`,
// throws 422 before anything is written. Gives the entry.
Json applyMove(DocumentStore &documents, const Move &move);

// `applyMove` and `alsoInside` (the record the move belongs to) in one transaction: both or nothing.
Json move(Backend &backend, const Move &move, const std::function<void(const Json &entry)> &alsoInside = {});

// Moves `coins` into (positive) or out of the owner's reserve, in the caller's transaction; 422
// when the reserve would pass the balance or drop below 0.
void reserve(DocumentStore &documents, const QString &ownerId, qint64 coins);

} // namespace coin_ledger
} // namespace standin
