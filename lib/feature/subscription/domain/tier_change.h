#pragma once

// What a manual tier change does to a store's plan, as the server quotes it before the question:
// the server alone prices a change, and books it only while its own price and end are the ones the
// question named. A paid period still running is kept and only the price difference for its days
// left is booked; with no paid time left a new period starts now at the full price (also to renew
// the store's own tier once its period ended); the free tier drops the store at once.

#include "feature/subscription/domain/entities/admin_subscription_detail.h"

#include <optional>

namespace subscription {

// A pending invoice for the tier a change moves to; the change does not settle it.
struct PendingOfTier {
    QString id;
    QString interval = QStringLiteral("month");
    double amount = 0.0;
    QString reference;
    bool operator==(const PendingOfTier &) const = default;
};

struct TierChange {
    // unpriced: the server gave no quote; it books by its own rule and the question says so.
    enum class Kind { keepsPeriod, newPeriod, toFree, unpriced };
    Kind kind = Kind::newPeriod;
    QString fromTier;
    QString tier;
    QString interval;
    bool intervalChanges = false;
    // keepsPeriod: the end kept; newPeriod: the new period's end; toFree: the end of the paid
    // time given up, none when no paid period runs.
    std::optional<QDateTime> end;
    // The end the server stores, as the write names it back; none on the free tier.
    std::optional<QDateTime> storedEnd;
    // The manual paid invoice, none when nothing is booked.
    std::optional<double> amount;
    // The whole days of paid time left.
    int daysLeft = 0;
    bool suspended = false;
    std::optional<PendingOfTier> pending;
    bool operator==(const TierChange &) const = default;
};

// Whether `tier` on `interval` is the plan the store is on (the free tier has no interval).
bool isCurrentPlan(const DetailPlan &plan, const QString &tier, const QString &interval);
// Whether choosing `tier` on `interval` would change nothing at `now`: the store's own plan while
// its paid period runs, or the free tier it is on. Its own paid plan once ended is a renewal.
bool changesNothing(const DetailPlan &plan, const QString &tier, const QString &interval, const QDateTime &now);

// Whether the detail the server answered after the change shows what `change` said: the tier,
// the end, and the one invoice booked to the cent, or none.
bool bookedAsSaid(const TierChange &change, const AdminSubscriptionDetail &before, const AdminSubscriptionDetail &after);

} // namespace subscription
