#pragma once

// The readers of the seller's plan records. Text and flag keys must hold their kind (or be absent
// or null), nested objects and lists likewise; numbers count only as JSON numbers.

#include "core/utils/json.h"
#include "feature/subscription/domain/entities/seller_plan_entities.h"

namespace subscription {

PlanUsage planUsageFromJson(const Json &json);
StoreSubscriptionStatus storeSubscriptionStatusFromJson(const Json &json);
StorePlanDef storePlanDefFromJson(const Json &json);

} // namespace subscription
