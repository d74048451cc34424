// The promotion repository against the stand-in: the bodies it sends, the pages it reads, the
// rights and refusals of the server.
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/date_helpers.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "seed/promotion_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace promotion_repository_standin_test {

using namespace promotion;
using testing_support::await;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

QDateTime utcOn(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

struct PromotionRepositoryStandin : ::testing::Test {
    // Members are built in declaration order and destroyed in reverse, so the zone is in place
    // before the server, the session and the client exist and outlives them all.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    testing_support::StandinServer standin;
    // One session serves both the client and signInAs. Its stores are in memory, so a sign-in does
    // not carry over to the next test, which gets a fixture of its own.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PromotionRepositoryImpl> repo;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<PromotionRepositoryImpl>(api);
        signInAs(demo::seller(), demo::storePhnomPenhId());
    }
    // The inner await finishes the login and yields the auth data, the outer one waits until the
    // session has taken it. Since the client was built on this session, a second call switches the
    // account for every later request without building a new client or repository.
    void signInAs(const demo::Account &account, const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, store}))));
    }
    // The body of the last request of `method` to a path ending in `suffix`.
    QByteArray lastBody(const QString &method, const QString &suffix) {
        // No matching request and a request without a body both give an empty array, so only a
        // comparison with a non-empty body also proves that something was sent.
        const auto found = testing_support::requestsTo(standin, method, suffix);
        return found.isEmpty() ? QByteArray() : found.last().body;
    }
    // Looks through at most 100 coupons, five pages of 20, and compares the code exactly as
    // written. The seeded 45 plus the few a test adds fit well within that; pages past the end are
    // empty and just add nothing. A nullopt therefore means the store no longer has the code.
    std::optional<Coupon> couponCoded(const QString &code) {
        for (int page = 1; page <= 5; ++page)
            for (const auto &coupon : await(repo->getCoupons(page, 20)))
                if (coupon.code == code) return coupon;
        return std::nullopt;
    }
};

TEST_F(PromotionRepositoryStandin, PagesOfTwentyNewestFirstUntilAnEmptyPage) {
    QList<Coupon> all;
    QList<int> sizes;
    for (int page = 1; page <= 4; ++page) {
        const auto coupons = await(repo->getCoupons(page, 20));
        sizes << int(coupons.size());
        all << coupons;
    }
    // 45 coupons in pages of 20 make 20, 20 and 5. The fourth page is asked for on purpose: past
    // the end the answer is an empty list, not an error.
    EXPECT_EQ(sizes, (QList<int>{20, 20, 5, 0}));
    const auto asked = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("/coupons"));
    ASSERT_EQ(asked.size(), 4);
    // Index 2 is the request for the third page. Comparing the whole query pins the order of the
    // parameters and shows that no others are sent.
    EXPECT_EQ(asked.at(2).query.query(QUrl::FullyEncoded), QStringLiteral("page=3&limit=20"));

    QSet<QString> ids;
    int inactive = 0;
    for (const auto &coupon : all) {
        ids.insert(coupon.id);
        inactive += coupon.status == CouponStatus::inactive;
        EXPECT_EQ(coupon.storeId, demo::storePhnomPenhId());
    }
    // The set drops repeats, so reaching the full count means that no coupon appeared on two pages
    // and none was lost at a page boundary.
    EXPECT_EQ(ids.size(), standin::seed::kPhnomPenhCouponCount);
    EXPECT_EQ(inactive, standin::seed::kPhnomPenhInactiveCouponCount);
    EXPECT_EQ(all.first().id, standin::seed::couponSeedId(standin::seed::kPhnomPenhCouponCount));

    const Coupon newYear = all.last();
    EXPECT_EQ(newYear.code, QStringLiteral("NEWYEAR10"));
    EXPECT_EQ(newYear.discountType, QStringLiteral("percent"));
    EXPECT_EQ(newYear.amount, 10.0);
    // Its end, the last second of a day in Phnom Penh, stays on that day on the local clock.
    ASSERT_TRUE(newYear.endAt && newYear.startAt);
    // 23:59:59 in Phnom Penh is 16:59:59 UTC. Had the end been left in UTC when read, this would
    // see 16:59:59 instead, so the check depends on the fixture's zone.
    EXPECT_EQ(newYear.endAt->time(), QTime(23, 59, 59));
    EXPECT_LT(*newYear.startAt, *newYear.endAt);
    // At least one seeded coupon must come back with its usage limit set, which shows that the
    // optional field is read at all.
    const auto limited = std::find_if(all.begin(), all.end(), [](const Coupon &c) { return c.usageLimit.has_value(); });
    ASSERT_NE(limited, all.end());
}

