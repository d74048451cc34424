#include "shared/date_picker.h"

#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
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
