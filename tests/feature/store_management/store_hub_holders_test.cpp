// The hub's holders and the role holder against the stand-in: in-place removal, the order of the
// busy flag and the reload, failures that keep what is shown, the metadata's silent failure, and
// the role actions (assignable ids only, the old role record kept, nothing outside a loaded state).
#include "store_hub_fixture.h"

#include "feature/store_management/presentation/store_admin_role_detail_cubit.h"
#include "feature/store_management/presentation/store_hub_cubits.h"

namespace store_hub_holders_test {

using namespace store_management;
using testing_support::await;
namespace demo = testing_support::demo;

// These tests drive the holders directly and open no window; pp01 is the store they work on.
struct StoreHubHolders : store_hub_testing::StoreHubStandin {
    QString pp01 = demo::storePhnomPenhId();
};

TEST_F(StoreHubHolders, RemovingARowTakesItOutInPlaceAndAFailedOneKeepsIt) {
    auto users = std::make_shared<StoreUsersCubit>(repository);
    await(users->load(pp01));
    ASSERT_EQ(users->state().status, StoreManagementStatus::loaded);
    ASSERT_FALSE(users->state().users.isEmpty());
    const auto before = users->state();
    // Taken after the first load, so an equal count at the end shows that the row left the list
    // without another read.
    const int listReads = int(requestsTo(QStringLiteral("GET"), QStringLiteral("/users")).size());

    // The removal with this id is refused. Rows stay, the error is set, and the busy flag must be
    // down again although the action failed.
    EXPECT_FALSE(await(users->removeUser(QStringLiteral("0123456789abcdef01234567"))));
    EXPECT_EQ(users->state().users, before.users);
    EXPECT_TRUE(users->state().error.has_value());
    EXPECT_FALSE(users->state().actionLoading);

    const QString owner = ownerRoleId(pp01);
    QString gone;
    // Ends with the last row that does not hold the owner's role, because that grant would be
    // refused.
    for (const auto &u : before.users)
        if (u.roleId != owner) gone = u.id;
    ASSERT_FALSE(gone.isEmpty());
    EXPECT_TRUE(await(users->removeUser(gone)));
    EXPECT_EQ(users->state().users.size(), before.users.size() - 1);
    EXPECT_EQ(users->state().total, before.total - 1);
    // A success also has to clear the error that the refused removal left behind.
    EXPECT_FALSE(users->state().error.has_value());
    for (const auto &u : users->state().users) EXPECT_NE(u.id, gone);
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/users")).size(), listReads);  // no reload
    users->close();
}

TEST_F(StoreHubHolders, AnAssignmentClearsTheBusyFlagBeforeItsReload) {
    auto users = std::make_shared<StoreUsersCubit>(repository);
    await(users->load(pp01));
    const auto found = await(users->searchUsers(std::nullopt));
    ASSERT_FALSE(found.users.isEmpty());
    QString candidate;
    // Looks for somebody without access to this store. The comparison uses userId, the person;
    // u.id names the assignment, which is what removeUser takes.
    for (const auto &p : found.users)
        if (std::none_of(users->state().users.begin(), users->state().users.end(), [&](const auto &u) { return u.userId == p.id; }))
            candidate = p.id;
    ASSERT_FALSE(candidate.isEmpty());

    QObject context;
    QList<StoreUserState> seen;
    // Collects a copy of each new state, so that the order of the steps can be checked after the
    // action has ended.
    users->listen(&context, [&](const auto &, const auto &now) { seen << now; });
    standin.clearRequests();
    EXPECT_TRUE(await(users->assignUser(pp01, candidate, QStringLiteral("pos"), std::nullopt)));
    // Four states are the least that can come: busy, idle with the old list, loading, loaded with
    // the new row. The assertion also guards the fixed indexes below.
    ASSERT_GE(seen.size(), 4);
    EXPECT_TRUE(seen[0].actionLoading);
    EXPECT_FALSE(seen[1].actionLoading);
    EXPECT_EQ(seen[1].status, StoreManagementStatus::loaded);  // cleared before the reload starts
    EXPECT_EQ(seen[2].status, StoreManagementStatus::loading);
    EXPECT_EQ(seen.last().status, StoreManagementStatus::loaded);
    EXPECT_TRUE(std::any_of(seen.last().users.begin(), seen.last().users.end(),
                            [&](const auto &u) { return u.userId == candidate && u.accessLevel == QLatin1String("pos"); }));
    const auto posts = requestsTo(QStringLiteral("POST"), QStringLiteral("/assign-user"));
    ASSERT_EQ(posts.size(), 1);
    // Compared as parsed JSON, so key order does not matter. Equality also shows that no role_id
    // key is sent when the role is nullopt.
    EXPECT_EQ(Json::parse(posts[0].body.toStdString()), Json::parse(R"({"user_id":")" + candidate.toStdString() + R"(","access_level":"pos"})"));
    users->close();
}

TEST_F(StoreHubHolders, AFailedLoadKeepsTheRowsAndTheMetadataFailsSilently) {
    auto users = std::make_shared<StoreUsersCubit>(repository);
    auto meta = std::make_shared<StoreAdminMetaCubit>(repository);
    await(users->load(pp01));
    ASSERT_TRUE(await(meta->load(pp01)).has_value());
    EXPECT_FALSE(meta->roles().isEmpty());
    // Kept as a copy, to compare with what the holder shows after the refused load.
    const auto rows = users->state().users;

    // The login replaces the account in the session that the repository's client already uses, so
    // both existing holders are refused from here on.
    signInAs(demo::seller(), pp01);  // a seller is no platform administrator
    await(users->load(pp01));
    EXPECT_EQ(users->state().status, StoreManagementStatus::error);
    EXPECT_EQ(users->state().users, rows);
    EXPECT_TRUE(users->state().error && !users->state().error->isEmpty());
    // Here the metadata differs from the list: a failed load drops the earlier value, so roles()
    // goes from filled to empty, and the missing value is the only sign of failure.
    EXPECT_FALSE(await(meta->load(pp01)).has_value());
    EXPECT_FALSE(meta->state().has_value());
    EXPECT_TRUE(meta->roles().isEmpty());
    users->close();
    meta->close();
}

TEST_F(StoreHubHolders, CreatingARoleReloadsTheRolesAndAFailureKeepsTheText) {
    auto roles = std::make_shared<StoreRolesCubit>(repository);
    await(roles->load(pp01));
    const int before = int(roles->state().roles.size());
    EXPECT_TRUE(await(roles->createRole(pp01, QStringLiteral("Night shift"))));
    // No load is called in between: createRole has finished its own reload by the time it returns.
    EXPECT_EQ(roles->state().roles.size(), before + 1);
    EXPECT_FALSE(roles->state().actionLoading);

    signInAs(demo::seller(), pp01);
    EXPECT_FALSE(await(roles->createRole(pp01, QStringLiteral("Another"))));
    EXPECT_TRUE(roles->state().error.has_value());
    EXPECT_EQ(roles->state().roles.size(), before + 1);
    roles->close();
}

// Adds a role detail holder and a role that may be changed. The base SetUp has to run first, since
// it creates the repository and signs in; TearDown goes the other way round and closes the holder
// before the base cleans up.
struct StoreRoleHolder : StoreHubHolders {
    std::shared_ptr<StoreAdminRoleDetailCubit> cubit;
    AdminStoreRole role;
    void SetUp() override {
        StoreHubHolders::SetUp();
        cubit = std::make_shared<StoreAdminRoleDetailCubit>(repository);
        const auto list = await(repository->getStoreRoles(pp01));
        for (const auto &r : list.roles)
            if (!r.isProvisionedAdmin) role = r;
        // With no ordinary role the record keeps its default, empty id. A fatal failure here keeps
        // the test body from running.
        ASSERT_FALSE(role.id.isEmpty());
    }
    void TearDown() override {
        cubit->close();
        StoreHubHolders::TearDown();
    }
};

TEST_F(StoreRoleHolder, ActionsOutsideALoadedStateDoNothing) {
    // Nothing has been loaded, so both calls must return with the state still Initial and without
    // sending a request.
    await(cubit->assignPermissions(pp01, role.id, {}));
    await(cubit->deleteRole(pp01, role.id));
    EXPECT_TRUE(std::holds_alternative<StoreAdminRoleDetailInitial>(cubit->state()));
    EXPECT_TRUE(requestsTo(QStringLiteral("PUT"), QStringLiteral("/permissions")).isEmpty());
    EXPECT_TRUE(requestsTo(QStringLiteral("DELETE"), role.id).isEmpty());
}

TEST_F(StoreRoleHolder, AssigningSendsOnlyAssignableIdsAndKeepsTheRoleRecord) {
    // load takes the role id first and the store id second, the actions the other way round. Both
    // are strings, so a swap would still compile.
    await(cubit->load(role.id, pp01));
    ASSERT_TRUE(std::holds_alternative<StoreAdminRoleDetailLoaded>(cubit->state()));
    const auto catalog = await(repository->getPermissionCatalog());
    QStringList assignable;
    for (const auto &p : catalog)
        if (permission_grouping::isAssignableId(p.id) && assignable.size() < 2) assignable << p.id;
    ASSERT_EQ(assignable.size(), 2);

    // The role is renamed behind the page's back: the record shown stays the one read before.
    await(repository->updateStoreRole(pp01, role.id, std::nullopt, std::nullopt, QStringLiteral("Renamed"), role.status));
    // Three ids go in: the first padded with spaces, one that is not assignable, and a plain one.
    // Two come out, trimmed and in the given order.
    await(cubit->assignPermissions(pp01, role.id, {QStringLiteral(" ") + assignable[0] + QStringLiteral(" "),
                                                    QStringLiteral("product.read"), assignable[1]}));
    // Points into the holder's state, so it holds only until the next state change.
    const auto *success = std::get_if<StoreAdminRoleDetailActionSuccess>(&cubit->state());
    ASSERT_TRUE(success);
    EXPECT_EQ(success->message, QStringLiteral("roles.detail.success.permissions_assigned"));
    EXPECT_EQ(success->data.role.name, role.name);
    const auto puts = requestsTo(QStringLiteral("PUT"), QStringLiteral("/permissions"));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(Json::parse(puts[0].body.toStdString())["permission_ids"],
              Json::array({assignable[0].toStdString(), assignable[1].toStdString()}));
    QStringList shown;
    for (const auto &p : success->data.permissions) shown << p.id;
    // The order of the permissions read back does not matter, so both lists are sorted. This has
    // to follow the request check above, which compares assignable in its sent order.
    shown.sort();
    assignable.sort();
    EXPECT_EQ(shown, assignable);
    EXPECT_FALSE(success->data.groups.isEmpty());
}

TEST_F(StoreRoleHolder, AFailedActionKeepsWhatWasShown) {
    await(cubit->load(role.id, pp01));
    // Copied before the action, because the state it is read from gets replaced.
    const auto before = *roleDataOf(cubit->state());
    signInAs(demo::seller(), pp01);
    await(cubit->updateRole(pp01, role.id, QStringLiteral("X"), std::nullopt, std::nullopt, QStringLiteral("active")));
    // The failure has a state of its own that carries the earlier data along with the message, so
    // the page can go on showing the role.
    const auto *error = std::get_if<StoreAdminRoleDetailActionError>(&cubit->state());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->data, before);
    EXPECT_FALSE(error->message.isEmpty());
}

} // namespace store_hub_holders_test
