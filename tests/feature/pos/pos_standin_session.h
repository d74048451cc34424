#pragma once

#include "backend.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/pos/data/pos_repository_impl.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace pos_testing {

// The real POS repository against the stand-in, signed in as the owner of PP01.
struct PosStandinSession : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<pos::PosRepositoryImpl> repo;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<pos::PosRepositoryImpl>(api);
        auth::AuthRepositoryImpl authRepo(api);
        const auto seller = testing_support::demo::seller();
        testing_support::await(session->setAuth(testing_support::await(
            authRepo.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
        standin.clearRequests();
    }

    // The store prices a product of its catalogue, as its owner does on the product screens: the
    // stand-in charges a sale at the catalogue's price.
    void priceProduct(const QString &productId, double price) {
        standin.server().backend().documents().update(QStringLiteral("pos_products"), productId, {{"selling_price", price}});
    }
};

} // namespace pos_testing
