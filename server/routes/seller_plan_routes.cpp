/*
 * Lets a store see its plan, list the plans on sale, ask for a paid one and stop its renewal. The
 * handlers take the store from the session, never from the request body, and turn bad input away
 * through sellerPlanRefused. An upgrade only writes a pending invoice and leaves the subscription
 * as it is, so the status goes on showing the old tier beside the new invoice. A cancellation only
 * turns the renewal flag off and answers with the status read afresh.
 */
#include "routes/seller_plan_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "routes/store_plan_records.h"
#include "routes/store_routes.h"
#include "seed/store_plan_seed.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <QDateTime>

#include <algorithm>

namespace standin {

namespace seller_plan_routes_detail {

HttpError sellerPlanRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

using store_plan_records::planOfTier;
using store_plan_records::subscriptionOfStore;

// A missing price and one that is not a number both come out as 0, which the callers read as a
// free plan.
double priceOf(const Json &plan, const char *key) {
    const auto it = plan.find(key);
    return it != plan.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Fields are picked one by one, so store_id and requested_by stay out of the reply. Only "_id" is
// read with at(), which throws when it is absent; the others fall back to a default.
Json invoiceShown(const Json &invoice) {
    return {{"_id", invoice.at("_id")},
            {"tier", invoice.value("tier", Json(""))},
            {"interval", invoice.value("interval", Json("month"))},
            {"amount", invoice.value("amount", Json(0))},
            {"reference", invoice.value("reference", Json(""))},
            {"status", invoice.value("status", Json("pending"))},
            {"payment_method", invoice.value("payment_method", Json("bank_transfer"))},
            {"period_end", invoice.value("period_end", Json(nullptr))},
            {"created_at", invoice.value("created_at", Json(nullptr))}};
}

// The lookup narrows by store and the status is tested here, in memory. upgrade cancels what this
// returns, and status shows the last entry.
std::vector<Json> pendingOf(Backend &backend, const QString &storeId) {
    std::vector<Json> pending;
    for (auto &invoice : backend.documents().findBy(seed::kStorePlanInvoices, QStringLiteral("store_id"), str(storeId)))
        if (textOf(invoice, "status") == QLatin1String("pending")) pending.push_back(std::move(invoice));
    return pending;
}

Json status(Backend &backend, const QString &storeId) {
    const auto subscription = subscriptionOfStore(backend, storeId);
    // An empty object stands in for a missing subscription, so the reads below fall to their
    // defaults: tier basic, state active, no period end, no renewal.
    const Json sub = subscription ? *subscription : Json::object();
    const QString tier = sub.contains("tier") ? textOf(sub, "tier") : QStringLiteral("basic");
    const QString state = sub.contains("status") ? textOf(sub, "status") : QStringLiteral("active");
    const auto plan = planOfTier(backend, tier);
    // A tier without a plan record gives empty limits, and the two limits in the usage block then
    // show as null.
    const Json limits = plan ? plan->value("limits", Json::object()) : Json::object();
    const Json end = sub.value("current_period_end", Json(nullptr));
    const QDateTime until = store_plan_records::graceUntil(sub);
    // An invalid date means there is no grace period to show, and the reply carries null for it.
    const Json grace = until.isValid() ? Json(str(isoUtc(until.toMSecsSinceEpoch()))) : Json(nullptr);
    // Counted from the catalogue on each call, so there is no stored counter to keep in step when
    // products come and go.
    const int products = int(backend.documents().findBy(product_records::kCatalogue, QStringLiteral("store_id"), str(storeId)).size());
    // The usage month is the UTC one: at 03:00 on the first of a month in a +07:00 zone, it is
    // still 20:00 UTC of the day before and the period names the old month.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
    const auto pending = pendingOf(backend, storeId);
    // Decides "paid_tier": a tier with a monthly price above 0 is repeated there, while a free or
    // unknown one gives null although "tier" still names it.
    const bool paid = plan && priceOf(*plan, "monthly_price") > 0;
    return {{"tier", str(tier)},
            {"paid_tier", paid ? Json(str(tier)) : Json(nullptr)},
            {"status", str(state)},
            {"current_period_end", end},
            {"grace_until", grace},
            {"auto_renew", sub.value("auto_renew", false)},
            {"limits", limits},
            {"usage", {{"period", str(now.toString(QStringLiteral("yyyy-MM")))},
                       {"products", products},
                       {"product_limit", limits.value("product_limit", Json(nullptr))},
                       {"follower_notifications", 0},
                       {"follower_notification_limit", limits.value("follower_notifications_per_month", Json(nullptr))}}},
            {"pending_invoice", pending.empty() ? Json(nullptr) : invoiceShown(pending.back())}};
}

// The checks run from the body to the plan to the current subscription, and nothing is written
// until they have passed.
Reply upgrade(Backend &backend, const Request &request) {
    const QString storeId = product_records::storeOfSession(request);
    const Json body = request.jsonBody();
    const QString tier = requireText(body, "tier");
    const QString interval = requireText(body, "interval");
    if (interval != QLatin1String("month") && interval != QLatin1String("year"))
        throw sellerPlanRefused(QStringLiteral("interval must be month or year"));
    const auto plan = planOfTier(backend, tier);
    // A plan without "is_active" counts as active. A retired plan gets the same answer as an
    // unknown one.
    if (!plan || !plan->value("is_active", true)) throw sellerPlanRefused(QStringLiteral("Unknown plan"));
    // Both prices must be above 0 for a yearly purchase: a plan with a monthly price of 10 and no
    // yearly one gives an amount of 0 and is refused for "year".
    const double amount = priceOf(*plan, interval == QLatin1String("year") ? "yearly_price" : "monthly_price");
    if (priceOf(*plan, "monthly_price") <= 0 || amount <= 0) throw sellerPlanRefused(QStringLiteral("This plan is free"));
    const auto current = subscriptionOfStore(backend, storeId);
    // Only an active subscription blocks its own tier, so a store whose plan has another status
    // can ask for the same tier again. The interval is not compared: moving from month to year on
    // the same tier is refused too.
    if (current && textOf(*current, "tier") == tier && textOf(*current, "status") == QLatin1String("active"))
        throw sellerPlanRefused(QStringLiteral("The store is already on this plan"));
    const auto store = backend.documents().get(QStringLiteral("stores"), storeId);
    // The code goes into the payment reference; a store without one gets the word STORE there.
    const QString code = store && !textOf(*store, "code").isEmpty() ? textOf(*store, "code").toUpper() : QStringLiteral("STORE");
    Json created;
    // Cancelling the old invoices and creating the new one stand or fall together, so a failed
    // creation does not leave the store with its earlier invoice cancelled and none in its place.
    backend.database().transaction([&] {
        // One unpaid invoice per store: a new request replaces the older one.
        for (const auto &older : pendingOf(backend, storeId))
            backend.documents().update(seed::kStorePlanInvoices, textOf(older, "_id"), {{"status", "cancelled"}});
        // The amount is copied into the invoice, so a later price change does not alter what was
        // asked for. The reference joins the store code and the last six characters of a fresh id:
        // code abc and an id ending in 9f3c1a give ORV-ABC-9F3C1A.
        created = backend.documents().create(seed::kStorePlanInvoices,
                                             {{"store_id", str(storeId)},
                                              {"tier", str(tier)},
                                              {"interval", str(interval)},
                                              {"amount", amount},
                                              {"reference", str(QStringLiteral("ORV-%1-%2").arg(code, newObjectId().right(6).toUpper()))},
                                              {"payment_method", "bank_transfer"},
                                              {"status", "pending"},
                                              {"period_end", nullptr},
                                              {"requested_by", str(request.session.userId)}});
    });
    return envelope(invoiceShown(created), QStringLiteral("Invoice created"), 201);
}

Reply cancelRenewal(Backend &backend, const Request &request) {
    const QString storeId = product_records::storeOfSession(request);
    const auto subscription = subscriptionOfStore(backend, storeId);
    // A store without a subscription record counts as basic here, as it does in status.
    if (!subscription || textOf(*subscription, "tier") == QLatin1String("basic"))
        throw sellerPlanRefused(QStringLiteral("The free plan does not renew"));
    // Tier, state and period end stay untouched; only the flag changes.
    backend.documents().update(seed::kStoreSubscriptions, textOf(*subscription, "_id"), {{"auto_renew", false}});
    return envelope(status(backend, storeId), QStringLiteral("Automatic renewal stopped"));
}

} // namespace seller_plan_routes_detail

void addSellerPlanRoutes(Router &router, Backend &backend) {
    namespace d = seller_plan_routes_detail;
    // The handlers run after this function has returned, so they hold a copy of the pointer. The
    // backend must outlive the router's use of them.
    auto *b = &backend;
    const Access access = storeUpdateAccess();
    const QString base = QStringLiteral("seller/subscription/");
    router.add(QStringLiteral("GET"), base + QStringLiteral("status"), access, [b](const Request &request) {
        const QString store = product_records::storeOfSession(request);
        requireStoreSettingsReader(*b, request);
        return envelope(d::status(*b, store));
    });
    router.add(QStringLiteral("GET"), base + QStringLiteral("plans"), access, [b](const Request &request) {
        // Called only for its refusal of a session without a store; the list itself is the same
        // for each store.
        product_records::storeOfSession(request);
        requireStoreSettingsReader(*b, request);
        auto plans = b->documents().all(seed::kStorePlans);
        // Plans with equal "sort_order", or without one, keep the order the store gave them.
        std::stable_sort(plans.begin(), plans.end(),
                         [](const Json &x, const Json &y) { return x.value("sort_order", 0) < y.value("sort_order", 0); });
        Json items = Json::array();
        for (const auto &plan : plans) {
            // Retired plans are hidden by the same test that makes upgrade refuse them.
            if (!plan.value("is_active", true)) continue;
            items.push_back({{"tier", plan.value("tier", Json(""))},
                             {"name", plan.value("name", Json(""))},
                             {"name_km", plan.value("name_km", Json(nullptr))},
                             {"tagline", plan.value("tagline", Json(nullptr))},
                             {"monthly_price", plan.value("monthly_price", Json(0))},
                             {"yearly_price", plan.value("yearly_price", Json(0))},
                             {"limits", plan.value("limits", Json::object())},
                             {"highlights", plan.value("highlights", Json::array())}});
        }
        return envelope(items);
    });
    // Buying and cancelling the plan spend the store's money: a right of its own.
    const Access buying = Access::viewManage(QStringLiteral("subscription"));
    router.add(QStringLiteral("POST"), base + QStringLiteral("upgrade"), buying,
               [b](const Request &request) { return d::upgrade(*b, request); });
    router.add(QStringLiteral("POST"), base + QStringLiteral("cancel"), buying,
               [b](const Request &request) { return d::cancelRenewal(*b, request); });
}

} // namespace standin
