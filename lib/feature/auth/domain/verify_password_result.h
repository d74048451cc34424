#pragma once

#include "core/utils/json.h"

#include <QDateTime>

namespace auth {

// The server's answer to the password check before a sensitive change: accepted until `expiresAt`.
struct VerifyPasswordForSensitiveOpsResult {
    bool verified = false;
    QDateTime expiresAt;

    // "expires_at" with "Z" or an offset is that instant; without a zone it is local wall-clock time.
    static VerifyPasswordForSensitiveOpsResult fromJson(const Json &json);  // throws JsonReadError
    Json toJson() const;
    bool operator==(const VerifyPasswordForSensitiveOpsResult &) const = default;
};

} // namespace auth
