/*
 * Reads and changes the seller's own plan over HTTP; no path or body here names a store. Each
 * method awaits one ApiClient call and converts the data with the seller's readers. The calls
 * share nothing but the client and need no order among themselves. An upgrade request answers with
 * an invoice, so the status has to be fetched again to see its effect.
 */
#include "feature/subscription/data/repositories/subscription_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/utils/json_value.h"
#include "feature/subscription/data/models/admin_subscription_models.h"
#include "feature/subscription/data/models/seller_plan_models.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace subscription {

namespace subscription_repository_detail {

// Ends with a slash, so the endpoint names are added without one.
const QString kSellerBase = QStringLiteral("seller/subscription/");

// Returns a copy because the callers pass the temporary that convert returns; a reference into it
// would dangle.
template <class T>
T requiredData(const ApiResponse<T> &response) {
    // Not an AppException: the holder shows its generic text for it.
    if (!response.data) throw std::runtime_error("The answer carried no data");
    return *response.data;
}

// Data that is no object reads as an empty one and gives the defaults, tier "basic" and status
// "active".
StoreSubscriptionStatus statusOf(const Json &data) { return storeSubscriptionStatusFromJson(plan_values::asObject(data)); }

} // namespace subscription_repository_detail

SubscriptionRepositoryImpl::SubscriptionRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<StoreSubscriptionStatus> SubscriptionRepositoryImpl::getStatus() {
    namespace d = subscription_repository_detail;
    auto call = api_->get(d::kSellerBase + QStringLiteral("status"));
    const auto raw = co_await std::move(call);
    co_return d::requiredData(ApiClient::convert<StoreSubscriptionStatus>(raw, &d::statusOf));
}

QCoro::Task<QList<StorePlanDef>> SubscriptionRepositoryImpl::getPlans() {
    namespace d = subscription_repository_detail;
    auto call = api_->get(d::kSellerBase + QStringLiteral("plans"));
    const auto raw = co_await std::move(call);
    const auto response = ApiClient::convert<QList<StorePlanDef>>(raw, [](const Json &data) {
        // Another kind throws, so a malformed answer does not look like an empty catalogue.
        if (!data.is_array()) throw JsonReadError(QStringLiteral("the plan list must be a list"));
        QList<StorePlanDef> plans;
        for (const auto &element : data) plans.append(storePlanDefFromJson(plan_values::asObject(element)));
        return plans;
    });
    // Missing data is an empty list here, while the other methods throw for it.
    co_return response.data.value_or(QList<StorePlanDef>{});
}

QCoro::Task<PlanInvoice> SubscriptionRepositoryImpl::requestUpgrade(QString tier, QString interval) {
    namespace d = subscription_repository_detail;
    const Json body{{"tier", json::str(tier)}, {"interval", json::str(interval)}};
    // Tier and interval go out as given; no check is made here.
    auto call = api_->post(d::kSellerBase + QStringLiteral("upgrade"), {.data = JsonValue(body)});
    const auto raw = co_await std::move(call);
    co_return d::requiredData(ApiClient::convert<PlanInvoice>(
        raw, [](const Json &data) { return planInvoiceFromJson(plan_values::asObject(data)); }));
}

// The answer is the whole status after the change, so the caller can replace the one it holds.
QCoro::Task<StoreSubscriptionStatus> SubscriptionRepositoryImpl::cancelAutoRenew() {
    namespace d = subscription_repository_detail;
    auto call = api_->post(d::kSellerBase + QStringLiteral("cancel"));
    const auto raw = co_await std::move(call);
    co_return d::requiredData(ApiClient::convert<StoreSubscriptionStatus>(raw, &d::statusOf));
}

} // namespace subscription
