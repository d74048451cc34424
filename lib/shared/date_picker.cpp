/*
 * Asks for a day or a time in a modal dialog, as coroutines that resume once it closes. Each
 * picker builds its content widget and a function that reads the current choice, and hands both to
 * a shared helper that adds the buttons, shows the sheet and waits. The reading function runs at
 * the confirm click, while the widgets are still there; after the wait only the answer is used. An
 * invalid variant means nothing was picked and becomes an empty optional.
 */
#include "shared/date_picker.h"

#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/reserved_line.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace date_picker_detail {

// A click on a day the range leaves out selects nothing; without a word the day shown before
// would be taken as the one picked.
class OutOfRangeClicks final : public QObject {
public:
  // The view is the parent, so the filter goes away together with it.
  OutOfRangeClicks(QAbstractItemView *view, std::function<void()> onClick)
      : QObject(view), view_(view), onClick_(std::move(onClick)) {}

  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      const QModelIndex index = view_->indexAt(
          static_cast<QMouseEvent *>(event)->position().toPoint());
      // The calendar's model gives days outside the range no flags at all.
      if (index.isValid() && !(index.flags() & Qt::ItemIsEnabled))
        onClick_();
    }
    // The event is only watched: the calendar still handles the click.
    return false;
  }

private:
  QAbstractItemView *view_;
  std::function<void()> onClick_;
};

// A two-digit field that wraps around: 23 steps up to 00.
class ClockSpinBox final : public QSpinBox {
public:
  ClockSpinBox(int maximum, int value, const QString &name, QWidget *parent)
      : QSpinBox(parent) {
    setObjectName(name);
    setRange(0, maximum);
    // Each field wraps on its own, so minutes going from 59 to 00 leave the hour as it is.
    setWrapping(true);
    setValue(value);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(96, 56);
    setStyleSheet(QStringLiteral("font-size: 28px;"));
  }

protected:
  QString textFromValue(int value) const override {
    // Pads to two digits with zeros, so 7 shows as "07".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
  }
};

// Adds the cancel and confirm row under `column`, shows `content` as a
// dialog of at most `maxWidth` and waits: the confirm button answers
// `answer()`, cancel and a dismissal nothing (an invalid value). The
// buttons are named `name` followed by "Cancel" and "Confirm".
QCoro::Task<QVariant> askInDialog(QWidget *context, QWidget *content,
                                  QVBoxLayout *column, QString confirmText,
                                  int maxWidth,
                                  std::function<QVariant()> answer) {
  // The content must carry its name by now: "datePicker" gives "datePickerCancel" and
  // "datePickerConfirm".
  const QString name = content->objectName();
  auto *actions = new QHBoxLayout;
  actions->addStretch(1);
  auto *cancel =
      new QPushButton(i18n(QStringLiteral("common.cancel")), content);
  cancel->setObjectName(name + QStringLiteral("Cancel"));
  cancel->setFlat(true);
  auto *confirm = new QPushButton(confirmText.isEmpty()
                                      ? i18n(QStringLiteral("common.apply"))
                                      : confirmText,
                                  content);
  confirm->setObjectName(name + QStringLiteral("Confirm"));
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  column->addLayout(actions);

  // The guarded pointer turns null when the sheet is destroyed, so a late click on either button
  // does nothing.
  QPointer<ModalSheet> sheet = ModalSheet::show(
      context, content,
      {.kind = ModalSheet::Kind::dialog, .maxWidth = maxWidth});
  QObject::connect(cancel, &QPushButton::clicked, content, [sheet] {
    if (sheet)
      sheet->closeWith();
  });
  QObject::connect(confirm, &QPushButton::clicked, content,
                   [sheet, answer] {
                     if (sheet)
                       sheet->closeWith(answer());
                   });
  auto waiting = sheet->result();
  co_return co_await std::move(waiting);
}

} // namespace date_picker_detail

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QDate first,
                                                 QDate last, QDate initial,
                                                 QString confirmText) {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("datePicker"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 12);
  auto *calendar = new QCalendarWidget(content);
  calendar->setObjectName(QStringLiteral("datePickerCalendar"));
  // Month and day names in the application's language, not the machine's.
  calendar->setLocale(QLocale(Localization::instance().languageCode()));
  // A selected day has to lie within the range, so `initial` is expected between `first` and
  // `last`.
  calendar->setDateRange(first, last);
  calendar->setSelectedDate(initial);
  calendar->setGridVisible(false);
  column->addWidget(calendar);
  auto *outOfRange = new QLabel(content);
  outOfRange->setObjectName(QStringLiteral("datePickerOutOfRange"));
  outOfRange->setWordWrap(true);
  outOfRange->setStyleSheet(QStringLiteral("color: #C62828;"));
  reserveMessageLine(outOfRange);
  column->addWidget(outOfRange);
  // The day grid is an inner child of the calendar, found by its type; without it the picker still
  // works, just with no out-of-range message.
  if (auto *view = calendar->findChild<QTableView *>()) {
    // The bounds are captured by value and written in ISO form, year first, whatever the language.
    const auto say = [outOfRange, first, last] {
      outOfRange->setText(
          i18n(QStringLiteral("shared_widgets.date_picker.out_of_range"),
               {{QStringLiteral("first"), first.toString(Qt::ISODate)},
                {QStringLiteral("last"), last.toString(Qt::ISODate)}}));
    };
    // Mouse events of an item view arrive at its viewport, so the filter sits there and not on the
    // view.
    view->viewport()->installEventFilter(
        new date_picker_detail::OutOfRangeClicks(view, say));
  }
  // The message stays until another day gets selected.
  QObject::connect(calendar, &QCalendarWidget::selectionChanged, outOfRange,
                   [outOfRange] { outOfRange->clear(); });
  // A double click or Enter on a day answers with it at once, without the confirm button. It ends
  // the same wait as the buttons do, by way of the sheet that holds the content.
  QObject::connect(calendar, &QCalendarWidget::activated, content,
                   [content](QDate day) {
                     if (auto *sheet = ModalSheet::of(content))
                       sheet->closeWith(day);
                   });
  // The text is taken by value and moved on: a reference could dangle once the coroutine is
  // suspended.
  auto asking = date_picker_detail::askInDialog(
      context, content, column, std::move(confirmText), 420,
      [calendar] { return QVariant(calendar->selectedDate()); });
  const QVariant answer = co_await std::move(asking);
  if (!answer.isValid())
    co_return std::nullopt;
  co_return answer.toDate();
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context,
                                                 QTime initial,
                                                 QString confirmText) {
  // An invalid start time opens the dialog at 00:00.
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
  hours->setFocus();
  auto asking = date_picker_detail::askInDialog(
      context, content, column, std::move(confirmText), 360,
      [hours, minutes] {
        // The fields span 0 to 23 and 0 to 59, so this time is valid whatever is entered, and an
        // invalid answer can only come from closing without confirming.
        return QVariant(QTime(hours->value(), minutes->value()));
      });
  const QVariant answer = co_await std::move(asking);
  if (!answer.isValid())
    co_return std::nullopt;
  co_return answer.toTime();
}