TEST_F(PromotionRepositoryStandin, CouponBodiesInTheirKeyOrderAndTheirEffects) {
    Coupon summer;
    summer.name = QStringLiteral("Summer");
    summer.code = QStringLiteral("SUMMER10");
    summer.discountType = QStringLiteral("percent");
    summer.amount = 10;
    // Handed over as local time, 07:00 on 1 June in Phnom Penh, while the end below is already in
    // UTC. Both must leave as UTC strings, so the expected body has midnight here.
    summer.startAt = utcOn(2030, 6, 1).toLocalTime();
    summer.endAt = utcOn(2030, 6, 30, 16, 59, 59);
    summer.usageLimit = 100;
    // Zero is a value that was set and is sent as 0; only an unset limit leaves its key out, as
    // the second coupon shows.
    summer.perUserLimit = 0;
    summer.minOrderTotal = 25;
    summer.usedCount = 7;                       // never sent
    summer.status = CouponStatus::inactive;     // not sent on create
    await(repo->createCoupon(summer));
    // The comparison is byte for byte, so key order and number form count: the amount 10 travels
    // as 10.0 and the minimum total as 25.0, but the limits as plain integers.
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("/coupons")),
              QByteArrayLiteral(R"({"name":"Summer","code":"SUMMER10","discount_type":"percent","amount":10.0,)"
                                R"("start_at":"2030-06-01T00:00:00.000Z","end_at":"2030-06-30T16:59:59.000Z",)"
                                R"("usage_limit":100,"per_user_limit":0,"min_order_total":25.0})"));

    // Sets only the four required fields. The dates and limits left unset must be missing from the
    // body, not sent as null.
    Coupon plain;
    plain.name = QStringLiteral("Plain");
    plain.code = QStringLiteral("PLAIN5");
    plain.discountType = QStringLiteral("fixed");
    plain.amount = 5.5;
    await(repo->createCoupon(plain));
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("/coupons")),
              QByteArrayLiteral(R"({"name":"Plain","code":"PLAIN5","discount_type":"fixed","amount":5.5})"));

    // The new coupon comes first, as the server keeps it.
    auto created = await(repo->getCoupons(1, 20)).first();
    EXPECT_EQ(created.code, QStringLiteral("PLAIN5"));
    EXPECT_EQ(created.status, CouponStatus::active);
    // The id and the store were never set here, so they come from the server. The steps below
    // build their paths from this id and cannot go on without it.
    ASSERT_FALSE(created.id.isEmpty());
    ASSERT_TRUE(created.storeId);

    // An update sends the status and never the store.
    created.amount = 6;
    created.status = CouponStatus::inactive;
    await(repo->updateCoupon(created));
    // The suffix ends at the id, so the later requests to its resume and pause paths could not be
    // taken for this one. The coupon read back carries a store, yet the body has none.
    EXPECT_EQ(lastBody(QStringLiteral("PATCH"), QStringLiteral("/coupons/") + created.id),
              QByteArrayLiteral(R"({"name":"Plain","code":"PLAIN5","discount_type":"fixed","amount":6.0,"status":"inactive"})"));
    EXPECT_EQ(couponCoded(QStringLiteral("PLAIN5"))->status, CouponStatus::inactive);

    // The update above left the coupon inactive, so resuming and then pausing each flips the
    // status, and neither check can pass on a call that did nothing.
    await(repo->resumeCoupon(created.id));
    EXPECT_EQ(lastBody(QStringLiteral("PATCH"), QStringLiteral("/coupons/") + created.id + QStringLiteral("/resume")), "{}");
    EXPECT_EQ(couponCoded(QStringLiteral("PLAIN5"))->status, CouponStatus::active);
    await(repo->pauseCoupon(created.id));
    EXPECT_EQ(lastBody(QStringLiteral("PATCH"), QStringLiteral("/coupons/") + created.id + QStringLiteral("/pause")), "{}");
    EXPECT_EQ(couponCoded(QStringLiteral("PLAIN5"))->status, CouponStatus::inactive);

    await(repo->deleteCoupon(created.id));
    EXPECT_EQ(couponCoded(QStringLiteral("PLAIN5")), std::nullopt);
    // Resume and pause send an empty JSON object, whereas a delete sends no body at all.
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("DELETE"), created.id).last().body, QByteArray());
}

