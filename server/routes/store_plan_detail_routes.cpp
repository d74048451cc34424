/*
 * Serves a store's plan page and the manual actions on it: tier change with its quote, extension,
 * suspension, resumption and switching auto-renew off. Each handler looks the store up first, then
 * reads its subscription or a free-tier default, and refuses what that state rules out. The
 * writing handlers save just the changed fields, add a timeline entry and answer with the page
 * rebuilt from storage. Quote and tier change share one calculation, so the booking can be
 * compared with what the caller was shown. Status is worked out anew from suspension, tier and
 * period end whenever tier, period or suspension changes.
 */
#include "routes/store_plan_detail_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "routes/store_plan_records.h"
#include "seed/store_plan_seed.h"
#include "store/ids.h"
#include "store/json_text.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace standin {

namespace store_plan_detail_routes_detail {

using store_plan_records::planOfTier;
// The ":id" segment is the parameter storeOf reads; the action routes append to this path.
const QString kDetailPath = QStringLiteral("super-admin/store-plans/subscriptions/:id");

// 422 is for a request wrong in itself, such as an unknown tier; 409 below is for one that the
// store's present state rules out.
HttpError detailRefused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError detailConflict(const QString &message) { return HttpError(409, message, QStringLiteral("conflict")); }

// Every "now" here comes from the backend's clock, so period ends, grace and quotes are measured
// against the same time source.
QDateTime utcNow(const Backend &backend) { return QDateTime::fromMSecsSinceEpoch(backend.clockMs(), Qt::UTC); }
// Text that does not parse gives an invalid QDateTime, which callers test with isValid() as "no
// such date".
QDateTime instant(const Json &object, const char *key) { return QDateTime::fromString(textOf(object, key), Qt::ISODateWithMs); }
// A subscription's interval; anything but a year is a month.
QString intervalOf(const Json &subscription) {
    return textOf(subscription, "interval") == QLatin1String("year") ? QStringLiteral("year") : QStringLiteral("month");
}
// An invalid date becomes JSON null, which is how "no period end" is stored and sent.
Json isoOf(const QDateTime &when) { return when.isValid() ? Json(str(isoUtc(when.toMSecsSinceEpoch()))) : Json(nullptr); }

Json storeOf(Backend &backend, const Request &request) {
    const auto store = backend.documents().get(QStringLiteral("stores"), request.params.value(QStringLiteral("id")));
    if (!store) throw HttpError(404, QStringLiteral("Store not found"), QStringLiteral("not_found"));
    return *store;
}

// The store's subscription; a store without one is on the free tier.
Json subscriptionOf(Backend &backend, const QString &storeId) {
    // The stored record carries an "_id" and the default below does not; saveSubscription tells
    // the two apart by that.
    if (auto found = store_plan_records::subscriptionOfStore(backend, storeId)) return std::move(*found);
    // "store_id" has to be in the default: saveSubscription creates the record from it, and the
    // quote looks for pending invoices by it.
    return {{"store_id", str(storeId)}, {"tier", "basic"}, {"status", "active"}, {"interval", "month"},
            {"current_period_end", nullptr}, {"auto_renew", false}, {"suspended", false}};
}

// Writes `changes` over the subscription. `subscription` must be what subscriptionOf returned,
// since its "_id" decides between updating and creating.
void saveSubscription(Backend &backend, const Json &subscription, const Json &changes) {
    if (subscription.contains("_id")) {
        backend.documents().update(seed::kStoreSubscriptions, textOf(subscription, "_id"), changes);
        return;
    }
    // The first change to a store without a record stores the free-tier defaults with the changes
    // on top, so the new record also has the fields this action did not touch.
    Json created = subscription;
    for (auto it = changes.begin(); it != changes.end(); ++it) created[it.key()] = it.value();
    backend.documents().create(seed::kStoreSubscriptions, std::move(created));
}

QString nameOfUser(Backend &backend, const QString &userId) {
    const auto user = backend.documents().get(QStringLiteral("users"), userId);
    if (!user) return {};
    // Trimming drops the joining space when one of the names is missing; a user with neither gives
    // an empty string, the same as an unknown user.
    return (textOf(*user, "first_name") + QLatin1Char(' ') + textOf(*user, "last_name")).trimmed();
}

Json ownerJson(Backend &backend, const Json &store) {
    const auto user = backend.documents().get(QStringLiteral("users"), textOf(store, "owner_id"));
    if (!user) return {{"name", ""}};
    return {{"name", str(nameOfUser(backend, textOf(store, "owner_id")))},
            {"email", user->value("email", Json(nullptr))},
            {"phone", user->value("phone_number", Json(nullptr))}};
}

// The history as the detail shows it; payment decisions of the dashboard are kept under their own
// event names.
Json timelineJson(Backend &backend, const QString &storeId) {
    auto entries = backend.documents().findBy(seed::kStorePlanTimeline, QStringLiteral("store_id"), str(storeId));
    // Turns round the order findBy returns, as detailJson does for the invoices.
    std::reverse(entries.begin(), entries.end());
    Json out = Json::array();
    for (const auto &entry : entries) {
        QString action = textOf(entry, "event");
        if (action == QLatin1String("payment_confirmed")) action = QStringLiteral("confirm_invoice");
        if (action == QLatin1String("payment_rejected")) action = QStringLiteral("reject_invoice");
        const QString admin = nameOfUser(backend, textOf(entry, "by"));
        // Entries differ by event: "extend" and "suspend" carry no tiers, so both come out null,
        // and an entry with a plain "tier" shows it as the target. "created_at" is read with at(),
        // which throws if absent; record() does not set it, so it has to come from the document
        // store.
        out.push_back({{"action", str(action)},
                       {"from_tier", entry.value("from_tier", Json(nullptr))},
                       {"to_tier", entry.value("to_tier", entry.value("tier", Json(nullptr)))},
                       {"note", entry.value("note", Json(nullptr))},
                       {"admin_name", admin.isEmpty() ? Json(nullptr) : Json(str(admin))},
                       {"created_at", entry.at("created_at")}});
    }
    return out;
}

// Builds the whole page from storage. The writing handlers call it after saving, so it must read
// the subscription again instead of being handed their earlier copy.
Json detailJson(Backend &backend, const Json &store) {
    const QString storeId = textOf(store, "_id");
    const Json subscription = subscriptionOf(backend, storeId);
    const QString tier = textOf(subscription, "tier");
    const QString status = textOf(subscription, "status");
    const auto plan = planOfTier(backend, tier);
    const Json limits = plan ? plan->value("limits", Json::object()) : Json::object();
    const QDateTime grace = store_plan_records::graceUntil(subscription);
    // Grace counts only while the status is "past_due" and its end is strictly later than now; a
    // leftover grace date under another status has no effect.
    const bool inGrace = status == QLatin1String("past_due") && grace.isValid() && grace > utcNow(backend);
    // A store that is neither active nor in grace is shown with "basic" as its effective tier,
    // while "tier", "tier_name" and "limits" still follow the stored one. A "pro" store with
    // status "expired" would show tier "pro" and effective tier "basic".
    const bool effective = status == QLatin1String("active") || inGrace;

    Json invoices = Json::array();
    auto stored = backend.documents().findBy(seed::kStorePlanInvoices, QStringLiteral("store_id"), str(storeId));
    std::reverse(stored.begin(), stored.end());
    for (auto &invoice : stored) invoices.push_back(std::move(invoice));

    // Usage is the number of catalogue records holding this store's id, counted at each request
    // and not kept as a running total.
    const auto products = backend.documents().findBy(product_records::kCatalogue, QStringLiteral("store_id"), str(storeId));
    return {{"store", {{"_id", store.at("_id")},
                       {"name", str(textOf(store, "name"))},
                       {"code", str(textOf(store, "code"))},
                       {"logo", store.value("logo", Json(nullptr))},
                       {"owner", ownerJson(backend, store)}}},
            {"plan", {{"tier", str(tier)},
                      {"effective_tier", str(effective ? tier : QStringLiteral("basic"))},
                      {"tier_name", str(plan ? textOf(*plan, "name") : tier)},
                      {"status", str(status)},
                      {"interval", str(intervalOf(subscription))},
                      {"current_period_end", subscription.value("current_period_end", Json(nullptr))},
                      {"grace_until", status == QLatin1String("past_due") ? isoOf(grace) : Json(nullptr)},
                      {"auto_renew", subscription.value("auto_renew", false)},
                      {"suspended", subscription.value("suspended", false)},
                      {"suspended_reason", subscription.value("suspended_reason", Json(nullptr))},
                      {"activated_at", subscription.value("activated_at", Json(nullptr))},
                      {"limits", limits}}},
            {"usage", {{"products", int(products.size())},
                       {"product_limit", limits.value("product_limit", Json(nullptr))},
                       {"follower_notifications", subscription.value("follower_notifications", 0)},
                       {"follower_notification_limit", limits.value("follower_notifications_per_month", Json(nullptr))}}},
            {"invoices", std::move(invoices)},
            {"timeline", timelineJson(backend, storeId)}};
}

// Adds one history entry in the acting user's name; timelineJson later turns "by" into a display
// name. `fields` is taken by value because the common keys are written into it, replacing
// same-named ones from the caller.
void record(Backend &backend, const Request &request, const QString &storeId, const char *action, Json fields) {
    fields["store_id"] = str(storeId);
    fields["event"] = action;
    fields["by"] = str(request.session.userId);
    backend.documents().create(seed::kStorePlanTimeline, std::move(fields));
}

// A missing or blank note is stored as null, so the timeline never shows an empty text as a note.
Json noteOf(const Json &body) {
    const auto note = optionalText(body, "note");
    return note && !note->trimmed().isEmpty() ? Json(str(note->trimmed())) : Json(nullptr);
}

// With the period over, a store that is not suspended has lapsed.
QString statusAfter(const Backend &backend, const Json &subscription, const QString &tier, const QDateTime &end) {
    // Suspension is tested first: a store with paid time left, or on the free tier, still stays
    // suspended through a tier change or an extension.
    if (boolOf(subscription, "suspended")) return QStringLiteral("suspended");
    // The free tier needs no end date. A paid tier needs an end strictly later than now, so one
    // ending at this very moment, or without a valid end, is expired.
    if (tier == QLatin1String("basic") || (end.isValid() && end > utcNow(backend))) return QStringLiteral("active");
    return QStringLiteral("expired");
}

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// A tier's price in whole cents; an unknown plan or a price that is not a number counts as 0,
// which books nothing.
qint64 priceCents(const std::optional<Json> &plan, const QString &interval) {
    if (!plan) return 0;
    const auto it = plan->find(interval == QLatin1String("year") ? "yearly_price" : "monthly_price");
    if (it == plan->end() || !it->is_number()) return 0;
    // Printing to 15 significant digits and reading back removes binary noise before rounding.
    // 1.005 * 100 is 100.49999999999999 as a double and would round to 100; through the text it is
    // 100.5 and rounds to 101.
    return std::llround(QString::number(it->get<double>() * 100.0, 'g', 15).toDouble());
}

// A manual tier change keeps the paid time a store has left. While a paid period runs, the store
// moves to the new tier now and keeps its end; it pays the difference of the two tiers' prices at
// the period's interval for the whole days left (a day begun counts, a month is 30 days, a year
// 365), rounded to the cent, halves up; a move down books nothing and refunds nothing. The interval
// chosen is the one of the periods after it. With no paid time left a new period of the chosen
// interval starts now at its full price, as when a store renews its own tier once its period ended.
// The free tier drops the store at once, time left and all.
struct TierChange {
    // True when a paid period is running: setTier then leaves the stored end and activation date
    // alone.
    bool keepsEnd = false;
    QDateTime end;               // invalid for the free tier
    std::optional<qint64> cents;  // the manual paid invoice, none when nothing is booked
    // The interval the booked price was taken at: the running period's when the end is kept,
    // otherwise the one asked for. It can differ from the interval saved on the subscription.
    QString invoiceInterval;
};

// Works out the change without writing anything, so the quote and setTier can both call it. The
// tier and interval must have passed checkAskedPlan.
TierChange tierChange(Backend &backend, const Json &subscription, const QString &tier, const QString &interval) {
    // Read once, so the test for a running period and the days left are based on the same moment.
    const qint64 now = backend.clockMs();
    const QString fromTier = textOf(subscription, "tier");
    const QString fromInterval = intervalOf(subscription);
    const QDateTime end = store_plan_records::paidEndAt(subscription, now);
    const bool running = end.isValid();
    // Staying on the tier is refused on the free tier, or when the paid period runs at the same
    // interval. Monthly to yearly on one tier passes and books nothing now; the same tier after
    // its period ended passes as a renewal at full price.
    if (tier == fromTier && (tier == QLatin1String("basic") || (running && interval == fromInterval)))
        throw detailConflict(QStringLiteral("The store is already on this plan"));
    TierChange change;
    // The untouched TierChange is the answer for the free tier: no end, no invoice, nothing kept.
    if (tier == QLatin1String("basic")) return change;
    const auto plan = planOfTier(backend, tier);
    if (running) {
        change.keepsEnd = true;
        change.end = end;
        change.invoiceInterval = fromInterval;
        // Both prices are taken at the running period's interval, not the one asked for, because
        // that is the period whose remaining days are being paid for.
        const qint64 difference = priceCents(plan, fromInterval) - priceCents(planOfTier(backend, fromTier), fromInterval);
        // Adding a day less one millisecond before dividing rounds up: 9 days and 1 ms left count
        // as 10, exactly 9 days as 9. The count is not capped at the period's length, so an
        // extended month with 45 days left costs one and a half times the difference.
        const qint64 days = (end.toMSecsSinceEpoch() - now + kDayMs - 1) / kDayMs;
        const qint64 periodDays = fromInterval == QLatin1String("year") ? 365 : 30;
        // Doubling both sides and adding periodDays rounds halves up in integers. A difference of
        // 1000 cents over 10 of 30 days gives (20000 + 30) / 60 = 333; 15 cents over 1 day is
        // exactly half a cent and gives (30 + 30) / 60 = 1.
        const qint64 cents = difference > 0 ? (difference * days * 2 + periodDays) / (2 * periodDays) : 0;
        // A result of 0 leaves `cents` empty, so a move down or one that rounds to nothing creates
        // no invoice for zero.
        if (cents > 0) change.cents = cents;
        return change;
    }
    change.end = store_plan_records::periodAfter(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC), interval);
    change.invoiceInterval = interval;
    if (const qint64 price = priceCents(plan, interval); price > 0) change.cents = price;
    return change;
}

