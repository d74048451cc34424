/*
 * Gives the record readers their common rules for picking values out of API JSON. `member` and
 * `memberOr` find a value and stand in a shared null for a missing one, so the parsers after them
 * handle absence and null alike. Numbers fall back to none or 0 when unreadable, whereas text of
 * the wrong type throws.
 */
#include "feature/pos/data/pos_json_readers.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace pos {

namespace {
const Json &nullJson() {
    // Lives until the program ends, so `member` can return a reference even when there is nothing
    // to refer to.
    static const Json value;
    return value;
}

// The limits are tested before the cast because casting a double outside the range is undefined.
// For example, 1e19 gives the maximum and -2.9 gives -2.
qint64 saturate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double high = 9223372036854775807.0; // 2^63, the first double above the range
    if (value >= high) return std::numeric_limits<qint64>::max();
    if (value <= -high) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value); // truncates towards zero
}
} // namespace

// The result may point into `object`, so it must not outlive it; do not pass a temporary and keep
// the reference.
const Json &member(const Json &object, const char *key) {
    if (!object.is_object()) return nullJson();
    auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

// An empty text or a 0 under `key` counts as present and stops the fallback.
const Json &memberOr(const Json &object, const char *key, const char *fallbackKey) {
    const Json &first = member(object, key);
    return first.is_null() ? member(object, fallbackKey) : first;
}

std::optional<double> parseAmount(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        // Parsed in the C locale: " 12.50 " gives 12.5, while "1,250" gives none.
        const double parsed = json::qstr(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

double parseDouble(const Json &value) { return parseAmount(value).value_or(0.0); }

qint64 parseInt(const Json &value) {
    // Must come before the integer test, which also holds for unsigned values; a value above the
    // signed maximum would then wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto raw = value.get<quint64>();
        return raw > static_cast<quint64>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                              : static_cast<qint64>(raw);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) return saturate(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = json::qstr(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

std::optional<QString> readText(const Json &value, const char *key) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string())
        throw JsonReadError(QStringLiteral("field \"%1\" must be a text, found %2")
                                .arg(QLatin1String(key), QString::fromUtf8(value.type_name())));
    return json::qstr(value.get<std::string>());
}

std::optional<QString> memberText(const Json &object, const char *key) { return readText(member(object, key), key); }

QString anyText(const Json &value) {
    if (value.is_string()) return json::qstr(value.get<std::string>());
    // Compact, on one line. The `replace` handler swaps invalid UTF-8 for a replacement character,
    // where the default handler would throw.
    return json::qstr(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString readId(const Json &object) {
    if (auto id = readText(member(object, "_id"), "_id")) return *id;
    return readText(member(object, "id"), "id").value_or(QString());
}

std::optional<QDateTime> readDate(const Json &value) {
    try {
        return parseApiDateTime(value);
    } catch (const std::range_error &) {
        return std::nullopt;
    }
}

void forEachObject(const Json &list, const std::function<void(const Json &)> &visit) {
    if (!list.is_array()) return;
    for (const Json &entry : list)
        if (entry.is_object()) visit(entry);
}

} // namespace pos
