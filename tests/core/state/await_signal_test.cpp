#include "core/state/await_signal.h"
#include "support/async.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using testing_support::await;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

class Emitter final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ping();
    void value(const QString &text);
    void pair(int number, const QString &text);
};

// Runs `task` in the background and records when it ended and with what.
template <class T>
struct Watch {
    std::optional<T> result;
    bool ended = false;
};

template <class T>
QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<Watch<T>> into) {
    into->result.emplace(co_await std::move(task));
    into->ended = true;
}

} // namespace

TEST(AwaitSignalTest, GivesWhatTheSignalCarriedAndResumesOnlyFromTheEventLoop) {
    Emitter emitter;
    auto got = std::make_shared<Watch<std::optional<std::tuple<int, QString>>>>();
    auto running = watch(awaitSignal(&emitter, &Emitter::pair, -1ms), got);
    Q_EMIT emitter.pair(7, QStringLiteral("seven"));
    // Not resumed inside the emission: the emitter's caller goes on first.
    EXPECT_FALSE(got->ended);
    ASSERT_TRUE(waitUntil([&] { return got->ended; }));
    ASSERT_TRUE(got->result->has_value());
    EXPECT_EQ(**got->result, std::make_tuple(7, QStringLiteral("seven")));

    // A signal emitted before the task is awaited, right after it was created, is not missed;
    // a later emission does not change the answer.
    auto waiting = awaitSignal(&emitter, &Emitter::value, 10s);
    Q_EMIT emitter.value(QStringLiteral("first"));
    Q_EMIT emitter.value(QStringLiteral("second"));
    EXPECT_EQ(await(std::move(waiting)), std::optional<QString>(QStringLiteral("first")));

    auto bare = awaitSignal(&emitter, &Emitter::ping, 10s);
    QTimer::singleShot(0, &emitter, [&emitter] { Q_EMIT emitter.ping(); });
    EXPECT_TRUE(await(std::move(bare)).has_value());
}

TEST(AwaitSignalTest, GivesNothingOnTimeOutOrWhenTheObjectGoes) {
    Emitter emitter;
    EXPECT_FALSE(await(awaitSignal(&emitter, &Emitter::value, 0ms)).has_value());
    // A signal after the time-out reaches no one.
    Q_EMIT emitter.value(QStringLiteral("late"));

    auto doomed = std::make_unique<Emitter>();
    auto waiting = awaitSignal(doomed.get(), &Emitter::value, -1ms);
    QTimer::singleShot(0, [&doomed] { doomed.reset(); });
    EXPECT_FALSE(await(std::move(waiting)).has_value());
    EXPECT_FALSE(doomed);

    Emitter *none = nullptr;
    EXPECT_FALSE(await(awaitSignal(none, &Emitter::ping, -1ms)).has_value());
}

TEST(AwaitSignalTest, AnyOfGivesTheFirstSignalThatCame) {
    Emitter emitter;
    auto waiting = awaitSignal(&emitter, anyOf(&Emitter::ping, &Emitter::value, &Emitter::pair), -1ms);
    Q_EMIT emitter.value(QStringLiteral("x"));
    Q_EMIT emitter.ping();
    EXPECT_EQ(await(std::move(waiting)), std::optional<std::size_t>(1));

    auto later = awaitSignal(&emitter, anyOf(&Emitter::ping, &Emitter::value), 10s);
    emitter.setObjectName(QStringLiteral("renamed"));  // not one of the signals
    Q_EMIT emitter.ping();
    EXPECT_EQ(await(std::move(later)), std::optional<std::size_t>(0));

    auto doomed = std::make_unique<Emitter>();
    auto gone = awaitSignal(doomed.get(), anyOf(&Emitter::ping, &Emitter::value), 10s);
    doomed.reset();
    EXPECT_FALSE(await(std::move(gone)).has_value());
    EXPECT_FALSE(await(awaitSignal(&emitter, anyOf(&Emitter::ping), 0ms)).has_value());
}

#include "await_signal_test.moc"
