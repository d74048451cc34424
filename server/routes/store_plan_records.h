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

// The end of the store's paid time still to run at `atMs`: invalid on the free tier or once the
// period has ended.
QDateTime paidEndAt(const Json &subscription, qint64 atMs);
// One period of `interval` ("year", else a month) after `from`.
QDateTime periodAfter(const QDateTime &from, const QString &interval);

// A paid period booked at `atMs`: for the store's own tier and interval it runs on from the later
// of now and the paid end; for another it starts now and the paid days left are given up.
struct BookedPeriod {
    bool extendsPaid = false;
    QDateTime paidEnd;  // the paid time running before it, invalid for none
    QDateTime end;
    qint64 daysGivenUp = 0;  // whole days, a begun day counted
};
BookedPeriod bookedPeriod(const Json &subscription, const QString &tier, const QString &interval, qint64 atMs);

// How long a question's named end stays good when its period starts at the moment of booking.
constexpr qint64 kQuoteHoldsMs = 10LL * 60 * 1000;
// Whether the end a question named is the one the server books now: the same instant for a period
// that runs on from a fixed end, and no more than kQuoteHoldsMs before it for one starting now.
bool namedEndHolds(const QDateTime &named, const QDateTime &own, bool startsNow);
// The end a write body names under "period_end": none when the key is absent, an invalid instant
// for null; 422 for anything but a null or an ISO-8601 text.
std::optional<QDateTime> namedEndOf(const Json &body);

} // namespace store_plan_records
} // namespace standin
