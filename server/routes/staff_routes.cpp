/*
 * Serves the routes with which a store runs its staff: listing and creating accounts, editing,
 * suspending and deleting them, and giving or taking roles and direct permissions. Each handler
 * takes the store from the caller's session and resolves the target account against that store
 * first, so an id from elsewhere ends in a 404. The guards (staff membership, ownership of the
 * account, the caller's own rights) throw HttpError, and handlers run them before they write.
 * Roles and direct permissions are separate records holding a user id and a store id, which is how
 * one account can work in several stores. The helpers that build answers read roles and
 * permissions back from the accounts service, so they must run after the writes.
 */
#include "routes/staff_routes.h"

#include "backend.h"
#include "routes/auth_routes.h"
#include "routes/grant_checks.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "store/upload_store.h"

#include <QDateTime>
#include <QSet>

namespace standin {

namespace {

// Collection name, and also the path of the list and create routes: renaming the collection here
// would move those two routes, while the "users/:id" paths below are spelled out.
const QString kStaffUsers = QStringLiteral("users");
const QString kStaffRoles = QStringLiteral("roles");
const QString kStaffGrants = QStringLiteral("user_roles");
const QString kStaffOverrides = QStringLiteral("user_permissions");
const QString kStaffPermissions = QStringLiteral("permissions");

HttpError noStaff() { return HttpError(404, QStringLiteral("No such staff member"), QStringLiteral("not_found")); }
HttpError invalidStaff(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Staff of a store: accounts made for it and accounts holding one of its roles.
bool isStaff(DocumentStore &docs, const Json &user, const QString &storeId) {
    // A session without a store has no staff. Without this line an empty store id would equal the
    // empty store_id of accounts that have none, and they would all count as staff.
    if (storeId.isEmpty()) return false;
    if (textOf(user, "store_id") == storeId) return true;
    // An account based in another store, or in none, still counts once a single role grant names
    // this store.
    for (const auto &grant : docs.findBy(kStaffGrants, QStringLiteral("user_id"), user.at("_id")))
        if (textOf(grant, "store_id") == storeId) return true;
    return false;
}

// The entry check of the routes that name a member. An unknown id and an account of another store
// get the same 404, so the answer doesn't tell whether the account exists elsewhere.
Json staffMember(DocumentStore &docs, const Request &request) {
    auto user = docs.get(kStaffUsers, request.params.value(QStringLiteral("id")));
    if (!user || !isStaff(docs, *user, request.session.storeId)) throw noStaff();
    return *user;
}

// An account made for the store: its own store is this one, or (an account from before stores
// were noted on accounts) it holds roles in no other store.
bool madeFor(DocumentStore &docs, const Json &user, const QString &storeId) {
    const auto home = textOf(user, "store_id");
    // A noted home store settles the question alone; grants are looked at only when it is empty.
    if (!home.isEmpty()) return home == storeId;
    for (const auto &grant : docs.findBy(kStaffGrants, QStringLiteral("user_id"), user.at("_id"))) {
        const auto grantStore = textOf(grant, "store_id");
        // Grants without a store don't speak against this one. With no home store, roles in A and
        // B make the account shared, so neither A nor B counts as its maker; roles in A alone make
        // it A's.
        if (!grantStore.isEmpty() && grantStore != storeId) return false;
    }
    return true;
}

// A member whose account itself (password, status, name) this store may change: one made for it.
// From a shared account the store can only take its own roles and rights.
Json ownStaffMember(Backend &b, const Request &request) {
    // Checks go from broad to narrow: 404 if not on the staff, 403 if the account is another
    // store's, and then the comparison of the member with the caller.
    auto user = staffMember(b.documents(), request);
    if (!madeFor(b.documents(), user, request.session.storeId))
        throw HttpError(403,
                        QStringLiteral("This account belongs to another store; this store can only take away the roles "
                                       "and rights it gave"),
                        QStringLiteral("forbidden"));
    requireTargetWithinCaller(b, request, textOf(user, "_id"));
    return user;
}

// Roles cut down to id, name and code. The user's roles in other stores are not part of it,
// because the lookup is bound to the given store.
Json rolesOf(Backend &b, const QString &userId, const QString &storeId) {
    Json out = Json::array();
    for (const auto &role : b.accounts().rolesOf(userId, storeId))
        out.push_back({{"_id", role.at("_id")}, {"name", role.at("name")}, {"code", role.at("code")}});
    return out;
}

// The public shape of an account. Fields are picked one by one, so whatever else the user document
// holds stays out of the answer; a new field must be added here to be seen.
Json staffView(Backend &b, const Json &user, const QString &storeId) {
    const auto roles = b.accounts().rolesOf(textOf(user, "_id"), storeId);
    // Only the first role is shown, or null for a member without one. A member with several roles
    // has the full list under the "roles/users/:id" route.
    Json role = roles.empty() ? Json(nullptr)
                              : Json{{"_id", roles.front().at("_id")},
                                     {"name", roles.front().at("name")},
                                     {"code", roles.front().at("code")}};
    // Fields that may be stored as null take a Json(nullptr) default, which lets a stored null
    // through. Those with a text or boolean default must hold that type when present, since the
    // value is converted to it.
    return {{"_id", user.value("_id", "")},
            {"first_name", user.value("first_name", "")},
            {"last_name", user.value("last_name", "")},
            {"user_name", user.value("user_name", "")},
            {"email", user.value("email", Json(nullptr))},
            {"phone_number", user.value("phone_number", Json(nullptr))},
            {"status", user.value("status", "active")},
            {"avatar_url", user.value("avatar_url", Json(nullptr))},
            {"role", std::move(role)},
            {"must_change_password", user.value("must_change_password", false)},
            {"created_at", user.value("created_at", Json(nullptr))},
            {"updated_at", user.value("updated_at", Json(nullptr))}};
}

// The view for a single member: the list view plus the first role as the whole document, and the
// permissions that take effect in this store.
Json detailView(Backend &b, const Json &user, const QString &storeId) {
    const auto userId = textOf(user, "_id");
    const auto roles = b.accounts().rolesOf(userId, storeId);
    Json permissions = Json::array();
    for (auto &permission : b.accounts().effectivePermissions(userId, storeId)) permissions.push_back(std::move(permission));
    return {{"user", staffView(b, user, storeId)},
            {"role", roles.empty() ? Json(nullptr) : roles.front()},
            {"permissions", std::move(permissions)}};
}

// Reads a required list of ids. A missing key, another type or a non-text entry gives 422; repeats
// are dropped in order of first appearance, so ["a", "b", "a"] becomes a, b. An empty list passes,
// and callers must decide what it means, because some helpers below read an empty list as
// "everything".
QStringList idsOf(const Json &body, const char *key) {
    if (!body.contains(key) || !body.at(key).is_array()) throw invalidStaff(QStringLiteral("%1 must be a list").arg(QLatin1String(key)));
    QStringList ids;
    for (const auto &id : body.at(key)) {
        if (!id.is_string()) throw invalidStaff(QStringLiteral("%1 must hold texts").arg(QLatin1String(key)));
        const auto text = qstr(id.get<std::string>());
        if (!ids.contains(text)) ids << text;
    }
    return ids;
}

// A role of another store gets the same 422 as one that doesn't exist, so no store can hand out a
// foreign role.
Json requireStoreRole(DocumentStore &docs, const QString &roleId, const QString &storeId) {
    const auto role = docs.get(kStaffRoles, roleId);
    if (!role || textOf(*role, "store_id") != storeId) throw invalidStaff(QStringLiteral("Unknown role %1").arg(roleId));
    return *role;
}

// The match is exact and case-sensitive: "Active" is refused. Returning the status lets callers
// check it right where they use it.
QString requireStaffStatus(const QString &status) {
    static const QStringList allowed = {QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("invited"),
                                        QStringLiteral("suspended")};
    if (!allowed.contains(status)) throw invalidStaff(QStringLiteral("Unknown status %1").arg(status));
    return status;
}

// Roles given to someone: each one of the store's, and none beyond what the caller holds.
void requireGrantableRoles(Backend &b, const Request &request, const QStringList &roleIds) {
    // Each role is resolved in this store before its permissions are compared with the caller's.
    // The first failure throws, so callers run this before granting anything and never end up with
    // half the roles given.
    for (const auto &id : roleIds)
        requireHeldByCaller(b, request, permissionIdsOf(requireStoreRole(b.documents(), id, request.session.storeId)));
}

// The store's owner answers to no one on its staff: others cannot reset, suspend or remove it.
void requireNotOwnerUnlessSelf(Backend &b, const Request &request, const QString &userId) {
    if (userId == b.accounts().ownerOf(request.session.storeId) && userId != request.session.userId)
        throw HttpError(403, QStringLiteral("Only the store's owner can change the owner's account"), QStringLiteral("forbidden"));
}

// Whatever else changes, the owner keeps the store's owner role.
void requireOwnerKeepsOwnerRole(Backend &b, const Request &request, const QString &userId, const QStringList &roleIds) {
    // The list holds the roles about to be removed, and an empty list stands for all of them, as
    // in removeGrants. For the owner, {} and any list with the owner role give 403, while a list
    // of other roles passes.
    const auto storeId = request.session.storeId;
    const auto ownerRole = b.accounts().ownerRoleOf(storeId);
    if (userId == b.accounts().ownerOf(storeId) && (roleIds.isEmpty() || roleIds.contains(ownerRole)))
        throw HttpError(403, QStringLiteral("The store's owner keeps the owner role"), QStringLiteral("forbidden"));
}

// Adds or removes direct permissions of a user in one store. With a and b requested and a already
// held, adding creates only b; with a and c requested, removing deletes a and ignores c. Records
// for other stores are skipped.
void setOverrides(DocumentStore &docs, const QString &userId, const QString &storeId, const QStringList &ids, bool add) {
    // A pass of its own before any write: one unknown id among several refuses the whole request
    // instead of leaving the earlier ones added.
    for (const auto &id : ids)
        if (add && !docs.get(kStaffPermissions, id)) throw invalidStaff(QStringLiteral("Unknown permission %1").arg(id));
    QSet<QString> held;
    for (const auto &grant : docs.findBy(kStaffOverrides, QStringLiteral("user_id"), Json(str(userId)))) {
        if (textOf(grant, "store_id") != storeId) continue;
        const auto permissionId = textOf(grant, "permission_id");
        if (!add && ids.contains(permissionId)) docs.remove(kStaffOverrides, textOf(grant, "_id"));
        else held.insert(permissionId);
    }
    if (!add) return;
    for (const auto &id : ids)
        if (!held.contains(id))
            docs.create(kStaffOverrides, {{"user_id", str(userId)}, {"store_id", str(storeId)}, {"permission_id", str(id)}});
}

// An empty role list removes every role the user has in this store; roles in other stores stay.
// Callers that pass on a list from a request must therefore catch the empty case themselves.
void removeGrants(DocumentStore &docs, const QString &userId, const QString &storeId, const QStringList &roleIds) {
    for (const auto &grant : docs.findBy(kStaffGrants, QStringLiteral("user_id"), Json(str(userId))))
        if (textOf(grant, "store_id") == storeId && (roleIds.isEmpty() || roleIds.contains(textOf(grant, "role_id"))))
            docs.remove(kStaffGrants, textOf(grant, "_id"));
}

} // namespace

void addStaffRoutes(Router &router, Backend &backend) {
    // The handlers outlive this call, so they keep a copy of this pointer and a reference to the
    // store behind docs. The backend must live as long as the router can call them.
    auto *b = &backend;
    auto &docs = backend.documents();
    const Access manage = Access::viewManage(QStringLiteral("user"));
    const Permission view{QStringLiteral("user"), QStringLiteral("view")};
    const Permission assign{QStringLiteral("user"), QStringLiteral("assign")};
    // Used by the routes for roles and direct permissions, so that handing out rights asks for
    // "assign", a permission apart from the one for managing accounts.
    const Access assigning{Caller::session, view, assign, assign, assign};

    // A plain list: "search" over names, user name and e-mail, "status" filters.
    router.add(QStringLiteral("GET"), kStaffUsers, manage, [b, &docs](const Request &request) {
        bool ok = false;
        // A missing or unreadable number converts to 0, so the page becomes 1, as it does for
        // negative values. For the limit the same cases fall back to 20.
        const int page = std::max(1, request.queryValue(QStringLiteral("page")).toInt(&ok));
        int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 1) limit = 20;
        const auto search = request.queryValue(QStringLiteral("search")).trimmed();
        const auto status = request.queryValue(QStringLiteral("status")).trimmed();
        std::vector<Json> matching;
        for (const auto &user : docs.all(kStaffUsers)) {
            if (!isStaff(docs, user, request.session.storeId)) continue;
            // An account without a status counts as active here just as it does in staffView, so
            // the filter agrees with what the list shows.
            if (!status.isEmpty() && user.value("status", "active") != str(status)) continue;
            if (!search.isEmpty()) {
                bool hit = false;
                // Each field is searched alone: "ann" finds "Joanna", but "ann lee" does not find
                // someone with first name Ann and last name Lee.
                for (const char *key : {"first_name", "last_name", "user_name", "email"})
                    hit = hit || textOf(user, key).contains(search, Qt::CaseInsensitive);
                if (!hit) continue;
            }
            matching.push_back(user);
        }
        // Only rows of the requested page are turned into views, which saves a role lookup for the
        // rest. With 45 matches and limit 20, page 3 starts at index 40 and holds 5 rows; page 4
        // starts at 60 and is empty, with the total still 45. The start is computed in qsizetype
        // so that a large page number doesn't overflow int.
        Json items = Json::array();
        for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(matching.size()) && items.size() < size_t(limit); ++i)
            items.push_back(staffView(*b, matching.at(size_t(i)), request.session.storeId));
        return pageEnvelope(std::move(items), page, limit, int(matching.size()));
    });

