#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/pos/presentation/bakong/bakong_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// The poll timer, ticked by hand.
struct ManualPoll {
    // Stands for a running timer simply by existing: constructing it marks the poll as running,
    // destroying it marks it as stopped.
    struct Timer final : BakongPollTimer {
        explicit Timer(ManualPoll *owner) : owner(owner) { owner->running = this; }
        ~Timer() override {
            // A replacement may be constructed before the timer it replaces is destroyed. The
            // comparison keeps the old one from clearing the pointer to the new one.
            if (owner->running == this) owner->running = nullptr;
        }
        ManualPoll *owner;
    };
    Timer *running = nullptr;
    std::function<void()> onTick;
    std::chrono::milliseconds interval{0};

    // The returned function keeps a pointer to this object, so the ManualPoll must stay in place
    // and outlive the timers. In the fixture it is declared before the cubit and is therefore
    // destroyed after it.
    BakongTimerFactory factory() {
        return [this](std::chrono::milliseconds every, std::function<void()> tick) -> std::unique_ptr<BakongPollTimer> {
            interval = every;
            onTick = std::move(tick);
            return std::make_unique<Timer>(this);
        };
    }
    // A tick of a stopped timer never arrives; `force` delivers it anyway.
    void tick(bool force = false) {
        // onTick is kept when the timer is destroyed, which is what makes a forced late tick
        // possible.
        if ((running || force) && onTick) onTick();
    }
};

struct BakongFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<CustomerDisplayController> display = std::make_shared<CustomerDisplayController>();
    ManualPoll poll;
    std::shared_ptr<BakongCubit> cubit;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl auth(api);
        // The seller signs in for one store before the cubit exists, so its first request already
        // has a filled session.
        await(session->setAuth(await(auth.login({demo::seller().identifier, demo::seller().password, demo::storePhnomPenhId()}))));
        cubit = std::make_shared<BakongCubit>(api, display, poll.factory());
    }
    void TearDown() override { cubit->close(); }

    // Counts by the md5 in the current state. After reset that md5 is gone, so a test that resets
    // has to save it first.
    int checks() const { return standin.requestCount(QStringLiteral("bakong/check/") + cubit->state().md5.value_or(QString())); }
    void flip(const char *status, int delayMs = 0) {
        const auto md5 = cubit->state().md5.value_or(QString());
        await(api->post(QStringLiteral("test/bakong/%1/status").arg(md5),
                        {.data = Json{{"status", status}, {"delay_ms", delayMs}}}));
    }
    void tickAndSettle() {
        const int before = checks();
        poll.tick();
        // Both conditions are needed: the higher count shows that the request arrived, and
        // isChecking turning false shows that the answer was handled. A failed ASSERT leaves only
        // this helper, not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return checks() > before && !cubit->isChecking(); }));
    }
};

} // namespace

TEST_F(BakongFixture, TooSmallAnAmountFailsWithoutARequest) {
    await(cubit->generateQr(0.005));
    EXPECT_EQ(cubit->state().status, BakongStatus::failed);
    EXPECT_EQ(cubit->state().errorMessage, BakongCubit::kAmountTooSmall);
    // The refusal is the cubit's own: the server was not asked at all.
    EXPECT_EQ(standin.requestCount(QStringLiteral("bakong/generate")), 0);
}

// The request asks for the amount to the cent, so the code charges what the counter shows:
// 3.105 shows as $3.11, while printing it with two decimals would give 3.10.
TEST_F(BakongFixture, TheAmountIsRequestedToTheCent) {
    await(cubit->generateQr(3.45 - 0.345));
    const auto generate = standin.requests();
    ASSERT_FALSE(generate.isEmpty());
    EXPECT_EQ(Json::parse(generate.back().body.toStdString())["amount"], 3.11);
    ASSERT_TRUE(cubit->state().qrString);
    // The code is made of tag, two-digit length and value: tag 54 is the amount, 04 its length and
    // 3.11 its four characters.
    EXPECT_TRUE(cubit->state().qrString->contains(QStringLiteral("54043.11"))) << cubit->state().qrString->toStdString();
    EXPECT_EQ(cubit->state().amount, 3.11);
}

