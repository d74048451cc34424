/*
 * Loads one staff member and carries out the changes made to that record, publishing every step as
 * a state. load() gathers the data through loadPayload(). A change first takes a snapshot with
 * requireLoaded(), emits a busy state holding it, calls the repository, and ends in ActionSuccess
 * or ActionError, again with data so the screen has something to show. Without loaded data a
 * change returns silently, so load() has to succeed first. Role changes use the RolesUpdating
 * state, and while it lasts requireLoaded() turns further changes away.
 */
#include "feature/store_users/presentation/store_user_detail_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/state/when_all.h"

#include <QDebug>
#include <QSet>

namespace store_users {

namespace {

QSet<QString> roleIdsOf(const QList<StoreUserRole> &roles) {
    QSet<QString> ids;
    for (const auto &role : roles) ids.insert(role.id);
    return ids;
}

// Replaces the record and the direct permissions together with the groups derived from them, so
// the three stay in step. Both role lists are left as they were. The groups must be built before
// direct is moved from.
StoreUserDetailData withDirect(StoreUserDetailData data, StoreUserDetail detail, QList<StoreUserPermission> direct) {
    data.detail = std::move(detail);
    data.permissionGroups = StoreUserDetailCubit::buildPermissionGroups(direct);
    data.directPermissions = std::move(direct);
    return data;
}

} // namespace

// Returns a pointer into the given state, valid only while that state exists and is not replaced;
// copy the data before emitting. Initial, Loading and Error carry none and give null.
const StoreUserDetailData *detailDataOf(const StoreUserDetailState &state) {
    return std::visit(
        [](const auto &s) -> const StoreUserDetailData * {
            // Decided at compile time for each state type: having a member called data is enough,
            // so a new state with data needs no change here.
            if constexpr (requires { s.data; }) return &s.data;
            else return nullptr;
        },
        state);
}

// Gives a copy, so the snapshot survives the emits that follow. It is empty when the state has no
// data or a role update is running. ActionLoading does have data and is let through.
std::optional<StoreUserDetailData> StoreUserDetailCubit::requireLoaded() const {
    if (std::holds_alternative<StoreUserDetailRolesUpdating>(state())) return std::nullopt;
    if (const auto *data = detailDataOf(state())) return *data;
    return std::nullopt;
}

QCoro::Task<QList<StoreRoleWithPermissions>> StoreUserDetailCubit::loadAllRoles(std::shared_ptr<roles::RolesRepository> roles) {
    QList<StoreRoleWithPermissions> out;
    // With a reported total of 450 the pages bring 200, 200 and 50 roles, and the loop ends after
    // page 3. A total below 1 is ignored, and reading goes on to an empty page. The cap of 50
    // pages ends the loop even if neither happens.
    for (int page = 1; page <= 50; ++page) {
        auto listing = roles->listRoles(200, page);
        const auto result = co_await std::move(listing);
        // The last field stays empty here, while roles from the catalog in loadAvailableRoles()
        // are passed on as they came.
        for (const auto &role : result.data) out.append({role.id, role.name, role.code, role.description, {}});
        if (result.total >= 1 && out.size() >= result.total) break;
        if (result.data.isEmpty()) break;
    }
    co_return out;
}

// Tries the paged role list first, then the permission catalog, and finally gives an empty list.
// Because standard exceptions from both are swallowed, a missing role list does not make
// loadPayload() fail.
QCoro::Task<QList<StoreRoleWithPermissions>> StoreUserDetailCubit::loadAvailableRoles() {
    try {
        auto gathering = loadAllRoles(roles_);
        co_return co_await std::move(gathering);
    } catch (const std::exception &) {
    }
    // The second attempt stands after the first handler and not inside it, because C++ does not
    // allow co_await in a catch block.
    try {
        auto reading = users_->getRolePermissionCatalog();
        const auto catalog = co_await std::move(reading);
        co_return catalog.roles;
    } catch (const std::exception &) {
    }
    co_return {};
}

// The three reads about the user are requested before anything is awaited, then awaited together.
// Nothing is caught here, so a failure goes to the caller. The grantable roles come afterwards and
// are not requested if the user could not be read.
QCoro::Task<StoreUserDetailData> StoreUserDetailCubit::loadPayload(QString userId) {
    auto detail = users_->getStoreUserDetail(userId);
    auto direct = users_->getStoreUserDirectPermissions(userId);
    auto granted = users_->getStoreUserRoles(userId);
    auto gathering = whenAll(std::move(detail), std::move(direct), std::move(granted));
    auto [record, directPermissions, roles] = co_await std::move(gathering);
    auto available = loadAvailableRoles();
    auto availableRoles = co_await std::move(available);
    StoreUserDetailData data;
    data.roles = std::move(roles);
    data.availableRoles = std::move(availableRoles);
    co_return withDirect(std::move(data), std::move(record), std::move(directPermissions));
}

// Works from any state, unlike the changes below. Loading and Error carry no data, so the earlier
// record leaves the state at once, and after a failure changes are ignored until a later load
// succeeds.
QCoro::Task<> StoreUserDetailCubit::load(QString userId) {
    // Holds the cubit for as long as the coroutine runs, since its owner may let go of it during
    // an await. The other changes do the same.
    auto self = keepAlive();
    emit(StoreUserDetailLoading{});
    try {
        auto reading = loadPayload(userId);
        auto data = co_await std::move(reading);
        emit(StoreUserDetailLoaded{std::move(data)});
    } catch (const std::exception &e) {
        emit(StoreUserDetailError{errorMessage(e)});
    }
}

QCoro::Task<> StoreUserDetailCubit::updateUser(QString userId, QString firstName, QString lastName,
                                               std::optional<QString> phone) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(StoreUserDetailActionLoading{*before});
    try {
        auto updating = users_->updateStoreUser(userId, std::nullopt, firstName, lastName, phone);
        co_await std::move(updating);
        // Reads everything again, role lists included, so the success state shows what the server
        // stored and not what was typed.
        auto reading = loadPayload(userId);
        auto data = co_await std::move(reading);
        emit(StoreUserDetailActionSuccess{std::move(data), QStringLiteral("User updated successfully.")});
    } catch (const std::exception &e) {
        emit(StoreUserDetailActionError{*before, errorMessage(e)});
    }
}

