/*
 * Puts a complete seller shell on screen and drives it through a real sign-in. SetUp fills the
 * global service locator and the global texts, then hangs two holders and a navigator on one host
 * window. A sign-in helper comes next, which feeds the bloc and waits on the states of both
 * holders, and then openShell, which pushes the page and keeps it in `page`. TearDown takes the
 * widgets down before the services, and empties the globals, because both outlive a single test.
 */
#pragma once

// The seller shell in a window as the application builds it: the real locator against the
// stand-in, the sign-in and permission holders above the window's navigator, the real texts.

#include "support/shipped_texts.h"
#include "app/injection_container.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "feature/seller/presentation/seller_page.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace seller_testing {

class SellerShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The locator is process-wide, so whatever an earlier test registered has to go before
        // init registers this test's services.
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        // Blocks until registration has finished; the sl.get calls below depend on it.
        testing_support::await(injection_container::init({.config = config,
                                                          .boxHomeFolder = dir.path() + QStringLiteral("/boxes"),
                                                          .secureStore = secureStore,
                                                          .preferences = preferences}));
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        bloc = sl.get<auth::AuthBloc>();
        permissions = sl.get<permission::PermissionCubit>();
        // Both holders are provided before any page exists, so a page pushed later can look them
        // up from its own place in the tree.
        HolderScope::provide<auth::AuthBloc>(&host, bloc);
        HolderScope::provide<permission::PermissionCubit>(&host, permissions);
        navigator = new Navigator;
        navigator->setRouteGenerator(&AppRouter::onGenerateRoute);
        host.setContent(navigator);
    }
    // The navigator goes first, while the bloc, the cubit and the locator its pages may use are
    // still alive.
    void TearDown() override {
        host.hide();
        delete navigator;
        navigator = nullptr;
        QCoreApplication::processEvents();
        bloc->close();
        permissions->close();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        sl.reset();
    }

    // The reference stays good only as long as the service lives, which the locator ensures until
    // TearDown resets it.
    AuthService &session() { return *sl.get<AuthService>(); }

    // Signs in for real and waits until the permission catalogue of that user is loaded.
    void signIn(const testing_support::demo::Account &account, std::optional<QString> storeId) {
        // The request is answered asynchronously, hence the waits. A failed ASSERT here leaves
        // this helper only; the calling test runs on.
        bloc->add(auth::LoginRequested{account.identifier, account.password, storeId});
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return std::holds_alternative<auth::AuthAuthenticated>(bloc->state()); }))
            << "sign-in did not finish";
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return std::holds_alternative<permission::PermissionLoaded>(permissions->state()); }))
            << "permissions did not load";
    }
    void signInOwner() { signIn(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId()); }
    // The account is the same one signInOwner uses; only the store id differs.
    void signInCashier() { signIn(testing_support::demo::seller(), testing_support::demo::storeSiemReapId()); }
    void signInAdmin() { signIn(testing_support::demo::admin(), std::nullopt); }

    // Opens "/seller" as the only page of a window of `size`.
    seller::SellerPage *openShell(QSize size) {
        // The window gets its size before the page is pushed, so the page is built for that width.
        // The result is null if the route yields another type of page.
        host.resize(size);
        host.show();
        page = qobject_cast<seller::SellerPage *>(navigator->pushNamedAndRemoveUntil(QStringLiteral("/seller")));
        QCoreApplication::processEvents();
        return page;
    }
    void resizeWindow(QSize size) {
        host.resize(size);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    testing_support::StandinServer standin;
    std::shared_ptr<testing_support::InMemorySecureStore> secureStore =
        std::make_shared<testing_support::InMemorySecureStore>();
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<auth::AuthBloc> bloc;
    std::shared_ptr<permission::PermissionCubit> permissions;
    OverlayHost host;
    Navigator *navigator = nullptr;
    seller::SellerPage *page = nullptr;
};

} // namespace seller_testing
