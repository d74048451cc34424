// The coin repository against the stand-in: the device header, ids refused before sending, who
// may call what, the ledger staying the sum of its moves, allowances, configuration writes and
// the customer a store may not see.
#include "coin_fixture.h"

#include "core/errors/app_exception.h"
#include "feature/coin/domain/coin_repository.h"
#include "seed/coin_seed.h"
#include "seed/demo_data.h"
#include "seed/order_seed.h"

#include <functional>

namespace coin_standin_test {

using namespace coin;
using coin_testing::CoinStandin;
using testing_support::await;
namespace demo = testing_support::demo;

// Customers are named by their number in the seeded orders, so the tests share the seed's ids
// instead of spelling them out.
QString customer(int n) { return standin::seed::orderCustomerId(n); }

TEST_F(CoinStandin, EveryCallCarriesTheInstallationIdAndTheServerRefusesCallsWithout) {
    signInSeller();
    await(repo->getSellerBalance());
    await(repo->getPromotions());
    await(repo->getRewards());
    await(repo->viewCustomerCoins(customer(1)));
    await(repo->awardReward(customer(1), 5, QStringLiteral("Thanks")));
    signInAs(demo::admin());
    await(repo->getConfig());
    await(repo->getEconomy());
    await(repo->getFraudDashboard());
    await(repo->getRiskEvents(QStringLiteral("review"), 50));
    await(repo->getCashouts(QStringLiteral("pending")));
    await(repo->getSellerActivity(demo::storePhnomPenhId()));
    await(repo->getSellerPolicy(demo::storePhnomPenhId()));
    // Five seller calls and seven administrator calls make the twelve expected below. Sign-in
    // requests are in the same record and are passed over by their path. The count also keeps the
    // loop from passing when it has matched nothing.
    int coinCalls = 0;
    for (const auto &request : standin.requests()) {
        if (!request.path.contains(QLatin1String("coins/"))) continue;
        ++coinCalls;
        EXPECT_EQ(request.headers.value(QStringLiteral("x-device-id")), deviceId) << request.path.toStdString();
    }
    EXPECT_EQ(coinCalls, 12);
    // The risk event list asks for its band and the first page of fifty, in that order.
    const auto events = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("fraud/events"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().query.query(QUrl::FullyEncoded), QStringLiteral("band=review&page=1&limit=50"));

    // Without the header the server answers 400; without an installation id nothing is sent.
    EXPECT_THROW(await(api->get(QStringLiteral("admin/coins/economy"))), AppException);
    DeviceIdService::resetForTests();
    // The count is taken after all the calls above, so an equal count afterwards proves that this
    // call stopped in the client.
    const int before = int(standin.requests().size());
    EXPECT_THROW(await(repo->getEconomy()), UnknownException);
    EXPECT_EQ(int(standin.requests().size()), before);
}

TEST_F(CoinStandin, IdsThatCannotBePathSegmentsAreRefusedBeforeSending) {
    signInAs(demo::admin());
    // Signing in has already left requests in the record. They are cleared so that the check at
    // the end speaks of the refused calls alone.
    standin.clearRequests();
    for (const QString &id : {QString(), QStringLiteral("a/b"), QStringLiteral("..")}) {
        // An empty id, one with a slash and a parent step would each change which route the path
        // points to. The eight methods that put an id into their path are each tried with all
        // three.
        const std::function<void()> calls[] = {
            [&] { await(repo->updatePromotion(id, Json::object())); },
            [&] { await(repo->deletePromotion(id)); },
            [&] { await(repo->viewCustomerCoins(id)); },
            [&] { await(repo->getSellerPolicy(id)); },
            [&] { await(repo->setSellerPolicy(id, Json::object())); },
            [&] { await(repo->getSellerActivity(id)); },
            [&] { await(repo->processCashout(id, QStringLiteral("approve"))); },
            [&] { await(repo->resolveRiskEvent(id, QStringLiteral("cleared"), std::nullopt, false)); },
        };
        for (const auto &call : calls) EXPECT_THROW(call(), ValidationException) << id.toStdString();
    }
    // The server's refusals also arrive as ValidationException, so the exception alone would not
    // show where the call stopped. The empty record does.
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(CoinStandin, EachSideCallsOnlyItsOwnRoutesWithTheRightsTheyNeed) {
    // A seller is no administrator.
    signInSeller();
    EXPECT_THROW(await(repo->getEconomy()), UnauthorizedException);
    EXPECT_THROW(await(repo->issueCoins(customer(1), 10, QStringLiteral("x"))), UnauthorizedException);
    // BB01's manager reads the store's coins but may not write.
    signInAs(demo::shop(), demo::storeBattambangId());
    // The read must work before the writes are tried; otherwise their refusal could come from a
    // failed sign-in and not from a missing right.
    EXPECT_EQ(await(repo->getSellerBalance()).available, 800);
    EXPECT_THROW(await(repo->createPromotion(Json{{"type", "bonus_coins"}, {"bonus_coins", 5}})), UnauthorizedException);
    EXPECT_THROW(await(repo->awardReward(customer(1), 5, QStringLiteral("x"))), UnauthorizedException);
    // An administrator has no store to act for, nor may it mint coins for itself.
    signInAs(demo::admin());
    EXPECT_THROW(await(repo->getSellerBalance()), UnauthorizedException);
    EXPECT_THROW(await(repo->issueCoins(QString::fromLatin1(standin::seed::kAdminId), 10, QStringLiteral("x"))),
                 UnauthorizedException);
}

TEST_F(CoinStandin, AfterARunOfMovesEveryBalanceIsItsLedgersSum) {
    signInAs(demo::admin());
    // The ledger is measured before the run, and accepted counts the moves that must each add one
    // entry. Refused calls, approvals and rejections are not counted, since none of them may add
    // an entry.
    const int entriesBefore = ledgerSize();
    int accepted = 0;
    const auto refused = [&](const std::function<void()> &call, const char *name) {
        EXPECT_THROW(call(), ValidationException) << name;
    };
    const QString who = customer(4);
    const qint64 start = balanceOf(who);
    EXPECT_EQ(coinAnswerText(await(repo->issueCoins(who, 100, QStringLiteral("Goodwill"))), "new_balance"),
              QString::number(start + 100));
    ++accepted;
    // The 100 just issued brings the balance to start + 100, so this asks for one coin too many.
    // With a start of 250 the balance is 350 and the burn is 351.
    refused([&] { await(repo->burnCoins(who, start + 101, QStringLiteral("Too much"))); }, "burn beyond the balance");
    refused([&] { await(repo->issueCoins(who, 0, QStringLiteral("Nothing"))); }, "issue of 0");
    await(repo->burnCoins(who, 30, QStringLiteral("Correction")));
    ++accepted;

    // Confirmed fraud with reversal takes the event's coins back; an event resolves once.
    const auto open = await(repo->getRiskEvents(QStringLiteral("block"), 50));
    ASSERT_FALSE(open.isEmpty());
    const CoinRiskEvent event = open.first();
    ASSERT_TRUE(event.isOpen());
    // The balance is read before the event is resolved, because the reversal is checked as a
    // difference: what was there less the event's amount.
    const qint64 before = balanceOf(event.userId);
    await(repo->resolveRiskEvent(event.id, QStringLiteral("confirmed_fraud"), QStringLiteral("Bot"), true));
    ++accepted;
    EXPECT_EQ(balanceOf(event.userId), before - event.amount);
    refused([&] { await(repo->resolveRiskEvent(event.id, QStringLiteral("cleared"), std::nullopt, false)); }, "resolved twice");
    const auto body = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/resolve")).first().body;
    EXPECT_EQ(Json::parse(body.toStdString()), Json::parse(R"({"decision":"confirmed_fraud","reverse":true,"note":"Bot"})"));

    // Cash-outs: paid (only once approved) takes the reserved coins, reject frees them, a settled
    // one cannot move.
    const auto pending = await(repo->getCashouts(QStringLiteral("pending")));
    ASSERT_EQ(pending.size(), 3);
    // The same cash-out is tried as paid while still pending, then approved, then paid. The first
    // refusal shows that the approval cannot be skipped.
    refused([&] { await(repo->processCashout(pending.at(0).id, QStringLiteral("paid"))); }, "pay one not approved");
    EXPECT_EQ(await(repo->processCashout(pending.at(0).id, QStringLiteral("approve"))).status, "approved");
    const CoinCashout paid = await(repo->processCashout(pending.at(0).id, QStringLiteral("paid")));
    ++accepted;
    EXPECT_EQ(paid.status, "paid");
    EXPECT_EQ(await(repo->processCashout(pending.at(1).id, QStringLiteral("reject"))).status, "rejected");
    refused([&] { await(repo->processCashout(pending.at(0).id, QStringLiteral("approve"))); }, "approve a paid one");
    refused([&] { await(repo->processCashout(pending.at(1).id, QStringLiteral("paid"))); }, "pay a rejected one");

    // Awards count against PP01's daily allowance of 500 and say what remains.
    signInSeller();
    const auto first = await(repo->awardReward(customer(5), 300, QStringLiteral("Birthday")));
    ++accepted;
    EXPECT_EQ(coinAnswerText(first, "remaining_today"), QStringLiteral("200"));
    EXPECT_EQ(coinAnswerText(first, "remaining_week"), QStringLiteral("1615"));  // 2000 less the 85 seeded this week and these 300
    EXPECT_EQ(coinAnswerText(first, "customer_new_balance"), QString::number(balanceOf(customer(5))));
    // 300 of the 500 are used, so 201 is one over. The next award of exactly 200 passes, which
    // shows that the limit itself may be reached and that the refused award used up nothing.
    refused([&] { await(repo->awardReward(customer(5), 201, QStringLiteral("Again"))); }, "over the daily allowance");
    await(repo->awardReward(customer(6), 200, QStringLiteral("Loyal")));
    ++accepted;
    // Two awards were accepted on top of the three seeded ones; the refused award leaves no
    // record.
    EXPECT_EQ(await(repo->getRewards()).size(), 5);

    // Six moves were accepted: an issue, a burn, a reversal, a payout and two awards. A larger
    // difference would mean that a refused call or a mere change of status had written to the
    // ledger.
    EXPECT_EQ(ledgerSize(), entriesBefore + accepted);
    const auto sums = ledgerSums();
    for (const auto &wallet : documents().all(standin::coin_ledger::kWallets)) {
        const QString owner = QString::fromStdString(wallet.value("_id", std::string()));
        // Each stored balance is compared with the total of its owner's entries, so a move that
        // changed one without the other shows up here, also for wallets this test did not touch.
        EXPECT_EQ(wallet.value("balance", qint64(0)), sums.value(owner)) << owner.toStdString();
        // Reserved coins are part of the balance and may never exceed it. A wallet without a
        // reserved value counts as 0.
        EXPECT_GE(wallet.value("balance", qint64(0)), wallet.value("reserved", qint64(0))) << owner.toStdString();
    }
}

TEST_F(CoinStandin, AConfigurationWriteReplacesTheSectionsItGivesAndRefusesBadNumbers) {
    signInAs(demo::admin());
    const CoinConfig loaded = await(repo->getConfig());
    EXPECT_TRUE(loaded.economy->contains("expiry_days"));  // a key the console does not show
    EXPECT_DOUBLE_EQ(loaded.seller->at("withdrawal_fee_pct").get<double>(), 0.07);
    const CoinConfig saved = await(repo->updateConfig(Json{{"fraud", {{"daily_earn_cap", 800}}}}));
    // The section is replaced and not merged: after sending one key, fraud holds that key alone. A
    // caller that wants to keep other keys of a section must send them along. Sections left out,
    // such as economy, stay as they were.
    EXPECT_EQ(*saved.fraud, Json({{"daily_earn_cap", 800}}));
    EXPECT_EQ(saved.economy, loaded.economy);
    // The rows are a fee share above 1, a redeem rate of 0, a section of the wrong kind and a
    // number sent as text. Reading the configuration again afterwards shows that the fraud section
    // saved before them still stands.
    for (const char *bad : {R"({"seller": {"withdrawal_fee_pct": 1.5}})", R"({"economy": {"redeem_rate": 0}})",
                            R"({"economy": []})", R"({"fraud": {"daily_earn_cap": "900"}})"})
        EXPECT_THROW(await(repo->updateConfig(Json::parse(bad))), ValidationException) << bad;
    EXPECT_EQ(await(repo->getConfig()).fraud, saved.fraud);
}

TEST_F(CoinStandin, PolicyAndActivityOfAStore) {
    signInAs(demo::admin());
    const auto bb01 = await(repo->getSellerPolicy(demo::storeBattambangId()));
    EXPECT_EQ(bb01.dailyRewardLimit(), 100);
    EXPECT_TRUE(bb01.flagged());
    EXPECT_FALSE(bb01.withdrawalEnabled());
    const auto pp01 = await(repo->getSellerPolicy(demo::storePhnomPenhId()));
    // This store has no policy of its own, so its weekly limit of 2000 comes from the defaults
    // until the write below gives it one.
    EXPECT_FALSE(pp01.policy.has_value());
    EXPECT_EQ(pp01.weeklyRewardLimit(), 2000);
    await(repo->setSellerPolicy(demo::storePhnomPenhId(), Json{{"daily_reward_limit", 50}, {"weekly_reward_limit", 70},
                                                               {"max_active_promotions", 1}, {"withdrawal_enabled", true},
                                                               {"flagged", false}, {"flag_reason", ""}}));
    EXPECT_EQ(await(repo->getSellerPolicy(demo::storePhnomPenhId())).dailyRewardLimit(), 50);
    EXPECT_THROW(await(repo->setSellerPolicy(demo::storePhnomPenhId(), Json{{"daily_reward_limit", -1}})), ValidationException);
    EXPECT_THROW(await(repo->getSellerPolicy(QStringLiteral("66a999999999999999999999"))), NotFoundException);

    const auto activity = await(repo->getSellerActivity(demo::storePhnomPenhId()));
    EXPECT_EQ(activity.activePromotions, 1);
    EXPECT_EQ(activity.rewardsWeekCount, 3);
    // The seeded awards fall within the week but not on today, so a day's allowance starts
    // untouched while the weekly one is already partly used.
    EXPECT_EQ(activity.rewardsTodayCount, 0);
    EXPECT_EQ(activity.cashoutsByStatus.first(), (QPair<QString, qint64>{QStringLiteral("pending"), 2}));

    // The new limit holds at once: one active promotion is all PP01 may run now.
    signInSeller();
    // The seed has one active promotion for this store and the new limit is 1, so a second is
    // refused. The award of 51 is one over the daily 50, though still under the weekly 70.
    EXPECT_THROW(await(repo->createPromotion(Json{{"type", "bonus_coins"}, {"bonus_coins", 5}})), ValidationException);
    EXPECT_THROW(await(repo->awardReward(customer(2), 51, QStringLiteral("x"))), ValidationException);
}

TEST_F(CoinStandin, ACustomerHiddenFromTheStoreIsForbidden) {
    signInSeller();
    const auto shown = await(repo->viewCustomerCoins(customer(1)));
    EXPECT_FALSE(shown.name.isEmpty());
    EXPECT_EQ(shown.coins, balanceOf(customer(1)));
    EXPECT_FALSE(shown.recent.isEmpty());
    // The exception is caught by hand because its code is checked, which EXPECT_THROW cannot do.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        await(repo->viewCustomerCoins(customer(standin::seed::kCoinHiddenCustomer)));
        ADD_FAILURE() << "the hidden customer was shown";
    } catch (const AppException &e) {
        EXPECT_EQ(e.code, QStringLiteral("FORBIDDEN"));
    }
    EXPECT_THROW(await(repo->awardReward(customer(standin::seed::kCoinHiddenCustomer), 5, QStringLiteral("x"))), AppException);
    // BB01 sees that customer.
    signInAs(demo::shop(), demo::storeBattambangId());
    // The same customer can be viewed from another store, so the refusal above depends on who asks
    // and not on a customer that is missing.
    EXPECT_NO_THROW(await(repo->viewCustomerCoins(customer(standin::seed::kCoinHiddenCustomer))));
}

TEST_F(CoinStandin, PromotionsAreCreatedEditedSwitchedAndDeleted) {
    signInSeller();
    const auto seeded = await(repo->getPromotions());
    ASSERT_EQ(seeded.size(), 2);
    const CoinPromotion created = await(repo->createPromotion(Json{{"title", {{"en", "Rainy day"}, {"km", ""}}},
                                                                   {"bogo_coins", 12},
                                                                   {"stock_limit", nullptr},
                                                                   {"starts_at", "2026-02-28T17:00:00.000Z"},
                                                                   {"type", "bogo_coins"}}));
    EXPECT_EQ(created.type, CoinPromotionType::bogoCoins);
    EXPECT_EQ(created.coinAmount(), 12);
    // The body did not mention is_active, so a new promotion starts active. A null stock_limit is
    // accepted too.
    EXPECT_TRUE(created.isActive);
    EXPECT_EQ(created.startsAt->toUTC(), QDateTime(QDate(2026, 2, 28), QTime(17, 0), Qt::UTC));
    const CoinPromotion edited =
        await(repo->updatePromotion(created.id, Json{{"title", {{"en", "Rainy days"}, {"km", "ថ្ងៃភ្លៀង"}}}, {"bogo_coins", 15},
                                                     {"stock_limit", 40}, {"is_active", false}}));
    EXPECT_EQ(edited.titleKm, QStringLiteral("ថ្ងៃភ្លៀង"));
    EXPECT_EQ(edited.coinAmount(), 15);
    EXPECT_EQ(edited.stockLimit, 40);
    EXPECT_FALSE(edited.isActive);
    // A body with a single key is enough for an update, so a promotion can be switched on without
    // sending its title and amount again.
    EXPECT_TRUE(await(repo->updatePromotion(created.id, Json{{"is_active", true}})).isActive);
    // The rows are an amount of 0, an unknown type, a missing amount, a title that is no object,
    // an unknown product and an end before the start. The form does not compare its two dates, so
    // the last of these is caught here.
    for (const char *bad : {R"({"type": "bogo_coins", "bogo_coins": 0})", R"({"type": "percent", "coin_price": 5})",
                            R"({"type": "bonus_coins"})", R"({"type": "bonus_coins", "bonus_coins": 5, "title": "x"})",
                            R"({"type": "bonus_coins", "bonus_coins": 5, "product_id": "66a999999999999999999999"})",
                            R"({"type": "bonus_coins", "bonus_coins": 5, "starts_at": "2026-03-02T00:00:00Z", "ends_at": "2026-03-01T00:00:00Z"})"})
        EXPECT_THROW(await(repo->createPromotion(Json::parse(bad))), ValidationException) << bad;
    // The type is fixed once a promotion exists, which fits the edit form leaving it out of its
    // body.
    EXPECT_THROW(await(repo->updatePromotion(created.id, Json{{"type", "bonus_coins"}})), ValidationException);
    await(repo->deletePromotion(created.id));
    // The count is back to the two seeded promotions, which also shows that none of the refused
    // bodies was stored.
    EXPECT_EQ(await(repo->getPromotions()).size(), 2);
    EXPECT_THROW(await(repo->deletePromotion(created.id)), NotFoundException);
}

} // namespace coin_standin_test
