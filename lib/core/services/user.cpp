#include "core/services/user.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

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

User User::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a user must be an object"));
    User user;
    user.id = json::requireString(json, "_id");
    user.userName = json::requireString(json, "user_name");
    user.firstName = json::requireString(json, "first_name");
    user.lastName = json::requireString(json, "last_name");
    user.email = json::optString(json, "email");
    user.phoneNumber = json::optString(json, "phone_number");
    user.storeId = json::optString(json, "store_id");
    user.userType = userTypeFromWire(json::requireString(json, "user_type"));
    return user;
}

Json User::toJson() const {
    Json out = Json::object();
    out["_id"] = json::str(id);
    out["user_name"] = json::str(userName);
    out["first_name"] = json::str(firstName);
    out["last_name"] = json::str(lastName);
    out["email"] = json::orNull(email);
    out["phone_number"] = json::orNull(phoneNumber);
    out["store_id"] = json::orNull(storeId);
    out["user_type"] = json::str(userTypeWireValue(userType));
    return out;
}

} // namespace auth
