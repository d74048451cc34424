/*
 * Implements the authentication endpoints over one shared ApiClient, each as a QCoro task that a
 * caller awaits. Arguments are taken by value, so a coroutine body owns them across its
 * suspensions instead of referring to a caller's temporaries. The static readSignInReply needs no
 * instance: it works on the reply's JSON alone, and its two special exceptions tell the caller
 * that sign-in needs another step rather than giving an AuthResponse.
 */
#pragma once

#include "core/network/api_client.h"
#include "feature/auth/domain/auth_repository.h"

#include <memory>

namespace auth {

class AuthRepositoryImpl final : public AuthRepository {
public:
    explicit AuthRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<AuthResponse> login(LoginRequest request) override;
    QCoro::Task<UserStoresResult> getUserStores(QString identifier) override;
    QCoro::Task<AuthResponse> selectStore(QString tempToken, QString storeId) override;
    QCoro::Task<AuthResponse> registerStore(RegisterRequest request) override;
    QCoro::Task<AuthResponse> verifyOtp(VerifyOTPRequest request) override;
    QCoro::Task<> resendEmailVerification(ResendEmailVerificationRequest request) override;
    QCoro::Task<AuthResponse> verifyMfa(QString code, QString tempToken) override;
    QCoro::Task<AuthResponse> forgotPassword(ForgotPasswordRequest request) override;
    QCoro::Task<AuthResponse> verifyResetOtp(VerifyResetOtpRequest request) override;
    QCoro::Task<AuthResponse> resetPassword(ResetPasswordRequest request) override;
    QCoro::Task<AuthResponse> updateProfile(UpdateProfileRequest request) override;
    QCoro::Task<VerifyPasswordForSensitiveOpsResult> verifyPasswordForSensitiveOps(
        VerifyPasswordForSensitiveOpsRequest request) override;

    // The sign-in reply's data: throws the two special sign-in exceptions, else reads an AuthResponse.
    static AuthResponse readSignInReply(const Json &data);

private:
    // Shared ownership keeps the client alive for as long as this repository exists.
    std::shared_ptr<ApiClient> api_;
};

} // namespace auth
