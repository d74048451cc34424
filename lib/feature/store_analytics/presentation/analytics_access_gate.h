#pragma once

#include "core/di/service_locator.h"
#include "core/services/auth_service.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/permission_checker.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace store_analytics {

// What the signed-in user's rights give of the store's figures.
enum class AnalyticsAccess { pending, granted, noPermission, noStore };

// The check made before any analytics call, so that nothing is asked that the user's rights cannot
// give: the permission holder in scope of the context must grant ("view", "analytics") and the
// signed-in user must have a store chosen. While the permissions are still to come the answer is
// pending. Without a permission holder in scope nothing is guarded (as with PermissionGuard);
// without a session no store is asked for. Owned by whoever shares it (a page, the shell's scope).
class AnalyticsAccessGate final {
public:
    // Looks for the permission holder above `context` now. Without a session, the one the
    // application registered, if any.
    explicit AnalyticsAccessGate(const QWidget *context, std::shared_ptr<AuthService> session = {}) {
        if (!session && sl.isRegistered<AuthService>()) session = sl.get<AuthService>();
        if (session) {
            session_ = session;
            followsSession_ = true;
            QObject::connect(session.get(), &AuthService::userChanged, &anchor_, [this] { update(); });
        }
        if (auto checker = HolderScope::find<PermissionChecker>(context)) {
            checker_ = checker;
            guarded_ = true;
            checker->listenToPermissions(&anchor_, [this] { update(); });
        }
        update();
    }
    AnalyticsAccessGate(const AnalyticsAccessGate &) = delete;
    AnalyticsAccessGate &operator=(const AnalyticsAccessGate &) = delete;

    AnalyticsAccess access() const { return access_; }
    bool isGranted() const { return access_ == AnalyticsAccess::granted; }
    // Runs `start` once, when access is first granted (at once when it already is).
    void whenGranted(std::function<void()> start) {
        if (isGranted()) start();
        else waiting_.push_back(std::move(start));
    }
    // Runs `onChange` after every new answer while `context` lives.
    void onChange(QObject *context, std::function<void()> onChange) {
        listeners_.push_back({QPointer<QObject>(context), std::move(onChange)});
    }

    // The text key that says why the figures are not shown; empty while pending or granted.
    static QString refusalKey(AnalyticsAccess access) {
        switch (access) {
        case AnalyticsAccess::noPermission: return QStringLiteral("seller.overview.no_permission");
        case AnalyticsAccess::noStore: return QStringLiteral("seller.overview.store_required");
        case AnalyticsAccess::pending:
        case AnalyticsAccess::granted: break;
        }
        return {};
    }

private:
    void update() {
        AnalyticsAccess next = AnalyticsAccess::granted;
        if (guarded_) {
            const auto checker = checker_.lock();
            if (!checker) next = AnalyticsAccess::noPermission;
            else if (!checker->hasPermission(QStringLiteral("view"), QStringLiteral("analytics")))
                next = checker->isSettled() ? AnalyticsAccess::noPermission : AnalyticsAccess::pending;
        }
        if (next == AnalyticsAccess::granted && followsSession_) {
            const auto session = session_.lock();
            const auto user = session ? session->currentUser() : std::nullopt;
            if (user && (!user->storeId || user->storeId->isEmpty())) next = AnalyticsAccess::noStore;
        }
        if (next == access_) return;
        access_ = next;
        if (access_ == AnalyticsAccess::granted) {
            auto starts = std::exchange(waiting_, {});
            for (auto &start : starts) start();
        }
        for (const auto &[context, listener] : std::vector(listeners_))
            if (context) listener();
    }

    // The context of the connections: they end with the gate.
    QObject anchor_;
    std::weak_ptr<PermissionChecker> checker_;
    std::weak_ptr<AuthService> session_;
    bool guarded_ = false;
    bool followsSession_ = false;
    AnalyticsAccess access_ = AnalyticsAccess::pending;
    std::vector<std::function<void()>> waiting_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners_;
};

} // namespace store_analytics
