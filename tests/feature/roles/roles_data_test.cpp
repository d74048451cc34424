#include "core/errors/app_exception.h"
#include "core/utils/permission_grouping.h"
#include "feature/roles/data/role_json.h"
#include "feature/roles/presentation/roles_cubit.h"
#include "feature/store_users/data/store_user_json.h"
#include "roles_fixture.h"
#include "shared/permission_catalog_cubit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace roles;
using testing_support::await;

namespace {

// Wraps the value because the list readers take optional data. The text "null" gives an optional
// that holds a JSON null, which is a different case from std::nullopt; the tests cover both.
std::optional<Json> parsed(const char *text) { return Json::parse(text); }

TEST(RoleRecords, StatusIdsAndInitialRead) {
    struct Case {
        const char *json;
        RoleStatus status;
        const char *id;
        const char *initial;
    };
    // "_id" wins over "id", and a record with neither gets an empty id. The status must match in
    // full, so "Active " with its trailing space reads as inactive, as does an unknown or missing
    // one. The initial is the upper-cased first letter, or "R" when the name is empty or absent.
    const Case cases[] = {
        {R"({"_id":"a","status":"ACTIVE","name":"manager"})", RoleStatus::active, "a", "M"},
        {R"({"id":"b","status":"Active ","name":""})", RoleStatus::inactive, "b", "R"},
        {R"({"_id":"c","id":"d","status":"enabled"})", RoleStatus::inactive, "c", "R"},
        {R"({"status":""})", RoleStatus::inactive, "", "R"},
        {R"({})", RoleStatus::inactive, "", "R"},
    };
    for (const auto &c : cases) {
        const Role role = roleFromJson(Json::parse(c.json));
        EXPECT_EQ(role.status, c.status) << c.json;
        EXPECT_EQ(role.id, QString::fromUtf8(c.id)) << c.json;
        EXPECT_EQ(role.initial(), QString::fromUtf8(c.initial)) << c.json;
    }
    // A missing field gets a default, but a field of the wrong type is an error.
    EXPECT_THROW(roleFromJson(Json::parse(R"({"name":5})")), JsonReadError);
}

TEST(RoleRecords, ListShapesGiveRolesPagingAndTotal) {
    struct Case {
        const char *data;
        int count, total, page, limit;
    };
    // Without a total the number of rows stands in, and so it does when the total is 0 but rows
    // came: seven rows with total 0 give 7. A list under "roles" is not recognised and reads as
    // empty. Entries that are not objects are skipped, so the last case keeps one role out of
    // three entries.
    const Case cases[] = {
        {R"({"data":[{"_id":"1"},{"_id":"2"},{"_id":"3"}],"meta":{"total":45,"page":2,"limit":20}})", 3, 45, 2, 20},
        {R"([{"_id":"1"},{"_id":"2"},{"_id":"3"}])", 3, 3, 1, 50},
        {R"({"data":[{"_id":"1"},{"_id":"2"},{"_id":"3"},{"_id":"4"},{"_id":"5"},{"_id":"6"},{"_id":"7"}],"meta":{"total":0}})", 7, 7, 1, 50},
        {R"({"roles":[{"_id":"1"}]})", 0, 0, 1, 50},
        {R"([1,{"_id":"x"},"text"])", 1, 1, 1, 50},
    };
    for (const auto &c : cases) {
        // Page 1 and limit 50 are what the caller asked for and serve as fallbacks; the first
        // case's meta overrides them with 2 and 20.
        const auto result = roleListFromData(parsed(c.data), 1, 50);
        EXPECT_EQ(result.data.size(), c.count) << c.data;
        EXPECT_EQ(result.total, c.total) << c.data;
        EXPECT_EQ(result.page, c.page) << c.data;
        EXPECT_EQ(result.limit, c.limit) << c.data;
    }
    EXPECT_TRUE(roleListFromData(std::nullopt, 1, 20).data.isEmpty());
    // Leniency stops at the types of known fields: a total sent as text throws, and so does a role
    // object with a boolean name, whereas a bare number in the list is merely skipped.
    EXPECT_THROW(roleListFromData(parsed(R"({"data":[],"meta":{"total":"many"}})"), 1, 20), JsonReadError);
    EXPECT_THROW(roleListFromData(parsed(R"([{"name":true}])"), 1, 20), JsonReadError);
    EXPECT_EQ(permissionListFromData(parsed(R"([3,{"_id":"p"},"x"])")).size(), 1);
    EXPECT_TRUE(permissionListFromData(parsed(R"({"permissions":[{"_id":"p"}]})")).isEmpty());
}

// Twenty-four hex digits, the form isAssignableId accepts.
const char *kHex = "0123456789abcdef01234567";

TEST(PermissionCatalogue, ThreeShapesReadTheSameWayOrFillTheirGroup) {
    const auto flat = Json::parse(QStringLiteral(R"([{"module":"m","resource":"r","permissions":[{"_id":"%1","permission":"m.r.view","action":"view"}]}])")
                                      .arg(QLatin1String(kHex)).toStdString());
    const auto listed = permissionCatalogFromData(flat);
    // The same rows wrapped in "data" must give an equal result, so the wrapper adds nothing of
    // its own.
    EXPECT_EQ(listed, permissionCatalogFromData(Json{{"data", flat}}));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.at(0).permissions.at(0).module, QString());  // taken as sent