// The tier and interval a change or its quote asks for, checked.
void checkAskedPlan(Backend &backend, const QString &tier, const QString &interval) {
    // Runs before tierChange, which would price an unknown tier at 0 instead of refusing it. The
    // interval is required for the free tier too.
    if (!planOfTier(backend, tier)) throw detailRefused(QStringLiteral("Unknown tier"));
    if (interval != QLatin1String("month") && interval != QLatin1String("year"))
        throw detailRefused(QStringLiteral("interval must be month or year"));
}

const char *kindOf(const TierChange &change, const QString &tier) {
    // The free tier has to be tested first: its TierChange has keepsEnd false and would otherwise
    // be reported as a new period.
    if (tier == QLatin1String("basic")) return "to_free";
    return change.keepsEnd ? "keeps_period" : "new_period";
}

// The store's pending invoice for `tier`, which a manual change does not settle.
Json pendingOfTier(Backend &backend, const QString &storeId, const QString &tier) {
    // Null when there is none; with several matches the last one in findBy's order is returned.
    Json found = nullptr;
    for (const auto &invoice : backend.documents().findBy(seed::kStorePlanInvoices, QStringLiteral("store_id"), str(storeId)))
        if (textOf(invoice, "status") == QLatin1String("pending") && textOf(invoice, "tier") == tier)
            found = {{"_id", invoice.at("_id")},
                     {"tier", invoice.at("tier")},
                     {"interval", invoice.value("interval", Json("month"))},
                     {"amount", invoice.value("amount", Json(0))},
                     {"reference", invoice.value("reference", Json(""))}};
    return found;
}

