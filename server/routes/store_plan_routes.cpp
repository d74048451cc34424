/*
 * Answers the requests under one path prefix that read and change store plans, list subscriptions
 * and figures, settle pending invoices and record announcements. All state lives in the backend's
 * document collections, which refer to a plan by its tier text. Subscriptions are listed and
 * counted with the status the clock gives them, not the stored one. An invoice goes from a quote
 * to a confirmation or a rejection; quote and confirmation share one calculation, and a
 * confirmation can name the quoted figures to have them compared. Handlers refuse by throwing
 * HttpError before their first write.
 */
#include "routes/store_plan_routes.h"

#include "backend.h"
#include "routes/money_checks.h"
#include "routes/router.h"
#include "routes/store_plan_records.h"
#include "seed/store_plan_seed.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace standin {

namespace store_plan_routes_detail {

using store_plan_records::planOfTier;

constexpr int kPlanMaxLimit = 100;
const QString kPlansPath = QStringLiteral("super-admin/store-plans/");

// Only builds the 422 answer; each caller throws it, so the end of the path stays visible where
// the check is made.
HttpError planRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// The fallback applies only when the parameter is absent. One that is present but empty, not a
// number or out of range is refused rather than clamped, so a limit of 101 with a maximum of 100
// answers 422.
int planQueryNumber(const Request &request, const QString &name, int fallback, int max) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < 1 || value > max)
        throw planRefused(QStringLiteral("%1 must be a whole number from 1 to %2").arg(name).arg(max));
    return value;
}

std::vector<Json> allPlans(Backend &backend) {
    auto plans = backend.documents().all(seed::kStorePlans);
    // A plan without a sort_order counts as 0 and comes early. The stable sort keeps plans of
    // equal order in the sequence the store returned them.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const Json &a, const Json &b) { return a.value("sort_order", 0) < b.value("sort_order", 0); });
    return plans;
}

// Counts by stored tier whatever the status, so suspended and expired subscriptions are included.
// The same number is shown with a plan, blocks its deletion and is reported for an announcement.
int subscribersOf(Backend &backend, const QString &tier) {
    return int(backend.documents().findBy(seed::kStoreSubscriptions, QStringLiteral("tier"), str(tier)).size());
}

// The count is put on the copy taken by value and is meant for the answer; it is computed at each
// request and not written to the plan.
Json presentedPlan(Backend &backend, Json plan) {
    plan["subscriber_count"] = subscribersOf(backend, textOf(plan, "tier"));
    return plan;
}

// A missing or non-numeric value reads as 0, so one incomplete record cannot break a sum.
double numberOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Text that is no ISO time gives an invalid instant, so callers test isValid before comparing or
// counting with it.
QDateTime instantOf(const Json &object, const char *key) {
    return QDateTime::fromString(textOf(object, key), Qt::ISODateWithMs);
}