TEST_F(PromotionRepositoryStandin, BulkGenerationSendsTheMapAndCreatesTheCoupons) {
    // The map goes out as it is given: the body expected below has the same keys in the order
    // written here, not sorted, and nothing added.
    const Json request{{"name", "Festival"}, {"code_prefix", "FEST"}, {"count", 3}, {"discount_type", "fixed"},
                       {"amount", 2.0}, {"end_at", "2030-01-01T00:00:00.000Z"}, {"usage_limit", 1}};
    const QStringList codes = await(repo->bulkGenerateCoupons(request));
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("/coupons/bulk-generate")),
              QByteArrayLiteral(R"({"name":"Festival","code_prefix":"FEST","count":3,"discount_type":"fixed",)"
                                R"("amount":2.0,"end_at":"2030-01-01T00:00:00.000Z","usage_limit":1})"));
    ASSERT_EQ(codes.size(), 3);
    // Codes that repeated would shrink the set below 3.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 3);
    // New coupons come first, so the three just made are all on the first page of 20.
    const auto first = await(repo->getCoupons(1, 20));
    for (const QString &code : codes) {
        EXPECT_TRUE(code.startsWith(QLatin1String("FEST-"))) << code.toStdString();
        const auto found = std::find_if(first.begin(), first.end(), [&](const Coupon &c) { return c.code == code; });
        ASSERT_NE(found, first.end()) << code.toStdString();
        EXPECT_EQ(found->name, QStringLiteral("Festival"));
        EXPECT_EQ(found->usageLimit, 1);
        // Equality of two date-times compares the instant, not the zone, so an end held in local
        // time, 07:00 in Phnom Penh, still equals midnight UTC.
        EXPECT_EQ(found->endAt, utcOn(2030, 1, 1));
    }
}

TEST_F(PromotionRepositoryStandin, AnalyticsOfTheOrdersThatUsedACoupon) {
    const auto figures = await(repo->getCouponAnalytics(standin::seed::couponSeedId(1)));
    EXPECT_EQ(figures.couponId, standin::seed::couponSeedId(1));
    EXPECT_EQ(figures.totalOrders, 6);  // the draft among them does not count
    EXPECT_GT(figures.totalRevenue, 0);
    EXPECT_GT(figures.totalDiscountGiven, 0);
    // An average rounded to two decimals can be off by up to 0.005; the tolerance of 0.006 admits
    // that and a little floating-point error, but not a wrong divisor.
    EXPECT_NEAR(figures.averageDiscount, figures.totalDiscountGiven / 6, 0.006);
    ASSERT_EQ(figures.usageOverTime.size(), 3);
    // The daily counts 3, 2 and 1 add up to the 6 orders of the total, so the draft is left out
    // here as well.
    EXPECT_EQ(figures.usageOverTime.at(0).count, 3);
    EXPECT_EQ(figures.usageOverTime.at(1).count, 2);
    EXPECT_EQ(figures.usageOverTime.at(2).count, 1);
    // The days are cut at midnight UTC, not at local midnight, which would read 17:00 here.
    EXPECT_EQ(figures.usageOverTime.at(0).date.toUTC().time(), QTime(0, 0));
    EXPECT_EQ(figures.usageOverTime.at(0).date.daysTo(figures.usageOverTime.at(2).date), 2);
    // Shares of the 6 orders in percent, rounded to two decimals: 3 of 6 is 50, 2 of 6 is 33.33
    // and 1 of 6 is 16.67. The order of the segments is checked too, largest first.
    EXPECT_EQ(figures.customerSegments,
              (QList<CouponCustomerSegment>{{QStringLiteral("Regular"), 3, 50.0},
                                            {QStringLiteral("Gold"), 2, 33.33},
                                            {QStringLiteral("Platinum"), 1, 16.67}}));

    // A coupon nobody used.
    const auto unused = await(repo->getCouponAnalytics(standin::seed::couponSeedId(2)));
    // A coupon that exists but was never used answers with zeros and empty lists; only an id the
    // server does not know, as in the last check, is an error.
    EXPECT_EQ(unused.totalOrders, 0);
    EXPECT_TRUE(unused.usageOverTime.isEmpty());
    EXPECT_TRUE(unused.customerSegments.isEmpty());
    EXPECT_THROW(await(repo->getCouponAnalytics(QStringLiteral("67a999999999999999999999"))), NotFoundException);
}

