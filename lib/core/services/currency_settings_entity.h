#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pos {

enum class SupportedCurrency { usd, khr };

// "USD" / "KHR".
QString currencyCode(SupportedCurrency currency);
// "$" / "៛".
QString currencySymbol(SupportedCurrency currency);
// 2 / 0.
int currencyDecimals(SupportedCurrency currency);
// The wire form: "usd" / "khr".
QString toWire(SupportedCurrency currency);

// The store's currency settings: the one place where dollars become riels and back. The counter
// keeps them; other screens read them through CurrencySettingsReader.
struct CurrencySettingsEntity {
    SupportedCurrency baseCurrency = SupportedCurrency::usd;
    bool khrEnabled = true;
    bool thbEnabled = false;
    double usdToKhrRate = 4100.0;
    double usdToThbRate = 35.5;
    bool autoUpdateRates = false;
    qint64 autoUpdateIntervalHours = 24;
    std::optional<QDateTime> lastRateUpdateAt;
    bool showDualCurrency = true;
    SupportedCurrency secondaryCurrency = SupportedCurrency::khr;
    qint64 khrRoundingStep = 100; // 0 or less: no rounding
    SupportedCurrency priceInputCurrency = SupportedCurrency::usd;

    bool hasValidUsdToKhrRate() const;
    // Riel is on and its rate usable: the one rule for every riel figure shown, printed or mirrored.
    bool showsRiel() const { return khrEnabled && hasValidUsdToKhrRate(); }

    // The riel figure of a dollar amount rounded to the riel step; none when riel is off or
    // the rate is unusable.
    std::optional<double> khrTotalForUsd(double usd) const;
    // The one conversion behind every riel figure shown, sent or printed: the amount to the cent,
    // times the rate, rounded to the riel step (to whole riel when no step is set) by the money
    // rounding rule. Looks neither at `khrEnabled` nor at the rate's validity.
    double rielForUsd(double usd) const;
    // A riel amount as shown: rounded to the step, fraction dropped, through the money formatter.
    QString formatAmount(double riel) const;
    // Riel to dollars, unrounded. Throws std::logic_error when the rate is not valid.
    double convertToUsd(double riel) const;

    // Rounds half away from zero to a multiple of the step (no rounding for a step of 0 or less).
    double roundToRielStep(double riel) const;

    struct Changes {
        std::optional<SupportedCurrency> baseCurrency{};
        std::optional<bool> khrEnabled{};
        std::optional<bool> thbEnabled{};
        std::optional<double> usdToKhrRate{};
        std::optional<double> usdToThbRate{};
        std::optional<bool> autoUpdateRates{};
        std::optional<qint64> autoUpdateIntervalHours{};
        std::optional<QDateTime> lastRateUpdateAt{};
        std::optional<bool> showDualCurrency{};
        std::optional<SupportedCurrency> secondaryCurrency{};
        std::optional<qint64> khrRoundingStep{};
        std::optional<SupportedCurrency> priceInputCurrency{};
    };
    // Keeps every field that is not given.
    CurrencySettingsEntity copyWith(const Changes &changes) const;

    bool operator==(const CurrencySettingsEntity &) const = default;
};

} // namespace pos
