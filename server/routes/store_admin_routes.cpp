/*
 * Registers the "super-admin/" handlers that manage a store's status, the grants linking users to
 * it, its staff accounts, and its roles with their permissions. A handler that changes something
 * first resolves the store, role or grant named in its path, then validates the body, and writes
 * to the documents last, so a refused request leaves the records as they were. Grants tie the
 * parts together: staff lists, staff roles and assignments are read through them, not from the
 * user records. Most helpers either find a record and throw an HttpError when it does not fit, or
 * shape a record into its reply view.
 */
#include "routes/store_admin_routes.h"

#include "backend.h"
#include "routes/grant_checks.h"
#include "routes/role_routes.h"
#include "routes/router.h"

#include <QRegularExpression>

#include <algorithm>

namespace standin {

namespace store_admin_routes_detail {

const QString kAdminStores = QStringLiteral("stores");
const QString kAdminUsers = QStringLiteral("users");
const QString kAdminRoles = QStringLiteral("roles");
// A grant ties a user_id to a store_id and, when it has one, a role_id. Access level and access
// status sit on the grant, so one user can stand differently in two stores.
const QString kAdminGrants = QStringLiteral("user_roles");
const QString kAdminPermissions = QStringLiteral("permissions");

// The order matters for readers only: adminOneOf joins the list as it stands into the text of its
// 422 reply.
const QStringList kAccessLevels = {QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("manager"),
                                   QStringLiteral("staff"), QStringLiteral("pos"),   QStringLiteral("read_only")};
// Shared by stores and grants. Staff accounts and roles take a narrower list, without "suspended",
// written out in their own handlers.
const QStringList kAccessStatuses = {QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("suspended")};

// The two helpers split the failures: 422 is for a value in the body that cannot be accepted, 404
// for an id in the path that leads to no record the route may use.
HttpError adminInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError adminMissing(const QString &what) { return HttpError(404, QStringLiteral("No such %1").arg(what), QStringLiteral("not_found")); }

// The name must match the ":" segment of the route's pattern without its colon, such as "storeId"
// for ":storeId"; renaming one means renaming the other.
QString adminParam(const Request &request, const char *name) { return request.params.value(QString::fromLatin1(name)); }

// Handlers with a :storeId call this before they read the body, so an unknown store gives 404 even
// when the body is invalid too. They then go on with the record's own "_id".
Json adminStoreOf(Backend &b, const Request &request) {
    auto store = b.documents().get(kAdminStores, adminParam(request, "storeId"));
    if (!store) throw adminMissing(QStringLiteral("store"));
    return *store;
}

// Missing, non-numeric, zero and negative values give the fallback instead of an error. With a
// fallback of 20, "limit=abc" and "limit=0" both give 20, while "limit=500" is held at 100.
int adminQueryNumber(const Request &request, const char *name, int fallback) {
    bool ok = false;
    const int value = request.queryValue(QString::fromLatin1(name)).toInt(&ok);
    return ok && value > 0 ? std::min(value, 100) : fallback;
}

// Cuts one page out of rows that are already loaded, and calls view just for the rows on that
// page, so the lookups a view makes stay bounded by the limit. The envelope gets the size of the
// full list, not of the page.
template <class View>
Reply adminPaged(const Request &request, const std::vector<Json> &rows, View view) {
    const int page = adminQueryNumber(request, "page", 1);
    const int limit = adminQueryNumber(request, "limit", 20);
    Json items = Json::array();
    // Page 3 with limit 20 starts at index 40; of 45 rows it returns the last five. A page past
    // the end never enters the loop and gives an empty list. The product is taken in qsizetype to
    // match the index it is compared with.
    for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(rows.size()) && items.size() < size_t(limit); ++i)
        items.push_back(view(rows.at(size_t(i))));
    return pageEnvelope(std::move(items), page, limit, int(rows.size()));
}

// Grants keep the order in which findBy returns them. adminStaffOf and the role change below
// depend on that order, since both treat the first grant of a user as the leading one.
std::vector<Json> adminGrantsOf(Backend &b, const QString &storeId) {
    return b.documents().findBy(kAdminGrants, QStringLiteral("store_id"), Json(str(storeId)));
}

// Joins a grant with its user. When the account can no longer be found, "user" is null but the
// assignment is still shown, so it can be seen and removed. Absent level and status read as
// "staff" and "active".
Json adminAssignmentView(Backend &b, const Json &grant) {
    const auto user = b.documents().get(kAdminUsers, textOf(grant, "user_id"));
    Json nested = nullptr;
    if (user)
        nested = {{"_id", user->value("_id", "")},
                  {"first_name", user->value("first_name", Json(nullptr))},
                  {"last_name", user->value("last_name", Json(nullptr))},
                  {"user_name", user->value("user_name", Json(nullptr))},
                  {"email", user->value("email", Json(nullptr))},
                  {"phone_number", user->value("phone_number", Json(nullptr))}};
    return {{"_id", grant.value("_id", "")},
            {"user_id", grant.value("user_id", "")},
            {"user", std::move(nested)},
            {"store_id", grant.value("store_id", Json(nullptr))},
            {"access_level", grant.value("access_level", "staff")},
            {"status", grant.value("status", "active")},
            {"role_id", textOrNull(textOf(grant, "role_id"))}};
}

// The store's role, or 422: a grant never names another store's role.
Json adminRequireStoreRole(Backend &b, const QString &roleId, const QString &storeId) {
    // A role that does not exist and a role of another store get the same reply. The role id comes
    // from the body here, hence 422; adminRoleOf makes the same comparison for a path id and
    // answers 404.
    const auto role = b.documents().get(kAdminRoles, roleId);
    if (!role || textOf(*role, "store_id") != storeId) throw adminInvalid(QStringLiteral("role_id names no role of this store"));
    return *role;
}

// Checks the store first and then that the role belongs to it, so a valid role id placed under
// another store's path is answered as missing. The role routes depend on this check and do not
// compare stores again.
Json adminRoleOf(Backend &b, const Request &request) {
    const auto storeId = textOf(adminStoreOf(b, request), "_id");
    const auto role = b.documents().get(kAdminRoles, adminParam(request, "roleId"));
    if (!role || textOf(*role, "store_id") != storeId) throw adminMissing(QStringLiteral("role"));
    return *role;
}

// The provisioned role is recognised by its id matching the one the accounts name as the owner
// role of its store. Name and code play no part, so renaming the role does not lift its
// protection.
bool adminIsProvisioned(Backend &b, const Json &role) {
    return textOf(role, "_id") == b.accounts().ownerRoleOf(textOf(role, "store_id"));
}

// "permission_count" is the number of ids held on the role, without looking the permissions up.
// "is_provisioned_admin" is worked out on each call and is not a stored field.
Json adminRoleView(Backend &b, const Json &role) {
    return {{"_id", role.value("_id", "")},
            {"name", role.value("name", "")},
            {"code", role.value("code", "")},
            {"description", role.value("description", Json(nullptr))},
            {"status", role.value("status", "active")},
            {"store_id", role.value("store_id", Json(nullptr))},
            {"permission_count", permissionIdsOf(role).size()},
            {"is_provisioned_admin", adminIsProvisioned(b, role)}};
}

std::vector<Json> adminStoreRoles(Backend &b, const QString &storeId) {
    return b.documents().findBy(kAdminRoles, QStringLiteral("store_id"), Json(str(storeId)));
}

// Staff of a store: every account holding a grant there, in grant order, once each.
std::vector<Json> adminStaffOf(Backend &b, const QString &storeId) {
    std::vector<Json> staff;
    // A user is marked as seen only after the account was found. Grants of a missing account are
    // passed over, so the list can be shorter than the store's list of assignments.
    QStringList seen;
    for (const auto &grant : adminGrantsOf(b, storeId)) {
        const auto userId = textOf(grant, "user_id");
        if (seen.contains(userId)) continue;
        if (auto user = b.documents().get(kAdminUsers, userId)) {
            seen << userId;
            staff.push_back(*user);
        }
    }
    return staff;
}

// The role shown is the one of the user's first grant in this store whose role record still
// exists. Grants in other stores are skipped, because the lookup by user_id returns them as well.
// Without a usable role the field is null.
Json adminStaffView(Backend &b, const Json &user, const QString &storeId) {
    Json role = nullptr;
    for (const auto &grant : b.documents().findBy(kAdminGrants, QStringLiteral("user_id"), user.at("_id"))) {
        if (textOf(grant, "store_id") != storeId) continue;
        if (const auto found = b.documents().get(kAdminRoles, textOf(grant, "role_id"))) {
            role = {{"_id", found->value("_id", "")}, {"name", found->value("name", "")}};
            break;
        }
    }
    return {{"_id", user.value("_id", "")},
            {"first_name", user.value("first_name", Json(nullptr))},
            {"last_name", user.value("last_name", Json(nullptr))},
            {"user_name", user.value("user_name", Json(nullptr))},
            {"email", user.value("email", Json(nullptr))},
            {"status", user.value("status", "active")},
            {"role", std::move(role)}};
}

// One matching key is enough, and the search text may stand anywhere in the value: "ann" finds
// "Joanna". An empty search matches, so callers need no separate branch for an unfiltered list.
bool adminMatches(const Json &document, const QString &search, std::initializer_list<const char *> keys) {
    if (search.isEmpty()) return true;
    for (const char *key : keys)
        if (textOf(document, key).contains(search, Qt::CaseInsensitive)) return true;
    return false;
}

// Lower-cases, drops what is not a plain letter, digit or space, trims, then joins the words:
// "Shift Lead (Night)" becomes "shift lead night" and then "shift_lead_night". Characters must go
// before the trim, or "Lead !" would keep a trailing space and end in an underscore. A name made
// of punctuation gives an empty code, which the caller has to refuse.
QString adminDerivedRoleCode(const QString &name) {
    QString code = name.toLower();
    code.remove(QRegularExpression(QStringLiteral("[^a-z0-9\\s]")));
    return code.trimmed().replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("_"));
}

