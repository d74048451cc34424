#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using namespace permission;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

struct CatalogueFixture : ::testing::Test {
    // Declared first and so destroyed last, after the client and the cubit that use it.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<auth::AuthRepositoryImpl> authRepo;
    std::shared_ptr<PermissionCubit> cubit;
    std::vector<PermissionState> seen;
    QObject context;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        authRepo = std::make_shared<auth::AuthRepositoryImpl>(api);
        // Shares api and session with authRepo, so a token renewed during a login-side call also
        // reaches the permission side.
        cubit = std::make_shared<PermissionCubit>(std::make_shared<PermissionRepositoryImpl>(api), session);
        cubit->listen(&context, [this](const PermissionState &, const PermissionState &now) { seen.push_back(now); });
    }
    void TearDown() override { cubit->close(); }

    void signIn(const demo::Account &account, std::optional<QString> storeId = std::nullopt) {
        await(session->setAuth(await(authRepo->login({account.identifier, account.password, storeId}))));
        // setAuth does not wait for the catalogue, whose answer arrives over the network, so the
        // state has to be polled.
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<PermissionLoaded>(cubit->state()); }));
    }
};

TEST_F(CatalogueFixture, SignedInUserGetsOwnStoreRoleOnly) {
    signIn(demo::shop());
    EXPECT_TRUE(cubit->hasPermission(QStringLiteral("process"), QStringLiteral("order")));
    EXPECT_FALSE(cubit->hasPermission(QStringLiteral("cancel"), QStringLiteral("order")));
    EXPECT_FALSE(cubit->hasPermission(QStringLiteral("manage"), QStringLiteral("wallet")));

    // The same seller bound to another store has that store's role.
    await(session->logout());
    // Back at the initial state, the wait in the next signIn cannot be met by the catalogue of the
    // first one.
    EXPECT_EQ(cubit->state(), PermissionState(PermissionInitial{}));
    signIn(demo::seller(), demo::storeSiemReapId());
    EXPECT_TRUE(cubit->hasPermission(QStringLiteral("create"), QStringLiteral("sale")));
    // Rights of the first store must not carry over: this role can create a sale but not view
    // orders.
    EXPECT_FALSE(cubit->hasPermission(QStringLiteral("view"), QStringLiteral("order")));
}

TEST_F(CatalogueFixture, TokenRenewalReloadsWithoutDroppingGuards) {
    signIn(demo::shop());
    // Signing in has already requested the catalogue, so the reload is recognised by the count
    // rising above this value.
    const int loadsBefore = standin.requestCount(QStringLiteral("users/meta"));
    // Removes the sign-in's own PermissionLoading, which would otherwise fail the loop below.
    seen.clear();

    standin.expireAccessTokens();
    // Any call with the expired token renews the session, which announces the user again.
    await(authRepo->verifyPasswordForSensitiveOps({demo::shop().password}));
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("users/meta")) > loadsBefore; }));
    EXPECT_TRUE(cubit->hasPermission(QStringLiteral("process"), QStringLiteral("order")));  // while reloading
    // A later round trip lets the reload's answer arrive first.
    await(authRepo->getUserStores(demo::shop().identifier));
    for (const auto &state : seen) EXPECT_FALSE(std::holds_alternative<PermissionLoading>(state));
    EXPECT_TRUE(cubit->hasPermission(QStringLiteral("process"), QStringLiteral("order")));
}

} // namespace
