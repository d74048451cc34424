/*
 * Runs both ends of the window channel against each other in one process, over a real local
 * socket. The fixture's launcher starts no process: it parses the arguments one would get, builds
 * the child channel from them and connects it. So createWindow leaves a child in `further` while
 * the connection is still being made, and the tests await a call or poll with waitUntil to let the
 * event loop carry the frames. They cover named calls, failure codes, showing and closing, the
 * loss of either side, and strangers on the socket.
 */
#include "async_latch.h"
#include "child_window_channel.h"
#include "host_arguments.h"
#include "main_window_channel.h"
#include "window_commands.h"
#include "window_frames.h"

#include "support/async.h"

#include <QLocalSocket>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using testing_support::await;
using testing_support::waitUntil;

namespace {

QString code(const char *c) { return QString::fromUtf8(c); }

// Runs `fn` and gives the code of the WindowCallError it throws. A call that succeeds gives "(no
// failure)", so a failed comparison prints something readable. Exceptions of other types pass
// through and fail the test.
template <class Fn>
QString failureCode(Fn &&fn) {
    try {
        fn();
    } catch (const WindowCallError &e) {
        return e.code();
    }
    return QStringLiteral("(no failure)");
}

// Both windows in this process, over the real local socket: the main channel's launcher
// starts the further window's channel from the very arguments a process would get.
class LocalSocketWindows : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_shared<MainWindowChannel>(QStringLiteral("unused"), [this](const QStringList &arguments) {
            QString error;
            // A program name goes in front, as in argv, because the launcher receives only the
            // arguments after it.
            auto parsed = parseHostArguments(QStringList{QStringLiteral("orvane_inventory")} + arguments, &error);
            EXPECT_TRUE(parsed.has_value()) << error.toStdString();
            if (!parsed) return std::unique_ptr<QProcess>();
            auto window = std::make_shared<ChildWindowChannel>(parsed->windowId, parsed->windowArgs, parsed->windowServer);
            window->connectToMain();
            further.push_back(window);
            return std::unique_ptr<QProcess>();
        });
        // Listening has to start before a test calls createWindow, because the launcher connects
        // the child straight away.
        ASSERT_TRUE(main->listen());
    }

    std::shared_ptr<MainWindowChannel> main;
    // The fixture shares ownership of each child channel. A test that wants a window to end must
    // clear this list as well as its own pointer.
    std::vector<std::shared_ptr<ChildWindowChannel>> further;
};

TEST_F(LocalSocketWindows, ANamedCallWithOneJsonTextArrivesAndIsAnswered) {
    auto controller = main->createWindow(Json{{"type", "customer_display"}});
    // The launcher runs inside createWindow, so the child is already in the list when createWindow
    // returns.
    ASSERT_EQ(further.size(), 1u);
    auto window = further.front();
    EXPECT_EQ(window->windowId(), 1);
    EXPECT_EQ(controller->windowId(), 1);
    EXPECT_EQ(window->launchArguments(), QStringLiteral(R"({"type":"customer_display"})"));

    QString seenMethod;
    Json seenArgs;
    window->setMethodHandler([&](QString method, Json args) -> QCoro::Task<Json> {
        seenMethod = method;
        seenArgs = args;
        co_return Json{{"applied", true}, {"total", 12.5}};
    });

    // Called before the window has connected back: the call waits for it.
    const QString cart = QStringLiteral(R"({"items":[{"name":"កាហ្វេ","qty":2}],"total":12.5})");
    // The argument is a JSON string that holds JSON text, not an object. The handler must receive
    // that string unparsed, with the Khmer name intact.
    const Json answer = await(controller->invokeMethod(QStringLiteral("updateCart"), Json(cart.toStdString())));

    EXPECT_EQ(seenMethod, QStringLiteral("updateCart"));
    EXPECT_EQ(seenArgs, Json(cart.toStdString()));
    EXPECT_EQ(answer.dump(), R"({"applied":true,"total":12.5})");
    EXPECT_TRUE(window->isConnected());
}

TEST_F(LocalSocketWindows, HandlerFailuresReachTheCallerWithTheirCode) {
    auto controller = main->createWindow(Json{{"type", "customer_display"}});
    auto window = further.front();
    auto call = [&] { await(controller->invokeMethod(QStringLiteral("showQr"), Json("{}"))); };

    // The window exists but has no handler yet, which gives a different code from
    // kChannelNotFound, the one for a window that is gone.
    EXPECT_EQ(failureCode(call), code(window_call::kChannelUnregistered));

    window->setMethodHandler([](QString method, Json) -> QCoro::Task<Json> {
        throw MethodNotImplemented(method);
        // Never reached, but the co_return makes this lambda a coroutine, so the exception is
        // stored in the task and not thrown out of the handler call itself.
        co_return Json();
    });
    EXPECT_EQ(failureCode(call), code(window_call::kNotImplemented));

    window->setMethodHandler([](QString, Json) -> QCoro::Task<Json> {
        throw std::runtime_error("bad cart text");
        co_return Json();
    });
    // failureCode gives only the code, so this case catches by hand to check that the exception's
    // text arrives too.
    try {
        call();
        FAIL() << "the failure was not passed on";
    } catch (const WindowCallError &e) {
        EXPECT_EQ(e.code(), code(window_call::kHandlerError));
        EXPECT_EQ(e.message(), QStringLiteral("bad cart text"));
    }
}

