/*
 * Reads broadcasts, templates and audience estimates from JSON and writes the request bodies for
 * templates, sending and estimating. The record readers are built from small field helpers that
 * all look a key up through present(), which makes null and absent the same thing. Text is read
 * leniently, whereas counts, nested records and lists of the wrong kind end in unreadable(). The
 * writers leave out most unset optional fields instead of writing null.
 */
#include "feature/platform_notification/data/platform_notification_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <algorithm>
#include <climits>
#include <string_view>

namespace platform_notification {

namespace platform_notification_json_detail {

// The key's value unless absent or null. A broadcast is read by eighteen names against its dozen
// keys, and an ordered object's own find measures the name anew at every key it passes; this scan
// compares lengths first.
const Json *present(const Json &object, std::string_view key) {
    // A value that is not an object has no keys, so a record reader given one yields defaults
    // instead of failing.
    if (!object.is_object()) return nullptr;
    for (const auto &[name, value] : object.get_ref<const Json::object_t &>())
        if (std::string_view(name) == key) return value.is_null() ? nullptr : &value;
    return nullptr;
}

// Being noreturn, it lets the helpers go on after the check as if the kind were proven.
[[noreturn]] void unreadable(const char *key, const char *expected) { wire_json::wrongKind(key, expected); }

// Strings are taken as they are, without the quotes dump() would add. Whatever is neither a string
// nor a scalar falls through to its JSON text, so {"a":1} under a text key reads as that text.
QString textForm(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    if (const auto scalar = json::scalarText(value)) return *scalar;
    return QString::fromStdString(value.dump());
}

// Absent and null become an empty text here; optText keeps them apart from "".
QString text(const Json &object, const char *key) {
    const Json *value = present(object, key);
    return value ? textForm(*value) : QString();
}

// An empty string gives a set optional holding "", which filled() treats like an absent one when
// writing.
std::optional<QString> optText(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    return textForm(*value);
}

// A number cut toward zero; other kinds make the answer unreadable.
int count(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return 0;
    if (!value->is_number()) unreadable(key, "a number");
    if (!value->is_number_float()) {
        // Unsigned values are capped before the cast, because one above the qint64 range would
        // turn negative: 3000000000 becomes 2147483647 here. Signed values get their lower bound
        // from the clamp below.
        const auto whole = value->is_number_unsigned() ? qint64(std::min<quint64>(value->get<quint64>(), INT_MAX))
                                                       : value->get<qint64>();
        return int(std::clamp<qint64>(whole, INT_MIN, INT_MAX));
    }
    // 2.9 gives 2 and -2.9 gives -2.
    const double number = std::trunc(value->get<double>());
    // Neither NaN nor infinity is clamped to a limit; both count as 0.
    if (!std::isfinite(number)) return 0;
    // Clamped while still a double, since converting an out-of-range double to int is undefined
    // behaviour.
    return int(std::clamp(number, double(INT_MIN), double(INT_MAX)));
}

// Accepts nothing but a JSON true: 1 and "true" both read as false.
bool isTrue(const Json &object, const char *key) {
    const Json *value = present(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// ISO-8601 text only: a JSON number is no date, unreadable text none.
std::optional<QDateTime> date(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return parseApiDateTime(*value);
}

// A nested record: an object or absent (an empty one).
const Json &nested(const Json &object, const char *key) {
    // Static, so that the returned reference stays valid after the call. Otherwise the result
    // points into `object`, which must outlive its use.
    static const Json empty = Json::object();
    const Json *value = present(object, key);
    if (!value) return empty;
    if (!value->is_object()) unreadable(key, "an object");
    return *value;
}

// Null gives an empty list and entries that are not objects are skipped, so [{...}, 5, null]
// yields one record. The reserved size is thus an upper bound. An exception from `read` abandons
// the whole list.
template <class T, class Read>
QList<T> listOf(const Json &array, Read read) {
    QList<T> out;
    if (array.is_null()) return out;
    // No key is known at this level, so the error carries the general name "list".
    if (!array.is_array()) unreadable("list", "an array");
    out.reserve(qsizetype(array.size()));
    for (const auto &entry : array)
        if (entry.is_object()) out << read(entry);
    return out;
}

template <class T, class Read>
QList<T> listUnder(const Json &object, const char *key, Read read) {
    const Json *value = present(object, key);
    if (!value) return {};
    // Checked here although listOf checks as well, so that the error names the actual key.
    if (!value->is_array()) unreadable(key, "an array");
    return listOf<T>(*value, read);
}

Json stringList(const QStringList &values) {
    Json out = Json::array();
    for (const auto &value : values) out.push_back(json::str(value));
    return out;
}

// Lets the writers leave out a field that is either unset or an empty text.
bool filled(const std::optional<QString> &value) { return value && !value->isEmpty(); }

} // namespace platform_notification_json_detail

namespace pnj = platform_notification_json_detail;

LocalizedText localizedTextFromJson(const Json &json) {
    return {pnj::text(json, "en"), pnj::text(json, "km")};
}

ActionButton actionButtonFromJson(const Json &json) {
    ActionButton button;
    button.id = pnj::text(json, "id");
    // Without a "text" object the button gets empty texts in both languages.
    button.text = localizedTextFromJson(pnj::nested(json, "text"));
    button.deepLink = pnj::optText(json, "deep_link");
    button.icon = pnj::optText(json, "icon");
    return button;
}

DeliveryResult deliveryResultFromJson(const Json &json) {
    DeliveryResult result;
    result.appType = pnj::text(json, "app_type");
    result.providerMessageId = pnj::optText(json, "provider_message_id");
    result.recipients = pnj::count(json, "recipients");
    result.failed = pnj::count(json, "failed");
    result.success = pnj::isTrue(json, "success");
    result.error = pnj::optText(json, "error");
    return result;
}

PlatformNotification platformNotificationFromJson(const Json &json) {
    PlatformNotification n;
    n.id = pnj::text(json, "_id");
    n.category = PlatformNotificationCategoryX::fromApi(pnj::optText(json, "category"));
    n.title = localizedTextFromJson(pnj::nested(json, "title"));
    n.message = localizedTextFromJson(pnj::nested(json, "message"));
    n.imageUrl = pnj::optText(json, "image_url");
    n.deepLink = pnj::optText(json, "deep_link");
    n.actionButtons = pnj::listUnder<ActionButton>(json, "action_buttons", actionButtonFromJson);
    n.targetType = PlatformNotificationTargetX::fromApi(pnj::optText(json, "target_type"));
    // The filters are kept as JSON text and not parsed into AudienceFilters, so keys unknown to
    // this code survive. Absent or null leaves filtersJson untouched, while {} is stored as "{}".
    if (const Json *filters = pnj::present(json, "filters")) {
        if (!filters->is_object()) pnj::unreadable("filters", "an object");
        n.filtersJson = QString::fromStdString(filters->dump());
    }
    n.isTest = pnj::isTrue(json, "is_test");
    n.scheduleAt = pnj::date(json, "schedule_at");
    n.status = PlatformNotificationStatusX::fromApi(pnj::optText(json, "status"));
    n.estimatedAudience = pnj::count(json, "estimated_audience");
    n.results = pnj::listUnder<DeliveryResult>(json, "results", deliveryResultFromJson);
    // Without "stats" this is the shared empty object, and both totals read as 0.
    const Json &stats = pnj::nested(json, "stats");
    n.totalRecipients = pnj::count(stats, "total_recipients");
    n.totalFailed = pnj::count(stats, "total_failed");
    n.sentAt = pnj::date(json, "sent_at");
    n.error = pnj::optText(json, "error");
    n.createdAt = pnj::date(json, "created_at");
    return n;
}

NotificationTemplate notificationTemplateFromJson(const Json &json) {
    NotificationTemplate t;
    t.id = pnj::text(json, "_id");
    t.name = pnj::text(json, "name");
    t.code = pnj::optText(json, "code");
    t.category = PlatformNotificationCategoryX::fromApi(pnj::optText(json, "category"));
    t.title = localizedTextFromJson(pnj::nested(json, "title"));
    t.message = localizedTextFromJson(pnj::nested(json, "message"));
    t.image = pnj::optText(json, "image");
    t.imageUrl = pnj::optText(json, "image_url");
    t.deepLink = pnj::optText(json, "deep_link");
    t.actionButtons = pnj::listUnder<ActionButton>(json, "action_buttons", actionButtonFromJson);
    const Json *active = pnj::present(json, "is_active");
    // Active unless told otherwise: absent, null, 0 or "false" all leave the template active, and
    // just a JSON false switches it off. isTrue() would turn an absent key into inactive.
    t.isActive = !(active && active->is_boolean() && !active->get<bool>());
    t.createdAt = pnj::date(json, "created_at");
    return t;
}

AudienceEstimate audienceEstimateFromJson(const Json &json) {
    AudienceEstimate estimate;
    estimate.total = pnj::count(json, "total");
    // The breakdown is optional and is not checked against the total; a missing group counts as 0.
    const Json &breakdown = pnj::nested(json, "breakdown");
    estimate.customers = pnj::count(breakdown, "customer");
    estimate.sellers = pnj::count(breakdown, "seller");
    return estimate;
}

// One broadcast with, say, a text under "results" throws and fails the whole list, although
// entries that are not objects are passed over.
QList<PlatformNotification> platformNotificationsFrom(const Json &array) {
    return pnj::listOf<PlatformNotification>(array, platformNotificationFromJson);
}

QList<NotificationTemplate> notificationTemplatesFrom(const Json &array) {
    return pnj::listOf<NotificationTemplate>(array, notificationTemplateFromJson);
}

Json toJson(const LocalizedText &value) {
    Json out = Json::object();
    out["en"] = json::str(value.en);
    out["km"] = json::str(value.km);
    return out;
}

Json toJson(const ActionButton &value) {
    Json out = Json::object();
    out["id"] = json::str(value.id);
    out["text"] = toJson(value.text);
    if (pnj::filled(value.deepLink)) out["deep_link"] = json::str(*value.deepLink);
    if (pnj::filled(value.icon)) out["icon"] = json::str(*value.icon);
    return out;
}

Json toJson(const AudienceFilters &value) {
    Json out = Json::object();
    if (!value.provinces.isEmpty()) out["provinces"] = pnj::stringList(value.provinces);
    if (!value.loyaltyTiers.isEmpty()) out["loyalty_tiers"] = pnj::stringList(value.loyaltyTiers);
    // This and the next line test whether a value is set, not what it is, so a minimum of 0 and a
    // has_ordered of false are still written.
    if (value.minTotalSpent) out["min_total_spent"] = *value.minTotalSpent;
    if (value.hasOrdered) out["has_ordered"] = *value.hasOrdered;
    if (!value.storeStatuses.isEmpty()) out["store_statuses"] = pnj::stringList(value.storeStatuses);
    if (!value.userIds.isEmpty()) out["user_ids"] = pnj::stringList(value.userIds);
    return out;
}

Json toJson(const TemplatePayload &value) {
    Json out = Json::object();
    out["name"] = json::str(value.name);
    out["category"] = json::str(PlatformNotificationCategoryX::wire(value.category));
    out["title"] = toJson(value.title);
    out["message"] = toJson(value.message);
    if (pnj::filled(value.image)) out["image"] = json::str(*value.image);
    if (pnj::filled(value.deepLink)) out["deep_link"] = json::str(*value.deepLink);
    // Written even when empty, unlike the image and the link, so the body carries [] when a
    // template has no buttons.
    Json buttons = Json::array();
    for (const auto &button : value.actionButtons) buttons.push_back(toJson(button));
    out["action_buttons"] = std::move(buttons);
    out["is_active"] = value.isActive;
    return out;
}

Json toJson(const SendNotificationRequest &value) {
    Json out = Json::object();
    // The template id, category, title and message need only be set: an empty template id is still
    // written, whereas an empty image or link is left out.
    if (value.templateId) out["template_id"] = json::str(*value.templateId);
    if (value.category) out["category"] = json::str(PlatformNotificationCategoryX::wire(*value.category));
    if (value.title) out["title"] = toJson(*value.title);
    if (value.message) out["message"] = toJson(*value.message);
    if (pnj::filled(value.image)) out["image"] = json::str(*value.image);
    if (pnj::filled(value.deepLink)) out["deep_link"] = json::str(*value.deepLink);
    out["target_type"] = json::str(PlatformNotificationTargetX::wire(value.targetType));
    if (!value.filters.isEmpty()) out["filters"] = toJson(value.filters);
    // An invalid date is left out like an unset one, so the body then carries no schedule at all.
    if (value.scheduleAt && value.scheduleAt->isValid()) out["schedule_at"] = json::str(toApiUtcString(*value.scheduleAt));
    out["is_test"] = value.isTest;
    return out;
}

// Builds target and filters just as the send request's toJson does. A change to either must be
// made in both, or the estimate would describe another audience than the one sent to.
Json audienceBody(const SendNotificationRequest &value) {
    Json out = Json::object();
    out["target_type"] = json::str(PlatformNotificationTargetX::wire(value.targetType));
    if (!value.filters.isEmpty()) out["filters"] = toJson(value.filters);
    return out;
}

} // namespace platform_notification
