/*
 * Maps role status to and from its text and derives the avatar letter; text from roleStatusText
 * reads back as the same status.
 */
#include "feature/roles/domain/role.h"

namespace roles {

RoleStatus roleStatusFromString(const QString &text) {
    return text.toLower() == QLatin1String("active") ? RoleStatus::active : RoleStatus::inactive;
}

QString roleStatusText(RoleStatus status) {
    return status == RoleStatus::active ? QStringLiteral("active") : QStringLiteral("inactive");
}

QString Role::initial() const { return name.isEmpty() ? QStringLiteral("R") : name.left(1).toUpper(); }

} // namespace roles
