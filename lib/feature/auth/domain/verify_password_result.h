#pragma once

#include <QDateTime>

namespace auth {

// The server's answer to the password check before a sensitive change: accepted until `expiresAt`.
struct VerifyPasswordForSensitiveOpsResult {
    bool verified = false;
    QDateTime expiresAt;

    bool operator==(const VerifyPasswordForSensitiveOpsResult &) const = default;
};

} // namespace auth
