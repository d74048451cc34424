/*
 * Keeps notification templates, previews audiences and sends broadcasts whose delivery is
 * simulated: results are worked out from stored users and stores. A send passes checkedSend and
 * requireBroadcastAddresses and is then stored as scheduled or sending. No timer runs here: a
 * broadcast advances when a history route reads it, because foundBroadcast and the history list
 * call settled, which compares stored times with the backend's clock and writes what changed.
 * audienceOf computes the recipients afresh for the preview, the estimate and the final results.
 * The stored sending_until_ms is internal state that broadcastView takes out before an answer.
 */
#include "routes/platform_notification_routes.h"

#include "backend.h"
#include "geo/cambodia_provinces.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "store/ids.h"
#include "store/upload_store.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace standin {

namespace platform_notification_routes_detail {

const QString kBroadcasts = QStringLiteral("platform_notifications");
const QString kBroadcastTemplates = QStringLiteral("notification_templates");
const QString kBroadcastBase = QStringLiteral("super-admin/notifications");
// How long a broadcast stays "sending" on the stand-in's clock.
constexpr qint64 kSendingMs = 2000;
// 365LL makes the product 64-bit from the start: 31,536,000,000 milliseconds do not fit a 32-bit
// int.
constexpr qint64 kYearMs = 365LL * 24 * 60 * 60 * 1000;

HttpError broadcastInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

const QStringList &broadcastCategories() {
    static const QStringList all{QStringLiteral("promotional"), QStringLiteral("system_alert"),
                                 QStringLiteral("order_payment"), QStringLiteral("loyalty_reward")};
    return all;
}
const QStringList &broadcastTargets() {
    static const QStringList all{QStringLiteral("customer"), QStringLiteral("seller"), QStringLiteral("both")};
    return all;
}
const QStringList &broadcastTiers() {
    static const QStringList all{QStringLiteral("bronze"), QStringLiteral("silver"), QStringLiteral("gold"),
                                 QStringLiteral("platinum")};
    return all;
}
const QStringList &broadcastStoreStatuses() {
    static const QStringList all{QStringLiteral("active"), QStringLiteral("pending"), QStringLiteral("inactive"),
                                 QStringLiteral("suspended")};
    return all;
}
// Filters use the English names, which have to match the province text stored with a user for
// audienceOf to find anyone.
QStringList broadcastProvinces() {
    QStringList names;
    for (const auto &province : geo::cambodiaProvinces()) names << province.nameEn;
    return names;
}

// For required fields: a missing key, a non-text and a value outside `allowed` all give the same
// 422. The comparison is exact, so "Both" is refused where "both" is allowed.
QString broadcastChoice(const Json &body, const char *key, const QStringList &allowed) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string() || !allowed.contains(qstr(found->get<std::string>())))
        throw broadcastInvalid(QStringLiteral("%1 must be one of: %2").arg(QLatin1String(key), allowed.join(QStringLiteral(", "))));
    return qstr(found->get<std::string>());
}

// Gives no value for an absent or null key, but an empty text comes back as a text, so callers
// that treat empty as unset test for it themselves.
std::optional<QString> broadcastOptText(const Json &body, const char *key) {
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw broadcastInvalid(QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
    return qstr(found->get<std::string>());
}

// Only a JSON boolean counts: the text "true" or the number 1 is a 422, while null and absent take
// the fallback.
bool broadcastFlag(const Json &body, const char *key, bool fallback) {
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) return fallback;
    if (!found->is_boolean()) throw broadcastInvalid(QStringLiteral("%1 must be true or false").arg(QLatin1String(key)));
    return found->get<bool>();
}

// {"en", "km"}, both texts; at least one of them filled when `required`.
Json broadcastPair(const Json &body, const char *key, bool required) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_object())
        throw broadcastInvalid(QStringLiteral("%1 must be an object with en and km").arg(QLatin1String(key)));
    Json out = Json::object();
    // One language is enough: {"en": "Hi"} is stored as en "Hi" and km "". Both keys exist in the
    // result either way, and a text of spaces alone does not count as filled.
    bool filled = false;
    for (const char *language : {"en", "km"}) {
        const auto text = broadcastOptText(*found, language).value_or(QString());
        filled = filled || !text.trimmed().isEmpty();
        out[language] = str(text);
    }
    if (required && !filled) throw broadcastInvalid(QStringLiteral("%1 needs a text").arg(QLatin1String(key)));
    return out;
}

