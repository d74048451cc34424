// The shared date range dialog: which days a click can choose, and what it hands back.
#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "shared/date_range_picker.h"
#include "support/async.h"
#include "support/screen_window.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace date_range_picker_test {

using testing_support::waitUntil;

// An empty `range` can mean either no answer yet or a cancelled dialog; `done` separates them.
struct PickerOutcome {
    bool done = false;
    std::optional<DateRange> range;
};

QCoro::Task<> pickInto(QWidget *context, QDate first, QDate last, std::optional<DateRange> current,
                       std::shared_ptr<PickerOutcome> outcome) {
    auto picking = showDateRangePicker(context, QStringLiteral("Dates"), first, last, current);
    outcome->range = co_await std::move(picking);
    outcome->done = true;
}

// `picker` and `calendar` are owned by the widget tree under `host`, so they can be used from
// open() until TearDown() resets the host.
struct DateRangePickerTest : ::testing::Test {
    std::unique_ptr<OverlayHost> host = std::make_unique<OverlayHost>(new QWidget);
    std::shared_ptr<PickerOutcome> outcome = std::make_shared<PickerOutcome>();
    QWidget *picker = nullptr;
    QCalendarWidget *calendar = nullptr;

    // Without `current` the dialog starts with no range chosen.
    void open(QDate first, QDate last, std::optional<DateRange> current = std::nullopt) {
        host->resize(1000, 800);
        host->show();
        auto task = pickInto(host.get(), first, last, current, outcome);
        ModalSheet *sheet = testing_support::waitForSheetNamed(host.get(), QStringLiteral("dateRangePicker"));
        ASSERT_NE(sheet, nullptr);
        sheet->finishAnimationForTesting();
        picker = sheet->content();
        calendar = picker->findChild<QCalendarWidget *>();
        ASSERT_NE(calendar, nullptr);
        // Lets pending layout work run, since clickDay() takes its click position from the cells'
        // geometry.
        QCoreApplication::processEvents();
        // Moving the task moves only its handle. The coroutine stays suspended in the dialog and
        // goes on after open() returns.
        keep_ = std::make_unique<QCoro::Task<>>(std::move(task));
    }
    QString shownRange() const { return picker->findChild<QLabel *>(QStringLiteral("dateRangePickerRange"))->text(); }
    QPushButton *confirm() const { return picker->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")); }

    // A real click on the calendar's cell for `day`, on the page of `day`'s month. The grid shows
    // consecutive days in reading order; the first cell reading "1" is the month's first day.
    void clickDay(QDate day) {
        // The day's own month has to be on show first, because the search below looks for that
        // month's 1.
        calendar->setCurrentPage(day.year(), day.month());
        QCoreApplication::processEvents();
        auto *view = calendar->findChild<QTableView *>();
        ASSERT_NE(view, nullptr);
        // A visible header takes up row 0 or column 0 of the calendar's model, so the days then
        // start at 1.
        const int firstRow = calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
        const int firstColumn = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
        auto *model = view->model();
        int firstOfMonth = -1;
        // The grid has 6 rows of 7 days, 42 cells. The search stops at the first 1, as a later one
        // belongs to the next month.
        for (int cell = 0; cell < 42 && firstOfMonth < 0; ++cell) {
            const auto index = model->index(firstRow + cell / 7, firstColumn + cell % 7);
            if (model->data(index, Qt::DisplayRole).toInt() == 1) firstOfMonth = cell;
        }
        ASSERT_GE(firstOfMonth, 0);
        // March 9 is 8 days after March 1, so with the 1st in cell 6 it is in cell 14: two rows
        // down, first column.
        const int cell = firstOfMonth + int(QDate(day.year(), day.month(), 1).daysTo(day));
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, 42);
        const auto index = model->index(firstRow + cell / 7, firstColumn + cell % 7);
        // Proves the arithmetic found the right cell before anything is clicked; otherwise a
        // refused day and a missed click would look alike.
        ASSERT_EQ(model->data(index, Qt::DisplayRole).toInt(), day.day());
        // An item view takes its mouse events on the viewport, and visualRect() is in the
        // viewport's coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QCoreApplication::processEvents();
    }
    // The widgets go while the fixture's other members, the task among them, still exist, and the
    // events this leaves behind are handled before the next test.
    void TearDown() override {
        host.reset();
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<QCoro::Task<>> keep_;
};

TEST_F(DateRangePickerTest, DaysOutsideTheLimitsCannotBeChosen) {
    const QDate first(2020, 1, 1);
    const QDate last(2025, 3, 10);
    open(first, last);
    EXPECT_EQ(calendar->minimumDate(), first);
    EXPECT_EQ(calendar->maximumDate(), last);
    EXPECT_FALSE(confirm()->isEnabled());

    // December 31, 2019 is one day too early: the click starts no range, so the label stays empty.
    clickDay(first.addDays(-1));
    EXPECT_EQ(shownRange(), QString());
    EXPECT_FALSE(confirm()->isEnabled());
    // The first click starts a range and the second ends it, so the same day twice is a range of
    // one day.
    clickDay(first);
    clickDay(first);
    EXPECT_EQ(shownRange(), QStringLiteral("Jan 1 \u2013 Jan 1"));

    // A range started on a late day cannot end past the last one.
    clickDay(QDate(2025, 3, 9));
    // March 11 is refused but the range begun on the 9th stays open, shown with the 9th at both
    // ends. The click on the 10th then completes it.
    clickDay(last.addDays(1));
    EXPECT_EQ(shownRange(), QStringLiteral("Mar 9 \u2013 Mar 9"));
    clickDay(last);
    EXPECT_EQ(shownRange(), QStringLiteral("Mar 9 \u2013 Mar 10"));

    QTest::mouseClick(confirm(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(outcome->range, (DateRange{QDate(2025, 3, 9), last}));
}

TEST_F(DateRangePickerTest, OpensOnTheCurrentRangeAndCancelGivesNothing) {
    // The range crosses a month's end, so the label has to name two months, and the calendar
    // selects the last day, not the first.
    const DateRange current{QDate(2024, 2, 27), QDate(2024, 3, 2)};
    open(QDate(2020, 1, 1), QDate(2025, 3, 10), current);
    EXPECT_EQ(shownRange(), QStringLiteral("Feb 27 \u2013 Mar 2"));
    EXPECT_EQ(calendar->selectedDate(), current.last);
    EXPECT_TRUE(confirm()->isEnabled());
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("dateRangeCancel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // Nothing comes back even though a complete range was on show and could have been confirmed.
    EXPECT_FALSE(outcome->range.has_value());
}

TEST_F(DateRangePickerTest, ACurrentRangeBeyondTheLimitsIsNotOfferedAgain) {
    // The range starts inside the limits and ends two days past them. It is dropped whole, not cut
    // back to March 10.
    open(QDate(2020, 1, 1), QDate(2025, 3, 10), DateRange{QDate(2025, 3, 9), QDate(2025, 3, 12)});
    EXPECT_EQ(shownRange(), QString());
    EXPECT_FALSE(confirm()->isEnabled());
}

} // namespace date_range_picker_test
