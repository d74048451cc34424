#include "core/services/auth_response.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

namespace auth {

AuthResponse AuthResponse::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a sign-in answer must be an object"));
    AuthResponse response;
    response.accessToken = json::optString(json, "access_token");
    response.refreshToken = json::optString(json, "refresh_token");
    if (json::hasValue(json, "user")) {
        const auto &user = json.at("user");
        if (!user.is_object())
            throw JsonReadError(QStringLiteral("field \"user\" must be an object, found %1")
                                    .arg(QString::fromUtf8(user.type_name())));
        response.user = User::fromJson(user);
    }
    response.mfaRequired = json::optBool(json, "mfa_required");
    response.tempToken = json::optString(json, "temp_token");
    response.message = json::optString(json, "message");
    return response;
}

Json AuthResponse::toJson() const {
    Json out = Json::object();
    out["access_token"] = json::orNull(accessToken);
    out["refresh_token"] = json::orNull(refreshToken);
    out["user"] = user ? user->toJson() : Json(nullptr);
    out["mfa_required"] = mfaRequired ? Json(*mfaRequired) : Json(nullptr);
    out["temp_token"] = json::orNull(tempToken);
    out["message"] = json::orNull(message);
    return out;
}

} // namespace auth
