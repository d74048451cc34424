/*
 * Each method turns one store administration operation into an HTTP call through ApiClient and its
 * answer into domain records. It builds the path with the path helpers and the query or JSON body
 * from its arguments, awaits the call, and then lets rowsOf, recordOf or objectOf decide how
 * strictly the answer's shape is judged; getStoreRolePermissions reads its answer by hand instead.
 * Methods without a result await the call and drop the answer. No member is read after a co_await,
 * so a resumed method works only on what its own frame holds.
 */
#include "feature/store_management/data/store_management_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/store_management/data/store_admin_json.h"

#include <nlohmann/json.hpp>

namespace store_management {

namespace store_management_repository_detail {

// The id passes through pathSegment but the suffix is appended as it stands, so a suffix brings
// its own leading slash and an id inside it must already have been through pathSegment. A plain id
// "s1" with "/users" gives "super-admin/stores/s1/users".
QString storePath(const QString &storeId, const QString &suffix = {}) {
    return QStringLiteral("super-admin/stores/") + ApiClient::pathSegment(storeId) + suffix;
}

// The role part is handed to storePath as its suffix, so both ids are encoded exactly once. Plain
// ids "s1" and "r2" with "/permissions" give "super-admin/stores/s1/roles/r2/permissions".
QString rolePath(const QString &storeId, const QString &roleId, const QString &suffix = {}) {
    return storePath(storeId, QStringLiteral("/roles/") + ApiClient::pathSegment(roleId) + suffix);
}

// An assignment is addressed by its own id alone, so changing or removing one needs no store id.
QString assignmentPath(const QString &assignmentId) {
    return QStringLiteral("super-admin/user-stores/") + ApiClient::pathSegment(assignmentId);
}

// Callers ask for page 1 and never for a second one, so a list's total can exceed its rows, as
// with 20 rows and a total of 57.
QueryParams firstPage(int limit) {
    return {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QString::number(limit)}};
}

// A list operation's data: absent is empty, a list is read entry by entry, anything else fails.
template <class T>
QList<T> rowsOf(const std::optional<Json> &data, T (*read)(const Json &)) {
    // Missing data is an empty list here, while recordOf treats it as a failure.
    if (!data) return {};
    // T is deduced from the return type of `read`, so passing the reader is enough to choose the
    // row type.
    return ApiClient::convertData<QList<T>>(*data, [read](const Json &value) {
        if (!value.is_array()) throw JsonReadError(QStringLiteral("The answer holds no list"));
        QList<T> rows;
        // Entries that are no objects are skipped without failing the list: an array of one
        // object, a null and a 5 gives one row.
        for (const Json &entry : value)
            if (entry.is_object()) rows.append(read(entry));
        return rows;
    });
}

// The server's total wins when the answer carries meta. Without it the count of rows actually read
// stands in, so entries that rowsOf skipped are not counted.
int totalOf(const ApiResponse<Json> &response, qsizetype rows) {
    return response.meta ? response.meta->total : int(rows);
}

// One record: absent data fails, data that is no object fails.
template <class T>
T recordOf(const ApiResponse<Json> &response, T (*read)(const Json &)) {
    // A create, read or update of one record has no sensible empty result, so missing data throws
    // instead of giving a default record.
    if (!response.data) throw JsonReadError(QStringLiteral("The answer holds no record"));
    return ApiClient::convertData<T>(*response.data, [read](const Json &value) {
        if (!value.is_object()) throw JsonReadError(QStringLiteral("The answer holds no object"));
        return read(value);
    });
}

// An object's data, absent counting as empty; anything else fails.
Json objectOf(const ApiResponse<Json> &response) {
    // Readers then see an object without keys, not a null, and fall back to their defaults.
    if (!response.data) return Json::object();
    return ApiClient::convertData<Json>(*response.data, [](const Json &value) {
        if (!value.is_object()) throw JsonReadError(QStringLiteral("The answer holds no object"));
        return value;
    });
}

} // namespace store_management_repository_detail

using namespace store_management_repository_detail;

// Page and limit go out as given, without a range check; unlike the other lists, this one lets the
// caller page through the rows.
QCoro::Task<AdminStoreList> StoreManagementRepositoryImpl::getStores(int page, int limit, std::optional<QString> search,
                                                                     std::optional<QString> status) {
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (search && !search->isEmpty()) query.append({QStringLiteral("search"), *search});
    if (status) query.append({QStringLiteral("status"), *status});
    auto call = api->get(QStringLiteral("super-admin/stores"), {.query = std::move(query)});
    const auto response = co_await std::move(call);
    AdminStoreList list;
    list.stores = rowsOf(response.data, adminStoreFromJson);
    list.total = totalOf(response, list.stores.size());
    co_return list;
}

