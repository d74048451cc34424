#pragma once

#include "feature/auth/data/auth_requests.h"
#include "core/services/auth_response.h"
#include "feature/auth/domain/store_info.h"
#include "feature/auth/domain/verify_password_result.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace auth {

// The answer of the store lookup for an identifier.
struct UserStoresResult {
    bool found = false;
    QList<StoreInfo> stores;
    bool operator==(const UserStoresResult &) const = default;
};

// The marketplace's authentication endpoints. Failures arrive as AppException kinds; sign-in may
// also fail with VerifyRequiredException or StoreSelectRequiredException.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    virtual QCoro::Task<AuthResponse> login(LoginRequest request) = 0;
    virtual QCoro::Task<UserStoresResult> getUserStores(QString identifier) = 0;
    virtual QCoro::Task<AuthResponse> selectStore(QString tempToken, QString storeId) = 0;
    // `register` is a C++ keyword; this registers a new store with its owner account.
    virtual QCoro::Task<AuthResponse> registerStore(RegisterRequest request) = 0;
    virtual QCoro::Task<AuthResponse> verifyOtp(VerifyOTPRequest request) = 0;
    virtual QCoro::Task<> resendEmailVerification(ResendEmailVerificationRequest request) = 0;
    virtual QCoro::Task<AuthResponse> verifyMfa(QString code, QString tempToken) = 0;
    virtual QCoro::Task<AuthResponse> forgotPassword(ForgotPasswordRequest request) = 0;
    virtual QCoro::Task<AuthResponse> verifyResetOtp(VerifyResetOtpRequest request) = 0;
    virtual QCoro::Task<AuthResponse> resetPassword(ResetPasswordRequest request) = 0;
    virtual QCoro::Task<AuthResponse> updateProfile(UpdateProfileRequest request) = 0;
    virtual QCoro::Task<VerifyPasswordForSensitiveOpsResult> verifyPasswordForSensitiveOps(
        VerifyPasswordForSensitiveOpsRequest request) = 0;
};

} // namespace auth
