/*
 * Keeps coin wallets and their ledger entries in step in the document store. A balance change goes
 * through applyMove, which reads the wallet, checks the coins, stores the new totals and then
 * creates the entry; reserve changes the reserve alone and writes no entry. Both throw before they
 * write and both leave the transaction to the caller, while move opens one itself.
 */
#include "routes/coin_ledger.h"

#include "backend.h"
#include "routes/reply.h"

namespace standin::coin_ledger {

namespace coin_ledger_detail {

// Writes the given fields over an existing wallet, or inserts them as a new one under the owner's
// id. Since reserve passes a single field, the update must leave the others alone.
void storeWallet(DocumentStore &documents, const QString &ownerId, Json changes) {
    if (documents.get(kWallets, ownerId)) {
        documents.update(kWallets, ownerId, changes);
    } else {
        changes["_id"] = str(ownerId);
        documents.insertWithId(kWallets, std::move(changes));
    }
}

} // namespace coin_ledger_detail

Json wallet(const DocumentStore &documents, const QString &ownerId) {
    if (auto found = documents.get(kWallets, ownerId)) return *found;
    return Json{{"_id", str(ownerId)}, {"balance", 0}, {"reserved", 0}, {"lifetime_earned", 0}, {"lifetime_spent", 0}};
}

Json wallet(Backend &backend, const QString &ownerId) { return wallet(backend.documents(), ownerId); }

Json applyMove(DocumentStore &documents, const Move &move) {
    const Json current = wallet(documents, move.ownerId);
    const qint64 balance = current.value("balance", qint64(0));
    const qint64 reserved = current.value("reserved", qint64(0));
    // A paid cash-out may use only reserved coins, other debits only unreserved ones: with balance
    // 1000 and reserved 300, room is 300 for the first and 700 for the second. Credits skip the
    // check.
    const qint64 room = move.fromReserved ? std::min(balance, reserved) : balance - reserved;
    if (move.amount < 0 && -move.amount > room)
        throw HttpError(422, QStringLiteral("Not enough coins: %1 available").arg(room),
                        QStringLiteral("insufficient_coins"));
    coin_ledger_detail::storeWallet(
        documents, move.ownerId,
        Json{{"balance", balance + move.amount},
             {"reserved", move.fromReserved ? reserved + move.amount : reserved},
             {"lifetime_earned", current.value("lifetime_earned", qint64(0)) + std::max<qint64>(move.amount, 0)},
             {"lifetime_spent", current.value("lifetime_spent", qint64(0)) + std::max<qint64>(-move.amount, 0)}});
    Json fields{{"owner_id", str(move.ownerId)}, {"type", str(move.type)},        {"amount", move.amount},
                {"balance_after", balance + move.amount}, {"note", str(move.note)}};
    if (move.storeId) fields["store_id"] = str(*move.storeId);
    return documents.create(kLedger, std::move(fields));
}

Json move(Backend &backend, const Move &move, const std::function<void(const Json &entry)> &alsoInside) {
    Json entry;
    backend.database().transaction([&] {
        entry = applyMove(backend.documents(), move);
        if (alsoInside) alsoInside(entry);
    });
    return entry;
}

void reserve(DocumentStore &documents, const QString &ownerId, qint64 coins) {
    const Json current = wallet(documents, ownerId);
    const qint64 reserved = current.value("reserved", qint64(0)) + coins;
    if (reserved < 0 || reserved > current.value("balance", qint64(0)))
        throw HttpError(422, QStringLiteral("Not enough coins to reserve"), QStringLiteral("insufficient_coins"));
    coin_ledger_detail::storeWallet(documents, ownerId, Json{{"reserved", reserved}});
}

} // namespace standin::coin_ledger
