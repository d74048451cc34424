#include "feature/notification/data/notification_json.h"

#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace notification {

namespace {

// The text of any JSON value: a string as it is, anything else as its JSON text. Null and absent
// give none.
std::optional<QString> textForm(const Json &object, const char *key) {
    if (!json::hasValue(object, key)) return std::nullopt;
    const Json &value = object.at(key);
    if (value.is_string()) return json::qstr(value.get<std::string>());
    return QString::fromUtf8(json::dump(value));
}

QString readId(const Json &json) {
    const char *key = json::hasValue(json, "_id") ? "_id" : "id";
    if (!json::hasValue(json, key)) return {};
    const Json &value = json.at(key);
    if (value.is_object() && value.contains("$oid") && value.at("$oid").is_string())
        return json::qstr(value.at("$oid").get<std::string>());
    return textForm(json, key).value_or(QString());
}

std::optional<QDateTime> readTime(const Json &json, const char *key) {
    if (!json::has(json, key)) return std::nullopt;
    try {
        return parseApiDateTime(json.at(key));
    } catch (const std::range_error &) {
        return std::nullopt;  // milliseconds beyond any calendar: no time rather than no entry
    }
}

int clampToInt(double value) {
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return value < lo ? std::numeric_limits<int>::min() : value > hi ? std::numeric_limits<int>::max() : int(value);
}

int asInt(const Json &object, const char *key) {
    if (!json::has(object, key)) return 0;
    const Json &value = object.at(key);
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) return clampToInt(double(value.get<std::uint64_t>()));
        return clampToInt(double(value.get<std::int64_t>()));
    }
    if (value.is_number_float()) return clampToInt(std::trunc(value.get<double>()));
    if (value.is_string()) {
        bool ok = false;
        const int parsed = json::qstr(value.get<std::string>()).toInt(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

} // namespace

NotificationItem notificationItemFromJson(const Json &json) {
    NotificationItem item;
    if (!json.is_object()) return item;
    item.id = readId(json);
    item.type = textForm(json, "type").value_or(QStringLiteral("general"));
    item.title = textForm(json, "title").value_or(QString());
    item.message = textForm(json, "message").value_or(QString());
    if (json::has(json, "data") && json.at("data").is_object()) item.data = json.at("data");
    item.read = json::has(json, "read") && json.at("read").is_boolean() && json.at("read").get<bool>();
    item.readAt = readTime(json, "read_at");
    item.createdAt = readTime(json, "created_at");
    return item;
}

UnreadCount unreadCountFromJson(const Json &json) {
    UnreadCount count;
    if (!json.is_object()) return count;
    constexpr std::pair<const char *, int UnreadCount::*> kCounters[] = {
        {"total", &UnreadCount::total}, {"order", &UnreadCount::order}, {"promo", &UnreadCount::promo},
        {"system", &UnreadCount::system}};
    for (const auto &[key, member] : kCounters) count.*member = asInt(json, key);
    return count;
}

} // namespace notification
