#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/domain/auth_exceptions.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using namespace auth;
using testing_support::await;
namespace demo = testing_support::demo;

namespace {

// The conversion of the sign-in reply's data, before anything else is read.
TEST(SignInReply, SpecialAnswersBecomeTheirExceptions) {
    try {
        AuthRepositoryImpl::readSignInReply(Json{{"verify_required", true}, {"store_select_required", true}});
        FAIL() << "expected VerifyRequiredException";
    } catch (const VerifyRequiredException &e) {
        EXPECT_EQ(e.identifier, QString());
        EXPECT_EQ(e.message, QStringLiteral("Email verification required"));
    }
    try {
        AuthRepositoryImpl::readSignInReply(Json{{"store_select_required", true}});
        FAIL() << "expected StoreSelectRequiredException";
    } catch (const StoreSelectRequiredException &e) {
        EXPECT_TRUE(e.stores.isEmpty());
        EXPECT_EQ(e.tempToken, QString());
        EXPECT_EQ(e.message, QString::fromUtf8("Multiple stores available \u2014 please select one"));
    }
    // Only the JSON boolean counts; the texts fall through to an ordinary answer.
    const auto plain = AuthRepositoryImpl::readSignInReply(
        Json{{"verify_required", "true"}, {"store_select_required", "true"}, {"mfa_required", true},
             {"temp_token", "t"}});
    EXPECT_EQ(plain.mfaRequired, true);
    EXPECT_EQ(plain.tempToken, QStringLiteral("t"));
    EXPECT_THROW(AuthRepositoryImpl::readSignInReply(Json{{"store_select_required", true}, {"stores", "x"}}),
                 JsonReadError);
}

struct RepositoryFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AuthRepositoryImpl> repo;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<AuthRepositoryImpl>(api);
    }

    QString lastAuthorization(const QString &pathSuffix) const {
        const auto all = standin.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->path.endsWith(pathSuffix)) return it->headers.value(QStringLiteral("authorization"));
        return {};
    }
};

TEST_F(RepositoryFixture, SignInWithOneStoreGivesSessionUsingAppToken) {
    const auto account = demo::shop();
    const auto response = await(repo->login(LoginRequest{account.identifier, account.password, std::nullopt}));
    ASSERT_TRUE(response.user);
    EXPECT_EQ(response.user->id, account.userId);
    EXPECT_EQ(response.user->storeId, demo::storeBattambangId());
    EXPECT_TRUE(response.accessToken && !response.accessToken->isEmpty());
    EXPECT_EQ(lastAuthorization(QStringLiteral("auth/login")), QStringLiteral("Bearer ") + standin.appToken());
}

TEST_F(RepositoryFixture, SignInWithSeveralStoresAsksForChoiceThenSelectsStore) {
    const auto account = demo::seller();
    QList<StoreInfo> stores;
    QString tempToken;
    try {
        await(repo->login(LoginRequest{account.identifier, account.password, std::nullopt}));
        FAIL() << "expected a store choice";
    } catch (const StoreSelectRequiredException &e) {
        stores = e.stores;
        tempToken = e.tempToken;
    }
    ASSERT_EQ(stores.size(), 2);
    EXPECT_FALSE(tempToken.isEmpty());
    QStringList ids;
    for (const auto &s : stores) ids << s.id;
    EXPECT_TRUE(ids.contains(demo::storeSiemReapId()));

    const auto response = await(repo->selectStore(tempToken, demo::storeSiemReapId()));
    ASSERT_TRUE(response.user);
    EXPECT_EQ(response.user->storeId, demo::storeSiemReapId());

    // A store chosen up front signs in directly.
    const auto direct = await(
        repo->login(LoginRequest{account.identifier, account.password, demo::storePhnomPenhId()}));
    EXPECT_EQ(direct.user->storeId, demo::storePhnomPenhId());
}

TEST_F(RepositoryFixture, UnverifiedAccountFailsWithVerifyRequired) {
    const auto account = demo::pending();
    try {
        await(repo->login(LoginRequest{account.identifier, account.password, std::nullopt}));
        FAIL() << "expected VerifyRequiredException";
    } catch (const VerifyRequiredException &e) {
        EXPECT_EQ(e.identifier, account.identifier);
    }
}

TEST_F(RepositoryFixture, SecondFactorIsAnOrdinaryAnswerThenVerifies) {
    const auto account = demo::mfa();
    const auto first = await(repo->login(LoginRequest{account.identifier, account.password, std::nullopt}));
    EXPECT_EQ(first.mfaRequired, true);
    ASSERT_TRUE(first.tempToken);
    EXPECT_EQ(first.user, std::nullopt);
    const auto code = standin.latestCode(account.identifier);
    ASSERT_FALSE(code.isEmpty());
    const auto signedIn = await(repo->verifyMfa(code, *first.tempToken));
    ASSERT_TRUE(signedIn.user);
    EXPECT_EQ(signedIn.user->id, account.userId);
}

TEST_F(RepositoryFixture, WrongPasswordArrivesAsServerFailure) {
    EXPECT_THROW(await(repo->login(LoginRequest{demo::shop().identifier, QStringLiteral("wrong"), std::nullopt})), AppException);
}

TEST_F(RepositoryFixture, StoreLookupAnswersFoundAndStores) {
    const auto known = await(repo->getUserStores(demo::seller().identifier));
    EXPECT_TRUE(known.found);
    EXPECT_EQ(known.stores.size(), 2);
    const auto unknown = await(repo->getUserStores(QStringLiteral("nobody@orvane.test")));
    EXPECT_EQ(unknown, UserStoresResult{});
}

TEST_F(RepositoryFixture, PasswordCheckAnswersForTheSignedInUser) {
    const auto account = demo::shop();
    await(session->setAuth(await(repo->login(LoginRequest{account.identifier, account.password, std::nullopt}))));

    const auto before = QDateTime::currentDateTimeUtc();
    const auto accepted = await(repo->verifyPasswordForSensitiveOps({account.password}));
    EXPECT_TRUE(accepted.verified);
    EXPECT_GT(accepted.expiresAt, before);
    EXPECT_EQ(lastAuthorization(QStringLiteral("auth/verify-password")),
              QStringLiteral("Bearer ") + *session->getAccessToken());

    const auto refused = await(repo->verifyPasswordForSensitiveOps({QStringLiteral("not it")}));
    EXPECT_FALSE(refused.verified);
}

} // namespace
