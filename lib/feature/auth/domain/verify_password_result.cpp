/*
 * Converts the password check answer from and to JSON, rejecting a malformed one with
 * JsonReadError.
 */
#include "feature/auth/domain/verify_password_result.h"

#include "core/errors/app_exception.h"

namespace auth {

VerifyPasswordForSensitiveOpsResult VerifyPasswordForSensitiveOpsResult::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a password check answer must be an object"));
    VerifyPasswordForSensitiveOpsResult result;
    result.verified = json::requireBool(json, "verified");
    const auto text = json::requireString(json, "expires_at");
    // Qt reads a zone-less ISO text as local time, which is the rule here.
    result.expiresAt = QDateTime::fromString(text, Qt::ISODateWithMs);
    // fromString reports unreadable text through an invalid QDateTime, not an exception, so it
    // must be tested before the result is handed out.
    if (!result.expiresAt.isValid())
        throw JsonReadError(QStringLiteral("field \"expires_at\" is not an ISO-8601 date and time"));
    return result;
}

Json VerifyPasswordForSensitiveOpsResult::toJson() const {
    Json out = Json::object();
    out["verified"] = verified;
    // A local time is written without a zone, which fromJson reads back as local time.
    out["expires_at"] = json::str(expiresAt.toString(Qt::ISODateWithMs));
    return out;
}

} // namespace auth
