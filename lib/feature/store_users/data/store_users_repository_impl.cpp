/*
 * Carries out the staff account calls over HTTP and converts the answers into domain types. Each
 * public method builds a path with userPath, sends its request through the shared ApiClient, and
 * passes the response to requireRecord when one object is expected or to readList when a list is.
 * Permission changes share writePermissions, which reads the account again after the write, while
 * role grants and revokes share writeRoles, which trusts the list in the answer. No exception is
 * caught here, so failures reach the caller.
 */
#include "feature/store_users/data/store_users_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/store_users/data/store_user_json.h"

#include <nlohmann/json.hpp>

namespace store_users {

namespace {

// Only the id goes through pathSegment; prefix and suffix are joined as they stand, so both must
// already be valid path text. With the id "42" left unchanged by pathSegment, kUsers and "/status"
// give "users/42/status".
QString userPath(const QString &prefix, const QString &id, const char *suffix = "") {
    return prefix + ApiClient::pathSegment(id) + QLatin1String(suffix);
}

// The prefixes end in a slash because userPath puts none between prefix and id.
const QString kUsers = QStringLiteral("users/");
const QString kRoleUsers = QStringLiteral("roles/users/");
const QString kDirect = QStringLiteral("permissions/users/");

// A single record is required: an answer without data fails, one that is no object is a type failure.
template <class T>
T requireRecord(const ApiResponse<Json> &response, T (*read)(const Json &)) {
    // Checked first because the data is dereferenced below.
    if (!response.data) throw UnknownException(QStringLiteral("The answer holds no record"));
    return ApiClient::convertData<T>(*response.data, [read](const Json &data) {
        // Thrown inside the callback so that it passes through convertData just like a type
        // failure raised by the reader itself.
        if (!data.is_object()) throw JsonReadError(QStringLiteral("A record must be an object"));
        return read(data);
    });
}

template <class T>
QList<T> readList(const ApiResponse<Json> &response, T (*read)(const Json &)) {
    // listFromData needs the optional itself, so convertData gets an empty JSON value that the
    // callback ignores. The detour puts exceptions from the reader on the same route as in
    // requireRecord.
    return ApiClient::convertData<QList<T>>(Json(), [&](const Json &) { return listFromData<T>(response.data, read); });
}

// Starting from an explicit array makes an empty id list go out as [] rather than null, which is
// what a default Json holds.
Json idList(const QStringList &ids) {
    Json out = Json::array();
    for (const auto &id : ids) out.push_back(json::str(id));
    return out;
}

} // namespace

QCoro::Task<QList<StoreUser>> StoreUsersRepositoryImpl::getStoreUsers(int limit, int page,
                                                                      std::optional<QString> search,
                                                                      std::optional<QString> status) {
    QueryParams query{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    // An empty filter counts as no filter: status and search are sent only when they hold text.
    if (status && !status->isEmpty()) query.append({QStringLiteral("status"), *status});
    if (search && !search->isEmpty()) query.append({QStringLiteral("search"), *search});
    auto call = api_->get(QStringLiteral("users"), {.query = std::move(query)});
    const auto response = co_await std::move(call);
    // Only the rows are returned, without any paging total. Elements that are no objects are
    // dropped, so a page can hold fewer rows than the server sent.
    co_return readList<StoreUser>(response, storeUserFromJson);
}

QCoro::Task<StoreUser> StoreUsersRepositoryImpl::createStoreUser(NewUser user) {
    // The keys written here differ from those read back: "username" and "phone" go out, while
    // storeUserFromJson reads "user_name" and "phone_number". For that reason toJson(StoreUser)
    // cannot stand in for this body.
    Json body = {{"first_name", json::str(user.firstName)},
                 {"last_name", json::str(user.lastName)},
                 {"email", json::str(user.email)},
                 {"username", json::str(user.username)},
                 {"password", json::str(user.password)},
                 {"role_id", json::str(user.roleId)},
                 {"must_change_password", user.mustChangePassword},
                 {"status", json::str(user.status)}};
    // An empty phone is left out here, whereas updateStoreUser sends an empty one.
    if (user.phone && !user.phone->isEmpty()) body["phone"] = json::str(*user.phone);
    auto call = api_->post(QStringLiteral("users"), {.data = JsonValue(body)});
    const auto response = co_await std::move(call);
    co_return requireRecord<StoreUser>(response, storeUserFromJson);
}

QCoro::Task<StoreUserDetail> StoreUsersRepositoryImpl::getStoreUserDetail(QString userId) {
    auto call = api_->get(userPath(kUsers, userId));
    const auto response = co_await std::move(call);
    co_return requireRecord<StoreUserDetail>(response, storeUserDetailFromJson);
}

QCoro::Task<StoreUser> StoreUsersRepositoryImpl::updateStoreUser(QString userId, std::optional<QString> avatarUrl,
                                                                 std::optional<QString> firstName,
                                                                 std::optional<QString> lastName,
                                                                 std::optional<QString> phone) {
    // Begins as an object so that a call with no fields set still sends {} and not null. An absent
    // optional leaves its key out; an empty string is sent as a value, so callers must keep the
    // two apart.
    Json body = Json::object();
    if (firstName) body["first_name"] = json::str(*firstName);
    if (lastName) body["last_name"] = json::str(*lastName);
    if (phone) body["phone"] = json::str(*phone);
    if (avatarUrl) body["avatar_url"] = json::str(*avatarUrl);
    auto call = api_->patch(userPath(kUsers, userId), JsonValue(body));
    const auto response = co_await std::move(call);
    co_return requireRecord<StoreUser>(response, storeUserFromJson);
}

QCoro::Task<> StoreUsersRepositoryImpl::deleteStoreUser(QString userId) {
    auto call = api_->del(userPath(kUsers, userId));
    co_await std::move(call);
}

// The answer's content is ignored; the task finishing without an exception is the caller's only
// sign of success.
QCoro::Task<> StoreUsersRepositoryImpl::resetStoreUserPassword(QString userId, QString newPassword,
                                                               bool mustChangePassword) {
    const Json body = {{"new_password", json::str(newPassword)}, {"must_change_password", mustChangePassword}};
    auto call = api_->patch(userPath(kUsers, userId, "/reset-password"), JsonValue(body));
    co_await std::move(call);
}

QCoro::Task<StoreUserDetail> StoreUsersRepositoryImpl::changeStoreUserStatus(QString userId, QString status,
                                                                             std::optional<QString> reason) {
    Json body = {{"status", json::str(status)}};
    // The reason is optional for the caller, and an empty one is treated as none.
    if (reason && !reason->isEmpty()) body["reason"] = json::str(*reason);
    auto call = api_->patch(userPath(kUsers, userId, "/status"), JsonValue(body));
    const auto response = co_await std::move(call);
    co_return requireRecord<StoreUserDetail>(response, storeUserDetailFromJson);
}

// Takes two requests in sequence: the write, then a fresh read of the account. If the read fails,
// the caller gets that failure although the write has already gone through. The method uses this
// object again after the first await, so the repository must stay alive until the task ends.
QCoro::Task<StoreUserDetail> StoreUsersRepositoryImpl::writePermissions(bool put, QString path,
                                                                        QStringList permissionIds, QString userId) {
    RequestArgs args{.data = JsonValue(Json{{"permission_ids", idList(permissionIds)}})};
    // PUT serves assignStoreUserPermissions; POST serves the grant and revoke calls.
    auto call = put ? api_->put(path, std::move(args)) : api_->post(path, std::move(args));
    co_await std::move(call);
    // The answer of the write is not read: the detail as the server holds it afterwards is.
    auto reading = getStoreUserDetail(userId);
    co_return co_await std::move(reading);
}

// Writes under "users/", unlike grant and revoke, which address the direct permissions under
// "permissions/users/".
QCoro::Task<StoreUserDetail> StoreUsersRepositoryImpl::assignStoreUserPermissions(QStringList permissionIds,
                                                                                  QString userId) {
    auto writing = writePermissions(true, userPath(kUsers, userId, "/permissions"), permissionIds, userId);
    co_return co_await std::move(writing);
}

QCoro::Task<StoreUserDetail> StoreUsersRepositoryImpl::grantStoreUserPermissions(QStringList permissionIds,
                                                                                 QString userId) {
    auto writing = writePermissions(false, userPath(kDirect, userId, "/direct/grant"), permissionIds, userId);
    co_return co_await std::move(writing);
}

QCoro::Task<StoreUserDetail> StoreUsersRepositoryImpl::revokeStoreUserPermissions(QStringList permissionIds,
                                                                                  QString userId) {
    auto writing = writePermissions(false, userPath(kDirect, userId, "/direct/revoke"), permissionIds, userId);
    co_return co_await std::move(writing);
}

QCoro::Task<QList<StoreUserRole>> StoreUsersRepositoryImpl::getStoreUserRoles(QString userId) {
    auto call = api_->get(userPath(kRoleUsers, userId));
    const auto response = co_await std::move(call);
    co_return readList<StoreUserRole>(response, storeUserRoleFromJson);
}

// Grant and revoke differ only in the path they pass in. The returned roles are those listed in
// the answer to the write, with no second read as in writePermissions.
QCoro::Task<QList<StoreUserRole>> StoreUsersRepositoryImpl::writeRoles(QString path, QStringList roleIds) {
    auto call = api_->post(path, {.data = JsonValue(Json{{"role_ids", idList(roleIds)}})});
    const auto response = co_await std::move(call);
    co_return readList<StoreUserRole>(response, storeUserRoleFromJson);
}

QCoro::Task<QList<StoreUserRole>> StoreUsersRepositoryImpl::grantStoreUserRoles(QStringList roleIds, QString userId) {
    auto writing = writeRoles(userPath(kRoleUsers, userId, "/grant"), roleIds);
    co_return co_await std::move(writing);
}

QCoro::Task<QList<StoreUserRole>> StoreUsersRepositoryImpl::revokeStoreUserRoles(QStringList roleIds, QString userId) {
    auto writing = writeRoles(userPath(kRoleUsers, userId, "/revoke"), roleIds);
    co_return co_await std::move(writing);
}

// Uses the same path as getStoreUserRoles with DELETE in place of GET, and reads the answer as a
// role list too.
QCoro::Task<QList<StoreUserRole>> StoreUsersRepositoryImpl::revokeAllStoreUserRoles(QString userId) {
    auto call = api_->del(userPath(kRoleUsers, userId));
    const auto response = co_await std::move(call);
    co_return readList<StoreUserRole>(response, storeUserRoleFromJson);
}

QCoro::Task<QList<StoreUserPermission>> StoreUsersRepositoryImpl::getStoreUserDirectPermissions(QString userId) {
    auto call = api_->get(userPath(kDirect, userId, "/direct"));
    const auto response = co_await std::move(call);
    co_return readList<StoreUserPermission>(response, storeUserPermissionFromJson);
}

// An answer without data throws, but an object without a "roles" array gives an empty catalogue.
QCoro::Task<RolePermissionCatalog> StoreUsersRepositoryImpl::getRolePermissionCatalog() {
    auto call = api_->get(QStringLiteral("users/meta"));
    const auto response = co_await std::move(call);
    co_return requireRecord<RolePermissionCatalog>(response, rolePermissionCatalogFromJson);
}

} // namespace store_users
