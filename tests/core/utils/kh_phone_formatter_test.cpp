#include "core/utils/kh_phone_formatter.h"

#include <gtest/gtest.h>

namespace {

struct PhoneCase {
    const char *input;
    const char *expected;
};

class KhPhoneFormatterTest : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(KhPhoneFormatterTest, ForDisplay) {
    EXPECT_EQ(KhPhoneFormatter::forDisplay(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected))
        << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KhPhoneFormatterTest,
    ::testing::Values(
        // country code in its spellings
        PhoneCase{"+855 10 000 000", "010 000 000"}, PhoneCase{"00855 10 000 000", "010 000 000"},
        PhoneCase{"855 10 000 000", "010 000 000"}, PhoneCase{"8550 10 000 000", "010 000 000"},
        PhoneCase{"(855) 12-345-678", "012 345 678"},
        // local forms
        PhoneCase{"012345678", "012 345 678"}, PhoneCase{"0123456789", "012 345 6789"},
        PhoneCase{"12345678", "012 345 678"}, PhoneCase{"0 855 10 000 000", "085510000000"},
        PhoneCase{"12345", "012345"},
        // several numbers
        PhoneCase{"+855 10 000 000, 012345678", "010 000 000 / 012 345 678"},
        PhoneCase{"012345678/ 0123456789", "012 345 678 / 012 345 6789"},
        PhoneCase{"012345678, office", "012 345 678 / office"}, PhoneCase{"012345678 / , ", "012 345 678"},
        // no digits
        PhoneCase{"  call me  ", "call me"}, PhoneCase{"០១២៣៤៥៦៧៨", "០១២៣៤៥៦៧៨"}, PhoneCase{"   ", ""},
        PhoneCase{"", ""}));

} // namespace
