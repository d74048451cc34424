/*
 * Two layers of test fixture build on each other. The lower one starts a server, points the
 * configuration at it, signs an account in and registers a repository over the real API client.
 * The upper one adds what a screen needs: texts, a location service under the test's control and a
 * window with a navigator. Setup runs from the lower layer to the upper and teardown the other way
 * round, so a derived fixture that overrides either has to call its base in that order.
 */
#pragma once

// The location feature against the stand-in: the store owner of PP01 signed in, the real
// repository, and the stand-in's /geo/ and /tiles/ below the same port.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/geolocation.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/widgets/overlay_host.h"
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
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace location_testing {

// The arguments are swapped compared with locationSeedId, which takes the store first; here the
// store can be left out and is then 1.
inline QString locationId(int number, int store = 1) { return standin::seed::locationSeedId(store, number); }

class LocationStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The locator is shared by the whole process, so it is emptied before the test registers
        // its own repository.
        sl.reset();
        config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        // The leading slash makes resolved() replace the whole path of the base address: a base
        // path of /api/v1/ becomes /geo/ on the same host and port.
        config.addressSearchUrl = standin.baseUrl().resolved(QUrl(QStringLiteral("/geo/")));
        // The placeholders are joined on as text after the address is resolved. QUrl
        // percent-encodes the braces in its encoded form, which is why tileTemplate() decodes them
        // again.
        config.mapTileUrl = QUrl(standin.baseUrl().resolved(QUrl(QStringLiteral("/tiles/"))).toString() +
                                 QStringLiteral("{z}/{x}/{y}.png"));
        api = std::make_shared<ApiClient>(session, config);
        signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
        repo = std::make_shared<location::LocationRepositoryImpl>(api);
        sl.registerSingleton<location::LocationRepository>(repo);
    }
    void TearDown() override { sl.reset(); }

    // Gets the tokens with a plain HTTP sign-in, then puts them into the session through the app's
    // own JSON parser. The await matters: the session has its tokens before the caller goes on.
    // `token` is kept for requests that a test sends itself, outside the API client.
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
        // Matches by path alone, so reads, creates, changes and deletes are all included, in the
        // order they were recorded. The result is a copy and does not grow with later requests.
        QList<standin::RecordedRequest> out;
        for (const auto &request : standin.requests())
            if (request.path.contains(QLatin1String("/locations"))) out.append(request);
        return out;
    }

    // Must stay declared before `http`, whose initializer asks it for the base address; members
    // are built in order of declaration.
    testing_support::StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    // Both stores live in memory, so a sign-in leaves nothing on the machine for the next test.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    AppConfig config;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<location::LocationRepositoryImpl> repo;
    QString token;
};

// The device's location service as each test sets it.
class ScreenGeolocation final : public Geolocation {
public:
    // The answers are read from the fields at the time of the call, so a test can change them
    // between two presses of a button.
    QCoro::Task<bool> serviceEnabled() override { co_return serviceOn; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return permission; }
    QCoro::Task<LocationPermission> requestPermission() override { co_return answer; }
    QCoro::Task<std::optional<GeoPosition>> currentPosition(int) override {
        std::optional<GeoPosition> out = position;
        co_return out;
    }
    // By default the service is on and permission is granted, but there is no position until a
    // test sets one. `answer` is what a permission request yields, so setting only `permission` to
    // denied gives a refusal that asking does not lift.
    bool serviceOn = true;
    LocationPermission permission = LocationPermission::whileInUse;
    LocationPermission answer = LocationPermission::denied;
    std::optional<GeoPosition> position;
};

// The screens' window: the shipped texts in both languages, a fake location service, a shown
// window with a first page, and a tile cache of its own.
class LocationScreenTest : public LocationStandinTest {
protected:
    void SetUp() override {
        LocationStandinTest::SetUp();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        // The registry outlives the test, so the service found here is kept and put back in
        // TearDown().
        previousGeolocation = PluginRegistry::instance().find<Geolocation>();
        PluginRegistry::instance().set<Geolocation>(geolocation);
    }
    void TearDown() override {
        // The order counts: held answers are let go, then the window is deleted and its queued
        // events run while the fake location service and the texts are still in place. Deleting
        // `host` does nothing when the test never showed a window.
        standin.releaseHeldAnswers();
        delete host;
        QCoreApplication::processEvents();
        PluginRegistry::instance().set<Geolocation>(previousGeolocation);
        Localization::instance().setLanguage(QStringLiteral("en"));
        // Empty objects take the shipped texts out of the shared instance again.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        LocationStandinTest::TearDown();
    }
    void showWindow(QSize size) {
        // The window is built once per test; later calls only resize and show it. The blank page
        // at the bottom makes the navigator's depth 1 with nothing opened and 2 with one screen on
        // top.
        if (!host) {
            host = new OverlayHost;
            navigator = new Navigator;
            host->setContent(navigator);
            navigator->push(PageRoute{{QStringLiteral("/"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        }
        host->resize(size);
        host->show();
    }
    static void settle() {
        // Pending layout requests are delivered first, so sizes and positions are up to date when
        // the test reads or clicks widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // Turns %7Bz%7D back into {z}, since the map needs the placeholders as written.
    QString tileTemplate() const { return QUrl::fromPercentEncoding(config.mapTileUrl.toEncoded()); }

    std::shared_ptr<ScreenGeolocation> geolocation = std::make_shared<ScreenGeolocation>();
    std::shared_ptr<Geolocation> previousGeolocation;
    QTemporaryDir tileCache;
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
};

} // namespace location_testing
