#include "feature/subscription/data/models/plan_invoice_model.h"

#include "core/utils/date_helpers.h"
#include "feature/subscription/data/models/admin_subscription_models.h"

#include <nlohmann/json.hpp>

namespace subscription {

namespace plan_invoice_model_detail {

const Json &invoiceValue(const Json &object, const char *key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

} // namespace plan_invoice_model_detail

PlanInvoice planInvoiceFromJson(const Json &json) {
    namespace d = plan_invoice_model_detail;
    PlanInvoice invoice;
    json::optString(json, "_id");
    invoice.tier = json::optString(json, "tier").value_or(QString());
    json::optString(json, "interval");
    invoice.amount = plan_values::toDouble(d::invoiceValue(json, "amount"));
    invoice.reference = json::optString(json, "reference").value_or(QString());
    invoice.status = json::optString(json, "status").value_or(QStringLiteral("pending"));
    json::optString(json, "payment_method");
    // The parsed end is not stored; `createdAt` below is set only when its key yields a text.
    if (const auto end = json::optString(json, "period_end")) parseApiDateTime(Json(json::str(*end)));
    if (const auto created = json::optString(json, "created_at")) invoice.createdAt = parseApiDateTime(Json(json::str(*created)));
    return invoice;
}

} // namespace subscription
