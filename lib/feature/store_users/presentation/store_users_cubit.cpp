#include "feature/store_users/presentation/store_users_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/detached.h"

namespace store_users {

namespace {
const StoreUsersLoaded *loadedUsers(const StoreUsersState &state) { return std::get_if<StoreUsersLoaded>(&state); }
} // namespace

void StoreUsersCubit::cancelSearchDebounce() {
    if (pendingSearch_) clock_->cancel(pendingSearch_);
    pendingSearch_ = 0;
}

QCoro::Task<> StoreUsersCubit::fetch(bool append, int page, std::optional<QString> search,
                                     std::optional<QString> status) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    const auto ticket = generation_.next();
    try {
        auto call = repository_->getStoreUsers(kPageSize, page, search, status);
        auto received = co_await std::move(call);
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        QList<StoreUser> users;
        if (append)
            if (const auto *loaded = loadedUsers(state())) users = loaded->users;
        const bool full = received.size() >= kPageSize;
        users.append(received);
        emit(StoreUsersLoaded{std::move(users), roles_, full, page, status, search});
    } catch (const std::exception &e) {
        if (isClosed() || !generation_.isCurrent(ticket)) co_return;
        emit(StoreUsersError{errorMessage(e)});
    }
}

QCoro::Task<> StoreUsersCubit::load() {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    emit(StoreUsersLoading{});
    try {
        auto reading = repository_->getRolePermissionCatalog();
        auto catalog = co_await std::move(reading);
        roles_ = catalog.roles;
    } catch (const std::exception &) {
        // Silent: the creation sheet reads the roles itself.
    }
    if (isClosed()) co_return;
    auto fetching = fetch(false, 1, std::nullopt, std::nullopt);
    co_await std::move(fetching);
}

QCoro::Task<> StoreUsersCubit::refresh() {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    const auto *loaded = loadedUsers(state());
    const auto search = loaded ? loaded->searchQuery : std::nullopt;
    const auto status = loaded ? loaded->statusFilter : std::nullopt;
    emit(StoreUsersLoading{});
    auto fetching = fetch(false, 1, search, status);
    co_await std::move(fetching);
}

QCoro::Task<> StoreUsersCubit::search(QString text, bool immediate) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    const QString trimmed = text.trimmed();
    const std::optional<QString> query = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    if (const auto *loaded = loadedUsers(state()); loaded && loaded->searchQuery == query) {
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
        detached(runSearch(query), "[StoreUsersCubit]");
    });
}

QCoro::Task<> StoreUsersCubit::runSearch(std::optional<QString> query) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    const auto *loaded = loadedUsers(state());
    const auto status = loaded ? loaded->statusFilter : std::nullopt;
    emit(StoreUsersLoading{});
    auto fetching = fetch(false, 1, query, status);
    co_await std::move(fetching);
}

QCoro::Task<> StoreUsersCubit::filterByStatus(std::optional<QString> status) {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    const auto *loaded = loadedUsers(state());
    const auto search = loaded ? loaded->searchQuery : std::nullopt;
    emit(StoreUsersLoading{});
    auto fetching = fetch(false, 1, search, status);
    co_await std::move(fetching);
}

QCoro::Task<> StoreUsersCubit::loadMore() {
    auto self = keepAlive();
    if (isClosed()) co_return;
    cancelSearchDebounce();
    const auto *loaded = loadedUsers(state());
    if (!loaded || !loaded->hasMore) co_return;
    auto fetching = fetch(true, loaded->page + 1, loaded->searchQuery, loaded->statusFilter);
    co_await std::move(fetching);
}

void StoreUsersCubit::close() {
    cancelSearchDebounce();
    generation_.invalidate();
    Cubit::close();
}

} // namespace store_users
