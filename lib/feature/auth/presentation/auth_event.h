/*
 * Defines the inputs of the authentication bloc as plain value structs, joined in the AuthEvent
 * variant. Several carry values handed out by an earlier state, so a page must keep these and send
 * them back unchanged. Comparison is by value, field by field.
 */
#pragma once

#include "feature/auth/data/auth_requests.h"

#include <QString>

#include <optional>
#include <variant>

namespace auth {

struct SessionChecked {
    bool operator==(const SessionChecked &) const = default;
};
struct LoginRequested {
    QString identifier;
    QString password;
    // Unset when no store was chosen beforehand; the request then has no store_id key.
    std::optional<QString> storeId;
    bool operator==(const LoginRequested &) const = default;
};
// The tempToken is the one delivered with the store list in AuthStoreSelectRequired.
struct StoreSelected {
    QString storeId;
    QString tempToken;
    bool operator==(const StoreSelected &) const = default;
};
// Answers AuthMfaRequired, whose tempToken goes back together with the code.
struct VerifyMfaRequested {
    QString code;
    QString tempToken;
    bool operator==(const VerifyMfaRequested &) const = default;
};
struct RegisterRequested {
    RegisterRequest request;
    bool operator==(const RegisterRequested &) const = default;
};
struct VerifyOtpRequested {
    VerifyOTPRequest request;
    bool operator==(const VerifyOtpRequested &) const = default;
};
struct ResendEmailVerificationRequested {
    // Surrounding spaces are allowed; the bloc trims them.
    QString email;
    bool operator==(const ResendEmailVerificationRequested &) const = default;
};
struct UpdateProfileRequested {
    UpdateProfileRequest request;
    bool operator==(const UpdateProfileRequested &) const = default;
};
struct ForgotPasswordRequested {
    QString identifier;
    bool operator==(const ForgotPasswordRequested &) const = default;
};
struct VerifyResetOtpRequested {
    QString identifier;
    QString code;
    bool operator==(const VerifyResetOtpRequested &) const = default;
};
// Uses the identifier and code carried by AuthResetOtpVerified, plus the new password.
struct ResetPasswordRequested {
    QString identifier;
    QString code;
    QString newPassword;
    bool operator==(const ResetPasswordRequested &) const = default;
};
struct LogoutRequested {
    bool operator==(const LogoutRequested &) const = default;
};

using AuthEvent = std::variant<SessionChecked, LoginRequested, StoreSelected, VerifyMfaRequested, RegisterRequested,
                               VerifyOtpRequested, ResendEmailVerificationRequested, UpdateProfileRequested,
                               ForgotPasswordRequested, VerifyResetOtpRequested, ResetPasswordRequested,
                               LogoutRequested>;

} // namespace auth
