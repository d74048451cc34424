#pragma once

#include "core/services/auth_response.h"

#include <QString>

namespace testing_support {

// A signed-in session for `userId` with tokens that name the user.
inline auth::AuthResponse sessionOf(const QString &userId) {
    auth::AuthResponse r;
    r.accessToken = QStringLiteral("access-") + userId;
    r.refreshToken = QStringLiteral("refresh-") + userId;
    r.user = auth::User{userId, QStringLiteral("u"), QStringLiteral("First"), QStringLiteral("Last"),
                        std::nullopt, std::nullopt, std::nullopt};
    return r;
}

} // namespace testing_support
