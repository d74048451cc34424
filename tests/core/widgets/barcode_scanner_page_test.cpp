/*
 * Runs the barcode page against a scripted camera. The page gets a CameraScanner from the
 * PluginRegistry, opens a session, starts it, takes the first usable code, stops the camera and
 * then answers whoever awaits scan(). FakeScanner hands out FakeSession objects, which a test sets
 * up through configure before the page is built, because the page opens its session while being
 * constructed. What the page did is written to a CameraLog that the session shares with the
 * scanner, so it can be read after the session is gone. The last tests cover the shading and the
 * scan line without any camera.
 */
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/custom_app_bar.h"
#include "support/async.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using testing_support::waitUntil;

namespace {

// What the page did to the camera, kept beyond the session's life.
struct CameraLog {
    int starts = 0;
    int stops = 0;
    int torchToggles = 0;
    int switches = 0;
    // One flag for the whole log, not one per session: with two sessions open, the first to be
    // destroyed clears it.
    bool sessionAlive = false;
};

// A camera whose start and stop finish when the test says so.
class FakeSession final : public CameraScanSession {
public:
    explicit FakeSession(std::shared_ptr<CameraLog> log) : log_(std::move(log)) { log_->sessionAlive = true; }
    // The preview starts without a parent, but a widget that adopts it may delete it first. The
    // QPointer is then null and the delete does nothing.
    ~FakeSession() override {
        log_->sessionAlive = false;
        delete preview_.data();
    }

    QWidget *preview() override { return preview_; }
    // The call is counted before any waiting, so a test sees it while the start is still pending.
    // With startDone true the coroutine runs through without suspending. A failure is thrown after
    // the gate, so it can also arrive late.
    QCoro::Task<> start() override {
        ++log_->starts;
        if (!startDone) co_await awaitSignal(&startGate, &QTimer::timeout, std::chrono::milliseconds(-1));
        if (startFailure) throw CameraScanError(*startFailure, QStringLiteral("camera refused"));
    }
    // Counted on entry as well: a stop that never finishes still shows up in the log.
    QCoro::Task<> stop() override {
        ++log_->stops;
        if (!stopDone) co_await awaitSignal(&stopGate, &QTimer::timeout, std::chrono::milliseconds(-1));
    }
    void toggleTorch() override {
        ++log_->torchToggles;
        // Any state but on turns to on, unavailable included.
        torch = torch == TorchState::on ? TorchState::off : TorchState::on;
        // This callback is how the page learns of the new state.
        if (onState) onState();
    }
    void switchCamera() override { ++log_->switches; }
    TorchState torchState() const override { return torch; }
    int cameraCount() const override { return cameras; }
    void setOnBarcodes(std::function<void(QStringList)> callback) override { onBarcodes = std::move(callback); }
    void setOnStateChanged(std::function<void()> callback) override { onState = std::move(callback); }

    // Plays the camera reading a batch. The callback runs inside this call, so the page's reaction
    // can be checked as soon as it returns.
    void report(QStringList texts) {
        if (onBarcodes) onBarcodes(std::move(texts));
    }
    // The flag is set first so that a later start or stop does not wait at all. One already
    // waiting is resumed by the zero timer from the event loop, not inside this call, so the test
    // must let events run afterwards.
    void release(QTimer &gate, bool &done) {
        done = true;
        gate.setSingleShot(true);
        gate.start(0);
    }

    TorchState torch = TorchState::off;
    int cameras = 2;
    bool startDone = true;
    bool stopDone = true;
    // When set, start() throws a CameraScanError of this kind; empty means that the start
    // succeeds.
    std::optional<CameraErrorKind> startFailure;
    QTimer startGate, stopGate;
    std::function<void(QStringList)> onBarcodes;
    std::function<void()> onState;

private:
    std::shared_ptr<CameraLog> log_;
    QPointer<QWidget> preview_ = new QWidget();
};

class FakeScanner final : public CameraScanner {
public:
    std::unique_ptr<CameraScanSession> createSession() override {
        // Thrown before a session exists, as on a system without a camera; the log is not touched
        // in that case.
        if (createFailure) std::rethrow_exception(createFailure);
        auto session = std::make_unique<FakeSession>(log);
        // Runs before the page receives the session, so the flags are already in force when it
        // calls start().
        configure(*session);
        // The caller takes ownership, so this plain pointer is valid while that session lives and
        // is replaced by the next call.
        last = session.get();
        return session;
    }
    std::shared_ptr<CameraLog> log = std::make_shared<CameraLog>();
    std::function<void(FakeSession &)> configure = [](FakeSession &) {};
    std::exception_ptr createFailure;
    FakeSession *last = nullptr;
};

// A window with a navigator whose first page stays, and the scanner in the registry.
class BarcodeScannerPageTest : public ::testing::Test {
protected:
    // Shared with the registry, so tests can change configure after registration. It is declared
    // before navigator and therefore destroyed after it, when the pages are gone.
    std::shared_ptr<FakeScanner> scanner = std::make_shared<FakeScanner>();
    Navigator navigator;