    // Here the module sits on the group and the resource one level down, and each permission takes
    // both from its parents when it lacks the key itself. The number and text entries at the three
    // levels are there to be skipped.
    const auto nested = Json::parse(QStringLiteral(R"({"groups":[{"module":"staff","resources":[{"resource":"user","permissions":[
        {"_id":"%1","permission":"staff.user.view","action":"view"},
        {"_id":"staff.user.export","permission":"staff.user.export","action":"export"},
        {"permission":"staff.user.plan","action":"plan"},
        {"id":"%1","permission":"staff.user.other","action":"manage","module":""},
        7]}, "odd"]}, 3]})").arg(QLatin1String(kHex)).toStdString());
    const auto groups = permissionCatalogFromData(nested);
    ASSERT_EQ(groups.size(), 1);
    const auto &p = groups.at(0).permissions;
    // Four of the five entries are objects. Their ids come from "_id", then "id", and failing both
    // from the permission key, as with "staff.user.plan" below.
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(p.at(0).module, QStringLiteral("staff"));
    EXPECT_EQ(p.at(0).resource, QStringLiteral("user"));
    EXPECT_EQ(p.at(0).id, QLatin1String(kHex));
    EXPECT_EQ(p.at(1).id, QStringLiteral("staff.user.export"));
    EXPECT_EQ(p.at(2).id, QStringLiteral("staff.user.plan"));
    EXPECT_EQ(p.at(3).id, QLatin1String(kHex));
    EXPECT_EQ(p.at(3).module, QString());  // an existing key stays, even empty

    // An object where the list should be, an unknown key and a JSON null each read as an empty
    // catalogue instead of throwing.
    for (const char *empty : {R"({"groups":{}})", R"({"other":[]})", "null"})
        EXPECT_TRUE(permissionCatalogFromData(parsed(empty)).isEmpty()) << empty;
    EXPECT_TRUE(permissionCatalogFromData(std::nullopt).isEmpty());
}

