/*
 * Runs the requests behind a store's users, staff, roles and access data and publishes their
 * progress as cubit states. Lists are read through loadList, which drops an answer overtaken by a
 * newer load; most changes go through runAction, which reads the list again after a success.
 * Removing a user is different and edits the loaded list in place. The public coroutines hold
 * their cubit through keepAlive until they end, which the helpers rely on, as they work with a
 * plain pointer to it.
 */
#include "feature/store_management/presentation/store_hub_cubits.h"

#include "core/errors/error_message.h"

namespace store_management {

namespace store_hub_cubits {

// Loading keeps the rows; a failure keeps them too, so a shown list survives a failed refresh.
template <class Holder, class Emit, class Fetch, class Apply>
QCoro::Task<> loadList(Holder *holder, Emit emitState, RequestGeneration &generation, Fetch fetch, Apply apply) {
    // Each load draws a ticket, and a later one makes it stale. If store A is requested, then
    // store B, and A answers last, A's rows are dropped instead of replacing B's.
    const auto ticket = generation.next();
    emitState(with(holder->state(), [](auto &s) {
        s.status = StoreManagementStatus::loading;
        s.error.reset();
    }));
    std::optional<QString> failure;
    try {
        auto page = co_await fetch();
        // Returns without touching the status: after a newer load that field belongs to the newer
        // one, and a closed cubit must not emit.
        if (holder->isClosed() || !generation.isCurrent(ticket)) co_return;
        // Starts from the state as it is now, not from the one before the wait, so what other
        // operations changed meanwhile is kept.
        emitState(with(holder->state(), [&](auto &s) {
            s.status = StoreManagementStatus::loaded;
            apply(s, std::move(page));
        }));
        co_return;
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // The same test for a failure, so a stale error cannot cover the result of a newer load.
    if (holder->isClosed() || !generation.isCurrent(ticket)) co_return;
    emitState(with(holder->state(), [&](auto &s) {
        s.status = StoreManagementStatus::error;
        s.error = failure;
    }));
}

// An action: busy while its request runs, then (on success) `after` runs once the flag is clear.
template <class Holder, class Emit, class Work, class After>
QCoro::Task<bool> runAction(Holder *holder, Emit emitState, Work work, After after) {
    emitState(with(holder->state(), [](auto &s) {
        s.actionLoading = true;
        s.error.reset();
    }));
    std::optional<QString> failure;
    try {
        co_await work();
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // A closed cubit gets no more states, but the caller still learns how the request ended.
    if (holder->isClosed()) co_return !failure;
    emitState(with(holder->state(), [&](auto &s) {
        s.actionLoading = false;
        if (failure) s.error = failure;
    }));
    if (failure) co_return false;
    // A failure of the reload shows up in the list's own status and error; the result stays true,
    // because the change itself went through.
    co_await after();
    co_return true;
}

} // namespace store_hub_cubits

QCoro::Task<> StoreUsersCubit::load(QString storeId) {
    auto self = keepAlive();
    // The lambda captures this copy rather than the cubit, and the copy holds the repository while
    // the request runs.
    auto repository = repository_;
    // Made apart from its co_await: GCC 12 destroys the captures of a lambda inside an awaited
    // expression twice.
    auto running = store_hub_cubits::loadList(
        this, emitter(), generation_, [repository, storeId] { return repository->getStoreUsers(storeId); },
        [](StoreUserState &s, AdminStoreUserList page) {
            s.users = std::move(page.users);
            s.total = page.total;
        });
    co_await std::move(running);
}

// Does not use runAction, since the row has to go and the busy flag has to clear in one emit, with
// no reload after it.
QCoro::Task<bool> StoreUsersCubit::removeUser(QString assignmentId) {
    auto self = keepAlive();
    emit(with(state(), [](auto &s) {
        s.actionLoading = true;
        s.error.reset();
    }));
    std::optional<QString> failure;
    try {
        auto removing = repository_->removeUserStore(assignmentId);
        co_await std::move(removing);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // The removal may have succeeded although the cubit closed meanwhile, so the true outcome is
    // returned.
    if (isClosed()) co_return !failure;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.actionLoading = false;
            s.error = failure;
        }));
        co_return false;
    }
    // The row leaves in place: a reload would lose the scroll position for nothing.
    emit(with(state(), [&](auto &s) {
        // Matches the id of the assignment, which is what the caller passes, not the id of the
        // user.
        s.users.removeIf([&](const AdminStoreUser &u) { return u.id == assignmentId; });
        // Counted down by hand, as no reload brings a fresh total: 12 becomes 11.
        s.total -= 1;
        s.actionLoading = false;
    }));
    co_return true;
}

