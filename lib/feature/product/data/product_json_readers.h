#pragma once

#include "core/utils/json.h"
#include "core/utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// Strict readers and writers the product records share, beyond those of core/utils/json.h, and
// the key tables that bind a record's fields to the keys of its JSON object.
namespace product::wire {

// The value under `key`; null when it is missing or JSON null.
const Json *find(const Json &object, const char *key);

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
std::optional<JsonValue> optObject(const Json *value, const char *key);
// ISO-8601 text. Numbers (epoch values) and text that does not parse throw: a product answer
// carries its dates as text only.
std::optional<QDateTime> optDateTime(const Json *value, const char *key);

// The rule a table applies to a field follows from its type: plain text and numbers are
// required, optional ones may be missing or null.
inline void read(const Json *value, const char *key, QString &out) { out = requireText(value, key); }
inline void read(const Json *value, const char *key, double &out) { out = requireNumber(value, key); }
inline void read(const Json *value, const char *key, std::optional<QString> &out) { out = optText(value, key); }
inline void read(const Json *value, const char *key, std::optional<double> &out) { out = optNumber(value, key); }
inline void read(const Json *value, const char *key, std::optional<bool> &out) { out = optFlag(value, key); }
inline void read(const Json *value, const char *key, std::optional<QStringList> &out) { out = optTextList(value, key); }
inline void read(const Json *value, const char *key, std::optional<JsonValue> &out) { out = optObject(value, key); }
inline void read(const Json *value, const char *key, std::optional<QDateTime> &out) { out = optDateTime(value, key); }

// Writers: absent values become JSON null; dates UTC ISO-8601 text with milliseconds and "Z".
Json write(const QString &v);
Json write(double v);
Json write(bool v);
Json write(const std::optional<QString> &v);
Json write(const std::optional<double> &v);
Json write(const std::optional<bool> &v);
Json write(const std::optional<qint64> &v);
Json write(const std::optional<QStringList> &v);
Json write(const std::optional<JsonValue> &v);
Json write(const std::optional<QDateTime> &v);

// The standard text of a value: a string as it is, 42 as "42", true as "true", a list or an
// object as JSON text; none for null.
std::optional<QString> textForm(const Json &value);

[[noreturn]] void missing(const char *key);
[[noreturn]] void notAnObjectElement(const char *key, const Json &element);
[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value);
// Throws JsonReadError naming `what` unless `json` is an object.
void requireObject(const Json &json, const char *what);

// One key of a record's JSON object and the field of R it holds.
template <class R>
struct Field {
    const char *key;
    const char *name;  // the field's name, for diagnostics
    // `value` is the one under `key` (null: missing or JSON null); `object` the whole object.
    void (*read)(const Json *value, const char *key, const Json &object, R &record);
    Json (*write)(const R &record);  // null: the key is read but never written
};

template <class T>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Record = C;
    using Type = T;
};

// A field read and written by the rule of its type.
template <auto M, class R = typename MemberOf<decltype(M)>::Record>
constexpr Field<R> field(const char *key, const char *name) {
    return {key, name, [](const Json *value, const char *k, const Json &, R &r) { read(value, k, r.*M); },
            [](const R &r) { return write(r.*M); }};
}

// A plain flag or number that keeps the record's default when missing or null.
template <auto M, class R = typename MemberOf<decltype(M)>::Record>
constexpr Field<R> orDefault(const char *key, const char *name) {
    return {key, name,
            [](const Json *value, const char *k, const Json &, R &r) {
                std::optional<typename MemberOf<decltype(M)>::Type> read_;
                read(value, k, read_);
                if (read_) r.*M = *read_;
            },
            [](const R &r) { return write(r.*M); }};
}

// Each key of `fields` in order, its value looked up in `object` (which must be an object).
// Called with the record type named: readFields<CategoryEmbed>(json, kCategoryFields, model).
template <class R>
void readFields(const Json &object, std::span<const Field<R>> fields, R &record);
// Every written key of `fields` in order.
template <class R>
Json writeFields(const R &record, std::span<const Field<R>> fields);
// "Name(field: value, ...)" over the written keys, every value as compact JSON.
template <class R>
QString describe(const char *className, const R &record, std::span<const Field<R>> fields);

} // namespace product::wire
