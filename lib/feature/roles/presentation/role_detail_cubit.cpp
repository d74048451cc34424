/*
 * Drives the role detail state: loads a role with its permissions, then runs update, delete and
 * assign on top of the loaded data. Those three actions do nothing until a state carrying data
 * exists. They copy that data first, emit a loading state with it, and finish in success or in an
 * error that carries the same copy, so the details remain available throughout.
 */
#include "feature/roles/presentation/role_detail_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/when_all.h"

namespace roles {

const RoleDetailData *dataOf(const RoleDetailState &state) {
    return std::visit(
        [](const auto &s) -> const RoleDetailData * {
            // Picks out the states with a `data` member at compile time, so a new state that has
            // one is covered without a change here. The pointer leads into `state` and ends with
            // it.
            if constexpr (requires { s.data; }) return &s.data;
            else return nullptr;
        },
        state);
}

// Returns a copy, since the emits that follow replace the state dataOf points into.
std::optional<RoleDetailData> RoleDetailCubit::requireLoaded() const {
    if (const auto *data = dataOf(state())) return *data;
    return std::nullopt;
}

QCoro::Task<> RoleDetailCubit::load(QString roleId) {
    // Held in the coroutine frame until the end, across the waits, because the code after them
    // still uses the repository and emits.
    auto self = keepAlive();
    emit(RoleDetailLoading{});
    try {
        // Both reads are joined, so a loaded state has role and permissions together; an exception
        // leads to RoleDetailError with no partial data.
        auto both = whenAll(repository_->getRole(roleId), repository_->getRolePermissions(roleId));
        auto [role, permissions] = co_await std::move(both);
        // Groups must be built before the next line moves `permissions` away.
        auto groups = buildPermissionGroups(permissions);
        emit(RoleDetailLoaded{{std::move(role), std::move(permissions), std::move(groups)}});
    } catch (const std::exception &e) {
        emit(RoleDetailError{errorMessage(e)});
    }
}

QCoro::Task<> RoleDetailCubit::updateRole(QString roleId, std::optional<QString> code,
                                          std::optional<QString> description, std::optional<QString> name,
                                          std::optional<QString> status) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(RoleDetailActionLoading{*before});
    try {
        auto updating = repository_->updateRole(roleId, code, description, name, status);
        auto role = co_await std::move(updating);
        // Read after the update has answered, since that answer brings the role without its
        // permissions.
        auto reading = repository_->getRolePermissions(roleId);
        auto permissions = co_await std::move(reading);
        auto groups = buildPermissionGroups(permissions);
        emit(RoleDetailActionSuccess{{std::move(role), std::move(permissions), std::move(groups)},
                                     QStringLiteral("roles.detail.success.updated")});
    } catch (const std::exception &e) {
        emit(RoleDetailActionError{*before, errorMessage(e)});
    }
}

QCoro::Task<> RoleDetailCubit::deleteRole(QString roleId) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(RoleDetailActionLoading{*before});
    try {
        auto deleting = repository_->deleteRole(roleId);
        co_await std::move(deleting);
        // Carries the data from before the deletion, as there is nothing left to read back.
        emit(RoleDetailActionSuccess{*before, QStringLiteral("roles.detail.delete.success")});
    } catch (const std::exception &e) {
        emit(RoleDetailActionError{*before, errorMessage(e)});
    }
}

QCoro::Task<> RoleDetailCubit::assignPermissions(QString roleId, QStringList permissionIds) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    // Ids are filtered before the request, and `kept` is what gets sent, so it can be shorter than
    // the caller's list.
    const QStringList kept = permission_grouping::assignableIds(permissionIds);
    emit(RoleDetailActionLoading{*before});
    try {
        auto assigning = repository_->assignRolePermissions(roleId, kept);
        auto permissions = co_await std::move(assigning);
        auto groups = buildPermissionGroups(permissions);
        // The role is reused from the earlier copy because this call answers with permissions
        // alone; the groups are rebuilt from that answer, not from `kept`.
        emit(RoleDetailActionSuccess{{before->role, std::move(permissions), std::move(groups)},
                                     QStringLiteral("roles.detail.success.permissions_assigned")});
    } catch (const std::exception &e) {
        emit(RoleDetailActionError{*before, errorMessage(e)});
    }
}

} // namespace roles
