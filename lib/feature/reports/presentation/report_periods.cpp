/*
 * Turns the period choices of the month-based report tabs into date ranges and display text. A
 * period travels as a string key, either a year and month or the custom key; effectiveRange()
 * resolves it to a first and last day, and periodLabel() to words in the interface language. Keys
 * and filter days use digit-only patterns, so they do not change with that language.
 */
#include "feature/reports/presentation/report_periods.h"

#include "core/i18n/i18n.h"

#include <QLocale>

namespace reports {

namespace report_periods_detail {

// The static starts as a null QDate, which is invalid, so reportToday() reads the system clock
// until a valid day is stored through this reference.
QDate &pinnedToday() {
    static QDate day;
    return day;
}

QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

// Stepping to the first of the next month and back one day finds the month's length: for February
// 2024 that is 1 March minus one day, 29 February.
DateRange monthRange(int year, int month) {
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

} // namespace report_periods_detail

QDate reportToday() {
    const QDate pinned = report_periods_detail::pinnedToday();
    return pinned.isValid() ? pinned : QDate::currentDate();
}

void setReportTodayForTesting(QDate day) { report_periods_detail::pinnedToday() = day; }

QString monthKey(QDate day) { return day.toString(QStringLiteral("yyyy-MM")); }

QStringList monthPeriodKeys(QDate today) {
    QStringList keys;
    for (int month = 1; month <= today.month(); ++month) keys << monthKey(QDate(today.year(), month, 1));
    keys << kCustomPeriodKey;
    return keys;
}

std::optional<DateRange> rangeForMonthKey(const QString &key) {
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() != 2) return std::nullopt;
    bool yearOk = false;
    bool monthOk = false;
    const int year = parts[0].toInt(&yearOk);
    const int month = parts[1].toInt(&monthOk);
    // Year 0 does not exist for QDate, so "0000-05" passes the number and month checks but is
    // still turned down here.
    if (!yearOk || !monthOk || month < 1 || month > 12 || !QDate(year, month, 1).isValid()) return std::nullopt;
    return report_periods_detail::monthRange(year, month);
}

DateRange effectiveRange(const QString &periodKey, const std::optional<DateRange> &custom, QDate today) {
    // The custom key without a picked range falls through: "custom" has no dash, so
    // rangeForMonthKey() finds one part instead of two, and today's month is used.
    if (periodKey == kCustomPeriodKey && custom) return *custom;
    if (auto month = rangeForMonthKey(periodKey)) return *month;
    return report_periods_detail::monthRange(today.year(), today.month());
}

QString periodLabel(const QString &key) {
    if (key == kCustomPeriodKey) return i18n(QStringLiteral("reports.sales.custom_range"));
    const auto month = rangeForMonthKey(key);
    if (!month) return key;
    return report_periods_detail::interfaceLocale().toString(month->first, QStringLiteral("MMMM yyyy"));
}

QString filterDay(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

QString rangeLongText(const DateRange &range) {
    const QLocale locale = report_periods_detail::interfaceLocale();
    return locale.toString(range.first, QStringLiteral("dd MMM yyyy")) + QStringLiteral(" \u2013 ") +
           locale.toString(range.last, QStringLiteral("dd MMM yyyy"));
}

} // namespace reports
