#pragma once

// The store hub and role page tests: the stand-in with the platform administrator signed in, the
// store administration repository at it (also in the locator), and a shown window.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/store_management/data/store_management_repository_impl.h"
#include "marketplace_server.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace store_hub_testing {

struct StoreHubStandin : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<store_management::StoreManagementRepositoryImpl> repository;
    // Both stay null in a test that opens no window.
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repository = std::make_shared<store_management::StoreManagementRepositoryImpl>(api);
        // The locator outlives a single test, so old registrations go first. The lambda holds a
        // copy of the pointer instead of this, and hands out the same repository the test uses.
        sl.reset();
        auto shared = repository;
        sl.registerLazySingleton<store_management::StoreManagementRepository>([shared] { return shared; });
        signInAs(testing_support::demo::admin(), QString());
    }
    void TearDown() override {
        // The window closes first, while its widgets still have the locator and the texts.
        testing_support::closeScreenWindow(host, navigator, nullptr);
        sl.reset();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }
    // Waits for the login and then for the session to take its result, so the next request already
    // goes out as this account.
    void signInAs(const testing_support::demo::Account &account, const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, store}))));
    }
    // The store `id` as the store list shows it.
    store_management::AdminStore storeById(const QString &id) {
        store_management::AdminStore store;
        store.id = id;
        store.name = QStringLiteral("Phnom Penh Central");
        return store;
    }
    // The store's provisioned administrator role: the owner's grant with it cannot be changed.
    QString ownerRoleId(const QString &storeId) {
        for (const auto &r : testing_support::await(repository->getStoreRoles(storeId)).roles)
            if (r.isProvisionedAdmin) return r.id;
        return {};
    }
    // Compares the end of the path: "/users" also takes a path ending in "super-admin/users", but
    // not one ending in "/staff-users".
    QList<standin::RecordedRequest> requestsTo(const QString &method, const QString &suffix) const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.endsWith(suffix)) out << r;
        return out;
    }

    void openWindow(QSize size) {
        host = new OverlayHost;
        navigator = new Navigator;
        // Has to be set before pushNamed; whatever the name, the base page is an empty widget.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        navigator->pushNamed(QStringLiteral("/"));
    }
    template <class Page, class Build>
    Page *push(Build build) {
        auto *page = navigator->push(PageRoute{{QStringLiteral("test"), {}}, [build](QWidget *parent) -> QWidget * { return build(parent); }});
        settle();
        return qobject_cast<Page *>(page);
    }
    // Runs layouts, queued events and deferred deletes three times, since each can queue more.
    // Deferred deletes are sent by hand because processEvents alone leaves them waiting. Server
    // answers are not waited for; that takes waitUntil or await.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // A closing sheet can still be a child of the host, so it is skipped. Null means that there is
    // no sheet or that those left are closing.
    ModalSheet *openSheet() const {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

} // namespace store_hub_testing
