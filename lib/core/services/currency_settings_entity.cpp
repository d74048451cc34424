/*
 * Converts amounts between dollars and riels under one set of store settings, and names a
 * currency's code, symbol, decimals and wire form. Dollars go to riel through rielForUsd, which
 * khrTotalForUsd reaches only after showsRiel has passed; riel goes back through convertToUsd,
 * which checks the rate itself. Rounding is left to MoneyFormatter, and copyWith returns a changed
 * copy without touching the original.
 */
#include "core/services/currency_settings_entity.h"

#include "core/utils/json.h"
#include "core/utils/money_formatter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace pos {

// Here and in the three functions below, a value other than khr takes the dollar branch, so a new
// currency would pass for USD until each of them is extended.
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

// The finite test rejects NaN and infinity, the sign test rejects 0 and negative rates.
bool CurrencySettingsEntity::hasValidUsdToKhrRate() const { return std::isfinite(usdToKhrRate) && usdToKhrRate > 0; }

double CurrencySettingsEntity::roundToRielStep(double riel) const {
    return MoneyFormatter::roundToStep(riel, static_cast<double>(khrRoundingStep));
}

// The amount is cut to cents before the multiplication: at 4100, 1.234 becomes 1.23, then 5043
// riel, then 5000 with a step of 100, or 5043 with a step of 0.
double CurrencySettingsEntity::rielForUsd(double usd) const {
    const double riel = MoneyFormatter::roundToCents(usd) * usdToKhrRate;
    // Riel has no fraction: without a step the figure is still a whole number, so every place
    // that shows it (display, paper, document) shows the same one.
    return khrRoundingStep > 0 ? roundToRielStep(riel) : MoneyFormatter::roundTo(riel, 0);
}

std::optional<double> CurrencySettingsEntity::khrTotalForUsd(double usd) const {
    if (!showsRiel()) return std::nullopt;
    return rielForUsd(usd);
}

QString CurrencySettingsEntity::formatAmount(double riel) const {
    // Already a whole number here, so the formatter adds grouping and the symbol only.
    return MoneyFormatter::formatRiel(std::trunc(roundToRielStep(riel)), 1);
}

// JSON has no form for NaN or infinity and would print null, so the error text spells these out
// first.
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

// An absent option means "keep", so lastRateUpdateAt can be replaced here but not emptied. A new
// settings field needs an entry in Changes and a line here, or its change is dropped silently.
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

} // namespace pos
