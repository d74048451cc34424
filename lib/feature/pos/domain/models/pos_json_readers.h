#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The reading rules shared by the POS record readers. Numbers are read loosely; a text field
// holding another JSON type throws JsonReadError, which fails the whole read.
namespace pos {

// The member, or a null value when `object` has no such key (or is not an object).
const Json &member(const Json &object, const char *key);
// The member, or the second one when the first is absent or null.
const Json &memberOr(const Json &object, const char *key, const char *fallbackKey);

// Absent or null gives 0; numbers as they are; text parsed as a real (0 when unparsable).
double parseDouble(const Json &value);
// Absent or null gives 0; integers as they are; reals truncated towards zero; text parsed as an
// integer only ("12.5" gives 0). Values beyond the 64-bit range saturate.
qint64 parseInt(const Json &value);

// Text or none for absent and null; any other JSON type throws.
std::optional<QString> readText(const Json &value, const char *key);
// Any JSON value as text: a text as it is, anything else in its JSON form (null is "null").
QString anyText(const Json &value);

// "_id", else "id"; empty when both are absent.
QString readId(const Json &object);

// A date of the API in local time; anything unreadable, an out-of-range epoch included, gives none.
std::optional<QDateTime> readDate(const Json &value);

} // namespace pos
