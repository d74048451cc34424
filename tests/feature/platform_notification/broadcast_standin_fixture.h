/*
 * Gives each test its own server, session, client and repository, with helpers to mount routes and
 * to read back what was requested. SetUp signs nobody in, so a test calls a sign-in helper before
 * it asks for anything that needs an account. The clients made here share one session, so a single
 * sign-in also counts for the repositories made under a prefix.
 */
#pragma once

// The broadcast tests' stand-in with a signed-in client and a repository over it.

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/platform_notification/data/platform_notification_repository_impl.h"
#include "backend.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace broadcast_testing {

struct BroadcastStandin : ::testing::Test {
    // Declared first, so it exists before the clients are pointed at its address and is destroyed
    // after the fixture lets go of them.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<platform_notification::PlatformNotificationRepositoryImpl> repository;

    void SetUp() override {
        api = clientAt(standin.baseUrl());
        repository = std::make_shared<platform_notification::PlatformNotificationRepositoryImpl>(api);
    }
    std::shared_ptr<ApiClient> clientAt(const QUrl &base) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = base;
        config.appToken = standin.appToken();
        return std::make_shared<ApiClient>(session, config);
    }
    // A repository whose paths start with `prefix` + "/": for routes a test mounts itself.
    std::shared_ptr<platform_notification::PlatformNotificationRepositoryImpl> repositoryUnder(const QString &prefix) {
        // The prefix is joined on directly, so the base address has to end in a slash; `bare` then
        // becomes the base plus `bare/`.
        return std::make_shared<platform_notification::PlatformNotificationRepositoryImpl>(
            clientAt(QUrl(standin.baseUrl().toString() + prefix + QLatin1Char('/'))));
    }
    // `prefix` + "/" + `path` answers `data` in an envelope (JSON null for no data).
    void mount(const QString &method, const QString &prefix, const QString &path, Json data, int delayMs = 0) {
        // The route wants a signed-in caller. The handler runs long after this call returns, so it
        // holds its own copies of the data and the delay.
        standin.server().router().add(method, prefix + QLatin1Char('/') + path, standin::Access::of(standin::Caller::session),
                                      [data, delayMs](const standin::Request &) {
                                          auto reply = standin::envelope(data);
                                          reply.delayMs = delayMs;
                                          return reply;
                                      });
    }
    // Both steps are awaited, so the session is in place on return. A later call replaces the
    // account for clients already made.
    void signInAs(const testing_support::demo::Account &account, std::optional<QString> storeId = std::nullopt) {
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
    }
    void signInAdmin() { signInAs(testing_support::demo::admin()); }
    // seller@orvane.test, owner of PP01: no platform administrator.
    void signInSeller() { signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId()); }
    void advanceStandinClock(qint64 ms) { standin.server().backend().advanceClock(ms); }

    // Matches by the end of the path, so mounted routes count too, while `notifications/templates`
    // does not match a path that goes on with an id.
    QList<standin::RecordedRequest> requestsTo(const QString &method, const QString &suffix) const {
        QList<standin::RecordedRequest> found;
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.endsWith(suffix)) found << r;
        return found;
    }
    // Parsing throws on an empty or malformed body.
    static Json bodyOf(const standin::RecordedRequest &request) { return Json::parse(request.body.toStdString()); }
};

} // namespace broadcast_testing