TEST(PermissionGrouping, ActionRankAndAssignableIds) {
    // Reading ranks 0, creating 1, updating 2, deleting 3 and anything else 4. Case is ignored but
    // spaces are not trimmed, so " read" falls to 4.
    const std::pair<const char *, int> ranks[] = {{"read", 0}, {"VIEW", 0},  {"list", 0},    {"get", 0},   {"create", 1},
                                                  {"Add", 1},  {"post", 1},  {"update", 2},  {"edit", 2},  {"write", 2},
                                                  {"put", 2},  {"PATCH", 2}, {"delete", 3},  {"remove", 3}, {"destroy", 3},
                                                  {"", 4},     {" read", 4}, {"export", 4}};
    for (const auto &[action, rank] : ranks)
        EXPECT_EQ(PermissionCatalogCubit::permissionOrder(QString::fromLatin1(action)), rank) << action;
    // The id is trimmed before the test and may use either letter case, but must have exactly 24
    // hex digits: 23 or 25 fail, and so does a single "g" among them.
    const std::pair<QString, bool> ids[] = {{QLatin1String(kHex), true},
                                            {QStringLiteral("  ") + QLatin1String(kHex) + QStringLiteral(" "), true},
                                            {QStringLiteral("0123456789ABCDEF01234567"), true},
                                            {QLatin1String(kHex).left(23), false},
                                            {QLatin1String(kHex) + QStringLiteral("8"), false},
                                            {QStringLiteral("0123456789abcdeg01234567"), false},
                                            {QStringLiteral("staff.user.view"), false}};
    for (const auto &[id, ok] : ids) EXPECT_EQ(PermissionCatalogCubit::isAssignableId(id), ok) << id.toStdString();
    // The filter returns ids already trimmed and drops a dotted key, so its result can differ from
    // the input in text as well as in length.
    EXPECT_EQ(permission_grouping::assignableIds({QStringLiteral(" ") + QLatin1String(kHex), QStringLiteral("key.text")}),
              QStringList{QLatin1String(kHex)});
}

// Builds a permission whose id and key are the same text. The parameters take the resource before
// the module, while the record takes the module first; keep that swap in mind when adding cases.
Permission perm(const char *resource, const char *module, const char *action, const char *key = "") {
    return {QString::fromLatin1(key) + QLatin1String(action), QString::fromLatin1(key) + QLatin1String(action),
            QString::fromLatin1(module), QString::fromLatin1(resource), QString::fromLatin1(action), std::nullopt};
}

TEST(PermissionGrouping, GroupsByResourceSortsByActionAndCollectsModules) {
    // The incoming grouping does not survive: "order" appears in both lists and must end up in one
    // group. "Product", "product " and "product" also merge, since the resource is trimmed and
    // lower-cased before it is compared.
    const QList<PermissionGroup> catalog = {
        {{perm("Product", "catalog", "delete"), perm("Product", "catalog", "read"), perm("product ", "Catalog", "create"),
          perm("order", "sales", "view"), perm("Product", "catalog ", "approve"), perm("product", "catalog", "UPDATE")}},
        {{perm("order", "Reports", "list"), perm("", "", "view")}}};
    const auto groups = PermissionCatalogCubit::buildResourceGroups(catalog);
    ASSERT_EQ(groups.size(), 3);
    // Groups come sorted by resource, so the one with an empty resource is first.
    EXPECT_EQ(groups.at(0).resource, QString());
    EXPECT_EQ(groups.at(1).resource, QStringLiteral("order"));
    // Modules are lower-cased and sorted: "sales" was met first, yet "reports" leads.
    EXPECT_EQ(groups.at(1).modules, (QStringList{QStringLiteral("reports"), QStringLiteral("sales")}));
    EXPECT_EQ(groups.at(2).resource, QStringLiteral("product"));
    EXPECT_EQ(groups.at(2).modules, QStringList{QStringLiteral("catalog")});
    QStringList actions;
    for (const auto &p : groups.at(2).permissions) actions << p.action;
    // The order follows permissionOrder, 0 to 4, with "approve" last as an unranked action. The
    // action text itself keeps its spelling, hence "UPDATE".
    EXPECT_EQ(actions, (QStringList{QStringLiteral("read"), QStringLiteral("create"), QStringLiteral("UPDATE"),
                                    QStringLiteral("delete"), QStringLiteral("approve")}));
    EXPECT_TRUE(PermissionCatalogCubit::buildResourceGroups({}).isEmpty());
}

