#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

// Keeps key order and the integer/decimal kind of numbers, like the client does.
using Json = nlohmann::ordered_json;

inline std::string str(const QString &text) { return text.toStdString(); }
inline QString qstr(const std::string &text) { return QString::fromStdString(text); }

// The text under `key`, or the empty text when it is missing or not a text.
inline QString textOf(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
}

inline bool boolOf(const Json &object, const char *key) {
    if (!object.is_object()) return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

inline Json textOrNull(const QString &text) { return text.isEmpty() ? Json(nullptr) : Json(str(text)); }

} // namespace standin
