/*
 * Turns the currency settings, exchange rates and audit entries into JSON and back. The settings
 * run through one table that pairs each key with a member pointer, and std::visit picks the read
 * or write rule by the member's type, so both directions cover the same fields. Reading settings
 * is lenient about missing keys and starts from the defaults. Reading rates and audit entries goes
 * through the require helpers, which throw JsonReadError naming the key.
 */
#include "feature/pos/data/currency_settings_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <type_traits>
#include <variant>

namespace pos {

namespace {
// Null and absent count as the same. The returned pointer refers into the given object and is
// valid only while that object lives unchanged.
const Json *presentSetting(const Json &json, const char *key) {
    if (!json.is_object()) return nullptr;
    auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongSettingType(const char *key, const char *expected, const Json &value) {
    throw JsonReadError(QStringLiteral("field \"%1\" must be %2, found %3")
                            .arg(QLatin1String(key), QLatin1String(expected), QString::fromUtf8(value.type_name())));
}

using StoredSettings = CurrencySettingsEntity;
using SettingsMember = std::variant<bool StoredSettings::*, double StoredSettings::*, qint64 StoredSettings::*,
                                    SupportedCurrency StoredSettings::*, std::optional<QDateTime> StoredSettings::*>;

// The stored settings in the order they are written; each kind has one read rule and one write rule.
struct SettingsField {
    const char *key;
    SettingsMember member;
};

// One row makes a setting both read and written. Its member must have one of the types in
// SettingsMember; a new type needs an alternative there and a rule in both readSetting and
// writeSetting. Renaming a key makes settings stored under the old name fall back to the default.
const SettingsField kSettingsFields[] = {
    {"baseCurrency", &StoredSettings::baseCurrency},
    {"khrEnabled", &StoredSettings::khrEnabled},
    {"thbEnabled", &StoredSettings::thbEnabled},
    {"usdToKhrRate", &StoredSettings::usdToKhrRate},
    {"usdToThbRate", &StoredSettings::usdToThbRate},
    {"autoUpdateRates", &StoredSettings::autoUpdateRates},
    {"autoUpdateIntervalHours", &StoredSettings::autoUpdateIntervalHours},
    {"lastRateUpdateAt", &StoredSettings::lastRateUpdateAt}, // left out while unset
    {"showDualCurrency", &StoredSettings::showDualCurrency},
    {"secondaryCurrency", &StoredSettings::secondaryCurrency},
    {"khrRoundingStep", &StoredSettings::khrRoundingStep},
    {"priceInputCurrency", &StoredSettings::priceInputCurrency},
};

// The target is assigned only after the checks have passed. The last branch serves the optional
// date.
template <class T>
void readSetting(const char *key, const Json &v, T &out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) wrongSettingType(key, "a boolean", v);
        out = v.get<bool>();
    } else if constexpr (std::is_same_v<T, qint64>) {
        if (!v.is_number_integer()) wrongSettingType(key, "an integer", v);
        // The parser holds non-negative integers as unsigned, so 9223372036854775808 passes the
        // integer test but would turn negative in a qint64. It is refused instead.
        if (v.is_number_unsigned() && v.get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            wrongSettingType(key, "a 64-bit integer", v);
        out = v.get<qint64>();
    } else if constexpr (std::is_same_v<T, double>) {
        // Whole numbers are accepted for decimal settings: 4100 reads as 4100.0.
        if (!v.is_number()) wrongSettingType(key, "a number", v);
        out = v.get<double>();
    } else if constexpr (std::is_same_v<T, SupportedCurrency>) {
        // A value that is not text gives none here too, so it also keeps the default instead of
        // throwing.
        if (auto currency = supportedCurrencyFromWire(v)) out = *currency; // an unknown name keeps the default
    } else {
        if (!v.is_string()) wrongSettingType(key, "a text", v);
        // Text that parses to no date leaves the setting unset and raises no error, unlike
        // requireDate.
        out = parseApiDateTime(v);
    }
}

template <class T>
void writeSetting(Json &out, const char *key, const T &value) {
    if constexpr (std::is_same_v<T, SupportedCurrency>) {
        out[key] = json::str(toWire(value));
    } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
        // The missing key reads back through presentSetting as absent, so the member then keeps
        // its default.
        if (value) out[key] = json::str(toApiUtcString(*value));
    } else {
        out[key] = value;
    }
}

QDateTime requireDate(const Json &json, const char *key) {
    const QString text = json::requireString(json, key);
    // The text is wrapped in JSON again because parseApiDateTime takes a JSON value.
    auto parsed = parseApiDateTime(Json(json::str(text)));
    if (!parsed) throw JsonReadError(QStringLiteral("field \"%1\" must be a date").arg(QLatin1String(key)));
    return *parsed;
}

// Strict counterpart of the settings rule: an unknown name throws here, since a rate record has no
// default currency to fall back on.
SupportedCurrency requireCurrency(const Json &json, const char *key) {
    const QString text = json::requireString(json, key);
    auto currency = supportedCurrencyFromWire(Json(json::str(text)));
    if (!currency) throw JsonReadError(QStringLiteral("field \"%1\" names no currency").arg(QLatin1String(key)));
    return *currency;
}

double requireRate(const Json &json, const char *key) {
    auto value = json::optNumber(json, key);
    if (!value) throw JsonReadError(QStringLiteral("missing required field \"%1\"").arg(QLatin1String(key)));
    return *value;
}
} // namespace

