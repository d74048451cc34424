/*
 * Declares the states of the staff detail screen and the cubit that moves between them. The states
 * form a variant: Initial, Loading and Error stand without a record, while the other five carry a
 * full StoreUserDetailData, so a screen can keep drawing it during and after a change. The cubit
 * starts in Initial, and its change methods do nothing until load() has brought data. Both
 * repositories are shared with the cubit, and results are reported through states and not through
 * return values.
 */
#pragma once

#include "core/state/cubit.h"
#include "core/utils/permission_grouping.h"
#include "feature/roles/domain/roles_repository.h"
#include "feature/store_users/domain/store_users_repository.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace store_users {

using StoreUserPermissionResourceGroup = permission_grouping::ResourceGroup<StoreUserPermission>;

// What every state with data carries.
struct StoreUserDetailData {
    StoreUserDetail detail;
    QList<StoreUserPermission> directPermissions;
    // Derived from directPermissions by buildPermissionGroups(). Change both together, or the
    // grouped view will disagree with the list.
    QList<StoreUserPermissionResourceGroup> permissionGroups;
    QList<StoreUserRole> roles;
    // Empty when neither source of roles could be read, so an empty list does not prove that the
    // store has no roles.
    QList<StoreRoleWithPermissions> availableRoles;
    bool operator==(const StoreUserDetailData &) const = default;
};

struct StoreUserDetailInitial {
    bool operator==(const StoreUserDetailInitial &) const = default;
};
struct StoreUserDetailLoading {
    bool operator==(const StoreUserDetailLoading &) const = default;
};
// Emitted only when load() fails. A failed change gives StoreUserDetailActionError, which keeps
// the data.
struct StoreUserDetailError {
    QString message;
    bool operator==(const StoreUserDetailError &) const = default;
};
// detailDataOf() finds the states with a record by the member name data. Under another name the
// state would still compile but count as having none.
struct StoreUserDetailLoaded {
    StoreUserDetailData data;
    bool operator==(const StoreUserDetailLoaded &) const = default;
};
// The data is the snapshot from before the change, not a preview of its result.
struct StoreUserDetailActionLoading {
    StoreUserDetailData data;
    bool operator==(const StoreUserDetailActionLoading &) const = default;
};
struct StoreUserDetailActionSuccess {
    StoreUserDetailData data;
    QString message;
    bool operator==(const StoreUserDetailActionSuccess &) const = default;
};
struct StoreUserDetailActionError {
    StoreUserDetailData data;
    QString message;
    bool operator==(const StoreUserDetailActionError &) const = default;
};
// The ids are those really being changed: trimmed, without duplicates, and without roles that
// already are as requested. While this state lasts, requireLoaded() refuses every other change.
struct StoreUserDetailRolesUpdating {
    StoreUserDetailData data;
    QStringList updatingRoleIds;
    bool operator==(const StoreUserDetailRolesUpdating &) const = default;
};
using StoreUserDetailState =
    std::variant<StoreUserDetailInitial, StoreUserDetailLoading, StoreUserDetailError, StoreUserDetailLoaded,
                 StoreUserDetailActionLoading, StoreUserDetailActionSuccess, StoreUserDetailActionError,
                 StoreUserDetailRolesUpdating>;

// The data of any state that has it, the roles update included.
const StoreUserDetailData *detailDataOf(const StoreUserDetailState &state);

// One staff member: the record with its effective permissions, the direct overrides, the
// granted roles and the roles that can be granted; and every change of the detail screen.
// Every emit is announced, so the same message twice is shown twice.
class StoreUserDetailCubit final : public Cubit<StoreUserDetailState> {
public:
    StoreUserDetailCubit(std::shared_ptr<StoreUsersRepository> users, std::shared_ptr<roles::RolesRepository> roles)
        : Cubit(StoreUserDetailInitial{}, Delivery::everyEmit), users_(std::move(users)), roles_(std::move(roles)) {}

    QCoro::Task<> load(QString userId);
    QCoro::Task<> updateUser(QString userId, QString firstName, QString lastName, std::optional<QString> phone);
    QCoro::Task<> changeStatus(QString userId, QString status, std::optional<QString> reason);
    QCoro::Task<> resetPassword(QString userId, QString newPassword, bool mustChangePassword);
    QCoro::Task<> deleteUser(QString userId);
    QCoro::Task<> grantRoles(QString userId, QStringList roleIds);
    QCoro::Task<> revokeRoles(QString userId, QStringList roleIds);
    QCoro::Task<> revokeAllRoles(QString userId);
    QCoro::Task<> grantPermissions(QString userId, QStringList permissionIds);
    QCoro::Task<> revokePermissions(QString userId, QStringList permissionIds);
    QCoro::Task<> assignPermissions(QString userId, QStringList permissionIds);

    // Static and public because a free helper in the source file calls it whenever the direct
    // permissions are replaced.
    static QList<StoreUserPermissionResourceGroup> buildPermissionGroups(const QList<StoreUserPermission> &permissions) {
        return permission_grouping::groupByResource(permissions);
    }

    // Every role of the store, 200 a page: stops once the reported total is reached, at an
    // empty page, or after page 50.
    static QCoro::Task<QList<StoreRoleWithPermissions>> loadAllRoles(std::shared_ptr<roles::RolesRepository> roles);

private:
    QCoro::Task<StoreUserDetailData> loadPayload(QString userId);
    QCoro::Task<QList<StoreRoleWithPermissions>> loadAvailableRoles();
    // Empty means the calling method must return without emitting anything.
    std::optional<StoreUserDetailData> requireLoaded() const;
    QCoro::Task<> roleChange(QString userId, QStringList roleIds, bool grant);
    // before is the record to fall back on when the new read fails with an AppException.
    QCoro::Task<StoreUserDetail> effectiveDetail(QString userId, StoreUserDetail before);
    // kind picks both the repository call and the success message, so a new value needs an entry
    // in each.
    QCoro::Task<> permissionChange(QString userId, QStringList permissionIds, int kind);

    std::shared_ptr<StoreUsersRepository> users_;
    std::shared_ptr<roles::RolesRepository> roles_;
};

} // namespace store_users
