/*
 * Drives the creation of a staff account as a series of states and prepares the roles offered for
 * it. create goes from loading to either success or error; the role helpers are free functions and
 * leave the cubit's state alone.
 */
#include "feature/store_users/presentation/create_store_user_cubit.h"

#include "core/errors/error_message.h"
#include "feature/store_users/presentation/store_user_detail_cubit.h"

namespace store_users {

QCoro::Task<> CreateStoreUserCubit::create(StoreUsersRepository::NewUser user) {
    // Held across the await, because the emits after it still use this cubit.
    auto self = keepAlive();
    emit(CreateStoreUserLoading{});
    // Replaces any status the caller has set.
    user.status = QStringLiteral("active");
    try {
        auto creating = repository_->createStoreUser(std::move(user));
        auto created = co_await std::move(creating);
        emit(CreateStoreUserSuccess{std::move(created)});
    } catch (const std::exception &e) {
        emit(CreateStoreUserError{errorMessage(e)});
    }
}

QCoro::Task<QList<StoreRoleWithPermissions>> loadAllRolesForDropdown(std::shared_ptr<roles::RolesRepository> roles) {
    auto gathering = StoreUserDetailCubit::loadAllRoles(std::move(roles));
    co_return co_await std::move(gathering);
}

// Matches by id and keeps first-seen order. With first [A, B] and then [B2, C], where B2 shares
// B's id, the result is [A, B2, C] if laterReplaces is true and [A, B, C] if not.
QList<StoreRoleWithPermissions> mergeRoles(const QList<StoreRoleWithPermissions> &first,
                                           const QList<StoreRoleWithPermissions> &then, bool laterReplaces) {
    QList<StoreRoleWithPermissions> merged;
    auto put = [&merged](const StoreRoleWithPermissions &role, bool replace) {
        for (auto &entry : merged)
            if (entry.id == role.id) {
                if (replace) entry = role;
                return;
            }
        merged.append(role);
    };
    // Duplicates within `first` collapse as well: the last one wins but keeps the earliest
    // position.
    for (const auto &role : first) put(role, true);
    for (const auto &role : then) put(role, laterReplaces);
    return merged;
}

} // namespace store_users
