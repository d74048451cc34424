/*
 * Turns the JSON answers about stores' subscription plans into typed records. Small helpers look
 * up a single key and choose between its value, a fallback and a `JsonReadError`; the record
 * readers are built from them and call one another for nested objects and lists. Nothing here
 * catches that error, so one text of the wrong kind deep in a list fails the whole answer. A
 * missing nested object is swapped for an empty one, which lets its fields fall to their defaults.
 * The two quote readers at the end are stricter and also check fields against each other.
 */
#include "feature/subscription/data/models/admin_subscription_models.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace subscription {

namespace admin_subscription_models_detail {

// Static because callers keep the returned reference; a local object would leave it dangling.
const Json &emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// An absent key and an explicit null look the same to callers: both come back as a null value. The
// result refers either into `object` or to the shared static null, so `object` must outlive it.
// `find` gives `end()` on a value that is not an object, so such input also reads as null.
const Json &valueAt(const Json &object, const char *key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// The fallback stands in for an absent or null key only. An empty text is a value and is returned
// as it is: with the fallback "basic", `"tier": ""` still gives an empty tier.
QString textAt(const Json &object, const char *key, const QString &fallback) {
    const Json &value = valueAt(object, key);
    if (value.is_null()) return fallback;
    if (!value.is_string()) throw JsonReadError(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return json::qstr(value.get<std::string>());
}

// Null is tested first because `textAt` would turn it into its fallback, and "not named" could no
// longer be told from an empty text. Another kind still throws through `textAt`.
std::optional<QString> optTextAt(const Json &object, const char *key) {
    if (valueAt(object, key).is_null()) return std::nullopt;
    return textAt(object, key, {});
}

// Only true and false pass; a 0, a 1 or the text "true" throws instead of being converted.
bool flagAt(const Json &object, const char *key, bool fallback) {
    const Json &value = valueAt(object, key);
    if (value.is_null()) return fallback;
    if (!value.is_boolean()) throw JsonReadError(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return value.get<bool>();
}

// Keeps three outcomes apart: true, false and not named. The `false` handed on is never used,
// since null has already returned.
std::optional<bool> optFlagAt(const Json &object, const char *key) {
    if (valueAt(object, key).is_null()) return std::nullopt;
    return flagAt(object, key, false);
}

// An empty text counts as no date, like an absent or null key, while a number throws in `textAt`.
// The text is wrapped in a `Json` again because `parseApiDateTime` is given a JSON value.
std::optional<QDateTime> dateAt(const Json &object, const char *key) {
    const QString text = textAt(object, key, {});
    if (text.isEmpty()) return std::nullopt;
    return parseApiDateTime(Json(json::str(text)));
}

// A value that is not an array gives an empty list rather than an error. Elements are never
// skipped: one that is not an object is read as an empty object, so `[null, {...}]` yields two
// records, the first made of defaults. An exception from `read` drops the whole list.
template <class T>
QList<T> recordsAt(const Json &object, const char *key, T (*read)(const Json &)) {
    QList<T> out;
    const Json &list = valueAt(object, key);
    if (!list.is_array()) return out;
    for (const auto &element : list) out.append(read(plan_values::asObject(element)));
    return out;
}

} // namespace admin_subscription_models_detail

namespace plan_values {

int toInt(const Json &value) { return toIntOrNull(value).value_or(0); }

double toDouble(const Json &value) { return value.is_number() ? value.get<double>() : 0.0; }

// The one place where JSON numbers are narrowed to `int`; out-of-range values are held at the
// limits instead of wrapping. So 3000000000 gives 2147483647, 2.9 gives 2 and -2.9 gives -2, while
// the text "5" gives none.
std::optional<int> toIntOrNull(const Json &value) {
    if (value.is_number_integer()) {
        // Unsigned values are capped before the cast to `qint64`: one above the signed 64-bit
        // range would otherwise turn negative and be clamped to `INT_MIN` instead of `INT_MAX`.
        const auto wide = value.is_number_unsigned() ? qint64(std::min<quint64>(value.get<quint64>(), quint64(INT_MAX)))
                                                     : value.get<qint64>();
        return int(std::clamp<qint64>(wide, INT_MIN, INT_MAX));
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d)) return std::nullopt;
        // Clamping comes before the cast, because converting a double outside the range of `int`
        // is undefined behaviour.
        return int(std::clamp(d, double(INT_MIN), double(INT_MAX)));
    }
    return std::nullopt;
}

// Returns a reference to its argument or to the shared empty object, so nothing is copied and the
// argument must stay alive while the result is used.
const Json &asObject(const Json &value) {
    return value.is_object() ? value : admin_subscription_models_detail::emptyObject();
}

} // namespace plan_values

// `productLimit` and `followerNotificationsPerMonth` stay empty when no number is given, which
// keeps "no figure" apart from a limit of 0. `bannerLimit` has no such distinction and becomes 0.
PlanLimits planLimitsFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    PlanLimits limits;
    limits.productLimit = plan_values::toIntOrNull(d::valueAt(json, "product_limit"));
    limits.followerNotificationsPerMonth = plan_values::toIntOrNull(d::valueAt(json, "follower_notifications_per_month"));
    limits.bannerLimit = plan_values::toInt(d::valueAt(json, "banner_limit"));
    limits.analytics = d::textAt(json, "analytics", QStringLiteral("basic"));
    limits.analyticsExport = d::flagAt(json, "analytics_export", false);
    limits.support = d::textAt(json, "support", QStringLiteral("email"));
    limits.featuredStore = d::flagAt(json, "featured_store", false);
    return limits;
}