TEST_F(PromotionRepositoryStandin, EveryWriteNeedsTheCouponRight) {
    // A coupon that exists, so that a refusal can only come from the missing right and not from an
    // unknown id.
    const QString id = standin::seed::couponSeedId(2);
    Coupon coupon;
    coupon.id = id;
    coupon.name = QStringLiteral("Any");
    coupon.code = QStringLiteral("ANY1");
    coupon.discountType = QStringLiteral("fixed");
    coupon.amount = 1;
    const Json bulk{{"name", "B"}, {"code_prefix", "BB"}, {"count", 1}, {"discount_type", "fixed"}, {"amount", 1.0}};
    // The calls are stored as functions and run later, so one table serves both accounts: each
    // call goes out under whoever is signed in when it runs.
    const struct {
        const char *name;
        std::function<void()> call;
    } writes[] = {
        {"create", [&] { await(repo->createCoupon(coupon)); }},
        {"update", [&] { await(repo->updateCoupon(coupon)); }},
        {"pause", [&] { await(repo->pauseCoupon(id)); }},
        {"resume", [&] { await(repo->resumeCoupon(id)); }},
        {"delete", [&] { await(repo->deleteCoupon(id)); }},
        {"bulk", [&] { await(repo->bulkGenerateCoupons(bulk)); }},
    };
    // The cashier of PP01 and the manager of BB01 hold neither coupon right.
    for (const auto &account : {demo::cashier(), demo::shop()}) {
        // Each account signs in to its own store, the shop manager to Battambang and the cashier
        // to Phnom Penh.
        signInAs(account, account.identifier == demo::shop().identifier ? demo::storeBattambangId() : demo::storePhnomPenhId());
        for (const auto &write : writes) {
            try {
                write.call();
                // Reached only when the call did not throw. An exception of another kind is not
                // caught below and fails the test as well.
                ADD_FAILURE() << write.name << " went through";
            } catch (const UnauthorizedException &e) {  // the kind of a 403
                EXPECT_EQ(e.message, QStringLiteral("Missing permission coupon manage")) << write.name;
            }
        }
        EXPECT_THROW(await(repo->getCoupons(1, 20)), UnauthorizedException);
    }
    // The refused accounts cannot read the list either, so the seller signs in again to count. One
    // coupon more would make this page 6 long, one fewer 4.
    signInAs(demo::seller(), demo::storePhnomPenhId());
    EXPECT_EQ(await(repo->getCoupons(3, 20)).size(), 5);  // nothing was created or deleted
}

