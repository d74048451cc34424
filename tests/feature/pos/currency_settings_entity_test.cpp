/*
 * Checks the currency settings value type and the JSON forms of the currency records, with no
 * store or page involved. Two parameterised suites pin dollar-to-riel rounding and riel
 * formatting, both building their input through one helper that sets only the rate, the rounding
 * step and the riel switch. The remaining tests cover the way back to dollars, the tolerance and
 * strictness of the JSON reader, and round trips that must give back an equal value.
 */
#include "core/errors/app_exception.h"
#include "feature/pos/data/currency_settings_json.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace pos;

namespace {

// Starts from the default entity and overrides three fields, so the rest keep their defaults.
// Rates such as 0 or NaN pass through unchecked, which lets the tests build settings whose
// conversions must fail.
CurrencySettingsEntity settings(double rate, qint64 step, bool khrEnabled = true) {
    return CurrencySettingsEntity{}.copyWith({.khrEnabled = khrEnabled, .usdToKhrRate = rate, .khrRoundingStep = step});
}

// Dollars to riel and the rounding step, as the counter, display and receipts show them.
struct RielCase {
    const char *name;
    double rate;
    qint64 step;
    double usd;
    // Empty when the rate cannot be used. That differs from 0.0, which is a real total for a very
    // small amount.
    std::optional<double> riel;
};

class RielConversion : public testing::TestWithParam<RielCase> {};

TEST_P(RielConversion, KhrTotalForUsd) {
    const auto &c = GetParam();
    // Compares optionals exactly, without a tolerance, so the expected values must be the very
    // doubles the conversion gives.
    EXPECT_EQ(settings(c.rate, c.step).khrTotalForUsd(c.usd), c.riel);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RielConversion,
    testing::Values(RielCase{"halfStepRoundsUp", 4100, 100, 10.5, 43100.0}, RielCase{"half", 4100, 100, 0.5, 2100.0},
                    RielCase{"centRoundsToZero", 4100, 100, 0.01, 0.0},
                    RielCase{"step500", 4100, 500, 2.5, 10500.0}, RielCase{"noRounding", 4100, 0, 1.23, 1.23 * 4100},
                    RielCase{"negativeStepNoRounding", 4100, -5, 0.25, 1025.0},
                    RielCase{"negativeHalfAwayFromZero", 4100, 100, -0.5, -2100.0},
                    // Riel comes from the amount to the cent, and is whole even without a step.
                    RielCase{"fromTheCent", 4100, 1, 2.925, 12013.0},
                    RielCase{"wholeWithoutStep", 4087, 0, 0.73, 2984.0},
                    RielCase{"halfRielWithoutStepAwayFromZero", 4087, 0, 0.5, 2044.0},
                    RielCase{"zeroRate", 0, 100, 1, std::nullopt}, RielCase{"negativeRate", -4100, 100, 1, std::nullopt},
                    RielCase{"infiniteRate", std::numeric_limits<double>::infinity(), 100, 1, std::nullopt},
                    RielCase{"nanRate", std::nan(""), 100, 1, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct FormatCase {
    const char *name;
    qint64 step;
    double riel;
    const char *text;
};

class RielFormatting : public testing::TestWithParam<FormatCase> {};

TEST_P(RielFormatting, FormatAmount) {
    const auto &c = GetParam();
    EXPECT_EQ(settings(4100, c.step).formatAmount(c.riel), QString::fromUtf8(c.text));
}

// Formatting rounds to the step as well: 1,234,567 is 12,345.67 steps of 100 and shows as
// 1,234,600. Without a step it cuts the fraction, so 1234.9 shows 1,234, unlike the conversion,
// which rounds to whole riel. The minus sign goes before the currency symbol, and -0.4 must not
// show as a negative zero.
INSTANTIATE_TEST_SUITE_P(
    Steps, RielFormatting,
    testing::Values(FormatCase{"grouped", 100, 43100, "៛43,100"}, FormatCase{"roundsUpToStep", 100, 999, "៛1,000"},
                    FormatCase{"noStepTruncates", 0, 1234.9, "៛1,234"}, FormatCase{"millions", 100, 1234567, "៛1,234,600"},
                    FormatCase{"millionsNoStep", 0, 1234567, "៛1,234,567"},
                    FormatCase{"negativeHalf", 100, -2550, "-៛2,600"}, FormatCase{"zero", 100, 0, "៛0"},
                    FormatCase{"smallNegativeIsZero", 0, -0.4, "៛0"}),
    [](const auto &info) { return std::string(info.param.name); });

// The switch blocks only the conversion. Amounts already in riel must stay printable while riel is
// off.
TEST(CurrencySettingsEntity, DisabledRielStillFormats) {
    const auto off = settings(4100, 100, false);
    EXPECT_FALSE(off.khrTotalForUsd(10));
    EXPECT_EQ(off.formatAmount(5000), QString::fromUtf8("៛5,000"));
}

// Dividing by the rate rounds nothing: 10,000 / 4000 is 2.5, and 100 / 4100 keeps its full
// fraction instead of stopping at the cent.
TEST(CurrencySettingsEntity, ConvertToUsd) {
    EXPECT_DOUBLE_EQ(settings(4000, 100).convertToUsd(10000), 2.5);
    EXPECT_DOUBLE_EQ(settings(4100, 100).convertToUsd(100), 100.0 / 4100.0);
    const auto zero = settings(0, 100);
    EXPECT_FALSE(zero.hasValidUsdToKhrRate());
    try {
        zero.convertToUsd(100);
        // Reached only if nothing was thrown. Without it the test would pass silently, because the
        // message check sits in the handler.
        FAIL() << "expected a failure";
    } catch (const std::logic_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Invalid USD→KHR rate: 0.0"));
    }
    EXPECT_THROW(settings(std::nan(""), 100).convertToUsd(1), std::logic_error);
}

// An absent field takes its default, and so does a null one or a currency name that is not matched
// exactly, case included. Here "thb" falls back to khr, while "khr" replaces the usd default of
// the price input currency.
TEST(CurrencySettingsEntity, ReadsDefaultsAndExactCurrencyNames) {
    EXPECT_EQ(currencySettingsFromJson(Json::object()), CurrencySettingsEntity{});
    EXPECT_EQ(currencySettingsFromJson(Json::parse(R"({"usdToKhrRate": 4000})")),
              CurrencySettingsEntity{}.copyWith({.usdToKhrRate = 4000.0}));
    const auto read = currencySettingsFromJson(Json::parse(
        R"({"secondaryCurrency": "thb", "baseCurrency": "USD", "priceInputCurrency": "khr", "khrEnabled": null,
            "lastRateUpdateAt": "not a date"})"));
    EXPECT_EQ(read.secondaryCurrency, SupportedCurrency::khr);
    EXPECT_EQ(read.baseCurrency, SupportedCurrency::usd);
    EXPECT_EQ(read.priceInputCurrency, SupportedCurrency::khr);
    EXPECT_TRUE(read.khrEnabled);
    // A string that is no date counts as no date, whereas a number in the same field fails the
    // read.
    EXPECT_FALSE(read.lastRateUpdateAt);
    EXPECT_EQ(currencySettingsFromJson(Json::parse(R"({"baseCurrency": 1})")).baseCurrency, SupportedCurrency::usd);
}

// Present values of the wrong kind are not replaced by defaults. Even 100.0 is refused for the
// whole-number step, though the rate accepts a plain integer such as 4000.
TEST(CurrencySettingsEntity, WrongJsonTypesFailTheRead) {
    for (const char *json : {R"({"khrEnabled": "yes"})", R"({"khrRoundingStep": 100.0})", R"({"usdToKhrRate": "4100"})",
                             R"({"autoUpdateIntervalHours": "24"})", R"({"lastRateUpdateAt": 5})"})
        EXPECT_THROW(currencySettingsFromJson(Json::parse(json)), JsonReadError) << json;
}

TEST(CurrencySettingsEntity, JsonRoundTrip) {
    const Json defaults = toJson(CurrencySettingsEntity{});
    // The optional update time is left out when unset rather than written as null, so defaults
    // have 11 keys and a dated value has 12.
    EXPECT_EQ(defaults.size(), 11u);
    EXPECT_FALSE(defaults.contains("lastRateUpdateAt"));
    EXPECT_EQ(json::dump(defaults),
              R"({"baseCurrency":"usd","khrEnabled":true,"thbEnabled":false,"usdToKhrRate":4100.0,"usdToThbRate":35.5,)"
              R"("autoUpdateRates":false,"autoUpdateIntervalHours":24,"showDualCurrency":true,"secondaryCurrency":"khr",)"
              R"("khrRoundingStep":100,"priceInputCurrency":"usd"})");

    // Uses values that differ from the defaults, so a field lost on the way would show up as its
    // default. Step 0 matters most, since it must not be taken for an absent step.
    const auto changed = CurrencySettingsEntity{}.copyWith(
        {.baseCurrency = SupportedCurrency::khr, .usdToKhrRate = 4050.5,
         .lastRateUpdateAt = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6, 7), Qt::UTC), .khrRoundingStep = 0});
    const Json written = toJson(changed);
    EXPECT_EQ(written.size(), 12u);
    EXPECT_EQ(written["lastRateUpdateAt"], "2024-02-03T04:05:06.007Z");
    EXPECT_EQ(currencySettingsFromJson(written), changed);
}

TEST(CurrencyRecords, ConstantsAndJsonForms) {
    EXPECT_EQ(currencyCode(SupportedCurrency::khr), "KHR");
    EXPECT_EQ(currencySymbol(SupportedCurrency::usd), "$");
    EXPECT_EQ(currencyDecimals(SupportedCurrency::khr), 0);

    const QDateTime at(QDate(2024, 6, 1), QTime(9, 30), Qt::UTC);
    const ExchangeRateEntity rate{SupportedCurrency::usd, SupportedCurrency::khr, 4100.0, true, at};
    EXPECT_EQ(json::dump(toJson(rate)),
              R"({"from":"usd","to":"khr","rate":4100.0,"isManual":true,"effectiveAt":"2024-06-01T09:30:00.000Z"})");
    EXPECT_EQ(exchangeRateFromJson(toJson(rate)), rate);

    CurrencyAuditLogEntry entry{"a1", SupportedCurrency::khr, 4100.0, 4050.0, true, "u1", at, std::nullopt};
    EXPECT_FALSE(toJson(entry).contains("notes"));
    EXPECT_EQ(currencyAuditLogEntryFromJson(toJson(entry)), entry);
    entry.notes = QStringLiteral("market");
    EXPECT_EQ(toJson(entry)["notes"], "market");
    EXPECT_EQ(currencyAuditLogEntryFromJson(toJson(entry)), entry);
    // Unlike the settings, an audit entry has required fields, so an object with only an id is
    // refused.
    EXPECT_THROW(currencyAuditLogEntryFromJson(Json::parse(R"({"id": "a"})")), JsonReadError);
}

} // namespace
