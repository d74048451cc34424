#pragma once

#include <QString>

#include <optional>

// Bodies the authentication repository sends; key order is the field order.
namespace auth {

struct LoginRequest {
    QString identifier;
    QString password;
    std::optional<QString> storeId;  // "store_id" only when set

    bool operator==(const LoginRequest &) const = default;
};

struct RegisterRequest {
    std::optional<QString> userName;  // only when set
    QString password;
    QString firstName;
    QString lastName;
    QString email;
    std::optional<QString> phoneNumber;  // only when set
    QString storeName;

    bool operator==(const RegisterRequest &) const = default;
};

struct VerifyOTPRequest {
    QString identifier;
    QString code;

    bool operator==(const VerifyOTPRequest &) const = default;
};

struct VerifyResetOtpRequest {
    QString identifier;
    QString code;

    bool operator==(const VerifyResetOtpRequest &) const = default;
};

struct ResendEmailVerificationRequest {
    QString email;

    bool operator==(const ResendEmailVerificationRequest &) const = default;
};

struct ForgotPasswordRequest {
    QString identifier;

    bool operator==(const ForgotPasswordRequest &) const = default;
};

struct ResetPasswordRequest {
    QString identifier;
    QString code;
    QString newPassword;

    bool operator==(const ResetPasswordRequest &) const = default;
};

// Every key is always written; an unset field travels as null.
struct UpdateProfileRequest {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> gender;
    std::optional<QString> profilePhoto;

    bool operator==(const UpdateProfileRequest &) const = default;
};

struct VerifyPasswordForSensitiveOpsRequest {
    QString password;

    bool operator==(const VerifyPasswordForSensitiveOpsRequest &) const = default;
};

} // namespace auth
