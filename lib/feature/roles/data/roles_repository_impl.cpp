/*
 * Implements the role and permission catalogue repositories over ApiClient. A method builds its
 * path and body, awaits the call, and passes the answer to the parsers of role_json inside
 * ApiClient::convertData. Single-role answers must hold data, whereas list answers without data
 * become empty results. Creating a role also goes through RequestKeys, which is settled once the
 * answer has been read as a role.
 */
#include "feature/roles/data/roles_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/roles/data/role_json.h"
#include "shared/request_key.h"

#include <nlohmann/json.hpp>

namespace roles {

namespace {

// The id passes through ApiClient::pathSegment, but the suffix is appended as it stands and must
// bring its own slash, as "/permissions" does.
QString rolePath(const QString &id, const char *suffix = "") {
    return QStringLiteral("roles/") + ApiClient::pathSegment(id) + QLatin1String(suffix);
}

// A single record is required: an answer without data fails, one that is no object is a type failure.
Role requireRole(const ApiResponse<Json> &response) {
    // Checked first because the conversion below dereferences the optional.
    if (!response.data) throw UnknownException(QStringLiteral("The answer holds no role"));
    return ApiClient::convertData<Role>(*response.data, [](const Json &data) {
        if (!data.is_object()) throw JsonReadError(QStringLiteral("A role must be an object"));
        return roleFromJson(data);
    });
}

} // namespace

RolesRepositoryImpl::RolesRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

QCoro::Task<RoleListResult> RolesRepositoryImpl::listRoles(int limit, int page, std::optional<QString> search,
                                                           std::optional<QString> status) {
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    // Unset and empty filters are treated alike: the parameter is left out, so an empty search box
    // lists without a filter.
    if (search && !search->isEmpty()) query.append({QStringLiteral("q"), *search});
    if (status && !status->isEmpty()) query.append({QStringLiteral("status"), *status});
    auto call = api_->get(QStringLiteral("roles"), {.query = std::move(query)});
    const auto response = co_await std::move(call);
    // The null Json only gives convertData something to pass on. The lambda ignores it and reads
    // response.data, so that an answer without data becomes an empty page carrying the requested
    // page and limit.
    co_return ApiClient::convertData<RoleListResult>(response.data.value_or(Json()), [&](const Json &) {
        return roleListFromData(response.data, page, limit);
    });
}

QCoro::Task<Role> RolesRepositoryImpl::getRole(QString id) {
    auto call = api_->get(rolePath(id));
    const auto response = co_await std::move(call);
    co_return requireRole(response);
}

QCoro::Task<Role> RolesRepositoryImpl::createRole(QString code, std::optional<QString> description, QString name,
                                                  QString status) {
    Json body = {{"name", json::str(name)}};
    // Empty optional fields are dropped from the body here, while the name is sent even when
    // empty.
    if (!code.isEmpty()) body["code"] = json::str(code);
    if (description && !description->isEmpty()) body["description"] = json::str(*description);
    if (!status.isEmpty()) body["status"] = json::str(status);
    // This local copy lives in the coroutine frame, so the settle after the wait does not touch
    // `this` and works even if the repository is gone by then.
    auto keys = keys_;
    const QString path = QStringLiteral("roles");
    // Method, path and body together go into the keyed write, and the post must send write.args,
    // not the bare body, to carry the key.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = JsonValue(std::move(body))});
    auto call = api_->post(path, write.args);
    const auto response = co_await std::move(call);
    auto role = requireRole(response);
    // Reached after requireRole succeeds. If the post throws or the answer holds no role, the
    // write stays unsettled, which lets a retry count as the same creation.
    keys->settle(write);
    co_return role;
}

QCoro::Task<Role> RolesRepositoryImpl::updateRole(QString id, std::optional<QString> code,
                                                  std::optional<QString> description, std::optional<QString> name,
                                                  std::optional<QString> status) {
    // Starts as an object so that a call with no fields set sends {} and not null.
    Json body = Json::object();
    if (name) body["name"] = json::str(*name);
    if (code) body["code"] = json::str(*code);
    // Presence alone decides here: an empty description is sent, where createRole would drop it.
    // Unset means "leave this field out".
    if (description) body["description"] = json::str(*description);
    if (status) body["status"] = json::str(*status);
    auto call = api_->patch(rolePath(id), JsonValue(body));
    const auto response = co_await std::move(call);
    co_return requireRole(response);
}

QCoro::Task<> RolesRepositoryImpl::deleteRole(QString id) {
    auto call = api_->del(rolePath(id));
    co_await std::move(call);
}

QCoro::Task<QList<Permission>> RolesRepositoryImpl::getRolePermissions(QString id) {
    auto call = api_->get(rolePath(id, "/permissions"));
    const auto response = co_await std::move(call);
    // The argument is a dummy; the lambda reads the optional itself, so missing data gives an
    // empty list where requireRole would throw.
    co_return ApiClient::convertData<QList<Permission>>(Json(), [&](const Json &) {
        return permissionListFromData(response.data);
    });
}

QCoro::Task<QList<Permission>> RolesRepositoryImpl::assignRolePermissions(QString id, QStringList permissionIds) {
    // Explicitly an array, so that an empty selection is sent as [] and not null.
    Json ids = Json::array();
    for (const auto &permissionId : permissionIds) ids.push_back(json::str(permissionId));
    auto call = api_->put(rolePath(id, "/permissions"), {.data = JsonValue(Json{{"permission_ids", std::move(ids)}})});
    const auto response = co_await std::move(call);
    // The returned list is what the server answered, not an echo of the ids sent.
    co_return ApiClient::convertData<QList<Permission>>(Json(), [&](const Json &) {
        return permissionListFromData(response.data);
    });
}

QCoro::Task<QList<PermissionGroup>> PermissionCatalogRepositoryImpl::getPermissionCatalog() {
    auto call = api_->get(QStringLiteral("permissions/catalog"));
    const auto response = co_await std::move(call);
    // The optional is handed over whole because the parser tells the catalogue shapes apart and
    // gives an empty list when there is no data.
    co_return ApiClient::convertData<QList<PermissionGroup>>(Json(), [&](const Json &) {
        return permissionCatalogFromData(response.data);
    });
}

} // namespace roles
