#pragma once

#include "core/services/session_json.h"
#include "core/utils/json.h"
#include "feature/auth/data/auth_requests.h"
#include "feature/auth/domain/store_info.h"
#include "feature/auth/domain/verify_password_result.h"

namespace auth {

StoreInfo storeInfoFromJson(const Json &json);  // throws JsonReadError

// "expires_at" with "Z" or an offset is that instant; without a zone it is local wall-clock time.
VerifyPasswordForSensitiveOpsResult verifyPasswordResultFromJson(const Json &json);  // throws JsonReadError
Json toJson(const VerifyPasswordForSensitiveOpsResult &result);

// The bodies the repository sends; key order is the field order.
Json toJson(const LoginRequest &request);
Json toJson(const RegisterRequest &request);
Json toJson(const VerifyOTPRequest &request);
Json toJson(const VerifyResetOtpRequest &request);
Json toJson(const ResendEmailVerificationRequest &request);
Json toJson(const ForgotPasswordRequest &request);
Json toJson(const ResetPasswordRequest &request);
Json toJson(const UpdateProfileRequest &request);
Json toJson(const VerifyPasswordForSensitiveOpsRequest &request);

} // namespace auth
