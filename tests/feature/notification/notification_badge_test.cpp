#include "core/errors/app_exception.h"
#include "core/services/auth_service.h"
#include "core/state/state_holder.h"
#include "core/widgets/holder_scope.h"
#include "core/services/auth_response.h"
#include "feature/notification/domain/notification_repository.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/widgets/notification_badge.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/sample_session.h"

#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace notification;
using testing_support::await;

namespace {

// Counters answered on demand: each call waits until the test releases it with a value or a failure.
class GatedRepository final : public NotificationRepository {
public:
    struct Pending {
        std::optional<UnreadCount> value;
        bool fail = false;
        bool released = false;
        std::shared_ptr<StateHolder> gate = std::make_shared<StateHolder>();
    };
    std::vector<std::shared_ptr<Pending>> calls;

    QCoro::Task<data::NotificationListResult> list(int, int, std::optional<bool>) override { co_return {}; }
    QCoro::Task<UnreadCount> getUnreadCount() override {
        auto pending = std::make_shared<Pending>();
        calls.push_back(pending);
        if (!pending->released) co_await qCoro(pending->gate.get(), &StateHolder::changed);
        if (pending->fail) throw NetworkException();
        co_return *pending->value;
    }
    QCoro::Task<> markAsRead(QString) override { co_return; }
    QCoro::Task<> markAllAsRead() override { co_return; }

    void answer(size_t index, UnreadCount value) { release(index, value, false); }
    void failCall(size_t index) { release(index, std::nullopt, true); }

private:
    void release(size_t index, std::optional<UnreadCount> value, bool fail) {
        auto pending = calls.at(index);
        pending->value = value;
        pending->fail = fail;
        pending->released = true;
        Q_EMIT pending->gate->changed();
        QCoreApplication::processEvents();
    }
};

// The cubit owns and replaces its timers; what the test reads lives on after a timer is destroyed.
struct TimerRecord {
    int interval = 0;
    bool running = false;
    std::function<void()> tick;
    void fire() {
        if (running && tick) tick();
    }
};

class FakeTimer final : public PollTimer {
public:
    explicit FakeTimer(std::vector<std::shared_ptr<TimerRecord>> *all) : record_(std::make_shared<TimerRecord>()) {
        all->push_back(record_);
    }
    ~FakeTimer() override { record_->running = false; }
    void start(int intervalMs, std::function<void()> tick) override {
        record_->interval = intervalMs;
        record_->tick = std::move(tick);
        record_->running = true;
    }
    void stop() override { record_->running = false; }

private:
    std::shared_ptr<TimerRecord> record_;
};

using testing_support::sessionOf;

struct BadgePoll : ::testing::Test {
    std::shared_ptr<GatedRepository> repo = std::make_shared<GatedRepository>();
    std::shared_ptr<AuthService> auth = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::vector<std::shared_ptr<TimerRecord>> timers;
    std::shared_ptr<NotificationBadgeCubit> badge;

    void SetUp() override {
        await(auth->setAuth(sessionOf(QStringLiteral("user-a"))));
        badge = std::make_shared<NotificationBadgeCubit>(repo, auth, [this] { return std::make_unique<FakeTimer>(&timers); });
    }
};

TEST_F(BadgePoll, RefreshesAtOnceThenOnEveryTickAndKeepsCountersOnFailure) {
    EXPECT_EQ(badge->state(), UnreadCount{});
    badge->startPolling();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0]->interval, 60000);
    ASSERT_EQ(repo->calls.size(), 1u);
    repo->answer(0, {5, 2, 1, 2});
    EXPECT_EQ(badge->state(), (UnreadCount{5, 2, 1, 2}));

    timers[0]->fire();
    ASSERT_EQ(repo->calls.size(), 2u);
    repo->failCall(1);
    EXPECT_EQ(badge->state(), (UnreadCount{5, 2, 1, 2}));

    // A new start replaces the timer: the old one stops.
    badge->startPolling();
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_FALSE(timers[0]->running);
    EXPECT_TRUE(timers[1]->running);
    repo->answer(2, {6, 3, 1, 2});
    EXPECT_EQ(badge->state().total, 6);

    // After close nothing more is emitted and the timer is gone.
    timers[1]->fire();
    ASSERT_EQ(repo->calls.size(), 4u);
    badge->close();
    EXPECT_FALSE(badge->isPolling());
    repo->answer(3, {9, 9, 0, 0});
    EXPECT_EQ(badge->state().total, 6);
}

