#pragma once

// What a manual tier change does to a store's plan, by the rule the server books it with, so the
// question before it can name the amount and the end date. A paid period still running is kept:
// the store moves to the new tier now, keeps its end, and pays the difference of the two tiers'
// prices at the period's interval for the whole days left (a day begun counts; a month is 30
// days, a year 365), to the cent with halves up; a move down books nothing and refunds nothing,
// and the interval chosen bills the periods after it. With no paid time left a new period of the
// chosen interval starts now at its full price. The free tier drops the store at once.

#include "feature/subscription/domain/entities/admin_subscription_detail.h"
#include "feature/subscription/domain/entities/admin_subscription_entities.h"

#include <optional>

namespace subscription {

struct TierChange {
    enum class Kind { keepsPeriod, newPeriod, toFree };
    Kind kind = Kind::newPeriod;
    QString fromTier;
    QString tier;
    QString interval;
    bool intervalChanges = false;
    // keepsPeriod: the end kept; newPeriod: the new period's end; toFree: the end of the paid
    // time given up, none when no paid period runs.
    std::optional<QDateTime> end;
    // The manual paid invoice, none when nothing is booked.
    std::optional<double> amount;
    // keepsPeriod: the whole days the difference is paid for.
    int daysLeft = 0;
    bool operator==(const TierChange &) const = default;
};

// Whether `tier` on `interval` is the plan the store is on (the free tier has no interval).
bool isCurrentPlan(const DetailPlan &plan, const QString &tier, const QString &interval);

// The change to `tier` on `interval` at `now`, priced from `plans`; none when `tier` is not
// among them.
std::optional<TierChange> tierChangeOf(const DetailPlan &plan, const QList<AdminPlanConfig> &plans, const QString &tier,
                                       const QString &interval, const QDateTime &now);

// Whether the detail the server answered after the change shows what `change` said: the tier,
// the end (to the day for a new period), and the one invoice booked to the cent, or none.
bool bookedAsSaid(const TierChange &change, const AdminSubscriptionDetail &before, const AdminSubscriptionDetail &after);

} // namespace subscription
