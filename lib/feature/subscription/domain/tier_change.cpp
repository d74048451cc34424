/*
 * Tells whether a chosen tier and interval differ from the plan a store is on, and checks after a
 * change that the server booked what its quote said. changesNothing builds on isCurrentPlan, while
 * bookedAsSaid compares the quote with the store's details from before and after the write.
 */
#include "feature/subscription/domain/tier_change.h"

#include "core/utils/money_formatter.h"

#include <cmath>

namespace subscription {

namespace tier_change_detail {

const QString kFree = QStringLiteral("basic");

// Amounts are compared as whole cents: 19.99 * 100.0 can land just below 1999, and llround still
// gives 1999.
qint64 centsOf(double amount) { return std::llround(MoneyFormatter::roundToCents(amount) * 100.0); }

} // namespace tier_change_detail

bool isCurrentPlan(const DetailPlan &plan, const QString &tier, const QString &interval) {
    return tier == plan.tier && (tier == tier_change_detail::kFree || interval == plan.interval);
}

bool changesNothing(const DetailPlan &plan, const QString &tier, const QString &interval, const QDateTime &now) {
    if (!isCurrentPlan(plan, tier, interval)) return false;
    if (tier == tier_change_detail::kFree) return true;
    return plan.currentPeriodEnd && plan.currentPeriodEnd->isValid() && *plan.currentPeriodEnd > now;
}

bool bookedAsSaid(const TierChange &change, const AdminSubscriptionDetail &before, const AdminSubscriptionDetail &after) {
    namespace d = tier_change_detail;
    if (change.kind == TierChange::Kind::unpriced) return false;
    if (after.plan.tier != change.tier) return false;
    const qsizetype booked = change.amount ? 1 : 0;
    // One invoice more when an amount was quoted, otherwise the same number. With an amount, this
    // also guarantees that first() below has an element.
    if (after.invoices.size() != before.invoices.size() + booked) return false;
    if (change.amount) {
        const PlanInvoice &invoice = after.invoices.first();
        if (invoice.status != QLatin1String("paid") || d::centsOf(invoice.amount) != d::centsOf(*change.amount)) return false;
    }
    if (change.kind == TierChange::Kind::toFree) return !after.plan.currentPeriodEnd;
    return after.plan.currentPeriodEnd == change.storedEnd;
}

} // namespace subscription