// A plan body checked as a real server would: prices and limits are numbers of their kind, the
// levels are the offered ones. `creating` also takes the tier slug.
Json planFields(Backend &backend, const Json &body, bool creating) {
    // Only keys checked below are copied, so anything else in the body, is_system included, is
    // dropped. On an edit the result holds just the fields the body named; on creation it also
    // holds the tier, the name and both prices.
    Json fields = Json::object();
    if (creating) {
        // Compiled once and anchored at both ends, so the whole text must fit: "pro" passes, "Pro"
        // and "p" do not.
        static const QRegularExpression slug(QStringLiteral("^[a-z0-9_-]{2,32}$"));
        const QString tier = requireText(body, "tier");
        if (!slug.match(tier).hasMatch())
            throw planRefused(QStringLiteral("tier must be 2 to 32 lower-case letters, digits, - or _"));
        // Subscriptions and invoices find their plan by tier and planOfTier takes the first match,
        // so two plans with one tier would leave the second unreachable.
        if (planOfTier(backend, tier)) throw HttpError(409, QStringLiteral("A tier with this key already exists"), QStringLiteral("conflict"));
        fields["tier"] = str(tier);
    } else if (body.contains("tier")) {
        // Even the unchanged value is refused. Subscriptions and invoices hold the tier as text,
        // so a new slug would cut them off from their plan.
        throw planRefused(QStringLiteral("tier cannot be changed"));
    }
    if (creating || body.contains("name")) fields["name"] = str(requireText(body, "name").trimmed());
    for (const char *key : {"name_km", "tagline"})
        if (body.contains(key)) fields[key] = str(optionalText(body, key).value_or(QString()));
    for (const char *key : {"monthly_price", "yearly_price"}) {
        // A price left out is 0 on a new plan but stays out of the fields on an edit, so that an
        // edit does not reset it.
        if (!body.contains(key)) {
            if (creating) fields[key] = 0;
            continue;
        }
        fields[key] = money_checks::checkedAmount(body.at(key), QLatin1String(key));
    }
    if (body.contains("limits")) {
        // Limits are rebuilt as a whole, not merged with the stored ones. An edit that sends only
        // {"banner_limit": 3} also makes the product and notification limits unlimited and returns
        // the levels and flags to their defaults, so a caller must send the full set.
        const Json &limits = body.at("limits");
        if (!limits.is_object()) throw planRefused(QStringLiteral("limits must be an object"));
        Json checked = Json::object();
        for (const char *key : {"product_limit", "follower_notifications_per_month", "banner_limit"}) {
            const auto it = limits.find(key);
            // Null means unlimited for the first two limits. banner_limit has no unlimited form:
            // left out it becomes 0, and an explicit null falls through to the number check and is
            // refused.
            const bool unlimitedAllowed = std::string(key) != "banner_limit";
            if (it == limits.end() || (it->is_null() && unlimitedAllowed)) {
                checked[key] = unlimitedAllowed ? Json(nullptr) : Json(0);
                continue;
            }
            // The JSON type decides, not just the value: 5 passes, while 5.0, "5" and -1 are
            // refused.
            if (!it->is_number_integer() || it->get<long long>() < 0)
                throw planRefused(QStringLiteral("limits.%1 must be a whole number of 0 or more").arg(QLatin1String(key)));
            checked[key] = *it;
        }
        // The fallback serves only an absent key. A null or an unknown level is an error, so a
        // typing mistake does not quietly become the lowest level.
        const auto level = [&](const char *key, const QStringList &allowed, const char *fallback) {
            const auto it = limits.find(key);
            if (it == limits.end()) return QString::fromLatin1(fallback);
            if (!it->is_string() || !allowed.contains(qstr(it->get<std::string>())))
                throw planRefused(QStringLiteral("limits.%1 must be one of %2").arg(QLatin1String(key), allowed.join(", ")));
            return qstr(it->get<std::string>());
        };
        // Takes real booleans only; 1 or "true" is refused, and an absent flag is false.
        const auto flag = [&](const char *key) {
            const auto it = limits.find(key);
            if (it == limits.end()) return false;
            if (!it->is_boolean()) throw planRefused(QStringLiteral("limits.%1 must be true or false").arg(QLatin1String(key)));
            return it->get<bool>();
        };
        checked["analytics"] = str(level("analytics", {QStringLiteral("basic"), QStringLiteral("advanced"), QStringLiteral("full")}, "basic"));
        checked["analytics_export"] = flag("analytics_export");
        checked["support"] = str(level("support", {QStringLiteral("email"), QStringLiteral("chat"), QStringLiteral("priority")}, "email"));
        checked["featured_store"] = flag("featured_store");
        fields["limits"] = std::move(checked);
    }
    if (body.contains("highlights")) {
        const Json &highlights = body.at("highlights");
        // The array test must come first, because the element check alone would also accept an
        // object whose values are texts. An empty list passes.
        if (!highlights.is_array() || !std::all_of(highlights.begin(), highlights.end(), [](const Json &h) { return h.is_string(); }))
            throw planRefused(QStringLiteral("highlights must be a list of texts"));
        fields["highlights"] = highlights;
    }
    if (body.contains("sort_order")) {
        // Negative numbers are allowed and sort before plans with no order of their own; a
        // fraction is refused.
        if (!body.at("sort_order").is_number_integer()) throw planRefused(QStringLiteral("sort_order must be a whole number"));
        fields["sort_order"] = body.at("sort_order");
    }
    if (body.contains("is_active")) {
        if (!body.at("is_active").is_boolean()) throw planRefused(QStringLiteral("is_active must be true or false"));
        fields["is_active"] = body.at("is_active");
    }
    return fields;
}

// Turns the path's id into the plan or a 404, so the edit and delete handlers can go on with a
// record that was found.
Json storedPlan(Backend &backend, const Request &request) {
    auto found = backend.documents().get(seed::kStorePlans, request.params.value(QStringLiteral("id")));
    if (!found) throw HttpError(404, QStringLiteral("Plan not found"), QStringLiteral("not_found"));
    return *found;
}

