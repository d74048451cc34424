#include "feature/roles/presentation/roles_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/detached.h"

#include <QRegularExpression>

namespace roles {

namespace {
const RolesLoaded *loadedOf(const RolesState &state) { return std::get_if<RolesLoaded>(&state); }
} // namespace

QString RolesCubit::autoCode(const QString &name) {
    static const QRegularExpression unwanted(QStringLiteral("[^a-z0-9\\s]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString code = name.toLower();
    code.remove(unwanted);
    return code.trimmed().replace(blanks, QStringLiteral("_"));
}

void RolesCubit::cancelSearchDebounce() {
    if (pendingSearch_) clock_->cancel(pendingSearch_);
    pendingSearch_ = 0;
}

QCoro::Task<> RolesCubit::fetch(bool append, int page, std::optional<QString> search, std::optional<QString> status) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    const auto ticket = generation_.next();
    try {
        auto call = repository_->listRoles(kPageSize, page, search, status);
        auto result = co_await std::move(call);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        QList<Role> roles;
        if (append)
            if (const auto *loaded = loadedOf(state())) roles = loaded->roles;
        const bool full = result.data.size() >= kPageSize;
        roles.append(result.data);
        emit(RolesLoaded{std::move(roles), full, page, search, status});
    } catch (const std::exception &e) {
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        emit(RolesError{errorMessage(e)});
    }
}

QCoro::Task<> RolesCubit::load() {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    emit(RolesLoading{});
    auto fetching = fetch(false, 1, std::nullopt, std::nullopt);
    co_await std::move(fetching);
}

QCoro::Task<> RolesCubit::refresh() {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    const auto *loaded = loadedOf(state());
    const auto search = loaded ? loaded->search : std::nullopt;
    const auto status = loaded ? loaded->status : std::nullopt;
    emit(RolesLoading{});
    auto fetching = fetch(false, 1, search, status);
    co_await std::move(fetching);
}

QCoro::Task<> RolesCubit::loadMore() {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    const auto *loaded = loadedOf(state());
    if (!loaded || !loaded->hasMore) co_return;
    auto fetching = fetch(true, loaded->page + 1, loaded->search, loaded->status);
    co_await std::move(fetching);
}

QCoro::Task<> RolesCubit::search(QString text, bool immediate) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    const QString trimmed = text.trimmed();
    const std::optional<QString> query = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    if (const auto *loaded = loadedOf(state()); loaded && loaded->search == query) {
        cancelSearchDebounce();
        co_return;
    }
    cancelSearchDebounce();
    if (immediate) {
        auto running = runSearch(query);
        co_await std::move(running);
        co_return;
    }
    // Closing and destruction cancel the timer, so `this` is alive when it fires.
    pendingSearch_ = clock_->schedule(kSearchDelayMs, [this, query] {
        pendingSearch_ = 0;
        detached(runSearch(query), "[RolesCubit]");
    });
}

QCoro::Task<> RolesCubit::runSearch(std::optional<QString> query) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    const auto *loaded = loadedOf(state());
    const auto status = loaded ? loaded->status : std::nullopt;
    emit(RolesLoading{});
    auto fetching = fetch(false, 1, query, status);
    co_await std::move(fetching);
}

QCoro::Task<> RolesCubit::filterByStatus(std::optional<QString> status) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    const auto *loaded = loadedOf(state());
    const auto search = loaded ? loaded->search : std::nullopt;
    emit(RolesLoading{});
    auto fetching = fetch(false, 1, search, status);
    co_await std::move(fetching);
}

void RolesCubit::close() {
    cancelSearchDebounce();
    generation_.invalidate();
    Cubit::close();
}

} // namespace roles