AdminPlanConfig adminPlanConfigFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    AdminPlanConfig plan;
    plan.id = d::textAt(json, "_id", {});
    plan.tier = d::textAt(json, "tier", {});
    plan.name = d::textAt(json, "name", {});
    plan.nameKm = d::textAt(json, "name_km", {});
    plan.tagline = d::textAt(json, "tagline", {});
    plan.monthlyPrice = plan_values::toDouble(d::valueAt(json, "monthly_price"));
    plan.yearlyPrice = plan_values::toDouble(d::valueAt(json, "yearly_price"));
    plan.limits = planLimitsFromJson(plan_values::asObject(d::valueAt(json, "limits")));
    const Json &highlights = d::valueAt(json, "highlights");
    // A highlight that is not a text is kept as its JSON spelling instead of failing the plan: the
    // number 5 becomes "5" and null becomes "null". A `highlights` value that is not an array
    // leaves the list empty.
    if (highlights.is_array())
        for (const auto &line : highlights)
            plan.highlights << (line.is_string() ? json::qstr(line.get<std::string>()) : json::qstr(line.dump()));
    plan.sortOrder = plan_values::toInt(d::valueAt(json, "sort_order"));
    // A plan that does not say whether it is active counts as active.
    plan.isActive = d::flagAt(json, "is_active", true);
    plan.isSystem = d::flagAt(json, "is_system", false);
    plan.subscriberCount = plan_values::toInt(d::valueAt(json, "subscriber_count"));
    return plan;
}

AdminPendingInvoice adminPendingInvoiceFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    AdminPendingInvoice invoice;
    invoice.id = d::textAt(json, "_id", {});
    invoice.storeId = d::optTextAt(json, "store_id");
    // The dash appears when the store object or its name is missing; a name that is present but
    // empty stays empty.
    invoice.storeName = d::textAt(plan_values::asObject(d::valueAt(json, "store")), "name", QStringLiteral("—"));
    invoice.tier = d::textAt(json, "tier", {});
    invoice.interval = d::textAt(json, "interval", QStringLiteral("month"));
    invoice.amount = plan_values::toDouble(d::valueAt(json, "amount"));
    invoice.reference = d::textAt(json, "reference", {});
    invoice.paymentMethod = d::textAt(json, "payment_method", QStringLiteral("bank_transfer"));
    invoice.createdAt = d::dateAt(json, "created_at");
    invoice.bookedByHandAt = d::dateAt(json, "booked_by_hand_at");
    return invoice;
}

AdminSubscriptionRow adminSubscriptionRowFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    AdminSubscriptionRow row;
    // With no owner object, the name becomes empty and email and phone stay unset, so a row
    // without an owner is still listed.
    const Json &owner = plan_values::asObject(d::valueAt(json, "owner"));
    row.storeId = d::textAt(json, "store_id", {});
    row.name = d::textAt(json, "name", {});
    row.code = d::textAt(json, "code", {});
    row.logo = d::optTextAt(json, "logo");
    row.ownerName = d::textAt(owner, "name", {});
    row.ownerEmail = d::optTextAt(owner, "email");
    row.ownerPhone = d::optTextAt(owner, "phone");
    row.tier = d::textAt(json, "tier", QStringLiteral("basic"));
    row.tierName = d::textAt(json, "tier_name", {});
    row.effectiveTier = d::optTextAt(json, "effective_tier");
    row.status = d::textAt(json, "status", QStringLiteral("active"));
    row.currentPeriodEnd = d::dateAt(json, "current_period_end");
    // `autoRenew` and `suspended` stay unset when the answer does not name them, unlike in
    // `detailPlanFromJson`, where a missing flag becomes false.
    row.autoRenew = d::optFlagAt(json, "auto_renew");
    row.suspended = d::optFlagAt(json, "suspended");
    row.monthlyPrice = plan_values::toDouble(d::valueAt(json, "monthly_price"));
    return row;
}