Json ownerOf(Backend &backend, const Json &store) {
    const auto user = backend.documents().get(QStringLiteral("users"), textOf(store, "owner_id"));
    // Without a user record the answer holds an empty name and no email or phone keys, unlike a
    // user who merely lacks them, for whom both are null.
    if (!user) return {{"name", ""}};
    // The trim removes the joining space when the first or the last name is missing.
    return {{"name", str((textOf(*user, "first_name") + QLatin1Char(' ') + textOf(*user, "last_name")).trimmed())},
            {"email", user->value("email", Json(nullptr))},
            {"phone", user->value("phone_number", Json(nullptr))}};
}

// Expects a subscription already passed through subscriptionNow, since it copies the status as it
// finds it. The store, owner and plan are looked up for each row.
Json subscriptionRow(Backend &backend, const Json &subscription) {
    const auto store = backend.documents().get(QStringLiteral("stores"), textOf(subscription, "store_id"));
    const QString tier = textOf(subscription, "tier");
    const auto plan = planOfTier(backend, tier);
    // A subscription whose store is gone still gives a row, with empty name and code, so it stays
    // visible and counted. In the same way the tier's slug serves as its name when no plan offers
    // it, with a price of 0.
    const Json storeDoc = store ? *store : Json::object();
    return {{"store_id", subscription.at("store_id")},
            {"name", str(textOf(storeDoc, "name"))},
            {"code", str(textOf(storeDoc, "code"))},
            {"logo", storeDoc.value("logo", Json(nullptr))},
            {"owner", ownerOf(backend, storeDoc)},
            {"tier", str(tier)},
            {"tier_name", str(plan ? textOf(*plan, "name") : tier)},
            {"effective_tier", str(textOf(subscription, "status") == QLatin1String("active") ? tier : QStringLiteral("basic"))},
            {"status", subscription.at("status")},
            {"current_period_end", subscription.value("current_period_end", Json(nullptr))},
            {"auto_renew", subscription.value("auto_renew", false)},
            {"suspended", subscription.value("suspended", false)},
            {"monthly_price", plan ? numberOf(*plan, "monthly_price") : 0.0}};
}

Reply listSubscriptions(Backend &backend, const Request &request) {
    const int page = planQueryNumber(request, QStringLiteral("page"), 1, 1000000);
    const int limit = planQueryNumber(request, QStringLiteral("limit"), 20, kPlanMaxLimit);
    const QString status = request.queryValue(QStringLiteral("status"));
    const QString tier = request.queryValue(QStringLiteral("tier"));
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    std::vector<Json> matching;
    for (const auto &stored : backend.documents().all(seed::kStoreSubscriptions)) {
        // Derived before filtering, so a store saved as active whose period ended yesterday is
        // found under past_due and not under active.
        const Json subscription = store_plan_records::subscriptionNow(stored, backend.clockMs());
        if (!status.isEmpty() && textOf(subscription, "status") != status) continue;
        if (!tier.isEmpty() && textOf(subscription, "tier") != tier) continue;
        // Built before the search because the name, code and owner come from other collections.
        // The two filters above run first and spare these lookups for subscriptions that drop out
        // anyway.
        Json row = subscriptionRow(backend, subscription);
        if (!search.isEmpty()) {
            const bool hit = textOf(row, "name").contains(search, Qt::CaseInsensitive) ||
                             textOf(row, "code").contains(search, Qt::CaseInsensitive) ||
                             textOf(row.at("owner"), "name").contains(search, Qt::CaseInsensitive);
            if (!hit) continue;
        }
        matching.push_back(std::move(row));
    }
    Json rows = Json::array();
    // Page 3 with a limit of 20 starts at index 40 and ends before 60. A page past the end gives
    // no rows, while the total still counts all matches.
    const qsizetype first = qsizetype(page - 1) * limit;
    for (qsizetype i = first; i < qsizetype(matching.size()) && i < first + limit; ++i) rows.push_back(matching[size_t(i)]);
    return envelope({{"rows", std::move(rows)}, {"page", page}, {"limit", limit}, {"total", int(matching.size())}});
}

