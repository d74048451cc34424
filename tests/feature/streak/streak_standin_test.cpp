// The streak repository against the stand-in: the device header, administrators only, the seeded
// programme and its figures, saves that never touch the switch, and the bodies a server refuses.
#include "streak_fixture.h"

#include "core/errors/app_exception.h"
#include "feature/streak/data/streak_json.h"
#include "core/network/device_request_options.h"
#include "support/recorded_requests.h"

#include <functional>

#include <nlohmann/json.hpp>

namespace streak_standin_test {

using namespace streak;
using streak_testing::StreakStandin;
using testing_support::await;
namespace demo = testing_support::demo;

TEST_F(StreakStandin, EveryCallCarriesTheInstallationIdAndOnlyAdministratorsAreServed) {
    signInAdmin();
    const auto config = await(repo->getConfig());
    await(repo->getStats());
    // Saves exactly what was read, so the programme keeps its values for the checks below.
    await(repo->updateConfig(streakConfigUpdateJson(config)));
    await(repo->setEnabled(true));
    // Counted because the loop would also pass if no streak request had been recorded; the four
    // repository calls must give four requests.
    int calls = 0;
    for (const auto &request : standin.requests()) {
        if (!request.path.contains(QLatin1String("super-admin/streak/"))) continue;
        ++calls;
        EXPECT_EQ(request.headers.value(QStringLiteral("x-device-id")), deviceId) << request.path.toStdString();
    }
    EXPECT_EQ(calls, 4);
    // Without the header the server answers 400; without an installation id nothing is sent.
    EXPECT_THROW(await(api->get(QStringLiteral("super-admin/streak/config"))), AppException);
    DeviceIdService::resetForTests();
    const int before = int(standin.requests().size());
    EXPECT_THROW(await(repo->getStats()), UnknownException);
    // The unchanged number of requests shows that the call failed before anything was sent.
    EXPECT_EQ(int(standin.requests().size()), before);

    DeviceIdService::resetForTests();
    // The installation id is restored before the seller signs in, so the refusals below come from
    // the role and not from a missing header.
    deviceId = await(DeviceIdService::init(preferences))->deviceId();
    signInAs(demo::seller(), demo::storePhnomPenhId());
    EXPECT_THROW(await(repo->getConfig()), UnauthorizedException);
    EXPECT_THROW(await(repo->setEnabled(false)), UnauthorizedException);
    EXPECT_THROW(await(repo->updateConfig(streakConfigUpdateJson(config))), UnauthorizedException);
}

TEST_F(StreakStandin, TheSeededProgrammeAndItsFiguresFromTheClaims) {
    signInAdmin();
    const auto config = await(repo->getConfig());
    EXPECT_TRUE(config.isEnabled);
    ASSERT_EQ(config.days.size(), 7);
    EXPECT_EQ(config.days.at(6).bonusCoins, 100);
    const auto stats = await(repo->getStats());
    EXPECT_EQ(stats.activeParticipants, 8);
    EXPECT_EQ(stats.claimedToday, 4);  // the odd customers claimed a minute ago
    EXPECT_EQ(stats.day7Completions, 1);
    EXPECT_EQ(stats.streakDistribution.size(), 7);
    qint64 counted = 0, paid = 0;
    for (const auto &entry : stats.streakDistribution) counted += entry.count;
    // Each participant stands in one entry of the distribution, so the counts add up to the number
    // of participants.
    EXPECT_EQ(counted, stats.activeParticipants);
    // Coins per day with the bonus included: day 7 pays 50 + 100 = 150.
    const qint64 coins[] = {5, 10, 15, 20, 25, 30, 150};
    // Customer n has claimed n % 7 + 1 days in a row: customer 1 has two days (5 + 10 = 15),
    // customer 6 all seven (255), customer 7 just one (5). Over the eight customers that makes
    // 550, and customer 6 is the one completion of day 7.
    for (int n = 1; n <= 8; ++n)
        for (int day = 1; day <= n % 7 + 1; ++day) paid += coins[day - 1];
    EXPECT_EQ(stats.totalCoinsDistributed, paid);
}

TEST_F(StreakStandin, ASaveKeepsTheSwitchAndTheSwitchKeepsTheDays) {
    signInAdmin();
    auto config = await(repo->getConfig());
    config.days[0].coins = 11;
    // A zero bonus is omitted from the body, and the server must take that as 0 rather than keep
    // the old 100.
    config.days[6].bonusCoins = 0;
    const auto saved = await(repo->updateConfig(streakConfigUpdateJson(config)));
    EXPECT_EQ(saved.days.at(0).coins, 11);
    EXPECT_EQ(saved.days.at(6).bonusCoins, 0);
    EXPECT_TRUE(saved.isEnabled);
    const auto off = await(repo->setEnabled(false));
    EXPECT_FALSE(off.isEnabled);
    // The switch's answer carries the full configuration, so the days saved a moment ago can be
    // compared as a whole.
    EXPECT_EQ(off.days, saved.days);
    // A save body that names the switch does not move it.
    Json body = streakConfigUpdateJson(config);
    // The switch is off at this point, so true is the value that would show if the server took it
    // from a save.
    body["is_enabled"] = true;
    EXPECT_FALSE(await(repo->updateConfig(body)).isEnabled);
}

TEST_F(StreakStandin, BodiesARealServerRefusesAnswer422AndChangeNothing) {
    signInAdmin();
    const auto before = await(repo->getConfig());
    const Json good = streakConfigUpdateJson(before);
    // Each body starts from a new copy of the valid one, so it differs in one respect and a
    // refusal can have no other cause.
    const auto changed = [&](const std::function<void(Json &)> &change) {
        Json body = good;
        change(body);
        return body;
    };
    // Among these, the second body names day 1 twice and the third names a day past the seventh.
    const Json bad[] = {
        changed([](Json &b) { b["days"].erase(b["days"].size() - 1); }),
        changed([](Json &b) { b["days"][1]["day"] = 1; }),
        changed([](Json &b) { b["days"][1]["day"] = 8; }),
        changed([](Json &b) { b["days"][2]["coins"] = -1; }),
        changed([](Json &b) { b["days"][2]["coins"] = "5"; }),
        changed([](Json &b) { b["days"][6]["bonus_coins"] = 2'000'000; }),
        changed([](Json &b) { b["theme_color"] = "red; drop"; }),
        changed([](Json &b) { b["title_en"] = std::string(500, 'x'); }),
        changed([](Json &b) { b.erase("days"); }),
    };
    for (const auto &body : bad) EXPECT_THROW(await(repo->updateConfig(body)), ValidationException) << body.dump();
    // setEnabled() takes a bool and cannot send the word "false", so this goes through the client.
    // The device options are added by hand, or the request would be refused for its missing
    // header.
    EXPECT_THROW(await(api->post(QStringLiteral("super-admin/streak/enable"),
                                 {.data = JsonValue(Json{{"is_enabled", "false"}}), .options = deviceRequestOptions()})),
                 ValidationException);
    // Compared after all the refusals, so a body that was partly applied would show here.
    EXPECT_EQ(await(repo->getConfig()), before);
}

} // namespace streak_standin_test
