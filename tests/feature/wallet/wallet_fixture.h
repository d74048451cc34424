/*
 * Drives the application's own session, API client and wallet repository against a server object
 * whose data the tests can also read directly. SetUp loads the English and Khmer texts, signedIn
 * logs in through the auth repository and returns a client whose parts share that login, and
 * requestsTo with bodyOf read back what was sent. The window helper stands apart from the fixture:
 * open must run before its other methods, and closing the window is left to its user. The texts,
 * the language and the service locator are process-wide, so TearDown puts them back for the next
 * test.
 */
#pragma once

// What the wallet tests share: the stand-in, one signed-in client per account, the wallet
// repository over it, a shown window with a navigator, and the KHQR read back from a picture.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/routing/navigator.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/wallet/data/repositories/wallet_repository_impl.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_seed.h"
#include "store/document_store.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

// Has to stand before the ZXing header: it makes text() return a UTF-8 std::string, which
// decodedQr passes to QString::fromStdString.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <memory>

namespace wallet_testing {

// A client signed in as one demo account.
struct WalletClient {
    // Made together with the struct over its own in-memory stores, so two clients do not share a
    // login. The two pointers below stay null until signedIn fills them.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<wallet::WalletRepositoryImpl> repo;
};

struct WalletStandin : ::testing::Test {
    // Declared before the server so that it is constructed first and destroyed last.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    testing_support::StandinServer standin;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override {
        sl.reset();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }

    // An empty store, as admin() passes, logs in without choosing one.
    WalletClient signedIn(const testing_support::demo::Account &account, const QString &store) {
        WalletClient client;
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        client.api = std::make_shared<ApiClient>(client.session, config);
        auth::AuthRepositoryImpl authRepo(client.api);
        // The login's answer goes into the very session the ApiClient was built on, so the
        // repository made from that client next acts as this account. Both waits end before the
        // client is handed out.
        testing_support::await(
            client.session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, store}))));
        client.repo = std::make_shared<wallet::WalletRepositoryImpl>(client.api);
        return client;
    }
    WalletClient seller() { return signedIn(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId()); }
    WalletClient admin() { return signedIn(testing_support::demo::admin(), QString()); }

    // The call inside must stay qualified, because this method's name hides the free function.
    QList<standin::RecordedRequest> requestsTo(const QString &method, const QString &suffix) const {
        return testing_support::requestsTo(standin, method, suffix);
    }
    static Json bodyOf(const standin::RecordedRequest &request) { return Json::parse(request.body.toStdString()); }
    // The record id of the account PP01's withdrawals are paid to: its default USD one.
    QString payoutAccountRecord() {
        for (const auto &account : standin.server().backend().documents().findBy(
                 standin::seed::kBakongAccounts, QStringLiteral("store_id"),
                 Json(testing_support::demo::storePhnomPenhId().toStdString())))
            if (account.value("currency", std::string()) == "USD" && account.value("is_default", false))
                return QString::fromStdString(account.value("_id", std::string()));
        return {};
    }
};

// The text of the QR code in `image`, and its error-correction level.
inline std::pair<QString, QString> decodedQr(const QImage &picture) {
    // One grey byte per pixel is what ImageFormat::Lum expects. QImage pads its rows to four
    // bytes, so the row length is passed as well: a picture 301 pixels wide has rows of 304 bytes.
    const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
    const auto result = ZXing::ReadBarcode(
        {image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine())});
    if (!result.isValid()) return {};
    return {QString::fromStdString(result.text()), QString::fromStdString(result.ecLevel())};
}

// A shown window of `size` with a navigator on a first page.
struct WalletWindow {
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    // Makes a new host and navigator and overwrites the pointers, so a window opened earlier must
    // be closed first. The blank page pushed at the end lies under the page being tested.
    void open(QSize size) {
        host = new OverlayHost;
        navigator = new Navigator;
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        navigator->pushNamed(QStringLiteral("/"));
    }
    // Layout requests are delivered first, so sizes are current when the remaining events run. It
    // handles what is already pending; a server's answer needs a wait of its own.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // A sheet on its way out is still a child of the host, so closing ones are passed over.
    // Returns null when no sheet is open.
    ModalSheet *openSheet() const {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
};

} // namespace wallet_testing