// The body takes its text from storeStatusName, so the enum and the wire text are tied together in
// one place.
QCoro::Task<> StoreManagementRepositoryImpl::updateStoreStatus(QString storeId, StoreStatus status) {
    const Json body = {{"status", json::str(storeStatusName(status))}};
    auto call = api->patch(storePath(storeId, QStringLiteral("/status")), JsonValue(body));
    co_await std::move(call);
}

QCoro::Task<AdminStoreUserList> StoreManagementRepositoryImpl::getStoreUsers(QString storeId) {
    auto call = api->get(storePath(storeId, QStringLiteral("/users")), {.query = firstPage(20)});
    const auto response = co_await std::move(call);
    AdminStoreUserList list;
    list.users = rowsOf(response.data, adminStoreUserFromJson);
    list.total = totalOf(response, list.users.size());
    co_return list;
}

QCoro::Task<> StoreManagementRepositoryImpl::assignUser(QString storeId, QString userId, QString accessLevel,
                                                        std::optional<QString> roleId) {
    // nlohmann::json reads a braced list of pairs that each start with a string as an object, so
    // this is {"user_id": ..., "access_level": ...} and not an array.
    Json body = {{"user_id", json::str(userId)}, {"access_level", json::str(accessLevel)}};
    if (roleId && !roleId->isEmpty()) body["role_id"] = json::str(*roleId);
    auto call = api->post(storePath(storeId, QStringLiteral("/assign-user")), {.data = JsonValue(body)});
    co_await std::move(call);
}

QCoro::Task<> StoreManagementRepositoryImpl::updateUserAssignment(QString assignmentId, QString accessLevel,
                                                                  std::optional<QString> roleId, QString status) {
    // Access level and status go out with every update, so a caller that changes one must also
    // pass the current value of the other.
    Json body = {{"access_level", json::str(accessLevel)}, {"status", json::str(status)}};
    if (roleId) body["role_id"] = json::str(*roleId);
    auto call = api->patch(assignmentPath(assignmentId), JsonValue(body));
    co_await std::move(call);
}

QCoro::Task<> StoreManagementRepositoryImpl::removeUserStore(QString assignmentId) {
    auto call = api->del(assignmentPath(assignmentId));
    co_await std::move(call);
}

// An absent or empty search sends no "search" key and so asks for the unfiltered first page.
QCoro::Task<AdminPlatformUserList> StoreManagementRepositoryImpl::searchUsers(std::optional<QString> search) {
    auto query = firstPage(20);
    if (search && !search->isEmpty()) query.append({QStringLiteral("search"), *search});
    auto call = api->get(QStringLiteral("super-admin/users"), {.query = std::move(query)});
    const auto response = co_await std::move(call);
    AdminPlatformUserList list;
    list.users = rowsOf(response.data, adminPlatformUserFromJson);
    list.total = totalOf(response, list.users.size());
    co_return list;
}

QCoro::Task<StoreStaffUserList> StoreManagementRepositoryImpl::getStoreStaffUsers(QString storeId) {
    auto call = api->get(storePath(storeId, QStringLiteral("/staff-users")), {.query = firstPage(20)});
    const auto response = co_await std::move(call);
    StoreStaffUserList list;
    list.users = rowsOf(response.data, storeStaffUserFromJson);
    list.total = totalOf(response, list.users.size());
    co_return list;
}

QCoro::Task<StoreStaffUser> StoreManagementRepositoryImpl::createStoreStaffUser(
    QString storeId, QString email, QString firstName, QString lastName, QString password,
    std::optional<QString> phone, QString roleId, QString username) {
    // New accounts are sent as active with a forced password change; the caller can't choose
    // either. The role id is always part of the body, even when empty, while the phone is added
    // only if it has text.
    Json body = {{"first_name", json::str(firstName)}, {"last_name", json::str(lastName)},
                 {"email", json::str(email)},          {"username", json::str(username)},
                 {"password", json::str(password)},    {"role_id", json::str(roleId)},
                 {"must_change_password", true},       {"status", "active"}};
    if (phone && !phone->isEmpty()) body["phone"] = json::str(*phone);
    auto call = api->post(storePath(storeId, QStringLiteral("/staff-users")), {.data = JsonValue(body)});
    const auto response = co_await std::move(call);
    // The result is read from the server's answer, not from the arguments, so the new account's id
    // comes from there.
    co_return recordOf(response, storeStaffUserFromJson);
}

QCoro::Task<> StoreManagementRepositoryImpl::changeStaffUserRole(QString storeId, QString userId, QString roleId) {
    const Json body = {{"role_id", json::str(roleId)}};
    // The user id sits inside the suffix, which storePath doesn't encode, so it is encoded here.
    auto call = api->patch(storePath(storeId, QStringLiteral("/staff-users/") + ApiClient::pathSegment(userId) +
                                                  QStringLiteral("/role")),
                           JsonValue(body));
    co_await std::move(call);
}

