/*
 * Drives a real PermissionCubit and AuthService over in-memory stores, while the test releases
 * each catalogue answer by hand. A session change made through AuthService leads the cubit to ask
 * repo for a catalogue, and the test answers through the matching entry in repo->calls. Entries
 * stand in request order, so answering a higher index first makes answers overtake each other.
 * Results are read from the cubit's current state, the states collected in seen, and
 * hasPermission.
 */
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/services/auth_service.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "controlled_catalog_repository.h"

#include <gtest/gtest.h>

using namespace permission;
using testing_support::await;

namespace {

// The first two fields get the same dotted text, so grant("order", "view") carries "order.view" in
// both.
PermissionEntity grant(const char *resource, const char *action) {
    const auto r = QString::fromUtf8(resource), a = QString::fromUtf8(action);
    return PermissionEntity{r + u'.' + a, r + u'.' + a, QStringLiteral("m"), r, a, std::nullopt};
}

// Role r1 is present in every catalogue built here. A non-empty effective list adds a second role
// named __effective__, the same shape the catalogue model gives to top-level permissions.
RolePermissionCatalogEntity catalogWith(QList<PermissionEntity> rolePermissions,
                                        QList<PermissionEntity> effective = {}) {
    RolePermissionCatalogEntity catalog;
    catalog.roles.append({QStringLiteral("r1"), QStringLiteral("Clerk"), QStringLiteral("clerk"), std::nullopt,
                          std::move(rolePermissions)});
    if (!effective.isEmpty())
        catalog.roles.append({QStringLiteral("__effective__"), QStringLiteral("__effective__"),
                              QStringLiteral("__effective__"), std::nullopt, std::move(effective)});
    return catalog;
}

// Passing std::nullopt as token gives a session that has a user and a refresh token but no access
// token.
auth::AuthResponse session(const QString &userId, std::optional<QString> token = QStringLiteral("access")) {
    auth::AuthResponse r;
    r.accessToken = std::move(token);
    r.refreshToken = QStringLiteral("refresh");
    r.user = auth::User{userId,       QStringLiteral("n"), QStringLiteral("F"), QStringLiteral("L"), std::nullopt,
                        std::nullopt, QStringLiteral("s1"), auth::UserType::storeOwner};
    return r;
}

struct CubitFixture : ::testing::Test {
    std::shared_ptr<testing_support::ControlledCatalogRepository> repo =
        std::make_shared<testing_support::ControlledCatalogRepository>();
    // Must stay above cubit, as repo must: members are initialised in declaration order and the
    // cubit is built from both.
    std::shared_ptr<AuthService> auth = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<PermissionCubit> cubit = std::make_shared<PermissionCubit>(repo, auth);
    std::vector<PermissionState> seen;
    // Declared after seen, so it is destroyed before the vector the listener writes to.
    QObject context;

    void SetUp() override {
        // Only the new state is kept. The listener starts after construction, so the starting
        // PermissionInitial is not in seen.
        cubit->listen(&context, [this](const PermissionState &, const PermissionState &now) { seen.push_back(now); });
    }
    // Runs before the members are destroyed, so the cubit closes while repo, auth and seen still
    // exist.
    void TearDown() override { cubit->close(); }

    // Signs in and answers the resulting request. The request must already be in calls when
    // setAuth has finished, hence the check before last().
    void signInLoaded(const QString &userId, RolePermissionCatalogEntity catalog) {
        await(auth->setAuth(session(userId)));
        ASSERT_FALSE(repo->calls.isEmpty());
        // succeed() returns once the waiting request has taken the answer, so the state can be
        // checked without a further wait.
        repo->calls.last()->succeed(std::move(catalog));
        ASSERT_TRUE(std::holds_alternative<PermissionLoaded>(cubit->state()));
    }
};

TEST_F(CubitFixture, AnnouncedUserLoadsThroughLoading) {
    const auto catalog = catalogWith({grant("order", "view")});
    signInLoaded(QStringLiteral("u1"), catalog);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], PermissionState(PermissionLoading{}));
    EXPECT_EQ(seen[1], PermissionState(PermissionLoaded{catalog}));
}

