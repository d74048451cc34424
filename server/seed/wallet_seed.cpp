/*
 * Builds PP01's ledger entry by entry with a running balance and clock, then writes its
 * withdrawals and finally the wallets. The ledger has to come first: it yields the entry ids and
 * request times that the withdrawals store, and the closing balance that the wallet stores.
 * Withdrawals are tied to both steps by their index in one table, which also fixes their ids.
 * Money is held in whole cents throughout, apart from the amount handed to the payout code.
 */
#include "seed/wallet_seed.h"

#include "seed/demo_data.h"
#include "seed/store_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "store/json_text.h"
#include "store/khqr.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <iterator>

namespace standin::seed {

namespace wallet_seed_detail {

constexpr qint64 kStartMs = 1767225600000;  // 2026-01-01T00:00:00Z
constexpr qint64 kHourMs = 3600LL * 1000;

// The e before the four-digit counter keeps ledger ids apart from withdrawal ids, which have a d
// there: entry 11 ends in e0011, withdrawal 2 in d0002.
QString entryId(int number) { return QStringLiteral("66a0000000000000000e%1").arg(number, 4, 10, QLatin1Char('0')); }

// One withdrawal request. The amount is positive here and changes sign when it becomes a ledger
// entry; a null note or reference is stored as null.
struct SeedWithdrawal {
    long long cents;
    const char *status;
    const char *note;
    const char *reference;
    int atEntry;  // its ledger entry is written after this many sale entries
};

} // namespace wallet_seed_detail

QString withdrawalSeedId(int number) { return QStringLiteral("66a0000000000000000d%1").arg(number, 4, 10, QLatin1Char('0')); }

void seedWallets(DocumentStore &documents) {
    namespace d = wallet_seed_detail;
    const QString pp01 = QString::fromUtf8(kStorePhnomPenhId);
    const QString account = QStringLiteral("sokha_chan@aclb");
    // The row index plus one is the withdrawal's public number, so reordering rows changes the ids
    // that withdrawalSeedId promises. The pending and approved amounts, 12000 + 7550, must add up
    // to kPhnomPenhReservedCents.
    const d::SeedWithdrawal withdrawals[] = {
        {12000, "pending", "Weekly payout", nullptr, 38},
        {7550, "approved", nullptr, nullptr, 36},
        {20000, "paid", "Rent", "BKG-20260110-001", 10},
        {5000, "rejected", nullptr, nullptr, 20},
        {3000, "cancelled", "Typed the wrong amount", nullptr, 25},
    };
    // 45 - 3 leaves 42 sales. An `atEntry` above 42 would not be reached, leaving its withdrawal
    // without a ledger entry and with a time of 0.
    constexpr int saleEntries = kPhnomPenhWalletEntries - 3;  // paid, pending and approved add one each

    long long balance = 0;
    int entryNumber = 0;
    qint64 at = d::kStartMs;
    // Appends one ledger entry, moving the shared number, clock and balance on, and returns its id
    // for the withdrawal that caused it. Calls must therefore come in ledger order. Entries are
    // seven hours apart, the first at 07:00 on the start day.
    auto entry = [&](const char *type, long long cents, const char *status, const QString &note, const QString &reference) {
        ++entryNumber;
        at += 7 * d::kHourMs;
        // A pending payout is only a hold: its entry repeats the balance before it, and the money
        // counts as reserved instead.
        if (QLatin1String(status) != QLatin1String("pending")) balance += cents;
        documents.insertWithId(kWalletEntries, {{"_id", str(d::entryId(entryNumber))},
                                                {"store_id", str(pp01)},
                                                {"transaction_id", str(QStringLiteral("TXN-PP01-%1").arg(entryNumber, 4, 10, QLatin1Char('0')))},
                                                {"type", type},
                                                {"amount_cents", cents},
                                                {"balance_after_cents", balance},
                                                {"status", status},
                                                {"reference_type", reference.isEmpty() ? Json(nullptr) : Json(str(reference))},
                                                {"note", str(note)},
                                                {"created_at", str(isoUtc(at))},
                                                {"expires_at", nullptr}});
        return d::entryId(entryNumber);
    };
    QHash<int, QString> withdrawalEntries;
    QHash<int, qint64> withdrawalTimes;
    for (int sale = 1; sale <= saleEntries; ++sale) {
        const bool commission = sale % 4 == 0;
        // Sales 1 to 3 credit 5875, 7250 and 8625 cents, and sale 4 takes a commission of 290,
        // which brings the balance to 21460. The remainder keeps a credit between 4500 and 13499.
        const long long cents = commission ? -(250 + sale * 10) : 4500 + (sale * 1375) % 9000;
        entry(commission ? "commission" : "credit", cents, "completed",
              commission ? QStringLiteral("Marketplace commission") : QStringLiteral("Order ORD-%1").arg(1000 + sale), QStringLiteral("order"));
        for (int w = 0; w < 5; ++w) {
            if (withdrawals[w].atEntry != sale) continue;
            const QString status = QString::fromLatin1(withdrawals[w].status);
            // Taken before entry() moves `at` on, so the request dates from one hour after the
            // sale. It also precedes the skip below, because rejected and cancelled requests need
            // a time too.
            withdrawalTimes[w] = at + d::kHourMs;
            // Rejected and cancelled ones released their hold: no entry is left of them.
            if (status == QLatin1String("rejected") || status == QLatin1String("cancelled")) continue;
            // An approved withdrawal still has a pending entry; only a paid one is completed and
            // lowers the balance. The payout uses up an entry number, so sale 11 becomes entry 12.
            withdrawalEntries[w] = entry("payout", -withdrawals[w].cents, status == QLatin1String("paid") ? "completed" : "pending",
                                         QStringLiteral("Withdrawal to %1").arg(account), QStringLiteral("withdrawal"));
        }
    }

    // Stored oldest first, as requests arrive; the lists answer newest first.
    int order[] = {0, 1, 2, 3, 4};
    // Sorts indexes rather than rows, so each withdrawal keeps its id: they are stored as 3, 4, 5,
    // 2, 1.
    std::sort(std::begin(order), std::end(order), [&](int a, int b) { return withdrawals[a].atEntry < withdrawals[b].atEntry; });
    for (const int w : order) {
        const auto &seed = withdrawals[w];
        const QString status = QString::fromLatin1(seed.status);
        const qint64 created = withdrawalTimes.value(w);
        Json doc{{"_id", str(withdrawalSeedId(w + 1))},
                 {"store_id", str(pp01)},
                 {"amount_cents", seed.cents},
                 {"currency", "USD"},
                 {"status", seed.status},
                 {"note", seed.note ? Json(seed.note) : Json(nullptr)},
                 {"bakong_account_number", str(account)},
                 {"qr_string", nullptr},
                 {"qr_md5", nullptr},
                 {"qr_expires_at", nullptr},
                 {"payout_reference", seed.reference ? Json(seed.reference) : Json(nullptr)},
                 {"reject_note", status == QLatin1String("rejected") ? Json("Bakong account under review") : Json(nullptr)},
                 {"entry_id", withdrawalEntries.contains(w) ? Json(str(withdrawalEntries.value(w))) : Json(nullptr)},
                 {"processed_at", status == QLatin1String("pending") ? Json(nullptr) : Json(str(isoUtc(created + 2 * d::kHourMs)))},
                 {"created_at", str(isoUtc(created))}};
        if (status == QLatin1String("approved")) {
            // A payout code that never expires on its own in the demo: a year from its making.
            khqr::Payment payment{account, QStringLiteral("Phnom Penh Central"), QStringLiteral("Phnom Penh"), QStringLiteral("USD"),
                                  double(seed.cents) / 100.0, created, created + 365LL * 24 * d::kHourMs};
            const QString qr = khqr::build(payment);
            doc["qr_string"] = str(qr);
            // The MD5 covers the UTF-8 bytes of the very text stored in qr_string, so the two must
            // change together.
            doc["qr_md5"] = str(QString::fromLatin1(QCryptographicHash::hash(qr.toUtf8(), QCryptographicHash::Md5).toHex()));
            doc["qr_expires_at"] = str(isoUtc(payment.expiresMs));
        }
        documents.insertWithId(kStoreWithdrawals, doc);
    }

    // Written after the ledger is complete, so the balance equals balance_after_cents of the last
    // entry.
    documents.create(kStoreWallets, {{"store_id", str(pp01)},
                                     {"currency", "USD"},
                                     {"balance_cents", balance},
                                     {"reserved_cents", kPhnomPenhReservedCents},
                                     {"status", "active"}});
    documents.create(kStoreWallets, {{"store_id", kStoreBattambangId},
                                     {"currency", "USD"},
                                     {"balance_cents", kBattambangBalanceCents},
                                     {"reserved_cents", 0},
                                     {"status", "active"}});
}

} // namespace standin::seed
