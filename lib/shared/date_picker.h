#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The calendar dialog: the days from `first` to `last` selectable, `initial`
// chosen. A double click or the confirm button (`confirmText`, "common.apply"
// when empty) gives the day; none when it is cancelled or dismissed.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QDate first,
                                                 QDate last, QDate initial,
                                                 QString confirmText = {});

// The time dialog beside it: hours 0 to 23 and minutes 0 to 59 on a 24-hour
// clock, starting at `initial`'s hour and minute. The confirm button
// (`confirmText`, "common.apply" when empty) gives the time with seconds 0;
// none when it is cancelled or dismissed.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context,
                                                 QTime initial,
                                                 QString confirmText = {});
