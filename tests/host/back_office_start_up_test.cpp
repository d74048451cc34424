#include "app/start_up.h"
#include "core/di/service_locator.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/services/box_store.h"
#include "core/i18n/i18n.h"
#include "core/services/auth_service.h"
#include "core/state/await_signal.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::waitUntil;

namespace {

// A key store whose reads wait until the test lets them through, so the start-up is suspended
// inside its session restore.
class HeldSecureStore final : public testing_support::InMemorySecureStore {
public:
    QTimer gate;
    bool open = false;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (!open) co_await awaitSignal(&gate, &QTimer::timeout, std::chrono::milliseconds(-1));
        auto reading = InMemorySecureStore::read(key);
        co_return co_await std::move(reading);
    }
    void letThrough() {
        open = true;
        gate.setSingleShot(true);
        gate.start(0);
    }
};

// Notes when the watched widget first paints.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    bool painted() const { return since.isValid(); }
    QElapsedTimer since;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && !since.isValid()) since.start();
        return false;
    }
};

class BackOfficeStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        previousPreferences_ = PluginRegistry::instance().find<Preferences>();
        PluginRegistry::instance().set<Preferences>(preferences);
    }
    void TearDown() override {
        sl.reset();
        PluginRegistry::instance().set<Preferences>(previousPreferences_);
    }

    injection_container::InitOptions options() {
        return {.config = AppConfig::defaults(),
                .boxHomeFolder = dir.path() + QStringLiteral("/boxes"),
                .secureStore = store,
                .preferences = preferences};
    }

    QString boxFile(const QString &name) const { return dir.path() + QStringLiteral("/boxes/") + name + QStringLiteral(".box.sqlite"); }

    // Whether anything listens to the user's changes; tells by breaking those connections.
    static bool userListenerConnected() {
        return QObject::disconnect(sl.get<AuthService>().get(), &AuthService::userChanged, nullptr, nullptr);
    }

    QTemporaryDir dir;
    std::shared_ptr<HeldSecureStore> store = std::make_shared<HeldSecureStore>();
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();

private:
    std::shared_ptr<Preferences> previousPreferences_;
};

TEST_F(BackOfficeStartUp, AWindowClosedDuringTheStartUpEndsItAndNothingListensForIt) {
    auto *window = new QMainWindow;
    auto starting = app::runBackOfficeStartUp(window, options());
    ASSERT_FALSE(starting.isReady());  // waiting in the session restore

    delete window;
    store->letThrough();
    await(std::move(starting));
    EXPECT_FALSE(userListenerConnected());
}

TEST_F(BackOfficeStartUp, AWindowThatStaysGetsTheUserListener) {
    QMainWindow window;
    auto starting = app::runBackOfficeStartUp(&window, options());
    store->letThrough();
    await(std::move(starting));
    EXPECT_TRUE(userListenerConnected());
}

// The local boxes wait for the window's first frame: none of their files is touched before it,
// all of them are open and registered after it.
TEST_F(BackOfficeStartUp, TheBoxesOpenOnceTheWindowHasPaintedItsFirstFrame) {
    const QStringList names{QStringLiteral("search_history"), QStringLiteral("pos_drafts"),
                            QStringLiteral("app_update_prefs"), QStringLiteral("pos_printer_profiles_v1"),
                            QStringLiteral("pos_exchange_rate_history_v1")};
    QMainWindow window;
    auto starting = app::runBackOfficeStartUp(&window, options());
    store->letThrough();
    await(std::move(starting));
    for (const QString &name : names) EXPECT_FALSE(QFileInfo::exists(boxFile(name))) << name.toStdString();

    window.resize(640, 400);
    window.show();
    ASSERT_TRUE(waitUntil([&] {
        for (const QString &name : names)
            if (!QFileInfo::exists(boxFile(name))) return false;
        return true;
    }));
    EXPECT_EQ(sl.get<TextBox>(QStringLiteral("pos_drafts"))->path(), boxFile(QStringLiteral("pos_drafts")));
    EXPECT_EQ(sl.get<RecordBox>(QStringLiteral("pos_printer_profiles_v1"))->path(),
              boxFile(QStringLiteral("pos_printer_profiles_v1")));
}

// The frame and what its paint queued come first: until a moment after the paint no box file is
// read, so the page that frame shows is out without waiting for them.
TEST_F(BackOfficeStartUp, TheBoxesWaitUntilTheFrameAndTheEventsItQueuedAreDone) {
    QMainWindow window;
    auto starting = app::runBackOfficeStartUp(&window, options());
    store->letThrough();
    await(std::move(starting));
    auto *paint = new FirstPaintWatch(&window);
    window.resize(640, 400);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return paint->painted(); }));
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    // A machine too busy to get here within the wait proves nothing either way.
    if (paint->since.elapsed() < app::kBoxesAfterFrameMs)
        EXPECT_FALSE(QFileInfo::exists(boxFile(QStringLiteral("pos_drafts"))));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(boxFile(QStringLiteral("pos_drafts"))); }));
}

// A box that cannot be opened still ends the start-up on the failure page, now after the first frame.
TEST_F(BackOfficeStartUp, ABoxThatCannotOpenShowsTheFailurePageAfterTheFirstFrame) {
    ASSERT_TRUE(QDir().mkpath(boxFile(QStringLiteral("pos_drafts"))));  // a folder where the file goes
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto starting = app::runBackOfficeStartUp(&window, options());
    store->letThrough();
    await(std::move(starting));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLabel *>(window.centralWidget()) != nullptr; }));
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("BackOfficeStartPage"));
    EXPECT_EQ(static_cast<QLabel *>(window.centralWidget())->text(), i18n(QStringLiteral("error.generic")));
}

} // namespace