// The comparison is case-sensitive, so "USD" gives none.
std::optional<SupportedCurrency> supportedCurrencyFromWire(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    const auto &text = value.get_ref<const std::string &>();
    if (text == "usd") return SupportedCurrency::usd;
    if (text == "khr") return SupportedCurrency::khr;
    return std::nullopt;
}

// Begins with the default settings and overwrites only what is present. A wrong type throws out of
// the loop, so the caller never receives a half-read result.
CurrencySettingsEntity currencySettingsFromJson(const Json &json) {
    CurrencySettingsEntity s;
    for (const auto &field : kSettingsFields)
        if (const Json *v = presentSetting(json, field.key))
            std::visit([&](auto member) { readSetting(field.key, *v, s.*member); }, field.member);
    return s;
}

Json toJson(const CurrencySettingsEntity &settings) {
    Json out = Json::object();
    for (const auto &field : kSettingsFields)
        std::visit([&](auto member) { writeSetting(out, field.key, settings.*member); }, field.member);
    return out;
}

Json toJson(const ExchangeRateEntity &rate) {
    Json out = Json::object();
    out["from"] = json::str(toWire(rate.from));
    out["to"] = json::str(toWire(rate.to));
    out["rate"] = rate.rate;
    out["isManual"] = rate.isManual;
    out["effectiveAt"] = json::str(toApiUtcString(rate.effectiveAt));
    return out;
}

ExchangeRateEntity exchangeRateFromJson(const Json &json) {
    // The values fill the members by position. The two currencies have the same type, so swapping
    // them would still compile and reverse the rate. Braces evaluate left to right, so the error
    // names the first bad key.
    return {requireCurrency(json, "from"), requireCurrency(json, "to"), requireRate(json, "rate"),
            json::requireBool(json, "isManual"), requireDate(json, "effectiveAt")};
}

Json toJson(const CurrencyAuditLogEntry &entry) {
    Json out = Json::object();
    out["id"] = json::str(entry.id);
    out["currency"] = json::str(toWire(entry.currency));
    out["oldRate"] = entry.oldRate;
    out["newRate"] = entry.newRate;
    out["isManual"] = entry.isManual;
    out["changedBy"] = json::str(entry.changedBy);
    out["changedAt"] = json::str(toApiUtcString(entry.changedAt));
    // Unset notes write no key, which the reader accepts; every other key is required there.
    if (entry.notes) out["notes"] = json::str(*entry.notes);
    return out;
}

CurrencyAuditLogEntry currencyAuditLogEntryFromJson(const Json &json) {
    // Filled by position as well: oldRate and newRate are both plain numbers, so their order here
    // is not checked by the compiler.
    return {json::requireString(json, "id"), requireCurrency(json, "currency"), requireRate(json, "oldRate"),
            requireRate(json, "newRate"), json::requireBool(json, "isManual"), json::requireString(json, "changedBy"),
            requireDate(json, "changedAt"), json::optString(json, "notes")};
}

} // namespace pos
