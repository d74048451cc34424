#include "feature/notification/domain/unread_count.h"

#include <cmath>
#include <limits>

namespace notification {

namespace {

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

UnreadCount unreadCountFromJson(const Json &json) {
    UnreadCount count;
    if (!json.is_object()) return count;
    count.total = asInt(json, "total");
    count.order = asInt(json, "order");
    count.promo = asInt(json, "promo");
    count.system = asInt(json, "system");
    return count;
}

} // namespace notification
