/*
 * Models the screen of one role as a variant of states and declares the coroutines that load,
 * change and delete that role. Loaded and the three Action states carry a full RoleDetailData, so
 * the view can keep showing the role while an action runs or after it has failed; Initial, Loading
 * and Error carry none. Readers go through dataOf() and check for null instead of testing each
 * state.
 */
#pragma once

#include "core/state/cubit.h"
#include "core/utils/permission_grouping.h"
#include "feature/roles/domain/roles_repository.h"

#include <memory>
#include <optional>
#include <variant>

namespace roles {

using RolePermissionResourceGroup = permission_grouping::ResourceGroup<Permission>;

// The role with its permissions, as every state with data carries it.
struct RoleDetailData {
    Role role;
    QList<Permission> permissions;
    // Has the type buildPermissionGroups() returns; changing permissions without rebuilding this
    // leaves the two lists out of step.
    QList<RolePermissionResourceGroup> groups;
    bool operator==(const RoleDetailData &) const = default;
};

struct RoleDetailInitial {
    bool operator==(const RoleDetailInitial &) const = default;
};
struct RoleDetailLoading {
    bool operator==(const RoleDetailLoading &) const = default;
};
struct RoleDetailLoaded {
    RoleDetailData data;
    bool operator==(const RoleDetailLoaded &) const = default;
};
struct RoleDetailError {
    QString message;
    bool operator==(const RoleDetailError &) const = default;
};
struct RoleDetailActionLoading {
    RoleDetailData data;
    bool operator==(const RoleDetailActionLoading &) const = default;
};
struct RoleDetailActionSuccess {
    RoleDetailData data;
    // The page also looks for "delete" in this key to recognise a deletion, so keys of other
    // actions must not contain that word.
    QString messageKey;
    bool operator==(const RoleDetailActionSuccess &) const = default;
};
struct RoleDetailActionError {
    RoleDetailData data;
    QString message;
    bool operator==(const RoleDetailActionError &) const = default;
};
using RoleDetailState = std::variant<RoleDetailInitial, RoleDetailLoading, RoleDetailLoaded, RoleDetailError,
                                     RoleDetailActionLoading, RoleDetailActionSuccess, RoleDetailActionError>;

// The data of the state, in every state that has it.
const RoleDetailData *dataOf(const RoleDetailState &state);

// Every outcome is announced, also the same one twice.
class RoleDetailCubit final : public Cubit<RoleDetailState> {
public:
    // Starts without data; nothing is fetched until load() is called.
    explicit RoleDetailCubit(std::shared_ptr<RolesRepository> repository)
        : Cubit(RoleDetailInitial{}, Delivery::everyEmit), repository_(std::move(repository)) {}

    QCoro::Task<> load(QString roleId);
    // Four neighbouring parameters share one type, so the compiler won't notice a swap: the order
    // is code, description, name, status.
    QCoro::Task<> updateRole(QString roleId, std::optional<QString> code, std::optional<QString> description,
                             std::optional<QString> name, std::optional<QString> status);
    QCoro::Task<> deleteRole(QString roleId);
    QCoro::Task<> assignPermissions(QString roleId, QStringList permissionIds);

    static QList<RolePermissionResourceGroup> buildPermissionGroups(const QList<Permission> &permissions) {
        return permission_grouping::groupByResource(permissions);
    }

private:
    // Returns a copy, which stays valid when a later emit replaces the state.
    std::optional<RoleDetailData> requireLoaded() const;

    std::shared_ptr<RolesRepository> repository_;
};

} // namespace roles
