#pragma once

// The seller's view of the store's plan: what it is, this period's usage against its limits, and
// the catalogue of plans to move to.

#include "feature/subscription/domain/entities/admin_subscription_entities.h"
#include "feature/subscription/domain/entities/admin_subscription_detail.h"

namespace subscription {

struct PlanUsage {
    std::optional<QString> period;
    int products = 0;
    std::optional<int> productLimit;  // none: unlimited
    int followerNotifications = 0;
    std::optional<int> followerNotificationLimit;  // none: unlimited

    // Used over the limit, within 0..1; none without a limit or with a limit of 0.
    std::optional<double> productRatio() const { return ratio(products, productLimit); }
    std::optional<double> notificationRatio() const { return ratio(followerNotifications, followerNotificationLimit); }

    bool operator==(const PlanUsage &) const = default;

private:
    static std::optional<double> ratio(int used, const std::optional<int> &limit) {
        if (!limit || *limit == 0) return std::nullopt;
        const double r = double(used) / double(*limit);
        return r < 0.0 ? 0.0 : (r > 1.0 ? 1.0 : r);
    }
};

struct StoreSubscriptionStatus {
    QString tier = QStringLiteral("basic");
    std::optional<QString> paidTier;
    QString status = QStringLiteral("active");
    std::optional<QDateTime> currentPeriodEnd;
    std::optional<QDateTime> graceUntil;
    bool autoRenew = false;
    PlanLimits limits;
    PlanUsage usage;
    std::optional<PlanInvoice> pendingInvoice;

    bool isPastDue() const { return status == QLatin1String("past_due"); }
    bool operator==(const StoreSubscriptionStatus &) const = default;
};

struct StorePlanDef {
    QString tier = QStringLiteral("basic");
    QString name;
    std::optional<QString> nameKm;
    std::optional<QString> tagline;
    double monthlyPrice = 0.0;  // 0: free
    double yearlyPrice = 0.0;
    PlanLimits limits;
    QStringList highlights;
    bool operator==(const StorePlanDef &) const = default;
};

} // namespace subscription
