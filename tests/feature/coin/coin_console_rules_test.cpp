// The console's own rules: the configuration body merged into the loaded sections, the fields' number
// texts and the typed text they refuse, score bands, the flow bar of an empty month, tile ratios,
// store ids for paths, and the customer card's transaction texts.
#include "feature/coin/presentation/admin_coin_parts.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "feature/coin/presentation/coin_sellers_tab.h"
#include "feature/coin/presentation/customer_coins_card.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace coin_console_rules_test {

using namespace coin;

// Holds the eight values the form shows plus three it does not: expiry_days, velocity_window_min
// and min_cashout, one in each section. The save tests rely on those three to see that unknown
// keys survive.
CoinConfig loadedConfig() {
    CoinConfig config;
    config.economy = Json::parse(R"({"earn_rate_per_dollar": 10, "redeem_rate": 100, "first_purchase_bonus": 50,
        "referral_bonus": 25, "min_order_value_to_earn": 1.5, "expiry_days": 365})");
    config.fraud = Json::parse(R"({"daily_earn_cap": 5000, "velocity_window_min": 10})");
    config.seller = Json::parse(R"({"withdrawal_fee_pct": 0.07, "sale_earn_rate_per_dollar": 2, "min_cashout": 1000})");
    return config;
}

// The texts follow the order of coinConfigFields(), and the tests below address fields by that
// position: 0 is the earn rate, 1 the redeem rate, 3 the referral bonus, 4 the daily cap, 5 the
// fee and 6 the minimum order value.
QList<QString> shownTexts(const CoinConfig &config) {
    QList<QString> texts;
    for (const auto &field : coinConfigFields()) texts << coinConfigFieldText(config, field);
    return texts;
}

TEST(CoinConfigForm, FieldsShowTheirNumbersAndTheFeeAsAPercentage) {
    const auto texts = shownTexts(loadedConfig());
    // The fee is stored as the fraction 0.07 and shown as 7; the other numbers appear as they are
    // stored.
    EXPECT_EQ(texts, (QList<QString>{"10", "100", "50", "25", "5000", "7", "1.5", "2"}));

    CoinConfig bare;  // nothing stored: every field shows 0
    bare.economy = Json::object();
    bare.fraud = Json::object();
    // The fee is the one value given here, so it shows 5 while the other seven fall back to 0.
    bare.seller = Json::parse(R"({"withdrawal_fee_pct": 0.05})");
    EXPECT_EQ(shownTexts(bare), (QList<QString>{"0", "0", "0", "0", "0", "5", "0", "0"}));
}