Json stats(Backend &backend) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
    double mrr = 0;
    int activePaid = 0, pastDue = 0, suspended = 0, expiring7 = 0, expiring30 = 0;
    // Gives these three tiers an entry even at zero; other tiers are added when a subscription on
    // them is met.
    Json distribution = {{"basic", 0}, {"pro", 0}, {"premium", 0}};
    std::vector<std::pair<QDateTime, Json>> upcoming;
    for (const auto &stored : backend.documents().all(seed::kStoreSubscriptions)) {
        const Json subscription = store_plan_records::subscriptionNow(stored, backend.clockMs());
        const QString status = textOf(subscription, "status");
        const std::string tier = str(textOf(subscription, "tier"));
        // Counted before the status is looked at, so the distribution covers suspended, past due
        // and expired stores as well.
        distribution[tier] = distribution.value(tier, 0) + 1;
        if (status == QLatin1String("past_due")) ++pastDue;
        if (status == QLatin1String("suspended")) ++suspended;
        // Only active subscriptions go on to recurring revenue and upcoming expiries; past due and
        // suspended ones end with their own counters.
        if (status != QLatin1String("active")) continue;
        const auto plan = planOfTier(backend, qstr(tier));
        const double monthly = plan ? numberOf(*plan, "monthly_price") : 0.0;
        // A monthly price above 0 is what makes a subscription count as paid here. A tier without
        // a plan has price 0, so the plan is not dereferenced for it below.
        if (monthly > 0) {
            ++activePaid;
            // A yearly subscription adds a twelfth of its yearly price: 120 a year counts as 10 a
            // month. Prices come from the plan as it is now, not from what was invoiced.
            mrr += textOf(subscription, "interval") == QLatin1String("year") ? numberOf(*plan, "yearly_price") / 12.0 : monthly;
        }
        const QDateTime end = instantOf(subscription, "current_period_end");
        if (!end.isValid() || end < now) continue;
        // Whole days, rounded down: 6 days and 23 hours give 6 and count as within 7 days, exactly
        // 7 days do not. Whatever counts for 7 days also counts for 30.
        const qint64 days = now.secsTo(end) / 86400;
        if (days < 7) ++expiring7;
        if (days < 30) {
            ++expiring30;
            const auto store = backend.documents().get(QStringLiteral("stores"), textOf(subscription, "store_id"));
            // The parsed end is kept beside the row so that the sort below compares instants and
            // not texts.
            upcoming.emplace_back(end, Json{{"store_id", subscription.at("store_id")},
                                            {"name", str(store ? textOf(*store, "name") : QString())},
                                            {"tier", tier},
                                            {"current_period_end", subscription.at("current_period_end")}});
        }
    }
    std::stable_sort(upcoming.begin(), upcoming.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Json expiries = Json::array();
    // Lists the ten soonest at most, while expiring_30d counts them all, so the two can differ.
    for (size_t i = 0; i < upcoming.size() && i < 10; ++i) expiries.push_back(upcoming[i].second);
    double revenueMonth = 0, revenueTotal = 0;
    int pending = 0;
    for (const auto &invoice : backend.documents().all(seed::kStorePlanInvoices)) {
        const QString status = textOf(invoice, "status");
        if (status == QLatin1String("pending")) ++pending;
        if (status != QLatin1String("paid")) continue;
        revenueTotal += numberOf(invoice, "amount");
        const QDateTime paid = instantOf(invoice, "paid_at");
        // Year and month must both match, or the same month of an earlier year would count. A paid
        // invoice without a readable paid_at adds to the total only.
        if (paid.isValid() && paid.date().year() == now.date().year() && paid.date().month() == now.date().month())
            revenueMonth += numberOf(invoice, "amount");
    }
    // Rounding waits for the finished sums. Three yearly plans at 10 give 2.5 a month; rounding
    // each share to 0.83 first would give 2.49.
    const auto cents = [](double v) { return std::round(v * 100.0) / 100.0; };
    return {{"mrr", cents(mrr)},
            {"revenue_this_month", cents(revenueMonth)},
            {"revenue_total", cents(revenueTotal)},
            {"active_paid", activePaid},
            {"pending_invoices", pending},
            {"past_due", pastDue},
            {"suspended", suspended},
            {"expiring_7d", expiring7},
            {"expiring_30d", expiring30},
            {"tier_distribution", std::move(distribution)},
            {"upcoming_expiries", std::move(expiries)}};
}