// The status call returns the new record, so only the direct permissions are read again. The role
// lists are carried over.
QCoro::Task<> StoreUserDetailCubit::changeStatus(QString userId, QString status, std::optional<QString> reason) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(StoreUserDetailActionLoading{*before});
    try {
        auto changing = users_->changeStoreUserStatus(userId, status, reason);
        auto detail = co_await std::move(changing);
        auto reading = users_->getStoreUserDirectPermissions(userId);
        auto direct = co_await std::move(reading);
        // Other calls may have changed the state during the awaits, so its current data is
        // preferred. The snapshot serves when the state has none, for example when a load() has
        // just begun.
        auto data = detailDataOf(state()) ? *detailDataOf(state()) : *before;
        emit(StoreUserDetailActionSuccess{withDirect(std::move(data), std::move(detail), std::move(direct)),
                                               QStringLiteral("Status changed successfully.")});
    } catch (const std::exception &e) {
        emit(StoreUserDetailActionError{*before, errorMessage(e)});
    }
}

QCoro::Task<> StoreUserDetailCubit::resetPassword(QString userId, QString newPassword, bool mustChangePassword) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(StoreUserDetailActionLoading{*before});
    try {
        auto resetting = users_->resetStoreUserPassword(userId, newPassword, mustChangePassword);
        co_await std::move(resetting);
        // Nothing is read again: the success state carries the snapshot taken before the call.
        emit(StoreUserDetailActionSuccess{*before, QStringLiteral("Password reset successfully.")});
    } catch (const std::exception &e) {
        emit(StoreUserDetailActionError{*before, errorMessage(e)});
    }
}

QCoro::Task<> StoreUserDetailCubit::deleteUser(QString userId) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(StoreUserDetailActionLoading{*before});
    try {
        auto deleting = users_->deleteStoreUser(userId);
        co_await std::move(deleting);
        // The data still describes the deleted user. Only the state type and the message tell that
        // the record is gone.
        emit(StoreUserDetailActionSuccess{*before, QStringLiteral("User deleted successfully.")});
    } catch (const std::exception &e) {
        emit(StoreUserDetailActionError{*before, errorMessage(e)});
    }
}

QCoro::Task<StoreUserDetail> StoreUserDetailCubit::effectiveDetail(QString userId, StoreUserDetail before) {
    // The effective rights are the server's sum of the roles and the direct grants: read again
    // after the roles move. A failed read leaves the change made and the figures as they were.
    try {
        auto reading = users_->getStoreUserDetail(std::move(userId));
        co_return co_await std::move(reading);
    } catch (const AppException &e) {
        qWarning().noquote() << "[StoreUserDetailCubit] effective rights not read again:" << errorMessage(e);
    }
    co_return before;
}

