#include "feature/store_management/data/store_admin_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace store_management {

namespace store_admin_json_detail {

std::optional<QString> textAt(const Json &json, const char *key) {
    if (!json.is_object() || !json::hasValue(json, key)) return std::nullopt;
    return json::scalarText(json.at(key));
}

QString textOr(const Json &json, const char *key, const QString &fallback) {
    return textAt(json, key).value_or(fallback);
}

// First and last name joined, else the user name, else the e-mail, else "Unknown".
QString displayName(const Json &json) {
    QStringList parts;
    for (const char *key : {"first_name", "last_name"})
        if (auto part = textAt(json, key); part && !part->isEmpty()) parts << *part;
    const QString joined = parts.join(QLatin1Char(' ')).trimmed();
    if (!joined.isEmpty()) return joined;
    if (auto name = textAt(json, "user_name"); name && !name->isEmpty()) return *name;
    if (auto email = textAt(json, "email"); email && !email->isEmpty()) return *email;
    return QStringLiteral("Unknown");
}

const Json &emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// A nested object, or an empty one when the key holds anything else.
const Json &objectAt(const Json &json, const char *key) {
    if (json.is_object()) {
        const auto it = json.find(key);
        if (it != json.end() && it->is_object()) return *it;
    }
    return emptyObject();
}

QList<StorePermissionItem> itemsOf(const Json &list) {
    QList<StorePermissionItem> items;
    for (const Json &entry : list)
        if (entry.is_object()) items.append(storePermissionItemFromJson(entry));
    return items;
}

void addPermission(QList<StorePermissionItem> &out, const QString &module, const QString &resource, const Json &raw) {
    Json copy = raw;
    if (!copy.contains("module")) copy["module"] = json::str(module);
    if (!copy.contains("resource")) copy["resource"] = json::str(resource);
    auto candidate = textAt(copy, "_id");
    if (!candidate) candidate = textAt(copy, "id");
    if (!isMongoId(candidate)) {
        const QString key = textOr(copy, "permission", {});
        if (!key.isEmpty()) copy["_id"] = json::str(key);
    }
    out.append(storePermissionItemFromJson(copy));
}

QList<StorePermissionItem> walkGroups(const Json &groups) {
    QList<StorePermissionItem> out;
    for (const Json &group : groups) {
        if (!group.is_object()) continue;
        const QString module = textOr(group, "module", {});
        const auto resources = group.find("resources");
        if (resources == group.end() || !resources->is_array()) continue;
        for (const Json &entry : *resources) {
            if (!entry.is_object()) continue;
            const QString resource = textOr(entry, "resource", {});
            const auto permissions = entry.find("permissions");
            if (permissions == entry.end() || !permissions->is_array()) continue;
            for (const Json &permission : *permissions)
                if (permission.is_object()) addPermission(out, module, resource, permission);
        }
    }
    return out;
}

bool hasGroupList(const Json &value) {
    if (!value.is_object()) return false;
    const auto it = value.find("groups");
    return it != value.end() && it->is_array();
}

} // namespace store_admin_json_detail

using namespace store_admin_json_detail;

QString storeStatusName(StoreStatus status) {
    switch (status) {
    case StoreStatus::active: return QStringLiteral("active");
    case StoreStatus::inactive: return QStringLiteral("inactive");
    case StoreStatus::suspended: return QStringLiteral("suspended");
    }
    return QStringLiteral("active");
}

StoreStatus storeStatusFromText(const QString &text) {
    if (text == QLatin1String("inactive")) return StoreStatus::inactive;
    if (text == QLatin1String("suspended")) return StoreStatus::suspended;
    return StoreStatus::active;
}

AdminStore adminStoreFromJson(const Json &json) {
    AdminStore store;
    store.id = textOr(json, "_id", {});
    store.name = textOr(json, "name", {});
    store.code = textOr(json, "code", {});
    store.status = textOr(json, "status", QStringLiteral("active"));
    store.kycStatus = textAt(json, "kyc_status");
    store.logo = textAt(json, "logo");
    store.phone = textAt(json, "phone");
    store.contactEmail = textAt(json, "contact_email");
    if (!store.contactEmail) store.contactEmail = textAt(json, "email");
    // Only a text is a date here; a number gives none.
    if (json.is_object() && json.contains("created_at") && json.at("created_at").is_string())
        store.createdAt = parseApiDateTime(json.at("created_at"));
    return store;
}