    // A real account: it signs in with its password and holds the given role in this store.
    router.add(QStringLiteral("POST"), kStaffUsers, manage, [b, &docs](const Request &request) {
        const auto storeId = request.session.storeId;
        // Needed here because creating has no existing member to look up, and so skips
        // staffMember, which turns away sessions without a store.
        if (storeId.isEmpty()) throw HttpError(403, QStringLiteral("No store bound to this session"), QStringLiteral("forbidden"));
        const auto body = request.jsonBody();
        const auto email = requireText(body, "email").trimmed();
        const auto userName = requireText(body, "username").trimmed();
        const auto password = requireText(body, "password");
        const auto roleId = requireText(body, "role_id");
        const auto phone = optionalText(body, "phone").value_or(QString()).trimmed();
        // Before anything is stored, so that nobody can create an account with more rights than
        // they hold themselves.
        requireGrantableRoles(*b, request, {roleId});
        // The password is not trimmed, unlike e-mail and user name, so spaces count towards the 8
        // characters.
        if (password.size() < 8) throw invalidStaff(QStringLiteral("password must have at least 8 characters"));
        // E-mail and user name must be unique over all accounts, not just this store's, and
        // regardless of case: "Ann" collides with "ann".
        if (!docs.findByTextIgnoringCase(kStaffUsers, QStringLiteral("email"), email).empty())
            throw HttpError(409, QStringLiteral("Email already registered"), QStringLiteral("conflict"));
        if (!docs.findByTextIgnoringCase(kStaffUsers, QStringLiteral("user_name"), userName).empty())
            throw HttpError(409, QStringLiteral("Username already taken"), QStringLiteral("conflict"));
        // Only a real boolean is heeded. Leaving the key out, or sending the text "false", still
        // makes the new member change the password.
        const auto mustChange = body.contains("must_change_password") && body.at("must_change_password").is_boolean()
                                    ? body.at("must_change_password").get<bool>()
                                    : true;
        // The names and the status are checked while the arguments are built, before create runs,
        // so a bad one leaves no account behind. The store_id written here makes the account this
        // store's own in isStaff and madeFor.
        const auto user = docs.create(kStaffUsers, {{"user_name", str(userName)},
                                               {"first_name", str(requireText(body, "first_name").trimmed())},
                                               {"last_name", str(requireText(body, "last_name").trimmed())},
                                               {"email", str(email)},
                                               {"phone_number", textOrNull(phone)},
                                               {"user_type", "store"},
                                               {"status", str(requireStaffStatus(optionalText(body, "status").value_or(QStringLiteral("active"))))},
                                               {"must_change_password", mustChange},
                                               {"store_id", str(storeId)},
                                               {"email_verified", true},
                                               {"mfa_enabled", false}});
        const auto userId = textOf(user, "_id");
        // Password and role need the new id, so they follow the creation. The role must be granted
        // before staffView, which reads it back for the answer.
        b->accounts().setPassword(userId, password);
        b->accounts().grantRole(userId, storeId, roleId);
        return envelope(staffView(*b, user, storeId), QStringLiteral("User created"), 201);
    });