// Rebuilds the list from known keys, so anything else a client puts in a button is not stored. An
// empty link or icon is left out of the entry rather than stored as null. Where a link leads is
// not judged here; requireBroadcastAddresses does that.
Json broadcastButtons(const Json &body) {
    const auto found = body.find("action_buttons");
    if (found == body.end() || found->is_null()) return Json::array();
    if (!found->is_array() || found->size() > 2)
        throw broadcastInvalid(QStringLiteral("action_buttons must be a list of at most two buttons"));
    Json out = Json::array();
    for (const auto &button : *found) {
        if (!button.is_object()) throw broadcastInvalid(QStringLiteral("action_buttons holds objects only"));
        const auto id = broadcastOptText(button, "id").value_or(QString());
        if (id.trimmed().isEmpty()) throw broadcastInvalid(QStringLiteral("A button needs an id"));
        Json entry = {{"id", str(id)}, {"text", broadcastPair(button, "text", true)}};
        if (const auto link = broadcastOptText(button, "deep_link"); link && !link->isEmpty()) entry["deep_link"] = str(*link);
        if (const auto icon = broadcastOptText(button, "icon"); icon && !icon->isEmpty()) entry["icon"] = str(*icon);
        out.push_back(std::move(entry));
    }
    return out;
}

// An uploaded image's key as the address the apps load it from.
Json broadcastImageUrl(const Request &request, const std::optional<QString> &key) {
    // No key, or an empty one, gives null, and a full web address passes through unchanged. A bare
    // key is placed after the request's own host and /api/v1/.
    if (!key || key->isEmpty()) return nullptr;
    if (key->startsWith(QLatin1String("http://")) || key->startsWith(QLatin1String("https://"))) return str(*key);
    const auto host = request.headers.value(QStringLiteral("host"));
    // Without a usable host the key stays as it is. A "/" or "@" would move the bounds of the host
    // part and so change which server the address names.
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@'))) return str(*key);
    return str(QStringLiteral("http://%1/api/v1/").arg(host) + *key);
}

// A broadcast's picture is one the administrator uploaded; its links (a button's reaches every
// window) open a destination of the app, like "flash_sale?id=7" or "orvane://coins", or a web
// address. What the record holds already may stay.
void requireBroadcastAddresses(Backend &backend, const Request &request, const Json &held) {
    // Runs after the field checks and before the record is written, so a refusal changes nothing.
    // For a new record `held` is an empty object and brings no exceptions.
    const Json body = request.jsonBody();
    uploads::requireOwnAddress(backend, uploads::uploaderOf(request), product_records::baseOf(request), QStringLiteral("image"),
                               broadcastOptText(body, "image").value_or(QString()), {textOf(held, "image")});
    // Links the record already holds skip the pattern below, so an old template can be saved again
    // unchanged.
    QStringList heldLinks{textOf(held, "deep_link")};
    for (const auto &button : held.value("action_buttons", Json::array()))
        if (button.is_object()) heldLinks << textOf(button, "deep_link");
    static const QRegularExpression destination(QStringLiteral("^(orvane://)?[a-z][a-z0-9_/\\-]*(\\?[A-Za-z0-9_=&%.\\-]*)?$"));
    const auto requireLink = [&](const QString &entry, const QString &link) {
        if (link.isEmpty() || heldLinks.contains(link) || destination.match(link).hasMatch() || uploads::isWebAddress(link)) return;
        throw broadcastInvalid(QStringLiteral("%1 must be a destination of the app or an http(s) address, not %2").arg(entry, link));
    };
    requireLink(QStringLiteral("deep_link"), broadcastOptText(body, "deep_link").value_or(QString()));
    const auto buttons = body.find("action_buttons");
    if (buttons == body.end() || !buttons->is_array()) return;
    for (const auto &button : *buttons)
        if (button.is_object()) requireLink(QStringLiteral("action_buttons deep_link"), broadcastOptText(button, "deep_link").value_or(QString()));
}

