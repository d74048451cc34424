#pragma once

#include "store/json_text.h"

#include <QString>
#include <QStringList>

namespace standin {

class Backend;
struct Request;

// The checks every change of someone's rights goes through: a caller grants only what it holds
// itself, and never to itself.

// Whether a change gives rights to whoever it reaches or takes them away.
enum class RightsMove { give, takeAway };
// 403 unless the caller holds each of the permission documents `permissionIds` in its store
// (422 for an id that names no permission): no one gives, nor takes away, a right it lacks.
void requireHeldByCaller(Backend &backend, const Request &request, const QStringList &permissionIds,
                         RightsMove move = RightsMove::give);
// 403 when `userId`, someone other than the caller, holds a right in the caller's store that the
// caller lacks: no one resets, suspends or re-rights an account that can do more than it can.
void requireTargetWithinCaller(Backend &backend, const Request &request, const QString &userId);
// 403 when `userId` is the caller.
void requireNotCaller(const Request &request, const QString &userId);
// The permission ids a role document grants.
QStringList permissionIdsOf(const Json &role);

} // namespace standin
