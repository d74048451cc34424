#pragma once

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The calendar dialog: the days from `first` to `last` selectable, `initial`
// chosen. A double click or the confirm button (`confirmText`, "common.apply"
// when empty) gives the day; none when it is cancelled or dismissed.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QDate first,
                                                 QDate last, QDate initial,
                                                 QString confirmText = {});