    const QString item = QStringLiteral("users/:id");
    router.add(QStringLiteral("GET"), item, manage, [b, &docs](const Request &request) {
        return envelope(detailView(*b, staffMember(docs, request), request.session.storeId));
    });
    router.add(QStringLiteral("PATCH"), item, manage, [b, &docs](const Request &request) {
        const auto user = ownStaffMember(*b, request);
        const auto body = request.jsonBody();
        // Collects just the fields that were sent; the others keep their values. E-mail, user
        // name, status and store are not read from the body, so they can't be changed through this
        // route.
        Json changes = Json::object();
        if (auto first = optionalText(body, "first_name")) changes["first_name"] = str(*first);
        if (auto last = optionalText(body, "last_name")) changes["last_name"] = str(*last);
        if (auto phone = optionalText(body, "phone")) changes["phone_number"] = textOrNull(phone->trimmed());
        if (auto avatar = optionalText(body, "avatar_url")) {
            // Checked before the update, so a refused picture address leaves the names and phone
            // number unchanged too.
            uploads::requireOwnAddress(*b, uploads::uploaderOf(request), product_records::baseOf(request),
                                       QStringLiteral("avatar_url"), *avatar, {textOf(user, "avatar_url")});
            changes["avatar_url"] = textOrNull(*avatar);
        }
        const auto updated = docs.update(kStaffUsers, textOf(user, "_id"), changes);
        return envelope(staffView(*b, *updated, request.session.storeId), QStringLiteral("User updated"));
    });
    // Leaves the store: its grants and overrides go; an account made for the store goes too.
    router.add(QStringLiteral("DELETE"), item, manage, [b, &docs](const Request &request) {
        const auto user = staffMember(docs, request);
        const auto userId = textOf(user, "_id");
        // Applies to the owner as well. Together with the next check, whose empty list means all
        // roles, it keeps the owner's account from being deleted through this route by anyone.
        if (userId == request.session.userId) throw invalidStaff(QStringLiteral("You cannot delete your own account"));
        requireOwnerKeepsOwnerRole(*b, request, userId, {});
        requireTargetWithinCaller(*b, request, userId);
        // Removing this store's grants first doesn't sway the madeFor test below, which counts
        // only grants of other stores. An account without a home store and with roles in A and B,
        // deleted from A, loses its A roles and stays for B.
        removeGrants(docs, userId, request.session.storeId, {});
        for (const auto &grant : docs.findBy(kStaffOverrides, QStringLiteral("user_id"), Json(str(userId))))
            if (textOf(grant, "store_id") == request.session.storeId) docs.remove(kStaffOverrides, textOf(grant, "_id"));
        // Its sessions for this store end with it; an account that goes takes all its sessions along.
        if (madeFor(docs, user, request.session.storeId)) {
            docs.remove(kStaffUsers, userId);
            b->tokens().endSessions(userId);
        } else {
            // A shared account keeps its sessions in the other stores.
            b->tokens().endSessions(userId, request.session.storeId);
        }
        return envelope(nullptr, QStringLiteral("User deleted"));
    });
    router.add(QStringLiteral("PATCH"), QStringLiteral("users/:id/reset-password"), manage, [b, &docs](const Request &request) {
        const auto user = ownStaffMember(*b, request);
        // Comes on top of ownStaffMember: the owner may reset their own password here, but no one
        // else on the staff may do it for them.
        requireNotOwnerUnlessSelf(*b, request, textOf(user, "_id"));
        const auto body = request.jsonBody();
        const auto password = requireText(body, "new_password");
        if (password.size() < 8) throw invalidStaff(QStringLiteral("new_password must have at least 8 characters"));
        changePassword(*b, request, textOf(user, "_id"), password);
        // Someone else may now know the password, so a change at the next sign-in is asked for
        // unless the body says false as a real boolean.
        docs.update(kStaffUsers, textOf(user, "_id"),
                    {{"must_change_password", body.contains("must_change_password") && body.at("must_change_password").is_boolean()
                                                  ? body.at("must_change_password").get<bool>()
                                                  : true}});
        return envelope(nullptr, QStringLiteral("Password reset"));
    });
    router.add(QStringLiteral("PATCH"), QStringLiteral("users/:id/status"), manage, [b, &docs](const Request &request) {
        const auto user = staffMember(docs, request);
        // Since the caller is turned away here, the owner check that follows refuses every change
        // of the owner's status, even by the owner.
        if (textOf(user, "_id") == request.session.userId)
            throw HttpError(403, QStringLiteral("You cannot change your own status"), QStringLiteral("forbidden"));
        requireNotOwnerUnlessSelf(*b, request, textOf(user, "_id"));
        // Called for its checks alone: it refuses accounts of other stores and members beyond the
        // caller. The member was already read above.
        ownStaffMember(*b, request);
        const auto status = requireStaffStatus(requireText(request.jsonBody(), "status"));
        const auto updated = docs.update(kStaffUsers, textOf(user, "_id"), {{"status", str(status)}});
        // A switched-off account works no more, with the sessions it holds or any other.
        if (status == QLatin1String("inactive")) b->tokens().endSessions(textOf(user, "_id"));
        return envelope(detailView(*b, *updated, request.session.storeId), QStringLiteral("Status changed"));
    });
    router.add(QStringLiteral("PUT"), QStringLiteral("users/:id/permissions"), assigning, [b, &docs](const Request &request) {
        const auto user = staffMember(docs, request);
        const auto ids = idsOf(request.jsonBody(), "permission_ids");
        const auto userId = textOf(user, "_id");
        // Nobody sets their own permissions, and the two checks after it keep the caller from
        // changing a member, or handing out a permission, beyond their own rights.
        requireNotCaller(request, userId);
        requireTargetWithinCaller(*b, request, userId);
        requireHeldByCaller(*b, request, ids);
        // Replaces the whole set: everything held directly is removed, then the sent list is
        // added. With a and b held and b and c sent, b and c remain; an empty list leaves none.
        // Permissions that come from roles are not touched.
        QStringList held;
        for (const auto &p : b->accounts().directPermissions(userId, request.session.storeId)) held << textOf(p, "_id");
        setOverrides(docs, userId, request.session.storeId, held, false);
        setOverrides(docs, userId, request.session.storeId, ids, true);
        return envelope(detailView(*b, user, request.session.storeId), QStringLiteral("Permissions updated"));
    });

