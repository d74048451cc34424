/*
 * Seeds the plan tiers, then walks the existing stores to give each a subscription, and the first
 * three a pending invoice as well. Stores must therefore be seeded before this runs; one added
 * later gets no subscription from here. Tier, status, interval and period end depend on a store's
 * position in the list, not on its id, so a change in the stores or their order reshuffles them.
 */
#include "seed/store_plan_seed.h"

#include "store/document_store.h"
#include "store/ids.h"

#include <QDateTime>

namespace standin::seed {

namespace store_plan_seed_detail {

// The first two limits are Json rather than int so that a plan can pass null, which the premium
// and enterprise plans do for no limit. The trailing underscore is needed because export is a C++
// keyword.
Json planLimits(Json productLimit, Json notifications, int banners, const char *analytics, bool export_,
                const char *support, bool featured) {
    return {{"product_limit", std::move(productLimit)},
            {"follower_notifications_per_month", std::move(notifications)},
            {"banner_limit", banners},
            {"analytics", analytics},
            {"analytics_export", export_},
            {"support", support},
            {"featured_store", featured}};
}

// No id is passed, so other records refer to a plan by its tier text. Both Json arguments are
// taken by value and moved into the document.
void plan(DocumentStore &documents, const char *tier, const char *name, const char *nameKm, const char *tagline,
          double monthly, double yearly, Json limits, Json highlights, int sortOrder, bool system) {
    documents.create(kStorePlans, {{"tier", tier},
                                   {"name", name},
                                   {"name_km", nameKm},
                                   {"tagline", tagline},
                                   {"monthly_price", monthly},
                                   {"yearly_price", yearly},
                                   {"limits", std::move(limits)},
                                   {"highlights", std::move(highlights)},
                                   {"sort_order", sortOrder},
                                   {"is_active", true},
                                   {"is_system", system}});
}

} // namespace store_plan_seed_detail

void seedStorePlans(DocumentStore &documents) {
    namespace d = store_plan_seed_detail;
    d::plan(documents, "basic", "Basic", "មូលដ្ឋាន", "Start selling for free", 0.0, 0.0,
            d::planLimits(50, 100, 1, "basic", false, "email", false), Json::array({"50 products", "Email support"}), 1,
            true);
    d::plan(documents, "pro", "Pro", "អាជីព", "For growing stores", 9.99, 99.0,
            d::planLimits(500, 1000, 5, "advanced", true, "chat", false),
            Json::array({"500 products", "Advanced analytics", "Chat support"}), 2, true);
    d::plan(documents, "premium", "Premium", "ពិសេស", "Everything, unlimited", 29.99, 299.0,
            d::planLimits(nullptr, nullptr, 20, "full", true, "priority", true),
            Json::array({"Unlimited products", "Featured placement", "Priority support"}), 3, true);
    d::plan(documents, "enterprise", "Enterprise", "សហគ្រាស", "For chains of stores", 99.0, 990.0,
            d::planLimits(nullptr, nullptr, 50, "full", true, "priority", true), Json::array({"Dedicated manager"}), 4,
            false);

    // One subscription per store: tiers and statuses in turn, period ends spread over two months.
    static const char *tiers[] = {"basic", "pro", "premium", "pro", "basic"};
    static const char *statuses[] = {"active", "active", "past_due", "active", "expired", "active", "suspended"};
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
    int n = 0;
    for (const auto &store : documents.all(QStringLiteral("stores"))) {
        const char *status = statuses[n % 7];
        // Steps of 5 modulo 61 scatter neighbouring stores: store 0 gets -10 days, store 1 gets
        // -5, store 12 gets 50, and store 13 wraps round to -6.
        const int days = (n * 5) % 61 - 10;  // from ten days ago to fifty days ahead
        // The suspended flag is derived from the status text, so the two cannot disagree. Every
        // fourth store pays yearly, and every third, starting with the first, does not renew
        // automatically.
        documents.create(kStoreSubscriptions,
                         {{"store_id", store.at("_id")},
                          {"tier", tiers[n % 5]},
                          {"status", status},
                          {"interval", n % 4 == 0 ? "year" : "month"},
                          {"current_period_end", str(isoUtc(now.addDays(days).toMSecsSinceEpoch()))},
                          {"auto_renew", n % 3 != 0},
                          {"suspended", QLatin1String(status) == QLatin1String("suspended")}});
        // The amounts repeat the plan prices above by hand and must change with them: pro monthly
        // 9.99, premium yearly 299 and premium monthly 29.99. The first two invoices ask for a
        // higher tier than the store's subscription; the third is for the premium tier that store
        // already holds, whose status is past_due.
        if (n < 3) {
            static const char *invoiceTiers[] = {"pro", "premium", "premium"};
            static const double amounts[] = {9.99, 299.0, 29.99};
            documents.create(kStorePlanInvoices,
                             {{"store_id", store.at("_id")},
                              {"tier", invoiceTiers[n]},
                              {"interval", n == 1 ? "year" : "month"},
                              {"amount", amounts[n]},
                              {"reference", str(QStringLiteral("ABA-2026-%1").arg(1001 + n))},
                              {"payment_method", n == 2 ? "khqr" : "bank_transfer"},
                              {"status", "pending"}});
        }
        ++n;
    }
}

} // namespace standin::seed
