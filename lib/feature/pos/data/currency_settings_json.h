#pragma once

#include "core/utils/json.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"

#include <optional>

// The JSON form of the currency records: the stored settings (kept byte for byte), the settings
// sent to the customer display, and the rate records.
namespace pos {

// Exact wire name only ("usd", "khr"); anything else gives none.
std::optional<SupportedCurrency> supportedCurrencyFromWire(const Json &value);

// Absent and null keys keep the defaults; throws JsonReadError when a value has the wrong JSON type.
CurrencySettingsEntity currencySettingsFromJson(const Json &json);
Json toJson(const CurrencySettingsEntity &settings);

// Every key required; throws JsonReadError.
ExchangeRateEntity exchangeRateFromJson(const Json &json);
Json toJson(const ExchangeRateEntity &rate);

// Every key but "notes" required; throws JsonReadError.
CurrencyAuditLogEntry currencyAuditLogEntryFromJson(const Json &json);
Json toJson(const CurrencyAuditLogEntry &entry);

} // namespace pos
