#include "core/state/await_signal.h"
#include "core/state/bloc.h"
#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/state/shared_task.h"
#include "core/state/when_all.h"
#include "support/async.h"

#include <QTimer>

#include <chrono>
#include <optional>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::waitUntil;

namespace {

struct CounterState {
    int value = 0;
    QString label;
    bool operator==(const CounterState &) const = default;
};

class CounterCubit final : public Cubit<CounterState> {
public:
    CounterCubit() : Cubit(CounterState{}) {}
    void set(int value, QString label = {}) { emit(CounterState{value, std::move(label)}); }

    // Waits, then writes into the state: the write must not happen once the holder closed.
    QCoro::Task<> setLater(int value, bool *touched) {
        auto self = keepAlive();
        QTimer timer;
        timer.start(20);
        co_await timer;
        if (isClosed()) co_return;
        *touched = true;
        emit(CounterState{value, {}});
    }
};

// Starts a wait in its constructor, while nothing owns it yet.
class EagerCubit final : public Cubit<CounterState> {
public:
    EagerCubit(QTimer *gate, bool *touched, std::optional<QCoro::Task<>> *task) : Cubit(CounterState{}) {
        task->emplace(waitFor(gate, touched));
    }

private:
    QCoro::Task<> waitFor(QTimer *gate, bool *touched) {
        auto self = keepAlive();
        co_await *gate;
        if (!self || isClosed()) co_return;
        *touched = true;
        emit(CounterState{1, {}});
    }
};

struct Increment { int by = 1; };
struct Reset {};
using CounterEvent = std::variant<Increment, Reset>;

class CounterBloc final : public Bloc<CounterEvent, CounterState> {
public:
    CounterBloc() : Bloc(CounterState{}) {
        on<Increment>([this](Increment e) -> QCoro::Task<> {
            emit(with(state(), [&](auto &s) { s.value += e.by; }));
            co_return;
        });
        on<Reset>([this](Reset) -> QCoro::Task<> {
            emit(CounterState{});
            co_return;
        });
    }
};

} // namespace

TEST(CubitTest, AnnouncesOnlyStatesThatDifferByValue) {
    auto cubit = std::make_shared<CounterCubit>();
    QObject context;
    QList<std::pair<int, int>> seen;
    cubit->listen(&context, [&](const CounterState &previous, const CounterState &now) {
        seen.append({previous.value, now.value});
    });

    cubit->set(0);          // first emit is delivered even though equal to the initial state
    cubit->set(0);          // equal: dropped
    cubit->set(1, "a");
    cubit->set(1, "a");     // equal: dropped
    cubit->set(1, "b");     // differs in another field: delivered

    const QList<std::pair<int, int>> expected{{0, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cubit->state().label, "b");
}

// A holder that opts in to every emit announces equal states too; closing still stops it.
class EveryEmitCubit final : public Cubit<CounterState> {
public:
    EveryEmitCubit() : Cubit(CounterState{}, Delivery::everyEmit) {}
    void set(int value) { emit(CounterState{value, {}}); }
};

TEST(CubitTest, AHolderThatOptsInAnnouncesEveryEmitAndOthersKeepDroppingEqualOnes) {
    auto every = std::make_shared<EveryEmitCubit>();
    auto distinct = std::make_shared<CounterCubit>();
    QObject context;
    int everySeen = 0, distinctSeen = 0;
    every->listen(&context, [&](const CounterState &, const CounterState &) { ++everySeen; });
    distinct->listen(&context, [&](const CounterState &, const CounterState &) { ++distinctSeen; });
    for (int i = 0; i < 3; ++i) {
        every->set(7);
        distinct->set(7);
    }
    EXPECT_EQ(everySeen, 3);
    EXPECT_EQ(distinctSeen, 1);
    every->close();
    every->set(7);
    EXPECT_EQ(everySeen, 3);
}

TEST(CubitTest, DropsEmitsAfterCloseAndListenerDiesWithContext) {
    auto cubit = std::make_shared<CounterCubit>();
    int calls = 0;
    {
        QObject context;
        cubit->listen(&context, [&](const auto &, const auto &) { ++calls; });
        cubit->set(1);
    }
    cubit->set(2);  // the context is gone: nobody hears it
    EXPECT_EQ(calls, 1);

    cubit->close();
    cubit->set(3);
    EXPECT_TRUE(cubit->isClosed());
    EXPECT_EQ(cubit->state().value, 2);
}

TEST(CubitTest, CoroutineResumedAfterCloseTouchesNothing) {
    auto cubit = std::make_shared<CounterCubit>();
    bool touched = false;
    std::weak_ptr<CounterCubit> weak = cubit;
    {
        auto task = cubit->setLater(5, &touched);
        cubit->close();
        cubit.reset();  // the screen let go; the coroutine's keep-alive holds the object
        EXPECT_FALSE(weak.expired());
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
    }
    EXPECT_FALSE(touched);
    EXPECT_TRUE(weak.expired());
}

TEST(CubitTest, WaitStartedByTheConstructorSeesWhetherTheHolderStillExists) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "destroyed");
        QTimer gate;
        gate.setSingleShot(true);
        gate.start(std::chrono::hours(1));
        bool touched = false;
        std::optional<QCoro::Task<>> task;
        auto cubit = std::make_shared<EagerCubit>(&gate, &touched, &task);
        if (!kept) cubit.reset();  // not closed: only the keep-alive's watch can tell
        gate.start(0);
        ASSERT_TRUE(waitUntil([&] { return task->isReady(); }));
        EXPECT_EQ(touched, kept);
        if (kept) {
            EXPECT_EQ(cubit->state().value, 1);
        }
    }
}

