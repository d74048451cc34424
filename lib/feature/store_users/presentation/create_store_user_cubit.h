#pragma once

#include "core/state/cubit.h"
#include "feature/roles/domain/roles_repository.h"
#include "feature/store_users/domain/store_users_repository.h"

#include <memory>
#include <variant>

namespace store_users {

struct CreateStoreUserInitial {
    bool operator==(const CreateStoreUserInitial &) const = default;
};
struct CreateStoreUserLoading {
    bool operator==(const CreateStoreUserLoading &) const = default;
};
struct CreateStoreUserSuccess {
    StoreUser user;
    bool operator==(const CreateStoreUserSuccess &) const = default;
};
struct CreateStoreUserError {
    QString message;
    bool operator==(const CreateStoreUserError &) const = default;
};
using CreateStoreUserState =
    std::variant<CreateStoreUserInitial, CreateStoreUserLoading, CreateStoreUserSuccess, CreateStoreUserError>;

class CreateStoreUserCubit final : public Cubit<CreateStoreUserState> {
public:
    explicit CreateStoreUserCubit(std::shared_ptr<StoreUsersRepository> repository)
        : Cubit(CreateStoreUserInitial{}), repository_(std::move(repository)) {}

    // Sent with the status "active".
    QCoro::Task<> create(StoreUsersRepository::NewUser user);

private:
    std::shared_ptr<StoreUsersRepository> repository_;
};

// Every role of the store for the creation sheet's drop-down (failures reach the caller).
QCoro::Task<QList<StoreRoleWithPermissions>> loadAllRolesForDropdown(std::shared_ptr<roles::RolesRepository> roles);

// The gathered roles first, then the caller's catalogue: a catalogue role already present
// replaces that entry in its place, a new one is appended.
QList<StoreRoleWithPermissions> mergeRoles(const QList<StoreRoleWithPermissions> &first,
                                           const QList<StoreRoleWithPermissions> &then, bool laterReplaces);

} // namespace store_users
