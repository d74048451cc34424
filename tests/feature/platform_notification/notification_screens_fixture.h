/*
 * Gives the broadcast screen tests a signed-in app inside one host window, built afresh for each
 * test. The order in SetUp matters: the locator is emptied, the client is built on the shared
 * session, the sign-in goes through that client, and the repository and services are registered
 * before a page is pushed. A test then pushes its page on the navigator, acts on it, and reads
 * back the requests the server recorded, the messages on the host or whether the page was
 * destroyed. TearDown removes the widgets first and the process-wide state after them.
 */
#pragma once

// The broadcast screens in a window against the stand-in, signed in as the platform
// administrator: the real repository in the locator, the shipped texts and an image picker that
// answers with the files it is given.

#include <nlohmann/json.hpp>

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/platform_notification/data/platform_notification_repository_impl.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/picking_file_dialogs.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace notification_screens_testing {

struct NotificationScreens : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<platform_notification::PlatformNotificationRepositoryImpl> repository;
    std::shared_ptr<testing_support::PickingFileDialogs> picker = std::make_shared<testing_support::PickingFileDialogs>();
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    void SetUp() override {
        sl.reset();
        useLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        // Needs api, which the login goes through, and fills the session that api was built on.
        signInAs(testing_support::demo::admin(), std::nullopt);
        repository = std::make_shared<platform_notification::PlatformNotificationRepositoryImpl>(api);
        PluginRegistry::instance().set<FileDialogs>(picker);
        sl.registerSingleton<AppConfig>(std::make_shared<AppConfig>(config));
        sl.registerSingleton<ApiClient>(api);
        // Registered under the interface type, so a lookup has to name the interface and not the
        // Impl class.
        sl.registerSingleton<platform_notification::PlatformNotificationRepository>(
            std::static_pointer_cast<platform_notification::PlatformNotificationRepository>(repository));
        navigator = new Navigator;
        host = CustomLoader::init(navigator);
        navigatorKey.attach(navigator);
        // An empty base page, so that a page pushed by a test has something beneath it to go back
        // to.
        navigator->push(PageRoute{{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        host->resize(1280, 800);
        host->show();
        standin.clearRequests();
    }

    void TearDown() override {
        // Only the host is deleted. The navigator was handed to it in init, so the pointer is just
        // set to null below.
        delete host;
        host = nullptr;
        navigator = nullptr;
        // Runs what the deleted widgets left in the event queue while the services are still
        // registered.
        QCoreApplication::processEvents();
        sl.reset();
        PluginRegistry::instance().clear();
        // The texts sit in a singleton that outlives the fixture. Just en and km are emptied, so a
        // test that loads another language has to clear it itself.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        Localization::instance().setLanguage(QStringLiteral("en"));
    }

    void signInAs(const testing_support::demo::Account &account, std::optional<QString> storeId) {
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
    }

    static void useLanguage(const QString &code) {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        if (code != QLatin1String("en")) Localization::instance().setTexts(code, testing_support::readShippedTexts(code));
        Localization::instance().setLanguage(code);
    }

    template <class Page, class Make>
    Page *push(const QString &name, Make make) {
        // Null when the widget built by make is not a Page, so a test should assert the result
        // before using it.
        return qobject_cast<Page *>(navigator->push(PageRoute{{name, {}}, std::move(make)}));
    }

    QList<standin::RecordedRequest> requestsTo(const QString &method, const QString &suffix) const {
        return testing_support::requestsTo(standin, method, suffix);
    }

    QStringList messages() const { return testing_support::appMessageTexts(host); }

    ModalSheet *sheetNamed(const char *name) { return testing_support::waitForSheetNamed(host, QString::fromLatin1(name)); }

    bool gone(const QPointer<QWidget> &page) {
        return testing_support::waitUntil([&] {
            // A deleteLater is delivered by an event loop, not by a bare processEvents call, so
            // the pending deletions are sent by hand on each round of the wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page.isNull();
        });
    }

    void screenshot(const QString &name) { testing_support::saveScreenshot(host, name); }
};

} // namespace notification_screens_testing