// Gate for quoting, confirming and rejecting. Once an invoice is paid or rejected, a repeated
// request ends here with a 409, so one payment does not book a second period.
Json pendingInvoice(Backend &backend, const Request &request) {
    const auto found = backend.documents().get(seed::kStorePlanInvoices, request.params.value(QStringLiteral("id")));
    if (!found) throw HttpError(404, QStringLiteral("Invoice not found"), QStringLiteral("not_found"));
    if (textOf(*found, "status") != QLatin1String("pending"))
        throw HttpError(409, QStringLiteral("This invoice is no longer pending"), QStringLiteral("conflict"));
    return *found;
}

// Writes one history entry for an invoice, with its store and tier and the session's user as the
// one who acted. An empty note is stored as null.
void timeline(Backend &backend, const Request &request, const Json &invoice, const char *event, const QString &note) {
    backend.documents().create(seed::kStorePlanTimeline, {{"store_id", invoice.at("store_id")},
                                                          {"invoice_id", invoice.at("_id")},
                                                          {"event", event},
                                                          {"tier", invoice.at("tier")},
                                                          {"note", textOrNull(note)},
                                                          {"by", str(request.session.userId)}});
}

// The latest manual change of the store to the invoice's tier made after the seller asked for it.
Json bookedByHandAt(Backend &backend, const Json &invoice) {
    // The times are compared as texts, which gives their order in time only while all entries use
    // the same ISO format and zone.
    const QString asked = textOf(invoice, "created_at");
    QString latest;
    for (const auto &entry : backend.documents().findBy(seed::kStorePlanTimeline, QStringLiteral("store_id"), invoice.at("store_id"))) {
        const QString at = textOf(entry, "created_at");
        if (textOf(entry, "event") == QLatin1String("set_tier") && textOf(entry, "to_tier") == textOf(invoice, "tier") && at >= asked &&
            at > latest)
            latest = at;
    }
    // Null when there was no such change. The value only informs the administrator that the
    // payment may already have been honoured; it does not stop a confirmation.
    return textOrNull(latest);
}

// What confirming a pending invoice books now.
struct InvoiceBooking {
    Json invoice;
    std::optional<Json> subscription;  // none for a store that never had one
    store_plan_records::BookedPeriod period;
    // Taken from the record's suspended flag, not from its status text.
    bool suspended = false;
};

InvoiceBooking invoiceBooking(Backend &backend, const Request &request) {
    InvoiceBooking booking;
    // Reads only, so a quote can run it freely. The result depends on the clock and the
    // subscription at this moment, which is why a confirmation calculates it afresh instead of
    // relying on an earlier quote.
    booking.invoice = pendingInvoice(backend, request);
    const QString tier = textOf(booking.invoice, "tier");
    // A store on a tier nobody offers would read empty limits as unlimited.
    if (!planOfTier(backend, tier))
        throw HttpError(409, QStringLiteral("The tier %1 of this invoice no longer exists").arg(tier), QStringLiteral("conflict"));
    booking.subscription = store_plan_records::subscriptionOfStore(backend, textOf(booking.invoice, "store_id"));
    // A store without a subscription counts as being on the free tier. That leaves no paid end, so
    // its first period starts now and gives up no days.
    const Json current = booking.subscription ? *booking.subscription : Json{{"tier", "basic"}, {"interval", "month"}};
    // Reduced to exactly "year" or "month", because bookedPeriod compares this text with the
    // subscription's own interval to decide whether paid time is extended.
    const QString interval = textOf(booking.invoice, "interval") == QLatin1String("year") ? QStringLiteral("year") : QStringLiteral("month");
    // With 10 paid days left on a monthly tier, an invoice for the same tier and interval runs a
    // month from the paid end. One for another tier or a yearly interval runs from now and reports
    // 10 days given up.
    booking.period = store_plan_records::bookedPeriod(current, tier, interval, backend.clockMs());
    booking.suspended = boolOf(current, "suspended");
    return booking;
}

// An instant that does not exist becomes an explicit null, the form namedEndOf also accepts.
Json isoOrNull(const QDateTime &when) { return when.isValid() ? Json(str(isoUtc(when.toMSecsSinceEpoch()))) : Json(nullptr); }