QCoro::Task<bool> StoreUsersCubit::assignUser(QString storeId, QString userId, QString accessLevel,
                                              std::optional<QString> roleId) {
    auto self = keepAlive();
    auto repository = repository_;
    auto running = store_hub_cubits::runAction(
        this, emitter(), [=] { return repository->assignUser(storeId, userId, accessLevel, roleId); },
        [this, storeId] { return load(storeId); });
    co_return co_await std::move(running);
}

// The assignment id alone identifies the record to change; the store id serves the reload
// afterwards.
QCoro::Task<bool> StoreUsersCubit::updateAssignment(QString storeId, QString assignmentId, QString accessLevel,
                                                    std::optional<QString> roleId, QString status) {
    auto self = keepAlive();
    auto repository = repository_;
    auto running = store_hub_cubits::runAction(
        this, emitter(), [=] { return repository->updateUserAssignment(assignmentId, accessLevel, roleId, status); },
        [this, storeId] { return load(storeId); });
    co_return co_await std::move(running);
}

// Leaves the state alone and hands the result to the caller, who also has to deal with an
// exception from the request.
QCoro::Task<AdminPlatformUserList> StoreUsersCubit::searchUsers(std::optional<QString> search) {
    auto self = keepAlive();
    auto searching = repository_->searchUsers(search);
    co_return co_await std::move(searching);
}

// The state is the optional itself, so a failed read publishes an empty one. The caller gets the
// answer to its own request even if a newer load has overtaken it; just the emit is held back
// then.
QCoro::Task<std::optional<StoreAccessMeta>> StoreAdminMetaCubit::load(QString storeId) {
    auto self = keepAlive();
    const auto ticket = generation_.next();
    std::optional<StoreAccessMeta> meta;
    try {
        auto reading = repository_->getStoreAccessMeta(storeId);
        meta = co_await std::move(reading);
    } catch (const std::exception &) {
        meta.reset();  // no roles to offer; the choosers hide without a message
    }
    if (isClosed()) co_return meta;
    if (generation_.isCurrent(ticket)) emit(meta);
    co_return meta;
}

// Drops the value of load, for callers that need a task without a result.
QCoro::Task<> StoreAdminMetaCubit::reload(QString storeId) {
    auto self = keepAlive();
    co_await load(storeId);
}

QCoro::Task<> StoreStaffListCubit::load(QString storeId) {
    auto self = keepAlive();
    auto repository = repository_;
    auto running = store_hub_cubits::loadList(
        this, emitter(), generation_, [repository, storeId] { return repository->getStoreStaffUsers(storeId); },
        [](StoreStaffListState &s, StoreStaffUserList page) {
            s.users = std::move(page.users);
            // Moving the users out of the page leaves its total untouched, so reading it
            // afterwards is fine.
            s.total = page.total;
        });
    co_await std::move(running);
}

QCoro::Task<bool> StoreStaffListCubit::createStaffUser(QString storeId, QString email, QString firstName,
                                                       QString lastName, QString password,
                                                       std::optional<QString> phone, QString roleId, QString username) {
    auto self = keepAlive();
    auto repository = repository_;
    auto running = store_hub_cubits::runAction(
        this, emitter(),
        [=]() -> QCoro::Task<> {
            co_await repository->createStoreStaffUser(storeId, email, firstName, lastName, password, phone, roleId,
                                                      username);
        },
        [this, storeId] { return load(storeId); });
    co_return co_await std::move(running);
}

// The list is not patched with the new role; it is read again after the change.
QCoro::Task<bool> StoreStaffListCubit::changeRole(QString storeId, QString userId, QString roleId) {
    auto self = keepAlive();
    auto repository = repository_;
    auto running = store_hub_cubits::runAction(
        this, emitter(), [=] { return repository->changeStaffUserRole(storeId, userId, roleId); },
        [this, storeId] { return load(storeId); });
    co_return co_await std::move(running);
}

QCoro::Task<> StoreRolesCubit::load(QString storeId) {
    auto self = keepAlive();
    auto repository = repository_;
    auto running = store_hub_cubits::loadList(
        this, emitter(), generation_, [repository, storeId] { return repository->getStoreRoles(storeId); },
        [](StoreRolesState &s, AdminStoreRoleList page) {
            s.roles = std::move(page.roles);
            s.total = page.total;
        });
    co_await std::move(running);
}

// Sends just the name; the new role appears in the list through the reload, and a failed request
// leaves the rows as they were.
QCoro::Task<bool> StoreRolesCubit::createRole(QString storeId, QString name) {
    auto self = keepAlive();
    auto repository = repository_;
    auto running = store_hub_cubits::runAction(
        this, emitter(),
        [=]() -> QCoro::Task<> { co_await repository->createStoreRole(storeId, name); },
        [this, storeId] { return load(storeId); });
    co_return co_await std::move(running);
}

} // namespace store_management