TEST_F(PromotionRepositoryStandin, ValuesARealServerRefusesAre422) {
    // Starts from a coupon the server would accept and lets the case spoil one thing, so a refusal
    // can be traced to that change. bulkWith does the same for the bulk map.
    const auto couponWith = [](const std::function<void(Coupon &)> &change) {
        Coupon c;
        c.name = QStringLiteral("Refused");
        c.code = QStringLiteral("REFUSED1");
        c.discountType = QStringLiteral("percent");
        c.amount = 10;
        change(c);
        return c;
    };
    const auto bulkWith = [](const std::function<void(Json &)> &change) {
        Json body{{"name", "B"}, {"code_prefix", "BULK"}, {"count", 2}, {"discount_type", "percent"}, {"amount", 5.0}};
        change(body);
        return body;
    };
    // The first case sends the taken code in lower case, so the server's check for duplicates must
    // ignore case.
    const struct {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"a code the store has", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.code = QStringLiteral("newyear10"); }))); }},
        {"an unknown type", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.discountType = QStringLiteral("bogo"); }))); }},
        {"a blank name", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.name = QStringLiteral("  "); }))); }},
        {"a zero amount", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.amount = 0; }))); }},
        {"a negative amount", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.amount = -1; }))); }},
        {"a percentage above 100", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.amount = 100.01; }))); }},
        {"a negative usage limit", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.usageLimit = -1; }))); }},
        {"a negative minimum total", [&] { await(repo->createCoupon(couponWith([](Coupon &c) { c.minOrderTotal = -5; }))); }},
        {"an end before the start", [&] {
             await(repo->createCoupon(couponWith([](Coupon &c) {
                 c.startAt = utcOn(2030, 2, 1);
                 c.endAt = utcOn(2030, 1, 31);
             })));
         }},
        {"an update to another coupon's code", [&] {
             await(repo->updateCoupon(couponWith([](Coupon &c) {
                 // A real id is needed: with an empty one the repository throws the same exception
                 // before sending, and the server's check of the code would never be reached.
                 c.id = standin::seed::couponSeedId(2);
                 c.code = QStringLiteral("NEWYEAR10");
             })));
         }},
        {"a bulk count of 0", [&] { await(repo->bulkGenerateCoupons(bulkWith([](Json &b) { b["count"] = 0; }))); }},
        {"a bulk count of 5001", [&] { await(repo->bulkGenerateCoupons(bulkWith([](Json &b) { b["count"] = 5001; }))); }},
        {"a one-letter prefix", [&] { await(repo->bulkGenerateCoupons(bulkWith([](Json &b) { b["code_prefix"] = "A"; }))); }},
        {"a bulk amount as text", [&] { await(repo->bulkGenerateCoupons(bulkWith([](Json &b) { b["amount"] = "5"; }))); }},
    };
    for (const auto &c : cases) EXPECT_THROW(c.call(), ValidationException) << c.name;
    // The refused creates mostly share the code REFUSED1, so the accepted create that follows also
    // shows that none of them kept the code taken.
    EXPECT_EQ(await(repo->getCoupons(3, 20)).size(), 5);  // nothing was stored
    // A percentage of exactly 100 and a fixed amount of 5000 pass.
    await(repo->createCoupon(couponWith([](Coupon &c) { c.amount = 100; })));
    await(repo->createCoupon(couponWith([](Coupon &c) {
        // REFUSED1 is in use by now, so this coupon needs a code of its own.
        c.code = QStringLiteral("BIG5000");
        c.discountType = QStringLiteral("fixed");
        c.amount = 5000;
    })));
}