TEST(RoleCodes, DerivedFromTheName) {
    // Letters are lowered and a run of spaces becomes one underscore. Letters outside the basic
    // Latin set are dropped, not transliterated: "Café Owner" loses its é, and a name written
    // wholly in Khmer gives an empty code.
    const std::pair<const char *, const char *> cases[] = {{"Store Manager", "store_manager"},
                                                           {"  Sales   Team 2  ", "sales_team_2"},
                                                           {"Café Owner", "caf_owner"},
                                                           {"អ្នកគិតលុយ", ""},
                                                           {"Cashier", "cashier"}};
    // The name is trimmed before the call, so this does not show what autoCode makes of outer
    // spaces.
    for (const auto &[name, code] : cases)
        EXPECT_EQ(RolesCubit::autoCode(QString::fromUtf8(name).trimmed()), QString::fromUtf8(code)) << name;
}

TEST(StaffRecords, StatusNamesDetailShapesAndMissingDates) {
    using namespace store_users;
    // Letter case does not matter, and a status that is unknown or empty reads as inactive.
    const std::pair<const char *, StoreUserStatus> statuses[] = {{"Suspended", StoreUserStatus::suspended},
                                                                 {"invited", StoreUserStatus::invited},
                                                                 {"blocked", StoreUserStatus::inactive},
                                                                 {"", StoreUserStatus::inactive}};
    for (const auto &[text, status] : statuses) EXPECT_EQ(storeUserStatusFromString(QString::fromLatin1(text)), status) << text;

    // With no last name the full name has no trailing space and there is one initial, upper-cased.
    // A role sent as plain text instead of an object is ignored and leaves the role unset.
    const auto user = storeUserFromJson(Json::parse(R"({"_id":"u","first_name":"sok","role":"cashier"})"));
    EXPECT_EQ(user.fullName(), QStringLiteral("sok"));
    EXPECT_EQ(user.initials(), QStringLiteral("S"));
    EXPECT_FALSE(user.role);
    EXPECT_EQ(user.status, StoreUserStatus::inactive);
    // No "created_at": no date at all, so the detail shows no "Joined" row.
    EXPECT_FALSE(user.createdAt);
    EXPECT_THROW(storeUserFromJson(Json::parse(R"({"must_change_password":"yes"})")), JsonReadError);

    // Two shapes carry the same detail: the user in an object of its own beside the role and
    // permissions, or the user's fields at the top level. Both must give the same user id, and the
    // stray 2 among the permissions is skipped.
    const auto nested = storeUserDetailFromJson(Json::parse(
        R"({"user":{"_id":"u","first_name":"A"},"role":{"_id":"r","name":"Cashier","permissions":[{"_id":"p"}]},"permissions":[{"_id":"p"},2]})"));
    const auto flat = storeUserDetailFromJson(
        Json::parse(R"({"_id":"u","first_name":"A","role":{"_id":"r","name":"Cashier","code":"c"},"permissions":[{"_id":"p"}]})"));
    EXPECT_EQ(nested.user.id, QStringLiteral("u"));
    EXPECT_EQ(nested.permissions.size(), 1);
    EXPECT_EQ(flat.user.id, QStringLiteral("u"));
    ASSERT_TRUE(flat.user.role);
    EXPECT_EQ(flat.user.role->name, QStringLiteral("Cashier"));
    // As with roles, the list is looked for under "data"; under "roles" it is not found and the
    // result is empty.
    EXPECT_EQ(listFromData<StoreUserRole>(parsed(R"({"data":[{"_id":"r"}]})"), storeUserRoleFromJson).size(), 1);
    EXPECT_TRUE(listFromData<StoreUserRole>(parsed(R"({"roles":[{"_id":"r"}]})"), storeUserRoleFromJson).isEmpty());
}