// Compares exactly, including case, and hands the value back so the check can wrap the read of a
// field. The field name is used just for the error text.
QString adminOneOf(const QString &value, const QStringList &allowed, const char *field) {
    if (!allowed.contains(value))
        throw adminInvalid(QStringLiteral("%1 must be one of %2").arg(QLatin1String(field), allowed.join(QStringLiteral(", "))));
    return value;
}

// The assignment paths carry no store id, so the grant itself has to say which store it belongs
// to. One without a store_id is answered as missing, which keeps these routes to store grants.
Json adminGrantOf(Backend &b, const Request &request) {
    const auto grant = b.documents().get(kAdminGrants, adminParam(request, "assignmentId"));
    if (!grant || textOf(*grant, "store_id").isEmpty()) throw adminMissing(QStringLiteral("assignment"));
    return *grant;
}

// The store's owner keeps the owner role and its access: taking them away locks the store out.
void adminRequireNotOwnerGrant(Backend &b, const Json &grant) {
    const auto storeId = textOf(grant, "store_id");
    // Both halves must match. The owner's other grants in the store stay changeable, and so does
    // the owner role when some other user holds it.
    if (textOf(grant, "user_id") == b.accounts().ownerOf(storeId) && textOf(grant, "role_id") == b.accounts().ownerRoleOf(storeId))
        throw HttpError(403, QStringLiteral("The store owner's access cannot be changed here"), QStringLiteral("forbidden"));
}

} // namespace store_admin_routes_detail