// Builds the full set of editable fields, so an update that omits an optional one resets it: image
// and link become null, the buttons an empty list and is_active true.
Json checkedTemplate(const Request &request) {
    const Json body = request.jsonBody();
    const auto name = broadcastOptText(body, "name").value_or(QString()).trimmed();
    if (name.isEmpty()) throw broadcastInvalid(QStringLiteral("name is required"));
    Json out = {{"name", str(name)},
                {"category", str(broadcastChoice(body, "category", broadcastCategories()))},
                {"title", broadcastPair(body, "title", true)},
                {"message", broadcastPair(body, "message", true)}};
    const auto image = broadcastOptText(body, "image");
    out["image"] = image && !image->isEmpty() ? Json(str(*image)) : Json(nullptr);
    // Derived when the template is saved, from the host of that request; `image` keeps the key it
    // was built from.
    out["image_url"] = broadcastImageUrl(request, image);
    const auto link = broadcastOptText(body, "deep_link");
    out["deep_link"] = link && !link->isEmpty() ? Json(str(*link)) : Json(nullptr);
    out["action_buttons"] = broadcastButtons(body);
    out["is_active"] = broadcastFlag(body, "is_active", true);
    return out;
}

// An empty `allowed` accepts any text, as user_ids needs. An absent or null list gives an empty
// one, which audienceOf reads as no restriction.
QStringList broadcastTexts(const Json &filters, const char *key, const QStringList &allowed) {
    QStringList out;
    const auto found = filters.find(key);
    if (found == filters.end() || found->is_null()) return out;
    if (!found->is_array()) throw broadcastInvalid(QStringLiteral("%1 must be a list").arg(QLatin1String(key)));
    for (const auto &entry : *found) {
        if (!entry.is_string()) throw broadcastInvalid(QStringLiteral("%1 holds texts only").arg(QLatin1String(key)));
        const QString value = qstr(entry.get<std::string>());
        if (!allowed.isEmpty() && !allowed.contains(value))
            throw broadcastInvalid(QStringLiteral("%1: unknown value %2").arg(QLatin1String(key), value));
        out << value;
    }
    return out;
}

// A filter left out is an empty list or an optional without a value, and then restricts nobody.
// has_ordered cannot use a plain bool, because false is itself a condition: it picks customers
// with no orders.
struct AudienceQuery {
    QString target;
    QStringList provinces;
    QStringList tiers;
    std::optional<double> minTotalSpent;
    std::optional<bool> hasOrdered;
    QStringList storeStatuses;
    QStringList userIds;
    Json filtersJson = Json::object();  // as it is stored with the broadcast
};

// Runs on the request and again in settled, on the stored filters. Narrowing an allowed list
// therefore makes settled throw a 422 for stored broadcasts that still use the removed value.
AudienceQuery checkedAudience(const Json &body) {
    AudienceQuery query;
    query.target = broadcastChoice(body, "target_type", broadcastTargets());
    const auto filters = body.find("filters");
    if (filters == body.end() || filters->is_null()) return query;
    if (!filters->is_object()) throw broadcastInvalid(QStringLiteral("filters must be an object"));
    query.provinces = broadcastTexts(*filters, "provinces", broadcastProvinces());
    query.tiers = broadcastTexts(*filters, "loyalty_tiers", broadcastTiers());
    query.storeStatuses = broadcastTexts(*filters, "store_statuses", broadcastStoreStatuses());
    query.userIds = broadcastTexts(*filters, "user_ids", {});
    if (const auto spent = filters->find("min_total_spent"); spent != filters->end() && !spent->is_null()) {
        // is_number has to come first, because get<double>() throws the library's own error on a
        // value that is not a number. Zero is allowed.
        if (!spent->is_number() || !std::isfinite(spent->get<double>()) || spent->get<double>() < 0)
            throw broadcastInvalid(QStringLiteral("min_total_spent must be a number of at least 0"));
        query.minTotalSpent = spent->get<double>();
    }
    if (const auto ordered = filters->find("has_ordered"); ordered != filters->end() && !ordered->is_null()) {
        if (!ordered->is_boolean()) throw broadcastInvalid(QStringLiteral("has_ordered must be true or false"));
        query.hasOrdered = ordered->get<bool>();
    }
    // Kept as received, including keys not read here, so that settled can apply the same filters
    // later.
    query.filtersJson = *filters;
    return query;
}

