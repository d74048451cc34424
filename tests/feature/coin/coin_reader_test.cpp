// The coin readers: defaults, wrong kinds failing the whole read, flags only for JSON true, the
// list shapes the repository accepts, and the effective seller policy.
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/coin/data/coin_json.h"
#include "feature/coin/domain/coin_repository.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace coin_reader_test {

using namespace coin;

// Json::parse throws on malformed text, so a slip in one of the literals below stops the test
// instead of being read as a missing value.
Json parsed(const char *text) { return Json::parse(text); }

TEST(CoinReaders, MissingAndNullValuesTakeTheirDefaults) {
    const auto balance = coinBalanceFromJson(parsed(R"({"balance": null})"));
    // Comparing with a default-built object covers its compared fields at once. The rate is
    // checked by its number as well, because equality alone would still hold if the default itself
    // changed.
    EXPECT_EQ(balance, CoinBalance{});
    EXPECT_EQ(balance.redeemRate, 100);
    EXPECT_EQ(coinPromotionFromJson(parsed(R"({"title": null, "type": null})")), CoinPromotion{});
    EXPECT_EQ(coinRiskEventFromJson(parsed("{}")), CoinRiskEvent{});
    const auto stats = coinEconomyStatsFromJson(parsed(R"({"flow_30d": {"credited": null}})"));
    EXPECT_EQ(stats, CoinEconomyStats{});
    const auto config = coinConfigFromJson(parsed(R"({"economy": null})"));
    // A null section is read as an empty object, so code that looks up keys in it needs no special
    // case.
    EXPECT_TRUE(config.economy->is_object() && config.economy->empty());
}

TEST(CoinReaders, ValuesAreReadByTheirRules) {
    const auto promotion = coinPromotionFromJson(parsed(R"({
        "_id": 7, "type": "bogo_coins", "product_id": 12345, "title": {"en": "Deal", "km": "ដីល"},
        "bogo_coins": 30.9, "stock_limit": 50, "stock_used": 3, "is_active": true,
        "starts_at": "2026-02-28T17:00:00Z", "ends_at": "not a date"})"));
    // Ids may arrive as numbers and are kept as text: 7 becomes "7", and the product id 12345
    // becomes "12345".
    EXPECT_EQ(promotion.id, "7");
    EXPECT_EQ(promotion.type, CoinPromotionType::bogoCoins);
    EXPECT_EQ(promotion.productId, QStringLiteral("12345"));
    EXPECT_EQ(promotion.titleKm, QStringLiteral("ដីល"));
    EXPECT_EQ(promotion.bogoCoins, 30);  // truncated
    EXPECT_EQ(promotion.stockLimit, 50);
    EXPECT_FALSE(promotion.perUserLimit.has_value());
    EXPECT_TRUE(promotion.isActive);
    ASSERT_TRUE(promotion.startsAt.has_value());
    EXPECT_EQ(promotion.startsAt->toUTC(), QDateTime(QDate(2026, 2, 28), QTime(17, 0), QTimeZone::utc()));
    // A text that is no date leaves the field empty and the rest of the promotion is still read.
    // This is milder than a wrong JSON kind, which fails the whole read.
    EXPECT_FALSE(promotion.endsAt.has_value());

    const auto activity = coinSellerActivityFromJson(parsed(R"({
        "rewards_today": {"coins": 40, "count": 2}, "cashouts_by_status": {"pending": {"count": 3}, "paid": null,
        "rejected": {}}, "flagged": true, "flag_reason": "Spam"})"));
    EXPECT_EQ(activity.rewardsTodayCoins, 40);
    // A null or empty entry keeps its row with a count of 0, and the rows stay in the order of the
    // answer: pending 3, paid 0, rejected 0.
    EXPECT_EQ(activity.cashoutsByStatus, (QList<QPair<QString, qint64>>{{"pending", 3}, {"paid", 0}, {"rejected", 0}}));
    EXPECT_TRUE(activity.flagged);
    EXPECT_EQ(activity.flagReason, QStringLiteral("Spam"));

    const auto view = customerCoinViewFromJson(parsed(R"({
        "customer": {"name": "Dara"}, "balance": {"coins": 250, "usd": 2.5, "khr": 10250},
        "recent": [{"_id": "t1", "type": "award", "amount": 20}, 5, "x"]})"));
    EXPECT_EQ(view.name, "Dara");
    EXPECT_EQ(view.coins, 250);
    ASSERT_EQ(view.recent.size(), 1);  // elements that are no objects are skipped
    EXPECT_EQ(view.recent.first().amount, 20);
}

