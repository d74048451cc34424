#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/widgets/refresh_clock.h"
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
    std::optional<QString> statusFilter;
    std::optional<QString> searchQuery;
    bool operator==(const StoreUsersLoaded &) const = default;
};
struct StoreUsersError {
    QString message;
    bool operator==(const StoreUsersError &) const = default;
};
using StoreUsersState = std::variant<StoreUsersInitial, StoreUsersLoading, StoreUsersLoaded, StoreUsersError>;

// The staff list: pages of 20, a search typed with a 350 ms pause, a status filter, and the
// caller's role catalogue read once. Only the newest request's answer changes the list.
class StoreUsersCubit final : public Cubit<StoreUsersState> {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchDelayMs = 350;

    explicit StoreUsersCubit(std::shared_ptr<StoreUsersRepository> repository,
                             std::shared_ptr<RefreshClock> clock = RefreshClock::system())
        : Cubit(StoreUsersInitial{}), repository_(std::move(repository)), clock_(std::move(clock)) {}
    ~StoreUsersCubit() override { cancelSearchDebounce(); }

    QCoro::Task<> load();
    QCoro::Task<> refresh();
    QCoro::Task<> search(QString text, bool immediate = false);
    QCoro::Task<> filterByStatus(std::optional<QString> status);
    QCoro::Task<> loadMore();
    void close() override;

    const QList<StoreRoleWithPermissions> &roleCatalog() const { return roles_; }

private:
    QCoro::Task<> fetch(bool append, int page, std::optional<QString> search, std::optional<QString> status);
    QCoro::Task<> runSearch(std::optional<QString> query);
    void cancelSearchDebounce();

    std::shared_ptr<StoreUsersRepository> repository_;
    std::shared_ptr<RefreshClock> clock_;
    QList<StoreRoleWithPermissions> roles_;
    RequestGeneration generation_;
    int pendingSearch_ = 0;
};

} // namespace store_users