// ---- Against the stand-in ------------------------------------------------------------------

class RolesStandin : public ::testing::Test, public roles_testing::StandinSession {
protected:
    void SetUp() override { signInOwner(); }
};

TEST_F(RolesStandin, RoleQueriesBodiesAndWholeSetAssignment) {
    standin.clearRequests();
    await(roles->listRoles(20, 1, QString(), QString()));
    await(roles->listRoles(20, 2, QStringLiteral("own"), QStringLiteral("active")));
    const auto lists = requestsTo(QStringLiteral("GET"), QStringLiteral("/roles"));
    ASSERT_EQ(lists.size(), 2);
    // Empty filters are left out of the query instead of being sent as empty values. The
    // comparison is on the whole text, so the order of the parameters counts too.
    EXPECT_EQ(lists.at(0).query.query(), QStringLiteral("page=1&limit=20"));
    EXPECT_EQ(lists.at(1).query.query(), QStringLiteral("page=2&limit=20&q=own&status=active"));

    // PP01 has a "Cashier" role already: a second of that name would be refused.
    const auto created = await(roles->createRole(QString(), QString(), QStringLiteral("Stock Clerk"), QStringLiteral("active")));
    EXPECT_EQ(created.code, QStringLiteral("stock_clerk"));  // the stand-in derives what the client left out
    const auto createBody = Json::parse(requestsTo(QStringLiteral("POST"), QStringLiteral("/roles")).last().body.toStdString());
    EXPECT_EQ(createBody, Json::parse(R"({"name":"Stock Clerk","status":"active"})"));

    await(roles->updateRole(created.id, QString(), std::nullopt, QStringLiteral("Till"), std::nullopt));
    const auto patchBody = Json::parse(requestsTo(QStringLiteral("PATCH"), created.id).last().body.toStdString());
    // On an update an empty text is sent and clears the code, while std::nullopt leaves the field
    // out. The two are not interchangeable here, unlike on creation.
    EXPECT_EQ(patchBody, Json::parse(R"({"name":"Till","code":""})"));

    // The local name hides the member from its own initialiser onwards, so the member has to be
    // reached through this.
    const auto catalog = await(this->catalog->getPermissionCatalog());
    QStringList ids;
    bool sawUnassignable = false;
    for (const auto &group : catalog)
        for (const auto &p : group.permissions) {
            if (p.permission.endsWith(QLatin1String("sale.view")) || p.permission.endsWith(QLatin1String("product.view"))) ids << p.id;
            sawUnassignable = sawUnassignable || !PermissionCatalogCubit::isAssignableId(p.id);
        }
    // The catalogue must contain some ids that cannot be assigned, or the filter would have
    // nothing to do here.
    EXPECT_TRUE(sawUnassignable);
    ASSERT_EQ(ids.size(), 2);
    const auto assigned = await(roles->assignRolePermissions(created.id, ids));
    EXPECT_EQ(assigned.size(), 2);
    EXPECT_EQ(await(roles->getRolePermissions(created.id)), assigned);
    // Assigning replaces the whole set, so an empty list takes away the two rights just given.
    EXPECT_TRUE(await(roles->assignRolePermissions(created.id, {})).isEmpty());

    // Finds the role by its new name and without regard to case, since it was renamed to "Till"
    // above.
    const auto page = await(roles->listRoles(20, 1, QStringLiteral("till"), std::nullopt));
    ASSERT_EQ(page.data.size(), 1);
    EXPECT_EQ(page.total, 1);
    await(roles->deleteRole(created.id));
    EXPECT_THROW(await(roles->getRole(created.id)), NotFoundException);
}

