#pragma once

#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace product_testing {

// The stand-in with the seller signed in to PP01, and an empty request log.
struct SignedInStandin : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        const auto seller = testing_support::demo::seller();
        testing_support::await(session->setAuth(testing_support::await(
            authRepo.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
        standin.clearRequests();
    }
};

} // namespace product_testing
