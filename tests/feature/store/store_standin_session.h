#pragma once

// A signed-in API client against the stand-in, for the store tests.

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/recorded_requests.h"
#include "support/standin_fixture.h"

#include <memory>

namespace store_test_support {

struct StoreStandinSession {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<auth::AuthRepositoryImpl> authRepo;

    StoreStandinSession() {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        authRepo = std::make_shared<auth::AuthRepositoryImpl>(api);
    }
    void signInAs(const testing_support::demo::Account &account, const QString &store) {
        testing_support::await(session->setAuth(testing_support::await(authRepo->login({account.identifier, account.password, store}))));
    }
    QByteArray lastBody(const QString &method, const QString &suffix) const {
        const auto found = testing_support::requestsTo(standin, method, suffix);
        return found.isEmpty() ? QByteArray() : found.last().body;
    }
    QString lastContentType(const QString &method, const QString &suffix) const {
        const auto found = testing_support::requestsTo(standin, method, suffix);
        return found.isEmpty() ? QString() : found.last().headers.value(QStringLiteral("content-type"));
    }
};

} // namespace store_test_support
