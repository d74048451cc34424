/*
 * Checks how LocationPermissionService turns the platform's answers into a status or a position. A
 * scripted geolocation is placed in the global PluginRegistry before each test, and the service is
 * then called through its static functions, so the registry is the only link between the two.
 * Tests set the fake's answers first, run the coroutine to its end with `await`, and then read the
 * fake's counters to see which platform calls were made. The earlier registry entry is put back
 * afterwards, so tests do not affect one another.
 */
#include "core/services/location_permission_service.h"

#include "core/platform/plugin_registry.h"
#include "core/platform/unavailable_geolocation.h"
#include "core/state/await_signal.h"
#include "support/async.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Answers from plain fields and counts the calls that matter, so a test can prove that a prompt or
// a position request did not happen.
class FakeGeolocation final : public Geolocation {
public:
    QCoro::Task<bool> serviceEnabled() override { co_return serviceOn; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return permission; }
    QCoro::Task<LocationPermission> requestPermission() override {
        ++requests;
        co_return answer;
    }
    QCoro::Task<std::optional<GeoPosition>> currentPosition(int timeoutMs) override {
        // The call and its limit are recorded before the throw or the wait, so they can be checked
        // even when no position comes back.
        ++positionCalls;
        askedTimeoutMs = timeoutMs;
        if (failPosition) throw std::runtime_error("no fix");
        if (holdPosition) {
            // This wait sets no limit of its own, so only the service's time limit can end the
            // request from the caller's side.
            co_await awaitSignal(&release, &QTimer::timeout, std::chrono::milliseconds(-1));
            answeredLate = true;
        }
        std::optional<GeoPosition> answer = position; // co_return would move from the member
        co_return answer;
    }

    bool serviceOn = true;
    LocationPermission permission = LocationPermission::whileInUse;
    LocationPermission answer = LocationPermission::denied;
    std::optional<GeoPosition> position;
    bool failPosition = false;
    bool holdPosition = false; // answers only when `release` fires
    QTimer release;
    bool answeredLate = false;
    int requests = 0;
    int positionCalls = 0;
    int askedTimeoutMs = -1;
};

class LocationPermissionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before the fake is set, or TearDown would have nothing to restore.
        previous = PluginRegistry::instance().find<Geolocation>();
        PluginRegistry::instance().set<Geolocation>(fake);
    }
    void TearDown() override { PluginRegistry::instance().set<Geolocation>(previous); }

    std::shared_ptr<FakeGeolocation> fake = std::make_shared<FakeGeolocation>();
    std::shared_ptr<Geolocation> previous;
};

// `permission` is what the check reports, `answer` is what a prompt would return, and `requests`
// is how many prompts are expected.
struct PermissionCase {
    bool serviceOn;
    LocationPermission permission;
    LocationPermission answer;
    LocationPermissionStatus expected;
    int requests;
};

class CheckAndRequestTest : public LocationPermissionServiceTest,
                            public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(CheckAndRequestTest, Status) {
    const auto &c = GetParam();
    fake->serviceOn = c.serviceOn;
    fake->permission = c.permission;
    fake->answer = c.answer;
    EXPECT_EQ(testing_support::await(LocationPermissionService::checkAndRequest()), c.expected);
    EXPECT_EQ(fake->requests, c.requests);
}

using P = LocationPermission;
using S = LocationPermissionStatus;
// `answer` often contradicts the expected status, so a needless prompt would show. With
// `deniedForever` and an answer of `always`, the result must stay `deniedPermanently` with 0
// requests. Only a plain `denied` leads to a prompt, and `unableToDetermine` counts as granted
// whether it comes from the check or from the prompt.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckAndRequestTest,
    ::testing::Values(PermissionCase{false, P::whileInUse, P::always, S::serviceDisabled, 0},
                      PermissionCase{true, P::denied, P::denied, S::deniedFirstTime, 1},
                      PermissionCase{true, P::denied, P::deniedForever, S::deniedPermanently, 1},
                      PermissionCase{true, P::denied, P::whileInUse, S::granted, 1},
                      PermissionCase{true, P::denied, P::always, S::granted, 1},
                      PermissionCase{true, P::denied, P::unableToDetermine, S::granted, 1},
                      PermissionCase{true, P::deniedForever, P::always, S::deniedPermanently, 0},
                      PermissionCase{true, P::whileInUse, P::denied, S::granted, 0},
                      PermissionCase{true, P::always, P::denied, S::granted, 0},
                      PermissionCase{true, P::unableToDetermine, P::denied, S::granted, 0}));

