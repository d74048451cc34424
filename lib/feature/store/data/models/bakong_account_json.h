#pragma once

// The wire forms of the Bakong account records. A required key that is missing, null or of
// another JSON type, or a currency other than "USD" or "KHR", fails the read with JsonReadError.

#include "core/utils/json.h"
#include "feature/store/domain/entities/bakong_account.h"

namespace store {

StoreBakongAccountModel bakongAccountFromJson(const Json &json);
// All eleven keys, absent values as null, instants as UTC ISO-8601 text.
Json toJson(const StoreBakongAccountModel &account);
// All eight keys in order, absent values as null.
Json toJson(const StoreBakongAccountCreateBody &body);
Json toJson(const StoreBakongAccountUpdateBody &body);
// All five keys in order.
Json toJson(const BakongVerifyAccountBody &body);

} // namespace store