// Shows what a confirmation would book without writing it. The client can send period_end and
// suspended back with the confirmation to have them checked against the state at that time.
Json invoiceQuote(Backend &backend, const InvoiceBooking &booking) {
    const Json current = booking.subscription.value_or(Json::object());
    return {{"invoice_id", booking.invoice.at("_id")},
            {"store_id", booking.invoice.at("store_id")},
            {"tier", booking.invoice.at("tier")},
            {"interval", str(textOf(booking.invoice, "interval") == QLatin1String("year") ? QStringLiteral("year") : QStringLiteral("month"))},
            {"amount", booking.invoice.value("amount", Json(0))},
            {"from_tier", str(current.contains("tier") ? textOf(current, "tier") : QStringLiteral("basic"))},
            {"extends_paid", booking.period.extendsPaid},
            {"paid_end", isoOrNull(booking.period.paidEnd)},
            {"period_end", isoOrNull(booking.period.end)},
            {"days_given_up", booking.period.daysGivenUp},
            {"suspended", booking.suspended},
            {"booked_by_hand_at", bookedByHandAt(backend, booking.invoice)}};
}

// A paid invoice books its own period and never lifts a suspension. A body that names the end and
// the suspension its question showed books nothing when the server's own differ.
Reply confirmInvoice(Backend &backend, const Request &request) {
    // An empty body is allowed and skips both comparisons; the period calculated now is then
    // booked.
    const Json body = request.body.trimmed().isEmpty() ? Json::object() : request.jsonBody();
    const InvoiceBooking booking = invoiceBooking(backend, request);
    QDateTime end = booking.period.end;
    // Tests whether the key was sent, not whether it holds a time. A null gets in here and is
    // refused, since a booked period has an end.
    if (const auto named = store_plan_records::namedEndOf(body)) {
        // A period starting now has an end that moves with the clock, so it gets the ten minutes
        // of kQuoteHoldsMs. One that extends paid time has a fixed end, and any difference means
        // the subscription changed in between.
        if (!store_plan_records::namedEndHolds(*named, end, !booking.period.extendsPaid))
            throw HttpError(409,
                            QStringLiteral("The period would now run to %1, not to %2 as asked: nothing was booked. Ask again.")
                                .arg(isoUtc(end.toMSecsSinceEpoch()), named->isValid() ? isoUtc(named->toMSecsSinceEpoch()) : QStringLiteral("no end")),
                            QStringLiteral("conflict"));
        // Books the end that was shown, not the slightly later one: a quote that ran to 12:00,
        // confirmed three minutes later, still ends at 12:00 and not at 12:03.
        end = *named;
    }
    if (const auto it = body.find("suspended"); it != body.end()) {
        if (!it->is_boolean()) throw planRefused(QStringLiteral("suspended must be true or false"));
        // Differs in both directions: a store suspended or reactivated after the question was
        // asked needs a new decision.
        if (it->get<bool>() != booking.suspended)
            throw HttpError(409,
                            booking.suspended ? QStringLiteral("The store was suspended since the question was asked: nothing was booked")
                                              : QStringLiteral("The store was reactivated since the question was asked: nothing was booked"),
                            QStringLiteral("conflict"));
    }
    const QString storeId = textOf(booking.invoice, "store_id");
    const QString endText = isoUtc(end.toMSecsSinceEpoch());
    const QString now = isoUtc(backend.clockMs());
    // grace_until must be cleared along with the new end. graceUntil prefers a stored value, so an
    // old date left here would make the store expire as soon as this period ends, without its
    // grace days.
    Json period = {{"tier", booking.invoice.at("tier")},
                   {"status", booking.suspended ? "suspended" : "active"},
                   {"interval", textOf(booking.invoice, "interval") == QLatin1String("year") ? "year" : "month"},
                   {"current_period_end", str(endText)},
                   {"grace_until", nullptr}};
    // Written only when a new period starts now; an extension continues the running one and leaves
    // its activation time out of the update.
    if (!booking.period.extendsPaid) period["activated_at"] = str(now);
    // The period, the paid invoice and the history entry belong together. If the period were saved
    // while the invoice stayed pending, a second confirmation would extend it once more.
    backend.database().transaction([&] {
        if (!booking.subscription) {
            // A first subscription needs its store and its renewal and suspension flags. For an
            // existing one these are left out, so a payment changes neither the renewal choice nor
            // the suspension.
            period["store_id"] = str(storeId);
            period["auto_renew"] = true;
            period["suspended"] = false;
            backend.documents().create(seed::kStoreSubscriptions, period);
        } else {
            backend.documents().update(seed::kStoreSubscriptions, textOf(*booking.subscription, "_id"), period);
        }
        // The invoice keeps the end it paid for, in the same text as the subscription.
        backend.documents().update(seed::kStorePlanInvoices, textOf(booking.invoice, "_id"),
                                   {{"status", "paid"}, {"paid_at", str(now)}, {"period_end", str(endText)},
                                    {"confirmed_by", str(request.session.userId)}});
        timeline(backend, request, booking.invoice, "payment_confirmed", {});
    });
    return envelope({{"period_end", str(endText)}, {"status", period.at("status")}}, QStringLiteral("Payment confirmed"));
}

