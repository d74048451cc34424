#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/widgets/refresh_clock.h"
#include "feature/roles/domain/roles_repository.h"

#include <memory>
#include <optional>
#include <variant>

namespace roles {

struct RolesInitial {
    bool operator==(const RolesInitial &) const = default;
};
struct RolesLoading {
    bool operator==(const RolesLoading &) const = default;
};
struct RolesLoaded {
    QList<Role> roles;
    bool hasMore = false;
    int page = 1;
    std::optional<QString> search;
    std::optional<QString> status;
    bool operator==(const RolesLoaded &) const = default;
};
struct RolesError {
    QString message;
    bool operator==(const RolesError &) const = default;
};
using RolesState = std::variant<RolesInitial, RolesLoading, RolesLoaded, RolesError>;

// The roles list: pages of 20, a search typed with a 350 ms pause, a status filter. Only the
// newest request's answer changes the list.
class RolesCubit final : public Cubit<RolesState> {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kSearchDelayMs = 350;

    explicit RolesCubit(std::shared_ptr<RolesRepository> repository,
                        std::shared_ptr<RefreshClock> clock = RefreshClock::system())
        : Cubit(RolesInitial{}), repository_(std::move(repository)), clock_(std::move(clock)) {}

    ~RolesCubit() override { cancelSearchDebounce(); }

    QCoro::Task<> load();
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();
    QCoro::Task<> search(QString text, bool immediate = false);
    QCoro::Task<> filterByStatus(std::optional<QString> status);
    void close() override;

    // A role code from a name: lower-cased, only a-z, digits and blanks kept, blanks to "_".
    static QString autoCode(const QString &name);

private:
    QCoro::Task<> fetch(bool append, int page, std::optional<QString> search, std::optional<QString> status);
    QCoro::Task<> runSearch(std::optional<QString> query);
    void cancelSearchDebounce();

    std::shared_ptr<RolesRepository> repository_;
    std::shared_ptr<RefreshClock> clock_;
    RequestGeneration generation_;
    int pendingSearch_ = 0;
};

} // namespace roles
