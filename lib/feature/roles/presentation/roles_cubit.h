#pragma once

#include "core/state/paged_search_cubit.h"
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

// The roles list: pages of 20, a search typed with a 350 ms pause ("q"), a status filter.
class RolesCubit final : public PagedSearchCubit<RolesState, RolesLoaded, RolesLoading, RolesError, Role> {
public:
    explicit RolesCubit(std::shared_ptr<RolesRepository> repository,
                        std::shared_ptr<RefreshClock> clock = RefreshClock::system())
        : PagedSearchCubit(RolesInitial{},
                           {&RolesLoaded::roles, &RolesLoaded::hasMore, &RolesLoaded::page, &RolesLoaded::search,
                            &RolesLoaded::status},
                           std::move(clock)),
          repository_(std::move(repository)) {}

    // The first load: no search, no status filter.
    QCoro::Task<> load();

    // A role code from a name: lower-cased, only a-z, digits and blanks kept, blanks to "_".
    static QString autoCode(const QString &name);

private:
    QCoro::Task<QList<Role>> fetchPage(int page, std::optional<QString> search, std::optional<QString> status) override;

    std::shared_ptr<RolesRepository> repository_;
};

} // namespace roles
