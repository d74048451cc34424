#pragma once

// The roles and staff repositories against the stand-in, signed in as a demo account.

#include "core/network/api_client.h"
#include "core/services/auth_response.h"
#include "core/services/auth_service.h"
#include "core/widgets/refresh_clock.h"
#include "core/services/session_json.h"
#include "feature/roles/data/roles_repository_impl.h"
#include "feature/store_users/data/store_users_repository_impl.h"
#include "marketplace_server.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/manual_refresh_clock.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace roles_testing {

class StandinSession {
public:
    StandinSession() {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        roles = std::make_shared<roles::RolesRepositoryImpl>(api);
        catalog = std::make_shared<roles::PermissionCatalogRepositoryImpl>(api);
        users = std::make_shared<store_users::StoreUsersRepositoryImpl>(api);
    }

    // Signs in for real; the session is then bound to `storeId`.
    void signIn(const QString &identifier, const QString &password, const QString &storeId) {
        Json body = {{"identifier", identifier.toStdString()}, {"password", password.toStdString()}};
        // Without a store the key is left out of the body, not sent as an empty text.
        if (!storeId.isEmpty()) body["store_id"] = storeId.toStdString();
        const auto answer = testing_support::await(api->post(QStringLiteral("auth/login"),
                                                             {.data = JsonValue(body), .useDefaultToken = true}));
        // Leaves signIn alone, not its caller. After a failure in SetUp googletest skips the test
        // body, but a test that calls signIn itself runs on.
        ASSERT_TRUE(answer.data && answer.data->contains("access_token")) << "sign-in failed";
        testing_support::await(session->setAuth(auth::authResponseFromJson(*answer.data)));
    }
    void signInOwner() {
        const auto owner = testing_support::demo::seller();
        signIn(owner.identifier, owner.password, testing_support::demo::storePhnomPenhId());
    }

    // The requests whose path ends with `suffix`, oldest first.
    QList<standin::RecordedRequest> requestsTo(const QString &method, const QString &suffix) const {
        QList<standin::RecordedRequest> out;
        // Matching on the end of the path means "/users" does not catch "/users/" followed by an
        // id.
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.endsWith(suffix)) out << r;
        return out;
    }

    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<roles::RolesRepositoryImpl> roles;
    std::shared_ptr<roles::PermissionCatalogRepositoryImpl> catalog;
    std::shared_ptr<store_users::StoreUsersRepositoryImpl> users;
};

using ManualRolesClock = testing_support::ManualRefreshClock;

} // namespace roles_testing
