#pragma once

#include "feature/auth/domain/store_info.h"
#include "core/services/user.h"

#include <QList>
#include <QString>

#include <variant>

namespace auth {

struct AuthInitial {
    bool operator==(const AuthInitial &) const = default;
};
struct AuthLoading {
    bool operator==(const AuthLoading &) const = default;
};
struct AuthAuthenticated {
    User user;
    bool operator==(const AuthAuthenticated &) const = default;
};
// A one-time code sent to `identifier` must be entered.
struct AuthOtpRequired {
    QString identifier;
    bool operator==(const AuthOtpRequired &) const = default;
};
struct AuthVerificationResent {
    QString email;
    bool operator==(const AuthVerificationResent &) const = default;
};
// The second-factor code goes back with `tempToken`.
struct AuthMfaRequired {
    QString tempToken;
    bool operator==(const AuthMfaRequired &) const = default;
};
struct AuthStoreSelectRequired {
    QList<StoreInfo> stores;
    QString tempToken;
    bool operator==(const AuthStoreSelectRequired &) const = default;
};
// A session is stored; the new user must complete the profile.
struct AuthProfileSetupRequired {
    User user;
    bool operator==(const AuthProfileSetupRequired &) const = default;
};
struct AuthForgotPasswordOtpSent {
    QString identifier;
    bool operator==(const AuthForgotPasswordOtpSent &) const = default;
};
struct AuthResetOtpVerified {
    QString identifier;
    QString code;
    bool operator==(const AuthResetOtpVerified &) const = default;
};
struct AuthPasswordResetSuccess {
    bool operator==(const AuthPasswordResetSuccess &) const = default;
};
struct AuthUnauthenticated {
    bool operator==(const AuthUnauthenticated &) const = default;
};
struct AuthFailure {
    QString message;
    // The refusal is the password's (too many wrong ones), shown under the password field; its
    // words in both languages, so the page follows a language switch.
    bool aboutPassword = false;
    QString english{};
    QString khmer{};
    bool operator==(const AuthFailure &) const = default;
};

using AuthState = std::variant<AuthInitial, AuthLoading, AuthAuthenticated, AuthOtpRequired, AuthVerificationResent,
                               AuthMfaRequired, AuthStoreSelectRequired, AuthProfileSetupRequired,
                               AuthForgotPasswordOtpSent, AuthResetOtpVerified, AuthPasswordResetSuccess,
                               AuthUnauthenticated, AuthFailure>;

} // namespace auth
