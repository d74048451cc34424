/*
 * Feeds typed texts to readTypedNumber under different field rules and checks value and message
 * together. There are three outcomes: a number without a message, a message without a number, and
 * neither when the text is blank. The table runs in English through its fixture. The last test
 * switches the shared Localization instance to Khmer and puts English back before it checks
 * anything.
 */
#include "core/utils/typed_number.h"

#include "support/shipped_texts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// No value together with an empty error is the blank field, which is not a mistake; no value with
// a text is a refusal.
struct TypedCase {
    const char *typed;
    TypedNumberRule rule;
    std::optional<double> value;
    const char *error;  // "" when the text reads
};

// The defaults allow at most two decimals and no minus, as the rows for "3.505" and "-5" show.
constexpr TypedNumberRule kMoney{};
constexpr TypedNumberRule kSigned{.allowNegative = true};
constexpr TypedNumberRule kWhole{.decimals = 0};
// Amounts are divided by 4100 and rounded to the cent: 14,000 is 3.4146, read as 3.41, and 12,345
// is 3.0110, read as 3.01. 20 riel is 0.0049 and reads as 0, which is still a value and not an
// error.
constexpr TypedNumberRule kRiel{.riel = true, .rielPerDollar = 4100.0};
// Both bounds belong to the range: 1 and 65535 read, 0 and 65536 are refused.
constexpr TypedNumberRule kPort{.decimals = 0, .minimum = 1, .maximum = 65535};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time beside the one that comes through the fixture base.
class TypedNumberTable : public testing_support::ShippedEnglishTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNumberTable, ReadsOneWayInEveryField) {
    const auto &c = GetParam();
    const TypedNumber read = readTypedNumber(QString::fromUtf8(c.typed), c.rule);
    // An absent error is turned into an empty string, so it can be compared with the "" of rows
    // that read.
    EXPECT_EQ(read.error.value_or(QString()), QString::fromUtf8(c.error));
    // ASSERT ends the test on a mismatch, so both values are known to be present when they are
    // dereferenced below.
    ASSERT_EQ(read.value.has_value(), c.value.has_value());
    if (read.value) EXPECT_DOUBLE_EQ(*read.value, *c.value);
}

// Some rows fix which message wins. "-0" is refused for its sign although its value is not below
// 0, and "-80" in the port field names that field's minimum of 1. In "1.250,5" the comma follows
// the decimal point, so the text is no number at all instead of a grouping mistake. Thirteen
// digits before the point still read with their cents, while fourteen are too large.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedNumberTable,
    ::testing::Values(
        TypedCase{"3.50", kMoney, 3.5, ""}, TypedCase{"3.", kMoney, 3.0, ""}, TypedCase{".5", kMoney, 0.5, ""},
        TypedCase{"  12 ", kMoney, 12.0, ""}, TypedCase{"", kMoney, std::nullopt, ""},
        TypedCase{"   ", kMoney, std::nullopt, ""},
        // "," groups thousands in every language, "." is the decimal point.
        TypedCase{"1,250", kMoney, 1250.0, ""}, TypedCase{"1,234,567.89", kMoney, 1234567.89, ""},
        TypedCase{"1,25", kMoney, std::nullopt, "Use “,” only between groups of three digits, like 1,250"},
        TypedCase{"12,50.5", kMoney, std::nullopt, "Use “,” only between groups of three digits, like 1,250"},
        TypedCase{"1234,567", kMoney, std::nullopt, "Use “,” only between groups of three digits, like 1,250"},
        TypedCase{",500", kMoney, std::nullopt, "Use “,” only between groups of three digits, like 1,250"},
        TypedCase{"1.250,5", kMoney, std::nullopt, "Enter a number, like 1,250.50"},
        // Khmer digits read as the same number.
        TypedCase{"១,២៥០.៥", kMoney, 1250.5, ""},
        // Letters, two points and stray signs are errors, never another number.
        TypedCase{"abc3.5", kMoney, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{"ab-5c", kWhole, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{"3.5.1", kMoney, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{"5-", kSigned, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{"1 000", kMoney, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{"inf", kMoney, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{"1e3", kMoney, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{".", kMoney, std::nullopt, "Enter a number, like 1,250.50"},
        // The minus is kept where the field takes it and refused where it does not.
        TypedCase{"-5", kMoney, std::nullopt, "Enter 0 or more"}, TypedCase{"-5", kSigned, -5.0, ""},
        TypedCase{"-1,250.75", kSigned, -1250.75, ""}, TypedCase{"-", kSigned, std::nullopt, "Enter a number, like 1,250.50"},
        TypedCase{"-0", kMoney, std::nullopt, "Enter 0 or more"},
        TypedCase{"3.505", kMoney, std::nullopt, "Use at most 2 decimal places"},
        TypedCase{"2.5", kWhole, std::nullopt, "Enter a whole number"}, TypedCase{"1,200", kWhole, 1200.0, ""},
        TypedCase{"12345678901234", kMoney, std::nullopt, "This number is too large"},
        TypedCase{"1234567890123.99", kMoney, 1234567890123.99, ""},
        // Riel becomes dollars rounded to the cent as it is read.
        TypedCase{"14,000", kRiel, 3.41, ""}, TypedCase{"12,345", kRiel, 3.01, ""},
        TypedCase{"41000", kRiel, 10.0, ""}, TypedCase{"20", kRiel, 0.0, ""},
        TypedCase{"14000.5", kRiel, std::nullopt, "Enter a whole number"},
        TypedCase{"14000", TypedNumberRule{.riel = true, .rielPerDollar = 0.0}, std::nullopt,
                  "Set a USD → KHR exchange rate to type riel"},
        // Bounds refuse what lies outside them in words; the bounds themselves are taken.
        TypedCase{"1", kPort, 1.0, ""}, TypedCase{"65,535", kPort, 65535.0, ""},
        TypedCase{"0", kPort, std::nullopt, "Enter 1 or more"}, TypedCase{"-80", kPort, std::nullopt, "Enter 1 or more"},
        TypedCase{"65536", kPort, std::nullopt, "Enter 65535 or less"},
        TypedCase{"80.5", kPort, std::nullopt, "Enter a whole number"},
        TypedCase{"-2.5", TypedNumberRule{.allowNegative = true, .minimum = -2.25}, std::nullopt, "Enter -2.25 or more"}));

TEST(TypedNumberWording, TheMessageIsInTheInterfaceLanguage) {
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    // No rule is passed, so the default one refuses the minus. The message is already made as
    // Khmer text here and stays so after the language changes back.
    const auto read = readTypedNumber(QStringLiteral("-5"));
    // Restored before the first expectation, so the shared instance is back to English whatever
    // the checks find.
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(read.error, QStringLiteral("សូមបញ្ចូល 0 ឬច្រើនជាងនេះ"));
    // Khmer users type the same separators.
    EXPECT_EQ(readTypedNumber(QStringLiteral("1,250.5")).value, 1250.5);
}

} // namespace