    const QString roleGrants = QStringLiteral("roles/users/:id");
    router.add(QStringLiteral("GET"), roleGrants, assigning, [b, &docs](const Request &request) {
        return envelope(rolesOf(*b, textOf(staffMember(docs, request), "_id"), request.session.storeId));
    });
    router.add(QStringLiteral("POST"), roleGrants + QStringLiteral("/grant"), assigning, [b, &docs](const Request &request) {
        const auto userId = textOf(staffMember(docs, request), "_id");
        const auto storeId = request.session.storeId;
        const auto ids = idsOf(request.jsonBody(), "role_ids");
        requireNotCaller(request, userId);
        requireTargetWithinCaller(*b, request, userId);
        requireGrantableRoles(*b, request, ids);
        // Roles already held are skipped, and idsOf has dropped repeats, so a request sent twice
        // doesn't leave double grants.
        QStringList held;
        for (const auto &role : b->accounts().rolesOf(userId, storeId)) held << textOf(role, "_id");
        for (const auto &id : ids)
            if (!held.contains(id)) b->accounts().grantRole(userId, storeId, id);
        return envelope(rolesOf(*b, userId, storeId), QStringLiteral("Roles granted"));
    });
    router.add(QStringLiteral("POST"), roleGrants + QStringLiteral("/revoke"), assigning, [b, &docs](const Request &request) {
        const auto userId = textOf(staffMember(docs, request), "_id");
        const auto ids = idsOf(request.jsonBody(), "role_ids");
        // An empty list must stop here, because removeGrants would take it as all roles. The
        // answer is then the unchanged list of roles.
        if (!ids.isEmpty()) {
            requireOwnerKeepsOwnerRole(*b, request, userId, ids);
            requireTargetWithinCaller(*b, request, userId);
            removeGrants(docs, userId, request.session.storeId, ids);
        }
        return envelope(rolesOf(*b, userId, request.session.storeId), QStringLiteral("Roles revoked"));
    });
    router.add(QStringLiteral("DELETE"), roleGrants, assigning, [b, &docs](const Request &request) {
        const auto userId = textOf(staffMember(docs, request), "_id");
        // The empty list means all roles in both calls, so the owner is always refused here.
        requireOwnerKeepsOwnerRole(*b, request, userId, {});
        requireTargetWithinCaller(*b, request, userId);
        removeGrants(docs, userId, request.session.storeId, {});
        return envelope(rolesOf(*b, userId, request.session.storeId), QStringLiteral("All roles revoked"));
    });

