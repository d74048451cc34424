/*
 * Turns the request structs into the JSON bodies sent to the server. Optional fields follow two
 * rules: login and registration leave out the key of an unset field, while the profile update
 * writes it as null.
 */
#include "feature/auth/data/auth_json.h"

#include <nlohmann/json.hpp>

namespace auth {

using json::str;

Json toJson(const LoginRequest &request) {
    Json out = Json::object();
    out["identifier"] = str(request.identifier);
    out["password"] = str(request.password);
    // The test is for presence, not content: a storeId holding an empty string is still written.
    if (request.storeId) out["store_id"] = str(*request.storeId);
    return out;
}

// With neither userName nor phoneNumber set, the body has five keys: password, first_name,
// last_name, email and store_name.
Json toJson(const RegisterRequest &request) {
    Json out = Json::object();
    if (request.userName) out["user_name"] = str(*request.userName);
    out["password"] = str(request.password);
    out["first_name"] = str(request.firstName);
    out["last_name"] = str(request.lastName);
    out["email"] = str(request.email);
    if (request.phoneNumber) out["phone_number"] = str(*request.phoneNumber);
    out["store_name"] = str(request.storeName);
    return out;
}

Json toJson(const VerifyOTPRequest &request) {
    Json out = Json::object();
    out["identifier"] = str(request.identifier);
    out["code"] = str(request.code);
    return out;
}

Json toJson(const VerifyResetOtpRequest &request) {
    Json out = Json::object();
    out["identifier"] = str(request.identifier);
    out["code"] = str(request.code);
    return out;
}

// nlohmann reads a braced list of pairs that start with a string as an object, so the double
// braces give an object with one key, not an array.
Json toJson(const ResendEmailVerificationRequest &request) { return Json{{"email", str(request.email)}}; }

Json toJson(const ForgotPasswordRequest &request) { return Json{{"identifier", str(request.identifier)}}; }

Json toJson(const ResetPasswordRequest &request) {
    Json out = Json::object();
    out["identifier"] = str(request.identifier);
    out["code"] = str(request.code);
    out["new_password"] = str(request.newPassword);
    return out;
}

Json toJson(const UpdateProfileRequest &request) {
    Json out = Json::object();
    out["first_name"] = json::orNull(request.firstName);
    out["last_name"] = json::orNull(request.lastName);
    out["gender"] = json::orNull(request.gender);
    out["profile_photo"] = json::orNull(request.profilePhoto);
    return out;
}

Json toJson(const VerifyPasswordForSensitiveOpsRequest &request) { return Json{{"password", str(request.password)}}; }

} // namespace auth
