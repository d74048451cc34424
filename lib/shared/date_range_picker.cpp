/*
 * Builds a modal calendar on which a span of days is picked with two clicks, and turns its answer
 * into an optional range. The coroutine lays out the widgets and shares two heap values between
 * its lambdas: the range chosen so far, and whether its end is still to be clicked. Each accepted
 * click changes them and then redraws the marks, the text and the confirm button from them. The
 * sheet closes with a list of two days or with nothing, and the coroutine, suspended until then,
 * unpacks that.
 */
#include "shared/date_range_picker.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/modal_sheet.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <memory>

namespace date_range_picker_detail {

// Plain text format, so a title with markup characters in it is shown as written.
QLabel *label(const QString &text, const QString &style, const char *name, QWidget *parent) {
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1String(name));
    shown->setTextFormat(Qt::PlainText);
    shown->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return shown;
}

// A range reaching outside the selectable days is not offered again.
std::optional<DateRange> within(std::optional<DateRange> range, QDate firstDay, QDate lastDay) {
    // A range that merely overlaps is dropped whole, not clipped: with the 1st to the 10th
    // selectable, 8 to 12 gives none.
    if (!range || range->first < firstDay || range->last > lastDay || range->last < range->first) return std::nullopt;
    return range;
}

} // namespace date_range_picker_detail

QString dateRangeShortText(const DateRange &range) {
    // The year is left out, so a span over New Year reads like "Dec 30 – Jan 2".
    const QLocale locale(Localization::instance().languageCode());
    return locale.toString(range.first, QStringLiteral("MMM d")) + QStringLiteral(" \u2013 ") +
           locale.toString(range.last, QStringLiteral("MMM d"));
}

QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget *context, QString title, QDate firstDay, QDate lastDay,
                                                    std::optional<DateRange> current) {
    namespace detail = date_range_picker_detail;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dateRangePicker"));
    auto *column = new QVBoxLayout(content);
    column->addWidget(detail::label(title, QStringLiteral("font-size: 16px; font-weight: 600;"), "dateRangePickerTitle", content));
    auto *shown = detail::label(QString(), QStringLiteral("font-size: 13px;"), "dateRangePickerRange", content);
    column->addWidget(shown);
    auto *calendar = new QCalendarWidget(content);
    calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
    // Month and day names in the application's language, not the machine's.
    calendar->setLocale(QLocale(Localization::instance().languageCode()));
    calendar->setDateRange(firstDay, lastDay);
    column->addWidget(calendar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(i18n(QStringLiteral("common.cancel")), content);
    cancel->setObjectName(QStringLiteral("dateRangeCancel"));
    auto *confirm = new QPushButton(i18n(QStringLiteral("common.apply")), content);
    confirm->setObjectName(QStringLiteral("dateRangeConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // Shared pointers, because the handlers below must see one common state; captured by value,
    // each lambda would keep its own range.
    auto chosen = std::make_shared<std::optional<DateRange>>(detail::within(current, firstDay, lastDay));
    // True between the click that starts a range and the one that ends it. It begins false, so the
    // first click starts afresh even when `current` is shown.
    auto open = std::make_shared<bool>(false);
    const QColor primary = AppColorScheme::light().primary;
    const auto redraw = [calendar, shown, confirm, chosen, primary] {
        // A null date clears the formats of all days; without this, marks of a longer earlier
        // range would stay.
        calendar->setDateTextFormat(QDate(), QTextCharFormat());
        confirm->setEnabled(chosen->has_value());
        if (!*chosen) {
            shown->setText(QString());
            return;
        }
        QColor fill = primary;
        fill.setAlphaF(0.2);
        QTextCharFormat marked;
        marked.setBackground(fill);
        for (QDate day = (*chosen)->first; day <= (*chosen)->last; day = day.addDays(1)) calendar->setDateTextFormat(day, marked);
        shown->setText(dateRangeShortText(**chosen));
    };
    if (*chosen) calendar->setSelectedDate((*chosen)->last);
    redraw();
    QObject::connect(calendar, &QCalendarWidget::clicked, content, [chosen, open, redraw, firstDay, lastDay](QDate day) {
        if (day < firstDay || day > lastDay) return;
        // Clicks on 5 and 9 give 5 to 9, and a third click starts over. With 5 open, a click on 3
        // starts a new open range at 3, so `last` never falls before `first`.
        if (*open && *chosen && day >= (*chosen)->first) {
            (*chosen)->last = day;
            *open = false;
        } else {
            *chosen = DateRange{day, day};
            *open = true;
        }
        redraw();
    });
    // The guarded pointer turns null when the sheet is destroyed, which both button handlers test
    // first.
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog});
    QObject::connect(cancel, &QPushButton::clicked, content, [sheet] {
        if (sheet) sheet->closeWith();
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [sheet, chosen] {
        // The answer travels as exactly two days, first then last; the code after the wait takes
        // another count for no answer.
        if (sheet && *chosen) sheet->closeWith(QVariant::fromValue(QList<QDate>{(*chosen)->first, (*chosen)->last}));
    });
    auto answer = sheet->result();
    const QVariant picked = co_await std::move(answer);
    if (!picked.isValid()) co_return std::nullopt;
    const auto days = picked.value<QList<QDate>>();
    if (days.size() != 2) co_return std::nullopt;
    co_return DateRange{days.at(0), days.at(1)};
}
