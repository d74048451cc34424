/*
 * Fills the coin collections with settings, wallets, risk events, cash-outs, promotions and
 * rewards under fixed ids. Documents that stand alone are inserted directly, while coins move
 * through coin_ledger's applyMove and reserve. Wallets therefore get their opening coins first,
 * and the cash-outs and rewards that follow build on them. Times are set relative to the moment of
 * seeding, so the data looks recent whenever it is made.
 */
#include "seed/coin_seed.h"

#include "routes/coin_ledger.h"
#include "seed/demo_data.h"
#include "seed/order_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

namespace standin::seed {

namespace coin_seed_detail {

constexpr qint64 kHourMs = 3600LL * 1000;

QString hoursAgo(qint64 hours) { return isoUtc(nowMs() - hours * kHourMs); }

// Gives the owner, which may be a customer, store or seller id, a first amount through the ledger
// rather than by writing a wallet, so the coins have an entry behind them.
void opening(DocumentStore &documents, const QString &owner, qint64 coins, const QString &note) {
    coin_ledger::applyMove(documents, {owner, QStringLiteral("issue"), coins, note, std::nullopt, false});
}

// Builds an event without an id; the caller adds one. n selects the customer and also drives other
// values: 5 gives an amount of 115, device dev-0005 and a time six hours back.
Json riskEvent(int n, const char *band, const char *status, qint64 score, const char *action) {
    Json signals = Json::array();
    // Integer halves: a score of 61 gives weights 30 and 31, which add up to the score again. At
    // 40 or below the second signal is left out, so a score of 25 shows a single weight of 12.
    signals.push_back({{"code", "velocity"}, {"weight", score / 2}});
    if (score > 40) signals.push_back({{"code", "new_device"}, {"weight", score - score / 2}});
    return Json{{"user_id", str(orderCustomerId(n))},
                {"action", action},
                {"amount", 40 + n * 15},
                {"score", score},
                {"band", band},
                {"status", status},
                {"signals", signals},
                {"ip_address", str(QStringLiteral("10.0.0.%1").arg(n + 10))},
                {"device_id", str(QStringLiteral("dev-%1").arg(n, 4, 10, QLatin1Char('0')))},
                {"reversed", false},
                {"created_at", str(hoursAgo(n + 1))}};
}

} // namespace coin_seed_detail

void seedCoins(DocumentStore &documents) {
    namespace d = coin_seed_detail;
    // Some of these numbers are repeated by hand further down: the events' bands follow
    // block_score and review_score, and the cash-outs use the 7 percent fee. Changing them here
    // does not change that data.
    documents.insertWithId(kCoinConfig, Json{{"_id", kCoinConfigId},
                                             {"economy",
                                              {{"earn_rate_per_dollar", 10},
                                               {"redeem_rate", 100},
                                               {"first_purchase_bonus", 50},
                                               {"referral_bonus", 25},
                                               {"min_order_value_to_earn", 5},
                                               {"expiry_days", 365}}},
                                             {"fraud", {{"daily_earn_cap", 500}, {"block_score", 80}, {"review_score", 40}}},
                                             {"seller",
                                              {{"withdrawal_fee_pct", 0.07},
                                               {"sale_earn_rate_per_dollar", 5},
                                               {"min_cashout_coins", 1000}}}});
    documents.insertWithId(kCoinPolicyDefaults, Json{{"_id", kCoinPolicyDefaultsId},
                                                     {"daily_reward_limit", 500},
                                                     {"weekly_reward_limit", 2000},
                                                     {"max_active_promotions", 5},
                                                     {"withdrawal_enabled", true}});
    documents.insertWithId(kCoinSellerPolicies, Json{{"_id", kStoreBattambangId},
                                                     {"daily_reward_limit", 100},
                                                     {"weekly_reward_limit", 300},
                                                     {"max_active_promotions", 2},
                                                     {"withdrawal_enabled", false},
                                                     {"flagged", true},
                                                     {"flag_reason", "Unusual reward volume"}});

    // Customer 0 starts with 150 coins, customer 1 with 160 and customer 7 with 220, so the
    // balances can be told apart.
    for (int k = 0; k < kOrderCustomerIdCount; ++k)
        d::opening(documents, orderCustomerId(k), kCoinCustomerOpening + 10 * k, QStringLiteral("Welcome coins"));
    // Comes after the opening moves, so that the wallet of customer 7 already has its first entry
    // when the field is added. The wallet is addressed by its owner's id.
    documents.update(coin_ledger::kWallets, orderCustomerId(kCoinHiddenCustomer),
                     {{"hidden_from_stores", Json::array({kStorePhnomPenhId})}});
    d::opening(documents, QString::fromLatin1(kStorePhnomPenhId), kCoinPhnomPenhBalance, QStringLiteral("Sales earnings"));
    coin_ledger::reserve(documents, QString::fromLatin1(kStorePhnomPenhId), kCoinPhnomPenhReserved);
    d::opening(documents, QString::fromLatin1(kStoreBattambangId), 800, QStringLiteral("Sales earnings"));
    // These two openings have to cover the cash-outs below: the seller has 3500 coins reserved and
    // 1000 paid out of 9000, the shop 2200 reserved out of 4000.
    d::opening(documents, QString::fromLatin1(kSellerId), 9000, QStringLiteral("Sales earnings"));
    d::opening(documents, QString::fromLatin1(kShopId), 4000, QStringLiteral("Sales earnings"));

    // The band is written out, not computed from the score, and has to agree with the configured
    // limits: 52, 58 and 61 lie between 40 and 80, 88 and 93 above 80, and the rest below 40.
    const struct {
        int n;
        const char *band, *status;
        qint64 score;
        const char *action;
    } events[] = {{1, "normal", "cleared", 12, "earn"},        {2, "normal", "cleared", 18, "redeem"},
                  {3, "normal", "open", 25, "earn"},           {4, "review", "open", 52, "earn"},
                  {5, "review", "open", 61, "referral_bonus"}, {6, "review", "confirmed_fraud", 58, "earn"},
                  {8, "block", "open", 88, "earn"},            {9, "block", "open", 93, "redeem"}};
    for (const auto &e : events)
        documents.insertWithId(kCoinRiskEvents, [&] {
            Json event = d::riskEvent(e.n, e.band, e.status, e.score, e.action);
            // n is also the end of the id, so a number may appear only once in the table.
            event["_id"] = str(QStringLiteral("66c0e00000000000000000%1").arg(e.n, 2, 10, QLatin1Char('0')));
            return event;
        }());

    // The sixth row asks for 500 coins, under the configured minimum of 1000, and is the rejected
    // one.
    const struct {
        int n;
        const char *user;
        qint64 coins;
        const char *status;
        const char *method;
    } cashouts[] = {{1, kSellerId, 2000, "pending", "bakong"}, {2, kSellerId, 1500, "pending", "bank"},
                    {3, kShopId, 1200, "pending", "bakong"},   {4, kShopId, 1000, "approved", "bakong"},
                    {5, kSellerId, 1000, "paid", "bakong"},    {6, kShopId, 500, "rejected", "bakong"}};
    for (const auto &c : cashouts) {
        // Whole coins, with a fraction cut off: 2000 coins cost a fee of 140, leaving 1860, which
        // is 18.60 in cash.
        const qint64 fee = c.coins * 7 / 100;
        // The store is chosen by comparing pointers, which works because the rows use the constant
        // kSellerId itself; method and status are compared as text.
        documents.insertWithId(kCoinCashouts,
                               Json{{"_id", str(QStringLiteral("66c0d00000000000000000%1").arg(c.n, 2, 10, QLatin1Char('0')))},
                                    {"user_id", c.user},
                                    {"store_id", c.user == kSellerId ? kStorePhnomPenhId : kStoreBattambangId},
                                    {"coins", c.coins},
                                    {"fee_coins", fee},
                                    {"net_coins", c.coins - fee},
                                    {"cash_amount", double(c.coins - fee) / 100.0},
                                    {"method", c.method},
                                    {"status", c.status},
                                    {"bakong_account", std::string(c.method) == "bakong" ? "seller@aba" : ""},
                                    {"created_at", str(d::hoursAgo(c.n * 5))}});
        // A request that is still under way holds its full amount, fee included: 2000 coins, not
        // 1860. A paid one leaves as a negative move instead, and a rejected one does not touch
        // the wallet.
        if (std::string(c.status) == "pending" || std::string(c.status) == "approved")
            coin_ledger::reserve(documents, QString::fromLatin1(c.user), c.coins);
        if (std::string(c.status) == "paid")
            coin_ledger::applyMove(documents, {QString::fromLatin1(c.user), QStringLiteral("cashout_paid"), -c.coins,
                                               QStringLiteral("Cash-out"), std::nullopt, false});
    }

    // Runs from a day before seeding to 14 days after it, with 47 of its stock of 50 left, so it
    // is open when the data is new.
    documents.insertWithId(kCoinPromotions, Json{{"_id", "66c0f0000000000000000001"},
                                                 {"store_id", kStorePhnomPenhId},
                                                 {"type", "fixed_coin_price"},
                                                 {"product_id", nullptr},
                                                 {"title", {{"en", "Weekend coin deal"}, {"km", "ការផ្តល់ជូនកាក់ចុងសប្តាហ៍"}}},
                                                 {"coin_price", 120},
                                                 {"starts_at", str(d::hoursAgo(24))},
                                                 {"ends_at", str(isoUtc(nowMs() + 14 * 24 * d::kHourMs))},
                                                 {"stock_limit", 50},
                                                 {"stock_used", 3},
                                                 {"per_user_limit", 2},
                                                 {"is_active", true}});
    // Has no coin_price, starts_at or ends_at key at all, while its limits are present and null,
    // so readers meet both forms of a missing value.
    documents.insertWithId(kCoinPromotions, Json{{"_id", "66c0f0000000000000000002"},
                                                 {"store_id", kStorePhnomPenhId},
                                                 {"type", "bonus_coins"},
                                                 {"product_id", nullptr},
                                                 {"title", {{"en", ""}, {"km", ""}}},
                                                 {"bonus_coins", 30},
                                                 {"stock_limit", nullptr},
                                                 {"stock_used", 0},
                                                 {"per_user_limit", nullptr},
                                                 {"is_active", false}});
    const struct {
        int customer;
        qint64 coins;
        const char *reason;
    } rewards[] = {{1, 20, "Birthday gift"}, {2, 15, "Thanks for the review"}, {3, 50, "Loyal customer"}};
    int n = 0;
    for (const auto &r : rewards) {
        ++n;
        // Gives 49, 50 and 51 hours back for the three rewards. The time goes into the reward
        // alone; the move is not given it.
        const QString at = d::hoursAgo(48 + n);
        // The move comes first because the reward stores the id of the ledger entry it returns.
        Json entry = coin_ledger::applyMove(documents, {orderCustomerId(r.customer), QStringLiteral("award"), r.coins,
                                                        QString::fromLatin1(r.reason),
                                                        QString::fromLatin1(kStorePhnomPenhId), false});
        documents.insertWithId(kCoinRewards,
                               Json{{"_id", str(QStringLiteral("66c0a00000000000000000%1").arg(n, 2, 10, QLatin1Char('0')))},
                                    {"store_id", kStorePhnomPenhId},
                                    {"customer_id", str(orderCustomerId(r.customer))},
                                    {"coins", r.coins},
                                    {"reason", r.reason},
                                    {"ledger_id", entry.at("_id")},
                                    {"created_at", str(at)}});
    }
}

} // namespace standin::seed