// What the change to `tier` on `interval` books now, as the question before it names it.
Json tierQuoteJson(Backend &backend, const Json &subscription, const TierChange &change, const QString &tier, const QString &interval) {
    // The paid time the store has today, as opposed to "period_end", which is the end after the
    // change. For a move to the free tier "period_end" is null while "paid_end" and "days_left"
    // show what would be given up.
    const QDateTime paidEnd = store_plan_records::paidEndAt(subscription, backend.clockMs());
    const qint64 daysLeft = paidEnd.isValid() ? (paidEnd.toMSecsSinceEpoch() - backend.clockMs() + kDayMs - 1) / kDayMs : 0;
    return {{"kind", kindOf(change, tier)},
            {"from_tier", str(textOf(subscription, "tier"))},
            {"from_interval", str(intervalOf(subscription))},
            {"tier", str(tier)},
            {"interval", str(interval)},
            {"amount", change.cents ? Json(double(*change.cents) / 100.0) : Json(nullptr)},
            {"period_end", isoOf(change.end)},
            {"paid_end", isoOf(paidEnd)},
            {"days_left", daysLeft},
            {"suspended", boolOf(subscription, "suspended")},
            {"pending_invoice", pendingOfTier(backend, textOf(subscription, "store_id"), tier)}};
}

