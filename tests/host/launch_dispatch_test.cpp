/*
 * Checks how a window's launch text decides whether it becomes the customer display or the back
 * office, and how each of them starts. The first table tests the text alone; the others pass a
 * QMainWindow and a fake channel to appMain and wait for the central widget, since the start may
 * go on after appMain has returned. The remaining tests cover the first painted frame, the calls
 * between the selling window and the display, and the error page of a failed start. They share
 * qApp and Qt's message handler, so a test has to set or restore what it relies on.
 */
#include "app/customer_display_error_app.h"
#include "feature/pos/presentation/customer_display/customer_display_window.h"
#include "main.h"

#include "support/async.h"
#include "support/fake_window_channel.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <stdexcept>

using testing_support::await;
using testing_support::FakeWindowChannel;
using testing_support::waitUntil;

namespace {

struct LaunchCase {
    const char *name;
    const char *text;
    bool display;
};

class LaunchArguments : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchArguments, NameTheCustomerDisplayOnlyByTheExactType) {
    EXPECT_EQ(pos::isCustomerDisplayWindow(QString::fromUtf8(GetParam().text)), GetParam().display);
}

// The type counts when it is a text at the top level of a JSON object, with exact capitals; extra
// keys and spaces do no harm. Broken or empty text gives false rather than an exception.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, LaunchArguments,
    ::testing::Values(LaunchCase{"display", R"({"type":"customer_display"})", true},
                      LaunchCase{"display_with_extra_keys", R"({"screen":2,"type":"customer_display","x":null})", true},
                      LaunchCase{"display_with_spaces", R"( { "type" : "customer_display" } )", true},
                      LaunchCase{"other_capitals", R"({"type":"Customer_Display"})", false},
                      LaunchCase{"another_key", R"({"kind":"customer_display"})", false},
                      LaunchCase{"nested", R"({"data":{"type":"customer_display"}})", false},
                      LaunchCase{"type_not_text", R"({"type":["customer_display"]})", false},
                      LaunchCase{"empty", "", false},
                      LaunchCase{"not_json", "customer_display", false},
                      LaunchCase{"truncated", R"({"type":"customer_display")", false},
                      LaunchCase{"json_list", R"([{"type":"customer_display"}])", false},
                      LaunchCase{"json_text", R"("customer_display")", false}),
    [](const auto &info) { return std::string(info.param.name); });

// `page` is the object name of the expected central widget. `handlerInstalled` tells whether the
// window must answer calls from other windows, which in these cases goes with the display.
struct WindowCase {
    const char *name;
    const char *launchArguments;
    bool definitionFails;
    const char *page;
    bool handlerInstalled;
};

class WindowDispatch : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowDispatch, StartsTheDisplayOrTheBackOffice) {
    const auto &c = GetParam();
    QMainWindow window;
    auto channel = std::make_shared<FakeWindowChannel>(c.definitionFails ? 1 : 0, QString::fromUtf8(c.launchArguments));
    // Has to be set before appMain runs, because the launch text is read during the start.
    if (c.definitionFails) channel->launchArgumentsFailure = QStringLiteral("no definition");

    EXPECT_EQ(appMain(WindowContext{&window, channel}), 0);

    ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
    EXPECT_EQ(window.centralWidget()->objectName(), QString::fromUtf8(c.page));
    EXPECT_EQ(channel->hasMethodHandler(), c.handlerInstalled);
}

// The last case names the display in its text, but the text cannot be read, so the window falls
// back to the back office.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, WindowDispatch,
    ::testing::Values(WindowCase{"display", R"({"type":"customer_display"})", false, "CustomerDisplayShell", true},
                      WindowCase{"main_window", "", false, "BackOfficeStartPage", false},
                      WindowCase{"another_window", R"({"type":"report"})", false, "BackOfficeStartPage", false},
                      WindowCase{"definition_unreadable", R"({"type":"customer_display"})", true, "BackOfficeStartPage",
                                 false}),
    [](const auto &info) { return std::string(info.param.name); });

