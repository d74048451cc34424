#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

inline const QString kStoreKyc = QStringLiteral("store_kyc");
inline const QString kBakongAccounts = QStringLiteral("store_bakong_accounts");

// The profile fields of every demo store, the KYC record of PP01 only, and PP01's three Bakong
// accounts: a default USD one, a KHR one, and a third whose id the verification refuses.
void seedStoreProfiles(DocumentStore &documents);

QString bakongAccountSeedId(int number);  // from 1
inline constexpr const char *kBakongRefusedAccountId = "pp01-legacy";

} // namespace standin::seed
