#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

// The reading rules shared by the POS record readers. Numbers are read loosely; a text field
// holding another JSON type throws JsonReadError, which fails the whole read.
namespace pos {

// The member, or a null value when `object` has no such key (or is not an object).
const Json &member(const Json &object, const char *key);
// The member, or the second one when the first is absent or null.
const Json &memberOr(const Json &object, const char *key, const char *fallbackKey);

// A number as it is, text parsed as a real; none for unparsable text and any other value.
std::optional<double> parseAmount(const Json &value);
// parseAmount, 0 when it gives none.
double parseDouble(const Json &value);
// Absent or null gives 0; integers as they are; reals truncated towards zero; text parsed as an
// integer only ("12.5" gives 0). Values beyond the 64-bit range saturate.
qint64 parseInt(const Json &value);

// Text or none for absent and null; any other JSON type throws.
std::optional<QString> readText(const Json &value, const char *key);
// readText of the member `key` of `object`.
std::optional<QString> memberText(const Json &object, const char *key);
// Any JSON value as text: a text as it is, anything else in its JSON form (null is "null").
QString anyText(const Json &value);

// "_id", else "id"; empty when both are absent.
QString readId(const Json &object);

// A date of the API in local time; anything unreadable, an out-of-range epoch included, gives none.
std::optional<QDateTime> readDate(const Json &value);

// Visits the entries of a JSON array that are objects, in order; nothing for any other value.
void forEachObject(const Json &list, const std::function<void(const Json &)> &visit);

// Fields that share one reading rule, as {key, &Record::member} rows, so one loop reads them all.
template <class Record>
struct TextField {
    const char *key;
    std::optional<QString> Record::*member;
};
template <class Record>
struct DateField {
    const char *key;
    std::optional<QDateTime> Record::*member;
};
template <class Record, class Target, std::size_t N>
void readFields(const Json &object, Target &target, const TextField<Record> (&rows)[N]) {
    for (const auto &row : rows) target.*row.member = memberText(object, row.key);
}
template <class Record, class Target, std::size_t N>
void readFields(const Json &object, Target &target, const DateField<Record> (&rows)[N]) {
    for (const auto &row : rows) target.*row.member = readDate(member(object, row.key));
}

// The object entries of a JSON array, each read by `read`; others are skipped.
template <class T>
QList<T> readObjects(const Json &list, T (*read)(const Json &)) {
    QList<T> out;
    forEachObject(list, [&](const Json &entry) { out.append(read(entry)); });
    return out;
}

} // namespace pos
