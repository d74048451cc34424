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

// Request bodies: the amount to the cent, the note and the reference only when given.
Json withdrawalRequestBody(double amount, const std::optional<QString> &note);
Json withdrawalRejectBody(const std::optional<QString> &note);
Json withdrawalPaidBody(const std::optional<QString> &payoutReference);

} // namespace wallet