Reply rejectInvoice(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    // The reason is required before the invoice is looked up, so a body without one is refused
    // even for an unknown id. It is kept on the invoice and as the note of the history entry; the
    // subscription is not touched.
    const QString reason = requireText(body, "reason").trimmed();
    const Json invoice = pendingInvoice(backend, request);
    backend.documents().update(seed::kStorePlanInvoices, textOf(invoice, "_id"),
                               {{"status", "rejected"}, {"reason", str(reason)}, {"rejected_by", str(request.session.userId)}});
    timeline(backend, request, invoice, "payment_rejected", reason);
    return envelope(nullptr, QStringLiteral("Payment rejected"));
}

Reply listInvoices(Backend &backend, const Request &request) {
    const int page = planQueryNumber(request, QStringLiteral("page"), 1, 1000000);
    const int limit = planQueryNumber(request, QStringLiteral("limit"), 50, kPlanMaxLimit);
    std::vector<Json> pending;
    for (auto &invoice : backend.documents().findBy(seed::kStorePlanInvoices, QStringLiteral("status"), "pending")) {
        const auto store = backend.documents().get(QStringLiteral("stores"), textOf(invoice, "store_id"));
        // Adds the store's name and the latest manual change for display; neither is written back
        // to the invoice.
        invoice["store"] = {{"_id", invoice.at("store_id")}, {"name", str(store ? textOf(*store, "name") : QString())}};
        invoice["booked_by_hand_at"] = bookedByHandAt(backend, invoice);
        pending.push_back(std::move(invoice));
    }
    Json items = Json::array();
    // Page 2 with a limit of 50 covers indexes 50 to 99. The answer is the bare list without a
    // total, unlike that of the subscriptions.
    const size_t first = size_t(page - 1) * size_t(limit);
    for (size_t i = first; i < pending.size() && i < first + size_t(limit); ++i) items.push_back(pending[i]);
    return envelope(items);
}

Reply broadcast(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    const QString tier = requireText(body, "tier");
    const QString title = requireText(body, "title").trimmed();
    const QString message = requireText(body, "message").trimmed();
    // "all" is a reserved word here and skips the plan lookup; other values must be a tier on
    // offer.
    if (tier != QLatin1String("all") && !planOfTier(backend, tier)) throw planRefused(QStringLiteral("Unknown tier"));
    // Measured after trimming, in UTF-16 units, so an emoji usually counts as two or more.
    if (title.size() < 2 || title.size() > 80) throw planRefused(QStringLiteral("title must be 2 to 80 characters"));
    if (message.size() < 2 || message.size() > 300) throw planRefused(QStringLiteral("message must be 2 to 300 characters"));
    // The number of subscription records, whatever their status. Stores without a subscription are
    // not counted, even for "all".
    const int sent = tier == QLatin1String("all") ? int(backend.documents().all(seed::kStoreSubscriptions).size())
                                                  : subscribersOf(backend, tier);
    // Refused before the record is created, so the broadcast collection holds no announcement that
    // reached nobody.
    if (sent == 0)
        throw planRefused(tier == QLatin1String("all") ? QStringLiteral("No store is on a plan: nothing was sent")
                                                       : QStringLiteral("No store is on the %1 plan: nothing was sent").arg(tier));
    backend.documents().create(seed::kStorePlanBroadcasts, {{"tier", str(tier)},
                                                            {"title", str(title)},
                                                            {"message", str(message)},
                                                            {"sent", sent},
                                                            {"by", str(request.session.userId)}});
    return envelope({{"sent", sent}}, QStringLiteral("Announcement sent"));
}

} // namespace store_plan_routes_detail

