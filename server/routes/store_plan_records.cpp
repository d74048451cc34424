#include "routes/store_plan_records.h"

#include "backend.h"
#include "seed/store_plan_seed.h"

namespace standin::store_plan_records {

std::optional<Json> planOfTier(Backend &backend, const QString &tier) {
    const auto found = backend.documents().findBy(seed::kStorePlans, QStringLiteral("tier"), str(tier));
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<Json> subscriptionOfStore(Backend &backend, const QString &storeId) {
    const auto found = backend.documents().findBy(seed::kStoreSubscriptions, QStringLiteral("store_id"), str(storeId));
    if (found.empty()) return std::nullopt;
    return found.front();
}

QDateTime graceUntil(const Json &subscription) {
    if (textOf(subscription, "status") != QLatin1String("past_due")) return {};
    const QDateTime stored = QDateTime::fromString(textOf(subscription, "grace_until"), Qt::ISODateWithMs);
    if (stored.isValid()) return stored;
    return QDateTime::fromString(textOf(subscription, "current_period_end"), Qt::ISODateWithMs).addDays(kGraceDays);
}

} // namespace standin::store_plan_records
