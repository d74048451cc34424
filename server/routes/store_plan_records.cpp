#include "routes/store_plan_records.h"

#include "backend.h"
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

} // namespace standin::store_plan_records
