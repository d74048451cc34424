#include "shared/date_picker.h"

#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QDate first,
                                                 QDate last, QDate initial,
                                                 QString confirmText) {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("datePicker"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 12);
  auto *calendar = new QCalendarWidget(content);
  calendar->setObjectName(QStringLiteral("datePickerCalendar"));
  calendar->setDateRange(first, last);
  calendar->setSelectedDate(initial);
  calendar->setGridVisible(false);
  column->addWidget(calendar);
  auto *actions = new QHBoxLayout;
  actions->addStretch(1);
  auto *cancel =
      new QPushButton(i18n(QStringLiteral("common.cancel")), content);
  cancel->setObjectName(QStringLiteral("datePickerCancel"));
  cancel->setFlat(true);
  auto *confirm = new QPushButton(confirmText.isEmpty()
                                      ? i18n(QStringLiteral("common.apply"))
                                      : confirmText,
                                  content);
  confirm->setObjectName(QStringLiteral("datePickerConfirm"));
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  column->addLayout(actions);

  QPointer<ModalSheet> sheet = ModalSheet::show(
      context, content, {.kind = ModalSheet::Kind::dialog, .maxWidth = 420});
  QObject::connect(cancel, &QPushButton::clicked, content, [sheet] {
    if (sheet)
      sheet->closeWith();
  });
  QObject::connect(confirm, &QPushButton::clicked, content, [sheet, calendar] {
    if (sheet)
      sheet->closeWith(calendar->selectedDate());
  });
  QObject::connect(calendar, &QCalendarWidget::activated, content,
                   [sheet](QDate day) {
                     if (sheet)
                       sheet->closeWith(day);
                   });
  auto waiting = sheet->result();
  const QVariant answer = co_await std::move(waiting);
  if (!answer.isValid())
    co_return std::nullopt;
  co_return answer.toDate();
}

namespace date_picker_detail {

// A two-digit field that wraps around: 23 steps up to 00.
class ClockSpinBox final : public QSpinBox {
public:
  ClockSpinBox(int maximum, int value, const QString &name, QWidget *parent)
      : QSpinBox(parent) {
    setObjectName(name);
    setRange(0, maximum);
    setWrapping(true);
    setValue(value);
    setAlignment(Qt::AlignCenter);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setMinimumSize(96, 56);
    setStyleSheet(QStringLiteral("font-size: 28px;"));
  }

protected:
  QString textFromValue(int value) const override {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
  }
};

} // namespace date_picker_detail

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context,
                                                 QTime initial,
                                                 QString confirmText) {
  const QTime start = initial.isValid() ? initial : QTime(0, 0);
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("timePicker"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 12);
  column->setSpacing(16);
  auto *clock = new QHBoxLayout;
  clock->addStretch(1);
  auto *hours = new date_picker_detail::ClockSpinBox(
      23, start.hour(), QStringLiteral("timePickerHour"), content);
  auto *colon = new QLabel(QStringLiteral(":"), content);
  colon->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 600;"));
  auto *minutes = new date_picker_detail::ClockSpinBox(
      59, start.minute(), QStringLiteral("timePickerMinute"), content);
  clock->addWidget(hours);
  clock->addWidget(colon);
  clock->addWidget(minutes);
  clock->addStretch(1);
  column->addLayout(clock);
  auto *actions = new QHBoxLayout;
  actions->addStretch(1);
  auto *cancel =
      new QPushButton(i18n(QStringLiteral("common.cancel")), content);
  cancel->setObjectName(QStringLiteral("timePickerCancel"));
  cancel->setFlat(true);
  auto *confirm = new QPushButton(confirmText.isEmpty()
                                      ? i18n(QStringLiteral("common.apply"))
                                      : confirmText,
                                  content);
  confirm->setObjectName(QStringLiteral("timePickerConfirm"));
  confirm->setDefault(true);
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  column->addLayout(actions);

  QPointer<ModalSheet> sheet = ModalSheet::show(
      context, content, {.kind = ModalSheet::Kind::dialog, .maxWidth = 360});
  QObject::connect(cancel, &QPushButton::clicked, content, [sheet] {
    if (sheet)
      sheet->closeWith();
  });
  QObject::connect(confirm, &QPushButton::clicked, content,
                   [sheet, hours, minutes] {
                     if (sheet)
                       sheet->closeWith(QTime(hours->value(), minutes->value()));
                   });
  hours->setFocus();
  auto waiting = sheet->result();
  const QVariant answer = co_await std::move(waiting);
  if (!answer.isValid())
    co_return std::nullopt;
  co_return answer.toTime();
}
