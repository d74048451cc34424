/*
 * Answers the calls on a store's roles and builds the grouped permission catalogue. A role
 * document keeps only permission ids, and the views look the permissions up again for each reply.
 * Handlers for a single role fetch it through storeRole, which ties it to the session's store, so
 * the client has no say in which store is meant. The writing handlers run their refusals first
 * (owner role, name or code taken, rights the caller must hold) and touch the document store last,
 * so a refused request changes nothing.
 */
#include "routes/role_routes.h"

#include "backend.h"
#include "routes/grant_checks.h"
#include "routes/router.h"
#include "seed/permission_catalog.h"

#include <QRegularExpression>

#include <algorithm>

namespace standin {

namespace {

const QString kRoleDocs = QStringLiteral("roles");
const QString kPermissionDocs = QStringLiteral("permissions");

// Announced permissions that no role can hold yet: the catalogue lists them under their key.
const seed::PermissionEntry kPlanned[] = {
    {"reports", "report", "schedule", "Schedule reports (coming)"},
    {"staff", "user", "export", "Export the staff list (coming)"},
};

HttpError noRole() { return HttpError(404, QStringLiteral("No such role"), QStringLiteral("not_found")); }

// A missing, non-numeric, zero or negative value gives the fallback, while one above `most` is cut
// down to it: with fallback 20 and most 200, "0" gives 20 and "500" gives 200.
int roleQueryNumber(const Request &request, const char *name, int fallback, int most) {
    bool ok = false;
    const int value = request.queryValue(QString::fromLatin1(name)).toInt(&ok);
    return ok && value > 0 ? std::min(value, most) : fallback;
}

// Looks each id up on its own and drops those without a permission document, so the result can be
// shorter than the role's stored list.
Json permissionsOf(DocumentStore &docs, const Json &role) {
    Json out = Json::array();
    for (const auto &id : permissionIdsOf(role))
        if (auto permission = docs.get(kPermissionDocs, id)) out.push_back(Accounts::permissionView(*permission));
    return out;
}

// The defaults stand in for missing keys. A role without a status reads as active, as it does in
// the list filter and the PATCH comparison; keep the three alike.
Json roleView(DocumentStore &docs, const Json &role) {
    return {{"_id", role.value("_id", "")},
            {"name", role.value("name", "")},
            {"code", role.value("code", "")},
            {"description", role.value("description", Json(nullptr))},
            {"status", role.value("status", "active")},
            {"store_id", role.value("store_id", Json(nullptr))},
            {"created_at", role.value("created_at", Json(nullptr))},
            {"updated_at", role.value("updated_at", Json(nullptr))},
            {"permissions", permissionsOf(docs, role)}};
}

// The caller's store's role, or 404 (another store's role is not found either).
Json storeRole(DocumentStore &docs, const Request &request) {
    auto role = docs.get(kRoleDocs, request.params.value(QStringLiteral("id")));
    // The empty-store test matters: without it, a session bound to no store would match a role
    // whose store_id reads as empty.
    if (!role || textOf(*role, "store_id") != request.session.storeId || request.session.storeId.isEmpty())
        throw noRole();
    return *role;
}

// The store's owner role stays as it is: deleting, deactivating or thinning it would take the
// owner's rights away.
void requireNotOwnerRole(Backend &backend, const Request &request, const Json &role, const char *what) {
    // `what` completes the message, so callers pass a participle such as "deleted".
    if (textOf(role, "_id") == backend.accounts().ownerRoleOf(request.session.storeId))
        throw HttpError(403, QStringLiteral("The store's owner role cannot be %1").arg(QLatin1String(what)),
                        QStringLiteral("forbidden"));
}

// A body without a status means active, which suits creation; PATCH therefore calls this only when
// the key is present. The comparison is case-sensitive, so "Active" is refused.
QString roleStatusOf(const Json &body) {
    const auto status = optionalText(body, "status").value_or(QStringLiteral("active"));
    if (status != QLatin1String("active") && status != QLatin1String("inactive"))
        throw HttpError(422, QStringLiteral("status must be active or inactive"), QStringLiteral("validation_error"));
    return status;
}

// "Shift Lead (Night)" becomes "shift lead (night)", then "shift lead night", then
// "shift_lead_night". Lowering comes first because the pattern keeps only a-z, digits and white
// space. Trimming follows the removal, so "Lead !" gives "lead" and not "lead_". A name with no
// such letter or digit gives an empty code.
QString derivedCode(const QString &name) {
    QString code = name.toLower();
    code.remove(QRegularExpression(QStringLiteral("[^a-z0-9\\s]")));
    return code.trimmed().replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("_"));
}

// Staff tell roles apart by name and code: another role of the store holding either is refused.
void requireUniqueRole(DocumentStore &docs, const QString &storeId, const QString &name, const QString &code,
                       const QString &self = {}) {
    for (const auto &role : docs.findBy(kRoleDocs, QStringLiteral("store_id"), Json(str(storeId)))) {
        // An update passes the role's own id here, so that a role can be sent its present name or
        // code without clashing with itself.
        if (textOf(role, "_id") == self) continue;
        // An empty name or code is not compared at all; PATCH relies on this for the fields it
        // leaves alone.
        if (!name.isEmpty() && textOf(role, "name").compare(name, Qt::CaseInsensitive) == 0)
            throw HttpError(409, QStringLiteral("This store already has a role named %1").arg(name), QStringLiteral("conflict"));
        if (!code.isEmpty() && textOf(role, "code").compare(code, Qt::CaseInsensitive) == 0)
            throw HttpError(409, QStringLiteral("This store already has a role with the code %1").arg(code),
                            QStringLiteral("conflict"));
    }
}

// Builds the tree in one pass, with modules and resources standing in the order in which they
// first appear. The planned entries are placed last, so they end up behind the stored permissions
// of their resource, or open a new group at the end.
Json catalogue(DocumentStore &docs) {
    // module → resource → permissions, in the catalogue's own order.
    Json groups = Json::array();
    // Finds or creates the module, then the resource within it, and appends the permission there.
    // Entries of one module need not be adjacent in the collection.
    auto place = [&groups](const QString &module, const QString &resource, Json permission) {
        auto moduleIt = std::find_if(groups.begin(), groups.end(),
                                     [&](const Json &g) { return textOf(g, "module") == module; });
        if (moduleIt == groups.end()) {
            groups.push_back({{"module", str(module)}, {"resources", Json::array()}});
            // The push_back may move the array's elements, so the iterator has to be taken afresh
            // from the end. The same holds for the resources below.
            moduleIt = groups.end() - 1;
        }
        Json &resources = (*moduleIt)["resources"];
        auto resourceIt = std::find_if(resources.begin(), resources.end(),
                                       [&](const Json &r) { return textOf(r, "resource") == resource; });
        if (resourceIt == resources.end()) {
            resources.push_back({{"resource", str(resource)}, {"permissions", Json::array()}});
            resourceIt = resources.end() - 1;
        }
        (*resourceIt)["permissions"].push_back(std::move(permission));
    };
    for (const auto &permission : docs.all(kPermissionDocs))
        place(textOf(permission, "module"), textOf(permission, "resource"),
              {{"_id", permission.value("_id", "")},
               {"permission", permission.value("permission", "")},
               {"action", permission.value("action", "")},
               {"description", permission.value("description", Json(nullptr))}});
    for (const auto &entry : kPlanned) {
        // The key doubles as the id, as these entries have no document of their own. PUT on a
        // role's permissions looks each id up in the collection and refuses those it does not find
        // there.
        const auto key = seed::permissionKey(entry);
        place(QLatin1String(entry.module), QLatin1String(entry.resource),
              {{"_id", str(key)}, {"permission", str(key)}, {"action", entry.action}, {"description", entry.description}});
    }
    return {{"groups", std::move(groups)}};
}

} // namespace

