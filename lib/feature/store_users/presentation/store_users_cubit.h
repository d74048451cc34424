/*
 * Defines the four states of the staff list and the cubit that moves between them. Paging, search
 * and filtering come from PagedSearchCubit; this class adds the repository call, the first load
 * and the role catalogue that goes into loaded states.
 */
#pragma once

#include "core/state/paged_search_cubit.h"
#include "feature/store_users/domain/store_users_repository.h"

#include <memory>
#include <optional>
#include <variant>

namespace store_users {

struct StoreUsersInitial {
    bool operator==(const StoreUsersInitial &) const = default;
};
struct StoreUsersLoading {
    bool operator==(const StoreUsersLoading &) const = default;
};
struct StoreUsersLoaded {
    QList<StoreUser> users;
    QList<StoreRoleWithPermissions> roles;
    bool hasMore = false;
    int page = 1;
    // No value means that no status filter applies; load() starts that way.
    std::optional<QString> statusFilter;
    std::optional<QString> searchQuery;
    bool operator==(const StoreUsersLoaded &) const = default;
};
struct StoreUsersError {
    QString message;
    bool operator==(const StoreUsersError &) const = default;
};
using StoreUsersState = std::variant<StoreUsersInitial, StoreUsersLoading, StoreUsersLoaded, StoreUsersError>;

// The staff list: pages of 20, a search typed with a 350 ms pause ("search"), a status filter,
// and the caller's role catalogue read once by the first load.
class StoreUsersCubit final
    : public PagedSearchCubit<StoreUsersState, StoreUsersLoaded, StoreUsersLoading, StoreUsersError, StoreUser> {
public:
    // The member pointers tell the generic base which fields of StoreUsersLoaded hold the items,
    // paging flags, search and filter, so their order must match what the base expects.
    explicit StoreUsersCubit(std::shared_ptr<StoreUsersRepository> repository,
                             std::shared_ptr<RefreshClock> clock = RefreshClock::system())
        : PagedSearchCubit(StoreUsersInitial{},
                           {&StoreUsersLoaded::users, &StoreUsersLoaded::hasMore, &StoreUsersLoaded::page,
                            &StoreUsersLoaded::searchQuery, &StoreUsersLoaded::statusFilter},
                           std::move(clock)),
          repository_(std::move(repository)) {}

    QCoro::Task<> load();
    const QList<StoreRoleWithPermissions> &roleCatalog() const { return roles_; }

private:
    QCoro::Task<QList<StoreUser>> fetchPage(int page, std::optional<QString> search, std::optional<QString> status) override;
    // The base knows nothing of roles, so this hook adds them to a loaded state.
    void complete(StoreUsersLoaded &loaded) const override { loaded.roles = roles_; }

    std::shared_ptr<StoreUsersRepository> repository_;
    QList<StoreRoleWithPermissions> roles_;
};

} // namespace store_users