AdminSubscriptionPage adminSubscriptionPageFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    AdminSubscriptionPage page;
    // Row count and `total` are read independently and not compared; missing paging numbers become
    // 0.
    page.rows = d::recordsAt(json, "rows", &adminSubscriptionRowFromJson);
    page.page = plan_values::toInt(d::valueAt(json, "page"));
    page.limit = plan_values::toInt(d::valueAt(json, "limit"));
    page.total = plan_values::toInt(d::valueAt(json, "total"));
    return page;
}

UpcomingExpiry upcomingExpiryFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    UpcomingExpiry expiry;
    expiry.storeId = d::optTextAt(json, "store_id");
    expiry.name = d::optTextAt(json, "name");
    expiry.tier = d::textAt(json, "tier", QStringLiteral("basic"));
    expiry.currentPeriodEnd = d::dateAt(json, "current_period_end");
    return expiry;
}

SubscriptionStats subscriptionStatsFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    SubscriptionStats stats;
    stats.mrr = plan_values::toDouble(d::valueAt(json, "mrr"));
    stats.revenueThisMonth = plan_values::toDouble(d::valueAt(json, "revenue_this_month"));
    stats.revenueTotal = plan_values::toDouble(d::valueAt(json, "revenue_total"));
    stats.activePaid = plan_values::toInt(d::valueAt(json, "active_paid"));
    stats.pendingInvoices = plan_values::toInt(d::valueAt(json, "pending_invoices"));
    stats.pastDue = plan_values::toInt(d::valueAt(json, "past_due"));
    stats.suspended = plan_values::toInt(d::valueAt(json, "suspended"));
    stats.expiring7d = plan_values::toInt(d::valueAt(json, "expiring_7d"));
    stats.expiring30d = plan_values::toInt(d::valueAt(json, "expiring_30d"));
    // The counts per tier sit in an object of their own; a tier it leaves out, or a missing
    // object, counts as 0.
    const Json &tiers = plan_values::asObject(d::valueAt(json, "tier_distribution"));
    stats.basicCount = plan_values::toInt(d::valueAt(tiers, "basic"));
    stats.proCount = plan_values::toInt(d::valueAt(tiers, "pro"));
    stats.premiumCount = plan_values::toInt(d::valueAt(tiers, "premium"));
    stats.upcomingExpiries = d::recordsAt(json, "upcoming_expiries", &upcomingExpiryFromJson);
    return stats;
}

DetailStore detailStoreFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    DetailStore store;
    // Keys the screen does not show are still read: one of the wrong kind fails the whole answer.
    d::optTextAt(json, "_id");
    d::optTextAt(json, "logo");
    store.name = d::textAt(json, "name", {});
    store.code = d::textAt(json, "code", {});
    const Json &owner = plan_values::asObject(d::valueAt(json, "owner"));
    store.ownerName = d::textAt(owner, "name", {});
    store.ownerEmail = d::optTextAt(owner, "email");
    store.ownerPhone = d::optTextAt(owner, "phone");
    return store;
}

DetailPlan detailPlanFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    DetailPlan plan;
    plan.tier = d::textAt(json, "tier", QStringLiteral("basic"));
    plan.effectiveTier = d::textAt(json, "effective_tier", QStringLiteral("basic"));
    plan.tierName = d::textAt(json, "tier_name", {});
    plan.status = d::textAt(json, "status", QStringLiteral("active"));
    // A server that names no interval bills by the month; another interval is not one the
    // manual controls could price.
    plan.interval = d::textAt(json, "interval", QStringLiteral("month"));
    // An absent or null interval has already become "month", so this rejects only texts that were
    // sent, the empty one included. The error also fails the surrounding
    // `adminSubscriptionDetailFromJson`.
    if (plan.interval != QLatin1String("month") && plan.interval != QLatin1String("year"))
        throw JsonReadError(QStringLiteral("\"interval\" must be month or year"));
    plan.currentPeriodEnd = d::dateAt(json, "current_period_end");
    plan.graceUntil = d::dateAt(json, "grace_until");
    plan.autoRenew = d::flagAt(json, "auto_renew", false);
    plan.suspended = d::flagAt(json, "suspended", false);
    plan.suspendedReason = d::optTextAt(json, "suspended_reason");
    // Read for their kinds only, as above.
    d::dateAt(json, "activated_at");
    // The result is dropped on purpose. Only the text and flag keys inside can fail here; a limit
    // that is not a number reads as none or 0 without an error.
    planLimitsFromJson(plan_values::asObject(d::valueAt(json, "limits")));
    return plan;
}

