#pragma once

#include "core/state/cubit.h"
#include "feature/subscription/domain/entities/admin_subscription_detail.h"
#include "feature/subscription/domain/tier_change.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace subscription {

class AdminSubscriptionRepository;

struct AdminSubscriptionDetailState {
    bool isLoading = false;
    bool isSubmitting = false;
    std::optional<QString> error;
    // A detail once shown is never removed, only replaced.
    std::optional<AdminSubscriptionDetail> detail;
    bool operator==(const AdminSubscriptionDetailState &) const = default;
};

// One store's plan detail and its manual changes. Every emit is announced, so the same failure
// twice in a row reaches the screen twice. No operation lets a failure escape.
class AdminSubscriptionDetailCubit final : public Cubit<AdminSubscriptionDetailState> {
public:
    static inline const QString genericFailure = QStringLiteral("Something went wrong. Please try again.");

    AdminSubscriptionDetailCubit(std::shared_ptr<AdminSubscriptionRepository> repository, QString storeId);

    const QString &storeId() const { return storeId_; }

    QCoro::Task<> load();
    // What moving the shown store to `tier` on `interval` would do now, as the server quotes it;
    // none (the failure in `error`) when the quote cannot be read or while a change runs.
    QCoro::Task<std::optional<TierChange>> quoteTier(QString tier, QString interval);
    // Each change is refused with false while another runs; true once the server's detail is shown.
    // A tier change with `quoted` books only what the quote named.
    QCoro::Task<bool> setTier(QString tier, QString interval, std::optional<QString> note, std::optional<TierChange> quoted = std::nullopt);
    QCoro::Task<bool> extend(int days, std::optional<QString> note);
    QCoro::Task<bool> suspend(QString reason);
    QCoro::Task<bool> resume();
    QCoro::Task<bool> cancelAutoRenew();

private:
    using Change = std::function<QCoro::Task<AdminSubscriptionDetail>(AdminSubscriptionRepository &, const QString &)>;
    QCoro::Task<bool> run(Change change);

    std::shared_ptr<AdminSubscriptionRepository> repository_;
    const QString storeId_;
};

} // namespace subscription
