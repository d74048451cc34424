#pragma once

// The location feature against the stand-in: the store owner of PP01 signed in, the real
// repository, and the stand-in's /geo/ and /tiles/ below the same port.

#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "feature/auth/data/auth_json.h"
#include "feature/location/data/location_repository_impl.h"
#include "seed/location_seed.h"
#include "server/standin_http.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace location_testing {

inline QString locationId(int number, int store = 1) { return standin::seed::locationSeedId(store, number); }

class LocationStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        config.addressSearchUrl = standin.baseUrl().resolved(QUrl(QStringLiteral("/geo/")));
        config.mapTileUrl = QUrl(standin.baseUrl().resolved(QUrl(QStringLiteral("/tiles/"))).toString() +
                                 QStringLiteral("{z}/{x}/{y}.png"));
        api = std::make_shared<ApiClient>(session, config);
        signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
        repo = std::make_shared<location::LocationRepositoryImpl>(api);
        sl.registerSingleton<location::LocationRepository>(repo);
    }
    void TearDown() override { sl.reset(); }

    void signInAs(const testing_support::demo::Account &account, const QString &storeId) {
        const auto signedIn = ::signIn(http, standin.appToken(), account, storeId);
        token = signedIn.accessToken;
        testing_support::await(session->setAuth(auth::authResponseFromJson(
            Json{{"access_token", signedIn.accessToken.toStdString()},
                 {"refresh_token", signedIn.refreshToken.toStdString()},
                 {"user", signedIn.user}})));
    }
    // The requests to "locations..." so far.
    QList<standin::RecordedRequest> locationRequests() const {
        QList<standin::RecordedRequest> out;
        for (const auto &request : standin.requests())
            if (request.path.contains(QLatin1String("/locations"))) out.append(request);
        return out;
    }

    testing_support::StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    AppConfig config;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<location::LocationRepositoryImpl> repo;
    QString token;
};

} // namespace location_testing
