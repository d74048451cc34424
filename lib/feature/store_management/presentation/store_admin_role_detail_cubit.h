/*
 * Defines the states of one role's detail view and the cubit that moves between them. A load goes
 * from Loading to Loaded or Error; an action goes from ActionLoading to ActionSuccess or
 * ActionError and carries the role along in each, so a view can keep drawing it. Initial, Loading
 * and Error hold no role, and actions started in them do nothing.
 */
#pragma once

#include "core/state/cubit.h"
#include "feature/store_management/domain/store_management_repository.h"
#include "feature/store_management/presentation/store_admin_permission_catalog.h"

#include <memory>
#include <optional>
#include <variant>

namespace store_management {

// The role with its permissions, as every state of the loaded family carries it.
struct StoreAdminRoleDetailData {
    // The states are filled by position as role, permissions, groups, so the member order matters
    // to the code that builds them.
    AdminStoreRole role;
    QList<StorePermissionItem> permissions;
    // Derived from permissions by buildPermissionGroups; whoever replaces the one has to rebuild
    // the other.
    QList<AdminRolePermissionResourceGroup> groups;
    bool operator==(const StoreAdminRoleDetailData &) const = default;
};

struct StoreAdminRoleDetailInitial {
    bool operator==(const StoreAdminRoleDetailInitial &) const = default;
};
struct StoreAdminRoleDetailLoading {
    bool operator==(const StoreAdminRoleDetailLoading &) const = default;
};
struct StoreAdminRoleDetailLoaded {
    StoreAdminRoleDetailData data;
    bool operator==(const StoreAdminRoleDetailLoaded &) const = default;
};
// Carries no role, so after a failed load the actions stay without effect until a load succeeds.
struct StoreAdminRoleDetailError {
    QString message;
    bool operator==(const StoreAdminRoleDetailError &) const = default;
};
struct StoreAdminRoleDetailActionLoading {
    StoreAdminRoleDetailData data;
    bool operator==(const StoreAdminRoleDetailActionLoading &) const = default;
};
struct StoreAdminRoleDetailActionSuccess {
    StoreAdminRoleDetailData data;
    QString message;  // a translation key
    bool operator==(const StoreAdminRoleDetailActionSuccess &) const = default;
};
struct StoreAdminRoleDetailActionError {
    StoreAdminRoleDetailData data;
    // What errorMessage makes of the exception, where the success state holds a fixed key.
    QString message;
    bool operator==(const StoreAdminRoleDetailActionError &) const = default;
};
using StoreAdminRoleDetailState =
    std::variant<StoreAdminRoleDetailInitial, StoreAdminRoleDetailLoading, StoreAdminRoleDetailLoaded,
                 StoreAdminRoleDetailError, StoreAdminRoleDetailActionLoading, StoreAdminRoleDetailActionSuccess,
                 StoreAdminRoleDetailActionError>;

// The role, permissions and groups of a state of the loaded family, else null.
const StoreAdminRoleDetailData *roleDataOf(const StoreAdminRoleDetailState &state);

// One role of one store. Every outcome is announced, also the same one twice.
class StoreAdminRoleDetailCubit final : public Cubit<StoreAdminRoleDetailState> {
public:
    explicit StoreAdminRoleDetailCubit(std::shared_ptr<StoreManagementRepository> repository)
        : Cubit(StoreAdminRoleDetailInitial{}, Delivery::everyEmit), repository_(std::move(repository)) {}

    // Takes the role before the store, the reverse of the three actions; both are QString, so a
    // mix-up would compile.
    QCoro::Task<> load(QString roleId, QString storeId);
    QCoro::Task<> assignPermissions(QString storeId, QString roleId, QStringList ids);
    QCoro::Task<> updateRole(QString storeId, QString roleId, QString name, std::optional<QString> code,
                             std::optional<QString> description, QString status);
    QCoro::Task<> deleteRole(QString storeId, QString roleId);

    static QList<AdminRolePermissionResourceGroup> buildPermissionGroups(const QList<StorePermissionItem> &items) {
        // The qualified name reaches the free function; unqualified, the call would find this
        // member and recurse. The list is passed by value, so the caller's own stays intact and
        // can be moved afterwards.
        return store_management::buildPermissionGroups(items);
    }

private:
    std::optional<StoreAdminRoleDetailData> requireLoaded() const;

    std::shared_ptr<StoreManagementRepository> repository_;
};

} // namespace store_management