Json groupedPermissionCatalogue(DocumentStore &documents) { return catalogue(documents); }

// The handlers hold on to the backend and its document store, so both must outlive the router.
void addRoleRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    auto &docs = backend.documents();
    const Access roles = Access::viewManage(QStringLiteral("role"));

    // Nested {data, meta}: "q" searches name and code, "status" filters.
    router.add(QStringLiteral("GET"), kRoleDocs, roles, [&docs](const Request &request) {
        // With these caps the offset below is at most 99999 * 200 = 19,999,800.
        const int page = roleQueryNumber(request, "page", 1, 100000);
        const int limit = roleQueryNumber(request, "limit", 20, 200);
        const auto q = request.queryValue(QStringLiteral("q")).trimmed();
        const auto status = request.queryValue(QStringLiteral("status")).trimmed();
        std::vector<Json> matching;
        for (const auto &role : docs.findBy(kRoleDocs, QStringLiteral("store_id"), Json(str(request.session.storeId)))) {
            if (!q.isEmpty() && !textOf(role, "name").contains(q, Qt::CaseInsensitive) &&
                !textOf(role, "code").contains(q, Qt::CaseInsensitive))
                continue;
            // An unknown status is not refused here; it matches no role and gives an empty page.
            if (!status.isEmpty() && role.value("status", "active") != str(status)) continue;
            // All matches are gathered before paging because meta.total counts them across pages.
            matching.push_back(role);
        }
        Json items = Json::array();
        // Page 3 with limit 20 starts at index 40. A page past the end gives an empty list with
        // the total intact. Views are built for this page's roles only, as each one costs a lookup
        // per permission.
        for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(matching.size()) && items.size() < size_t(limit); ++i)
            items.push_back(roleView(docs, matching.at(size_t(i))));
        return envelope({{"data", std::move(items)},
                         {"meta", {{"total", matching.size()}, {"page", page}, {"limit", limit}}}});
    });
    router.add(QStringLiteral("POST"), kRoleDocs, roles, [&docs](const Request &request) {
        // A role created without a store could not be reached again, since storeRole answers 404
        // to a session with no store.
        if (request.session.storeId.isEmpty())
            throw HttpError(403, QStringLiteral("No store bound to this session"), QStringLiteral("forbidden"));
        const auto body = request.jsonBody();
        const auto name = requireText(body, "name").trimmed();
        auto code = optionalText(body, "code").value_or(QString()).trimmed();
        // The derived code goes through the same uniqueness check as one that was sent: "Shift
        // Lead" clashes with an existing "shift_lead".
        if (code.isEmpty()) code = derivedCode(name);
        requireUniqueRole(docs, request.session.storeId, name, code);
        // A new role starts without permissions, and neither this route nor PATCH reads
        // permission_ids from the body. Rights enter through the PUT below, which checks them
        // against the caller's own.
        const auto created = docs.create(kRoleDocs, {{"name", str(name)},
                                                  {"code", str(code)},
                                                  {"description", textOrNull(optionalText(body, "description").value_or(QString()))},
                                                  {"status", str(roleStatusOf(body))},
                                                  {"store_id", str(request.session.storeId)},
                                                  {"permission_ids", Json::array()}});
        return envelope(roleView(docs, created), QStringLiteral("Role created"), 201);
    });
    const QString item = QStringLiteral("roles/:id");
    router.add(QStringLiteral("GET"), item, roles, [&docs](const Request &request) {
        return envelope(roleView(docs, storeRole(docs, request)));
    });
    router.add(QStringLiteral("PATCH"), item, roles, [b, &docs](const Request &request) {
        const auto role = storeRole(docs, request);
        const auto body = request.jsonBody();
        // Holds only the fields the body names. Unlike creation, a blank code is kept as sent and
        // not derived from the name.
        Json changes = Json::object();
        if (body.contains("name")) changes["name"] = str(requireText(body, "name").trimmed());
        if (body.contains("code")) changes["code"] = str(optionalText(body, "code").value_or(QString()).trimmed());
        // A field that is not being changed goes in as an empty text, which skips its comparison.
        requireUniqueRole(docs, request.session.storeId, changes.contains("name") ? textOf(changes, "name") : QString(),
                          changes.contains("code") ? textOf(changes, "code") : QString(), textOf(role, "_id"));
        if (body.contains("description"))
            changes["description"] = textOrNull(optionalText(body, "description").value_or(QString()));
        if (body.contains("status")) {
            const auto status = roleStatusOf(body);
            const bool switchingOn = status == QLatin1String("active");
            // Only switching off is barred for the owner role; sending "active" for it passes. The
            // rights check after this runs only when the status really changes, so repeating the
            // present one moves no rights and needs none.
            if (!switchingOn) requireNotOwnerRole(*b, request, role, "deactivated");
            // Switching a role on or off gives or takes its rights from everyone who holds it.
            if (status != qstr(role.value("status", "active")))
                requireHeldByCaller(*b, request, permissionIdsOf(role), switchingOn ? RightsMove::give : RightsMove::takeAway);
            changes["status"] = str(status);
        }
        const auto updated = docs.update(kRoleDocs, textOf(role, "_id"), changes);
        return envelope(roleView(docs, *updated), QStringLiteral("Role updated"));
    });
    router.add(QStringLiteral("DELETE"), item, roles, [b, &docs](const Request &request) {
        const auto role = storeRole(docs, request);
        requireNotOwnerRole(*b, request, role, "deleted");
        // Its holders lose what it gives them.
        requireHeldByCaller(*b, request, permissionIdsOf(role), RightsMove::takeAway);
        // The grants go before the role, so that no user_roles entry is left pointing at a role
        // that is gone.
        const auto id = textOf(role, "_id");
        for (const auto &grant : docs.findBy(QStringLiteral("user_roles"), QStringLiteral("role_id"), Json(str(id))))
            docs.remove(QStringLiteral("user_roles"), textOf(grant, "_id"));
        docs.remove(kRoleDocs, id);
        return envelope(nullptr, QStringLiteral("Role deleted"));
    });
    router.add(QStringLiteral("GET"), QStringLiteral("roles/:id/permissions"), roles, [&docs](const Request &request) {
        return envelope(permissionsOf(docs, storeRole(docs, request)));
    });
    // The whole set: every id must name a permission of the catalogue.
    router.add(QStringLiteral("PUT"), QStringLiteral("roles/:id/permissions"), roles, [b, &docs](const Request &request) {
        const auto role = storeRole(docs, request);
        requireNotOwnerRole(*b, request, role, "changed");
        const auto body = request.jsonBody();
        // An empty list is valid and strips the role of its permissions. The contains test has to
        // come first, as at() throws on a missing key.
        if (!body.contains("permission_ids") || !body.at("permission_ids").is_array())
            throw HttpError(422, QStringLiteral("permission_ids must be a list"), QStringLiteral("validation_error"));
        Json ids = Json::array();
        QStringList given;
        for (const auto &id : body.at("permission_ids")) {
            // Anything but a string turns into an empty text and is refused as unknown, where get
            // would throw a type error.
            const auto text = id.is_string() ? qstr(id.get<std::string>()) : QString();
            if (text.isEmpty() || !docs.get(kPermissionDocs, text))
                throw HttpError(422, QStringLiteral("Unknown permission %1").arg(text), QStringLiteral("validation_error"));
            // Repeats are dropped and the first one keeps its place: a, b, a is stored as a, b.
            if (given.contains(text)) continue;
            given << text;
            ids.push_back(str(text));
        }
        // Whoever holds the role gains or loses the difference: only rights the caller holds.
        const auto current = permissionIdsOf(role);
        // With a, b, c stored and b, c, d given, added is d and removed is a. The unchanged b and
        // c are not checked, so a caller may keep rights in the role that they do not hold
        // themselves.
        QStringList added;
        QStringList removed;
        for (const auto &id : given)
            if (!current.contains(id)) added << id;
        for (const auto &id : current)
            if (!given.contains(id)) removed << id;
        // Both checks stand before the update, so a refused removal does not leave the additions
        // behind.
        requireHeldByCaller(*b, request, added);
        requireHeldByCaller(*b, request, removed, RightsMove::takeAway);
        const auto updated = docs.update(kRoleDocs, textOf(role, "_id"), {{"permission_ids", std::move(ids)}});
        return envelope(permissionsOf(docs, *updated), QStringLiteral("Permissions assigned"));
    });
    // Open to a session without any role grant, unlike the routes above.
    router.add(QStringLiteral("GET"), QStringLiteral("permissions/catalog"), Access::of(Caller::session),
               [&docs](const Request &) { return envelope(catalogue(docs)); });
}

} // namespace standin