TEST_F(BakongFixture, GeneratesShowsPollsAndAnnouncesPaidOnce) {
    await(cubit->generateQr(12.5));
    const auto &s = cubit->state();
    EXPECT_EQ(s.status, BakongStatus::polling);
    // The lines below dereference these optionals, so the test stops here if one is empty.
    ASSERT_TRUE(s.qrString && s.md5 && s.id);
    EXPECT_TRUE(s.qrString->startsWith(QStringLiteral("000201")));
    EXPECT_EQ(s.amount, 12.5);
    EXPECT_EQ(s.currency, QStringLiteral("USD"));
    EXPECT_TRUE(s.expiresAt.has_value());
    EXPECT_EQ(poll.interval, BakongCubit::kPollInterval);
    // The rate sent is the one the display holds.
    const auto generate = standin.requests();
    ASSERT_FALSE(generate.isEmpty());
    EXPECT_EQ(Json::parse(generate.back().body.toStdString())["currency_rate"], display->currencySettings().usdToKhrRate);
    ASSERT_TRUE(display->payment());
    EXPECT_EQ(display->payment()->qrString, *s.qrString);
    EXPECT_EQ(display->payment()->status, CustomerDisplayPaymentStatus::showingQr);

    tickAndSettle();
    // A pending answer changes only apiStatus; the cubit goes on polling.
    EXPECT_EQ(cubit->state().status, BakongStatus::polling);
    EXPECT_EQ(cubit->state().apiStatus, QStringLiteral("pending"));

    flip("paid");
    tickAndSettle();
    EXPECT_EQ(cubit->state().status, BakongStatus::paid);
    EXPECT_TRUE(cubit->state().transactionId && !cubit->state().transactionId->isEmpty());
    ASSERT_TRUE(cubit->state().paymentData);
    // The first star opens the optional, the second the pointer inside it.
    EXPECT_EQ((**cubit->state().paymentData)["md5"], cubit->state().md5->toStdString());
    EXPECT_EQ(display->payment()->status, CustomerDisplayPaymentStatus::paid);
    // Null means that the cubit destroyed its timer, not merely that it ignores the ticks.
    EXPECT_EQ(poll.running, nullptr);

    // A tick that still arrives after the end asks nothing, and a paid code never expires after
    // all: the stand-in refuses to move it, as a bank does.
    EXPECT_THROW(flip("expired"), AppException);
    const int before = checks();
    poll.tick(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(checks(), before);
    EXPECT_EQ(cubit->state().status, BakongStatus::paid);
}

TEST_F(BakongFixture, ACancelledPaymentEndsExpiredAndClearsTheDisplay) {
    await(cubit->generateQr(3.0));
    flip("cancelled");
    tickAndSettle();
    EXPECT_EQ(cubit->state().status, BakongStatus::expired);
    // Unlike a paid code, which stays on the display with the status paid, a cancelled one is
    // taken off it.
    EXPECT_FALSE(display->payment());
    EXPECT_EQ(poll.running, nullptr);
}

TEST_F(BakongFixture, ChecksNeverOverlapAndALateAnswerAfterResetIsDropped) {
    await(cubit->generateQr(3.0));
    const auto md5 = *cubit->state().md5;
    // The 600 ms delay keeps the first check open long enough for more ticks and a reset to fall
    // inside it.
    flip("paid", 600);
    poll.tick();
    // Waits until the request has reached the server, so that the next ticks surely meet a check
    // in flight.
    ASSERT_TRUE(waitUntil([&] { return cubit->isChecking() && checks() == 1; }));
    poll.tick();  // the server is slow: this tick sends nothing
    poll.tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(checks(), 1);

    cubit->reset();
    EXPECT_EQ(cubit->state(), BakongState{});
    EXPECT_FALSE(display->payment());
    // The paid answer still arrives, for a payment the cashier already cancelled.
    QElapsedTimer clock;
    clock.start();
    // Used as a pause that keeps events running: 900 ms is past the 600 ms delay, so the late
    // answer has had time to arrive.
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() > 900; }));
    EXPECT_EQ(cubit->state(), BakongState{});
    EXPECT_FALSE(display->payment());
    // Uses the saved md5, because the reset state no longer has one.
    EXPECT_EQ(standin.requestCount(QStringLiteral("bakong/check/") + md5), 1);
}
