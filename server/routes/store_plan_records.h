#pragma once

#include "store/json_text.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace standin {

class Backend;

// What the plan routes read alike: the admin's plans, a store's plan detail and the seller's plan.
namespace store_plan_records {

// Days a past-due store keeps its paid tier after its period ends.
constexpr int kGraceDays = 7;

// The plan offered under `tier`, if any.
std::optional<Json> planOfTier(Backend &backend, const QString &tier);
// The subscription with the status the clock gives it now: a paid tier whose period has ended is
// past due through the grace days, then expired; suspended, expired and the free tier stay.
Json subscriptionNow(Json subscription, qint64 atMs);
// The store's subscription record, if it has one, as subscriptionNow reads it.
std::optional<Json> subscriptionOfStore(Backend &backend, const QString &storeId);
// Until when a past-due subscription keeps its tier: the stored "grace_until", else the period's
// end plus the grace days; invalid for a subscription that is not past due.
QDateTime graceUntil(const Json &subscription);

} // namespace store_plan_records
} // namespace standin