// Changes nothing. A change that setTier would refuse as already in place is refused here with the
// same 409, so it gets no quote.
Reply tierQuote(Backend &backend, const Request &request) {
    const Json store = storeOf(backend, request);
    const QString tier = request.queryValue(QStringLiteral("tier"));
    const QString interval = request.queryValue(QStringLiteral("interval"));
    checkAskedPlan(backend, tier, interval);
    const Json subscription = subscriptionOf(backend, textOf(store, "_id"));
    return envelope(tierQuoteJson(backend, subscription, tierChange(backend, subscription, tier, interval), tier, interval));
}

QString amountWords(const std::optional<qint64> &cents) {
    // The remainder is padded to two digits: 1205 cents read "$12.05", not "$12.5".
    return cents ? QStringLiteral("$%1.%2").arg(*cents / 100).arg(*cents % 100, 2, 10, QLatin1Char('0')) : QStringLiteral("no invoice");
}

// The amount a body names under "amount": none when absent; null names no invoice.
std::optional<std::optional<qint64>> namedCentsOf(const Json &body) {
    // The two levels of optional keep apart "not named", which skips the check in setTier, and
    // "named as no invoice", which must match an empty `cents`. An amount of 0 is a named sum and
    // so does not match a change that books no invoice.
    const auto it = body.find("amount");
    if (it == body.end()) return std::nullopt;
    if (it->is_null()) return std::optional<qint64>();
    if (!it->is_number()) throw detailRefused(QStringLiteral("amount must be a number or null"));
    // Must round exactly as priceCents does, or an amount sent back from the quote could miss the
    // booked one by a cent.
    return std::optional<qint64>(std::llround(QString::number(it->get<double>() * 100.0, 'g', 15).toDouble()));
}