TEST_F(PromotionRepositoryStandin, TheCountsCoverEveryPromotionOfTheStoreByTheServersClock) {
    // The seeded store: 30 coupons switched on, none starting later; two sales running, two ahead.
    const PromotionTotals seeded = await(repo->getPromotionCounts());
    // Each pair is active, then upcoming, first for coupons and then for flash sales. These
    // figures are the base to which every case below adds.
    EXPECT_EQ(seeded, (PromotionTotals{{30, 0}, {2, 2}}));

    // Records are written straight into the server's store, past the API, so a case can hold a
    // state such as a sale that is running while still stored as scheduled.
    auto &documents = standin.server().backend().documents();
    // The dates of the cases are counted from the server's own clock, so they stay ahead or past
    // whatever the time on the machine running the test.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(standin.server().backend().clockMs(), QTimeZone::utc());
    const auto at = [](const QDateTime &when) { return standin::Json(toApiUtcString(when).toStdString()); };
    const standin::Json none = nullptr;
    const struct {
        const char *what;
        const QString *collection;
        standin::Json fields;
        // What the record should add to the seeded counts. An inactive coupon starting tomorrow
        // still counts as upcoming, while a cancelled sale starting tomorrow counts nowhere. An
        // empty value expects no change.
        PromotionTotals added;
    } cases[] = {
        {"active without dates", &seed::kCoupons, {{"status", "active"}, {"start_at", none}, {"end_at", none}}, {{1, 0}, {}}},
        {"inactive without dates", &seed::kCoupons, {{"status", "inactive"}, {"start_at", none}, {"end_at", none}}, {}},
        {"inactive from tomorrow", &seed::kCoupons, {{"status", "inactive"}, {"start_at", at(now.addDays(1))}, {"end_at", none}}, {{0, 1}, {}}},
        {"active from tomorrow", &seed::kCoupons, {{"status", "active"}, {"start_at", at(now.addDays(1))}, {"end_at", at(now.addDays(9))}}, {{0, 1}, {}}},
        {"active, ended yesterday", &seed::kCoupons, {{"status", "active"}, {"start_at", at(now.addDays(-9))}, {"end_at", at(now.addDays(-1))}}, {}},
        {"active inside its dates", &seed::kCoupons, {{"status", "active"}, {"start_at", at(now.addDays(-1))}, {"end_at", at(now.addDays(1))}}, {{1, 0}, {}}},
        {"sale ahead", &seed::kFlashSales, {{"status", "scheduled"}, {"start_at", at(now.addDays(1))}, {"end_at", at(now.addDays(2))}}, {{}, {0, 1}}},
        {"sale running though stored as scheduled", &seed::kFlashSales, {{"status", "scheduled"}, {"start_at", at(now.addDays(-1))}, {"end_at", at(now.addDays(1))}}, {{}, {1, 0}}},
        {"sale over", &seed::kFlashSales, {{"status", "active"}, {"start_at", at(now.addDays(-2))}, {"end_at", at(now.addDays(-1))}}, {}},
        {"sale called off", &seed::kFlashSales, {{"status", "cancelled"}, {"start_at", at(now.addDays(1))}, {"end_at", at(now.addDays(2))}}, {}},
    };
    for (const auto &c : cases) {
        standin::Json record = c.fields;
        record["store_id"] = demo::storePhnomPenhId().toStdString();
        const auto created = documents.create(*c.collection, record);
        const PromotionTotals counts = await(repo->getPromotionCounts());
        // For the first case this expects 30 + 1 = 31 active coupons and still 0 upcoming; the
        // flash sales must stay at 2 and 2.
        EXPECT_EQ(counts.coupons, (PromotionCounts{seeded.coupons.active + c.added.coupons.active,
                                                   seeded.coupons.upcoming + c.added.coupons.upcoming})) << c.what;
        EXPECT_EQ(counts.flashSales, (PromotionCounts{seeded.flashSales.active + c.added.flashSales.active,
                                                      seeded.flashSales.upcoming + c.added.flashSales.upcoming})) << c.what;
        // Takes the record out again so that the next case starts from the seeded counts;
        // otherwise the additions would pile up.
        documents.remove(*c.collection, QString::fromStdString(created.at("_id").get<std::string>()));
    }

    // Another store's promotions count nowhere; the figures need the promotions view.
    signInAs(demo::flashSaleStaff(), demo::storeBattambangId());
    const PromotionTotals other = await(repo->getPromotionCounts());
    EXPECT_EQ(other.coupons.active + other.coupons.upcoming + other.flashSales.active + other.flashSales.upcoming, 0);
    signInAs(demo::cashier(), demo::storePhnomPenhId());
    try {
        await(repo->getPromotionCounts());
        ADD_FAILURE() << "the counts were read without the promotions view";
    } catch (const UnauthorizedException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Missing permission promotion view"));
    }
}

