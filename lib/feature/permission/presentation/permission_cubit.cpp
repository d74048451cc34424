/*
 * Loads the signed-in user's permission catalogue, keeps it as state and answers permission checks
 * from it. User announcements and load() both end in fetch(), which takes a ticket before waiting
 * and drops its answer if that ticket is stale by then. loadedOwner_ remembers whose catalogue is
 * held and so decides whether a reload may run silently.
 */
#include "feature/permission/presentation/permission_cubit.h"

#include "core/errors/error_message.h"
#include "core/state/detached.h"

#include <QDebug>

namespace permission {

PermissionCubit::PermissionCubit(std::shared_ptr<PermissionRepository> repository,
                                 std::shared_ptr<AuthService> authService)
    : Cubit(PermissionInitial{}), repository_(std::move(repository)), authService_(std::move(authService)) {
    subscription_ = QObject::connect(authService_.get(), &AuthService::userChanged, this,
                                     [this](const std::optional<auth::User> &user) { onUserChanged(user); });
}

void PermissionCubit::onUserChanged(const std::optional<auth::User> &user) {
    if (isClosed()) return;
    if (!user) {
        clear();
        return;
    }
    // The store counts too: the same user with another storeId gets a visible load, so the
    // previous store's grants stop answering at once.
    const bool sameOwnerLoaded = std::holds_alternative<PermissionLoaded>(state()) && loadedOwner_ &&
                                 *loadedOwner_ == Owner{user->id, user->storeId};
    detached(fetch(sameOwnerLoaded), "[PermissionCubit]");
}

QCoro::Task<> PermissionCubit::load() { return fetch(false); }

QCoro::Task<> PermissionCubit::fetch(bool silent) {
    auto self = keepAlive();
    // Taken before the session check, so that even a call ending there without a token outdates a
    // request still in flight.
    const auto ticket = generation_.next();
    const auto session = authService_->authResponse();
    if (!session || !session->accessToken) {
        loadedOwner_.reset();
        emit(PermissionInitial{});
        co_return;
    }
    // Read before the wait, so the catalogue is credited to the user it was requested for.
    const auto owner = currentOwner();
    if (!silent) emit(PermissionLoading{});

    std::optional<RolePermissionCatalogEntity> catalog;
    std::exception_ptr failure;
    try {
        auto fetching = repository_->getRolePermissionCatalog();
        catalog = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Stands before both outcomes, so a stale failure is dropped just like a stale catalogue.
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;

    if (catalog) {
        loadedOwner_ = owner;
        emit(PermissionLoaded{std::move(*catalog)});
        co_return;
    }
    // The state is checked again because it may have changed during the wait. loadedOwner_ stays,
    // so the next announcement of this user is silent too.
    if (silent && std::holds_alternative<PermissionLoaded>(state())) {
        qWarning().noquote() << "[PermissionCubit] Reloading permissions failed; keeping the previous ones:"
                             << errorMessage(failure);
        co_return;
    }
    loadedOwner_.reset();
    emit(PermissionFailure{errorMessage(failure)});
}

void PermissionCubit::clear() {
    // Without this, a request in flight could bring the catalogue back after sign-out.
    generation_.invalidate();
    loadedOwner_.reset();
    emit(PermissionInitial{});
}

QMetaObject::Connection PermissionCubit::listenToPermissions(QObject *context, std::function<void()> onChange) {
    return listen(context, [onChange = std::move(onChange)](const auto &, const auto &) { onChange(); });
}

bool PermissionCubit::hasPermission(std::optional<QString> action, std::optional<QString> resource) const {
    const auto *loaded = std::get_if<PermissionLoaded>(&state());
    if (!loaded) return false;
    if (!action && !resource) return false;
    for (const auto &role : loaded->catalog.roles) {
        for (const auto &p : role.permissions) {
            // An absent criterion matches everything: action "read" without a resource accepts a
            // read grant on any resource. Both given must match within one grant.
            if ((!resource || p.resource == *resource) && (!action || p.action == *action)) return true;
        }
    }
    return false;
}

bool PermissionCubit::isSettled() const {
    return std::holds_alternative<PermissionLoaded>(state()) || std::holds_alternative<PermissionFailure>(state());
}

void PermissionCubit::close() {
    QObject::disconnect(subscription_);
    generation_.invalidate();
    Cubit::close();
}

std::optional<PermissionCubit::Owner> PermissionCubit::currentOwner() const {
    const auto user = authService_->currentUser();
    if (!user) return std::nullopt;
    return Owner{user->id, user->storeId};
}

} // namespace permission
