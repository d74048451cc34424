#pragma once

#include "core/services/auth_service.h"
#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/widgets/permission_checker.h"
#include "feature/permission/domain/permission_repository.h"
#include "feature/permission/presentation/permission_state.h"

#include <memory>
#include <optional>

namespace permission {

// The signed-in user's permission catalogue. Follows the session's user announcements by itself:
// a user loads, nobody clears.
class PermissionCubit final : public Cubit<PermissionState>, public PermissionChecker {
public:
    using ProvidedAs = PermissionChecker;

    PermissionCubit(std::shared_ptr<PermissionRepository> repository, std::shared_ptr<AuthService> authService);

    // Never fails to its caller; a newer load or clear() makes an older answer stale.
    QCoro::Task<> load();
    void clear();
    // Exact, case-sensitive; false unless loaded, and false when both are absent.
    bool hasPermission(std::optional<QString> action, std::optional<QString> resource) const override;
    // Loaded, or failed to load.
    bool isSettled() const override;
    QMetaObject::Connection listenToPermissions(QObject *context, std::function<void()> onChange) override;
    void close() override;

private:
    // Whose catalogue is loaded: a re-announcement of the same user (token refresh) keeps it in
    // place while the fresh one is fetched.
    struct Owner {
        QString userId;
        std::optional<QString> storeId;
        bool operator==(const Owner &) const = default;
    };

    void onUserChanged(const std::optional<auth::User> &user);
    QCoro::Task<> fetch(bool silent);
    std::optional<Owner> currentOwner() const;

    std::shared_ptr<PermissionRepository> repository_;
    std::shared_ptr<AuthService> authService_;
    QMetaObject::Connection subscription_;
    RequestGeneration generation_;
    std::optional<Owner> loadedOwner_;
};

} // namespace permission