TEST(CoinReaders, RedeemRateIsNeverZero) {
    const struct {
        const char *json;
        qint64 rate;
    } cases[] = {{R"({"redeem_rate": 0})", 100}, {R"({"redeem_rate": null})", 100}, {"{}", 100}, {R"({"redeem_rate": 250})", 250}};
    for (const auto &c : cases) EXPECT_EQ(coinBalanceFromJson(parsed(c.json)).redeemRate, c.rate) << c.json;
}

TEST(CoinReaders, OnlyJsonTrueIsAFlag) {
    for (const char *value : {"\"true\"", "1", "null", "false", "{}"}) {
        // The value is spliced into the object as raw JSON, so the first row becomes {"reversed":
        // "true"}, a string and not a flag. None of these values throws; each reads as false.
        const Json event = parsed((std::string(R"({"reversed": )") + value + "}").c_str());
        EXPECT_FALSE(coinRiskEventFromJson(event).reversed) << value;
        const Json promotion = parsed((std::string(R"({"is_active": )") + value + "}").c_str());
        EXPECT_FALSE(coinPromotionFromJson(promotion).isActive) << value;
    }
}

TEST(CoinReaders, AWrongKindFailsTheWholeRead) {
    const struct {
        const char *name;
        // Each read is wrapped in a function so that it runs inside EXPECT_THROW and not while the
        // table is being built.
        std::function<void()> read;
    } cases[] = {
        {"amount as text", [] { coinRiskEventFromJson(parsed(R"({"amount": "12"})")); }},
        {"signals as object", [] { coinRiskEventFromJson(parsed(R"({"signals": {}})")); }},
        {"title as text", [] { coinPromotionFromJson(parsed(R"({"title": "Deal"})")); }},
        {"cash amount as text", [] { coinCashoutFromJson(parsed(R"({"cash_amount": "1.5"})")); }},
        {"by_band as list", [] { coinFraudDashboardFromJson(parsed(R"({"by_band": []})")); }},
        {"count as text", [] { coinSellerActivityFromJson(parsed(R"({"cashouts_by_status": {"paid": {"count": "2"}}})")); }},
        {"cash-out entry as number", [] { coinSellerActivityFromJson(parsed(R"({"cashouts_by_status": {"paid": 2}})")); }},
        {"policy as list", [] { coinSellerPolicyViewFromJson(parsed(R"({"policy": []})")); }},
        {"economy as number", [] { coinConfigFromJson(parsed(R"({"economy": 3})")); }},
    };
    for (const auto &c : cases) EXPECT_THROW(c.read(), JsonReadError) << c.name;
    // Through the API client's conversion the failure is the unknown kind with the reader's text.
    try {
        // The conversion catches the reader's error and passes it on as UnknownException. The
        // message must still name the field, here amount, or a failed answer could not be traced
        // to its cause.
        ApiClient::convertData<CoinRiskEvent>(parsed(R"({"amount": "12"})"), &coinRiskEventFromJson);
        ADD_FAILURE() << "no failure";
    } catch (const UnknownException &e) {
        EXPECT_TRUE(e.message.contains("amount")) << e.message.toStdString();
    }
}

