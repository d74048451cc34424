/*
 * Runs AppConfigCubit against a scripted repository and checks its states, its results and the
 * calls it makes. A test first queues the answers for the reads and writes to come, then awaits
 * load or save, and compares the cubit's state with the list Seen has kept. For overlapping calls
 * a read is held in flight until the test starts the gate timer.
 */
#include "core/errors/app_exception.h"
#include "core/state/await_signal.h"
#include "feature/app_config/domain/app_config_repository.h"
#include "feature/app_config/presentation/app_config_cubit.h"
#include "support/async.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>

using namespace app_config;
using testing_support::await;
using testing_support::waitUntil;

namespace app_config_cubit_test {

// Each read and write takes the next scripted answer (a document, or none for a failure); a call
// waits for `gate` to fire while `holding` is set.
class ScriptedAppConfigs final : public AppConfigRepository {
public:
    // One entry per getConfig call, including the read that follows a successful save. The queue
    // must not run dry, since front() on an empty deque is undefined.
    std::deque<std::optional<Json>> reads;
    std::deque<bool> writes;
    QStringList readTypes;
    QList<Json> written;
    // Looked at by getConfig only; writes are answered without waiting.
    bool holding = false;
    QTimer gate;

    QCoro::Task<JsonValue> getConfig(QString appType) override {
        // Noted before the wait, so a held read is already visible to the test.
        readTypes << appType;
        if (holding) co_await awaitSignal(&gate, &QTimer::timeout, std::chrono::milliseconds(-1));
        // Taken after the wait, so answers go out in the order in which the reads resume.
        const auto next = reads.front();
        reads.pop_front();
        if (!next) throw ServerException(QStringLiteral("offline"));
        co_return *next;
    }
    QCoro::Task<> upsertConfig(JsonValue config) override {
        // Noted before the outcome is known, so refused writes count too.
        written << *config;
        const bool ok = writes.front();
        writes.pop_front();
        if (!ok) throw ValidationException(QStringLiteral("primary_color must be a colour"));
        co_return;
    }
};

struct Seen {
    QObject context;
    QList<AppConfigState> states;
    void follow(AppConfigCubit &cubit) {
        cubit.listen(&context, [this](const AppConfigState &, const AppConfigState &now) { states << now; });
    }
    QStringList statuses() const {
        QStringList out;
        // Keeps what follows the first dot: "AppConfigStatus.loading" becomes "loading".
        for (const auto &s : states) out << toString(s.status).section(u'.', 1);
        return out;
    }
};

Json doc(const char *type, const char *colour) {
    return Json{{"app_type", type}, {"primary_color", colour}};
}

struct AppConfigHolder : ::testing::Test {
    std::shared_ptr<ScriptedAppConfigs> repo = std::make_shared<ScriptedAppConfigs>();
    std::shared_ptr<AppConfigCubit> cubit = std::make_shared<AppConfigCubit>(repo);
    Seen seen;
    void SetUp() override {
        // One start lets one round of held reads through; the timer does not fire again by itself.
        repo->gate.setSingleShot(true);
        seen.follow(*cubit);
    }
};

TEST_F(AppConfigHolder, LoadsAndAFailedSwitchGoesBackToTheAppTypeOnScreen) {
    EXPECT_EQ(toString(cubit->state().status), QStringLiteral("AppConfigStatus.initial"));
    EXPECT_EQ(cubit->state().appType, QStringLiteral("customer"));
    // The load, the failed switch and the second try, in that order.
    repo->reads = {doc("customer", "#111111"), std::nullopt, doc("seller", "#222222")};
    await(cubit->load());
    await(cubit->load(QStringLiteral("seller")));
    // The switch failed: the state names the app type whose document it still holds.
    EXPECT_EQ(cubit->state().status, AppConfigStatus::error);
    EXPECT_EQ(cubit->state().appType, QStringLiteral("customer"));
    EXPECT_EQ(*cubit->state().config, doc("customer", "#111111"));
    EXPECT_EQ(cubit->state().error, QStringLiteral("offline"));
    await(cubit->load(QStringLiteral("seller")));
    EXPECT_EQ(cubit->state().loadedAppType, QStringLiteral("seller"));
    EXPECT_EQ(*cubit->state().config, doc("seller", "#222222"));
    // Three loads give two states each, so index 2 is the start of the first switch.
    EXPECT_EQ(seen.statuses(), (QStringList{"loading", "loaded", "loading", "error", "loading", "loaded"}));
    EXPECT_EQ(seen.states[2].appType, QStringLiteral("seller"));  // on screen while it loads
    // An error text must not outlive the error state: the next loading state already has none.
    for (const auto &s : seen.states)
        if (s.status != AppConfigStatus::error) EXPECT_FALSE(s.error);
    EXPECT_EQ(repo->readTypes, (QStringList{"customer", "seller", "seller"}));
}

TEST_F(AppConfigHolder, AFirstFailedLoadIsRetriedForTheSameAppType) {
    repo->reads = {std::nullopt, doc("seller", "#222222")};
    await(cubit->load(QStringLiteral("seller")));
    // No document is held that the state could go back to, so it stays on the type asked for, and
    // load() without an argument then asks for that type again.
    EXPECT_EQ(cubit->state().appType, QStringLiteral("seller"));
    EXPECT_FALSE(cubit->state().hasConfig());
    await(cubit->load());
    EXPECT_EQ(repo->readTypes, (QStringList{"seller", "seller"}));
    EXPECT_EQ(cubit->state().status, AppConfigStatus::loaded);
}

TEST_F(AppConfigHolder, SaveHoldsWhatTheServerReadsBackAndReportsAFailedReadBackAsAFailure) {
    // The load, the read-back of the first save and the failing read-back of the second. The third
    // save is refused at the write and reads nothing, so three entries are enough.
    repo->reads = {doc("customer", "#111111"), doc("customer", "#ABCDEF"), std::nullopt};
    repo->writes = {true, true, false};
    await(cubit->load());
    EXPECT_TRUE(await(cubit->save(doc("customer", "#abcdef"))));
    EXPECT_EQ(*cubit->state().config, doc("customer", "#ABCDEF"));  // read back, not what was sent

    // The write succeeds, the read-back fails.
    EXPECT_FALSE(await(cubit->save(doc("customer", "#000000"))));
    EXPECT_EQ(cubit->state().status, AppConfigStatus::error);
    EXPECT_EQ(cubit->state().error, QStringLiteral("offline"));
    // Neither failure may replace the last document that was read.
    EXPECT_EQ(*cubit->state().config, doc("customer", "#ABCDEF"));
    // A refused write.
    EXPECT_FALSE(await(cubit->save(doc("customer", "#000000"))));
    EXPECT_EQ(cubit->state().error, QStringLiteral("primary_color must be a colour"));
    EXPECT_EQ(repo->written.size(), 3);
    EXPECT_EQ(seen.statuses(),
              (QStringList{"loading", "loaded", "saving", "loaded", "saving", "error", "saving", "error"}));
}

TEST_F(AppConfigHolder, SaveWaitsForARunningReadAndWritesOnlyTheLoadedAppType) {
    repo->reads = {doc("customer", "#111111"), doc("seller", "#222222")};
    repo->writes = {true};
    await(cubit->load());
    repo->holding = true;
    // Stays suspended at the gate; the task is kept so that it can be awaited at the end.
    auto switching = cubit->load(QStringLiteral("seller"));
    // The form still shows the customer's values under the seller's name: that document is refused.
    bool saved = true;
    bool ended = false;
    // Everything comes in as a parameter because parameters are copied into the coroutine frame,
    // while this closure is a temporary that is gone by the first resume.
    auto saving = [](std::shared_ptr<AppConfigCubit> c, bool *out, bool *done) -> QCoro::Task<> {
        *out = co_await c->save(doc("customer", "#111111"));
        *done = true;
    }(cubit, &saved, &ended);
    // The condition is never true, so this simply runs the event loop for 50 ms, enough for a save
    // that does not wait to show itself.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(ended);  // waits for the read
    EXPECT_TRUE(repo->written.isEmpty());
    // Although holding stays set, one firing is enough: the refused save starts no read of its
    // own.
    repo->gate.start(0);
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(repo->written.isEmpty());
    EXPECT_EQ(cubit->state().appType, QStringLiteral("seller"));
    EXPECT_EQ(*cubit->state().config, doc("seller", "#222222"));
    await(std::move(switching));
}

TEST_F(AppConfigHolder, AnAnswerAfterCloseChangesNothing) {
    repo->reads = {doc("customer", "#111111")};
    repo->holding = true;
    auto loading = cubit->load();
    // Closed while the read hangs, so the answer arrives at a cubit that is already closed.
    cubit->close();
    repo->gate.start(0);
    // The load must still come to an end and not hang or throw; only its result is dropped.
    await(std::move(loading));
    EXPECT_EQ(cubit->state().status, AppConfigStatus::loading);
}

} // namespace app_config_cubit_test