TEST(CoinConfigForm, SavingMergesEditsIntoTheLoadedSections) {
    const CoinConfig config = loadedConfig();
    // Passed below both as the current texts and as the texts first shown; a field counts as
    // untouched when the two agree.
    const auto filled = shownTexts(config);

    // Untouched: the write sends back exactly what was loaded, the fee's fraction unchanged.
    EXPECT_EQ(*coinConfigSaveBody(config, filled, filled),
              Json::parse(R"({"economy": {"earn_rate_per_dollar": 10, "redeem_rate": 100, "first_purchase_bonus": 50,
                  "referral_bonus": 25, "min_order_value_to_earn": 1.5, "expiry_days": 365},
                  "fraud": {"daily_earn_cap": 5000, "velocity_window_min": 10},
                  "seller": {"withdrawal_fee_pct": 0.07, "sale_earn_rate_per_dollar": 2, "min_cashout": 1000}})"));
    // Compares the written digits, so a fraction that had drifted on its way through the
    // percentage, such as 0.07000000000000001, would be noticed.
    EXPECT_EQ((*coinConfigSaveBody(config, filled, filled))["seller"]["withdrawal_fee_pct"].dump(), "0.07");

    // Edits: a whole number stays whole, a typed fee goes as its fraction, a cleared or unreadable
    // field drops its key; keys the console does not show survive.
    auto edited = filled;
    // The blanks around the number are ignored, so this is sent as 12.
    edited[0] = QStringLiteral(" 12 ");
    edited[3] = QString();
    edited[4] = QStringLiteral("abc");
    edited[5] = QStringLiteral("2.5");
    const Json body = *coinConfigSaveBody(config, edited, filled);
    EXPECT_EQ(body["economy"]["earn_rate_per_dollar"], 12);
    // Checked separately because the JSON library treats 12 and 12.0 as equal, so the comparison
    // above would accept either.
    EXPECT_TRUE(body["economy"]["earn_rate_per_dollar"].is_number_integer());
    EXPECT_FALSE(body["economy"].contains("referral_bonus"));
    EXPECT_EQ(body["economy"]["expiry_days"], 365);
    // "abc" took the place of the daily cap, so that key is gone and only the unseen one is left
    // in its section.
    EXPECT_EQ(body["fraud"], Json::parse(R"({"velocity_window_min": 10})"));
    EXPECT_DOUBLE_EQ(body["seller"]["withdrawal_fee_pct"].get<double>(), 0.025);
    EXPECT_EQ(body["seller"]["min_cashout"], 1000);

    // Every field cleared: only the unseen keys remain, in three sections.
    const QList<QString> cleared(filled.size());
    // `cleared` holds one empty text for each field. Sections stay in the body even when the form
    // has nothing to add to them.
    EXPECT_EQ(*coinConfigSaveBody(config, cleared, filled),
              Json::parse(R"({"economy": {"expiry_days": 365}, "fraud": {"velocity_window_min": 10},
                  "seller": {"min_cashout": 1000}})"));
}

TEST(CoinConfigForm, TypedTextIsReadWholeOrRefusedInWords) {
    const CoinConfig config = loadedConfig();
    const auto filled = shownTexts(config);
    const auto &fields = coinConfigFields();
    // `field` is a position in coinConfigFields(). The rows mark the edges: "1,000" passes but
    // "1,00" is wrongly grouped; the redeem rate takes four decimals and not five; the fee takes
    // 2.5 but not 2.555; the last row is 12 in Khmer digits.
    const struct {
        int field;
        const char *typed;
        bool refused;
        const char *sent;  // the key's value on the wire when not refused
    } cases[] = {{4, "1,000", false, "1000"},   {4, "-5", true, ""},      {4, "5o0", true, ""},
                 {4, "1,00", true, ""},         {1, "0.0125", false, "0.0125"}, {1, "0.00125", true, ""},
                 {5, "2.5", false, "0.025"},    {5, "2.555", true, ""},   {6, "12.50", false, "12.5"},
                 {0, "\u17e1\u17e2", false, "12"}};
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(coinConfigTextError(typed, fields[c.field]).has_value(), c.refused);
        // Refused texts stop here, since saving one would just drop its key, as the previous test
        // shows for "abc".
        if (c.refused) continue;
        auto edited = filled;
        edited[c.field] = typed;
        const Json body = *coinConfigSaveBody(config, edited, filled);
        // Compared as written JSON, so "12.50" must come out as 12.5 and "1,000" as a whole 1000,
        // not 1000.0.
        EXPECT_EQ(body[fields[c.field].section][fields[c.field].key].dump(), c.sent);
    }
    EXPECT_FALSE(coinConfigTextError(QString(), fields[0]));  // cleared: the key goes, as before
}