// Validates, recomputes the change, compares it with what the caller named and then books it in
// one transaction.
Reply setTier(Backend &backend, const Request &request) {
    const Json store = storeOf(backend, request);
    const Json body = request.jsonBody();
    const QString tier = requireText(body, "tier");
    const QString interval = requireText(body, "interval");
    checkAskedPlan(backend, tier, interval);
    const Json note = noteOf(body);
    const QString storeId = textOf(store, "_id");
    const Json subscription = subscriptionOf(backend, storeId);
    // Computed afresh instead of taken from the quote, as days may have passed or the subscription
    // changed since.
    TierChange change = tierChange(backend, subscription, tier, interval);
    // What the question named is what is booked, or nothing is.
    const auto namedCents = namedCentsOf(body);
    const auto namedEnd = store_plan_records::namedEndOf(body);
    // Only a new period's end depends on the moment of the request; a kept end and the free tier's
    // missing end do not move with the clock.
    const bool startsNow = tier != QLatin1String("basic") && !change.keepsEnd;
    if ((namedCents && *namedCents != change.cents) ||
        (namedEnd && !store_plan_records::namedEndHolds(*namedEnd, change.end, startsNow)))
        throw detailConflict(QStringLiteral("The change now books %1 with the period to %2, not what was asked: nothing was booked. Ask again.")
                                 .arg(amountWords(change.cents),
                                      change.end.isValid() ? isoUtc(change.end.toMSecsSinceEpoch()) : QStringLiteral("no end")));
    // A new period's end moves on between question and booking, so the accepted named end replaces
    // the computed one. This has to precede the changes, the invoice and the status, which all use
    // change.end.
    if (namedEnd && startsNow) change.end = *namedEnd;
    const QDateTime now = utcNow(backend);
    // A kept period adds neither an end nor an activation date here, so the stored ones stay. Any
    // grace is dropped in every case.
    Json changes = {{"tier", str(tier)}, {"interval", str(interval)}, {"grace_until", nullptr}};
    if (tier == QLatin1String("basic")) {
        changes["current_period_end"] = nullptr;
        changes["auto_renew"] = false;
    } else if (!change.keepsEnd) {
        changes["current_period_end"] = isoOf(change.end);
        changes["activated_at"] = isoOf(now);
    }
    std::optional<Json> invoice;
    if (change.cents)
        invoice = Json{{"store_id", str(storeId)},
                       {"tier", str(tier)},
                       {"interval", str(change.invoiceInterval)},
                       {"amount", double(*change.cents) / 100.0},
                       {"reference", str(QStringLiteral("MANUAL-%1").arg(now.toMSecsSinceEpoch()))},
                       {"payment_method", "manual"},
                       {"status", "paid"},
                       {"paid_at", isoOf(now)},
                       {"period_end", isoOf(change.end)},
                       {"confirmed_by", str(request.session.userId)}};
    // Judged on the old record's suspension flag, since a tier change does not lift a suspension,
    // but on the new tier and end.
    changes["status"] = str(statusAfter(backend, subscription, tier, change.end));
    // The invoice, the new tier and its history entry land together or not at all.
    backend.database().transaction([&] {
        if (invoice) backend.documents().create(seed::kStorePlanInvoices, *invoice);
        saveSubscription(backend, subscription, changes);
        // The old tier comes from the copy read before the save, so the entry still shows where
        // the store came from.
        record(backend, request, storeId, "set_tier", {{"from_tier", str(textOf(subscription, "tier"))}, {"to_tier", str(tier)}, {"note", note}});
    });
    return envelope(detailJson(backend, store), QStringLiteral("Plan set"));
}

