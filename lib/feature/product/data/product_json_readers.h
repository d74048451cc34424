#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

// Strict readers and writers the product models share, beyond those of core/utils/json.h.
namespace product::wire {

// The value under `key`; null when it is missing or JSON null.
inline const Json *find(const Json &object, const char *key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Readers of one value already looked up (null: missing or JSON null); `key` names it in the
// failure. Required readers throw JsonReadError on null, all of them on a value of another type.
QString requireText(const Json *value, const char *key);
double requireNumber(const Json *value, const char *key);
std::optional<QString> optText(const Json *value, const char *key);
std::optional<double> optNumber(const Json *value, const char *key);
std::optional<bool> optFlag(const Json *value, const char *key);
// An array whose every element is a string.
std::optional<QStringList> optTextList(const Json *value, const char *key);
// An object, kept as it is (the server's key order).
std::optional<Json> optObject(const Json *value, const char *key);
// ISO-8601 text. Numbers (epoch values) and text that does not parse throw: a product answer
// carries its dates as text only.
std::optional<QDateTime> optDateTime(const Json *value, const char *key);

inline double requireNumber(const Json &object, const char *key) { return requireNumber(find(object, key), key); }
inline std::optional<QStringList> optTextList(const Json &object, const char *key) {
    return optTextList(find(object, key), key);
}
inline std::optional<Json> optObject(const Json &object, const char *key) { return optObject(find(object, key), key); }

// The standard text of a value: a string as it is, 42 as "42", true as "true", a list or an
// object as JSON text; none for null.
std::optional<QString> textForm(const Json &value);

[[noreturn]] void missing(const char *key);
[[noreturn]] void notAnObjectElement(const char *key, const Json &element);
[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value);

// An array of objects, each read by `read`.
template <class Read>
auto optObjectList(const Json *value, const char *key, Read read)
    -> std::optional<QList<decltype(read(std::declval<const Json &>()))>> {
    if (!value) return std::nullopt;
    if (!value->is_array()) wrongType(key, "a list", *value);
    QList<decltype(read(std::declval<const Json &>()))> out;
    out.reserve(static_cast<qsizetype>(value->size()));
    for (const auto &element : *value) {
        if (!element.is_object()) notAnObjectElement(key, element);
        out.push_back(read(element));
    }
    return out;
}

// Writers: absent values become JSON null.
inline Json orNull(const std::optional<QString> &v) { return v ? Json(json::str(*v)) : Json(nullptr); }
inline Json orNull(const std::optional<double> &v) { return v ? Json(*v) : Json(nullptr); }
inline Json orNull(const std::optional<bool> &v) { return v ? Json(*v) : Json(nullptr); }
inline Json orNull(const std::optional<qint64> &v) { return v ? Json(*v) : Json(nullptr); }
inline Json orNull(const std::optional<Json> &v) { return v ? *v : Json(nullptr); }
Json orNull(const std::optional<QStringList> &v);
// UTC ISO-8601 text with milliseconds and "Z", or null.
Json orNull(const std::optional<QDateTime> &v);

// "Name(field: value, ...)": pairs `fields` in order with the values of `written` (the model's
// own toJson), every value as compact JSON.
QString describe(const char *className, const Json &written, std::initializer_list<const char *> fields);

} // namespace product::wire
