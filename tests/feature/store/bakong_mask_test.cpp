// The masked form of a Bakong account id.
#include "feature/store/presentation/bakong_accounts_card.h"

#include <gtest/gtest.h>

namespace bakong_mask_test {

// Runs the mask over a table of ids: once outer blanks are trimmed, six characters or fewer give
// six bullets, while the seven of "ABCDEFG" keep the first two and last three.
TEST(MaskAccountId, ShortIdsAreSixBulletsLongerOnesKeepTheirEnds) {
    const struct {
        const char *id;
        const char *masked;
    } cases[] = {
        {"", "••••••"},          {"abc", "••••••"},          {"  ABCDEF  ", "••••••"},
        {"ABCDEFG", "AB••••EFG"}, {" 12345678 ", "12••••678"}, {"sokha_chan@aclb", "so••••clb"},
    };
    for (const auto &c : cases) EXPECT_EQ(store::maskAccountId(QString::fromUtf8(c.id)), QString::fromUtf8(c.masked)) << c.id;
}

} // namespace bakong_mask_test