DetailUsage detailUsageFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    DetailUsage usage;
    usage.products = plan_values::toInt(d::valueAt(json, "products"));
    // An unset limit differs from 0, so code comparing usage with it must test for a value first.
    usage.productLimit = plan_values::toIntOrNull(d::valueAt(json, "product_limit"));
    usage.followerNotifications = plan_values::toInt(d::valueAt(json, "follower_notifications"));
    usage.followerNotificationLimit = plan_values::toIntOrNull(d::valueAt(json, "follower_notification_limit"));
    return usage;
}

TimelineEntry timelineEntryFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    TimelineEntry entry;
    entry.action = d::textAt(json, "action", {});
    entry.fromTier = d::optTextAt(json, "from_tier");
    entry.toTier = d::optTextAt(json, "to_tier");
    entry.note = d::optTextAt(json, "note");
    entry.adminName = d::textAt(json, "admin_name", QStringLiteral("Admin"));
    entry.createdAt = d::dateAt(json, "created_at");
    return entry;
}

PlanInvoice planInvoiceFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    PlanInvoice invoice;
    // Read for their kinds only, as above.
    d::optTextAt(json, "_id");
    d::optTextAt(json, "interval");
    d::optTextAt(json, "payment_method");
    d::dateAt(json, "period_end");
    invoice.tier = d::textAt(json, "tier", {});
    invoice.amount = plan_values::toDouble(d::valueAt(json, "amount"));
    invoice.reference = d::textAt(json, "reference", {});
    invoice.status = d::textAt(json, "status", QStringLiteral("pending"));
    invoice.createdAt = d::dateAt(json, "created_at");
    return invoice;
}

// A missing section does not fail the read: without "plan", for instance, the detail shows tier
// "basic", status "active" and interval "month". A section that is present with a field of the
// wrong kind throws, and no partial detail is returned.
AdminSubscriptionDetail adminSubscriptionDetailFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    AdminSubscriptionDetail detail;
    detail.store = detailStoreFromJson(plan_values::asObject(d::valueAt(json, "store")));
    detail.plan = detailPlanFromJson(plan_values::asObject(d::valueAt(json, "plan")));
    detail.usage = detailUsageFromJson(plan_values::asObject(d::valueAt(json, "usage")));
    detail.invoices = d::recordsAt(json, "invoices", &planInvoiceFromJson);
    detail.timeline = d::recordsAt(json, "timeline", &timelineEntryFromJson);
    return detail;
}

namespace admin_subscription_models_detail {

// An amount a quote names: none for null; a negative or non-number amount fails the read.
std::optional<double> quotedAmountAt(const Json &object, const char *key) {
    const Json &value = valueAt(object, key);
    if (value.is_null()) return std::nullopt;
    // The kind is tested before the value is fetched, since `get<double>()` on a text would throw
    // the JSON library's own type error instead of a `JsonReadError`.
    if (!value.is_number() || value.get<double>() < 0)
        throw JsonReadError(QStringLiteral("\"%1\" must be an amount of 0 or more").arg(QLatin1String(key)));
    return value.get<double>();
}

// Stricter than `toInt`: 3.0 is refused although it is whole, because it is stored as a
// floating-point number, and so is anything outside 0 to 100000. The bound also makes the final
// cast to `int` lossless. Absent or null gives 0.
int wholeDaysAt(const Json &object, const char *key) {
    const Json &value = valueAt(object, key);
    if (value.is_null()) return 0;
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 100000)
        throw JsonReadError(QStringLiteral("\"%1\" must be a whole number of days").arg(QLatin1String(key)));
    return int(value.get<long long>());
}

} // namespace admin_subscription_models_detail