// A recipient with `reachable` false stays in the audience and is counted as failed by resultFor.
struct Recipient {
    QString id;
    bool reachable = true;
};

// Kept apart by app, because the estimate and the results are reported per app. An account can be
// in both lists and then counts once in each.
struct Audience {
    QList<Recipient> customers;
    QList<Recipient> sellers;
};

// A recipient must meet each filter given, while one match within a list is enough. Customers are
// tested on province, tier, spending and orders, sellers on the status of their stores; user_ids
// apply to both.
Audience audienceOf(Backend &backend, const AudienceQuery &query) {
    Audience audience;
    const QSet<QString> only(query.userIds.begin(), query.userIds.end());
    // Written as exclusions so that "both" turns on the two branches together.
    const bool customers = query.target != QLatin1String("seller");
    const bool sellers = query.target != QLatin1String("customer");
    if (customers) {
        for (const auto &user : backend.documents().findBy(QStringLiteral("users"), QStringLiteral("user_type"), Json("customer"))) {
            const QString id = textOf(user, "_id");
            if (!only.isEmpty() && !only.contains(id)) continue;
            if (!query.provinces.isEmpty() && !query.provinces.contains(textOf(user, "province"))) continue;
            if (!query.tiers.isEmpty() && !query.tiers.contains(textOf(user, "loyalty_tier"))) continue;
            // A user without total_spent counts as 0 here, and one without order_count as having
            // no orders, so a minimum of 50 drops such a user.
            const double spent = user.value("total_spent", 0.0);
            if (query.minTotalSpent && spent < *query.minTotalSpent) continue;
            const bool ordered = user.value("order_count", 0) > 0;
            if (query.hasOrdered && ordered != *query.hasOrdered) continue;
            audience.customers << Recipient{id, user.value("push_enabled", true)};
        }
    }
    if (sellers) {
        // Gives an owner one entry however many stores they have. The owner is noted only once a
        // store has passed the filters: with the filter "active", a suspended first store does not
        // hide an active second one.
        QSet<QString> owners;
        for (const auto &store : backend.documents().all(QStringLiteral("stores"))) {
            const QString owner = textOf(store, "owner_id");
            if (owner.isEmpty() || owners.contains(owner)) continue;
            if (!only.isEmpty() && !only.contains(owner)) continue;
            const QString status = textOf(store, "status").isEmpty() ? QStringLiteral("active") : textOf(store, "status");
            if (!query.storeStatuses.isEmpty() && !query.storeStatuses.contains(status)) continue;
            owners.insert(owner);
            audience.sellers << Recipient{owner, true};
        }
    }
    return audience;
}

// The total is the plain sum, unreachable recipients included: 10 customers and 4 sellers give 14.
Json estimateOf(const Audience &audience) {
    return {{"total", audience.customers.size() + audience.sellers.size()},
            {"breakdown", {{"customer", audience.customers.size()}, {"seller", audience.sellers.size()}}}};
}

// ISO-8601 with "Z" or an offset; text without a zone is UTC.
std::optional<qint64> broadcastInstant(const QString &text) {
    QDateTime at = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    // Qt reads text without a zone as local time. Setting the spec keeps the clock reading and
    // changes only its zone, so 10:00 becomes 10:00 UTC whatever zone the server runs in.
    if (at.timeSpec() == Qt::LocalTime) at.setTimeSpec(Qt::UTC);
    return at.toMSecsSinceEpoch();
}

// `recipients` in the result counts only those reached: 10 people with 2 unreachable give
// recipients 8, failed 2 and success true. An empty audience gives success false and the error "No
// recipients".
Json resultFor(const char *app, const QList<Recipient> &recipients) {
    int failed = 0;
    for (const auto &recipient : recipients) failed += recipient.reachable ? 0 : 1;
    const int delivered = int(recipients.size()) - failed;
    Json result = {{"app_type", app},
                   {"provider_message_id", str(QStringLiteral("local-") + QString::fromLatin1(app) + QLatin1Char('-') + newObjectId().right(8))},
                   {"recipients", delivered},
                   {"failed", failed},
                   {"success", delivered > 0}};
    result["error"] = recipients.isEmpty() ? Json("No recipients")
                      : failed > 0        ? Json(str(QStringLiteral("%1 device(s) without a push token").arg(failed)))
                                          : Json(nullptr);
    return result;
}

