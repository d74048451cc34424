#include "core/utils/money_formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct NumberCase {
    double value;
    int decimals;
    const char *expected;
};

class FormatNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumberTest, RoundsTiesAwayFromZeroAndGroups) {
    const auto &c = GetParam();
    EXPECT_EQ(MoneyFormatter::formatNumber(c.value, c.decimals), QString::fromUtf8(c.expected))
        << c.value << " at " << c.decimals;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatNumberTest,
    ::testing::Values(NumberCase{0.125, 2, "0.13"}, NumberCase{-0.125, 2, "-0.13"}, NumberCase{2.5, 0, "3"},
                      NumberCase{-2.5, 0, "-3"}, NumberCase{3.5, 0, "4"}, NumberCase{0.5, 0, "1"},
                      // binary doubles just below the tie
                      NumberCase{1.005, 2, "1.01"}, NumberCase{1.15 * 3, 1, "3.5"}, NumberCase{0.1 + 0.2, 2, "0.30"},
                      NumberCase{1234567.891, 2, "1,234,567.89"}, NumberCase{999.995, 2, "1,000.00"},
                      NumberCase{999999.5, 0, "1,000,000"}, NumberCase{123, 0, "123"}, NumberCase{1234, 0, "1,234"},
                      NumberCase{1.5, 3, "1.500"}, NumberCase{12.3456, -1, "12"},
                      NumberCase{0.0, 2, "0.00"}, NumberCase{-0.0, 2, "0.00"}, NumberCase{-0.001, 2, "0.00"},
                      NumberCase{0.0001, 3, "0.000"}, NumberCase{0.0005, 3, "0.001"},
                      NumberCase{1e15, 0, "1,000,000,000,000,000"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
                      NumberCase{-std::numeric_limits<double>::infinity(), 2, "-Infinity"}));

struct MoneyCase {
    double value;
    int step; // riel only
    const char *expected;
};

class FormatUsdTest : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(FormatUsdTest, DollarSignAfterMinus) {
    EXPECT_EQ(MoneyFormatter::formatUsd(GetParam().value), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, FormatUsdTest,
                         ::testing::Values(MoneyCase{1234.5, 0, "$1,234.50"}, MoneyCase{0, 0, "$0.00"},
                                           MoneyCase{-1234.5, 0, "-$1,234.50"}, MoneyCase{1.005, 0, "$1.01"},
                                           MoneyCase{-0.004, 0, "$0.00"}));

class FormatRielTest : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(FormatRielTest, RoundsToTheStep) {
    const auto &c = GetParam();
    EXPECT_EQ(MoneyFormatter::formatRiel(c.value, c.step), QString::fromUtf8(c.expected)) << c.value << " step " << c.step;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatRielTest,
                         ::testing::Values(MoneyCase{4150, 100, "៛4,200"}, MoneyCase{4149, 100, "៛4,100"},
                                           MoneyCase{4250, 100, "៛4,300"}, MoneyCase{-4150, 100, "-៛4,200"},
                                           MoneyCase{4150, 500, "៛4,000"}, MoneyCase{4250, 500, "៛4,500"},
                                           MoneyCase{1234567, 1000, "៛1,235,000"}, MoneyCase{4150.5, 1, "៛4,151"},
                                           MoneyCase{4150, 0, "៛4,150"}, MoneyCase{-40, 100, "៛0"},
                                           MoneyCase{1.0375 * 4000, 100, "៛4,200"}));

TEST(FormatRiel, DefaultStepIsOneHundred) {
    EXPECT_EQ(MoneyFormatter::formatRiel(4150), QStringLiteral("៛4,200"));
}

} // namespace

namespace {

// The one rounding rule of amounts, as a value: the double nearest the rounded decimal.
struct RoundCase {
    double value;
    int decimals;
    double expected;
};

class RoundToTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToTest, TiesAwayFromZeroAtFifteenDigits) {
    const auto &c = GetParam();
    const double rounded = MoneyFormatter::roundTo(c.value, c.decimals);
    EXPECT_EQ(rounded, c.expected) << c.value << " at " << c.decimals;
    EXPECT_FALSE(rounded == 0 && std::signbit(rounded)) << "negative zero";
    // Formatting the rounded value gives the same digits as formatting the value itself.
    EXPECT_EQ(MoneyFormatter::formatNumber(rounded, c.decimals), MoneyFormatter::formatNumber(c.value, c.decimals));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundToTest,
    ::testing::Values(RoundCase{2.925, 2, 2.93}, RoundCase{3.45 - 0.345, 2, 3.11}, RoundCase{1.15 * 3, 2, 3.45},
                      RoundCase{1.005, 2, 1.01}, RoundCase{-0.125, 2, -0.13}, RoundCase{-0.004, 2, 0.0},
                      RoundCase{0.1 + 0.2, 2, 0.3}, RoundCase{2043.5, 0, 2044.0}, RoundCase{-2.5, 0, -3.0},
                      RoundCase{999.995, 2, 1000.0}, RoundCase{1234567.891, 2, 1234567.89}, RoundCase{7.0, 2, 7.0}));

TEST(RoundTo, NonFiniteValuesPassAndStepsRoundTheQuotient) {
    EXPECT_TRUE(std::isnan(MoneyFormatter::roundToCents(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(MoneyFormatter::roundToCents(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(MoneyFormatter::roundToCents(1e308 * 10), std::numeric_limits<double>::infinity());
    EXPECT_EQ(MoneyFormatter::roundToStep(1435, 10), 1440.0);
    EXPECT_EQ(MoneyFormatter::roundToStep(-2550, 100), -2600.0);
    EXPECT_EQ(MoneyFormatter::roundToStep(0.35 * 4100, 10), 1440.0);
    EXPECT_EQ(MoneyFormatter::roundToStep(4150.4, 0), 4150.4);  // no step, no rounding
    EXPECT_EQ(MoneyFormatter::roundToStep(-40, 100), 0.0);
}

} // namespace
