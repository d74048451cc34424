/*
 * Runs a marketplace server inside the test process and points a real API client at it, so calls
 * pass through repository, client and session while the test reads the server's documents
 * directly. SetUp builds that chain, and signing in stores the login in the one session that the
 * clients share, including a client made later for a proxy. The texts are separate from the
 * server: a test that checks words keeps the text holder alive while it runs.
 */
#pragma once

// What the coin tests share: the stand-in with a client whose installation id is set, sign-in as
// a demo account, the coin repository, and the stand-in's wallets and ledger read back.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/services/device_id_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/coin/data/coin_repository_impl.h"
#include "backend.h"
#include "marketplace_server.h"
#include "routes/coin_ledger.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/recorded_requests.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QMap>

#include <gtest/gtest.h>

namespace coin_testing {

namespace demo = testing_support::demo;

// The shipped English and Khmer texts, English on, for as long as it lives.
struct ShippedCoinTexts {
    ShippedCoinTexts() {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // Empties the texts instead of restoring earlier ones, so of two holders alive together the
    // first to go takes the words from both.
    ~ShippedCoinTexts() {
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }
    // A copy would clear the shared texts when it ended, while the original was still in use.
    ShippedCoinTexts(const ShippedCoinTexts &) = delete;
    ShippedCoinTexts &operator=(const ShippedCoinTexts &) = delete;
};

struct CoinStandin : ::testing::Test {
    // Declared first and so destroyed last, after the client and repository that use it.
    testing_support::StandinServer standin;
    // Must stay above `session`, whose initializer passes it on.
    std::shared_ptr<testing_support::InMemoryPreferences> preferences = std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<AuthService> session =
        std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(), preferences);
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<coin::CoinRepositoryImpl> repo;
    QString deviceId;

    void SetUp() override {
        // The id service outlives a single test, so it is reset before init() and again in
        // TearDown.
        DeviceIdService::resetForTests();
        deviceId = testing_support::await(DeviceIdService::init(preferences))->deviceId();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<coin::CoinRepositoryImpl>(api);
    }
    void TearDown() override { DeviceIdService::resetForTests(); }

    void signInAs(const demo::Account &account, const QString &store = {}) {
        auth::AuthRepositoryImpl authRepo(api);
        // The inner await finishes the login before its result is stored; both are done when this
        // returns.
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, store}))));
    }
    void signInSeller() { signInAs(demo::seller(), demo::storePhnomPenhId()); }
    // The screens' coin repository, its calls through `base` (a proxy in front of the stand-in).
    void coinScreensThrough(const QUrl &base) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        auto client = std::make_shared<ApiClient>(session, config);
        sl.reset();
        // The lambda holds its own share of the client, which keeps it alive until the repository
        // is first asked for.
        sl.registerLazySingleton<coin::CoinRepository>([client] { return std::make_shared<coin::CoinRepositoryImpl>(client); });
    }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    qint64 balanceOf(const QString &owner) {
        return standin::coin_ledger::wallet(documents(), owner).value("balance", qint64(0));
    }
    // Each owner's ledger sum.
    QMap<QString, qint64> ledgerSums() {
        QMap<QString, qint64> sums;
        // Amounts are signed and a new owner starts at 0, so +500 and -200 give 300.
        for (const auto &entry : documents().all(standin::coin_ledger::kLedger))
            sums[QString::fromStdString(entry.value("owner_id", std::string()))] += entry.value("amount", qint64(0));
        return sums;
    }
    int ledgerSize() { return int(documents().all(standin::coin_ledger::kLedger).size()); }
};

} // namespace coin_testing
