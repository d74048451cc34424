/*
 * Stops a change of rights that would go beyond what the caller holds in the store of its session.
 * Each check compares sets of permission ids, returns quietly when the change may go on and throws
 * an HttpError otherwise, so it has to run before the change is written. Nothing is cached: the
 * caller's rights are read again on each call.
 */
#include "routes/grant_checks.h"

#include "backend.h"
#include "routes/reply.h"
#include "routes/request.h"

#include <QSet>

namespace standin {

namespace {

QSet<QString> heldPermissionIds(Backend &backend, const QString &userId, const QString &storeId) {
    QSet<QString> held;
    for (const auto &permission : backend.accounts().effectivePermissions(userId, storeId)) held.insert(textOf(permission, "_id"));
    return held;
}

} // namespace

// One missing id refuses the whole list.
void requireHeldByCaller(Backend &backend, const Request &request, const QStringList &permissionIds, RightsMove move) {
    const auto held = heldPermissionIds(backend, request.session.userId, request.session.storeId);
    for (const auto &id : permissionIds) {
        // A held id passes without a lookup, so the 422 for an unknown id can come only from an id
        // the caller lacks.
        if (held.contains(id)) continue;
        const auto permission = backend.documents().get(QStringLiteral("permissions"), id);
        if (!permission)
            throw HttpError(422, QStringLiteral("Unknown permission %1").arg(id), QStringLiteral("validation_error"));
        const auto name = textOf(*permission, "permission");
        if (move == RightsMove::takeAway)
            throw HttpError(403, QStringLiteral("You cannot take away %1: you do not hold it").arg(name),
                            QStringLiteral("revoke_exceeds_own_rights"));
        throw HttpError(403, QStringLiteral("You cannot grant %1: you do not hold it").arg(name),
                        QStringLiteral("grant_exceeds_own_rights"));
    }
}

void requireTargetWithinCaller(Backend &backend, const Request &request, const QString &userId) {
    // The caller's own account passes here; refusing it is left to requireNotCaller.
    if (userId == request.session.userId) return;
    const auto held = heldPermissionIds(backend, request.session.userId, request.session.storeId);
    for (const auto &permission : backend.accounts().effectivePermissions(userId, request.session.storeId)) {
        if (held.contains(textOf(permission, "_id"))) continue;
        throw HttpError(403,
                        QStringLiteral("You cannot change this account: it holds %1, which you do not hold")
                            .arg(textOf(permission, "permission")),
                        QStringLiteral("target_exceeds_own_rights"));
    }
}

void requireNotCaller(const Request &request, const QString &userId) {
    if (userId == request.session.userId)
        throw HttpError(403, QStringLiteral("You cannot change your own rights"), QStringLiteral("forbidden"));
}

QStringList permissionIdsOf(const Json &role) {
    QStringList ids;
    const auto it = role.find("permission_ids");
    // A role without a permission_ids array grants nothing, and entries that are not strings are
    // skipped.
    if (it == role.end() || !it->is_array()) return ids;
    for (const auto &id : *it)
        if (id.is_string()) ids << qstr(id.get<std::string>());
    return ids;
}

} // namespace standin
