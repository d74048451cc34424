#include "feature/auth/data/auth_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

namespace auth {

StoreInfo storeInfoFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a store must be an object"));
    StoreInfo store;
    store.id = json::requireString(json, "_id");
    store.name = json::requireString(json, "name");
    store.code = json::requireString(json, "code");
    store.status = json::optString(json, "status").value_or(QStringLiteral("active"));
    store.logo = json::optString(json, "logo");
    return store;
}

VerifyPasswordForSensitiveOpsResult verifyPasswordResultFromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a password check answer must be an object"));
    VerifyPasswordForSensitiveOpsResult result;
    result.verified = json::requireBool(json, "verified");
    const auto text = json::requireString(json, "expires_at");
    // Qt reads a zone-less ISO text as local time, which is the rule here.
    result.expiresAt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!result.expiresAt.isValid())
        throw JsonReadError(QStringLiteral("field \"expires_at\" is not an ISO-8601 date and time"));
    return result;
}

Json toJson(const VerifyPasswordForSensitiveOpsResult &result) {
    Json out = Json::object();
    out["verified"] = result.verified;
    out["expires_at"] = json::str(result.expiresAt.toString(Qt::ISODateWithMs));
    return out;
}

} // namespace auth