// Moves a broadcast on by the stand-in's clock: a scheduled one starts sending at its time, a
// sending one ends after kSendingMs with its results. Gives the stored document.
Json settled(Backend &backend, Json broadcast) {
    const qint64 now = backend.clockMs();
    QString status = textOf(broadcast, "status");
    Json changes = Json::object();
    // The sending time runs from the due moment, not from this read. With due at 10,000 a read at
    // 11,000 stores sending until 12,000, while a first read at 13,000 passes through both steps
    // in one call.
    if (status == QLatin1String("scheduled")) {
        const auto due = broadcastInstant(textOf(broadcast, "schedule_at"));
        if (due && *due <= now) {
            status = QStringLiteral("sending");
            changes["status"] = "sending";
            changes["sending_until_ms"] = *due + kSendingMs;
            // The next test reads the local copy, so the new time has to be set there as well as
            // in `changes`; without it the default 0 would end the sending at once.
            broadcast["sending_until_ms"] = *due + kSendingMs;
        }
    }
    if (status == QLatin1String("sending") && broadcast.value("sending_until_ms", qint64{0}) <= now) {
        // The audience as it is when the broadcast goes out, by the filters it was sent with.
        const QString target = textOf(broadcast, "target_type");
        const Json body = {{"target_type", str(target)}, {"filters", broadcast.value("filters", Json::object())}};
        const Audience audience = audienceOf(backend, checkedAudience(body));
        Json results = Json::array();
        // An app outside the target gets no result entry at all; the target "both" gives two.
        if (target != QLatin1String("seller")) results.push_back(resultFor("customer", audience.customers));
        if (target != QLatin1String("customer")) results.push_back(resultFor("seller", audience.sellers));
        int delivered = 0;
        int failed = 0;
        for (const auto &result : results) {
            delivered += result.value("recipients", 0);
            failed += result.value("failed", 0);
        }
        changes["results"] = results;
        changes["stats"] = {{"total_recipients", delivered}, {"total_failed", failed}};
        // Overwrites the "sending" that the first step may have put in `changes`. Reaching nobody
        // is failed, even with an empty audience; otherwise a single unreachable recipient makes
        // it partial. So 8 reached and 2 not is partial, 10 and 0 is sent.
        changes["status"] = delivered == 0 ? "failed" : failed > 0 ? "partial" : "sent";
        changes["error"] = delivered == 0 ? Json("No device could be reached") : Json(nullptr);
        changes["sent_at"] = str(isoUtc(now));
    }
    // A broadcast with nothing to change is not written. Finished and canceled ones end here,
    // since neither test above fits their status, so their results stay fixed.
    if (changes.empty()) return broadcast;
    return backend.documents().update(kBroadcasts, textOf(broadcast, "_id"), changes).value_or(broadcast);
}

Json broadcastView(Json broadcast) {
    broadcast.erase("sending_until_ms");
    return broadcast;
}

// Brings the broadcast up to date before returning it, so callers decide on its status as of now.
Json foundBroadcast(Backend &backend, const Request &request) {
    const auto found = backend.documents().get(kBroadcasts, request.params.value(QStringLiteral("id")));
    if (!found) throw HttpError(404, QStringLiteral("Notification not found"), QStringLiteral("not_found"));
    return settled(backend, *found);
}

