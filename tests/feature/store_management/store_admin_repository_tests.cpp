#include "store_admin_fixture.h"

#include "core/errors/app_exception.h"
#include "feature/store_management/presentation/store_admin_permission_catalog.h"

#include <nlohmann/json.hpp>

using namespace store_management;
using testing_support::await;

namespace store_admin_repository_tests {

struct StoreAdminApi : store_admin_testing::StoreAdminScreens {
    // Takes the first provisioned role. Without one it records a failure and returns an empty
    // role, so the calling test runs on with an empty id.
    AdminStoreRole ownerRole() {
        for (const auto &role : await(repo->getStoreRoles(store_admin_testing::pp01())).roles)
            if (role.isProvisionedAdmin) return role;
        ADD_FAILURE() << "no provisioned role";
        return {};
    }
    // Keeps the catalogue's order and passes over entries without an object id. The list is
    // shorter than count when too few qualify.
    QStringList assignableCatalogueIds(int count) {
        QStringList ids;
        for (const auto &item : await(repo->getPermissionCatalog()))
            if (isMongoId(item.id) && ids.size() < count) ids << item.id;
        return ids;
    }
};

QString shopUserId() { return QString::fromUtf8(standin::seed::kShopId); }

} // namespace store_admin_repository_tests

using namespace store_admin_repository_tests;

TEST_F(StoreAdminApi, EveryPathRefusesAStoreOwner) {
    // Replaces the administrator's session and the repository, so it has to come before the calls
    // are made.
    signInAs(testing_support::demo::seller(), store_admin_testing::pp01());
    const QString store = store_admin_testing::pp01();
    // Has the form of an object id, so a refusal is down to the account and not to a malformed id.
    const QString role = QStringLiteral("66a0000000000000000009ff");
    // The lambdas give calls with different results one common type and send nothing until
    // invoked. The vector keeps them alive while their coroutines run, which is needed because a
    // coroutine lambda reads its captures from the closure.
    const std::vector<std::pair<const char *, std::function<QCoro::Task<>()>>> calls = {
        {"stores", [&]() -> QCoro::Task<> { co_await repo->getStores(1, 20, {}, {}); }},
        {"status", [&]() -> QCoro::Task<> { co_await repo->updateStoreStatus(store, StoreStatus::suspended); }},
        {"users", [&]() -> QCoro::Task<> { co_await repo->getStoreUsers(store); }},
        {"assign", [&]() -> QCoro::Task<> { co_await repo->assignUser(store, shopUserId(), "staff", {}); }},
        {"update", [&]() -> QCoro::Task<> { co_await repo->updateUserAssignment("a1", "staff", {}, "active"); }},
        {"remove", [&]() -> QCoro::Task<> { co_await repo->removeUserStore("a1"); }},
        {"search", [&]() -> QCoro::Task<> { co_await repo->searchUsers({}); }},
        {"staff", [&]() -> QCoro::Task<> { co_await repo->getStoreStaffUsers(store); }},
        {"create staff",
         [&]() -> QCoro::Task<> { co_await repo->createStoreStaffUser(store, "n@x.test", "N", "M", "password1", {}, role, "nm"); }},
        {"staff role", [&]() -> QCoro::Task<> { co_await repo->changeStaffUserRole(store, shopUserId(), role); }},
        {"roles", [&]() -> QCoro::Task<> { co_await repo->getStoreRoles(store); }},
        {"create role", [&]() -> QCoro::Task<> { co_await repo->createStoreRole(store, "X"); }},
        {"role", [&]() -> QCoro::Task<> { co_await repo->getStoreRole(store, role); }},
        {"update role", [&]() -> QCoro::Task<> { co_await repo->updateStoreRole(store, role, {}, {}, "X", "active"); }},
        {"delete role", [&]() -> QCoro::Task<> { co_await repo->deleteStoreRole(store, role); }},
        {"role permissions", [&]() -> QCoro::Task<> { co_await repo->getStoreRolePermissions(store, role); }},
        {"set permissions", [&]() -> QCoro::Task<> { co_await repo->setRolePermissions(store, role, {}); }},
        {"access meta", [&]() -> QCoro::Task<> { co_await repo->getStoreAccessMeta(store); }},
        {"catalogue", [&]() -> QCoro::Task<> { co_await repo->getPermissionCatalog(); }},
    };
    for (const auto &[name, call] : calls) {
        try {
            await(call());
            // Reached only when the call went through. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << name << " was answered";
        } catch (const UnauthorizedException &e) {
            EXPECT_EQ(e.message, "Platform administrators only") << name;
        }
    }
}

