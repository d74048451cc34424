#pragma once

// The selling screens in a window as the application builds them: the real locator against the
// stand-in, signed in as the owner of PP01, with the shipped texts.

#include <nlohmann/json.hpp>

#include "app/injection_container.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/pos/domain/pos_repository.h"
#include "seed/pos_seed.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/printing/printer_config.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/loopback_printer.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pos_testing {

// The screen's options with wide drawer and receipt bounds: a sanitized build on a loaded machine
// sends slowly, and only the tests of the bounds mean to run into them.
inline pos::PosScreen::Options roomyPosOptions(std::shared_ptr<pos::DisplayClock> clock) {
    return {.clock = std::move(clock), .drawerBound = std::chrono::seconds(15), .receiptBound = std::chrono::seconds(30)};
}

// How long a wait for the post-sale automation under those bounds may take: the drawer's and the
// receipt's bounds one after the other, and as much again for the sale's own answer and the loop.
inline constexpr auto kPostPaymentTime = 2 * (std::chrono::seconds(15) + std::chrono::seconds(30));

class PosScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = apiBaseUrl();
        config.appToken = standin.appToken();
        config.defaultPrinterAddress = QStringLiteral("127.0.0.1");
        testing_support::await(injection_container::init({.config = config,
                                                          .boxHomeFolder = dir.path() + QStringLiteral("/boxes"),
                                                          .secureStore = secureStore,
                                                          .preferences = preferences}));
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        host.resize(1200, 800);
        page = new QWidget;
        host.setContent(page);
    }

    void TearDown() override {
        host.hide();
        QCoreApplication::processEvents();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        sl.reset();
    }

    // Where the application sends its requests: the stand-in, or a peer in front of it.
    virtual QUrl apiBaseUrl() { return standin.baseUrl(); }

    AuthService &session() { return *sl.get<AuthService>(); }

    void signIn(const testing_support::demo::Account &account = testing_support::demo::seller(),
                QString storeId = testing_support::demo::storePhnomPenhId()) {
        auth::AuthRepositoryImpl repository(sl.get<ApiClient>());
        auto response = testing_support::await(repository.login({account.identifier, account.password, storeId}));
        testing_support::await(session().setAuth(response));
        standin.clearRequests();
    }

    QString cashierId() const { return testing_support::demo::seller().userId; }

    // Signed in with a shift open on the store's first terminal, as selling needs.
    void signInWithShift() {
        signIn();
        const QString terminal = standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1);
        session().setPosShift(testing_support::await(sl.get<pos::PosRepository>()->openShift(cashierId(), terminal, 0)));
        standin.clearRequests();
    }

    // The bodies POSTed to a path ending in `pathSuffix`, oldest first.
    QList<Json> postedBodies(const QString &pathSuffix) {
        QList<Json> bodies;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(pathSuffix)) bodies << Json::parse(r.body.toStdString());
        return bodies;
    }

    // Waits for the screen's products and sends its receipts to `printer`; false when the
    // products never came.
    static bool readyToSell(pos::PosScreen *screen, testing_support::LoopbackPrinter &printer) {
        if (!testing_support::waitUntil([&] { return screen->products()->state().status == pos::PosProductStatus::loaded; }))
            return false;
        pos::PrinterConfig config = pos::PrinterConfig::defaultReceipt();
        config.ipAddress = printer.host();
        config.port = printer.port();
        config.maxRetries = 1;
        testing_support::await(screen->printer()->updateConfig(config));
        QCoreApplication::processEvents();
        return true;
    }

    // A product without variants with a few in stock.
    static pos::PosProductEntity plainProductOf(const pos::PosScreen *screen) {
        for (const auto &p : screen->products()->state().products)
            if (p.variants.isEmpty() && !p.hasVariants && p.stockQty > 2) return p;
        ADD_FAILURE() << "no plain product in stock";
        return {};
    }

    ModalSheet *openSheet() {
        for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }

    // The folder screenshots are written to, under the build folder.
    static QString artifactFolder() {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        return folder;
    }

    testing_support::StandinServer standin;
    QTemporaryDir dir;
    std::shared_ptr<testing_support::InMemorySecureStore> secureStore =
        std::make_shared<testing_support::InMemorySecureStore>();
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    OverlayHost host;
    QWidget *page = nullptr;
};

} // namespace pos_testing
