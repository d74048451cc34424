#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// Bodies the authentication repository sends; key order is the field order.
namespace auth {

struct LoginRequest {
    QString identifier;
    QString password;
    std::optional<QString> storeId;  // "store_id" only when set

    Json toJson() const;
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

    Json toJson() const;
    bool operator==(const RegisterRequest &) const = default;
};

struct VerifyOTPRequest {
    QString identifier;
    QString code;

    Json toJson() const;
    bool operator==(const VerifyOTPRequest &) const = default;
};

struct VerifyResetOtpRequest {
    QString identifier;
    QString code;

    Json toJson() const;
    bool operator==(const VerifyResetOtpRequest &) const = default;
};

struct ResendEmailVerificationRequest {
    QString email;

    Json toJson() const;
    bool operator==(const ResendEmailVerificationRequest &) const = default;
};

struct ForgotPasswordRequest {
    QString identifier;

    Json toJson() const;
    bool operator==(const ForgotPasswordRequest &) const = default;
};

struct ResetPasswordRequest {
    QString identifier;
    QString code;
    QString newPassword;

    Json toJson() const;
    bool operator==(const ResetPasswordRequest &) const = default;
};

// Every key is always written; an unset field travels as null.
struct UpdateProfileRequest {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> gender;
    std::optional<QString> profilePhoto;

    Json toJson() const;
    bool operator==(const UpdateProfileRequest &) const = default;
};

struct VerifyPasswordForSensitiveOpsRequest {
    QString password;

    Json toJson() const;
    bool operator==(const VerifyPasswordForSensitiveOpsRequest &) const = default;
};

} // namespace auth