TEST_F(CubitFixture, SessionWithoutAccessTokenNeverAsksTheServer) {
    await(auth->setAuth(session(QStringLiteral("u1"), std::nullopt)));
    // With no access token the load is not even started, so the state stays at PermissionInitial
    // and never passes through PermissionLoading.
    EXPECT_TRUE(repo->calls.isEmpty());
    EXPECT_EQ(cubit->state(), PermissionState(PermissionInitial{}));
}

TEST_F(CubitFixture, FailureShowsErrorTextAndDeniesEverything) {
    await(auth->setAuth(session(QStringLiteral("u1"))));
    // The same exception goes to the repository and to errorMessage, so the expected text follows
    // that function's wording.
    const auto failure = std::make_exception_ptr(ServerException(QStringLiteral("Forbidden here")));
    repo->calls.last()->fail(failure);
    EXPECT_EQ(cubit->state(), PermissionState(PermissionFailure{errorMessage(failure)}));
    EXPECT_FALSE(cubit->hasPermission(QStringLiteral("view"), QStringLiteral("order")));
}

TEST_F(CubitFixture, SignOutClearsToInitial) {
    signInLoaded(QStringLiteral("u1"), catalogWith({grant("order", "view")}));
    await(auth->logout());
    EXPECT_EQ(cubit->state(), PermissionState(PermissionInitial{}));
    EXPECT_FALSE(cubit->hasPermission(QStringLiteral("view"), QStringLiteral("order")));
}

TEST_F(CubitFixture, AnswerArrivingAfterClearIsDropped) {
    await(auth->setAuth(session(QStringLiteral("u1"))));
    // The request is still waiting at this point. Its late answer is taken by the repository, but
    // the cubit must not turn it into a loaded state.
    cubit->clear();
    repo->calls.last()->succeed(catalogWith({grant("order", "view")}));
    EXPECT_EQ(cubit->state(), PermissionState(PermissionInitial{}));
}

TEST_F(CubitFixture, OlderAnswerArrivingAfterNewerLoadIsDropped) {
    await(auth->setAuth(session(QStringLiteral("u1"))));
    await(auth->setAuth(session(QStringLiteral("u2"))));
    ASSERT_EQ(repo->calls.size(), 2);
    const auto newer = catalogWith({grant("product", "view")});
    // Index 1 belongs to u2 and index 0 to u1, so the newer request is answered first and the
    // older one must change nothing.
    repo->calls[1]->succeed(newer);
    repo->calls[0]->succeed(catalogWith({grant("order", "view")}));
    EXPECT_EQ(cubit->state(), PermissionState(PermissionLoaded{newer}));
    // A stale failure must not replace the newer catalogue either.
    await(auth->setAuth(session(QStringLiteral("u3"))));
    await(auth->setAuth(session(QStringLiteral("u4"))));
    // u3 and u4 added requests 2 and 3. Again the newer one is answered first, and this time the
    // older one fails.
    repo->calls[3]->succeed(newer);
    repo->calls[2]->fail(std::make_exception_ptr(NetworkException()));
    EXPECT_EQ(cubit->state(), PermissionState(PermissionLoaded{newer}));
}

