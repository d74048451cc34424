/*
 * Reads typed fields out of JSON objects, with `present` as the shared first step that treats a
 * missing key and null alike. Each reader then returns its default or checks the kind before
 * converting, and a mismatch ends in `wrongKind`, which throws. Pointers and references returned
 * here lead into the caller's JSON, which must stay alive and unchanged while they are used.
 */
#include "core/utils/wire_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace wire_json {

// Does not return, so callers can go on as if the kind were right. A bad "price" gives "price must
// be a number".
void wrongKind(const char *key, const char *expected) {
    throw JsonReadError(QStringLiteral("%1 must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

const Json &objectOf(const Json &json, const char *what) {
    if (!json.is_object()) wrongKind(what, "an object");
    return json;
}

const Json *present(const Json &object, const char *key) {
    // Looking up a key in a value that is not an object finds nothing, so it reads as absent
    // instead of failing; `objectOf` is the check for that.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

double decimal(const Json &object, const char *key) { return optDecimal(object, key).value_or(0.0); }

std::optional<double> optDecimal(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    // Integers count as numbers too, so 5 reads as 5.0.
    if (!value->is_number()) wrongKind(key, "a number");
    return value->get<double>();
}

int whole(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return 0;
    if (!value->is_number()) wrongKind(key, "a number");
    // Cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (value->is_number_float()) return int(std::trunc(value->get<double>()));
    return int(value->get<qint64>());
}

bool flag(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (!value) return false;
    if (!value->is_boolean()) wrongKind(key, "true or false");
    return value->get<bool>();
}

QString text(const Json &object, const char *key, const QString &fallback) {
    const Json *value = present(object, key);
    if (!value) return fallback;
    if (!value->is_string()) wrongKind(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optText(const Json &object, const char *key) {
    // Tested first so that absence stays apart from an empty text, which comes back as a value.
    if (!present(object, key)) return std::nullopt;
    return text(object, key);
}

const Json *nested(const Json &object, const char *key) {
    const Json *value = present(object, key);
    if (value && !value->is_object()) wrongKind(key, "an object");
    return value;
}

QList<const Json *> objectsOf(const Json &object, const char *key) {
    QList<const Json *> out;
    const Json *value = present(object, key);
    if (!value) return out;
    if (!value->is_array()) wrongKind(key, "a list");
    out.reserve(qsizetype(value->size()));
    // Iterates by reference because the addresses are kept; those of copies would dangle. One
    // element that is not an object, null included, fails the whole list.
    for (const auto &item : *value) {
        if (!item.is_object()) wrongKind(key, "a list of objects");
        out.append(&item);
    }
    return out;
}

} // namespace wire_json
