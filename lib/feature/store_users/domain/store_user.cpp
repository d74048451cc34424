/*
 * Maps account statuses to and from their text and derives display strings from the name parts.
 */
#include "feature/store_users/domain/store_user.h"

namespace store_users {

StoreUserStatus storeUserStatusFromString(const QString &text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("active")) return StoreUserStatus::active;
    if (lower == QLatin1String("invited")) return StoreUserStatus::invited;
    if (lower == QLatin1String("suspended")) return StoreUserStatus::suspended;
    return StoreUserStatus::inactive;
}

QString storeUserStatusText(StoreUserStatus status) {
    switch (status) {
    case StoreUserStatus::active: return QStringLiteral("active");
    case StoreUserStatus::inactive: return QStringLiteral("inactive");
    case StoreUserStatus::invited: return QStringLiteral("invited");
    case StoreUserStatus::suspended: return QStringLiteral("suspended");
    }
    // Reached only by a value outside the enumerators; it matches the fallback of
    // storeUserStatusFromString.
    return QStringLiteral("inactive");
}

// Trimming removes the joining space when one part is empty: "Ada" and "" give "Ada".
QString StoreUser::fullName() const { return (firstName + QLatin1Char(' ') + lastName).trimmed(); }

// An empty part adds nothing, so "ada" and "" give "A".
QString StoreUser::initials() const { return firstName.left(1).toUpper() + lastName.left(1).toUpper(); }

} // namespace store_users
