#pragma once

#include "core/services/user.h"

namespace auth {

// The answer of every call that signs a user in or refreshes the session; also the stored session,
// which is why it lives in core beside the session service.
struct AuthResponse {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<User> user;
    std::optional<bool> mfaRequired;
    std::optional<QString> tempToken;
    std::optional<QString> message;

    bool operator==(const AuthResponse &) const = default;
};

} // namespace auth