// Gives the fields of a new broadcast without storing them. Links and image in the body are left
// to requireBroadcastAddresses, which the route calls next.
Json checkedSend(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    const AudienceQuery audienceQuery = checkedAudience(body);
    const bool isTest = broadcastFlag(body, "is_test", false);
    // Without this a test with no ids would go to the whole target audience, because an empty
    // user_ids list means no restriction.
    if (isTest && audienceQuery.userIds.isEmpty())
        throw broadcastInvalid(QStringLiteral("A test send needs filters.user_ids"));
    if (isTest) {
        // A test goes to accounts that exist: ids that name nobody are refused by name.
        QStringList unknown;
        for (const QString &id : audienceQuery.userIds)
            if (!unknown.contains(id) && !backend.documents().get(QStringLiteral("users"), id)) unknown << id;
        if (!unknown.isEmpty())
            throw broadcastInvalid(QStringLiteral("No user has the id %1").arg(unknown.join(QStringLiteral(", "))));
    }
    Json out = Json::object();
    if (const auto templateId = broadcastOptText(body, "template_id")) {
        const auto found = backend.documents().get(kBroadcastTemplates, *templateId);
        if (!found) throw broadcastInvalid(QStringLiteral("Unknown template_id"));
        if (!found->value("is_active", true)) throw broadcastInvalid(QStringLiteral("The template is not active"));
        out["template_id"] = str(*templateId);
        // The content is copied, so later edits or deletion of the template do not alter this
        // broadcast. A key the template lacks becomes null.
        for (const char *key : {"category", "title", "message", "image_url", "deep_link", "action_buttons"})
            out[key] = found->value(key, Json(nullptr));
    } else {
        out["category"] = str(broadcastChoice(body, "category", broadcastCategories()));
        out["title"] = broadcastPair(body, "title", true);
        out["message"] = broadcastPair(body, "message", true);
        out["image_url"] = broadcastImageUrl(request, broadcastOptText(body, "image"));
        const auto link = broadcastOptText(body, "deep_link");
        out["deep_link"] = link && !link->isEmpty() ? Json(str(*link)) : Json(nullptr);
        out["action_buttons"] = Json::array();
    }
    out["target_type"] = str(audienceQuery.target);
    out["filters"] = audienceQuery.filtersJson;
    out["is_test"] = isTest;
    // One reading of the clock serves both the schedule checks and the end of sending, so they
    // agree.
    const qint64 now = backend.clockMs();
    out["schedule_at"] = nullptr;
    // A time equal to now is refused too. The accepted time is stored in UTC, whatever offset was
    // sent, and settled reads it back through broadcastInstant.
    if (const auto schedule = broadcastOptText(body, "schedule_at")) {
        const auto at = broadcastInstant(*schedule);
        if (!at) throw broadcastInvalid(QStringLiteral("schedule_at must be an ISO-8601 date-time"));
        if (*at <= now) throw broadcastInvalid(QStringLiteral("schedule_at must be in the future"));
        if (*at > now + kYearMs) throw broadcastInvalid(QStringLiteral("schedule_at must be within a year"));
        out["schedule_at"] = str(isoUtc(*at));
        out["status"] = "scheduled";
    } else {
        out["status"] = "sending";
        out["sending_until_ms"] = now + kSendingMs;
    }
    // A figure for the moment of sending; settled works the audience out afresh, so the results
    // can differ from it.
    out["estimated_audience"] = estimateOf(audienceOf(backend, audienceQuery))["total"];
    out["results"] = Json::array();
    out["stats"] = {{"total_recipients", 0}, {"total_failed", 0}};
    out["sent_at"] = nullptr;
    out["error"] = nullptr;
    return out;
}

Json foundTemplate(Backend &backend, const Request &request) {
    const auto found = backend.documents().get(kBroadcastTemplates, request.params.value(QStringLiteral("id")));
    if (!found) throw HttpError(404, QStringLiteral("Template not found"), QStringLiteral("not_found"));
    return *found;
}

} // namespace platform_notification_routes_detail

using namespace platform_notification_routes_detail;

void addPlatformNotificationRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    // Capturing `router` by reference works because `add` is used only within this function. The
    // handlers are kept beyond it and therefore capture `b` by value.
    const auto add = [&router](const char *method, const QString &path, Handler handler) {
        router.add(QLatin1String(method), kBroadcastBase + path, Access::of(Caller::session), std::move(handler));
    };

    add("GET", QStringLiteral("/templates"), [b](const Request &) {
        Json items = Json::array();
        for (auto &item : b->documents().all(kBroadcastTemplates)) items.push_back(std::move(item));
        return envelope(items);
    });
    add("POST", QStringLiteral("/templates"), [b](const Request &request) {
        // Shapes are checked first and addresses second; either check throws before the write, so
        // a refused template is not stored.
        const Json fields = checkedTemplate(request);
        requireBroadcastAddresses(*b, request, Json::object());
        return envelope(b->documents().create(kBroadcastTemplates, fields), QStringLiteral("Template created"), 201);
    });
    add("PUT", QStringLiteral("/templates/:id"), [b](const Request &request) {
        // Loaded first so that an unknown id is a 404 whatever the body holds. Its links and image
        // are the ones allowed to stay.
        const Json old = foundTemplate(*b, request);
        const Json fields = checkedTemplate(request);
        requireBroadcastAddresses(*b, request, old);
        return envelope(b->documents().update(kBroadcastTemplates, textOf(old, "_id"), fields).value_or(old),
                        QStringLiteral("Template updated"));
    });
    add("DELETE", QStringLiteral("/templates/:id"), [b](const Request &request) {
        b->documents().remove(kBroadcastTemplates, textOf(foundTemplate(*b, request), "_id"));
        return envelope(nullptr, QStringLiteral("Template deleted"));
    });

    // Uses the same filter check and audience as a send, so the total equals the estimate a send
    // would store at that moment. Nothing is written.
    add("POST", QStringLiteral("/preview-audience"), [b](const Request &request) {
        return envelope(estimateOf(audienceOf(*b, checkedAudience(request.jsonBody()))));
    });
    add("POST", QStringLiteral("/send"), [b](const Request &request) {
        const Json fields = checkedSend(*b, request);
        requireBroadcastAddresses(*b, request, Json::object());
        const Json created = b->documents().create(kBroadcasts, fields);
        const bool scheduled = textOf(created, "status") == QLatin1String("scheduled");
        return envelope(broadcastView(created), scheduled ? QStringLiteral("Notification scheduled") : QStringLiteral("Notification queued"), 201);
    });

    add("GET", QStringLiteral("/history"), [b](const Request &) {
        Json items = Json::array();
        // This list belongs to the handler, so settled can write to the store while it is walked
        // and entries can be moved out. Reversing it gives the newest first only as long as the
        // store lists broadcasts in order of creation.
        auto all = b->documents().all(kBroadcasts);
        // Newest first.
        for (auto it = all.rbegin(); it != all.rend(); ++it) items.push_back(broadcastView(settled(*b, std::move(*it))));
        return envelope(items);
    });
    add("GET", QStringLiteral("/history/:id"), [b](const Request &request) {
        return envelope(broadcastView(foundBroadcast(*b, request)));
    });
    add("POST", QStringLiteral("/history/:id/cancel"), [b](const Request &request) {
        // foundBroadcast settles it first, so a scheduled one whose time has come is already past
        // that status here and gets the 409.
        const Json broadcast = foundBroadcast(*b, request);
        if (textOf(broadcast, "status") != QLatin1String("scheduled"))
            throw HttpError(409, QStringLiteral("Only a scheduled notification can be cancelled"), QStringLiteral("conflict"));
        const auto canceled = b->documents().update(kBroadcasts, textOf(broadcast, "_id"), {{"status", "canceled"}});
        return envelope(broadcastView(canceled.value_or(broadcast)), QStringLiteral("Notification cancelled"));
    });
}

