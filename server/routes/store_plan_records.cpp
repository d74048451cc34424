/*
 * Works out from a stored subscription and a time in milliseconds which status holds, how long
 * paid time still runs and what a new period would book. Nothing here writes: a lapse is derived
 * at each read, so the stored record may still say active. subscriptionOfStore reads the record
 * through subscriptionNow, while bookedPeriod builds on paidEndAt and periodAfter.
 */
#include "routes/store_plan_records.h"

#include "backend.h"
#include "routes/reply.h"
#include "seed/store_plan_seed.h"

namespace standin::store_plan_records {

std::optional<Json> planOfTier(Backend &backend, const QString &tier) {
    const auto found = backend.documents().findBy(seed::kStorePlans, QStringLiteral("tier"), str(tier));
    if (found.empty()) return std::nullopt;
    return found.front();
}

Json subscriptionNow(Json subscription, qint64 atMs) {
    const QString status = textOf(subscription, "status");
    const QDateTime end = QDateTime::fromString(textOf(subscription, "current_period_end"), Qt::ISODateWithMs);
    const bool lapsing = status == QLatin1String("active") || status == QLatin1String("past_due");
    if (!lapsing || textOf(subscription, "tier") == QLatin1String("basic") || !end.isValid()) return subscription;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC);
    if (status == QLatin1String("active") && end > now) return subscription;
    // Set before graceUntil is called, which gives no instant for any other status. With a period
    // ended on 1 March and no stored grace, the store is past due until 8 March and expired from
    // that same time of day on.
    subscription["status"] = "past_due";
    const QDateTime grace = graceUntil(subscription);
    if (grace.isValid() && grace <= now) subscription["status"] = "expired";
    return subscription;
}

std::optional<Json> subscriptionOfStore(Backend &backend, const QString &storeId) {
    const auto found = backend.documents().findBy(seed::kStoreSubscriptions, QStringLiteral("store_id"), str(storeId));
    if (found.empty()) return std::nullopt;
    return subscriptionNow(found.front(), backend.clockMs());
}

QDateTime graceUntil(const Json &subscription) {
    if (textOf(subscription, "status") != QLatin1String("past_due")) return {};
    const QDateTime stored = QDateTime::fromString(textOf(subscription, "grace_until"), Qt::ISODateWithMs);
    if (stored.isValid()) return stored;
    return QDateTime::fromString(textOf(subscription, "current_period_end"), Qt::ISODateWithMs).addDays(kGraceDays);
}

QDateTime paidEndAt(const Json &subscription, qint64 atMs) {
    if (textOf(subscription, "tier") == QLatin1String("basic")) return {};
    const QDateTime end = QDateTime::fromString(textOf(subscription, "current_period_end"), Qt::ISODateWithMs);
    if (!end.isValid() || end.toMSecsSinceEpoch() <= atMs) return {};
    return end;
}

QDateTime periodAfter(const QDateTime &from, const QString &interval) {
    // A month or year that lacks the day ends on its last one: 31 January plus a month is 28 or 29
    // February.
    return interval == QLatin1String("year") ? from.addYears(1) : from.addMonths(1);
}

BookedPeriod bookedPeriod(const Json &subscription, const QString &tier, const QString &interval, qint64 atMs) {
    constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;
    BookedPeriod period;
    period.paidEnd = paidEndAt(subscription, atMs);
    const QString ownInterval = textOf(subscription, "interval") == QLatin1String("year") ? QStringLiteral("year") : QStringLiteral("month");
    const bool own = textOf(subscription, "tier") == tier && ownInterval == interval;
    period.extendsPaid = own && period.paidEnd.isValid();
    if (period.extendsPaid) {
        period.end = periodAfter(period.paidEnd, interval);
        return period;
    }
    period.end = periodAfter(QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC), interval);
    // Rounds up: 36 hours left are 129600000 ms, and with 86399999 added the division gives 2
    // days.
    if (period.paidEnd.isValid()) period.daysGivenUp = (period.paidEnd.toMSecsSinceEpoch() - atMs + dayMs - 1) / dayMs;
    return period;
}

bool namedEndHolds(const QDateTime &named, const QDateTime &own, bool startsNow) {
    if (!named.isValid() || !own.isValid()) return named.isValid() == own.isValid();
    // Positive when the named end is the earlier one. For a period starting now, a question asked
    // 4 minutes ago is 240000 ms early and holds; 11 minutes, or a named end later than the
    // server's, does not.
    const qint64 early = named.msecsTo(own);
    return startsNow ? early >= 0 && early <= kQuoteHoldsMs : early == 0;
}

std::optional<QDateTime> namedEndOf(const Json &body) {
    const auto it = body.find("period_end");
    // Callers must tell this empty optional, nothing named, from the invalid instant below, which
    // names no end.
    if (it == body.end()) return std::nullopt;
    if (it->is_null()) return QDateTime();
    const QDateTime named = it->is_string() ? QDateTime::fromString(qstr(it->get<std::string>()), Qt::ISODateWithMs) : QDateTime();
    if (!named.isValid())
        throw HttpError(422, QStringLiteral("period_end must be an ISO-8601 time or null"), QStringLiteral("validation_error"));
    return named;
}

} // namespace standin::store_plan_records