QCoro::Task<AdminStoreRoleList> StoreManagementRepositoryImpl::getStoreRoles(QString storeId) {
    auto call = api->get(storePath(storeId, QStringLiteral("/roles")), {.query = firstPage(50)});
    const auto response = co_await std::move(call);
    AdminStoreRoleList list;
    list.roles = rowsOf(response.data, adminStoreRoleFromJson);
    list.total = totalOf(response, list.roles.size());
    co_return list;
}

// Only the name is sent; code, status and the rest of the returned role come from the answer.
QCoro::Task<AdminStoreRole> StoreManagementRepositoryImpl::createStoreRole(QString storeId, QString name) {
    const Json body = {{"name", json::str(name)}};
    auto call = api->post(storePath(storeId, QStringLiteral("/roles")), {.data = JsonValue(body)});
    const auto response = co_await std::move(call);
    co_return recordOf(response, adminStoreRoleFromJson);
}

QCoro::Task<AdminStoreRole> StoreManagementRepositoryImpl::getStoreRole(QString storeId, QString roleId) {
    auto call = api->get(rolePath(storeId, roleId));
    const auto response = co_await std::move(call);
    co_return recordOf(response, adminStoreRoleFromJson);
}

QCoro::Task<AdminStoreRole> StoreManagementRepositoryImpl::updateStoreRole(QString storeId, QString roleId,
                                                                           std::optional<QString> code,
                                                                           std::optional<QString> description,
                                                                           QString name, QString status) {
    // Name and status are always sent. Code and description have three cases: absent leaves the
    // key out, an empty text is sent as "", and other text is sent as it is.
    Json body = {{"name", json::str(name)}};
    if (code) body["code"] = json::str(*code);
    if (description) body["description"] = json::str(*description);
    body["status"] = json::str(status);
    auto call = api->patch(rolePath(storeId, roleId), JsonValue(body));
    const auto response = co_await std::move(call);
    co_return recordOf(response, adminStoreRoleFromJson);
}

QCoro::Task<> StoreManagementRepositoryImpl::deleteStoreRole(QString storeId, QString roleId) {
    auto call = api->del(rolePath(storeId, roleId));
    co_await std::move(call);
}

QCoro::Task<QList<StorePermissionItem>> StoreManagementRepositoryImpl::getStoreRolePermissions(QString storeId,
                                                                                               QString roleId) {
    auto call = api->get(rolePath(storeId, roleId, QStringLiteral("/permissions")));
    const auto response = co_await std::move(call);
    QList<StorePermissionItem> items;
    if (!response.data) co_return items;
    // `list` points into `response`, which lives in this coroutine's frame until it returns. The
    // array may be the data itself or sit one level down under "data", so [..] and {"data": [..]}
    // read alike.
    const Json *list = response.data->is_array() ? &*response.data : nullptr;
    if (!list && response.data->is_object()) {
        const auto inner = response.data->find("data");
        if (inner != response.data->end() && inner->is_array()) list = &*inner;
    }
    // Any other shape leaves `items` empty rather than failing, which is laxer than rowsOf.
    if (list)
        for (const Json &entry : *list)
            if (entry.is_object()) items.append(storePermissionItemFromJson(entry));
    co_return items;
}

QCoro::Task<> StoreManagementRepositoryImpl::setRolePermissions(QString storeId, QString roleId,
                                                                QStringList permissionIds) {
    // Started as an array on purpose: a default Json is null, so an empty selection would go out
    // as null instead of [].
    Json ids = Json::array();
    for (const QString &id : permissionIds) ids.push_back(json::str(id));
    const Json body = {{"permission_ids", std::move(ids)}};
    auto call = api->put(rolePath(storeId, roleId, QStringLiteral("/permissions")), {.data = JsonValue(body)});
    co_await std::move(call);
}

QCoro::Task<StoreAccessMeta> StoreManagementRepositoryImpl::getStoreAccessMeta(QString storeId) {
    auto call = api->get(storePath(storeId, QStringLiteral("/access-meta")));
    const auto response = co_await std::move(call);
    // Missing data passes through as an empty object, so storeAccessMetaFromJson runs in that case
    // too.
    const Json data = objectOf(response);
    co_return ApiClient::convertData<StoreAccessMeta>(data, storeAccessMetaFromJson);
}

QCoro::Task<QList<StorePermissionItem>> StoreManagementRepositoryImpl::getPermissionCatalog() {
    auto call = api->get(QStringLiteral("super-admin/permission-catalog"));
    const auto response = co_await std::move(call);
    // objectOf settles the top level first: missing data reaches the parser as an empty object,
    // and data that is no object throws before parsing.
    co_return parseStorePermissionCatalog(objectOf(response));
}

} // namespace store_management