TEST_F(PromotionRepositoryStandin, AnIdThatIsNoPathSegmentIsRefusedBeforeSending) {
    // The sign-in in SetUp has already been logged, and the check for an empty log at the end
    // would trip over it.
    standin.clearRequests();
    Coupon coupon;
    coupon.id = QStringLiteral("a/b");
    // A slash would make the id two path segments, a double dot would climb out of the path, and
    // an empty id would leave only the path of the collection. Each must fail in the repository
    // itself.
    const struct {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"update", [&] { await(repo->updateCoupon(coupon)); }},
        {"pause", [&] { await(repo->pauseCoupon(QStringLiteral("../coupons"))); }},
        {"resume", [&] { await(repo->resumeCoupon(QStringLiteral("x/resume"))); }},
        {"delete", [&] { await(repo->deleteCoupon(QString())); }},
        {"analytics", [&] { await(repo->getCouponAnalytics(QStringLiteral("a/b"))); }},
        {"stop", [&] { await(repo->stopFlashSale(QStringLiteral("f/1"))); }},
        {"boost", [&] { await(repo->boostFlashSale(QStringLiteral(".."), 3, 1)); }},
        {"flash-sale delete", [&] { await(repo->deleteFlashSale(QStringLiteral("f/1"))); }},
    };
    for (const auto &c : cases) EXPECT_THROW(c.call(), ValidationException) << c.name;
    EXPECT_TRUE(standin.requests().isEmpty());
    // An id with other unusual characters is encoded, not refused.
    EXPECT_THROW(await(repo->pauseCoupon(QStringLiteral("a b?c"))), NotFoundException);
}

TEST_F(PromotionRepositoryStandin, FlashSaleAnswersAsTheServerMayShapeThem) {
    // Answers of other shapes a server may give, under a path of their own.
    auto &router = standin.server().router();
    const standin::Access any = standin::Access::of(standin::Caller::session);
    // The list holds a sale with its status in capitals, a bare id in place of a record, and a
    // sale with nothing but an id.
    router.add(QStringLiteral("GET"), QStringLiteral("shaped/flash-sales"), any, [](const standin::Request &) {
        return standin::envelope(standin::Json{{"data", {{{"_id", "f1"}, {"status", "ACTIVE"}}, "f2", {{"_id", "f3"}}}},
                                               {"page", 1}});
    });
    router.add(QStringLiteral("PATCH"), QStringLiteral("shaped/flash-sales/:id/stop"), any,
               [](const standin::Request &) { return standin::envelope(nullptr, QStringLiteral("Stopped")); });
    router.add(QStringLiteral("POST"), QStringLiteral("shaped/flash-sales/:id/boost"), any, [](const standin::Request &request) {
        return standin::envelope({{"_id", standin::str(request.params.value(QStringLiteral("id")))}, {"boost_priority", 2}});
    });
    router.add(QStringLiteral("GET"), QStringLiteral("shaped/flash-sales/:id/analytics"), any,
               [](const standin::Request &) { return standin::envelope(standin::Json::array()); });

    auto config = AppConfig::defaults();
    config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("shaped/"));
    config.appToken = standin.appToken();
    // A second repository whose paths all fall under the shaped routes. It shares the session, so
    // the seller's sign-in from SetUp holds for it too.
    const auto shaped = std::make_shared<PromotionRepositoryImpl>(std::make_shared<ApiClient>(session, config));
    const auto sales = await(shaped->getFlashSales(1, 20));
    ASSERT_EQ(sales.size(), 2);  // the bare id is skipped
    EXPECT_EQ(sales.at(0).status, FlashSaleStatus::active);
    EXPECT_EQ(sales.at(1).id, QStringLiteral("f3"));

    const FlashSale boosted = await(shaped->boostFlashSale(QStringLiteral("f1"), 3, 2));
    // The two numbers passed are days and then priority, and they are sent under those names in
    // that order.
    EXPECT_EQ(lastBody(QStringLiteral("POST"), QStringLiteral("/shaped/flash-sales/f1/boost")), R"({"days":3,"priority":2})");
    EXPECT_EQ(boosted.boostPriority, 2);

    // A single record answered without data, or with data that is no object, fails.
    EXPECT_THROW(await(shaped->stopFlashSale(QStringLiteral("f1"))), UnknownException);
    // The request did go out; it is the answer without a record that makes the call fail, rather
    // than returning an empty sale.
    EXPECT_EQ(lastBody(QStringLiteral("PATCH"), QStringLiteral("/shaped/flash-sales/f1/stop")), "{}");
    EXPECT_THROW(await(shaped->getFlashSaleAnalytics(QStringLiteral("f1"))), UnknownException);
}

} // namespace promotion_repository_standin_test
