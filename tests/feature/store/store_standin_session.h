#pragma once

// A signed-in API client against the stand-in, for the store tests.

#include "backend.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "marketplace_server.h"
#include "seed/permission_catalog.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/recorded_requests.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace store_test_support {

struct StoreStandinSession {
    // Declared first so that it is running before the constructor body asks for its address, and
    // destroyed last, after the members below that talk to it.
    testing_support::StandinServer standin;
    // Built on in-memory stores, so each fixture starts with its own session and leaves nothing
    // behind on the machine.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<auth::AuthRepositoryImpl> authRepo;

    StoreStandinSession() {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        // The config has to be complete by this point, because the address and app token are set
        // on the local copy before it is passed in.
        api = std::make_shared<ApiClient>(session, config);
        authRepo = std::make_shared<auth::AuthRepositoryImpl>(api);
    }
    void signInAs(const testing_support::demo::Account &account, const QString &store) {
        // The inner await finishes the login request, and its result feeds setAuth; the outer one
        // holds the test until the session has been updated.
        testing_support::await(session->setAuth(testing_support::await(authRepo->login({account.identifier, account.password, store}))));
    }
    // A staff account of PP01 whose only right is "settings.manage": it reads the store settings
    // and changes nothing (the demo's settings staff also saves them).
    testing_support::demo::Account addSettingsReader() {
        // Works on the backend directly, so no one needs to be signed in and no request is made
        // through the client.
        auto &backend = standin.server().backend();
        const QString store = testing_support::demo::storePhnomPenhId();
        const auto role = backend.accounts().createRole(store, QStringLiteral("Settings reader"), QStringLiteral("settings_reader"),
                                                        QString(), standin::seed::permissionKeys({QStringLiteral("settings.manage")}));
        const auto user = backend.documents().create(QStringLiteral("users"), {{"user_name", "settings_reader"},
                                                                              {"first_name", "Settings"},
                                                                              {"last_name", "Reader"},
                                                                              {"email", "settings.reader@example.com"},
                                                                              {"user_type", "store"},
                                                                              {"email_verified", true}});
        // The generated id links the password and the role grant to this user, so the document has
        // to be created first.
        const QString userId = QString::fromStdString(user.at("_id").get<std::string>());
        const QString password = QStringLiteral("reading-123");
        backend.accounts().setPassword(userId, password);
        backend.accounts().grantRole(userId, store, QString::fromStdString(role.at("_id").get<std::string>()));
        // The email must match the one stored above, as it is part of what signInAs later logs in
        // with. This method does not sign the account in.
        return {QStringLiteral("settings.reader@example.com"), password, QStringLiteral("settings_reader"), userId};
    }
    QByteArray lastBody(const QString &method, const QString &suffix) const {
        const auto found = testing_support::requestsTo(standin, method, suffix);
        // With several matches the latest one wins. An empty result can mean either no matching
        // request or one sent without a body.
        return found.isEmpty() ? QByteArray() : found.last().body;
    }
    QString lastContentType(const QString &method, const QString &suffix) const {
        const auto found = testing_support::requestsTo(standin, method, suffix);
        return found.isEmpty() ? QString() : found.last().headers.value(QStringLiteral("content-type"));
    }
};

} // namespace store_test_support
