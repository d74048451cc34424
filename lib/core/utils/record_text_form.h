#pragma once

// Text forms and hashes of records, states and events, built field by field so that every
// feature's records render and hash alike: "Type(field: value, ...)".

#include "core/enums/shared_enums.h"
#include "core/utils/json_value.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <type_traits>

namespace record_text {

// A raw JSON value as JSON writes it (texts unquoted); its hash ignores the integer/decimal kind,
// as equality does.
QString rawText(const JsonValue &value);
std::size_t rawHash(const JsonValue &value);
// 2 as "2.0", 2.5 as "2.5".
QString decimalText(double value);

template <class T>
concept HasTextForm = !std::is_enum_v<T> && requires(const T &value) {
    { toString(value) } -> std::same_as<QString>;
};

// Texts as they are, none as null, enumerations as "Enum.value", lists in brackets, records by
// their own text form (a toString found beside the type).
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
    static QString text(double value) { return decimalText(value); }
    static QString text(const JsonValue &value) { return rawText(value); }
    static QString text(const QStringList &values) { return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']'); }
    template <DescribedEnum E>
    static QString text(E value) {
        return ::toString(value);
    }
    template <class T>
        requires HasTextForm<T>
    static QString text(const T &value) {
        return toString(value);
    }
    template <class T>
    static QString text(const QList<T> &values) {
        QStringList parts;
        for (const auto &value : values) parts << text(value);
        return text(parts);
    }
    template <class T>
    static QString text(const std::optional<T> &value) {
        return value ? text(*value) : QStringLiteral("null");
    }

private:
    QString type_;
    QStringList parts_;
};

// Folds values into one hash in the order given, after the record's kind (any enumeration value
// of the feature), so that two kinds with equal fields hash apart; an absent value folds apart
// from every present one.
class Hash {
public:
    template <class Kind>
        requires std::is_enum_v<Kind>
    Hash(std::size_t seed, Kind kind) : value_(seed) {
        fold(std::size_t(kind));
    }

    template <class T>
    Hash &operator<<(const T &value) {
        fold(partOf(value));
        return *this;
    }
    std::size_t value() const { return value_; }

private:
    void fold(std::size_t part) { value_ ^= part + 0x9e3779b97f4a7c15ULL + (value_ << 6) + (value_ >> 2); }

    static std::size_t partOf(const JsonValue &value) { return rawHash(value); }
    template <class T>
    static std::size_t partOf(const QList<T> &values) {
        std::size_t h = values.size();
        for (const auto &value : values) h = h * 31 + partOf(value);
        return h;
    }
    template <class T>
    static std::size_t partOf(const std::optional<T> &value) {
        return value ? partOf(*value) * 31 + 7 : 0;
    }
    template <class T>
    static std::size_t partOf(const T &value) {
        if constexpr (std::is_enum_v<T>) return ::qHash(int(value));
        else if constexpr (std::is_same_v<T, bool>) return value ? 2 : 1;
        else if constexpr (std::is_arithmetic_v<T>) return ::qHash(value);
        else return qHash(value);  // found beside the type
    }

    std::size_t value_;
};

} // namespace record_text