void addStorePlanRoutes(Router &router, Backend &backend) {
    namespace d = store_plan_routes_detail;
    // The routes keep this pointer and use it at each request, so the backend must outlive the
    // router.
    auto *b = &backend;
    const Access access = Access::of(Caller::session);
    const auto add = [&](const char *method, const char *path, std::function<Reply(Backend &, const Request &)> handler) {
        // The inner function copies the pointer and the handler because it runs long after this
        // setup has returned, when the locals are gone.
        router.add(QLatin1String(method), d::kPlansPath + QLatin1String(path), access,
                   [b, handler](const Request &request) { return handler(*b, request); });
    };
    add("GET", "stats", [](Backend &bk, const Request &) { return envelope(d::stats(bk)); });
    add("GET", "subscriptions", d::listSubscriptions);
    add("GET", "invoices", d::listInvoices);
    add("GET", "invoices/:id/quote", [](Backend &bk, const Request &request) {
        return envelope(d::invoiceQuote(bk, d::invoiceBooking(bk, request)));
    });
    add("POST", "invoices/:id/confirm", d::confirmInvoice);
    add("POST", "invoices/:id/reject", d::rejectInvoice);
    add("POST", "broadcast", d::broadcast);
    add("GET", "plans", [](Backend &bk, const Request &) {
        Json items = Json::array();
        // allPlans returns its own vector, so its elements can be moved out one by one.
        for (auto &plan : d::allPlans(bk)) items.push_back(d::presentedPlan(bk, std::move(plan)));
        return envelope(items);
    });
    add("POST", "plans", [](Backend &bk, const Request &request) {
        // Defaults for whatever the body leaves out. The limits equal those planFields fills in
        // for an empty limits object; keep both in step, or a plan sent without limits would
        // differ from one sent with {}.
        Json document = {{"name_km", ""}, {"tagline", ""}, {"limits", {{"product_limit", nullptr},
                                                                          {"follower_notifications_per_month", nullptr},
                                                                          {"banner_limit", 0},
                                                                          {"analytics", "basic"},
                                                                          {"analytics_export", false},
                                                                          {"support", "email"},
                                                                          {"featured_store", false}}},
                         {"highlights", Json::array()}, {"sort_order", 99}, {"is_active", true}};
        const Json fields = d::planFields(bk, request.jsonBody(), true);
        // Replaces whole top-level values, so limits that were sent take the place of the default
        // object and are not mixed with it.
        for (auto it = fields.begin(); it != fields.end(); ++it) document[it.key()] = it.value();
        // Set after the body's fields, so a plan created here can be deleted again.
        document["is_system"] = false;
        const Json created = bk.documents().create(seed::kStorePlans, std::move(document));
        return envelope(d::presentedPlan(bk, created), QStringLiteral("Plan created"), 201);
    });
    add("PUT", "plans/:id", [](Backend &bk, const Request &request) {
        // The plan is looked up before the body is checked, so an unknown id answers 404 whatever
        // was sent.
        const Json plan = d::storedPlan(bk, request);
        const Json fields = d::planFields(bk, request.jsonBody(), false);
        const auto updated = bk.documents().update(seed::kStorePlans, textOf(plan, "_id"), fields);
        return envelope(d::presentedPlan(bk, *updated), QStringLiteral("Plan updated"));
    });
    add("DELETE", "plans/:id", [](Backend &bk, const Request &request) {
        const Json plan = d::storedPlan(bk, request);
        // Suspended and expired subscriptions block the deletion too, since they still name the
        // tier and would be left without a plan.
        const int subscribers = d::subscribersOf(bk, textOf(plan, "tier"));
        if (subscribers > 0)
            throw HttpError(409, QStringLiteral("This tier has %1 subscriber(s) and cannot be deleted").arg(subscribers),
                            QStringLiteral("conflict"));
        // Reached only when nobody is on the tier. The edit route does not copy this flag, so it
        // cannot be used to unlock a system tier.
        if (boolOf(plan, "is_system"))
            throw HttpError(422, QStringLiteral("System tiers cannot be deleted"), QStringLiteral("validation_error"));
        int pending = 0;
        // Adds 1 for each pending invoice and 0 for others, so paid and rejected ones do not
        // block. A pending one must, because invoiceBooking refuses an invoice whose tier has no
        // plan and it could then no longer be confirmed.
        for (const auto &invoice : bk.documents().findBy(seed::kStorePlanInvoices, QStringLiteral("tier"), plan.at("tier")))
            pending += textOf(invoice, "status") == QLatin1String("pending");
        if (pending > 0)
            throw HttpError(409, QStringLiteral("This tier has %1 pending invoice(s) and cannot be deleted").arg(pending),
                            QStringLiteral("conflict"));
        bk.documents().remove(seed::kStorePlans, textOf(plan, "_id"));
        return envelope(nullptr, QStringLiteral("Plan deleted"));
    });
}

} // namespace standin