TEST_F(LocalSocketWindows, ShowAndHideActOnTheFurtherWindowAndCloseAsksItToEnd) {
    auto controller = main->createWindow(Json{{"type", "customer_display"}});
    auto window = further.front();
    QWidget widget;
    window->setWindow(&widget);
    bool closeRequested = false;
    QObject::connect(window.get(), &ChildWindowChannel::closeRequested, [&] { closeRequested = true; });

    // No method handler is set in this test: show and hide act on the widget without one.
    await(controller->show());
    EXPECT_TRUE(widget.isVisible());
    await(controller->hide());
    EXPECT_FALSE(widget.isVisible());

    // close gives nothing to await, so the test polls for the signal. The signal is a request
    // only; the widget and the channel both still exist afterwards.
    controller->close();
    EXPECT_TRUE(waitUntil([&] { return closeRequested; }));
}

TEST_F(LocalSocketWindows, AWindowThatGoesAwayFailsItsCallsAndIsReportedOnce) {
    auto controller = main->createWindow(Json{{"type", "customer_display"}});
    auto window = further.front();
    // Nothing sets this latch, so the handler stays suspended and the call can end only through
    // the loss of the window.
    auto never = std::make_shared<AsyncLatch>();
    window->setMethodHandler([never](QString, Json) -> QCoro::Task<Json> {
        co_await never->wait();
        co_return Json();
    });
    int closedCount = 0;
    controller->onClosed([&] { ++closedCount; });

    // A call in flight when the window ends must not wait for ever.
    std::optional<QString> inFlight;
    auto call = [&]() -> QCoro::Task<> {  // a named closure: its captures outlive the suspension
        try {
            co_await controller->invokeMethod(QStringLiteral("updateCart"), Json("{}"));
            inFlight = QStringLiteral("(answered)");
        } catch (const WindowCallError &e) {
            inFlight = e.code();
        }
    };
    // A QCoro task starts at once and runs to its first suspension, so the call is already under
    // way before the wait below.
    auto running = call();
    ASSERT_TRUE(waitUntil([&] { return window->isConnected(); }));
    // Two shared pointers keep the window alive, the fixture's and the local one. Both must go
    // before its end of the socket closes.
    further.clear();
    window.reset();

    ASSERT_TRUE(waitUntil([&] { return inFlight.has_value(); }));
    EXPECT_EQ(*inFlight, code(window_call::kChannelNotFound));
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(controller->isClosed());
    EXPECT_EQ(failureCode([&] { await(controller->show()); }), code(window_call::kChannelNotFound));
    // Closing a window that is already gone must not report it a second time.
    controller->close();
    EXPECT_EQ(closedCount, 1);
}

TEST_F(LocalSocketWindows, AFurtherWindowLearnsWhenTheMainWindowGoesAway) {
    auto controller = main->createWindow(Json{{"type", "customer_display"}});
    auto window = further.front();
    bool lost = false;
    QObject::connect(window.get(), &ChildWindowChannel::mainWindowLost, [&] { lost = true; });
    ASSERT_TRUE(waitUntil([&] { return window->isConnected(); }));

    // Only the controller goes; `main` stays alive. Dropping the controller alone has to end the
    // connection.
    controller.reset();  // the main window's end of this window
    EXPECT_TRUE(waitUntil([&] { return lost; }));
    EXPECT_FALSE(window->isConnected());
}

TEST_F(LocalSocketWindows, OnlyAWindowThisMainWindowStartedMayConnect) {
    auto controller = main->createWindow(Json{{"type", "customer_display"}});
    auto window = further.front();
    ASSERT_TRUE(waitUntil([&] { return window->isConnected(); }));

    // createWindow has given out id 1 only, so 7 matches no window, and 1 is held by the window
    // that connected above.
    const QList<Json> firstCalls{
        Json{{"id", 1}, {"method", "updateCart"}, {"args", "{}"}},                      // no hello
        Json{{"id", 1}, {"method", window_commands::kHello}, {"args", {{"windowId", 7}}}},  // never started
        Json{{"id", 1}, {"method", window_commands::kHello}, {"args", {{"windowId", 1}}}},  // already connected
    };
    for (const auto &first : firstCalls) {
        QLocalSocket stranger;
        stranger.connectToServer(main->serverName());
        ASSERT_TRUE(stranger.waitForConnected(5000));
        stranger.write(window_frames::encode(first));
        window_frames::Decoder decoder;
        std::optional<Json> answer;
        // The wait needs both an answer and a closed socket, so the refusal must be delivered
        // before the server hangs up. The decoder lives outside the lambda because a frame may
        // arrive in pieces over several rounds.
        ASSERT_TRUE(waitUntil([&] {
            decoder.append(stranger.readAll());
            if (!answer) answer = decoder.next();
            return answer && stranger.state() == QLocalSocket::UnconnectedState;
        })) << first.dump();
        EXPECT_TRUE(answer->contains("error")) << answer->dump();
    }

    // The real window is still served.
    window->setMethodHandler([](QString, Json) -> QCoro::Task<Json> { co_return Json("still here"); });
    // The stranger that claimed id 1 must not have taken over the connection, so this call still
    // has to reach the first window's handler.
    EXPECT_EQ(await(controller->invokeMethod(QStringLiteral("ping"), Json())), Json("still here"));
}

} // namespace
