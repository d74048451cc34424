#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <QLocale>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

constexpr qint64 kMsPerDay = 86'400'000;
constexpr qint64 kEpochJulianDay = 2'440'588;  // 1970-01-01

// Every instant becomes local time here and only here, in one conversion.
QDateTime localFromUtcMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }

QDateTime fromEpochMs(qint64 ms) {
    if (ms > kMaxEpochMs || ms < -kMaxEpochMs)
        throw std::range_error("epoch milliseconds out of range: " + std::to_string(ms));
    return localFromUtcMs(ms);
}

// Qt's calendar has no year 0 (year -1 is 1 BC); ISO-8601 counts 1 BC as year 0.
int qtYearFromIso(int isoYear) { return isoYear <= 0 ? isoYear - 1 : isoYear; }
int isoYearFromQt(int qtYear) { return qtYear < 0 ? qtYear + 1 : qtYear; }

// Reads the text left to right. Every part has a fixed width and starts with its own marks, so a
// part that begins and then breaks makes the whole text unreadable; no other reading exists.
class IsoReader {
public:
    explicit IsoReader(QStringView text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }
    bool next(char c) const { return !atEnd() && text_[at_] == QLatin1Char(c); }
    bool nextDigit() const { return !atEnd() && isDigit(text_[at_]); }
    bool take(char c) {
        if (!next(c)) return false;
        ++at_;
        return true;
    }
    // A leading "+" or "-" as 1 or -1, or none.
    std::optional<int> sign() {
        if (take('+')) return 1;
        if (take('-')) return -1;
        return std::nullopt;
    }
    // Exactly `count` ASCII digits (a digit of another script is no digit of the API's dates).
    std::optional<int> digits(int count) {
        if (text_.size() - at_ < count) return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = text_[at_ + i];
            if (!isDigit(c)) return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        at_ += count;
        return value;
    }
    // Whether a further two-digit part follows, with or without its ":".
    bool continues() const { return next(':') || nextDigit(); }
    // That part; false when it breaks.
    bool part(int &into) {
        take(':');
        const auto value = digits(2);
        if (value) into = *value;
        return value.has_value();
    }
    // One or more digits read as milliseconds: the first three, padded; finer ones dropped.
    std::optional<int> fraction() {
        if (!nextDigit()) return std::nullopt;
        int value = 0, read = 0;
        for (; nextDigit(); ++at_, ++read)
            if (read < 3) value = value * 10 + (text_[at_].unicode() - u'0');
        for (; read < 3; ++read) value *= 10;
        return value;
    }

private:
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    QStringView text_;
    qsizetype at_ = 0;
};

// "[+-]YYYYYY" or "YYYY", "-"? month, "-"? day, then optionally "T" or a blank, the hour,
// [":"? minute [":"? second [("." or ",") digits]]] and a zone: " "? and "Z", or " "? a sign,
// hours and [":"? minutes]. The UTC instant in milliseconds.
std::optional<qint64> readIsoText(QStringView text) {
    IsoReader in(text);
    const auto yearSign = in.sign();
    auto year = in.digits(yearSign ? 6 : 4);
    if (!year) return std::nullopt;
    if (yearSign) *year *= *yearSign;
    in.take('-');
    const auto month = in.digits(2);
    if (!month) return std::nullopt;
    in.take('-');
    const auto day = in.digits(2);
    if (!day) return std::nullopt;

    int hour = 0, minute = 0, second = 0, ms = 0, offsetSeconds = 0;
    if (in.take('T') || in.take(' ')) {
        const auto h = in.digits(2);
        if (!h) return std::nullopt;
        hour = *h;
        if (in.continues()) {
            if (!in.part(minute)) return std::nullopt;
            if (in.continues()) {
                if (!in.part(second)) return std::nullopt;
                if (in.take('.') || in.take(',')) {
                    const auto f = in.fraction();
                    if (!f) return std::nullopt;
                    ms = *f;
                }
            }
        }
        const bool spaced = in.take(' ');
        const bool zulu = in.take('Z') || in.take('z');
        const auto sign = zulu ? std::nullopt : in.sign();
        if (spaced && !zulu && !sign) return std::nullopt;
        if (sign) {
            const auto hours = in.digits(2);
            int minutes = 0;
            if (!hours || (in.continues() && !in.part(minutes))) return std::nullopt;
            if (*hours > 23 || minutes > 59) return std::nullopt;
            offsetSeconds = *sign * (*hours * 3600 + minutes * 60);
        }
    }
    if (!in.atEnd()) return std::nullopt;

    const QDate date(qtYearFromIso(*year), *month, *day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const qint64 dayMs = ((hour * 60LL + minute) * 60 + second - offsetSeconds) * 1000 + ms;
    return (date.toJulianDay() - kEpochJulianDay) * kMsPerDay + dayMs;
}

} // namespace

std::optional<QDateTime> parseApiDateTime(const Json &value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto raw = value.get<std::uint64_t>();
            if (raw > static_cast<std::uint64_t>(kMaxEpochMs))
                throw std::range_error("epoch milliseconds out of range: " + std::to_string(raw));
            return fromEpochMs(static_cast<qint64>(raw));
        }
        return fromEpochMs(value.get<std::int64_t>());
    }
    if (value.is_string()) {
        const QString text = json::qstr(value.get_ref<const std::string &>()).trimmed();
        if (text.isEmpty()) return std::nullopt;
        const auto ms = readIsoText(text);
        if (!ms) return std::nullopt;
        return localFromUtcMs(*ms);
    }
    return std::nullopt;
}

std::optional<QDateTime> parseApiDateTime(const QDateTime &value) {
    if (!value.isValid()) return std::nullopt;
    return value.toLocalTime();
}

QString toApiUtcString(const QDateTime &value) {
    if (!value.isValid()) return {};
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    const int year = isoYearFromQt(date.year());
    const QString yearText = (year >= 0 && year <= 9999)
                                 ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
                                 : (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                                       QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    return yearText + date.toString(QStringLiteral("-MM-dd")) + QLatin1Char('T') +
           time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString toStandardDateTime(const QDateTime &value, const QString &languageCode) {
    if (!value.isValid()) return {};
    return QLocale(languageCode).toString(value.toLocalTime(), QStringLiteral("MMM dd, yyyy · HH:mm"));
}

QString currentTzOffset() { return formatTzOffset(QDateTime::currentDateTime().offsetFromUtc()); }

QString formatTzOffset(int offsetSeconds) {
    const int minutesTotal = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutesTotal / 60, 2, 10, QLatin1Char('0'))
        .arg(minutesTotal % 60, 2, 10, QLatin1Char('0'));
}