    void SetUp() override {
        PluginRegistry::instance().set<CameraScanner>(scanner);
        navigator.resize(400, 700);
        // The home page gives scan() a context widget and remains when the scanner page is popped,
        // which is why the depth is 1 at the end.
        navigator.push({{QStringLiteral("/home"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        navigator.show();
    }
    // The registry outlives the fixture; without this, later tests would find the fake scanner of
    // this one.
    void TearDown() override { PluginRegistry::instance().set<CameraScanner>(std::make_shared<UnavailableCameraScanner>()); }

    // Starts scan() and hands back the page it pushed, with the outcome slot.
    struct Opening {
        // Needed besides result, which is empty both before the answer and when the user goes back
        // without a code.
        bool done = false;
        std::optional<QString> result;
        // Holds the running coroutine, which writes through a pointer to this struct, so the
        // Opening must stay in place until the coroutine has ended.
        std::optional<QCoro::Task<>> runner;
    };
    BarcodeScannerPage *open(Opening &opening) {
        // The lambda is a temporary that is gone after this statement. Its pointers are therefore
        // parameters, which are copied into the coroutine frame; captures would dangle after the
        // first suspension.
        opening.runner = [](Opening *o, QWidget *context) -> QCoro::Task<> {
            auto task = BarcodeScannerPage::scan(context);
            o->result = co_await std::move(task);
            o->done = true;
        }(&opening, navigator.currentPage());
        // A QCoro task runs at once up to its first suspension, so the page has been pushed by
        // now. If something else is on top, the cast gives null.
        return qobject_cast<BarcodeScannerPage *>(navigator.currentPage());
    }
};

} // namespace

TEST(BarcodeScannerPageCodes, FirstNonBlankTextTrimmed) {
    // The blank first entry is skipped, the second is trimmed to its digits, and the third is not
    // considered.
    EXPECT_EQ(BarcodeScannerPage::firstCode({"   ", " 8851234567892 \n", "other"}), QStringLiteral("8851234567892"));
    EXPECT_EQ(BarcodeScannerPage::firstCode({"", "\t"}), std::nullopt);
    EXPECT_EQ(BarcodeScannerPage::firstCode({}), std::nullopt);
}

TEST_F(BarcodeScannerPageTest, ReturnsTheFirstCodeOnceAfterTheCameraStops) {
    // Keeps the stop pending, which opens the gap between reading a code and answering that this
    // test looks into.
    scanner->configure = [](FakeSession &s) { s.stopDone = false; };
    Opening opening;
    auto *page = open(opening);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->view() == BarcodeScannerPage::View::scanning; }));
    EXPECT_EQ(page->appBar()->titleLabel()->text(), QStringLiteral("Scan Barcode"));
    EXPECT_EQ(page->instructionLabel()->text(), QStringLiteral("Point the camera at a barcode to scan."));
    EXPECT_EQ(page->scanLineAnimation()->state(), QAbstractAnimation::Running);

    int finishedCount = 0;
    QObject::connect(page, &BarcodeScannerPage::finished, page, [&](std::optional<QString>) { ++finishedCount; });
    FakeSession *session = scanner->last;
    session->report({"  ", "  ABC-123  "});
    EXPECT_TRUE(page->isReturning());
    // Batches that come while the camera stops are ignored.
    session->report({"SECOND"});
    // The page stays on top while the camera is stopping, and the second batch has not caused a
    // second stop.
    EXPECT_EQ(navigator.currentPage(), page);
    EXPECT_EQ(scanner->log->stops, 1);