Reply extend(Backend &backend, const Request &request) {
    const Json store = storeOf(backend, request);
    const Json body = request.jsonBody();
    const auto days = body.find("days");
    // Whole JSON numbers only: 30.0 and "30" are both refused, and a missing key is too.
    if (days == body.end() || !days->is_number_integer())
        throw detailRefused(QStringLiteral("days must be a whole number"));
    const auto count = days->get<long long>();
    if (count != 7 && count != 30 && count != 90 && count != 365)
        throw detailRefused(QStringLiteral("days must be 7, 30, 90 or 365"));
    const Json note = noteOf(body);
    const QString storeId = textOf(store, "_id");
    const Json subscription = subscriptionOf(backend, storeId);
    const QString tier = textOf(subscription, "tier");
    if (tier == QLatin1String("basic")) throw detailConflict(QStringLiteral("The free tier has no period to extend"));
    // The days are added to the stored end, even one already past, and to now only when there is
    // none. With 10 days left, 30 more give 40; an end 10 days ago plus 7 is still 3 days ago, and
    // the status stays "expired".
    QDateTime end = instant(subscription, "current_period_end");
    if (!end.isValid()) end = utcNow(backend);
    end = end.addDays(count);
    // Clears any grace, as the new end now decides the status; a suspended store gets the longer
    // period but stays suspended.
    saveSubscription(backend, subscription, {{"current_period_end", isoOf(end)},
                                             {"grace_until", nullptr},
                                             {"status", str(statusAfter(backend, subscription, tier, end))}});
    record(backend, request, storeId, "extend", {{"note", note}, {"days", count}});
    return envelope(detailJson(backend, store), QStringLiteral("Extended"));
}

