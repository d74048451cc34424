#pragma once

// The pieces the category records' text forms and hashes are made of, shared by the domain and
// the list state so that every record renders and hashes alike.

#include "core/enums/shared_enums.h"
#include "core/utils/date_helpers.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace category::text_form {

inline QString shown(const QString &text) { return text; }
inline QString shown(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString shown(int number) { return QString::number(number); }
inline QString shown(double number) { return QString::number(number, 'g', 15); }
inline QString shown(const QDateTime &time) { return toApiUtcString(time); }

template <DescribedEnum E>
QString shown(E value) {
    return ::toString(value);
}

template <class T>
QString shown(const std::optional<T> &value) {
    return value ? shown(*value) : QStringLiteral("null");
}

inline QString shown(const QStringList &texts) { return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']'); }

// A list of records through their own text form.
template <class T, class F>
QString shownList(const QList<T> &items, F &&render) {
    QStringList parts;
    parts.reserve(items.size());
    for (const auto &item : items) parts << render(item);
    return shown(parts);
}

// "Name(field: value, ...)" from the fields already rendered as "field: value".
inline QString record(const QString &name, const QStringList &fields) {
    return name + QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Hash parts: an absent value hashes apart from every present one.
template <class T>
std::size_t hashed(const T &value) {
    if constexpr (std::is_enum_v<T>) return ::qHash(static_cast<int>(value));
    else if constexpr (std::is_same_v<T, bool>) return value ? 2 : 1;
    else return ::qHash(value);
}

template <class T>
std::size_t hashed(const std::optional<T> &value) {
    return value ? hashed(*value) * 31 + 7 : 0;
}

inline std::size_t hashed(const QStringList &texts) { return qHashRange(texts.begin(), texts.end()); }

// Record kinds, hashed together with the fields so that two kinds with equal fields differ.
enum class Kind {
    categoryModel = 1,
    createRequest,
    updateRequest,
    listQuery,
    fetchCategories,
    createCategory,
    updateCategory,
    categoryState
};

} // namespace category::text_form