// Shared by grantRoles() and revokeRoles(). It cuts the list down to ids that would change
// something, and if none are left it returns without an emit or a request.
QCoro::Task<> StoreUserDetailCubit::roleChange(QString userId, QStringList roleIds, bool grant) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    const auto granted = roleIdsOf(before->roles);
    QStringList request;
    for (const auto &id : roleIds) {
        const QString trimmed = id.trimmed();
        // Comparing with grant serves both directions: granting skips roles already held, revoking
        // skips roles not held. With a and b held, the ids " b ", "c", "c" become just c for a
        // grant and just b for a revoke.
        if (trimmed.isEmpty() || granted.contains(trimmed) == grant || request.contains(trimmed)) continue;
        request << trimmed;
    }
    if (request.isEmpty()) co_return;
    // Carries the cleaned ids, so the screen can mark exactly the roles in progress.
    emit(StoreUserDetailRolesUpdating{*before, request});
    try {
        auto changing = grant ? users_->grantStoreUserRoles(request, userId) : users_->revokeStoreUserRoles(request, userId);
        auto roles = co_await std::move(changing);
        auto rereading = effectiveDetail(userId, before->detail);
        auto detail = co_await std::move(rereading);
        auto data = *detailDataOf(state());
        data.detail = std::move(detail);
        // The list comes from the server's reply and is not worked out from the request.
        data.roles = std::move(roles);
        emit(StoreUserDetailActionSuccess{std::move(data), grant ? QStringLiteral("Roles granted.")
                                                                      : QStringLiteral("Roles revoked.")});
    } catch (const std::exception &e) {
        auto data = *detailDataOf(state());
        data.detail = before->detail;
        emit(StoreUserDetailActionError{std::move(data), errorMessage(e)});
    }
}

// No keepAlive() is needed in this wrapper: roleChange() takes its own, and nothing of the cubit
// is touched after the await.
QCoro::Task<> StoreUserDetailCubit::grantRoles(QString userId, QStringList roleIds) {
    auto changing = roleChange(std::move(userId), std::move(roleIds), true);
    co_await std::move(changing);
}

QCoro::Task<> StoreUserDetailCubit::revokeRoles(QString userId, QStringList roleIds) {
    auto changing = roleChange(std::move(userId), std::move(roleIds), false);
    co_await std::move(changing);
}

// Uses the repository's own call for the whole set, so no ids are sent. They are collected only
// for the RolesUpdating state. A user without roles causes no emit and no request.
QCoro::Task<> StoreUserDetailCubit::revokeAllRoles(QString userId) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before || before->roles.isEmpty()) co_return;
    QStringList all;
    for (const auto &role : before->roles) all << role.id;
    emit(StoreUserDetailRolesUpdating{*before, all});
    try {
        auto revoking = users_->revokeAllStoreUserRoles(userId);
        auto roles = co_await std::move(revoking);
        auto rereading = effectiveDetail(userId, before->detail);
        auto detail = co_await std::move(rereading);
        auto data = *detailDataOf(state());
        data.detail = std::move(detail);
        data.roles = std::move(roles);
        emit(StoreUserDetailActionSuccess{std::move(data), QStringLiteral("All roles revoked.")});
    } catch (const std::exception &e) {
        auto data = *detailDataOf(state());
        data.detail = before->detail;
        emit(StoreUserDetailActionError{std::move(data), errorMessage(e)});
    }
}

// kind: 0 grant, 1 revoke, 2 the whole set.
QCoro::Task<> StoreUserDetailCubit::permissionChange(QString userId, QStringList permissionIds, int kind) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    // Only a full assignment is filtered; grants and revokes send the ids as given. An empty list
    // is not stopped here, so an empty set is sent as well.
    if (kind == 2) permissionIds = permission_grouping::assignableIds(permissionIds);
    emit(StoreUserDetailActionLoading{*before});
    try {
        // Any kind other than 0 or 1 would end in the assign call, but kind also indexes messages
        // below, so it must stay within 0 to 2.
        auto writing = kind == 0   ? users_->grantStoreUserPermissions(permissionIds, userId)
                       : kind == 1 ? users_->revokeStoreUserPermissions(permissionIds, userId)
                                   : users_->assignStoreUserPermissions(permissionIds, userId);
        auto detail = co_await std::move(writing);
        auto reading = users_->getStoreUserDirectPermissions(userId);
        auto direct = co_await std::move(reading);
        auto data = detailDataOf(state()) ? *detailDataOf(state()) : *before;
        // The order must match the kind numbers.
        static const QString messages[] = {QStringLiteral("Permission granted."), QStringLiteral("Permission revoked."),
                                           QStringLiteral("Permissions updated successfully.")};
        emit(StoreUserDetailActionSuccess{withDirect(std::move(data), std::move(detail), std::move(direct)),
                                               messages[kind]});
    } catch (const std::exception &e) {
        emit(StoreUserDetailActionError{*before, errorMessage(e)});
    }
}

// This wrapper and the two below differ only in the kind they pass on.
QCoro::Task<> StoreUserDetailCubit::grantPermissions(QString userId, QStringList permissionIds) {
    auto changing = permissionChange(std::move(userId), std::move(permissionIds), 0);
    co_await std::move(changing);
}

QCoro::Task<> StoreUserDetailCubit::revokePermissions(QString userId, QStringList permissionIds) {
    auto changing = permissionChange(std::move(userId), std::move(permissionIds), 1);
    co_await std::move(changing);
}

QCoro::Task<> StoreUserDetailCubit::assignPermissions(QString userId, QStringList permissionIds) {
    auto changing = permissionChange(std::move(userId), std::move(permissionIds), 2);
    co_await std::move(changing);
}

} // namespace store_users
