#include "feature/auth/data/auth_requests.h"

namespace auth {

using json::str;

Json LoginRequest::toJson() const {
    Json out = Json::object();
    out["identifier"] = str(identifier);
    out["password"] = str(password);
    if (storeId) out["store_id"] = str(*storeId);
    return out;
}

Json RegisterRequest::toJson() const {
    Json out = Json::object();
    if (userName) out["user_name"] = str(*userName);
    out["password"] = str(password);
    out["first_name"] = str(firstName);
    out["last_name"] = str(lastName);
    out["email"] = str(email);
    if (phoneNumber) out["phone_number"] = str(*phoneNumber);
    out["store_name"] = str(storeName);
    return out;
}

Json VerifyOTPRequest::toJson() const {
    Json out = Json::object();
    out["identifier"] = str(identifier);
    out["code"] = str(code);
    return out;
}

Json VerifyResetOtpRequest::toJson() const {
    Json out = Json::object();
    out["identifier"] = str(identifier);
    out["code"] = str(code);
    return out;
}

Json ResendEmailVerificationRequest::toJson() const { return Json{{"email", str(email)}}; }

Json ForgotPasswordRequest::toJson() const { return Json{{"identifier", str(identifier)}}; }

Json ResetPasswordRequest::toJson() const {
    Json out = Json::object();
    out["identifier"] = str(identifier);
    out["code"] = str(code);
    out["new_password"] = str(newPassword);
    return out;
}

Json UpdateProfileRequest::toJson() const {
    Json out = Json::object();
    out["first_name"] = json::orNull(firstName);
    out["last_name"] = json::orNull(lastName);
    out["gender"] = json::orNull(gender);
    out["profile_photo"] = json::orNull(profilePhoto);
    return out;
}

Json VerifyPasswordForSensitiveOpsRequest::toJson() const { return Json{{"password", str(password)}}; }

} // namespace auth
