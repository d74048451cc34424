#include "feature/subscription/domain/tier_change.h"

#include "core/utils/money_formatter.h"

#include <cmath>

namespace subscription {

namespace tier_change_detail {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

const QString kFree = QStringLiteral("basic");

const AdminPlanConfig *planOf(const QList<AdminPlanConfig> &plans, const QString &tier) {
    for (const auto &plan : plans)
        if (plan.tier == tier) return &plan;
    return nullptr;
}

qint64 priceCents(const AdminPlanConfig *plan, const QString &interval) {
    if (!plan) return 0;
    const double price = interval == QLatin1String("year") ? plan->yearlyPrice : plan->monthlyPrice;
    return std::llround(MoneyFormatter::roundToCents(price) * 100.0);
}

qint64 centsOf(double amount) { return std::llround(MoneyFormatter::roundToCents(amount) * 100.0); }

} // namespace tier_change_detail

bool isCurrentPlan(const DetailPlan &plan, const QString &tier, const QString &interval) {
    return tier == plan.tier && (tier == tier_change_detail::kFree || interval == plan.interval);
}

std::optional<TierChange> tierChangeOf(const DetailPlan &plan, const QList<AdminPlanConfig> &plans, const QString &tier,
                                       const QString &interval, const QDateTime &now) {
    namespace d = tier_change_detail;
    const auto *target = d::planOf(plans, tier);
    if (!target) return std::nullopt;
    TierChange change;
    change.fromTier = plan.tier;
    change.tier = tier;
    change.interval = interval;
    change.intervalChanges = tier != d::kFree && interval != plan.interval;
    const bool running = plan.tier != d::kFree && plan.currentPeriodEnd && plan.currentPeriodEnd->isValid() && *plan.currentPeriodEnd > now;
    if (tier == d::kFree) {
        change.kind = TierChange::Kind::toFree;
        if (running) change.end = plan.currentPeriodEnd;
        return change;
    }
    if (running) {
        change.kind = TierChange::Kind::keepsPeriod;
        change.end = plan.currentPeriodEnd;
        const qint64 left = now.msecsTo(*plan.currentPeriodEnd);
        change.daysLeft = int((left + d::kDayMs - 1) / d::kDayMs);
        const qint64 difference = d::priceCents(target, plan.interval) - d::priceCents(d::planOf(plans, plan.tier), plan.interval);
        const qint64 periodDays = plan.interval == QLatin1String("year") ? 365 : 30;
        const qint64 cents = difference > 0 ? (difference * change.daysLeft * 2 + periodDays) / (2 * periodDays) : 0;
        if (cents > 0) change.amount = double(cents) / 100.0;
        return change;
    }
    change.kind = TierChange::Kind::newPeriod;
    const QDateTime start = now.toUTC();
    change.end = interval == QLatin1String("year") ? start.addYears(1) : start.addMonths(1);
    if (const qint64 price = d::priceCents(target, interval); price > 0) change.amount = double(price) / 100.0;
    return change;
}

bool bookedAsSaid(const TierChange &change, const AdminSubscriptionDetail &before, const AdminSubscriptionDetail &after) {
    namespace d = tier_change_detail;
    if (after.plan.tier != change.tier) return false;
    const qsizetype booked = change.amount ? 1 : 0;
    if (after.invoices.size() != before.invoices.size() + booked) return false;
    if (change.amount) {
        const PlanInvoice &invoice = after.invoices.first();
        if (invoice.status != QLatin1String("paid") || d::centsOf(invoice.amount) != d::centsOf(*change.amount)) return false;
    }
    switch (change.kind) {
    case TierChange::Kind::toFree:
        return !after.plan.currentPeriodEnd;
    case TierChange::Kind::keepsPeriod:
        return after.plan.currentPeriodEnd == before.plan.currentPeriodEnd;
    case TierChange::Kind::newPeriod:
        return after.plan.currentPeriodEnd && change.end &&
               after.plan.currentPeriodEnd->toLocalTime().date() == change.end->toLocalTime().date();
    }
    return false;
}

} // namespace subscription