TEST_F(CubitFixture, TokenRefreshReloadsSilentlyAndKeepsGuards) {
    signInLoaded(QStringLiteral("u1"), catalogWith({grant("order", "view")}));
    // Drops the loading and loaded states of the sign-in, so seen now records the reload alone.
    seen.clear();
    // The response holds a new access token and no user, so u1 stays signed in. The cubit asks a
    // second time but keeps the old catalogue in force until the answer comes.
    await(auth->saveAuthResponse(Json{{"access_token", "access-2"}}));
    ASSERT_EQ(repo->calls.size(), 2);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(cubit->hasPermission(QStringLiteral("view"), QStringLiteral("order")));

    const auto fresh = catalogWith({grant("order", "view"), grant("order", "process")});
    repo->calls[1]->succeed(fresh);
    EXPECT_EQ(cubit->state(), PermissionState(PermissionLoaded{fresh}));
    // The single new state is the direct change from the old loaded catalogue to the fresh one.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(CubitFixture, FailedSilentReloadKeepsPreviousCatalogue) {
    const auto catalog = catalogWith({grant("order", "view")});
    signInLoaded(QStringLiteral("u1"), catalog);
    await(auth->saveAuthResponse(Json{{"access_token", "access-2"}}));
    // A failed first load ends in PermissionFailure, but here a usable catalogue exists, so the
    // failure must leave it in place.
    repo->calls.last()->fail(std::make_exception_ptr(NetworkException()));
    EXPECT_EQ(cubit->state(), PermissionState(PermissionLoaded{catalog}));
}

TEST_F(CubitFixture, DifferentUserGoesThroughLoading) {
    signInLoaded(QStringLiteral("u1"), catalogWith({grant("order", "view")}));
    await(auth->setAuth(session(QStringLiteral("u2"))));
    // The request for u2 is left unanswered, which holds the cubit in loading. The grants of u1
    // must already be gone, or u2 would act with them.
    EXPECT_EQ(cubit->state(), PermissionState(PermissionLoading{}));
    EXPECT_FALSE(cubit->hasPermission(QStringLiteral("view"), QStringLiteral("order")));
}

TEST_F(CubitFixture, ClosedCubitIgnoresAnnouncements) {
    // TearDown closes the cubit again, so close() has to tolerate a second call.
    cubit->close();
    await(auth->setAuth(session(QStringLiteral("u1"))));
    EXPECT_TRUE(repo->calls.isEmpty());
}

// An action or resource of std::nullopt leaves that half out of the question. The name becomes
// part of the test name, so it must be unique and use only letters and digits.
struct HasCase {
    const char *name;
    std::optional<QString> action;
    std::optional<QString> resource;
    bool expected;
};

// Uses WithParamInterface because CubitFixture already derives from ::testing::Test; TestWithParam
// would bring in a second Test base.
class HasPermission : public CubitFixture, public ::testing::WithParamInterface<HasCase> {};

TEST_P(HasPermission, MatchesExactly) {
    EXPECT_FALSE(cubit->hasPermission(GetParam().action, GetParam().resource));  // nothing loaded yet
    signInLoaded(QStringLiteral("u1"), catalogWith({grant("order", "view"), grant("order", "manage")},
                                                   {grant("product", "publish")}));
    EXPECT_EQ(cubit->hasPermission(GetParam().action, GetParam().resource), GetParam().expected);
}

const auto q = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };

// Both halves must match within one permission: publish exists for product only, so publish on
// order is false. A single missing half matches anything, so manage alone is true, but leaving out
// both is false. Holding order.manage does not grant order.process, and case and spaces count.
INSTANTIATE_TEST_SUITE_P(
    Table, HasPermission,
    ::testing::Values(HasCase{"exact", q("view"), q("order"), true},
                      HasCase{"capitalisedAction", q("View"), q("order"), false},
                      HasCase{"paddedAction", q(" view"), q("order"), false},
                      HasCase{"manageImpliesNothing", q("process"), q("order"), false},
                      HasCase{"resourceOnly", std::nullopt, q("order"), true},
                      HasCase{"actionOnly", q("manage"), std::nullopt, true},
                      HasCase{"effectiveRoleCounts", q("publish"), q("product"), true},
                      HasCase{"actionOfOtherResource", q("publish"), q("order"), false},
                      HasCase{"neither", std::nullopt, std::nullopt, false},
                      HasCase{"unknownResource", std::nullopt, q("wallet"), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
