#pragma once

#include "core/utils/json.h"
#include "feature/wallet/domain/entities/wallet_entities.h"

#include <optional>

namespace wallet {

// Readers of the wallet answers. A missing or null value gets its default; a number sent as
// text, or a list or object of the wrong kind, fails the whole read with JsonReadError.
StoreWithdrawal storeWithdrawalFromJson(const Json &json);
StoreWithdrawalPage storeWithdrawalPageFromJson(const Json &json);
StoreWallet storeWalletFromJson(const Json &json);
StoreWalletTransaction storeWalletTransactionFromJson(const Json &json);
StoreWalletData storeWalletDataFromJson(const Json &json);

// The store's default active USD account of a "store/bakong/accounts" list (else its first active
// USD one), as the list shows it; none when the list holds no such account.
std::optional<WalletPayoutAccount> payoutAccountOfList(const Json &accounts);

// Request bodies: the amount to the cent, the note, the account and the reference only when given.
Json withdrawalRequestBody(double amount, const std::optional<QString> &note,
                           const std::optional<QString> &bakongAccountId = std::nullopt);
Json withdrawalRejectBody(const std::optional<QString> &note);
Json withdrawalPaidBody(const std::optional<QString> &payoutReference);

} // namespace wallet
