#include "core/services/user.h"

namespace auth {

QString userTypeWireValue(UserType type) {
    switch (type) {
    case UserType::customer: return QStringLiteral("customer");
    case UserType::storeOwner: return QStringLiteral("store");
    case UserType::systemUser: return QStringLiteral("system");
    case UserType::posUser: return QStringLiteral("pos");
    case UserType::admin: return QStringLiteral("admin");
    }
    return QStringLiteral("customer");
}

UserType userTypeFromWire(const QString &value) {
    for (auto type : {UserType::customer, UserType::storeOwner, UserType::systemUser, UserType::posUser,
                      UserType::admin}) {
        if (userTypeWireValue(type) == value) return type;
    }
    return UserType::customer;
}

} // namespace auth