void addStoreAdminRoutes(Router &router, Backend &backend) {
    using namespace store_admin_routes_detail;
    // Handlers keep a copy of this pointer, not of the backend, so the backend must outlive the
    // router they are registered with. A reference to the local variable would dangle once this
    // function returns.
    auto *b = &backend;
    const Access session = Access::of(Caller::session);
    // Gives the routes below one access rule and turns the literals into QStrings. It captures
    // locals by reference, which is fine because it is called only while this function runs.
    auto add = [&](const char *method, const char *pattern, Handler handler) {
        router.add(QString::fromLatin1(method), QString::fromLatin1(pattern), session, std::move(handler));
    };

    add("PATCH", "super-admin/stores/:storeId/status", [b](const Request &request) {
        const auto store = adminStoreOf(*b, request);
        const auto status = adminOneOf(requireText(request.jsonBody(), "status"), kAccessStatuses, "status");
        const auto updated = b->documents().update(kAdminStores, textOf(store, "_id"), {{"status", str(status)}});
        return envelope({{"_id", updated->value("_id", "")}, {"status", updated->value("status", "")}},
                        QStringLiteral("Store status updated"));
    });

    add("GET", "super-admin/stores/:storeId/users", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        // The view runs inside adminPaged, so a user is looked up for each grant on the page and
        // not for each grant of the store.
        return adminPaged(request, adminGrantsOf(*b, storeId), [b](const Json &grant) { return adminAssignmentView(*b, grant); });
    });

    add("POST", "super-admin/stores/:storeId/assign-user", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        const auto body = request.jsonBody();
        const auto userId = requireText(body, "user_id");
        const auto level = adminOneOf(requireText(body, "access_level"), kAccessLevels, "access_level");
        // An absent role_id is treated like an empty one: the role check is skipped and the user
        // gets access to the store without a role.
        const auto roleId = optionalText(body, "role_id").value_or(QString());
        requireNotCaller(request, userId);
        if (!b->documents().get(kAdminUsers, userId)) throw adminInvalid(QStringLiteral("user_id names no user"));
        if (!roleId.isEmpty()) adminRequireStoreRole(*b, roleId, storeId);
        // Through this route a user gets at most one grant per store, whatever role or level is
        // asked for. Changing an existing one goes through the PATCH on user-stores.
        for (const auto &grant : adminGrantsOf(*b, storeId))
            if (textOf(grant, "user_id") == userId)
                throw HttpError(409, QStringLiteral("The user already has access to this store"), QStringLiteral("conflict"));
        const auto grant = b->documents().create(kAdminGrants, {{"user_id", str(userId)},
                                                                {"store_id", str(storeId)},
                                                                {"role_id", textOrNull(roleId)},
                                                                {"access_level", str(level)},
                                                                {"status", "active"}});
        return envelope(adminAssignmentView(*b, grant), QStringLiteral("User assigned"), 201);
    });

    add("PATCH", "super-admin/user-stores/:assignmentId", [b](const Request &request) {
        const auto grant = adminGrantOf(*b, request);
        requireNotCaller(request, textOf(grant, "user_id"));
        const auto body = request.jsonBody();
        // Collects just the keys present in the body, so fields left out keep their values. Each
        // value is validated while collecting, before the single update below.
        Json changes = Json::object();
        if (body.contains("access_level"))
            changes["access_level"] = str(adminOneOf(requireText(body, "access_level"), kAccessLevels, "access_level"));
        if (body.contains("status")) changes["status"] = str(adminOneOf(requireText(body, "status"), kAccessStatuses, "status"));
        if (body.contains("role_id")) {
            // An empty role_id takes the role away, while leaving the key out keeps it. A role
            // that is named must belong to the grant's own store, as the path holds no store to
            // compare with.
            const auto roleId = optionalText(body, "role_id").value_or(QString());
            if (!roleId.isEmpty()) adminRequireStoreRole(*b, roleId, textOf(grant, "store_id"));
            changes["role_id"] = textOrNull(roleId);
        }
        // The owner check waits until the changes are known: a body with none of the three keys is
        // answered with the unchanged assignment, even for the owner's grant.
        if (!changes.empty()) adminRequireNotOwnerGrant(*b, grant);
        const auto updated = b->documents().update(kAdminGrants, textOf(grant, "_id"), changes);
        return envelope(adminAssignmentView(*b, *updated), QStringLiteral("Assignment updated"));
    });

    add("DELETE", "super-admin/user-stores/:assignmentId", [b](const Request &request) {
        const auto grant = adminGrantOf(*b, request);
        requireNotCaller(request, textOf(grant, "user_id"));
        // Has to come before the removal. Once the grant is gone there is nothing left to compare
        // with the owner.
        adminRequireNotOwnerGrant(*b, grant);
        b->documents().remove(kAdminGrants, textOf(grant, "_id"));
        return envelope(nullptr, QStringLiteral("Assignment removed"));
    });

    add("GET", "super-admin/users", [b](const Request &request) {
        // Trimmed so that a search of blanks counts as empty and lists the users unfiltered.
        // Filtering happens before paging, so the reported total counts the matches.
        const auto search = request.queryValue(QStringLiteral("search")).trimmed();
        std::vector<Json> found;
        for (auto &user : b->documents().all(kAdminUsers))
            if (adminMatches(user, search, {"first_name", "last_name", "user_name", "email", "phone_number"}))
                found.push_back(std::move(user));
        return adminPaged(request, found, [](const Json &user) {
            // The outer trim removes the joining space when one part is missing: "Ana" with no
            // last name stays "Ana", and two empty names give an empty text.
            const QString name = (textOf(user, "first_name") + QLatin1Char(' ') + textOf(user, "last_name")).trimmed();
            return Json{{"_id", user.value("_id", "")},
                        {"display_name", textOrNull(name)},
                        {"user_name", user.value("user_name", Json(nullptr))},
                        {"email", user.value("email", Json(nullptr))},
                        {"phone_number", user.value("phone_number", Json(nullptr))},
                        {"status", user.value("status", "active")}};
        });
    });

    add("GET", "super-admin/stores/:storeId/staff-users", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        return adminPaged(request, adminStaffOf(*b, storeId), [b, storeId](const Json &user) { return adminStaffView(*b, user, storeId); });
    });

    // A real account of the store: it signs in with its password and holds the given role.
    add("POST", "super-admin/stores/:storeId/staff-users", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        auto &docs = b->documents();
        const auto body = request.jsonBody();
        const auto email = requireText(body, "email").trimmed();
        const auto userName = requireText(body, "username").trimmed();
        // Unlike the other texts the password is not trimmed: blanks at its ends belong to it and
        // count towards the eight characters.
        const auto password = requireText(body, "password");
        const auto roleId = requireText(body, "role_id");
        const auto firstName = requireText(body, "first_name").trimmed();
        const auto lastName = requireText(body, "last_name").trimmed();
        const auto phone = optionalText(body, "phone").value_or(QString()).trimmed();
        adminRequireStoreRole(*b, roleId, storeId);
        if (password.size() < 8) throw adminInvalid(QStringLiteral("password must have at least 8 characters"));
        if (!email.contains(QLatin1Char('@'))) throw adminInvalid(QStringLiteral("email is not an e-mail address"));
        // Both lookups run over the users of every store, since accounts share one collection, and
        // ignore case: "Ana" is taken when "ana" exists. They must stay ahead of the create call
        // below.
        if (!docs.findByTextIgnoringCase(kAdminUsers, QStringLiteral("email"), email).empty())
            throw HttpError(409, QStringLiteral("Email already registered"), QStringLiteral("conflict"));
        if (!docs.findByTextIgnoringCase(kAdminUsers, QStringLiteral("user_name"), userName).empty())
            throw HttpError(409, QStringLiteral("Username already taken"), QStringLiteral("conflict"));
        const auto status = adminOneOf(optionalText(body, "status").value_or(QStringLiteral("active")),
                                  {QStringLiteral("active"), QStringLiteral("inactive")}, "status");
        // True unless the body holds a real boolean false. A missing key gives true, and so does
        // the text "false", because it is no boolean.
        const bool mustChange = !(body.contains("must_change_password") && body.at("must_change_password").is_boolean()) ||
                                body.at("must_change_password").get<bool>();
        const auto user = docs.create(kAdminUsers, {{"user_name", str(userName)},
                                                    {"first_name", str(firstName)},
                                                    {"last_name", str(lastName)},
                                                    {"email", str(email)},
                                                    {"phone_number", textOrNull(phone)},
                                                    {"user_type", "store"},
                                                    {"status", str(status)},
                                                    {"must_change_password", mustChange},
                                                    {"store_id", str(storeId)},
                                                    {"email_verified", true},
                                                    {"mfa_enabled", false}});
        // The account has to exist first, as the password and the grant are both filed under its
        // new id. The grant is what makes the account appear in the store's staff list; the
        // store_id on the user is not read for that.
        const auto userId = textOf(user, "_id");
        b->accounts().setPassword(userId, password);
        docs.create(kAdminGrants, {{"user_id", str(userId)},
                                   {"store_id", str(storeId)},
                                   {"role_id", str(roleId)},
                                   {"access_level", "staff"},
                                   {"status", "active"}});
        return envelope(adminStaffView(*b, user, storeId), QStringLiteral("Staff user created"), 201);
    });

    add("PATCH", "super-admin/stores/:storeId/staff-users/:userId/role", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        const auto userId = adminParam(request, "userId");
        const auto roleId = requireText(request.jsonBody(), "role_id");
        requireNotCaller(request, userId);
        adminRequireStoreRole(*b, roleId, storeId);
        std::vector<Json> grants;
        // The user may hold several grants in this store, so they are gathered before anything
        // changes. Moving them out is fine because adminGrantsOf returns its own copy of the list.
        for (auto &grant : adminGrantsOf(*b, storeId))
            if (textOf(grant, "user_id") == userId) grants.push_back(std::move(grant));
        if (grants.empty()) throw adminMissing(QStringLiteral("staff user"));
        // Tests each grant before the first write. Testing inside the writing loop could refuse
        // halfway, with some grants already changed.
        for (const auto &grant : grants) adminRequireNotOwnerGrant(*b, grant);
        // One role per staff account here: the first grant takes it, the others go.
        b->documents().update(kAdminGrants, textOf(grants.front(), "_id"), {{"role_id", str(roleId)}});
        // Starts at 1 because the front grant was just updated: of three grants, two are removed
        // here. The survivor keeps its own access_level and status.
        for (size_t i = 1; i < grants.size(); ++i) b->documents().remove(kAdminGrants, textOf(grants.at(i), "_id"));
        const auto user = b->documents().get(kAdminUsers, userId);
        return envelope(user ? adminStaffView(*b, *user, storeId) : Json(nullptr), QStringLiteral("Role updated"));
    });

    add("GET", "super-admin/stores/:storeId/roles", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        return adminPaged(request, adminStoreRoles(*b, storeId), [b](const Json &role) { return adminRoleView(*b, role); });
    });

    add("POST", "super-admin/stores/:storeId/roles", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        const auto name = requireText(request.jsonBody(), "name").trimmed();
        const auto code = adminDerivedRoleCode(name);
        if (code.isEmpty()) throw adminInvalid(QStringLiteral("name must hold a letter or a digit"));
        // Codes are unique within a store, not across stores. The comparison uses the derived
        // code, so "Shift Lead" and "shift  lead!" collide as "shift_lead" though the names
        // differ.
        for (const auto &role : adminStoreRoles(*b, storeId))
            if (textOf(role, "code") == code)
                throw HttpError(409, QStringLiteral("A role with this code exists"), QStringLiteral("conflict"));
        const auto role = b->documents().create(kAdminRoles, {{"name", str(name)},
                                                              {"code", str(code)},
                                                              {"description", nullptr},
                                                              {"status", "active"},
                                                              {"store_id", str(storeId)},
                                                              {"permission_ids", Json::array()}});
        return envelope(adminRoleView(*b, role), QStringLiteral("Role created"), 201);
    });

    add("GET", "super-admin/stores/:storeId/roles/:roleId",
        [b](const Request &request) { return envelope(adminRoleView(*b, adminRoleOf(*b, request))); });

    add("PATCH", "super-admin/stores/:storeId/roles/:roleId", [b](const Request &request) {
        const auto role = adminRoleOf(*b, request);
        const auto body = request.jsonBody();
        Json changes = {{"name", str(requireText(body, "name").trimmed())}};
        if (auto code = optionalText(body, "code")) {
            if (adminDerivedRoleCode(*code) != code->trimmed() || code->trimmed().isEmpty())
                throw adminInvalid(QStringLiteral("code must be lower-case letters, digits and underscores"));
            changes["code"] = str(code->trimmed());
        }
        if (auto description = optionalText(body, "description")) changes["description"] = textOrNull(*description);
        const auto status = adminOneOf(requireText(body, "status"), {QStringLiteral("active"), QStringLiteral("inactive")}, "status");
        // The provisioned role may still be renamed or described here; just its status is fixed.
        // The throw comes before the update, so the other changes in the same body are dropped
        // with it.
        if (adminIsProvisioned(*b, role) && status != QLatin1String("active"))
            throw HttpError(403, QStringLiteral("The store's administrator role stays active"), QStringLiteral("forbidden"));
        changes["status"] = str(status);
        const auto updated = b->documents().update(kAdminRoles, textOf(role, "_id"), changes);
        return envelope(adminRoleView(*b, *updated), QStringLiteral("Role updated"));
    });

    add("DELETE", "super-admin/stores/:storeId/roles/:roleId", [b](const Request &request) {
        const auto role = adminRoleOf(*b, request);
        if (adminIsProvisioned(*b, role))
            throw HttpError(403, QStringLiteral("The store's administrator role cannot be deleted"), QStringLiteral("forbidden"));
        // Clears the role from its grants before the role goes, so that none is left pointing at a
        // deleted id. The grants stay, and their users keep an assignment to the store without a
        // role.
        for (const auto &grant : b->documents().findBy(kAdminGrants, QStringLiteral("role_id"), role.at("_id")))
            b->documents().update(kAdminGrants, textOf(grant, "_id"), {{"role_id", nullptr}});
        b->documents().remove(kAdminRoles, textOf(role, "_id"));
        return envelope(nullptr, QStringLiteral("Role deleted"));
    });

    add("GET", "super-admin/stores/:storeId/roles/:roleId/permissions", [b](const Request &request) {
        const auto role = adminRoleOf(*b, request);
        Json out = Json::array();
        // Ids whose permission record is gone are left out, so this list can be shorter than the
        // role's permission_count.
        for (const auto &id : permissionIdsOf(role))
            if (auto permission = b->documents().get(kAdminPermissions, id)) out.push_back(Accounts::permissionView(*permission));
        return envelope(out);
    });

    add("PUT", "super-admin/stores/:storeId/roles/:roleId/permissions", [b](const Request &request) {
        const auto role = adminRoleOf(*b, request);
        const auto body = request.jsonBody();
        if (!body.contains("permission_ids") || !body.at("permission_ids").is_array())
            throw adminInvalid(QStringLiteral("permission_ids must be a list"));
        // The new list replaces the old one as a whole, and an empty list clears it. It is built
        // aside and written after the last entry passed, so one unknown id leaves the role's
        // permissions as they were.
        Json ids = Json::array();
        for (const auto &entry : body.at("permission_ids")) {
            if (!entry.is_string()) throw adminInvalid(QStringLiteral("permission_ids must hold texts"));
            const auto id = qstr(entry.get<std::string>());
            if (!b->documents().get(kAdminPermissions, id)) throw adminInvalid(QStringLiteral("Unknown permission %1").arg(id));
            // Repeated ids are dropped and first positions kept: a, b, a is stored as a, b.
            if (std::find(ids.begin(), ids.end(), entry) == ids.end()) ids.push_back(entry);
        }
        if (adminIsProvisioned(*b, role))
            throw HttpError(403, QStringLiteral("The store's administrator role keeps its permissions"), QStringLiteral("forbidden"));
        b->documents().update(kAdminRoles, textOf(role, "_id"), {{"permission_ids", std::move(ids)}});
        return envelope(nullptr, QStringLiteral("Permissions updated"));
    });

    add("GET", "super-admin/stores/:storeId/access-meta", [b](const Request &request) {
        const auto storeId = textOf(adminStoreOf(*b, request), "_id");
        // The roles come complete here, without the paging of the roles route, next to the same
        // catalogue that the permission-catalog route returns.
        Json roles = Json::array();
        for (const auto &role : adminStoreRoles(*b, storeId)) roles.push_back(adminRoleView(*b, role));
        return envelope({{"roles", std::move(roles)}, {"permission_catalog", groupedPermissionCatalogue(b->documents())}});
    });

    add("GET", "super-admin/permission-catalog",
        [b](const Request &) { return envelope(groupedPermissionCatalogue(b->documents())); });
}

} // namespace standin
