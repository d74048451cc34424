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