namespace seed {

// Writes two templates and three broadcasts under fixed ids, without passing the checks of the
// routes. A change to the fields that checkedTemplate or checkedSend produce has to be repeated
// here by hand.
void seedPlatformNotifications(DocumentStore &documents) {
    documents.insertWithId(kBroadcastTemplates,
                           {{"_id", "66d1b0000000000000000001"},
                            {"name", "Weekend flash sale"},
                            {"code", "weekend_sale"},
                            {"category", "promotional"},
                            {"title", {{"en", "Weekend flash sale"}, {"km", "ការលក់បញ្ចុះតម្លៃចុងសប្តាហ៍"}}},
                            {"message", {{"en", "Up to 50% off in every store until Sunday."}, {"km", "បញ្ចុះតម្លៃរហូតដល់ 50% ក្នុងហាងទាំងអស់ រហូតដល់ថ្ងៃអាទិត្យ។"}}},
                            {"image", nullptr},
                            {"image_url", nullptr},
                            {"deep_link", "orvane://flash-sale"},
                            {"action_buttons", Json::array({{{"id", "shop"}, {"text", {{"en", "Shop now"}, {"km", "ទិញឥឡូវ"}}}, {"deep_link", "orvane://flash-sale"}}})},
                            {"is_active", true}});
    documents.insertWithId(kBroadcastTemplates,
                           {{"_id", "66d1b0000000000000000002"},
                            {"name", "Planned maintenance"},
                            {"code", "maintenance"},
                            {"category", "system_alert"},
                            {"title", {{"en", "Planned maintenance"}, {"km", "ការថែទាំតាមគម្រោង"}}},
                            {"message", {{"en", "The apps pause for 30 minutes tonight at 23:00."}, {"km", "កម្មវិធីនឹងផ្អាក 30 នាទី នៅយប់នេះម៉ោង 23:00។"}}},
                            {"image", nullptr},
                            {"image_url", nullptr},
                            {"deep_link", nullptr},
                            {"action_buttons", Json::array()},
                            {"is_active", true}});
    const qint64 now = nowMs();
    const auto broadcast = [&documents](const char *id, const char *status, const char *category, const char *en,
                                        const char *km, const char *target, Json results, Json stats, Json sentAt,
                                        Json scheduleAt) {
        // Elements of a braced list are evaluated in order, so estimated_audience reads `stats`
        // before the later entry moves it away; keep those two in this order. With 14 delivered
        // and 2 failed it is 16.
        documents.insertWithId(kBroadcasts, {{"_id", id},
                                             {"category", category},
                                             {"title", {{"en", en}, {"km", km}}},
                                             {"message", {{"en", en}, {"km", km}}},
                                             {"image_url", nullptr},
                                             {"deep_link", nullptr},
                                             {"action_buttons", Json::array()},
                                             {"target_type", target},
                                             {"filters", Json::object()},
                                             {"is_test", false},
                                             {"schedule_at", std::move(scheduleAt)},
                                             {"status", status},
                                             {"estimated_audience", stats.value("total_recipients", 0) + stats.value("total_failed", 0)},
                                             {"results", std::move(results)},
                                             {"stats", std::move(stats)},
                                             {"sent_at", std::move(sentAt)},
                                             {"error", nullptr}});
    };
    broadcast("66d1c0000000000000000001", "sent", "order_payment", "New payment methods", "វិធីបង់ប្រាក់ថ្មី", "customer",
              Json::array({{{"app_type", "customer"}, {"provider_message_id", "local-customer-seed1"}, {"recipients", 10},
                            {"failed", 0}, {"success", true}, {"error", nullptr}}}),
              {{"total_recipients", 10}, {"total_failed", 0}}, str(isoUtc(now - 3LL * 24 * 3600 * 1000)), nullptr);
    // The stats are sums over both apps: 10 + 4 = 14 recipients and 2 + 0 = 2 failed, which is
    // what makes this one partial.
    broadcast("66d1c0000000000000000002", "partial", "loyalty_reward", "Double coins this week", "កាក់ទ្វេដងសប្តាហ៍នេះ", "both",
              Json::array({{{"app_type", "customer"}, {"provider_message_id", "local-customer-seed2"}, {"recipients", 10},
                            {"failed", 2}, {"success", true}, {"error", "2 device(s) without a push token"}},
                           {{"app_type", "seller"}, {"provider_message_id", "local-seller-seed2"}, {"recipients", 4},
                            {"failed", 0}, {"success", true}, {"error", nullptr}}}),
              {{"total_recipients", 14}, {"total_failed", 2}}, str(isoUtc(now - 24LL * 3600 * 1000)), nullptr);
    // Due a week after seeding, so it has no results and no sending_until_ms yet; settled adds
    // both once the time has come.
    broadcast("66d1c0000000000000000003", "scheduled", "promotional", "Khmer New Year deals", "ការផ្តល់ជូនពិសេសចូលឆ្នាំខ្មែរ", "customer",
              Json::array(), {{"total_recipients", 0}, {"total_failed", 0}}, nullptr,
              str(isoUtc(now + 7LL * 24 * 3600 * 1000)));
}

} // namespace seed

} // namespace standin
