/*
 * Supplies what the generic paged search needs for roles: the unfiltered first load, the fetch of
 * one page, and a code derived from a name.
 */
#include "feature/roles/presentation/roles_cubit.h"

#include "core/errors/app_exception.h"
#include "core/state/paged_search_cubit_impl.h"

#include <QRegularExpression>

// Generates the template's member code here, where the implementation header is included.
template class PagedSearchCubit<roles::RolesState, roles::RolesLoaded, roles::RolesLoading, roles::RolesError, roles::Role>;

namespace roles {

// "Store Manager (EU)" becomes "store manager eu", then "store_manager_eu". Trimming after the
// removal keeps "Admin !" from ending in "_".
QString RolesCubit::autoCode(const QString &name) {
    static const QRegularExpression unwanted(QStringLiteral("[^a-z0-9\\s]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString code = name.toLower();
    code.remove(unwanted);
    return code.trimmed().replace(blanks, QStringLiteral("_"));
}

QCoro::Task<> RolesCubit::load() {
    // Keeps the cubit alive until this coroutine ends, even if its owner lets go during the fetch.
    auto self = keepAlive();
    if (isClosed()) co_return;
    // A search still waiting for its pause would otherwise run after this load and replace its
    // result.
    cancelSearchDebounce();
    emit(RolesLoading{});
    auto fetching = fetch(false, 1, std::nullopt, std::nullopt);
    co_await std::move(fetching);
}

QCoro::Task<QList<Role>> RolesCubit::fetchPage(int page, std::optional<QString> search, std::optional<QString> status) {
    auto call = repository_->listRoles(kPageSize, page, search, status);
    auto result = co_await std::move(call);
    co_return result.data;
}

} // namespace roles