// Reads the quote of a manual tier change. `kind` has no default: a missing one reads as an empty
// text and throws, since the choice of end date and the last check both depend on it.
TierChange tierChangeFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    TierChange change;
    const QString kind = d::textAt(json, "kind", {});
    if (kind == QLatin1String("keeps_period")) change.kind = TierChange::Kind::keepsPeriod;
    else if (kind == QLatin1String("new_period")) change.kind = TierChange::Kind::newPeriod;
    else if (kind == QLatin1String("to_free")) change.kind = TierChange::Kind::toFree;
    else throw JsonReadError(QStringLiteral("\"kind\" must be keeps_period, new_period or to_free"));
    change.fromTier = d::textAt(json, "from_tier", QStringLiteral("basic"));
    change.tier = d::textAt(json, "tier", {});
    change.interval = d::textAt(json, "interval", QStringLiteral("month"));
    // A move to "basic" never counts as an interval change. For another tier the two intervals are
    // compared, each defaulting to "month": "year" with no `from_interval` gives true.
    change.intervalChanges = change.tier != QLatin1String("basic") && change.interval != d::textAt(json, "from_interval", QStringLiteral("month"));
    change.storedEnd = d::dateAt(json, "period_end");
    // `storedEnd` keeps `period_end` for every kind, while `end` depends on the kind: for to_free
    // it is `paid_end`, otherwise the same date as `storedEnd`. With to_free, no `period_end` and
    // a `paid_end` of 30 June, `storedEnd` is empty and `end` is 30 June.
    change.end = change.kind == TierChange::Kind::toFree ? d::dateAt(json, "paid_end") : change.storedEnd;
    // Left unset when the quote names no amount, so that it is not mistaken for a price of 0; the
    // pending invoice's amount below does fall to 0.
    change.amount = d::quotedAmountAt(json, "amount");
    change.daysLeft = d::wholeDaysAt(json, "days_left");
    change.suspended = d::flagAt(json, "suspended", false);
    const Json &pending = d::valueAt(json, "pending_invoice");
    // Anything but an object means no pending invoice, and `change.pending` is left untouched.
    if (pending.is_object()) {
        PendingOfTier invoice;
        invoice.id = d::textAt(pending, "_id", {});
        invoice.interval = d::textAt(pending, "interval", QStringLiteral("month"));
        invoice.amount = d::quotedAmountAt(pending, "amount").value_or(0.0);
        invoice.reference = d::textAt(pending, "reference", {});
        change.pending = invoice;
    }
    // Only to_free may come without a stored end; for the other kinds a caller that gets a result
    // can rely on `storedEnd` and `end` being set.
    if (change.kind != TierChange::Kind::toFree && !change.storedEnd)
        throw JsonReadError(QStringLiteral("A paid plan's quote must name the end of its period"));
    return change;
}

// Reads the quote for confirming a pending invoice. A returned booking always has `periodEnd`, and
// when `extendsPaid` is true it also has a `paidEnd` that lies before it.
InvoiceBooking invoiceBookingFromJson(const Json &json) {
    namespace d = admin_subscription_models_detail;
    InvoiceBooking booking;
    booking.invoiceId = d::textAt(json, "invoice_id", {});
    booking.tier = d::textAt(json, "tier", {});
    booking.interval = d::textAt(json, "interval", QStringLiteral("month"));
    booking.amount = d::quotedAmountAt(json, "amount").value_or(0.0);
    booking.fromTier = d::textAt(json, "from_tier", QStringLiteral("basic"));
    booking.extendsPaid = d::flagAt(json, "extends_paid", false);
    booking.paidEnd = d::dateAt(json, "paid_end");
    booking.periodEnd = d::dateAt(json, "period_end");
    booking.daysGivenUp = d::wholeDaysAt(json, "days_given_up");
    booking.suspended = d::flagAt(json, "suspended", false);
    booking.bookedByHandAt = d::dateAt(json, "booked_by_hand_at");
    if (!booking.periodEnd) throw JsonReadError(QStringLiteral("The quote must name the end of the period"));
    // The order matters: `periodEnd` was checked above and `paidEnd` is tested first here, so
    // neither is dereferenced while empty. Equal dates fail too: a paid end of 10 March needs a
    // period end later than that moment. Without `extendsPaid` the two dates are not compared.
    if (booking.extendsPaid && (!booking.paidEnd || *booking.periodEnd <= *booking.paidEnd))
        throw JsonReadError(QStringLiteral("A period that runs on must end after the paid end"));
    return booking;
}

} // namespace subscription
