#pragma once

// How the banner records print and hash, shared by the records and the state.

#include "core/enums/shared_enums.h"
#include "core/utils/date_helpers.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

namespace banner::text_form {

inline QString printed(const QString &text) { return text; }
inline QString printed(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString printed(int number) { return QString::number(number); }
inline QString printed(const QDateTime &time) { return toApiUtcString(time); }
template <DescribedEnum E>
QString printed(E value) {
    return ::toString(value);
}
template <class T>
QString printed(const std::optional<T> &value) {
    return value ? printed(*value) : QStringLiteral("null");
}

// Collects "name: value" pairs into "Type(name: value, ...)".
class Printer {
public:
    explicit Printer(QString type) : type_(std::move(type)) {}
    template <class T>
    Printer &operator()(const char *name, const T &value) {
        parts_ << QLatin1String(name) + QStringLiteral(": ") + printed(value);
        return *this;
    }
    QString text() const { return type_ + QLatin1Char('(') + parts_.join(QStringLiteral(", ")) + QLatin1Char(')'); }

private:
    QString type_;
    QStringList parts_;
};

// Hash parts: an absent value hashes apart from every present one.
inline std::size_t hashPart(const QString &text) { return ::qHash(text); }
inline std::size_t hashPart(int number) { return ::qHash(number); }
inline std::size_t hashPart(bool flag) { return flag ? 2 : 1; }
inline std::size_t hashPart(const QDateTime &time) { return ::qHash(time); }
template <DescribedEnum E>
std::size_t hashPart(E value) {
    return ::qHash(enumIndex(value)) + 3;
}
template <class T>
std::size_t hashPart(const std::optional<T> &value) {
    return value ? hashPart(*value) * 31 + 7 : 0;
}

// Kinds hashed with the fields, so that two kinds with equal fields differ.
enum class Kind { bannerModel = 11, bannerState };

} // namespace banner::text_form