// Covers both an empty registry entry and the UnavailableGeolocation implementation. Replacing the
// fake here needs no cleanup, since TearDown sets the entry again.
TEST_F(LocationPermissionServiceTest, WithoutALocationServiceEverythingIsOff) {
    PluginRegistry::instance().set<Geolocation>(nullptr);
    EXPECT_EQ(testing_support::await(LocationPermissionService::checkAndRequest()), S::serviceDisabled);
    EXPECT_EQ(testing_support::await(LocationPermissionService::getCurrentPosition()), std::nullopt);

    PluginRegistry::instance().set<Geolocation>(std::make_shared<UnavailableGeolocation>());
    EXPECT_EQ(testing_support::await(LocationPermissionService::checkAndRequest()), S::serviceDisabled);
    EXPECT_EQ(testing_support::await(LocationPermissionService::getCurrentPosition()), std::nullopt);
}

TEST_F(LocationPermissionServiceTest, CurrentPositionWithin15Seconds) {
    const GeoPosition here{11.5564, 104.9282, 12.5, QDateTime::fromMSecsSinceEpoch(1709622249120, Qt::UTC)};
    fake->position = here;
    EXPECT_EQ(testing_support::await(LocationPermissionService::getCurrentPosition()), here);
    EXPECT_EQ(fake->askedTimeoutMs, 15000);
}

TEST_F(LocationPermissionServiceTest, CurrentPositionFailuresGiveNone) {
    // A position is available throughout, so an empty result can only come from the refusals or
    // the failure below.
    fake->position = GeoPosition{1, 2, 3, {}};

    fake->serviceOn = false;
    EXPECT_EQ(testing_support::await(LocationPermissionService::getCurrentPosition()), std::nullopt);
    fake->serviceOn = true;
    for (auto refused : {P::denied, P::deniedForever}) {
        fake->permission = refused;
        EXPECT_EQ(testing_support::await(LocationPermissionService::getCurrentPosition()), std::nullopt);
    }
    // Zero calls show that the service and permission checks come first and stop the request.
    EXPECT_EQ(fake->positionCalls, 0);
    EXPECT_EQ(fake->requests, 0); // reading a position never asks the user

    fake->permission = P::always;
    // With permission granted the platform is reached and throws; the caller gets an empty result
    // instead of the exception.
    fake->failPosition = true;
    EXPECT_EQ(testing_support::await(LocationPermissionService::getCurrentPosition()), std::nullopt);
}

TEST_F(LocationPermissionServiceTest, APlatformThatNeverAnswersHitsTheTimeLimit) {
    fake->position = GeoPosition{1, 2, 3, {}};
    fake->holdPosition = true;
    // The 30 ms argument replaces the default of 15000 ms, which keeps the test short, and it is
    // also handed on to the platform.
    EXPECT_EQ(testing_support::await(LocationPermissionService::getCurrentPosition(std::chrono::milliseconds(30))),
              std::nullopt);
    EXPECT_EQ(fake->askedTimeoutMs, 30);

    // The late answer lands nowhere harmful.
    fake->release.setSingleShot(true);
    // The fake's coroutine is still suspended on `release`. Firing the timer resumes it after the
    // caller has gone, and waiting for `answeredLate` makes it finish while the fixture is alive.
    fake->release.start(0);
    EXPECT_TRUE(testing_support::waitUntil([&] { return fake->answeredLate; }));
}

} // namespace