    // Lets the pending stop finish; the answer can come only after this.
    session->release(session->stopGate, session->stopDone);
    ASSERT_TRUE(waitUntil([&] { return opening.done; }));
    EXPECT_EQ(opening.result, QStringLiteral("ABC-123"));
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(navigator.depth(), 1);
    ASSERT_TRUE(waitUntil([&] { return !scanner->log->sessionAlive; }));
}

// A popped page is deleted later; outside a running event loop deferred deletes wait to be flushed.
bool waitFlushingDeletes(const std::function<bool()> &done) {
    // The flush is part of the predicate, so it is repeated at each check and also catches pages
    // that are popped during the wait.
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done();
    });
}

TEST_F(BarcodeScannerPageTest, GoingBackAnswersNothing) {
    Opening opening;
    auto *page = open(opening);
    ASSERT_TRUE(waitUntil([&] { return page->view() == BarcodeScannerPage::View::scanning; }));
    page->appBar()->backButton()->click();
    ASSERT_TRUE(waitFlushingDeletes([&] { return opening.done; }));
    // An empty result proves nothing alone, since it starts out empty; the wait for done above
    // shows that scan() has really come back.
    EXPECT_EQ(opening.result, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !scanner->log->sessionAlive; }));
    EXPECT_GE(scanner->log->stops, 1);
}

TEST_F(BarcodeScannerPageTest, LeavingWhileTheCameraStopsStillAnswersOnce) {
    scanner->configure = [](FakeSession &s) { s.stopDone = false; };
    Opening opening;
    auto *page = open(opening);
    ASSERT_TRUE(waitUntil([&] { return page->view() == BarcodeScannerPage::View::scanning; }));
    scanner->last->report({"CODE"});
    // The stop is not released in this test, so the page is popped with CODE read but not yet
    // answered. The caller gets an empty result instead of that code.
    navigator.pop();
    ASSERT_TRUE(waitFlushingDeletes([&] { return opening.done; }));
    EXPECT_EQ(opening.result, std::nullopt);
}

TEST_F(BarcodeScannerPageTest, ShowsASpinnerUntilTheCameraRuns) {
    scanner->configure = [](FakeSession &s) { s.startDone = false; };
    // No navigator is needed: the constructor opens the session itself, so scanner->last is set on
    // the next line. The start stays pending, which holds the page in its starting view.
    BarcodeScannerPage page;
    EXPECT_EQ(page.view(), BarcodeScannerPage::View::starting);
    scanner->last->report({"EARLY"}); // codes are still taken while starting
    EXPECT_TRUE(page.isReturning());
}

// The name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces. arrange has to run before the page is built.
struct FailureCase {
    const char *name;
    std::function<void(FakeScanner &)> arrange;
    const char *message;
};

class BarcodeScannerPageFailure : public BarcodeScannerPageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BarcodeScannerPageFailure, ShowsTheMessageOfItsKind) {
    GetParam().arrange(*scanner);
    BarcodeScannerPage page;
    ASSERT_TRUE(waitUntil([&] { return page.view() == BarcodeScannerPage::View::failed; }));
    EXPECT_EQ(page.errorLabel()->text(), QString::fromUtf8(GetParam().message));
    EXPECT_FALSE(page.torchButton()->isEnabled());
    EXPECT_FALSE(page.switchCameraButton()->isEnabled());
}