TEST(BlocTest, EachEventKindRunsItsHandlerAndClosedBlocIgnoresEvents) {
    auto bloc = std::make_shared<CounterBloc>();
    bloc->add(Increment{2});
    bloc->add(Increment{3});
    EXPECT_EQ(bloc->state().value, 5);
    bloc->add(Reset{});
    EXPECT_EQ(bloc->state().value, 0);
    bloc->close();
    bloc->add(Increment{1});
    EXPECT_EQ(bloc->state().value, 0);
}

TEST(RequestGenerationTest, OnlyTheNewestTicketIsCurrent) {
    RequestGeneration generation;
    const auto first = generation.next();
    const auto second = generation.next();
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));
    generation.invalidate();
    EXPECT_FALSE(generation.isCurrent(second));
}

namespace {
QCoro::Task<int> delayedValue(int value, int ms, int *starts) {
    ++*starts;
    QTimer timer;
    timer.start(ms);
    co_await timer;
    if (value < 0) throw std::runtime_error("negative");
    co_return value;
}
} // namespace

TEST(SharedTaskTest, CallersWhileRunningShareOneRunAndItsOutcome) {
    SharedTask<int> shared;
    int starts = 0;
    auto start = [&] { return delayedValue(7, 30, &starts); };
    auto both = [&]() -> QCoro::Task<std::tuple<int, int>> {
        co_return co_await whenAll(shared.run(start), shared.run(start));
    };
    const auto [a, b] = await(both());
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(shared.isRunning());

    // A later call starts a new run; a failure reaches every waiter.
    auto failing = [&] { return delayedValue(-1, 10, &starts); };
    auto first = shared.run(failing);
    auto second = shared.run(failing);
    EXPECT_THROW(await(std::move(first)), std::runtime_error);
    EXPECT_THROW(await(std::move(second)), std::runtime_error);
    EXPECT_EQ(starts, 2);
}

TEST(DetachedTest, FailureIsLoggedNotThrown) {
    bool ran = false;
    auto failing = [](bool *r) -> QCoro::Task<> {
        *r = true;
        throw std::runtime_error("boom");
        co_return;
    };
    detached(failing(&ran), "[Test]");
    EXPECT_TRUE(ran);
}

namespace {
// Ends after `ms` with `value`, or fails with `failure` when it is given; `ended` says it ran out.
QCoro::Task<int> endsLater(int value, int ms, std::shared_ptr<bool> ended, const char *failure = nullptr) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    *ended = true;
    if (failure) throw std::runtime_error(failure);
    co_return value;
}
} // namespace

TEST(WhenAllTest, AwaitsEveryTaskBeforeTheFirstFailureLeaves) {
    // The first task fails at once; the second still runs and must be waited for.
    auto firstEnded = std::make_shared<bool>(false);
    auto secondEnded = std::make_shared<bool>(false);
    auto failingFirst = [&]() -> QCoro::Task<std::tuple<int, int>> {
        co_return co_await whenAll(endsLater(1, 0, firstEnded, "first"), endsLater(2, 40, secondEnded));
    };
    try {
        await(failingFirst());
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(*firstEnded);
    EXPECT_TRUE(*secondEnded);

    // Both fail, the later argument sooner: the failure of the first argument is the one thrown.
    auto a = std::make_shared<bool>(false);
    auto b = std::make_shared<bool>(false);
    auto bothFail = [&]() -> QCoro::Task<std::tuple<int, int>> {
        co_return co_await whenAll(endsLater(1, 30, a, "slow first"), endsLater(2, 0, b, "quick second"));
    };
    try {
        await(bothFail());
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "slow first");
    }

    // Without failures the values come back in argument order.
    auto fine = [&]() -> QCoro::Task<std::tuple<int, int>> {
        co_return co_await whenAll(endsLater(1, 20, a), endsLater(2, 0, b));
    };
    EXPECT_EQ(await(fine()), std::make_tuple(1, 2));
}

namespace {
// Ends when the gate fires; `given` watches the answer it hands back.
QCoro::Task<std::shared_ptr<int>> answerAtGate(std::shared_ptr<QTimer> gate, std::shared_ptr<std::weak_ptr<int>> given,
                                               std::shared_ptr<bool> ended) {
    co_await awaitSignal(gate.get(), &QTimer::timeout, std::chrono::milliseconds(-1));
    auto answer = std::make_shared<int>(7);
    *given = answer;
    *ended = true;
    co_return answer;
}

// Gives up on the task with a short time-out, in a frame that is gone when the task ends.
[[gnu::noinline]] void giveUpOn(QCoro::Task<std::shared_ptr<int>> task) {
    EXPECT_THROW(await(std::move(task), std::chrono::milliseconds(1)), std::runtime_error);
}

// Writes over the stack where a returned frame's locals were.
[[gnu::noinline]] void overwriteTheStack() {
    volatile unsigned char junk[16384];
    for (auto &byte : junk) byte = 0xA5;
}
} // namespace

TEST(AwaitHelperTest, ATaskEndingAfterItsTimeOutWritesOnlyIntoTheWaitersOwnState) {
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    auto given = std::make_shared<std::weak_ptr<int>>();
    auto ended = std::make_shared<bool>(false);
    giveUpOn(answerAtGate(gate, given, ended));
    overwriteTheStack();

    gate->start(0);
    ASSERT_TRUE(waitUntil([&] { return *ended; }));
    // The waiter took the late answer into its own state and let it go with it.
    EXPECT_TRUE(given->expired());
}