TEST_F(RolesStandin, StaffWritesReadBackAndOverridesCountAsEffective) {
    using namespace store_users;
    const auto created = await(roles->createRole(QString(), QString(), QStringLiteral("Packer"), QStringLiteral("active")));
    standin.clearRequests();
    const auto user = await(users->createStoreUser({QStringLiteral("packer@example.com"), QStringLiteral("Pich"),
                                                    QStringLiteral("Sao"), true, QStringLiteral("packing123"), QString(),
                                                    created.id, QStringLiteral("active"), QStringLiteral("pich")}));
    const auto body = Json::parse(requestsTo(QStringLiteral("POST"), QStringLiteral("/users")).last().body.toStdString());
    EXPECT_FALSE(body.contains("phone"));
    // Nine values are given and one of them, the phone, is empty and left out, so eight keys
    // remain.
    EXPECT_EQ(body.size(), 8u);
    ASSERT_TRUE(user.role);
    EXPECT_EQ(user.role->id, created.id);

    await(users->getStoreUsers(20, 1, QString(), QString()));
    await(users->getStoreUsers(20, 1, QStringLiteral("pich"), QStringLiteral("active")));
    const auto lists = requestsTo(QStringLiteral("GET"), QStringLiteral("/users"));
    EXPECT_EQ(lists.at(0).query.query(), QStringLiteral("page=1&limit=20"));
    // The staff list names its search "search" and puts it after the status, whereas the role list
    // sends "q" ahead of the status.
    EXPECT_EQ(lists.at(1).query.query(), QStringLiteral("page=1&limit=20&status=active&search=pich"));

    const auto catalog = await(this->catalog->getPermissionCatalog());
    QString reportView;
    for (const auto &group : catalog)
        for (const auto &p : group.permissions)
            if (p.resource == QLatin1String("report") && p.action == QLatin1String("view")) reportView = p.id;
    const auto granted = await(users->grantStoreUserPermissions({reportView}, user.id));
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/users/") + user.id).size(), 1);  // read after the write
    // The right granted to the member directly must show among the effective permissions of the
    // detail that was read back, next to those from the role.
    bool effective = false;
    for (const auto &p : granted.permissions) effective = effective || p.id == reportView;
    EXPECT_TRUE(effective);
    EXPECT_EQ(await(users->getStoreUserDirectPermissions(user.id)).size(), 1);
    await(users->revokeStoreUserPermissions({reportView}, user.id));
    // The direct list holds just the member's own grants, so it is empty again after the revoke
    // although the member still has a role.
    EXPECT_TRUE(await(users->getStoreUserDirectPermissions(user.id)).isEmpty());

    await(users->changeStoreUserStatus(user.id, QStringLiteral("suspended"), QString()));
    // The empty third argument is left out of the body.
    EXPECT_EQ(Json::parse(requestsTo(QStringLiteral("PATCH"), QStringLiteral("/status")).last().body.toStdString()),
              Json::parse(R"({"status":"suspended"})"));
    // Both role calls answer with the roles the member has afterwards: none after revoking them,
    // then the one given back.
    EXPECT_TRUE(await(users->revokeAllStoreUserRoles(user.id)).isEmpty());
    EXPECT_EQ(await(users->grantStoreUserRoles({created.id}, user.id)).size(), 1);
}

TEST_F(RolesStandin, WritesWithoutThePermissionAreRefused) {
    // The same account that SetUp signed in as owner, now bound to another store, where its role
    // is cashier. What it may do follows the store chosen at sign-in.
    const auto cashier = testing_support::demo::seller();
    signIn(cashier.identifier, cashier.password, testing_support::demo::storeSiemReapId());
    EXPECT_THROW(await(roles->createRole(QString(), QString(), QStringLiteral("X"), QString())), AppException);
    EXPECT_THROW(await(users->getStoreUsers(20, 1, std::nullopt, std::nullopt)), AppException);
    // "users/meta" still answers, for the caller only.
    const auto meta = await(users->getRolePermissionCatalog());
    ASSERT_EQ(meta.roles.size(), 1);
    EXPECT_EQ(meta.roles.at(0).code, QStringLiteral("cashier"));
}

} // namespace