// The first case fails in createSession(), the other two when start() throws. For those the kind
// picks the message; the exception's own text, "camera refused", does not reach the label.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BarcodeScannerPageFailure,
    ::testing::Values(
        FailureCase{"NoCameraOnThisSystem",
                    [](FakeScanner &s) {
                        s.createFailure = std::make_exception_ptr(PlatformUnavailable(QStringLiteral("platform_unavailable.camera")));
                    },
                    "Scanning is not supported on this device or browser."},
        FailureCase{"PermissionRefused",
                    [](FakeScanner &s) {
                        s.configure = [](FakeSession &f) { f.startFailure = CameraErrorKind::permissionDenied; };
                    },
                    "Camera permission is denied. Allow camera access and try again."},
        FailureCase{"AnyOtherFailure",
                    [](FakeScanner &s) { s.configure = [](FakeSession &f) { f.startFailure = CameraErrorKind::other; }; },
                    "Could not start the camera. Please try again."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BarcodeScannerPageTest, WithoutAnyScannerRegisteredItSaysSo) {
    // Replaces the fake that SetUp() registered.
    PluginRegistry::instance().set<CameraScanner>(std::make_shared<UnavailableCameraScanner>());
    BarcodeScannerPage page;
    // There is no wait here: the page must already show the failure when its constructor returns.
    EXPECT_EQ(page.view(), BarcodeScannerPage::View::failed);
    EXPECT_EQ(page.errorLabel()->text(), QStringLiteral("Scanning is not supported on this device or browser."));
}

TEST_F(BarcodeScannerPageTest, TorchAndCameraButtonsFollowTheCamera) {
    BarcodeScannerPage page;
    ASSERT_TRUE(waitUntil([&] { return page.view() == BarcodeScannerPage::View::scanning; }));
    auto *torch = page.torchButton();
    EXPECT_TRUE(torch->isEnabled());
    EXPECT_EQ(torch->toolTip(), QStringLiteral("Flash on"));
    // The click runs through toggleTorch() and the state callback back to the page. The tooltip
    // names what the next click would do, so it changes from "Flash on" to "Flash off" once the
    // torch is on.
    torch->click();
    EXPECT_EQ(scanner->log->torchToggles, 1);
    EXPECT_EQ(torch->toolTip(), QStringLiteral("Flash off"));
    EXPECT_TRUE(page.switchCameraButton()->isEnabled());
    EXPECT_EQ(page.switchCameraButton()->toolTip(), QStringLiteral("Switch camera"));
    page.switchCameraButton()->click();
    EXPECT_EQ(scanner->log->switches, 1);

    // Applies to sessions created from now on, so the first page keeps its torch and two cameras
    // while the second gets neither a torch nor another camera to switch to.
    scanner->configure = [](FakeSession &s) {
        s.torch = TorchState::unavailable;
        s.cameras = 1;
    };
    BarcodeScannerPage single;
    ASSERT_TRUE(waitUntil([&] { return single.view() == BarcodeScannerPage::View::scanning; }));
    EXPECT_FALSE(single.torchButton()->isEnabled());
    EXPECT_FALSE(single.switchCameraButton()->isEnabled());
}

TEST(ScannerPainter, WindowGeometryAndRepaintRule) {
    // The window is 320 x 200 and centred: (400 - 320) / 2 = 40 and (700 - 200) / 2 = 250.
    EXPECT_EQ(ScannerPainter::scanWindow(QSizeF(400, 700)), QRectF(40, 250, 320, 200));
    const ScannerPainter base(true, 0.25);
    // Equal settings need no repaint, while a change of either the flag or the line's progress
    // does.
    EXPECT_FALSE(ScannerPainter(true, 0.25).shouldRepaint(base));
    EXPECT_TRUE(ScannerPainter(false, 0.25).shouldRepaint(base));
    EXPECT_TRUE(ScannerPainter(true, 0.5).shouldRepaint(base));

    // Shaded outside, clear inside; the scan line sits at top + height × t.
    QImage image(400, 700, QImage::Format_ARGB32);
    // On a transparent image, the alpha values read below come from the painter alone.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ScannerPainter(true, 0.5).paint(painter, QSizeF(400, 700));
    painter.end();
    // (10, 10) lies outside the window and is shaded to about half, 128 of 255, with 1 allowed for
    // rounding. (200, 300) lies inside it, away from the line. The line itself is at 250 + 200 *
    // 0.5 = 350.
    EXPECT_NEAR(qAlpha(image.pixel(10, 10)), 128, 1);
    EXPECT_EQ(qAlpha(image.pixel(200, 300)), 0);
    EXPECT_EQ(QColor(image.pixel(200, 350)), QColor(0x18, 0xFF, 0xFF));
}

TEST(ScannerOverlay, RepaintsOnlyWhenTheLineMoves) {
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    ScannerOverlay overlay(true, &animation);
    animation.setCurrentTime(0);
    // Later counts are compared with this one, so repaints caused by the set-up do not matter.
    const int before = overlay.repaintRequests();
    // The overlay was built with true, so setting it again changes nothing and must not ask for a
    // repaint.
    overlay.setShowScanLine(true);
    EXPECT_EQ(overlay.repaintRequests(), before);
    // Set before the time, because progress is time over duration: 500 of 1000 ms between 0.0 and
    // 1.0 gives 0.5.
    animation.setDuration(1000);
    animation.setCurrentTime(500);
    EXPECT_GT(overlay.repaintRequests(), before);
    EXPECT_DOUBLE_EQ(overlay.painter().lineProgress(), 0.5);
}
