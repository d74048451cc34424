/*
 * Sets up the shared services that the product screens reach for, builds the window on them, and
 * undoes it all after each test. SetUp signs in, loads the texts and registers the picker before
 * startScreens, so they are in place when the window is built. Changing the user repeats only the
 * window and locator part, with the same api and session objects. The locator, plugin registry and
 * texts are global, so whatever is left in them would reach the next test.
 */
#pragma once

// The product screens in a window against the stand-in: the real repository in the locator, the
// signed-in user's real permission catalogue above the pages, the shipped texts, and an image
// picker that answers with the files it is given.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/utils/app_config.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "feature/product/data/product_repository_impl.h"
#include "signed_in_standin.h"
#include "support/picking_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace product_testing {

using ProductPickerDialogs = testing_support::PickingFileDialogs;

struct ProductScreens : SignedInStandin {
    std::shared_ptr<ProductPickerDialogs> picker = std::make_shared<ProductPickerDialogs>();
    std::shared_ptr<permission::PermissionCubit> permissions;
    // Both pointers are set by startScreens and handed to closeScreenWindow by stopScreens, so use
    // them only between those two calls.
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    void SetUp() override {
        sl.reset();
        SignedInStandin::SetUp();
        useLanguage(QStringLiteral("en"));
        PluginRegistry::instance().set<FileDialogs>(picker);
        startScreens();
    }

    void TearDown() override {
        stopScreens();
        PluginRegistry::instance().clear();
        // Empty maps replace the shipped texts and English is selected again, so a test that ran
        // in another language does not affect later ones.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        Localization::instance().setLanguage(QStringLiteral("en"));
    }

    void useLanguage(const QString &code) {
        // English is loaded whatever the code is; another language is added beside it, then
        // selected.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        if (code != QLatin1String("en"))
            Localization::instance().setTexts(code, testing_support::readShippedTexts(code));
        Localization::instance().setLanguage(code);
    }

    void startScreens() {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        sl.registerSingleton<AppConfig>(std::make_shared<AppConfig>(config));
        sl.registerSingleton<ApiClient>(api);
        sl.registerSingleton<product::ProductRepository>(
            std::static_pointer_cast<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api)));
        // Created before the window and provided on its host, so pages can find it from their
        // first build.
        permissions = testing_support::loadedPermissions(api, session);
        navigator = new Navigator;
        host = CustomLoader::init(navigator);
        HolderScope::provide<permission::PermissionCubit>(host, permissions);
        navigatorKey.attach(navigator);
        // A page beneath, so the pages under test can be left.
        navigator->push(PageRoute{{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        host->resize(1440, 900);
        host->show();
        // Drops what was recorded while signing in and loading permissions, so tests see the
        // requests made after this point.
        standin.clearRequests();
    }

    void stopScreens() {
        testing_support::closeScreenWindow(host, navigator, permissions);
        sl.reset();
    }

    // Signs in as someone else on `storeId` and rebuilds the window.
    void switchUser(const testing_support::demo::Account &account, const QString &storeId) {
        // The old window goes first, since its pages depend on the previous user's permissions.
        // The login then updates the existing session, and startScreens loads permissions for the
        // new user.
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(session->setAuth(
            testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        startScreens();
    }

    ModalSheet *openSheetNamed(const QString &name) { return testing_support::waitForSheetNamed(host, name); }

    void screenshot(const QString &name) { testing_support::saveScreenshot(host, name); }
};

} // namespace product_testing
