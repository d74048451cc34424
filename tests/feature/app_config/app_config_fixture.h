#pragma once

// What the configuration tests share: the stand-in with a signed-in client, a repository over it,
// and a shown window with a navigator.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/widgets/overlay_host.h"
#include "feature/app_config/data/app_config_repository_impl.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "marketplace_server.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_pages.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace app_config_testing {

struct AppConfigStandin : ::testing::Test {
    // Declared first and therefore destroyed last, after the clients that talk to it.
    testing_support::StandinServer standin;
    // Shared by each client that clientAt builds, so one sign-in holds for all of them.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<app_config::AppConfigRepositoryImpl> repository;
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        // Both languages are loaded up front, so a test can switch between them while a window is
        // open.
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        api = clientAt(standin.baseUrl());
        repository = std::make_shared<app_config::AppConfigRepositoryImpl>(api);
    }
    void TearDown() override {
        // Widgets go before the services they use. Deleting null is fine for tests that opened no
        // window.
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        sl.reset();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }
    // A different base address lets a test reach other routes on the same server with the same
    // session and token.
    std::shared_ptr<ApiClient> clientAt(const QUrl &base) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        return std::make_shared<ApiClient>(session, config);
    }
    void signInAs(const testing_support::demo::Account &account) {
        auth::AuthRepositoryImpl authRepo(api);
        // The inner await logs in over the network, the outer one stores the answer in the
        // session. A second call changes the account for requests that follow, even under an open
        // page.
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, {}}))));
    }
    void signInAdmin() { signInAs(testing_support::demo::admin()); }

    // A shown window of `size` with a navigator on a first page.
    void openWindow(QSize size) {
        // Overwrites the pointer, so close the earlier window first.
        host = new OverlayHost;
        navigator = new Navigator;
        // Gives an empty widget for each route name, so that the page under test lies above a
        // first page and can be popped.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        navigator->pushNamed(QStringLiteral("/"));
    }
    void closeWindow() {
        delete host;
        host = nullptr;
        navigator = nullptr;
        QCoreApplication::processEvents();
    }
    // Delivers pending layout requests first, so that positions are up to date before a click or a
    // measurement.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // Compares the end of the path only, so "admin/app-config/" also finds requests sent below a
    // prefix such as "flaky/".
    QList<standin::RecordedRequest> requestsTo(const QString &method, const QString &suffix) const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.endsWith(suffix)) found << r;
        return found;
    }
};

} // namespace app_config_testing