AdminStoreUser adminStoreUserFromJson(const Json &json) {
    const Json &user = objectAt(json, "user");
    AdminStoreUser row;
    row.id = textOr(json, "_id", {});
    row.userId = textAt(user, "_id");
    if (!row.userId) row.userId = textAt(json, "user_id");
    row.displayName = displayName(user);
    row.email = textAt(user, "email");
    row.phoneNumber = textAt(user, "phone_number");
    row.accessLevel = textOr(json, "access_level", QStringLiteral("staff"));
    row.status = textOr(json, "status", QStringLiteral("active"));
    row.roleId = textAt(json, "role_id");
    return row;
}

StoreStaffUser storeStaffUserFromJson(const Json &json) {
    const Json &role = objectAt(json, "role");
    StoreStaffUser user;
    user.id = textAt(json, "_id").value_or(textOr(json, "id", {}));
    user.displayName = displayName(json);
    user.email = textAt(json, "email");
    user.status = textOr(json, "status", QStringLiteral("active"));
    user.roleId = textAt(role, "_id");
    if (!user.roleId) user.roleId = textAt(json, "role_id");
    user.roleName = textAt(role, "name");
    return user;
}

AdminStoreRole adminStoreRoleFromJson(const Json &json) {
    AdminStoreRole role;
    role.id = textAt(json, "id").value_or(textOr(json, "_id", {}));
    role.name = textOr(json, "name", {});
    role.code = textOr(json, "code", {});
    role.description = textAt(json, "description");
    role.status = textOr(json, "status", QStringLiteral("active"));
    if (json::hasValue(json, "permission_count")) {
        const Json &count = json.at("permission_count");
        if (!count.is_number()) throw JsonReadError(QStringLiteral("permission_count must be a number"));
        role.permissionCount = int(count.get<double>());
    }
    if (json::hasValue(json, "is_provisioned_admin")) {
        const Json &flag = json.at("is_provisioned_admin");
        if (!flag.is_boolean()) throw JsonReadError(QStringLiteral("is_provisioned_admin must be a boolean"));
        role.isProvisionedAdmin = flag.get<bool>();
    }
    return role;
}

AdminPlatformUser adminPlatformUserFromJson(const Json &json) {
    AdminPlatformUser user;
    user.id = textOr(json, "_id", {});
    auto name = textAt(json, "display_name");
    if (!name) name = textAt(json, "user_name");
    if (!name) name = textAt(json, "email");
    user.displayName = name.value_or(QString());
    user.email = textAt(json, "email");
    user.phoneNumber = textAt(json, "phone_number");
    user.userName = textAt(json, "user_name");
    user.status = textOr(json, "status", QStringLiteral("active"));
    return user;
}

StorePermissionItem storePermissionItemFromJson(const Json &json) {
    StorePermissionItem item;
    item.id = textAt(json, "id").value_or(textOr(json, "_id", {}));
    item.permission = textOr(json, "permission", {});
    item.module = textOr(json, "module", {});
    item.resource = textOr(json, "resource", {});
    item.action = textOr(json, "action", {});
    item.description = textAt(json, "description");
    return item;
}

StoreAccessMeta storeAccessMetaFromJson(const Json &json) {
    StoreAccessMeta meta;
    if (json.is_object()) {
        const auto roles = json.find("roles");
        if (roles != json.end() && roles->is_array())
            for (const Json &entry : *roles)
                if (entry.is_object()) meta.roles.append(adminStoreRoleFromJson(entry));
    }
    if (json::hasValue(json, "permissions")) meta.permissions = parseStorePermissionCatalog(json.at("permissions"));
    else if (json::hasValue(json, "permission_catalog"))
        meta.permissions = parseStorePermissionCatalog(json.at("permission_catalog"));
    else meta.permissions = parseStorePermissionCatalog(json);
    return meta;
}

QList<StorePermissionItem> parseStorePermissionCatalog(const Json &value) {
    if (value.is_array()) return itemsOf(value);
    if (!value.is_object()) return {};
    const Json *catalogue = nullptr;
    for (const char *key : {"permission_catalog", "permissions", "data"})
        if (json::hasValue(value, key)) {
            catalogue = &value.at(key);
            break;
        }
    if (catalogue && catalogue->is_array()) return itemsOf(*catalogue);
    if (catalogue && hasGroupList(*catalogue)) return walkGroups(catalogue->at("groups"));
    if (hasGroupList(value)) return parseStorePermissionCatalog(Json{{"permission_catalog", value}});
    return {};
}

bool isMongoId(const std::optional<QString> &text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-fA-F0-9]{24}$"));
    return text && pattern.match(text->trimmed()).hasMatch();
}

} // namespace store_management