TEST_F(StoreAdminApi, StoreQueriesPagingAndStatusChange) {
    auto first = await(repo->getStores(1, 20, QString(), std::nullopt));
    EXPECT_EQ(first.stores.size(), 20);
    EXPECT_EQ(first.total, 45);  // five demo stores and the forty of the list
    // The third page holds the rest: 45 - 2 * 20 = 5.
    EXPECT_EQ(await(repo->getStores(3, 20, {}, {})).stores.size(), 5);
    // Differs from the first call on purpose: an empty search and an absent status are left out of
    // the query, while a search of blanks is sent untrimmed and an empty but present status is
    // sent too.
    await(repo->getStores(1, 20, QStringLiteral("  "), QString()));
    const auto calls = testing_support::requestsTo(standin, "GET", "super-admin/stores");
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(testing_support::queryKeys(calls.at(0)), (QStringList{"limit", "page"}));
    EXPECT_EQ(testing_support::queryKeys(calls.at(2)), (QStringList{"limit", "page", "search", "status"}));
    EXPECT_EQ(testing_support::queryValue(calls.at(2), "search"), "  ");

    const QString id = first.stores.first().id;
    standin.clearRequests();
    await(repo->updateStoreStatus(id, StoreStatus::suspended));
    EXPECT_EQ(json::dump(bodyOf("PATCH", "/status")), R"({"status":"suspended"})");
    bool found = false;
    // A page of 50 is larger than the 45 stores, so the changed one cannot hide on a second page.
    for (const auto &store : await(repo->getStores(1, 50, {}, QStringLiteral("suspended"))).stores) found |= store.id == id;
    EXPECT_TRUE(found);
    // An id that could alter the request path is refused as invalid.
    EXPECT_THROW(await(repo->updateStoreStatus("../x", StoreStatus::active)), ValidationException);
}

TEST_F(StoreAdminApi, AssignmentsSendRoleIdsOnlyAsAsked) {
    const QString store = store_admin_testing::pp01();
    // The empty role id leaves no key in the body here, unlike in the update further down, where
    // it is sent as an empty text.
    await(repo->assignUser(store, shopUserId(), "manager", QString()));
    EXPECT_EQ(QString::fromUtf8(json::dump(bodyOf("POST", "/assign-user"))), R"({"user_id":")" + shopUserId() + R"(","access_level":"manager"})");
    const auto users = await(repo->getStoreUsers(store)).users;
    // The iterator points into the local list, which stays unchanged, so row->id still serves
    // after the assignment has been altered on the server.
    const auto row = std::find_if(users.begin(), users.end(), [](const auto &u) { return u.userId == shopUserId(); });
    ASSERT_NE(row, users.end());
    EXPECT_EQ(row->displayName, "Dara Keo");
    EXPECT_EQ(row->accessLevel, "manager");
    EXPECT_FALSE(row->roleId);

    const QString roleId = await(repo->createStoreRole(store, "Floor Lead")).id;
    standin.clearRequests();
    // Three ways to pass the role: an id is sent as it is, an empty text is sent as "", and
    // nullopt leaves the key out altogether.
    await(repo->updateUserAssignment(row->id, "staff", roleId, "inactive"));
    await(repo->updateUserAssignment(row->id, "staff", QString(), "active"));
    await(repo->updateUserAssignment(row->id, "pos", std::nullopt, "active"));
    const auto patches = testing_support::requestsTo(standin, "PATCH", "super-admin/user-stores/" + row->id);
    ASSERT_EQ(patches.size(), 3);
    // Bodies are compared byte for byte, so the order of the keys matters: role_id comes last.
    EXPECT_EQ(patches.at(0).body, R"({"access_level":"staff","status":"inactive","role_id":")" + roleId.toUtf8() + R"("})");
    EXPECT_EQ(patches.at(1).body, R"({"access_level":"staff","status":"active","role_id":""})");
    EXPECT_EQ(patches.at(2).body, R"({"access_level":"pos","status":"active"})");

    // A real server refuses what it does not know, and a second assignment of the same user.
    EXPECT_THROW(await(repo->assignUser(store, shopUserId(), "manager", {})), ServerException);
    // An unknown access level is a ValidationException, whereas the duplicate assignment above is
    // a ServerException.
    EXPECT_THROW(await(repo->updateUserAssignment(row->id, "boss", {}, "active")), ValidationException);
    await(repo->removeUserStore(row->id));
    const auto after = await(repo->getStoreUsers(store)).users;
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const auto &u) { return u.userId == shopUserId(); }));
}

