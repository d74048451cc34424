#include "app/start_up.h"

#include "core/di/injection_container.h"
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

#include <QMainWindow>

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
} // namespace

QCoro::Task<> runBackOfficeStartUp(QPointer<QMainWindow> window, injection_container::InitOptions options) {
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
    detached(initServicesInBackground(), "[StartUp]");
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