TEST(CoinReaders, PromotionAmountIsTheFirstPresentOfTheThree) {
    const struct {
        const char *json;
        qint64 amount;
    } cases[] = {{R"({"type": "bonus_coins", "bonus_coins": 30})", 30},
                 {R"({"type": "fixed_coin_price", "bonus_coins": 30})", 30},
                 {R"({"type": "bonus_coins", "coin_price": 20, "bonus_coins": 30})", 20},
                 {R"({"type": "bogo_coins"})", 0}};
    // The type plays no part in choosing the amount. A fixed price promotion holding just a bonus
    // of 30 gives 30, a bonus promotion with a price of 20 and a bonus of 30 gives 20, and with no
    // amount at all the result is 0.
    for (const auto &c : cases) EXPECT_EQ(coinPromotionFromJson(parsed(c.json)).coinAmount(), c.amount) << c.json;
    // A type the reader does not know falls back to the fixed price instead of failing the read.
    EXPECT_EQ(coinPromotionFromJson(parsed(R"({"type": "percent"})")).type, CoinPromotionType::fixedCoinPrice);
    EXPECT_FALSE(coinPromotionFromJson(parsed("{}")).productId.has_value());
    EXPECT_EQ(toString(CoinPromotionType::bonusCoins), "CoinPromotionType.bonusCoins");
    EXPECT_EQ(coinPromotionLabelKey(CoinPromotionType::bogoCoins), "coin.promotion_type.bogo_coins");
}

TEST(CoinReaders, EffectivePolicyLooksInThePolicyThenTheDefaults) {
    const auto both = coinSellerPolicyViewFromJson(parsed(R"({
        "defaults": {"daily_reward_limit": 500, "max_active_promotions": 4},
        "policy": {"daily_reward_limit": null, "max_active_promotions": 2, "flagged": true}})"));
    // A null in the policy counts as not set, so the default of 500 applies, while a real value
    // wins: 2 from the policy over 4 from the defaults. A limit found in neither is 0, and
    // withdrawals missing from both are enabled.
    EXPECT_EQ(both.dailyRewardLimit(), 500);
    EXPECT_EQ(both.weeklyRewardLimit(), 0);
    EXPECT_EQ(both.maxActivePromotions(), 2);
    EXPECT_TRUE(both.withdrawalEnabled());
    EXPECT_TRUE(both.flagged());
    EXPECT_EQ(both.flagReason(), "");

    const auto defaultsOnly = coinSellerPolicyViewFromJson(parsed(R"({
        "defaults": {"daily_reward_limit": 300, "withdrawal_enabled": false, "flagged": true, "flag_reason": "x"}})"));
    // A missing policy stays an empty optional and is not turned into an empty object, so a store
    // without its own policy can be told from one whose policy is blank.
    EXPECT_FALSE(defaultsOnly.policy.has_value());
    EXPECT_EQ(defaultsOnly.dailyRewardLimit(), 300);
    EXPECT_FALSE(defaultsOnly.withdrawalEnabled());
    EXPECT_FALSE(defaultsOnly.flagged());  // the policy only
    EXPECT_EQ(defaultsOnly.flagReason(), "");

    const auto wrong = coinSellerPolicyViewFromJson(parsed(R"({"policy": {"weekly_reward_limit": "9", "withdrawal_enabled": 1}})"));
    // Values inside the policy are checked when they are asked for, so this answer is read without
    // failing and the accessors throw. A policy that is itself of the wrong kind fails earlier,
    // during the read.
    EXPECT_THROW(wrong.weeklyRewardLimit(), JsonReadError);
    EXPECT_THROW(wrong.withdrawalEnabled(), JsonReadError);
}

TEST(CoinReaders, AnswerTextsOfMapAnswers) {
    const JsonValue answer = parsed(R"({"new_balance": 1250, "remaining_today": "80", "gone": null, "box": {}})");
    // Numbers and strings both come out as text, so 1250 gives "1250" and "80" stays "80". A null,
    // an object or a missing key gives no text.
    EXPECT_EQ(coinAnswerText(answer, "new_balance"), QStringLiteral("1250"));
    EXPECT_EQ(coinAnswerText(answer, "remaining_today"), QStringLiteral("80"));
    EXPECT_FALSE(coinAnswerText(answer, "gone").has_value());
    EXPECT_FALSE(coinAnswerText(answer, "box").has_value());
    EXPECT_FALSE(coinAnswerText(answer, "missing").has_value());
}

} // namespace coin_reader_test
