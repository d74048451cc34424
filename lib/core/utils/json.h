#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// Forward declarations only: files that touch a value include <nlohmann/json.hpp> themselves.
// Keeps key order and the integer/decimal kind of numbers through a round trip.
using Json = nlohmann::ordered_json;

namespace json {

inline std::string str(const QString &text) { return text.toStdString(); }
inline QString qstr(const std::string &text) { return QString::fromStdString(text); }

// Parses JSON text; throws JsonReadError on malformed input.
Json parse(const QByteArray &text);
// Parses JSON text; gives nullopt on malformed input.
std::optional<Json> tryParse(const QByteArray &text);
QByteArray dump(const Json &value);

// Strict readers: a missing key, null or a value of another type throws JsonReadError naming the key.
QString requireString(const Json &object, const char *key);
bool requireBool(const Json &object, const char *key);
const Json &requireObject(const Json &object, const char *key);
const Json &requireArray(const Json &object, const char *key);

// Strict optional readers: missing or null gives nullopt; present, the type must match.
std::optional<QString> optString(const Json &object, const char *key);
std::optional<bool> optBool(const Json &object, const char *key);
std::optional<double> optNumber(const Json &object, const char *key);
std::optional<qint64> optInteger(const Json &object, const char *key);
const Json *optArray(const Json &object, const char *key);

// Tolerant readers: wrong or missing values give the fallback; numbers and numeric texts interconvert.
QString string(const Json &object, const char *key, const QString &fallback = {});
double number(const Json &object, const char *key, double fallback = 0.0);
qint64 integer(const Json &object, const char *key, qint64 fallback = 0);
bool boolean(const Json &object, const char *key, bool fallback = false);
// Text of any scalar: a string as is, numbers and booleans printed; null and containers give nullopt.
std::optional<QString> scalarText(const Json &value);

bool has(const Json &object, const char *key);
bool hasValue(const Json &object, const char *key);

// JSON null for nullopt, else the text.
Json orNull(const std::optional<QString> &text);

} // namespace json
