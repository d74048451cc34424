#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// The coin platform: the configuration (with keys beyond the console's eight), the seller policy
// defaults and one store's override (BB01: low limits, flagged, no withdrawals), wallets with
// their opening ledger entries for the orders' customers, PP01, BB01 and the two sellers, risk
// events in every band, cash-outs in every state (three pending), and PP01's coin promotions and
// rewards. Runs inside the seeding transaction.
void seedCoins(DocumentStore &documents);

inline const QString kCoinConfig = QStringLiteral("coin_config");
inline const QString kCoinPolicyDefaults = QStringLiteral("coin_policy_defaults");
inline const QString kCoinSellerPolicies = QStringLiteral("coin_seller_policies");  // by store id
inline const QString kCoinRiskEvents = QStringLiteral("coin_risk_events");
inline const QString kCoinCashouts = QStringLiteral("coin_cashouts");
inline const QString kCoinPromotions = QStringLiteral("coin_promotions");
inline const QString kCoinRewards = QStringLiteral("coin_rewards");
inline constexpr const char *kCoinConfigId = "66c0c0000000000000000001";
inline constexpr const char *kCoinPolicyDefaultsId = "66c0c0000000000000000002";

// The seeded order customer (see orderCustomerId) that PP01 may not look at ("FORBIDDEN").
inline constexpr int kCoinHiddenCustomer = 7;
// Every order customer starts with this many coins plus ten per customer number.
inline constexpr long long kCoinCustomerOpening = 150;
// PP01's store wallet: balance and reserved coins.
inline constexpr long long kCoinPhnomPenhBalance = 12345;
inline constexpr long long kCoinPhnomPenhReserved = 200;

} // namespace standin::seed
