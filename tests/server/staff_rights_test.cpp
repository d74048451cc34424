/*
 * Checks who may change accounts, roles and rights among the staff of one store, by sending the
 * same kinds of request under different tokens and comparing the statuses. The fixture signs in
 * the seeded owner, then uses the owner's token to make a role, fill it with permissions, create a
 * user in it and sign that user in as the limited administrator. Two tests run tables of requests
 * in order against one server, so a change made by an accepted row is still there for the rows
 * after it. Statuses alone do not prove that a refused request changed nothing, so those tests
 * then read the backend's accounts and documents directly. The other two follow a single cashier
 * session while roles, status and direct rights change around it.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// PP01 with its owner, its cashier and a staff administrator the owner makes: it manages staff and
// roles and sells, but holds no reports and is not the owner.
struct StaffRights : ::testing::Test {
    // Members are initialised in the order they are declared: http needs the running server's
    // address, and owner needs both to sign in. Moving owner above them would use objects not yet
    // constructed.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    // The owner signs in for a named store because the seller account has more than one, and a
    // login without a choice gives no access token.
    QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QString store = demo::storePhnomPenhId();
    const QString ownerId = demo::seller().userId;
    const QString cashierId = demo::cashier().userId;
    QString ownerRole;
    QString cashierRole;
    QString adminRole;
    QString adminId;
    QString admin;

    // The order is fixed: the role comes first, then its permissions, then the user that refers to
    // the role, then the sign-in whose token the tests use as admin.
    void SetUp() override {
        ownerRole = standin.server().backend().accounts().ownerRoleOf(store);
        // The tests build paths and bodies from this id, and with an empty one the owner-role rows
        // would address something else.
        ASSERT_FALSE(ownerRole.isEmpty());
        // The cashier role is seeded rather than made here, so its id is found by its code among
        // the roles of this store.
        for (const auto &role : standin.server().backend().documents().findBy(QStringLiteral("roles"), QStringLiteral("store_id"),
                                                                               Json(store.toStdString())))
            if (text(role, "code") == QLatin1String("cashier")) cashierRole = text(role, "_id");
        const auto role = http.send("POST", QStringLiteral("roles"), Json{{"name", "Staff admin"}}, owner);
        ASSERT_EQ(role.status, 201) << role.body.toStdString();
        adminRole = text(role.data(), "_id");
        // This local hides the fixture's ids() helper for the rest of SetUp.
        Json ids = Json::array();
        // The tables depend on what this list holds and leaves out. It has sales.sale.view, so the
        // administrator may pass that on; it has no report or wallet right, and adding one would
        // turn expected refusals into accepted requests.
        for (const char *key : {"staff.user.view", "staff.user.manage", "staff.user.assign", "staff.role.view",
                                "staff.role.manage", "sales.sale.view", "sales.sale.create", "catalog.product.view"})
            ids.push_back(permission(key).toStdString());
        // The PUT sends the role's full set by permission id, not by key, hence the lookup for
        // each entry.
        ASSERT_EQ(send("PUT", QStringLiteral("roles/") + adminRole + QStringLiteral("/permissions"), Json{{"permission_ids", ids}}, owner), 200);
        const auto user = http.send("POST", QStringLiteral("users"),
                                    Json{{"email", "lead@orvane.test"}, {"username", "lead"}, {"password", "Lead#2026"},
                                         {"first_name", "Srey"}, {"last_name", "Lead"}, {"role_id", adminRole.toStdString()}},
                                    owner);
        ASSERT_EQ(user.status, 201) << user.body.toStdString();
        adminId = text(user.data(), "_id");
        admin = signIn(http, standin.appToken(), {QStringLiteral("lead@orvane.test"), QStringLiteral("Lead#2026"), {}, adminId},
                       store)
                    .accessToken;
    }

    // Requests name permissions by document id, while the tests think in keys such as
    // "staff.user.view". A key with no match gives an empty string.
    QString permission(const char *key) {
        const auto found = standin.server().backend().documents().findBy(QStringLiteral("permissions"),
                                                                         QStringLiteral("permission"), Json(key));
        return found.empty() ? QString() : text(found.front(), "_id");
    }
    // For checks where the status is enough; a test that needs the body or message calls http.send
    // itself.
    int send(const char *method, const QString &path, const std::optional<Json> &body, const QString &token) {
        return http.send(method, path, body, token).status;
    }
    // The bodies expect arrays even for one id, so a single role is sent as a list of one.
    Json ids(std::initializer_list<QString> values) {
        Json out = Json::array();
        for (const auto &v : values) out.push_back(v.toStdString());
        return out;
    }
    // Turns a login into yes or no, but accepts only two outcomes: 200, or 403 with
    // account_suspended. Another status, such as 401 for a wrong password, records a failure, so
    // it cannot pass for a suspension.
    bool cashierCanSignIn() {
        Json body = {{"identifier", demo::cashier().identifier.toStdString()}, {"password", demo::cashier().password.toStdString()}};
        const auto answer = http.send("POST", QStringLiteral("auth/login"), body, standin.appToken());
        EXPECT_TRUE(answer.status == 200 || answer.status == 403) << answer.body.toStdString();
        if (answer.status == 403) EXPECT_EQ(answer.json.value("error_code", std::string()), "account_suspended");
        return answer.status == 200;
    }
};

// Three rules are tested together: nobody hands out a right they lack, nobody grants to
// themselves, and the owner's account and role are out of reach of the staff.
TEST_F(StaffRights, NoGrantBeyondTheGrantorsRightsOrToItselfAndTheOwnerStaysOwner) {
    // The two rights are a matched pair: the administrator holds the sale right through its role
    // and lacks the report right.
    const QString reportView = permission("reports.report.view");
    const QString saleView = permission("sales.sale.view");
    // asOwner chooses between the two tokens of the fixture, and an empty body means the request
    // carries none, as with the deletes.
    struct Case {
        const char *name;
        bool asOwner;
        const char *method;
        QString path;
        std::optional<Json> body;
        int status;
    };
    // A set is judged as a whole: the sale right alone is granted with 200, but the sale and
    // report rights together get 403 because of the second. The self-grant rows use a right or
    // role that would pass for someone else, so only the target explains their refusal. The
    // unknown id gets 422, being a bad value and not a forbidden one. The row that takes the
    // cashier's role away comes last, after those that need the cashier as it was.
    const Case cases[] = {
        // Grants: within the grantor's own rights, never to the grantor.
        {"a role holding what the grantor holds", false, "POST", "roles/users/" + cashierId + "/grant", Json{{"role_ids", ids({cashierRole})}}, 200},
        {"the owner role to the cashier", false, "POST", "roles/users/" + cashierId + "/grant", Json{{"role_ids", ids({ownerRole})}}, 403},
        {"a role to the grantor itself", false, "POST", "roles/users/" + adminId + "/grant", Json{{"role_ids", ids({cashierRole})}}, 403},
        {"a new account with the owner role", false, "POST", "users",
         Json{{"email", "x@orvane.test"}, {"username", "x"}, {"password", "Secret#2026"}, {"first_name", "X"},
              {"last_name", "Y"}, {"role_id", ownerRole.toStdString()}},
         403},
        {"a right the grantor lacks", false, "POST", "permissions/users/" + cashierId + "/direct/grant", Json{{"permission_ids", ids({reportView})}}, 403},
        {"a right the grantor holds", false, "POST", "permissions/users/" + cashierId + "/direct/grant", Json{{"permission_ids", ids({saleView})}}, 200},
        {"a right to the grantor itself", false, "POST", "permissions/users/" + adminId + "/direct/grant", Json{{"permission_ids", ids({saleView})}}, 403},
        {"a whole set with a right the grantor lacks", false, "PUT", "users/" + cashierId + "/permissions", Json{{"permission_ids", ids({saleView, reportView})}}, 403},
        {"a whole set to the grantor itself", false, "PUT", "users/" + adminId + "/permissions", Json{{"permission_ids", ids({saleView})}}, 403},
        {"a role's set beyond the grantor", false, "PUT", "roles/" + cashierRole + "/permissions", Json{{"permission_ids", ids({saleView, reportView})}}, 403},
        {"an unknown permission", false, "PUT", "users/" + cashierId + "/permissions", Json{{"permission_ids", ids({QStringLiteral("66a0000000000000000fffff")})}}, 422},
        // The owner answers to no one on the staff.
        {"staff resets the owner's password", false, "PATCH", "users/" + ownerId + "/reset-password", Json{{"new_password", "Taken#2026"}}, 403},
        {"staff suspends the owner", false, "PATCH", "users/" + ownerId + "/status", Json{{"status", "suspended"}}, 403},
        {"staff takes the owner role", false, "POST", "roles/users/" + ownerId + "/revoke", Json{{"role_ids", ids({ownerRole})}}, 403},
        {"staff takes all the owner's roles", false, "DELETE", "roles/users/" + ownerId, std::nullopt, 403},
        {"staff removes the owner", false, "DELETE", "users/" + ownerId, std::nullopt, 403},
        {"staff empties the owner role", false, "PUT", "roles/" + ownerRole + "/permissions", Json{{"permission_ids", Json::array()}}, 403},
        {"staff switches the owner role off", false, "PATCH", "roles/" + ownerRole, Json{{"status", "inactive"}}, 403},
        {"staff deletes the owner role", false, "DELETE", "roles/" + ownerRole, std::nullopt, 403},
        {"staff suspends itself", false, "PATCH", "users/" + adminId + "/status", Json{{"status", "suspended"}}, 403},
        {"staff resets a cashier's password", false, "PATCH", "users/" + cashierId + "/reset-password", Json{{"new_password", demo::cashier().password.toStdString()}}, 200},
        {"the owner deletes its own role", true, "DELETE", "roles/" + ownerRole, std::nullopt, 403},
        {"the owner gives up the owner role", true, "POST", "roles/users/" + ownerId + "/revoke", Json{{"role_ids", ids({ownerRole})}}, 403},
        {"the owner resets its own password", true, "PATCH", "users/" + ownerId + "/reset-password", Json{{"new_password", demo::seller().password.toStdString()}, {"must_change_password", false}}, 200},
        {"the owner revokes a staff role", true, "POST", "roles/users/" + cashierId + "/revoke", Json{{"role_ids", ids({cashierRole})}}, 200},
    };
    // The rows use EXPECT, so one failing row is reported by name and the rest still run.
    for (const auto &c : cases)
        EXPECT_EQ(send(c.method, c.path, c.body, c.asOwner ? owner : admin), c.status) << c.name;

    const auto &accounts = standin.server().backend().accounts();
    // The owner must still hold a right here after the rows that tried to empty, switch off,
    // delete or revoke the owner role.
    EXPECT_TRUE(accounts.hasPermission(ownerId, store, QStringLiteral("report"), QStringLiteral("view")));
    // The refused mixed set must not have been applied in part.
    EXPECT_FALSE(accounts.hasPermission(cashierId, store, QStringLiteral("report"), QStringLiteral("view")));
    // The administrator has the sale right through its role, so hasPermission could not reveal a
    // self-grant; the list of direct rights can.
    EXPECT_TRUE(accounts.directPermissions(adminId, store).empty());
    EXPECT_EQ(accounts.rolesOf(adminId, store).size(), 1u);
    EXPECT_TRUE(standin.server().backend().documents().get(QStringLiteral("roles"), ownerRole).has_value());
}

TEST_F(StaffRights, ASuspendedAccountCannotSignInAndAnInactiveRoleGrantsNothing) {
    // The token is taken once, before anything changes, and used to the end. The changing answers
    // therefore show that role and status are weighed on each request and not fixed at sign-in.
    const QString cashier = signIn(http, standin.appToken(), demo::cashier(), store).accessToken;
    // Listing the terminals stands for the rights of the cashier role; a status other than 200
    // counts as no.
    const auto canSell = [&] { return send("GET", QStringLiteral("pos/terminals"), std::nullopt, cashier) == 200; };
    // Without this starting point the later refusals could have another cause than the inactive
    // role.
    ASSERT_TRUE(canSell());

    ASSERT_EQ(send("PATCH", "roles/" + cashierRole, Json{{"status", "inactive"}}, owner), 200);
    EXPECT_FALSE(canSell());
    const auto meta = http.send("GET", QStringLiteral("users/meta"), std::nullopt, cashier);
    EXPECT_TRUE(meta.data().at("permissions").empty()) << meta.body.toStdString();
    // Switching it back on is a grant of its rights to its holders: staff may do it only within its own.
    EXPECT_EQ(send("PATCH", "roles/" + cashierRole, Json{{"status", "active"}}, admin), 200);
    EXPECT_TRUE(canSell());

    ASSERT_TRUE(cashierCanSignIn());
    // The administrator may suspend the cashier because the cashier holds no right beyond its own;
    // the treasurer in the last test is the opposite case.
    ASSERT_EQ(send("PATCH", "users/" + cashierId + "/status", Json{{"status", "suspended"}}, admin), 200);
    EXPECT_FALSE(cashierCanSignIn());
    // Nor does a session it held before.
    EXPECT_FALSE(canSell());
    // A wrong password still answers as a wrong password.
    const auto wrong = http.send("POST", QStringLiteral("auth/login"),
                                 Json{{"identifier", demo::cashier().identifier.toStdString()}, {"password", "nope"}},
                                 standin.appToken());
    // The account is still suspended at this point, so 401 instead of 403 means that the
    // suspension is told only to someone who knows the password. Reactivating the account earlier
    // would make this check pointless.
    EXPECT_EQ(wrong.status, 401);
    ASSERT_EQ(send("PATCH", "users/" + cashierId + "/status", Json{{"status", "active"}}, owner), 200);
    EXPECT_TRUE(cashierCanSignIn());
    // The token from the start of the test works again without a new sign-in, so suspension blocks
    // a session but does not end it.
    EXPECT_TRUE(canSell());
}

// A direct right and a role are separate sources, and the test removes each in turn to show that
// neither depends on the other.
TEST_F(StaffRights, ARightGrantedDirectlyOpensItsRoutesUntilItIsTakenBack) {
    const QString cashier = signIn(http, standin.appToken(), demo::cashier(), store).accessToken;
    const auto canReadReports = [&] { return send("GET", QStringLiteral("reports/shifts"), std::nullopt, cashier) == 200; };
    // The cashier must begin without the right, or the grant below would prove nothing.
    ASSERT_FALSE(canReadReports());
    const Json reports = ids({permission("reports.report.view")});
    // The owner makes the grant, since the fixture's administrator holds no report right to give.
    ASSERT_EQ(send("POST", "permissions/users/" + cashierId + "/direct/grant", Json{{"permission_ids", reports}}, owner), 200);
    EXPECT_TRUE(canReadReports());
    // The cashier's own role switched off leaves the direct right standing.
    ASSERT_EQ(send("PATCH", "roles/" + cashierRole, Json{{"status", "inactive"}}, owner), 200);
    EXPECT_TRUE(canReadReports());
    // This confirms that switching the role off took effect, so the open report above can only
    // come from the direct right.
    EXPECT_NE(send("GET", QStringLiteral("pos/terminals"), std::nullopt, cashier), 200);
    ASSERT_EQ(send("POST", "permissions/users/" + cashierId + "/direct/revoke", Json{{"permission_ids", reports}}, owner), 200);
    // The role is still inactive and could not supply the right in any case; the direct grant was
    // the last source.
    EXPECT_FALSE(canReadReports());
}

// A staff member a test makes, signed in to PP01.
struct MadeStaffMember {
    QString id;
    QString token;
};

// Permission to manage staff is not enough: the target's rights must also lie within the caller's.
// One more right on the target's side, even an unrelated one, closes the account to the caller.
TEST_F(StaffRights, NoOneChangesAnAccountThatHoldsARightTheCallerLacks) {
    const auto member = [&](const char *name, std::initializer_list<const char *> keys) {
        const auto role = http.send("POST", QStringLiteral("roles"), Json{{"name", name}}, owner);
        EXPECT_EQ(role.status, 201) << role.body.toStdString();
        Json grants = Json::array();
        for (const char *key : keys) grants.push_back(permission(key).toStdString());
        EXPECT_EQ(send("PUT", "roles/" + text(role.data(), "_id") + "/permissions", Json{{"permission_ids", grants}}, owner), 200);
        const std::string email = std::string(name) + "@orvane.test";
        const auto user = http.send("POST", QStringLiteral("users"),
                                    Json{{"email", email}, {"username", name}, {"password", "Member#2026"}, {"first_name", name},
                                         {"last_name", "Staff"}, {"role_id", text(role.data(), "_id").toStdString()}},
                                    owner);
        EXPECT_EQ(user.status, 201) << user.body.toStdString();
        const QString id = text(user.data(), "_id");
        return MadeStaffMember{id, signIn(http, standin.appToken(), {QString::fromStdString(email), QStringLiteral("Member#2026"), {}, id}, store)
                              .accessToken};
    };
    // The desk may manage accounts but holds neither wallet right of the treasurer, while the
    // peer's single right is one the desk has too. That puts the first target out of its reach and
    // the second within it.
    const MadeStaffMember desk = member("desk", {"staff.user.view", "staff.user.manage"});
    const MadeStaffMember treasurer = member("treasurer", {"platform.wallet.view", "platform.wallet.manage"});
    const MadeStaffMember peer = member("peer", {"staff.user.view"});
    // The new member has just the one role it was created with, so the first entry is that role.
    const QString treasurerRole = text(standin.server().backend().accounts().rolesOf(treasurer.id, store).front(), "_id");

    struct Case {
        const char *name;
        // Several callers take part, so a row points at the token it uses. The tokens belong to
        // the fixture or to locals declared above, and outlive the table.
        const QString *caller;
        const char *method;
        QString path;
        std::optional<Json> body;
        int status;
    };
    const QString target = treasurer.id;
    // The desk tries the account changes and the administrator the role and right changes, as each
    // holds the matching management rights; the refusals then come from the target. Granting the
    // sale right shows it best: the administrator holds that right, yet gets 403 because the
    // treasurer has wallet rights it lacks. The owner's reset sets the password the account
    // already had and asks for no change, so the sign-in after the loop can use it.
    const Case cases[] = {
        {"reset the treasurer's password", &desk.token, "PATCH", "users/" + target + "/reset-password", Json{{"new_password", "Taken#2026"}}, 403},
        {"suspend the treasurer", &desk.token, "PATCH", "users/" + target + "/status", Json{{"status", "suspended"}}, 403},
        {"rename the treasurer", &desk.token, "PATCH", "users/" + target, Json{{"first_name", "Gone"}}, 403},
        {"remove the treasurer", &desk.token, "DELETE", "users/" + target, std::nullopt, 403},
        {"grant the treasurer a role", &admin, "POST", "roles/users/" + target + "/grant", Json{{"role_ids", ids({cashierRole})}}, 403},
        {"revoke the treasurer's role", &admin, "POST", "roles/users/" + target + "/revoke", Json{{"role_ids", ids({treasurerRole})}}, 403},
        {"revoke all the treasurer's roles", &admin, "DELETE", "roles/users/" + target, std::nullopt, 403},
        {"replace the treasurer's rights", &admin, "PUT", "users/" + target + "/permissions", Json{{"permission_ids", Json::array()}}, 403},
        {"grant the treasurer a right", &admin, "POST", "permissions/users/" + target + "/direct/grant", Json{{"permission_ids", ids({permission("sales.sale.view")})}}, 403},
        {"revoke a right of the treasurer", &admin, "POST", "permissions/users/" + target + "/direct/revoke", Json{{"permission_ids", ids({permission("platform.wallet.manage")})}}, 403},
        // A colleague who can do no more than the caller stays in reach.
        {"reset a peer's password", &desk.token, "PATCH", "users/" + peer.id + "/reset-password", Json{{"new_password", "Peer#20260"}}, 200},
        {"suspend a peer", &desk.token, "PATCH", "users/" + peer.id + "/status", Json{{"status", "suspended"}}, 200},
        {"the owner resets the treasurer's password", &owner, "PATCH", "users/" + target + "/reset-password", Json{{"new_password", "Member#2026"}, {"must_change_password", false}}, 200},
        // Values a real server refuses.
        {"a new account with an unknown status", &owner, "POST", "users",
         Json{{"email", "super@orvane.test"}, {"username", "super"}, {"password", "Super#2026"}, {"first_name", "S"},
              {"last_name", "U"}, {"role_id", cashierRole.toStdString()}, {"status", "superuser"}},
         422},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.method, c.path, c.body, *c.caller);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        // A refusal has to explain itself to the person who gets it, so an empty message fails
        // even when the status is right.
        if (c.status == 403) EXPECT_FALSE(answer.message().isEmpty()) << c.name;
    }

    // The treasurer keeps its password, status, name, role and rights, and still reaches the wallet.
    signIn(http, standin.appToken(), {QStringLiteral("treasurer@orvane.test"), QStringLiteral("Member#2026"), {}, target}, store);
    const auto &docs = standin.server().backend().documents();
    const auto stored = docs.get(QStringLiteral("users"), target);
    // The optional is dereferenced below, so a removed account has to stop the test here.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(text(*stored, "status"), QStringLiteral("active"));
    // The first name is still the one given at creation and not "Gone" from the refused rename.
    EXPECT_EQ(text(*stored, "first_name"), QStringLiteral("treasurer"));
    const auto &accounts = standin.server().backend().accounts();
    // One role means that the cashier role was not added and the original one was not taken.
    EXPECT_EQ(accounts.rolesOf(target, store).size(), 1u);
    // Wallet management must survive both the replacement with an empty set and the direct revoke.
    EXPECT_TRUE(accounts.hasPermission(target, store, QStringLiteral("wallet"), QStringLiteral("manage")));
    EXPECT_FALSE(accounts.hasPermission(target, store, QStringLiteral("sale"), QStringLiteral("view")));
    // The peer is the counterpart: the accepted suspension is really stored, so the unchanged
    // treasurer is not just a server that ignores such requests.
    EXPECT_EQ(text(*docs.get(QStringLiteral("users"), peer.id), "status"), QStringLiteral("suspended"));
    // The account with the unknown status must not have been stored before its value was refused.
    EXPECT_TRUE(docs.findByTextIgnoringCase(QStringLiteral("users"), QStringLiteral("email"), QStringLiteral("super@orvane.test")).empty());
}

} // namespace
