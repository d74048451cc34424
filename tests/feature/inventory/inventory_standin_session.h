#pragma once

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/inventory/data/inventory_repository_impl.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "store/document_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace inventory_testing {

// The real inventory repository against the stand-in, signed in as the owner of PP01.
struct InventoryStandinSession : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<inventory::InventoryRepositoryImpl> repo;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<inventory::InventoryRepositoryImpl>(api);
        // These tests write the stock history they read: they start without the seeded one.
        auto &documents = standin.server().backend().documents();
        for (const auto &movement : documents.all(QStringLiteral("inventory_transactions")))
            documents.remove(QStringLiteral("inventory_transactions"), QString::fromStdString(movement.at("_id").get<std::string>()));
        signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    }

    void signInAs(const testing_support::demo::Account &account, const QString &storeId) {
        auth::AuthRepositoryImpl authRepo(api);
        // The inner await finishes the login, the outer one the storing of its result in the
        // session, so the caller is signed in on return.
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        // Drops the recorded login traffic, so request counts in a test start from zero.
        standin.clearRequests();
    }
};

} // namespace inventory_testing
