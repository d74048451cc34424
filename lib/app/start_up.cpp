#include "app/start_up.h"

#include "app/injection_container.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/services/auth_service.h"
#include "core/services/device_id_service.h"
#include "core/services/locale_service.h"
#include "core/services/notification_service.h"
#include "core/services/socket_service.h"
#include "core/state/detached.h"

#include <qcoro/qcorotimer.h>

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <utility>

namespace app {

namespace {
// The listener lives as long as the window; announcements before it exists (the restore) are
// not seen by it, which is why the background start-up connects a restored session itself.
void listenToUser(QMainWindow *window) {
    auto auth = sl.get<AuthService>();
    QObject::connect(auth.get(), &AuthService::userChanged, window, [](const std::optional<auth::User> &user) {
        auto socket = sl.get<SocketService>();
        if (!user) {
            detached(socket->disconnect(), "[StartUp]");
            return;
        }
        detached(sl.get<NotificationService>()->loginUser(user->id), "[StartUp]");
        detached(socket->connect(user->id), "[StartUp]");
    });
}

// Runs `start` once, from the event loop, after the window's first frame has been painted, so
// that work which shows nothing does not hold that frame back. A window that has painted already
// (or never paints, as a hidden one) gets it after a short wait. Nothing runs once the window is gone.
class AfterFirstFrame final : public QObject {
public:
    // `settleMs` after the window's first paint and the events it queued.
    static void run(QMainWindow *window, int settleMs, std::function<void()> start) {
        new AfterFirstFrame(window, window, QEvent::Paint, std::move(start), settleMs);
    }
    // On the first expose of the shown window, whose handling paints the frame (also when the
    // window itself gets no paint of its own, under a central page that fills it).
    static void runOnExpose(QMainWindow *window, std::function<void()> start) {
        new AfterFirstFrame(window, window->windowHandle(), QEvent::Expose, std::move(start));
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == watched_ && event->type() == type_) {
            watched_->removeEventFilter(this);
            // Queued twice: once this event has been handled, and then the events it queued
            // (the flush to the screen), so the frame is out before the work starts.
            QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { settle(); }); });
        }
        return false;
    }

private:
    AfterFirstFrame(QMainWindow *window, QObject *watched, QEvent::Type type, std::function<void()> start,
                    int settleMs = 0)
        : QObject(window), watched_(watched), type_(type), start_(std::move(start)), settleMs_(settleMs) {
        if (watched_) watched_->installEventFilter(this);
        QTimer::singleShot(kLongestWaitMs, this, [this] { fire(); });
    }

    void settle() {
        if (settleMs_ <= 0) return fire();
        QTimer::singleShot(settleMs_, this, [this] { fire(); });
    }

    void fire() {
        if (!start_) return;
        auto start = std::exchange(start_, nullptr);
        deleteLater();
        start();
    }

    static constexpr int kLongestWaitMs = 1000;
    QPointer<QObject> watched_;
    QEvent::Type type_;
    std::function<void()> start_;
    int settleMs_ = 0;
};
} // namespace

QCoro::Task<> firstFrameOut(QPointer<QMainWindow> window) {
    if (!window || !window->isVisible()) co_return;
    // Exposed: the first frame was painted when the expose was handled.
    if (window->windowHandle() && window->windowHandle()->isExposed()) co_return;
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::chrono::hours(1));
    QPointer<QTimer> alarm = &wake;
    const auto now = [alarm] {
        if (alarm) alarm->start(0);
    };
    // Queued: the caller resumes once the window is gone, not while it is being destroyed.
    QObject::connect(window, &QObject::destroyed, &wake, now, Qt::QueuedConnection);
    AfterFirstFrame::runOnExpose(window, now);
    co_await wake;
}

QCoro::Task<> runBackOfficeStartUp(QPointer<QMainWindow> window, injection_container::InitOptions options) {
    // The boxes' files wait for the first frame; a box needed before it opens at that use.
    options.openBoxesLater = true;
    auto preferences = options.preferences ? options.preferences : PluginRegistry::instance().get<Preferences>();
    Localization::instance().init(preferences);
    LocaleService::instance().init(Localization::instance().languageCode());

    auto registering = injection_container::init(std::move(options));
    co_await std::move(registering);
    if (!window) co_return;

    auto auth = sl.get<AuthService>();
    auto restoring = auth->init();
    co_await std::move(restoring);
    if (!window) co_return;

    listenToUser(window);
    AfterFirstFrame::run(window, kBoxesAfterFrameMs, [window] {
        try {
            injection_container::openBoxes();
        } catch (const std::exception &e) {
            qCritical().noquote() << "[StartUp] The back office could not start:" << QString::fromUtf8(e.what());
            if (window) showStartFailure(*window);
            return;
        }
        detached(initServicesInBackground(), "[StartUp]");
    });
}

void showStartFailure(QMainWindow &window) {
    auto *failed = new QLabel(i18n(QStringLiteral("error.generic")), &window);
    failed->setAlignment(Qt::AlignCenter);
    failed->setObjectName(QStringLiteral("BackOfficeStartPage"));
    window.setCentralWidget(failed);
}

QCoro::Task<> initServicesInBackground() {
    auto deviceId = DeviceIdService::init(sl.get<Preferences>());
    co_await std::move(deviceId);

    auto notifications = sl.get<NotificationService>();
    auto notificationsReady = notifications->init();
    co_await std::move(notificationsReady);

    auto socket = sl.get<SocketService>();
    auto socketReady = socket->init();
    co_await std::move(socketReady);

    if (const auto user = sl.get<AuthService>()->currentUser()) {
        auto loggingIn = notifications->loginUser(user->id);
        co_await std::move(loggingIn);
        auto connecting = socket->connect(user->id);
        co_await std::move(connecting);
    }
}

} // namespace app
