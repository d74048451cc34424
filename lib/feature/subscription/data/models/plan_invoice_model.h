#pragma once

#include "core/utils/json.h"
#include "feature/subscription/domain/entities/plan_invoice.h"

namespace subscription {

// Text keys must hold text (or be absent or null); "amount" counts only as a JSON number.
PlanInvoice planInvoiceFromJson(const Json &json);

} // namespace subscription
