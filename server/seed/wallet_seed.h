#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

inline const QString kStoreWallets = QStringLiteral("store_wallets");
inline const QString kWalletEntries = QStringLiteral("store_wallet_entries");
inline const QString kStoreWithdrawals = QStringLiteral("store_withdrawals");

// Two wallets in cents: PP01's with kPhnomPenhWalletEntries ledger entries (sales, commissions
// and its withdrawals' entries) and five withdrawals (one pending, one approved with its payout
// code, one paid, one rejected, one cancelled); BB01's with a balance and no entries yet.
// Call after the store profiles are seeded (the payout code reads PP01's Bakong account).
void seedWallets(DocumentStore &documents);

inline constexpr int kPhnomPenhWalletEntries = 45;
inline constexpr long long kPhnomPenhReservedCents = 19550;  // the pending $120 and the approved $75.50
inline constexpr long long kBattambangBalanceCents = 48000;
// The id of seeded withdrawal `number`: 1 pending, 2 approved, 3 paid, 4 rejected, 5 cancelled.
QString withdrawalSeedId(int number);

} // namespace standin::seed