    const QString direct = QStringLiteral("permissions/users/:id/direct");
    router.add(QStringLiteral("GET"), direct, assigning, [b, &docs](const Request &request) {
        Json out = Json::array();
        for (auto &p : b->accounts().directPermissions(textOf(staffMember(docs, request), "_id"), request.session.storeId))
            out.push_back(std::move(p));
        return envelope(out);
    });
    // Registers the grant and revoke routes with one handler. The flag is captured by value, since
    // the loop variable is gone when a request arrives.
    for (const bool grant : {true, false}) {
        router.add(QStringLiteral("POST"), direct + (grant ? QStringLiteral("/grant") : QStringLiteral("/revoke")), assigning,
                   [b, &docs, grant](const Request &request) {
                       const auto userId = textOf(staffMember(docs, request), "_id");
                       const auto ids = idsOf(request.jsonBody(), "permission_ids");
                       requireTargetWithinCaller(*b, request, userId);
                       // Only giving is barred for the caller's own account and limited to
                       // permissions the caller holds; taking away needs neither check.
                       if (grant) {
                           requireNotCaller(request, userId);
                           requireHeldByCaller(*b, request, ids);
                       }
                       // The flag doubles as the add switch: an unknown permission id is a 422
                       // when granting and is ignored when revoking.
                       setOverrides(docs, userId, request.session.storeId, ids, grant);
                       return envelope(nullptr, grant ? QStringLiteral("Permissions granted") : QStringLiteral("Permissions revoked"));
                   });
    }
}

} // namespace standin
