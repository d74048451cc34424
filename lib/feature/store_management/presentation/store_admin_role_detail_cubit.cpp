/*
 * Loads one store role with its permissions and runs the three changes on it: assigning
 * permissions, editing and deleting. Each change copies the loaded data, emits ActionLoading with
 * that copy, awaits the repository and ends in ActionSuccess or ActionError, so the role can stay
 * on screen throughout. A load has to succeed first, because the changes return without emitting
 * when the state carries no role. Permissions are regrouped whenever they are read again, which
 * keeps the groups in step with them.
 */
#include "feature/store_management/presentation/store_admin_role_detail_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/when_all.h"
#include "core/utils/permission_grouping.h"

namespace store_management {

const StoreAdminRoleDetailData *roleDataOf(const StoreAdminRoleDetailState &state) {
    // The explicit return type is needed: std::visit wants one type from all alternatives, and the
    // second branch alone would deduce nullptr_t. A state joins the loaded family just by having a
    // data member.
    return std::visit(
        [](const auto &s) -> const StoreAdminRoleDetailData * {
            if constexpr (requires { s.data; }) return &s.data;
            else return nullptr;
        },
        state);
}

std::optional<StoreAdminRoleDetailData> StoreAdminRoleDetailCubit::requireLoaded() const {
    // Copied, because the pointer reaches into the current state and the next emit replaces that.
    // A failed action still carries its data, so it can be tried again without a new load.
    if (const auto *data = roleDataOf(state())) return *data;
    return std::nullopt;
}

QCoro::Task<> StoreAdminRoleDetailCubit::load(QString roleId, QString storeId) {
    auto self = keepAlive();
    emit(StoreAdminRoleDetailLoading{});
    try {
        // Both requests are under way before either is awaited; a failure of either one leads to
        // the error state.
        auto both = whenAll(repository_->getStoreRole(storeId, roleId), repository_->getStoreRolePermissions(storeId, roleId));
        auto [role, permissions] = co_await std::move(both);
        // Grouped before the next line moves permissions away.
        auto groups = buildPermissionGroups(permissions);
        emit(StoreAdminRoleDetailLoaded{{std::move(role), std::move(permissions), std::move(groups)}});
    } catch (const std::exception &e) {
        emit(StoreAdminRoleDetailError{errorMessage(e)});
    }
}

QCoro::Task<> StoreAdminRoleDetailCubit::assignPermissions(QString storeId, QString roleId, QStringList ids) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    // Only object ids can be stored; anything else would be refused as a whole set.
    const QStringList kept = permission_grouping::assignableIds(ids);
    emit(StoreAdminRoleDetailActionLoading{*before});
    try {
        auto setting = repository_->setRolePermissions(storeId, roleId, kept);
        co_await std::move(setting);
        auto reading = repository_->getStoreRolePermissions(storeId, roleId);
        auto permissions = co_await std::move(reading);
        auto groups = buildPermissionGroups(permissions);
        emit(StoreAdminRoleDetailActionSuccess{{before->role, std::move(permissions), std::move(groups)},
                                               QStringLiteral("roles.detail.success.permissions_assigned")});
    } catch (const std::exception &e) {
        emit(StoreAdminRoleDetailActionError{*before, errorMessage(e)});
    }
}

QCoro::Task<> StoreAdminRoleDetailCubit::updateRole(QString storeId, QString roleId, QString name,
                                                    std::optional<QString> code, std::optional<QString> description,
                                                    QString status) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(StoreAdminRoleDetailActionLoading{*before});
    try {
        // The repository wants code and description before name; those two share a type, so
        // swapping them would still compile.
        auto updating = repository_->updateStoreRole(storeId, roleId, code, description, name, status);
        auto role = co_await std::move(updating);
        auto reading = repository_->getStoreRolePermissions(storeId, roleId);
        auto permissions = co_await std::move(reading);
        auto groups = buildPermissionGroups(permissions);
        emit(StoreAdminRoleDetailActionSuccess{{std::move(role), std::move(permissions), std::move(groups)},
                                               QStringLiteral("roles.detail.success.updated")});
    } catch (const std::exception &e) {
        emit(StoreAdminRoleDetailActionError{*before, errorMessage(e)});
    }
}

QCoro::Task<> StoreAdminRoleDetailCubit::deleteRole(QString storeId, QString roleId) {
    auto self = keepAlive();
    const auto before = requireLoaded();
    if (!before) co_return;
    emit(StoreAdminRoleDetailActionLoading{*before});
    try {
        auto deleting = repository_->deleteStoreRole(storeId, roleId);
        co_await std::move(deleting);
        // The page compares this key to recognise a deletion, so both places must change together.
        emit(StoreAdminRoleDetailActionSuccess{*before, QStringLiteral("roles.detail.delete.success")});
    } catch (const std::exception &e) {
        emit(StoreAdminRoleDetailActionError{*before, errorMessage(e)});
    }
}

} // namespace store_management
