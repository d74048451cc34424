#pragma once

// Text forms and hashes of the brand records, built field by field so that every record of the
// feature renders and hashes alike.

#include "core/enums/shared_enums.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace brand::text_form {

// "Type(field: value, field: value)": texts as they are, absent values as null, enumerations as
// "Enum.value", lists in brackets.
class Fields {
public:
    explicit Fields(QString type) : type_(std::move(type)) {}

    template <class T>
    Fields &add(const char *name, const T &value) {
        parts_ << QLatin1String(name) + QStringLiteral(": ") + text(value);
        return *this;
    }
    QString str() const { return type_ + QLatin1Char('(') + parts_.join(QStringLiteral(", ")) + QLatin1Char(')'); }

    static QString text(const QString &value) { return value; }
    static QString text(int value) { return QString::number(value); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString text(const QStringList &values) { return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']'); }
    template <DescribedEnum E>
    static QString text(E value) {
        return ::toString(value);
    }
    template <class T>
    static QString text(const std::optional<T> &value) {
        return value ? text(*value) : QStringLiteral("null");
    }

private:
    QString type_;
    QStringList parts_;
};

// Record kinds, mixed into the hash so that two kinds with equal fields hash apart.
enum class Kind { brand = 1, createPayload, updatePayload, listQuery, fetchBrands, createBrand, updateBrand, brandState };

// Folds values into one hash in the order given; an absent value folds apart from every present one.
class Hash {
public:
    Hash(std::size_t seed, Kind kind) : value_(seed) { fold(std::size_t(kind)); }

    template <class T>
    Hash &operator<<(const T &value) {
        fold(partOf(value));
        return *this;
    }
    std::size_t value() const { return value_; }

private:
    void fold(std::size_t part) { value_ ^= part + 0x9e3779b97f4a7c15ULL + (value_ << 6) + (value_ >> 2); }

    static std::size_t partOf(const QStringList &values) { return qHashRange(values.begin(), values.end()); }
    template <class T>
    static std::size_t partOf(const std::optional<T> &value) {
        return value ? partOf(*value) * 31 + 7 : 0;
    }
    template <class T>
    static std::size_t partOf(const T &value) {
        if constexpr (std::is_enum_v<T>) return ::qHash(int(value));
        else if constexpr (std::is_same_v<T, bool>) return value ? 2 : 1;
        else return ::qHash(value);
    }

    std::size_t value_;
};

} // namespace brand::text_form