TEST(CoinConsoleRules, ScoresFallIntoBands) {
    // Both sides of each limit are listed: 30 is still normal and 31 is review, 70 is still review
    // and 71 is block.
    const std::pair<qint64, const char *> cases[] = {{0, "normal"}, {30, "normal"}, {31, "review"},
                                                     {70, "review"}, {71, "block"}, {100, "block"}};
    for (const auto &[score, band] : cases) EXPECT_EQ(bandOfScore(score), QString::fromLatin1(band)) << score;
    // A band the console does not know gets the normal colour.
    EXPECT_EQ(bandColor(QStringLiteral("weird")), coin_colors::normal);
    EXPECT_NE(statusLabel(QStringLiteral("open")), statusLabel(QStringLiteral("pending")));
    EXPECT_EQ(statusColor(QStringLiteral("open")), coin_colors::orange);
    EXPECT_EQ(statusColor(QStringLiteral("cleared")), coin_colors::normal);
    EXPECT_EQ(statusColor(QStringLiteral("confirmed_fraud")), coin_colors::block);
    // Codes without words show as they came, never as another status.
    EXPECT_EQ(statusLabel(QStringLiteral("on_hold")), QStringLiteral("on_hold"));
    EXPECT_EQ(riskActionLabel(QStringLiteral("gift_card")), QStringLiteral("gift_card"));
    EXPECT_EQ(riskSignalLabel(QStringLiteral("geo_jump")), QStringLiteral("geo_jump"));
    EXPECT_EQ(cashoutActionLabel(QStringLiteral("hold")), QStringLiteral("hold"));
}

TEST(CoinConsoleRules, AnEmptyMonthDrawsTwoEmptyBars) {
    // With nothing credited or debited there is no total to divide by, so both fractions must be a
    // plain 0.
    FlowBar empty(0, 0);
    EXPECT_DOUBLE_EQ(empty.creditedFraction(), 0.0);
    EXPECT_DOUBLE_EQ(empty.debitedFraction(), 0.0);
    // Each side is its share of the sum: 300 of 400 is 0.75 and 100 of 400 is 0.25.
    FlowBar flow(300, 100);
    EXPECT_DOUBLE_EQ(flow.creditedFraction(), 0.75);
    EXPECT_DOUBLE_EQ(flow.debitedFraction(), 0.25);
    // The first amount is 8,589,934,592, far more than the expected result, so total() is not the
    // plain sum for amounts of this size.
    EXPECT_DOUBLE_EQ(FlowBar::total(qint64(4) << 31, 1), 2147483648.0);
}

TEST(CoinConsoleRules, TileRatioFollowsTheCellWidth) {
    // The lower edge belongs to the wider step: 149.9 gives 1.45 but 150 gives 1.7, and from 200
    // on the ratio stays at 1.85.
    const std::pair<double, double> cases[] = {{149.9, 1.45}, {150, 1.7}, {199.9, 1.7}, {200, 1.85}, {400, 1.85}};
    for (const auto &[width, ratio] : cases) EXPECT_DOUBLE_EQ(economyTileRatio(width), ratio) << width;
}

TEST(CoinConsoleRules, StoreIdsForPaths) {
    // Only the first id has 24 characters, all of them hexadecimal. The next two are one short and
    // one too long; the slash and the dots fail at the right length.
    const std::pair<const char *, bool> cases[] = {{"66a1b2c3d4e5f60718293a4b", true},   {"66a1b2c3d4e5f60718293a4", false},
                                                   {"66a1b2c3d4e5f60718293a4bc", false}, {"66a1b2c3d4e5f6071829/a4b", false},
                                                   {"66a1b2c3d4e5f607182..a4b", false},  {"", false}};
    for (const auto &[id, ok] : cases) EXPECT_EQ(isCoinStoreId(QString::fromLatin1(id)), ok) << id;
}

TEST(CoinConsoleRules, TransactionTexts) {
    // Zero takes the plus sign, and a negative amount is written with the minus sign U+2212, not
    // with a hyphen.
    EXPECT_EQ(coinTransactionAmount(0), QStringLiteral("+0"));
    EXPECT_EQ(coinTransactionAmount(1500), QStringLiteral("+1,500"));
    EXPECT_EQ(coinTransactionAmount(-1234), QStringLiteral("\u22121,234"));
    CoinTransaction tx;
    tx.type = QStringLiteral("seller_reward_bonus");
    // Without a note the type is shown with its underscores turned into blanks; once a note is
    // set, it replaces the type.
    EXPECT_EQ(coinTransactionLabel(tx), QStringLiteral("seller reward bonus"));
    tx.note = QStringLiteral("Birthday");
    EXPECT_EQ(coinTransactionLabel(tx), QStringLiteral("Birthday"));
}

} // namespace coin_console_rules_test
