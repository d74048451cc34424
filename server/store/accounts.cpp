/*
 * Answers who a user is, which stores they belong to and what they may do there, by joining plain
 * documents on their ids. Grants link a user to a role or a single permission, with a store or,
 * for platform roles, without one. Roles list permission ids, which are looked up again on each
 * call, so a changed role takes effect at once. Ids that lead to no document are passed over when
 * grants are read. Passwords take a separate path through the database, tied to the user only by
 * id.
 */
#include "store/accounts.h"

#include "store/database.h"
#include "store/document_store.h"
#include "store/password_hash.h"

#include <QSet>

#include <stdexcept>

namespace standin {

namespace {
const QString kUsers = QStringLiteral("users");
const QString kStores = QStringLiteral("stores");
const QString kRoles = QStringLiteral("roles");
const QString kPermissions = QStringLiteral("permissions");
const QString kUserRoles = QStringLiteral("user_roles");
const QString kUserPermissions = QStringLiteral("user_permissions");

// Takes the list by value so that the front document can be moved out instead of copied.
std::optional<Json> first(std::vector<Json> documents) {
    if (documents.empty()) return std::nullopt;
    return std::move(documents.front());
}
} // namespace

// The first kind of match wins, so text that is one user's e-mail and another's user name finds
// the former. Blank input stops early, before it could match a user with an empty field. The phone
// number must match exactly as stored, apart from spaces around the input.
std::optional<Json> Accounts::findUser(const QString &identifier) const {
    const auto wanted = identifier.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    if (auto byEmail = first(docs_.findByTextIgnoringCase(kUsers, QStringLiteral("email"), wanted))) return byEmail;
    if (auto byName = first(docs_.findByTextIgnoringCase(kUsers, QStringLiteral("user_name"), wanted))) return byName;
    return first(docs_.findBy(kUsers, QStringLiteral("phone_number"), Json(str(wanted))));
}

std::optional<Json> Accounts::user(const QString &userId) const { return docs_.get(kUsers, userId); }

// Does not check that the user exists. The salt is kept beside the hash because passwordMatches
// needs both to test a password.
void Accounts::setPassword(const QString &userId, const QString &password) {
    const auto hashed = hashPassword(password);
    db_.run(QStringLiteral("INSERT OR REPLACE INTO credentials (user_id, salt, hash) VALUES (?, ?, ?)"),
            {userId, hashed.salt, hashed.hash});
}

// A user without a credentials row matches no password, not even an empty one. The qualified call
// reaches the free function, which this member's name would otherwise hide.
bool Accounts::passwordMatches(const QString &userId, const QString &password) const {
    auto row = db_.run(QStringLiteral("SELECT salt, hash FROM credentials WHERE user_id = ?"), {userId});
    if (!row.next()) return false;
    return standin::passwordMatches(password, {row.value(0).toString(), row.value(1).toString()});
}

// Several roles in one store yield that store once, at the place of its first grant. Platform
// grants name no store and add nothing here.
std::vector<Json> Accounts::storesOf(const QString &userId) const {
    std::vector<Json> stores;
    QSet<QString> seen;
    for (const auto &grant : docs_.findBy(kUserRoles, QStringLiteral("user_id"), Json(str(userId)))) {
        const auto storeId = textOf(grant, "store_id");
        if (storeId.isEmpty() || seen.contains(storeId)) continue;
        seen.insert(storeId);
        if (auto store = docs_.get(kStores, storeId)) stores.push_back(std::move(*store));
    }
    return stores;
}

// Goes through storesOf, so a platform role alone does not make a user belong to a store, and
// neither does a grant for a store that no longer exists.
bool Accounts::belongsTo(const QString &userId, const QString &storeId) const {
    for (const auto &store : storesOf(userId))
        if (textOf(store, "_id") == storeId) return true;
    return false;
}

// Inactive roles are still listed; effectivePermissions is where they lose their effect. With an
// empty `storeId` only platform roles remain. A role granted both for the platform and for the
// store appears once.
std::vector<Json> Accounts::rolesOf(const QString &userId, const QString &storeId) const {
    std::vector<Json> roles;
    QSet<QString> seen;
    for (const auto &grant : docs_.findBy(kUserRoles, QStringLiteral("user_id"), Json(str(userId)))) {
        const auto grantStore = textOf(grant, "store_id");
        if (!grantStore.isEmpty() && grantStore != storeId) continue;
        const auto roleId = textOf(grant, "role_id");
        if (seen.contains(roleId)) continue;
        seen.insert(roleId);
        if (const auto role = docs_.get(kRoles, roleId)) roles.push_back(roleView(*role));
    }
    return roles;
}

// Replaces the role's permission ids with full permission views, dropping ids that are not text or
// lead nowhere. The view leaves out the status, so a caller that needs it must read the role
// document.
Json Accounts::roleView(const Json &role) const {
    Json permissions = Json::array();
    if (role.contains("permission_ids") && role.at("permission_ids").is_array()) {
        for (const auto &id : role.at("permission_ids")) {
            if (!id.is_string()) continue;
            if (auto permission = docs_.get(kPermissions, qstr(id.get<std::string>())))
                permissions.push_back(permissionView(*permission));
        }
    }
    return {{"_id", role.value("_id", "")},
            {"name", role.value("name", "")},
            {"code", role.value("code", "")},
            {"description", role.value("description", Json(nullptr))},
            {"permissions", std::move(permissions)}};
}

std::vector<Json> Accounts::effectivePermissions(const QString &userId, const QString &storeId) const {
    std::vector<Json> permissions;
    QSet<QString> seen;
    for (const auto &role : rolesOf(userId, storeId)) {
        // The view from rolesOf has no status, hence this second read. Only the word "inactive"
        // blocks a role: createRole writes no status, and its roles do grant.
        const auto stored = docs_.get(kRoles, textOf(role, "_id"));
        if (stored && textOf(*stored, "status") == QLatin1String("inactive")) continue;
        for (const auto &permission : role.at("permissions")) {
            const auto id = textOf(permission, "_id");
            if (seen.contains(id)) continue;
            seen.insert(id);
            permissions.push_back(permission);
        }
    }
    // A permission already held through a role is not listed again, so the result has one entry
    // per permission id.
    for (auto &permission : directPermissions(userId, storeId)) {
        const auto id = textOf(permission, "_id");
        if (seen.contains(id)) continue;
        seen.insert(id);
        permissions.push_back(std::move(permission));
    }
    return permissions;
}

// The store must match exactly; overrides have no platform-wide form that applies in each store,
// as roles do.
std::vector<Json> Accounts::directPermissions(const QString &userId, const QString &storeId) const {
    std::vector<Json> permissions;
    for (const auto &grant : docs_.findBy(kUserPermissions, QStringLiteral("user_id"), Json(str(userId)))) {
        if (textOf(grant, "store_id") != storeId) continue;
        if (auto permission = docs_.get(kPermissions, textOf(grant, "permission_id")))
            permissions.push_back(permissionView(*permission));
    }
    return permissions;
}

Json Accounts::permissionView(const Json &permission) {
    return {{"_id", permission.value("_id", "")},
            {"permission", permission.value("permission", "")},
            {"module", permission.value("module", "")},
            {"resource", permission.value("resource", "")},
            {"action", permission.value("action", "")},
            {"description", permission.value("description", Json(nullptr))}};
}

// The same grants as effectivePermissions, read for one permission: every request asks, and
// building the caller's whole list read each of its permissions from the store.
bool Accounts::hasPermission(const QString &userId, const QString &storeId, const QString &resource,
                             const QString &action) const {
    // Several ids can qualify, because the module is not compared: two modules with the same
    // resource and action both count, and holding either is enough.
    QSet<QString> wanted;
    for (const auto &permission : docs_.findBy(kPermissions, QStringLiteral("resource"), Json(str(resource))))
        if (textOf(permission, "action") == action) wanted.insert(textOf(permission, "_id"));
    if (wanted.isEmpty()) return false;
    for (const auto &grant : docs_.findBy(kUserRoles, QStringLiteral("user_id"), Json(str(userId)))) {
        const auto grantStore = textOf(grant, "store_id");
        if (!grantStore.isEmpty() && grantStore != storeId) continue;
        const auto role = docs_.get(kRoles, textOf(grant, "role_id"));
        // The store and status tests mirror rolesOf and effectivePermissions. A rule changed in
        // one place must change here too, or the listed permissions and the access checks would
        // disagree.
        if (!role || textOf(*role, "status") == QLatin1String("inactive")) continue;
        const auto ids = role->find("permission_ids");
        if (ids == role->end() || !ids->is_array()) continue;
        for (const auto &id : *ids)
            if (id.is_string() && wanted.contains(qstr(id.get<std::string>()))) return true;
    }
    for (const auto &grant : docs_.findBy(kUserPermissions, QStringLiteral("user_id"), Json(str(userId))))
        if (textOf(grant, "store_id") == storeId && wanted.contains(textOf(grant, "permission_id"))) return true;
    return false;
}

// Takes the first character of each word, skipping words that don't start with an ASCII letter or
// digit, until it has two, and fills up with X: "Phnom Penh Central" gives PP01, "Angkor" AX01 and
// a name in Khmer script XX01. A taken code moves the number on, to PP02 and, past PP99, to PP100.
// The code is not reserved, only free at the time of the query.
QString Accounts::uniqueStoreCode(const QString &name) const {
    QString letters;
    for (const auto &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (letters.size() == 2) break;
        const auto c = word.at(0);
        if (c.isLetterOrNumber() && c.unicode() < 128) letters += c.toUpper();
    }
    while (letters.size() < 2) letters += QLatin1Char('X');
    for (int n = 1;; ++n) {
        const auto code = letters + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (docs_.findBy(kStores, QStringLiteral("code"), Json(str(code))).empty()) return code;
    }
}

// A given `code` is used as it is, without a test for duplicates. Recording the owner grants
// nothing: the owner belongs to the store only once grantRole has added a role there, and the
// owner role is set apart through setOwnerRole.
Json Accounts::createStore(const QString &name, const QString &ownerId, const QString &fixedId,
                           const QString &code) {
    Json store = {{"name", str(name)},
                  {"code", str(code.isEmpty() ? uniqueStoreCode(name) : code)},
                  {"status", "active"},
                  {"logo", nullptr},
                  {"owner_id", str(ownerId)}};
    if (fixedId.isEmpty()) return docs_.create(kStores, std::move(store));
    store["_id"] = str(fixedId);
    return docs_.insertWithId(kStores, std::move(store));
}

// Resolves the keys to ids before anything is written, so an unknown key throws and leaves no
// half-made role behind.
Json Accounts::createRole(const QString &storeId, const QString &name, const QString &code,
                          const QString &description, const QStringList &permissionKeys) {
    Json ids = Json::array();
    for (const auto &key : permissionKeys) {
        const auto found = docs_.findBy(kPermissions, QStringLiteral("permission"), Json(str(key)));
        if (found.empty()) throw std::invalid_argument(("unknown permission " + key).toStdString());
        ids.push_back(found.front().at("_id"));
    }
    return docs_.create(kRoles, {{"name", str(name)},
                                 {"code", str(code)},
                                 {"description", textOrNull(description)},
                                 {"store_id", textOrNull(storeId)},
                                 {"permission_ids", std::move(ids)}});
}

// Each call adds a document, even for a grant that exists already; the readers above tolerate that
// by skipping repeated stores, roles and permissions. An empty `storeId` makes the grant
// platform-wide.
void Accounts::grantRole(const QString &userId, const QString &storeId, const QString &roleId) {
    docs_.create(kUserRoles, {{"user_id", str(userId)}, {"store_id", textOrNull(storeId)}, {"role_id", str(roleId)}});
}

// An unknown store gives an empty string, so callers should not take an empty result for a user
// id.
QString Accounts::ownerOf(const QString &storeId) const {
    const auto store = docs_.get(kStores, storeId);
    return store ? textOf(*store, "owner_id") : QString();
}

QString Accounts::ownerRoleOf(const QString &storeId) const {
    const auto store = docs_.get(kStores, storeId);
    return store ? textOf(*store, "owner_role_id") : QString();
}

// Only marks the role on the store; giving it to the owner takes a separate grantRole call.
void Accounts::setOwnerRole(const QString &storeId, const QString &roleId) {
    docs_.update(kStores, storeId, {{"owner_role_id", str(roleId)}});
}

// Copies named fields only, so a field added to user documents stays out of sign-in answers until
// it is listed here. E-mail and phone number have a JSON null as default, which lets a stored null
// through; a text default would force a conversion that throws on null.
Json Accounts::publicUser(const Json &u, const QString &storeId) {
    return {{"_id", u.value("_id", "")},
            {"user_name", u.value("user_name", "")},
            {"first_name", u.value("first_name", "")},
            {"last_name", u.value("last_name", "")},
            {"email", u.value("email", Json(nullptr))},
            {"phone_number", u.value("phone_number", Json(nullptr))},
            {"store_id", textOrNull(storeId)},
            {"user_type", u.value("user_type", "customer")}};
}

// The short form of a store: owner and owner role are left out, and a store without a status is
// shown as active.
Json Accounts::storeInfo(const Json &s) {
    return {{"_id", s.value("_id", "")},
            {"name", s.value("name", "")},
            {"code", s.value("code", "")},
            {"status", s.value("status", "active")},
            {"logo", s.value("logo", Json(nullptr))}};
}

} // namespace standin
