#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

inline const QString kStorePlans = QStringLiteral("store_plans");
inline const QString kStoreSubscriptions = QStringLiteral("store_subscriptions");
inline const QString kStorePlanInvoices = QStringLiteral("store_plan_invoices");
inline const QString kStorePlanTimeline = QStringLiteral("store_plan_timeline");
inline const QString kStorePlanBroadcasts = QStringLiteral("store_plan_broadcasts");

// The tiers basic, pro and premium (system tiers) and one custom tier without subscribers; one
// subscription per store over the tiers and statuses; three pending upgrade invoices.
void seedStorePlans(DocumentStore &documents);

} // namespace standin::seed
