#include "feature/auth/domain/store_info.h"

#include "core/errors/app_exception.h"

namespace auth {

StoreInfo StoreInfo::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a store must be an object"));
    StoreInfo store;
    store.id = json::requireString(json, "_id");
    store.name = json::requireString(json, "name");
    store.code = json::requireString(json, "code");
    store.status = json::optString(json, "status").value_or(QStringLiteral("active"));
    store.logo = json::optString(json, "logo");
    return store;
}

QString StoreInfo::toString() const { return QStringLiteral("%1 (%2)").arg(name, code); }

} // namespace auth
