#include "core/services/session_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace auth {

namespace {

using Text = QString User::*;
using OptionalText = std::optional<QString> User::*;

// The user's texts in the order they are written.
constexpr std::pair<const char *, Text> kUserTexts[] = {
    {"_id", &User::id}, {"user_name", &User::userName}, {"first_name", &User::firstName},
    {"last_name", &User::lastName}};
constexpr std::pair<const char *, OptionalText> kUserOptionalTexts[] = {
    {"email", &User::email}, {"phone_number", &User::phoneNumber}, {"store_id", &User::storeId}};

} // namespace

User userFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a user must be an object"));
    User user;
    for (const auto &[key, member] : kUserTexts) user.*member = json::requireString(json, key);
    for (const auto &[key, member] : kUserOptionalTexts) user.*member = json::optString(json, key);
    user.userType = userTypeFromWire(json::requireString(json, "user_type"));
    return user;
}

Json toJson(const User &user) {
    Json out = Json::object();
    for (const auto &[key, member] : kUserTexts) out[key] = json::str(user.*member);
    for (const auto &[key, member] : kUserOptionalTexts) out[key] = json::orNull(user.*member);
    out["user_type"] = json::str(userTypeWireValue(user.userType));
    return out;
}

AuthResponse authResponseFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a sign-in answer must be an object"));
    AuthResponse response;
    response.accessToken = json::optString(json, "access_token");
    response.refreshToken = json::optString(json, "refresh_token");
    if (json::hasValue(json, "user")) {
        const auto &user = json.at("user");
        if (!user.is_object())
            throw JsonReadError(QStringLiteral("field \"user\" must be an object, found %1")
                                    .arg(QString::fromUtf8(user.type_name())));
        response.user = userFromJson(user);
    }
    response.mfaRequired = json::optBool(json, "mfa_required");
    response.tempToken = json::optString(json, "temp_token");
    response.message = json::optString(json, "message");
    return response;
}

Json toJson(const AuthResponse &response) {
    Json out = Json::object();
    out["access_token"] = json::orNull(response.accessToken);
    out["refresh_token"] = json::orNull(response.refreshToken);
    out["user"] = response.user ? toJson(*response.user) : Json(nullptr);
    out["mfa_required"] = response.mfaRequired ? Json(*response.mfaRequired) : Json(nullptr);
    out["temp_token"] = json::orNull(response.tempToken);
    out["message"] = json::orNull(response.message);
    return out;
}

} // namespace auth