TEST_F(BadgePoll, ANewUserStartsFromZeroAndOldAnswersAreDropped) {
    badge->startPolling();
    repo->answer(0, {4, 4, 0, 0});
    ASSERT_EQ(badge->state().total, 4);
    timers[0]->fire();  // asked for user A, answered only after the switch
    ASSERT_EQ(repo->calls.size(), 2u);

    await(auth->logout());
    EXPECT_EQ(badge->state(), UnreadCount{});
    await(auth->setAuth(sessionOf(QStringLiteral("user-b"))));
    repo->answer(1, {4, 4, 0, 0});
    EXPECT_EQ(badge->state(), UnreadCount{});  // user A's late answer is not shown

    badge->startPolling();
    ASSERT_EQ(repo->calls.size(), 3u);
    repo->answer(2, {1, 0, 0, 1});
    EXPECT_EQ(badge->state(), (UnreadCount{1, 0, 0, 1}));
}

TEST_F(BadgePoll, SignOutStopsThePollUntilTheNextShellStartsIt) {
    badge->startPolling();
    repo->answer(0, {2, 2, 0, 0});
    ASSERT_TRUE(timers[0]->running);

    await(auth->logout());
    EXPECT_FALSE(badge->isPolling());
    EXPECT_FALSE(timers[0]->running);
    timers[0]->fire();
    EXPECT_EQ(repo->calls.size(), 1u);
    // With nobody signed in there is nobody to poll for.
    badge->startPolling();
    EXPECT_FALSE(badge->isPolling());
    EXPECT_EQ(repo->calls.size(), 1u);

    await(auth->setAuth(sessionOf(QStringLiteral("user-b"))));
    EXPECT_FALSE(badge->isPolling());  // the next shell build starts it
    badge->startPolling();
    EXPECT_TRUE(badge->isPolling());
    ASSERT_EQ(repo->calls.size(), 2u);
    repo->answer(1, {1, 1, 0, 0});
    EXPECT_EQ(badge->state().total, 1);
}

TEST(BadgeCounters, MarkReadLowersTheRightCounterAndNeverBelowZero) {
    auto repo = std::make_shared<GatedRepository>();
    auto badge = std::make_shared<NotificationBadgeCubit>(repo);
    auto refreshing = badge->refresh();
    repo->answer(0, {3, 1, 0, 5});
    await(std::move(refreshing));
    badge->onMarkRead(NotificationCategory::order);
    EXPECT_EQ(badge->state(), (UnreadCount{2, 0, 0, 5}));
    badge->onMarkRead(NotificationCategory::promo);  // promo already 0
    EXPECT_EQ(badge->state(), (UnreadCount{1, 0, 0, 5}));
    badge->onMarkRead(NotificationCategory::review);  // every other category counts as system
    EXPECT_EQ(badge->state(), (UnreadCount{0, 0, 0, 4}));
    badge->onMarkRead(NotificationCategory::system);  // total 0: nothing changes
    EXPECT_EQ(badge->state(), (UnreadCount{0, 0, 0, 4}));
    badge->onMarkAllRead();
    EXPECT_EQ(badge->state(), UnreadCount{});
}

// ---- The badge control ---------------------------------------------------------------------

struct ManualCubit {
    std::shared_ptr<GatedRepository> repo = std::make_shared<GatedRepository>();
    std::shared_ptr<NotificationBadgeCubit> badge = std::make_shared<NotificationBadgeCubit>(repo);
    void setTotal(int total) {
        auto refreshing = badge->refresh();
        repo->answer(repo->calls.size() - 1, {total, total, 0, 0});
        await(std::move(refreshing));
    }
};

TEST(NotificationBadgeControl, ShowsTheTotalFromTheHolderInScope) {
    ManualCubit holder;
    QWidget page;
    HolderScope::provide(&page, holder.badge);
    auto *button = new QToolButton;
    button->setFixedSize(40, 40);
    auto *control = new NotificationBadge(button, &page);
    page.resize(200, 100);
    page.show();
    EXPECT_FALSE(control->isPillShown());

    struct Case {
        int total;
        bool shown;
        const char *text;
    };
    for (const auto &c : {Case{1, true, "1"}, Case{99, true, "99"}, Case{100, true, "99+"}, Case{0, false, ""},
                          Case{-3, false, ""}}) {
        holder.setTotal(c.total);
        EXPECT_EQ(control->isPillShown(), c.shown) << c.total;
        EXPECT_EQ(control->pillText(), QString::fromUtf8(c.text)) << c.total;
    }
    holder.setTotal(7);
    const QRect pill = control->pillGeometry();
    EXPECT_EQ(pill.top(), button->geometry().top() - NotificationBadge::kInset);
    EXPECT_EQ(pill.right(), button->geometry().right() - NotificationBadge::kInset);
    EXPECT_LT(control->pillScale(), 1.0);  // still growing in
    holder.setTotal(42);
    EXPECT_GT(control->pillGeometry().width(), pill.width());  // wider from two digits on
}

TEST(NotificationBadgeControl, WithoutAHolderShowsTheChildAlone) {
    QWidget page;
    auto *button = new QToolButton;
    auto *control = new NotificationBadge(button, &page);
    page.show();
    EXPECT_EQ(control->child(), button);
    EXPECT_FALSE(control->isPillShown());
}

} // namespace