Reply suspend(Backend &backend, const Request &request) {
    const Json store = storeOf(backend, request);
    const Json body = request.jsonBody();
    // The key must be there, but a blank reason is accepted: it is stored as empty text on the
    // subscription, while the timeline note goes through textOrNull.
    if (!body.contains("reason")) throw detailRefused(QStringLiteral("reason is required"));
    const QString reason = optionalText(body, "reason").value_or(QString()).trimmed();
    const QString storeId = textOf(store, "_id");
    const Json subscription = subscriptionOf(backend, storeId);
    if (boolOf(subscription, "suspended")) throw detailConflict(QStringLiteral("The store is already suspended"));
    // The period end is left alone, so paid time keeps running out during a suspension and
    // resume() judges what is left of it.
    saveSubscription(backend, subscription, {{"suspended", true}, {"status", "suspended"}, {"suspended_reason", str(reason)}});
    record(backend, request, storeId, "suspend", {{"note", textOrNull(reason)}});
    return envelope(detailJson(backend, store), QStringLiteral("Store suspended"));
}

Reply resume(Backend &backend, const Request &request) {
    const Json store = storeOf(backend, request);
    // The body is parsed, but none of its fields is used.
    request.jsonBody();
    const QString storeId = textOf(store, "_id");
    Json subscription = subscriptionOf(backend, storeId);
    if (!boolOf(subscription, "suspended")) throw detailConflict(QStringLiteral("The store is not suspended"));
    // Cleared in the local copy first, because statusAfter would otherwise answer "suspended"
    // again. A store whose period ended in the meantime comes back as "expired", not "active".
    subscription["suspended"] = false;
    const QString status = statusAfter(backend, subscription, textOf(subscription, "tier"), instant(subscription, "current_period_end"));
    saveSubscription(backend, subscription, {{"suspended", false}, {"status", str(status)}, {"suspended_reason", nullptr}});
    record(backend, request, storeId, "resume", Json::object());
    return envelope(detailJson(backend, store), QStringLiteral("Store reactivated"));
}

Reply cancelRenew(Backend &backend, const Request &request) {
    const Json store = storeOf(backend, request);
    // An empty body is accepted here; one with content is parsed, though nothing in it is used.
    if (!request.body.trimmed().isEmpty()) request.jsonBody();
    const QString storeId = textOf(store, "_id");
    const Json subscription = subscriptionOf(backend, storeId);
    // A store without a stored subscription has auto_renew false by default, so it is refused here
    // and no record is created for it.
    if (!boolOf(subscription, "auto_renew")) throw detailConflict(QStringLiteral("Auto-renew is already off"));
    // Status and period end are not touched: the store keeps its tier for the time already paid.
    saveSubscription(backend, subscription, {{"auto_renew", false}});
    record(backend, request, storeId, "cancel_auto_renew", Json::object());
    return envelope(detailJson(backend, store), QStringLiteral("Auto-renew turned off"));
}

} // namespace store_plan_detail_routes_detail

void addStorePlanDetailRoutes(Router &router, Backend &backend) {
    namespace d = store_plan_detail_routes_detail;
    // The registered handlers keep this pointer after the function returns, so the backend must
    // outlive the router's use of them.
    auto *b = &backend;
    const Access access = Access::of(Caller::session);
    // Registers a handler with the shared access rule and binds the backend to it. `handler` is
    // captured by value, since the parameter is gone by the time a request arrives.
    const auto add = [&](const char *method, const QString &path, std::function<Reply(Backend &, const Request &)> handler) {
        router.add(QLatin1String(method), path, access,
                   [b, handler](const Request &request) { return handler(*b, request); });
    };
    add("GET", d::kDetailPath, [](Backend &bk, const Request &request) { return envelope(d::detailJson(bk, d::storeOf(bk, request))); });
    add("GET", d::kDetailPath + QStringLiteral("/tier/quote"), d::tierQuote);
    add("PUT", d::kDetailPath + QStringLiteral("/tier"), d::setTier);
    add("POST", d::kDetailPath + QStringLiteral("/extend"), d::extend);
    add("POST", d::kDetailPath + QStringLiteral("/suspend"), d::suspend);
    add("POST", d::kDetailPath + QStringLiteral("/resume"), d::resume);
    add("POST", d::kDetailPath + QStringLiteral("/cancel-renew"), d::cancelRenew);
}

} // namespace standin
