#pragma once

#include "shared/date_range.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace reports {

// The period choices of the month-based report tabs: month keys ("2025-03") and "custom".
inline const QString kCustomPeriodKey = QStringLiteral("custom");

// The local day the report tabs count their months from; tests pin it.
QDate reportToday();
// Pins reportToday() for tests; an invalid date hands it back to the machine's clock.
void setReportTodayForTesting(QDate day);

// "yyyy-MM" of the day's month.
QString monthKey(QDate day);
// The months of today's year from January up to today's month, then "custom".
QStringList monthPeriodKeys(QDate today);
// First to last day of a "yyyy-MM" key; none for any other text.
std::optional<DateRange> rangeForMonthKey(const QString &key);
// The custom range for "custom" when one is picked, else the key's month, else today's month.
DateRange effectiveRange(const QString &periodKey, const std::optional<DateRange> &custom, QDate today);
// "MMMM yyyy" in the interface language for a month key, the custom label for "custom", any
// other key as it stands.
QString periodLabel(const QString &key);
// A day as the filters send it: yyyy-MM-dd.
QString filterDay(QDate day);
// "dd MMM yyyy – dd MMM yyyy" in the interface language.
QString rangeLongText(const DateRange &range);
// The picker's bounds for every report tab: 1 January 2020 to today.
inline QDate reportPickerFirstDay() { return QDate(2020, 1, 1); }

} // namespace reports