TEST_F(StoreAdminApi, RolesAndTheirPermissions) {
    const QString store = store_admin_testing::pp01();
    const auto owner = ownerRole();
    EXPECT_GT(owner.permissionCount, 0);
    // The provisioned role cannot be deleted even by the platform administrator, and the refusal
    // is about rights, not about the id.
    EXPECT_THROW(await(repo->deleteStoreRole(store, owner.id)), UnauthorizedException);

    const auto created = await(repo->createStoreRole(store, "Night Shift"));
    // The code is derived from the name: lower case, with the blank turned into an underscore.
    EXPECT_EQ(created.code, "night_shift");
    EXPECT_EQ(created.permissionCount, 0);
    EXPECT_FALSE(created.isProvisionedAdmin);
    const auto ids = assignableCatalogueIds(3);
    // Third before first, so the checks below can tell the chosen order from the catalogue's own.
    const QStringList chosen{ids.at(2), ids.at(0)};
    standin.clearRequests();
    await(repo->setRolePermissions(store, created.id, chosen));
    EXPECT_EQ(bodyOf("PUT", "/permissions").at("permission_ids"), Json({ids.at(2).toStdString(), ids.at(0).toStdString()}));
    QStringList held;
    for (const auto &item : await(repo->getStoreRolePermissions(store, created.id))) held << item.id;
    // The grants come back in the order they were sent.
    EXPECT_EQ(held, chosen);
    // The count was 0 on creation and follows the two grants.
    EXPECT_EQ(await(repo->getStoreRole(store, created.id)).permissionCount, 2);
    // A catalogue entry without an object id cannot be granted.
    EXPECT_THROW(await(repo->setRolePermissions(store, created.id, {QStringLiteral("reports.report.schedule")})),
                 ValidationException);

    standin.clearRequests();
    // The absent third argument leaves no key in the body, which holds just the name, description
    // and status.
    const auto updated = await(repo->updateStoreRole(store, created.id, std::nullopt, QStringLiteral("Late"), "Night", "inactive"));
    EXPECT_EQ(json::dump(bodyOf("PATCH", created.id)), R"({"name":"Night","description":"Late","status":"inactive"})");
    EXPECT_EQ(updated.status, "inactive");
    await(repo->deleteStoreRole(store, created.id));
    // Reading the role again proves the deletion reached the server.
    EXPECT_THROW(await(repo->getStoreRole(store, created.id)), NotFoundException);
}

TEST_F(StoreAdminApi, StaffAccountsAreRealAccounts) {
    const QString store = store_admin_testing::pp01();
    const auto owner = ownerRole();
    const auto role = await(repo->createStoreRole(store, "Packer"));
    standin.clearRequests();
    // The empty argument after the password leaves no key in the body. The forced password change
    // and the active status are added without the caller passing them.
    const auto staff = await(repo->createStoreStaffUser(store, "packer@orvane.test", "Pich", "Sao", "password123",
                                                        QString(), role.id, "packer"));
    EXPECT_EQ(json::dump(bodyOf("POST", "/staff-users")).toStdString(),
              R"({"first_name":"Pich","last_name":"Sao","email":"packer@orvane.test","username":"packer",)"
              R"("password":"password123","role_id":")" + role.id.toStdString() + R"(","must_change_password":true,"status":"active"})");
    EXPECT_EQ(staff.displayName, "Pich Sao");
    // Only the role's id was sent, so the name in the answer was looked up from it.
    EXPECT_EQ(staff.roleName, "Packer");
    await(repo->changeStaffUserRole(store, staff.id, owner.id));
    const auto list = await(repo->getStoreStaffUsers(store)).users;
    const auto row = std::find_if(list.begin(), list.end(), [&](const auto &u) { return u.id == staff.id; });
    ASSERT_NE(row, list.end());
    // Read from the staff list and not from the answer to the change, so it shows what the server
    // has stored.
    EXPECT_EQ(row->roleId, owner.id);
    // Email and username are new and the role exists, which leaves the short password as the
    // reason for the refusal.
    EXPECT_THROW(await(repo->createStoreStaffUser(store, "p2@orvane.test", "P", "S", "short", {}, role.id, "p2")),
                 ValidationException);
}

TEST_F(StoreAdminApi, CatalogueAndAccessMetaAgree) {
    const auto catalogue = await(repo->getPermissionCatalog());
    ASSERT_FALSE(catalogue.isEmpty());
    const auto planned = std::find_if(catalogue.begin(), catalogue.end(),
                                      [](const auto &item) { return item.permission == "reports.report.schedule"; });
    ASSERT_NE(planned, catalogue.end());
    // This entry has no object id, so its permission key serves as the id, and that is why it
    // cannot be granted to a role.
    EXPECT_EQ(planned->id, "reports.report.schedule");
    EXPECT_EQ(planned->module, "reports");
    const auto meta = await(repo->getStoreAccessMeta(store_admin_testing::pp01()));
    // Compares whole items in order, so both calls must deliver the same catalogue and not merely
    // the same ids.
    EXPECT_EQ(meta.permissions, catalogue);
    EXPECT_TRUE(std::any_of(meta.roles.begin(), meta.roles.end(), [](const auto &r) { return r.isProvisionedAdmin; }));
}
