/*
 * Two tables of inputs for the sign-in identifier and the password checks. Both validators take an
 * optional text and return an optional message, where none means valid, so one case type serves
 * both and a new case is just one more row.
 */
#include "core/utils/validators.h"

#include <gtest/gtest.h>

namespace {

struct ValidatorCase {
    std::optional<QString> value;
    std::optional<QString> expected; // none: valid
};

// googletest finds this function through the namespace of ValidatorCase and uses it to show the
// parameter. A missing value prints as none without quotes, which keeps it apart from an empty
// text, printed as "".
void PrintTo(const ValidatorCase &c, std::ostream *os) {
    *os << (c.value ? '"' + c.value->toStdString() + '"' : std::string("none"));
}

// Missing and empty input ask for an identifier, while input that is present but malformed gets
// the second message.
const QString kEnterIdentifier = QStringLiteral("Please enter your email or phone number");
const QString kBadIdentifier = QStringLiteral("Please enter a valid email or phone number");

class ValidateIdentifierTest : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(ValidateIdentifierTest, Message) {
    EXPECT_EQ(Validators::validateIdentifier(GetParam().value), GetParam().expected);
}

// A last domain part of four letters passes and one of six does not. Phone numbers need 10 to 15
// digits, with a leading plus outside the count: "+123456789" has only 9. Spaces are not stripped.
// The rows ending in a line break require the whole text to match, since a plain $ in a regular
// expression also matches just before a final line break.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateIdentifierTest,
    ::testing::Values(ValidatorCase{std::nullopt, kEnterIdentifier}, ValidatorCase{QString(), kEnterIdentifier},
                      ValidatorCase{QStringLiteral("user@example.com"), std::nullopt},
                      ValidatorCase{QStringLiteral("first.last-x_1@mail.example.co"), std::nullopt},
                      ValidatorCase{QStringLiteral("user@example.info"), std::nullopt},
                      ValidatorCase{QStringLiteral("user@example.museum"), kBadIdentifier},
                      ValidatorCase{QStringLiteral("user@example"), kBadIdentifier},
                      ValidatorCase{QStringLiteral(" user@example.com"), kBadIdentifier},
                      ValidatorCase{QStringLiteral("user@example.com\n"), kBadIdentifier},
                      // word characters are ASCII ones
                      ValidatorCase{QStringLiteral("josé@example.com"), kBadIdentifier},
                      ValidatorCase{QStringLiteral("+1234567890"), std::nullopt},
                      ValidatorCase{QStringLiteral("0123456789"), std::nullopt},
                      ValidatorCase{QStringLiteral("123456789012345"), std::nullopt},
                      ValidatorCase{QStringLiteral("+123456789"), kBadIdentifier},
                      ValidatorCase{QStringLiteral("1234567890123456"), kBadIdentifier},
                      ValidatorCase{QStringLiteral("+855 12 345 678"), kBadIdentifier},
                      ValidatorCase{QStringLiteral("0123456789\n"), kBadIdentifier}));

class ValidatePasswordTest : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(ValidatePasswordTest, FirstFailingRule) {
    EXPECT_EQ(Validators::validatePassword(GetParam().value), GetParam().expected);
}

// Seven hyphens break the length, letter and number rules at once, yet only the length is
// reported; the later failing rows break one rule each. An accented capital does not count as
// uppercase, and hyphen and space do not count as special characters, while !, " and | do.
// "Abcdef1|" is exactly 8 long and passes, as does the emoji row with 4 + 2 x 2 = 8 units.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidatePasswordTest,
    ::testing::Values(
        ValidatorCase{std::nullopt, QStringLiteral("Please enter a password")},
        ValidatorCase{QString(), QStringLiteral("Please enter a password")},
        ValidatorCase{QStringLiteral("-------"), QStringLiteral("Password must be at least 8 characters")},
        ValidatorCase{QStringLiteral("abcdefg1!"), QStringLiteral("Password must contain at least one uppercase letter")},
        ValidatorCase{QStringLiteral("Ébcdefg1!"), QStringLiteral("Password must contain at least one uppercase letter")},
        ValidatorCase{QStringLiteral("ABCDEFG1!"), QStringLiteral("Password must contain at least one lowercase letter")},
        ValidatorCase{QStringLiteral("Abcdefgh!"), QStringLiteral("Password must contain at least one number")},
        ValidatorCase{QStringLiteral("Abcdefg1-"), QStringLiteral("Password must contain at least one special character")},
        ValidatorCase{QStringLiteral("Abcdefg1 "), QStringLiteral("Password must contain at least one special character")},
        ValidatorCase{QStringLiteral("Abcdefg1!"), std::nullopt}, ValidatorCase{QStringLiteral("Abcdef1\""), std::nullopt},
        ValidatorCase{QStringLiteral("Abcdef1|"), std::nullopt},
        // length counts UTF-16 units: two emoji are four
        ValidatorCase{QStringLiteral("Aa1!😀😀"), std::nullopt}));

} // namespace
