#include "feature/pos/domain/entities/currency_settings_entity.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace pos {

namespace {
const Json *present(const Json &json, const char *key) {
    if (!json.is_object()) return nullptr;
    auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value) {
    throw JsonReadError(QStringLiteral("field \"%1\" must be %2, found %3")
                            .arg(QLatin1String(key), QLatin1String(expected), QString::fromUtf8(value.type_name())));
}

void readBool(const Json &json, const char *key, bool &out) {
    if (const Json *v = present(json, key)) {
        if (!v->is_boolean()) wrongType(key, "a boolean", *v);
        out = v->get<bool>();
    }
}

void readInteger(const Json &json, const char *key, qint64 &out) {
    if (const Json *v = present(json, key)) {
        if (!v->is_number_integer()) wrongType(key, "an integer", *v);
        if (v->is_number_unsigned() && v->get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            wrongType(key, "a 64-bit integer", *v);
        out = v->get<qint64>();
    }
}

void readRate(const Json &json, const char *key, double &out) {
    if (const Json *v = present(json, key)) {
        if (!v->is_number()) wrongType(key, "a number", *v);
        out = v->get<double>();
    }
}

void readCurrency(const Json &json, const char *key, SupportedCurrency &out) {
    if (const Json *v = present(json, key))
        if (auto currency = supportedCurrencyFromWire(*v)) out = *currency;
}

QString isoText(const QDateTime &value) { return toApiUtcString(value); }

QDateTime requireDate(const Json &json, const char *key) {
    const QString text = json::requireString(json, key);
    auto parsed = parseApiDateTime(Json(json::str(text)));
    if (!parsed) throw JsonReadError(QStringLiteral("field \"%1\" must be a date").arg(QLatin1String(key)));
    return *parsed;
}

SupportedCurrency requireCurrency(const Json &json, const char *key) {
    const QString text = json::requireString(json, key);
    auto currency = supportedCurrencyFromWire(Json(json::str(text)));
    if (!currency) throw JsonReadError(QStringLiteral("field \"%1\" names no currency").arg(QLatin1String(key)));
    return *currency;
}

double requireNumber(const Json &json, const char *key) {
    auto value = json::optNumber(json, key);
    if (!value) throw JsonReadError(QStringLiteral("missing required field \"%1\"").arg(QLatin1String(key)));
    return *value;
}
} // namespace

QString currencyCode(SupportedCurrency currency) {
    return currency == SupportedCurrency::khr ? QStringLiteral("KHR") : QStringLiteral("USD");
}

QString currencySymbol(SupportedCurrency currency) {
    return currency == SupportedCurrency::khr ? QStringLiteral("៛") : QStringLiteral("$");
}

int currencyDecimals(SupportedCurrency currency) { return currency == SupportedCurrency::khr ? 0 : 2; }

QString toWire(SupportedCurrency currency) {
    return currency == SupportedCurrency::khr ? QStringLiteral("khr") : QStringLiteral("usd");
}

std::optional<SupportedCurrency> supportedCurrencyFromWire(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    const auto &text = value.get_ref<const std::string &>();
    if (text == "usd") return SupportedCurrency::usd;
    if (text == "khr") return SupportedCurrency::khr;
    return std::nullopt;
}

bool CurrencySettingsEntity::hasValidUsdToKhrRate() const { return std::isfinite(usdToKhrRate) && usdToKhrRate > 0; }

double CurrencySettingsEntity::roundToRielStep(double riel) const {
    return MoneyFormatter::roundToStep(riel, static_cast<double>(khrRoundingStep));
}

double CurrencySettingsEntity::rielForUsd(double usd) const {
    const double riel = MoneyFormatter::roundToCents(usd) * usdToKhrRate;
    // Riel has no fraction: without a step the figure is still a whole number, so every place
    // that shows it (display, paper, document) shows the same one.
    return khrRoundingStep > 0 ? roundToRielStep(riel) : MoneyFormatter::roundTo(riel, 0);
}

std::optional<double> CurrencySettingsEntity::khrTotalForUsd(double usd) const {
    if (!khrEnabled || !hasValidUsdToKhrRate()) return std::nullopt;
    return rielForUsd(usd);
}

QString CurrencySettingsEntity::formatAmount(double riel) const {
    // Already a whole number here, so the formatter adds grouping and the symbol only.
    return MoneyFormatter::formatRiel(std::trunc(roundToRielStep(riel)), 1);
}

double CurrencySettingsEntity::convertToUsd(double riel) const {
    if (!hasValidUsdToKhrRate()) {
        // A decimal number as a person reads it: 0 is "0.0", never "0".
        const QString rate = std::isnan(usdToKhrRate)   ? QStringLiteral("NaN")
                             : std::isinf(usdToKhrRate) ? (usdToKhrRate < 0 ? QStringLiteral("-Infinity")
                                                                             : QStringLiteral("Infinity"))
                                                        : QString::fromStdString(Json(usdToKhrRate).dump());
        throw std::logic_error((QStringLiteral("Invalid USD→KHR rate: ") + rate).toStdString());
    }
    return riel / usdToKhrRate;
}

CurrencySettingsEntity CurrencySettingsEntity::fromJson(const Json &json) {
    CurrencySettingsEntity s;
    readCurrency(json, "baseCurrency", s.baseCurrency);
    readBool(json, "khrEnabled", s.khrEnabled);
    readBool(json, "thbEnabled", s.thbEnabled);
    readRate(json, "usdToKhrRate", s.usdToKhrRate);
    readRate(json, "usdToThbRate", s.usdToThbRate);
    readBool(json, "autoUpdateRates", s.autoUpdateRates);
    readInteger(json, "autoUpdateIntervalHours", s.autoUpdateIntervalHours);
    if (const Json *v = present(json, "lastRateUpdateAt")) {
        if (!v->is_string()) wrongType("lastRateUpdateAt", "a text", *v);
        s.lastRateUpdateAt = parseApiDateTime(*v);
    }
    readBool(json, "showDualCurrency", s.showDualCurrency);
    readCurrency(json, "secondaryCurrency", s.secondaryCurrency);
    readInteger(json, "khrRoundingStep", s.khrRoundingStep);
    readCurrency(json, "priceInputCurrency", s.priceInputCurrency);
    return s;
}

Json CurrencySettingsEntity::toJson() const {
    Json out = Json::object();
    out["baseCurrency"] = json::str(toWire(baseCurrency));
    out["khrEnabled"] = khrEnabled;
    out["thbEnabled"] = thbEnabled;
    out["usdToKhrRate"] = usdToKhrRate;
    out["usdToThbRate"] = usdToThbRate;
    out["autoUpdateRates"] = autoUpdateRates;
    out["autoUpdateIntervalHours"] = autoUpdateIntervalHours;
    if (lastRateUpdateAt) out["lastRateUpdateAt"] = json::str(isoText(*lastRateUpdateAt));
    out["showDualCurrency"] = showDualCurrency;
    out["secondaryCurrency"] = json::str(toWire(secondaryCurrency));
    out["khrRoundingStep"] = khrRoundingStep;
    out["priceInputCurrency"] = json::str(toWire(priceInputCurrency));
    return out;
}

CurrencySettingsEntity CurrencySettingsEntity::copyWith(const Changes &c) const {
    CurrencySettingsEntity s = *this;
    if (c.baseCurrency) s.baseCurrency = *c.baseCurrency;
    if (c.khrEnabled) s.khrEnabled = *c.khrEnabled;
    if (c.thbEnabled) s.thbEnabled = *c.thbEnabled;
    if (c.usdToKhrRate) s.usdToKhrRate = *c.usdToKhrRate;
    if (c.usdToThbRate) s.usdToThbRate = *c.usdToThbRate;
    if (c.autoUpdateRates) s.autoUpdateRates = *c.autoUpdateRates;
    if (c.autoUpdateIntervalHours) s.autoUpdateIntervalHours = *c.autoUpdateIntervalHours;
    if (c.lastRateUpdateAt) s.lastRateUpdateAt = *c.lastRateUpdateAt;
    if (c.showDualCurrency) s.showDualCurrency = *c.showDualCurrency;
    if (c.secondaryCurrency) s.secondaryCurrency = *c.secondaryCurrency;
    if (c.khrRoundingStep) s.khrRoundingStep = *c.khrRoundingStep;
    if (c.priceInputCurrency) s.priceInputCurrency = *c.priceInputCurrency;
    return s;
}

Json ExchangeRateEntity::toJson() const {
    Json out = Json::object();
    out["from"] = json::str(toWire(from));
    out["to"] = json::str(toWire(to));
    out["rate"] = rate;
    out["isManual"] = isManual;
    out["effectiveAt"] = json::str(isoText(effectiveAt));
    return out;
}

ExchangeRateEntity ExchangeRateEntity::fromJson(const Json &json) {
    return {requireCurrency(json, "from"), requireCurrency(json, "to"), requireNumber(json, "rate"),
            json::requireBool(json, "isManual"), requireDate(json, "effectiveAt")};
}

Json CurrencyAuditLogEntry::toJson() const {
    Json out = Json::object();
    out["id"] = json::str(id);
    out["currency"] = json::str(toWire(currency));
    out["oldRate"] = oldRate;
    out["newRate"] = newRate;
    out["isManual"] = isManual;
    out["changedBy"] = json::str(changedBy);
    out["changedAt"] = json::str(isoText(changedAt));
    if (notes) out["notes"] = json::str(*notes);
    return out;
}

CurrencyAuditLogEntry CurrencyAuditLogEntry::fromJson(const Json &json) {
    return {json::requireString(json, "id"), requireCurrency(json, "currency"), requireNumber(json, "oldRate"),
            requireNumber(json, "newRate"), json::requireBool(json, "isManual"), json::requireString(json, "changedBy"),
            requireDate(json, "changedAt"), json::optString(json, "notes")};
}

} // namespace pos
