#pragma once

#include "shared/date_range.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The date range dialog: a calendar of the days from `firstDay` to `lastDay` (both selectable,
// none outside), `current` chosen when it lies within them; a click starts a range and a second
// click on a later or the same day ends it. Gives the confirmed range, none when cancelled.
QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget *context, QString title, QDate firstDay, QDate lastDay,
                                                    std::optional<DateRange> current);

// The range as the picker and its callers show it: "MMM d – MMM d" in the interface language.
QString dateRangeShortText(const DateRange &range);
