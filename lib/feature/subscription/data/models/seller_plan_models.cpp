/*
 * Turns the JSON of the seller's plan answers into plan records. An absent key leaves a default or
 * none in its field, so a sparse answer still gives a usable record. The status reader hands its
 * nested objects on to the usage, limits and invoice readers. Where a wrong kind makes a read
 * throw, the caller gets no half-filled record.
 */
#include "feature/subscription/data/models/seller_plan_models.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "feature/subscription/data/models/admin_subscription_models.h"

#include <nlohmann/json.hpp>

namespace subscription {

namespace seller_plan_models_detail {

// Returns a reference, so the object must outlive the result; the static null stands in for an
// absent key and lives as long as the program. An absent key and an explicit null look the same to
// the readers.
const Json &sellerValue(const Json &object, const char *key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// An object key: absent or null reads as an empty object, another kind fails the read.
const Json &objectAt(const Json &object, const char *key) {
    const Json &value = sellerValue(object, key);
    // Checked before asObject, which would turn an array or a text into an empty object and hide
    // the wrong kind: "limits": [] throws here.
    if (!value.is_null() && !value.is_object())
        throw JsonReadError(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
    return plan_values::asObject(value);
}

// An absent or null date is none before any parsing. The text is wrapped as Json again because
// that is what parseApiDateTime is given.
std::optional<QDateTime> sellerDate(const Json &object, const char *key) {
    const auto text = json::optString(object, key);
    if (!text) return std::nullopt;
    return parseApiDateTime(Json(json::str(*text)));
}

} // namespace seller_plan_models_detail

PlanUsage planUsageFromJson(const Json &json) {
    namespace d = seller_plan_models_detail;
    PlanUsage usage;
    usage.period = json::optString(json, "period");
    usage.products = plan_values::toInt(d::sellerValue(json, "products"));
    // A null limit has to stay none, as PlanUsage takes none for unlimited; toInt would lose that
    // difference.
    usage.productLimit = plan_values::toIntOrNull(d::sellerValue(json, "product_limit"));
    usage.followerNotifications = plan_values::toInt(d::sellerValue(json, "follower_notifications"));
    usage.followerNotificationLimit = plan_values::toIntOrNull(d::sellerValue(json, "follower_notification_limit"));
    return usage;
}

StoreSubscriptionStatus storeSubscriptionStatusFromJson(const Json &json) {
    namespace d = seller_plan_models_detail;
    StoreSubscriptionStatus status;
    status.tier = json::optString(json, "tier").value_or(QStringLiteral("basic"));
    status.paidTier = json::optString(json, "paid_tier");
    status.status = json::optString(json, "status").value_or(QStringLiteral("active"));
    status.currentPeriodEnd = d::sellerDate(json, "current_period_end");
    status.graceUntil = d::sellerDate(json, "grace_until");
    status.autoRenew = json::optBool(json, "auto_renew").value_or(false);
    status.limits = planLimitsFromJson(d::objectAt(json, "limits"));
    status.usage = planUsageFromJson(d::objectAt(json, "usage"));
    // Only an object is an invoice; anything else means there is none.
    const Json &pending = d::sellerValue(json, "pending_invoice");
    if (pending.is_object()) status.pendingInvoice = planInvoiceFromJson(pending);
    return status;
}

StorePlanDef storePlanDefFromJson(const Json &json) {
    namespace d = seller_plan_models_detail;
    StorePlanDef plan;
    plan.tier = json::optString(json, "tier").value_or(QStringLiteral("basic"));
    plan.name = json::optString(json, "name").value_or(QString());
    plan.nameKm = json::optString(json, "name_km");
    plan.tagline = json::optString(json, "tagline");
    plan.monthlyPrice = plan_values::toDouble(d::sellerValue(json, "monthly_price"));
    plan.yearlyPrice = plan_values::toDouble(d::sellerValue(json, "yearly_price"));
    plan.limits = planLimitsFromJson(d::objectAt(json, "limits"));
    // Without a list the highlights stay empty. An element that is not text is kept as its JSON
    // text, so ["Fast", 5] gives "Fast" and "5".
    if (const Json *highlights = json::optArray(json, "highlights"))
        for (const auto &line : *highlights)
            plan.highlights << (line.is_string() ? json::qstr(line.get<std::string>()) : json::qstr(line.dump()));
    return plan;
}

} // namespace subscription
