#pragma once

// The JSON readers of the plan administration records. Text and boolean keys must hold their kind
// (or be absent or null); numbers count only as JSON numbers.

#include "core/utils/json.h"
#include "feature/subscription/domain/entities/admin_subscription_detail.h"
#include "feature/subscription/domain/entities/admin_subscription_entities.h"
#include "feature/subscription/domain/invoice_booking.h"
#include "feature/subscription/domain/tier_change.h"

namespace subscription {

namespace plan_values {
// A JSON number cut toward zero; anything else gives 0.
int toInt(const Json &value);
// A JSON number; anything else gives 0.
double toDouble(const Json &value);
// A JSON number cut toward zero; anything else gives none.
std::optional<int> toIntOrNull(const Json &value);
// The value itself when it is an object, else an empty object.
const Json &asObject(const Json &value);
} // namespace plan_values

PlanLimits planLimitsFromJson(const Json &json);
AdminPlanConfig adminPlanConfigFromJson(const Json &json);
AdminPendingInvoice adminPendingInvoiceFromJson(const Json &json);
AdminSubscriptionRow adminSubscriptionRowFromJson(const Json &json);
AdminSubscriptionPage adminSubscriptionPageFromJson(const Json &json);
UpcomingExpiry upcomingExpiryFromJson(const Json &json);
SubscriptionStats subscriptionStatsFromJson(const Json &json);

// One store's plan detail. Keys read as text or boolean fail the read when they hold another kind,
// also those that are read and dropped.
DetailStore detailStoreFromJson(const Json &json);
DetailPlan detailPlanFromJson(const Json &json);
DetailUsage detailUsageFromJson(const Json &json);
TimelineEntry timelineEntryFromJson(const Json &json);
PlanInvoice planInvoiceFromJson(const Json &json);
AdminSubscriptionDetail adminSubscriptionDetailFromJson(const Json &json);

// The server's quotes of a manual tier change and of confirming a pending invoice.
TierChange tierChangeFromJson(const Json &json);
InvoiceBooking invoiceBookingFromJson(const Json &json);

} // namespace subscription