// The main window's first frame shows only the start page: the theme, the locator and the
// session restore wait until it has been painted.
TEST(BackOfficeWindow, PaintsItsFirstFrameBeforeTheStartUpRuns) {
    // The style sheet belongs to the whole application, and an earlier test may have left a theme
    // that would look like one applied too early.
    qApp->setStyleSheet(QString());
    // Notes the state at the page's first paint event and ignores later ones. `page` is not
    // touched after that, because the start-up replaces the central widget and QMainWindow deletes
    // the old one.
    struct FirstPaint final : QObject {
        QWidget *page = nullptr;
        bool painted = false;
        // Starts as true, so the check below cannot pass unless a paint has really been recorded.
        bool themedBefore = true;
        QString shownBefore;
        bool eventFilter(QObject *, QEvent *event) override {
            if (!painted && event->type() == QEvent::Paint) {
                painted = true;
                themedBefore = !qApp->styleSheet().isEmpty();
                shownBefore = QString::fromUtf8(page->metaObject()->className());
            }
            // Returning false lets the event go on to the page, which still paints as usual.
            return false;
        }
    } firstPaint;
    QMainWindow window;
    window.resize(640, 400);
    window.show();
    appMain(WindowContext{&window, std::make_shared<FakeWindowChannel>()});

    ASSERT_NE(window.centralWidget(), nullptr);
    firstPaint.page = window.centralWidget();
    // Installed before waitUntil lets events run, so the page's first paint event reaches the
    // filter.
    firstPaint.page->installEventFilter(&firstPaint);
    EXPECT_EQ(firstPaint.page->objectName(), QStringLiteral("BackOfficeStartPage"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane Inventory"));
    ASSERT_TRUE(waitUntil([&] { return firstPaint.painted; }));
    EXPECT_FALSE(firstPaint.themedBefore);
    EXPECT_EQ(firstPaint.shownBefore, QStringLiteral("QWidget"));
    // and the start-up goes on once the frame is out: here it ends on the failure page, since
    // the test registers no preferences
    EXPECT_TRUE(waitUntil([&] {
        return !qApp->styleSheet().isEmpty() && qobject_cast<QLabel *>(window.centralWidget()) != nullptr;
    }));
}

TEST(CustomerDisplayWindow, AnswersEveryCallOfTheSellingWindowAndHidesOnRequest) {
    auto main = std::make_shared<FakeWindowChannel>();
    auto controller = main->createWindow(Json{{"type", "customer_display"}});
    auto *fake = dynamic_cast<testing_support::FakeWindowController *>(controller.get());
    ASSERT_NE(fake, nullptr);
    QMainWindow window;
    // The display is started on the far end of the channel, so what the controller invokes arrives
    // at this window's handler.
    appMain(WindowContext{&window, fake->window()});
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

    EXPECT_EQ(await(controller->invokeMethod(QStringLiteral("updateCart"), Json("{\"items\":[]}"))), Json());
    // A call the display does not know gets the same null answer as a known one, so a selling
    // window with newer calls does not run into an error.
    EXPECT_EQ(await(controller->invokeMethod(QStringLiteral("somethingNew"), Json())), Json());
    EXPECT_TRUE(window.isVisible());
    await(controller->invokeMethod(QStringLiteral("window_hide"), Json()));
    EXPECT_FALSE(window.isVisible());
}

// Qt's message handler is a plain function without a context argument, so the list it fills has to
// be reachable through a global. Null means that messages are dropped.
QStringList *capturedLog = nullptr;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (capturedLog) capturedLog->append(message);
}

TEST(CustomerDisplayWindow, AFailedStartLogsItAndShowsTheTwoLinesOnBlack) {
    QMainWindow window;
    // A title that differs from the expected empty one, so the later check shows that the failed
    // start clears it.
    window.setWindowTitle(QStringLiteral("before"));
    QStringList log;
    capturedLog = &log;
    auto previous = qInstallMessageHandler(captureMessages);
    auto failing = [](WindowContext) -> QCoro::Task<> {
        throw std::runtime_error("no display engine");
        // Not reached, but it makes the lambda a coroutine. The exception is then kept in the task
        // and thrown where that is awaited, not at the call.
        co_return;
    };
    await(startCustomerDisplay(WindowContext{&window, std::make_shared<FakeWindowChannel>(1)}, failing));
    // Restored before the pointer is cleared and before the checks, since `log` is a local list
    // and must not be written to after the test.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;

    EXPECT_TRUE(log.contains(QStringLiteral("[CustomerDisplayWindow] Fatal bootstrap error: no display engine"))) << log.join('\n').toStdString();
    auto *page = qobject_cast<app::CustomerDisplayErrorApp *>(window.centralWidget());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QString());
    EXPECT_EQ(page->palette().color(QPalette::Window), QColor(Qt::black));
    auto *message = page->findChild<QLabel *>(QStringLiteral("CustomerDisplayErrorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Customer display failed to start.\nPlease restart the application."));
    EXPECT_EQ(message->font().pointSize(), 18);
    const QColor text = message->palette().color(QPalette::WindowText);
    // rgb() leaves out the transparency, which is checked on its own. The tolerance is for
    // rounding: 0.7 in eight bits is 179 of 255, about 0.702.
    EXPECT_EQ(text.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(text.alphaF(), 0.7, 0.01);
    EXPECT_TRUE(message->alignment() & Qt::AlignHCenter);
}

} // namespace
