#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

#include <QLocale>
#include <QRegularExpression>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

QDateTime fromEpochMs(qint64 ms) {
    if (ms > kMaxEpochMs || ms < -kMaxEpochMs)
        throw std::range_error("epoch milliseconds out of range: " + std::to_string(ms));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

// Qt's calendar has no year 0 (year -1 is 1 BC); ISO-8601 counts 1 BC as year 0.
int qtYearFromIso(int isoYear) { return isoYear <= 0 ? isoYear - 1 : isoYear; }
int isoYearFromQt(int qtYear) { return qtYear < 0 ? qtYear + 1 : qtYear; }

std::optional<QDateTime> parseIsoText(const QString &text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(([+-]\d{6}|\d{4})-?(\d\d)-?(\d\d))"
        R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"((?: ?([zZ])| ?([+-])(\d\d)(?::?(\d\d))?)?)?)")));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto number = [&](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };

    const QDate date(qtYearFromIso(m.captured(1).toInt()), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    // Only milliseconds fit a QDateTime; finer digits are dropped.
    const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

    int offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = number(10), minutes = number(11);
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime utc = QDateTime(date, QTime(hour, minute, second, ms), Qt::UTC).addSecs(-offsetSeconds);
    if (!utc.isValid()) return std::nullopt;
    return utc.toLocalTime();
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
        const QString text = json::qstr(value.get<std::string>()).trimmed();
        if (text.isEmpty()) return std::nullopt;
        return parseIsoText(text);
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
