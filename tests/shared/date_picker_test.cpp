// The shared time dialog: where it starts, what it hands back, and nothing when it is left.
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/i18n/i18n.h"
#include "shared/date_picker.h"
#include "shared/date_range_picker.h"
#include "support/async.h"
#include "support/screen_window.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace time_picker_test {

using testing_support::waitUntil;

// `time` is empty both while the dialog is open and after it was left, so `done` is what tells the
// two apart.
struct TimeOutcome {
    bool done = false;
    std::optional<QTime> time;
};

// Opens the dialog and suspends until it closes. `done` is set last, so whoever sees it true can
// already read `time`.
QCoro::Task<> pickTimeInto(QWidget *context, QTime initial, std::shared_ptr<TimeOutcome> outcome) {
    auto picking = showTimePicker(context, initial);
    outcome->time = co_await std::move(picking);
    outcome->done = true;
}

// `sheet`, `hours` and `minutes` are borrowed from the widget tree under `host`. They are null
// until open() finds them, and a second open() points them at the new dialog.
struct TimePickerTest : ::testing::Test {
    std::unique_ptr<OverlayHost> host = std::make_unique<OverlayHost>(new QWidget);
    std::shared_ptr<TimeOutcome> outcome = std::make_shared<TimeOutcome>();
    ModalSheet *sheet = nullptr;
    QSpinBox *hours = nullptr;
    QSpinBox *minutes = nullptr;
    std::unique_ptr<QCoro::Task<>> keep;

    void open(QTime initial) {
        host->resize(800, 600);
        host->show();
        // The picker is still waiting for an answer when open() returns, so its task is held by
        // the fixture and not by a local.
        keep = std::make_unique<QCoro::Task<>>(pickTimeInto(host.get(), initial, outcome));
        sheet = testing_support::waitForSheetNamed(host.get(), QStringLiteral("timePicker"));
        ASSERT_NE(sheet, nullptr);
        sheet->finishAnimationForTesting();
        hours = sheet->findChild<QSpinBox *>(QStringLiteral("timePickerHour"));
        minutes = sheet->findChild<QSpinBox *>(QStringLiteral("timePickerMinute"));
        ASSERT_TRUE(hours && minutes);
    }
    // Only for buttons that close the dialog: it waits for the coroutine to finish, and fails if
    // the dialog stays open.
    void press(const char *name) {
        QTest::mouseClick(sheet->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    }
};

TEST_F(TimePickerTest, StartsAtTheHourAndMinuteAndConfirmsWithoutSeconds) {
    // The 42 seconds are there to be dropped. Were they carried through, the result would be
    // 18:30:42, which is not equal to the QTime(18, 30) expected at the end.
    open(QTime(9, 5, 42));
    // The text is compared, not the value, because the leading zero exists only in what is shown:
    // the value is plain 9.
    EXPECT_EQ(hours->text(), "09");
    EXPECT_EQ(minutes->text(), "05");
    // A 24-hour clock that wraps round at both ends.
    hours->setValue(23);
    // A step is needed to see the wrap: setValue() holds a number inside the range, while stepBy()
    // goes from 23 to 0 only when wrapping is on.
    hours->stepBy(1);
    EXPECT_EQ(hours->value(), 0);
    minutes->setValue(0);
    minutes->stepBy(-1);
    EXPECT_EQ(minutes->value(), 59);
    hours->setValue(18);
    minutes->setValue(30);
    press("timePickerConfirm");
    EXPECT_EQ(outcome->time, QTime(18, 30));
}

TEST_F(TimePickerTest, CancelAndDismissGiveNothing) {
    open(QTime(12, 0));
    press("timePickerCancel");
    EXPECT_EQ(outcome->time, std::nullopt);

    *outcome = {};
    // `outcome` has just been reset in place. With `done` still true from the first dialog, the
    // wait below would end at once and check the old answer.
    open(QTime(12, 0));
    // Escape goes to the sheet itself, as this way out has no button for press() to click.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->time, std::nullopt);
}

// Both calendars name months and days in the application's language, whatever the machine's.
template <typename T>
QCoro::Task<> pickInto(QCoro::Task<T> picking, std::shared_ptr<bool> done) {
    // The answer is dropped, which lets one helper serve pickers with different result types.
    // `picking` is a by-value parameter, so it lives in the coroutine's frame while the dialog is
    // open.
    co_await std::move(picking);
    *done = true;
}

TEST(CalendarLanguage, MonthAndDayNamesFollowTheChosenLanguage) {
    for (const char *language : {"km", "en"}) {
        for (const bool range : {false, true}) {
            SCOPED_TRACE(std::string(language) + (range ? " range" : " day"));
            // The language is chosen before the picker is opened, so the calendar is built under
            // it.
            Localization::instance().setLanguage(QLatin1String(language));
            auto host = std::make_unique<OverlayHost>(new QWidget);
            host->resize(800, 600);
            host->show();
            auto done = std::make_shared<bool>(false);
            // Both branches come out as QCoro::Task<>, the common type the conditional needs,
            // whatever each picker itself returns.
            auto picking = range ? pickInto(showDateRangePicker(host.get(), QStringLiteral("Period"), QDate(2026, 1, 1),
                                                                QDate(2026, 12, 31), std::nullopt),
                                            done)
                                 : pickInto(showDatePicker(host.get(), QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(2026, 3, 5)),
                                            done);
            const QString name = range ? QStringLiteral("dateRangeCalendar") : QStringLiteral("datePickerCalendar");
            QCalendarWidget *calendar = nullptr;
            // The condition also does the lookup: `calendar` is filled in by the round that ends
            // the wait.
            ASSERT_TRUE(waitUntil([&] { return (calendar = host->findChild<QCalendarWidget *>(name)) != nullptr; }));
            const QLocale expected{QLatin1String(language)};
            EXPECT_EQ(calendar->locale().language(), expected.language());
            // This is the object name Qt gives the month button in the calendar's own navigation
            // bar.
            auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
            ASSERT_TRUE(month);
            // The name is taken for the month on show, so the check does not depend on which page
            // a picker opens at.
            EXPECT_EQ(month->text(), expected.standaloneMonthName(calendar->monthShown()));
            // Leaving the dialog lets its coroutine finish before the host is destroyed below.
            QTest::mouseClick(host->findChild<QPushButton *>(range ? QStringLiteral("dateRangeCancel") : QStringLiteral("datePickerCancel")),
                              Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return *done; }));
            host.reset();
            QCoreApplication::processEvents();
        }
    }
    // The language belongs to the whole process, so English is put back for the tests that run
    // afterwards.
    Localization::instance().setLanguage(QStringLiteral("en"));
}

} // namespace time_picker_test
