// The shift report tab and its detail sheet over the real holder, repository and export service
// at the stand-in.
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/shift_detail_sheet.h"
#include "feature/reports/presentation/shift_report_cubit.h"
#include "feature/reports/presentation/shift_report_tab.h"
#include "report_tab_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "support/passed_statuses.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/recording_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace shift_report_tab_test {

using reports::ReportStatus;
using reports::ShiftReportCubit;
using reports::ShiftReportTab;
using reports::ShiftStatusFilter;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
using Content = ShiftReportTab::Content;
using report_tab_fixture::reportCsvRows;
using report_tab_fixture::reportMessageCards;

enum ShiftColumn { kTerminal, kCashier, kClosed, kRevenue, kCash, kVariance, kSales };

// Computes the seed's own id for the terminal that the tab shows as "Front Counter". Shifts stored
// with this id get that name in the terminal column; an id the store does not know leaves a dash
// there.
QString pp01FrontCounter() { return standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, 1); }

// One shift in March 2025 (Phnom Penh days), what the table and the sheet should say of it.
struct MarchShift {
    // Stored as the document's _id, which lets rowOf find the shift again whatever order the
    // server returns.
    const char *id;
    // The stored document without _id and store_id, which addShift fills in.
    standin::Json fields;
    double cardSale;  // a completed card sale of this much, none at 0
    // The table gives day and month without the year; sheetClosed below is the same moment with
    // the year.
    const char *closedCell;
    const char *revenue;
    // Signed as in the table, where a surplus has a leading "+". The sheet leaves the plus out,
    // which is why sheetVariance is kept apart: "+$3.50" here is "$3.50" there.
    const char *variance;
    int colour;  // 1 green, -1 red, 0 the normal text colour
    const char *sheetOpened;
    // Differs from closedCell for an open shift: the table falls back to the opening time, the
    // sheet shows a dash.
    const char *sheetClosed;
    const char *sheetVariance;
};

// Builds the same five shifts on each call, so one test can store them with addMarchShifts and
// call this again for the expected texts. With no cash sales, the variance is closing cash minus
// opening float: 23.5 - 20 gives +3.50, 16.5 - 20 gives -3.50. Together the five come to
// -1,234.50, the figure expected in the summary strip.
std::vector<MarchShift> marchShifts() {
    const QString front = pp01FrontCounter();
    // Takes UTC times, while the expected texts beside each call are local: 02:00Z reads as 09:00
    // and 10:00Z as 17:00. All times here stay within one local day, so the date is the same in
    // both.
    const auto closed = [&](const char *opened, const char *closedAt, double opening, double closing) {
        return standin::Json{{"terminal_id", front.toStdString()}, {"cashier_id", standin::seed::kSellerId},
                             {"opening_float", opening}, {"closing_cash", closing}, {"status", "closed"},
                             {"opened_at", opened}, {"closed_at", closedAt}};
    };
    // 20.0 - 1254.5 = -1234.5, a shortage large enough to need the thousands separator and with
    // the minus sign ahead of the dollar sign.
    standin::Json gone = closed("2025-03-13T02:00:00Z", "2025-03-13T11:15:00Z", 1254.5, 20.0);
    // Neither id exists in the store, so the server has no names to give. The table then shows
    // dashes, while the sheet's subtitle falls back to the raw terminal id.
    gone["terminal_id"] = "till-gone";
    gone["cashier_id"] = "nobody-here";
    return {
        {"shift-plus", closed("2025-03-10T02:00:00Z", "2025-03-10T10:00:00Z", 20.0, 23.5), 1234.5, "10 Mar, 17:00",
         "$1,234.50", "+$3.50", 1, "10 Mar 2025, 09:00", "10 Mar 2025, 17:00", "$3.50"},
        {"shift-even", closed("2025-03-11T02:00:00Z", "2025-03-11T10:30:00Z", 20.0, 20.0), 0, "11 Mar, 17:30", "$0.00",
         "$0.00", 0, "11 Mar 2025, 09:00", "11 Mar 2025, 17:30", "$0.00"},
        {"shift-minus", closed("2025-03-12T02:00:00Z", "2025-03-12T10:00:00Z", 20.0, 16.5), 0, "12 Mar, 17:00", "$0.00",
         "-$3.50", -1, "12 Mar 2025, 09:00", "12 Mar 2025, 17:00", "-$3.50"},
        {"shift-gone", gone, 0, "13 Mar, 18:15", "$0.00", "-$1,234.50", -1, "13 Mar 2025, 09:00", "13 Mar 2025, 18:15",
         "-$1,234.50"},
        // Still open: the closed column falls back to the opening time, the sheet says "—".
        {"shift-open",
         {{"terminal_id", front.toStdString()}, {"cashier_id", standin::seed::kSellerId}, {"opening_float", 20.0},
          {"closing_cash", nullptr}, {"status", "open"}, {"opened_at", "2025-03-14T01:30:00Z"}, {"closed_at", nullptr}},
         0, "14 Mar, 08:30", "$0.00", "$0.00", 0, "14 Mar 2025, 08:30", "\u2014", "$0.00"},
    };
}

// Adds to the shared report tab base what is particular to shifts: storing them, opening the tab
// over a shift holder, and reading the table, the summary strip and the detail sheet. Helpers that
// use ASSERT return from themselves alone on failure; the calling test carries on unless it checks
// the result.
struct ShiftTabStandin : report_tab_fixture::ReportTabStandin<ShiftReportCubit, ShiftReportTab> {
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    // Takes the fields by value, so adding the id and store does not change the caller's document.
    // Inserting under a given id, rather than creating one, is what makes the shift findable by
    // rowOf later.
    void addShift(const QString &id, const QString &store, standin::Json fields, double cardSale = 0) {
        fields["_id"] = id.toStdString();
        fields["store_id"] = store.toStdString();
        documents().insertWithId(QStringLiteral("pos_shifts"), fields);
        // The sale names the shift in shift_id and repeats its terminal and opening time. Being
        // paid by card, it raises revenue and the sales count but neither cash sales nor expected
        // cash, so the variance stays closing minus opening. With the amount at 0 no sale is
        // stored and the sales column reads "0".
        if (cardSale > 0)
            documents().create(QStringLiteral("pos_sales"), {{"store_id", store.toStdString()},
                                                             {"terminal_id", fields.value("terminal_id", standin::Json())},
                                                             {"shift_id", id.toStdString()},
                                                             {"payment_method", "card"},
                                                             {"payment", {{"method", "card"}}},
                                                             {"subtotal", cardSale},
                                                             {"discount_total", 0.0},
                                                             {"tax_total", 0.0},
                                                             {"total", cardSale},
                                                             {"status", "completed"},
                                                             {"created_at", fields.value("opened_at", standin::Json())}});
    }
    // Four of these are closed and one is open, so the tab's default filter finds four of them
    // next to the four seeded ones, 8 in all.
    void addMarchShifts() {
        for (const auto &shift : marchShifts())
            addShift(QString::fromLatin1(shift.id), demo::storePhnomPenhId(), shift.fields, shift.cardSale);
    }
    // Builds a new repository and holder on each call, so no filter or records carry over from an
    // earlier tab. Passing a client replaces the signed-in one, as the failure test does to reach
    // a port where nobody listens.
    void openTab(QSize size = {1440, 900}, std::shared_ptr<ApiClient> client = {}) {
        showTab(std::make_shared<ShiftReportCubit>(std::make_shared<reports::ReportsRepositoryImpl>(client ? client : api),
                                                   std::make_shared<reports::DataExportService>()),
                size);
    }
    // True once a load has ended either way. The passing "exported" status does not count, so a
    // wait on this continues until the holder is back at loaded or has failed.
    bool settled() const {
        const auto status = cubit->state().status;
        return status == ReportStatus::loaded || status == ReportStatus::error;
    }
    // Relies on the holder having switched to loading before the call. Opening the tab, applying,
    // clearing and retrying do so at once; otherwise the old loaded state would satisfy the wait
    // immediately. A timeout is recorded as a failure but does not stop the calling test, which is
    // why callers assert the status or the record count next.
    void waitForLoad() { ASSERT_TRUE(waitUntil([this] { return settled(); })); }
    QList<standin::RecordedRequest> shiftReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/shifts"));
    }
    // The table row of the shift `id`, found by its id in what the holder holds.
    int rowOf(const QString &id) const {
        const auto &records = cubit->state().records;
        for (int i = 0; i < records.size(); ++i)
            if (records.at(i).shiftId == id) return i;
        return -1;
    }
    // Returns a marker text for a cell without an item, so a comparison fails with a readable
    // message instead of dereferencing null.
    QString cell(int row, int column) const {
        auto *item = tab->table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QString chip(int index) const { return tab->summaryChip(index)->valueLabel()->text(); }
    // Clicks the row as a user would, waits for the sheet and returns its content, or null when no
    // sheet appears or its content is of another type. The row has to be within the visible part
    // of the table, as the click lands at a position on screen.
    reports::ShiftDetailSheet *openDetailOfRow(int row) {
        auto *table = tab->table();
        const QRect cellRect = table->visualRect(table->model()->index(row, kCashier));
        // A table receives mouse events on its viewport, and visualRect is in viewport
        // coordinates, so the click goes there and not to the table widget itself.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellRect.center());
        ModalSheet *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("ShiftDetailSheet"));
        if (!sheet) return nullptr;
        // Jumps to the end of the opening animation, so positions measured and screenshots taken
        // afterwards show the sheet in its final place.
        sheet->finishAnimationForTesting();
        return qobject_cast<reports::ShiftDetailSheet *>(sheet->content());
    }
    // Closes the open sheets under the host and then delivers pending deferred deletions. Without
    // that second step a closed sheet could still be a child of the host and be found by name in
    // place of the next one.
    void closeSheets() {
        for (auto *sheet : host->findChildren<ModalSheet *>()) sheet->closeWith();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Picks first to last day in the tab's range picker and confirms.
    void pickRange(QDate first, QDate last) {
        // The picker starts out from the tab's own button, so the chosen range comes back through
        // the same route as in use. The final wait tests for a range being present, so it proves
        // the new choice when none was set before.
        QTest::mouseClick(tab->rangeButton(), Qt::LeftButton);
        auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
        ASSERT_TRUE(sheet);
        auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate::currentDate());
        // Emits the calendar's signal directly, which avoids paging to a month years back and
        // hitting a day cell. The first click sets the start and the second the end, so the order
        // matters.
        Q_EMIT calendar->clicked(first);
        Q_EMIT calendar->clicked(last);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return tab->selectedRange().has_value(); }));
    }
};

// Covers the state before the reply as well as after it. The checks up to waitForLoad hold because
// the tab starts loading as it opens and no event loop has run yet to bring the answer.
TEST_F(ShiftTabStandin, TheFirstLoadAsksForClosedShiftsAndShowsSummaryTableAndFooter) {
    signInAsOwner();
    openTab();
    EXPECT_EQ(tab->content(), Content::loading);
    ASSERT_TRUE(tab->loadingView()->messageLabel());
    EXPECT_EQ(tab->loadingView()->messageLabel()->text(), QStringLiteral("Loading..."));
    EXPECT_FALSE(tab->applyButton()->isEnabled());
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    waitForLoad();

    // Exactly one read is expected: opening the tab must not trigger a second one through its
    // filter controls. The absent date_from key shows that "All dates" is sent as no range at all,
    // not as an empty value.
    const auto sent = shiftReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("status")), QStringLiteral("closed"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_FALSE(testing_support::queryKeys(sent[0]).contains(QStringLiteral("date_from")));

    // PP01's four closed counter days: +1.50, 0, -2.25 and 0 over.
    const auto &records = cubit->state().records;
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(tab->content(), Content::table);
    EXPECT_TRUE(tab->applyButton()->isEnabled());
    EXPECT_EQ(tab->table()->rowCount(), 4);
    EXPECT_EQ(tab->statusSegment(ShiftStatusFilter::closed)->text(), QStringLiteral("Closed"));
    EXPECT_TRUE(tab->statusSegment(ShiftStatusFilter::closed)->isChecked());
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    // Summed from the records since the seeded sales amounts are not spelled out here. The check
    // for more than zero keeps the comparison with the revenue chip from passing on two zero
    // amounts.
    double revenue = 0;
    for (const auto &record : records) revenue += record.totalRevenue;
    EXPECT_GT(revenue, 0);
    ASSERT_TRUE(tab->summaryStrip()->isVisible());
    EXPECT_EQ(tab->summaryChip(0)->labelLabel()->text(), QStringLiteral("Shifts"));
    EXPECT_EQ(chip(0), QStringLiteral("4"));
    EXPECT_EQ(chip(1), MoneyFormatter::formatUsd(revenue));
    // 1.50 + 0 - 2.25 + 0 = -0.75.
    EXPECT_EQ(chip(2), QStringLiteral("-$0.75"));
    for (int row = 0; row < records.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, kTerminal), QStringLiteral("Front Counter"));
        EXPECT_EQ(cell(row, kCashier), *records[row].cashierName);
        EXPECT_EQ(cell(row, kSales), QString::number(records[row].salesCount));
        EXPECT_EQ(cell(row, kCash), MoneyFormatter::formatUsd(records[row].cashSales));
    }
    ASSERT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_EQ(tab->bottomBar()->showingLabel()->text(), QStringLiteral("Showing 4 of 4"));
    EXPECT_FALSE(tab->bottomBar()->loadMoreButton()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->exportButton()->isVisible());
}

// Variances of +3.50, 0, -3.50 and -1,234.50, a shift still open and one whose terminal and
// cashier the store does not know, picked out by status "all" and the range of March 2025.
TEST_F(ShiftTabStandin, MoneyVarianceAndTimeTextsAsTheTableAndTheSheetShowThem) {
    signInAsOwner();
    addMarchShifts();
    openTab();
    waitForLoad();
    // Drops the first load's read, so that the counts below cover the bar and the apply button
    // alone.
    standin.clearRequests();

    // Choosing only changes the bar.
    click(tab->statusSegment(ShiftStatusFilter::all));
    EXPECT_EQ(tab->selectedStatus(), ShiftStatusFilter::all);
    pickRange(QDate(2025, 3, 1), QDate(2025, 3, 31));
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("01 Mar \u2013 31 Mar 2025"));
    // Allows a short time for a read that a mere change in the bar might have set off; checking at
    // once could miss a request still on its way.
    report_tab_fixture::reportSettle(std::chrono::milliseconds(50));
    EXPECT_TRUE(shiftReads().isEmpty());

    click(tab->applyButton());
    EXPECT_FALSE(tab->applyButton()->isEnabled());
    // The old rows give way to the loading view at once, unlike when a further page is fetched,
    // where the table stays.
    EXPECT_EQ(tab->content(), Content::loading);
    waitForLoad();
    auto sent = shiftReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("status")), QStringLiteral("all"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_from")), QStringLiteral("2025-03-01"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_to")), QStringLiteral("2025-03-31"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("page")), QStringLiteral("1"));

    const auto shifts = marchShifts();
    // The March range leaves out the four seeded shifts, and status "all" brings in the open one,
    // so the five stored here remain.
    ASSERT_EQ(cubit->state().records.size(), qsizetype(shifts.size()));
    EXPECT_EQ(chip(0), QStringLiteral("5"));
    EXPECT_EQ(chip(1), QStringLiteral("$1,234.50"));
    // 3.50 + 0 - 3.50 - 1,234.50 + 0 = -1,234.50. The open shift counts as zero, although it has
    // no closing cash yet.
    EXPECT_EQ(chip(2), QStringLiteral("-$1,234.50"));  // plain: no colour, no "+"
    const QColor normal = tab->table()->palette().color(QPalette::Text);
    for (const auto &shift : shifts) {
        const QString id = QString::fromLatin1(shift.id);
        SCOPED_TRACE(shift.id);
        const int row = rowOf(id);
        ASSERT_GE(row, 0);
        const bool known = id != QLatin1String("shift-gone");
        EXPECT_EQ(cell(row, kTerminal), known ? QStringLiteral("Front Counter") : QStringLiteral("\u2014"));
        // Compares two truths: a dash is expected exactly when the shift is the unknown one, so a
        // known cashier shown as a dash fails as well.
        EXPECT_EQ(cell(row, kCashier) == QStringLiteral("\u2014"), !known);
        EXPECT_EQ(cell(row, kClosed), QString::fromUtf8(shift.closedCell));
        EXPECT_EQ(cell(row, kRevenue), QString::fromUtf8(shift.revenue));
        EXPECT_TRUE(tab->table()->item(row, kRevenue)->font().bold());
        EXPECT_TRUE(tab->table()->item(row, kRevenue)->textAlignment() & Qt::AlignRight);
        // The stored sales are card sales, so cash stays at zero even in the row with 1,234.50 of
        // revenue.
        EXPECT_EQ(cell(row, kCash), QStringLiteral("$0.00"));
        auto *variance = tab->table()->item(row, kVariance);
        EXPECT_EQ(variance->text(), QString::fromUtf8(shift.variance));
        EXPECT_EQ(variance->font().weight(), QFont::DemiBold);
        // An item without a colour of its own returns an empty brush, whose colour is plain black
        // and need not match the palette. The role is therefore checked first, and the table's
        // normal text colour stands in when it is unset.
        const QColor shown = variance->data(Qt::ForegroundRole).isValid() ? variance->foreground().color() : normal;
        EXPECT_EQ(shown, shift.colour > 0 ? QColor(0x38, 0x8E, 0x3C) : shift.colour < 0 ? QColor(0xD3, 0x2F, 0x2F) : normal);
        EXPECT_EQ(cell(row, kSales), shift.cardSale > 0 ? QStringLiteral("1") : QStringLiteral("0"));

        // The sheet of the clicked row.
        auto *sheet = openDetailOfRow(row);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->record().shiftId, id);
        EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Shift details"));
        const auto &record = cubit->state().records.at(row);
        // For the unknown shift the separator stays, with nothing after it: "till-gone · ". Its
        // cashier name is not dereferenced, because the conditional takes the other branch.
        EXPECT_EQ(sheet->subtitleLabel()->text(),
                  known ? QStringLiteral("Front Counter · ") + *record.cashierName : QStringLiteral("till-gone · "));
        // Looks a value up by the translation key of its row, so the checks do not depend on the
        // order of rows in the sheet. A key without a row gives a marker text that fails the
        // comparison.
        const auto value = [sheet](const char *key) {
            auto *label = sheet->valueLabel(QString::fromLatin1(key));
            return label ? label->text() : QStringLiteral("<none>");
        };
        EXPECT_EQ(value("reports.shifts.opened"), QString::fromUtf8(shift.sheetOpened));
        EXPECT_EQ(value("reports.shifts.closed"), QString::fromUtf8(shift.sheetClosed));
        EXPECT_EQ(value("reports.shifts.col_variance"), QString::fromUtf8(shift.sheetVariance));
        EXPECT_EQ(value("reports.shifts.opening_float"), MoneyFormatter::formatUsd(record.openingFloat));
        EXPECT_EQ(value("reports.shifts.expected_cash"), MoneyFormatter::formatUsd(record.expectedCash));
        EXPECT_EQ(value("reports.shifts.closing_cash"), MoneyFormatter::formatUsd(record.closingCash));
        // Card sales and total revenue are the same text here, because the card sale is the
        // shift's whole takings.
        EXPECT_EQ(value("reports.shifts.card_sales"), QString::fromUtf8(shift.revenue));
        EXPECT_EQ(value("reports.shifts.col_revenue"), QString::fromUtf8(shift.revenue));
        EXPECT_EQ(value("reports.sales.col_discount"), QStringLiteral("$0.00"));
        EXPECT_EQ(value("reports.sales.col_tax"), QStringLiteral("$0.00"));
        // Each row's sheet has to go before the next click, or it would lie over the table and be
        // found by the next lookup.
        closeSheets();
    }
    // Confirms that the shortage comes from the large opening float and not from sales: 20.0 -
    // 1254.5 = -1234.5.
    EXPECT_EQ(cubit->state().records.at(rowOf(QStringLiteral("shift-gone"))).openingFloat, 1254.5);

    // Clear: closed again, all dates, the default read.
    standin.clearRequests();
    // Clear resets the bar and reads at once, with no press of apply needed; the disabled apply
    // button shows the load has begun.
    click(tab->clearButton());
    EXPECT_EQ(tab->selectedStatus(), ShiftStatusFilter::closed);
    EXPECT_TRUE(tab->statusSegment(ShiftStatusFilter::closed)->isChecked());
    EXPECT_FALSE(tab->selectedRange());
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    EXPECT_FALSE(tab->applyButton()->isEnabled());
    waitForLoad();
    sent = shiftReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("status")), QStringLiteral("closed"));
    EXPECT_FALSE(testing_support::queryKeys(sent[0]).contains(QStringLiteral("date_from")));
    EXPECT_EQ(cubit->state().records.size(), 8);  // four seeded and four of March
}

// The server counts all matches, while the revenue and variance chips add up the rows held so far.
// The first page of 20 takes the four seeded shifts and February 20 down to 5; the second brings
// February 4 to 1. Each February shift adds 21 - 20 = $1 of variance and a $10 card sale.
TEST_F(ShiftTabStandin, AFurtherPageGrowsTheSumsWhileTheCountStaysTheServersTotal) {
    signInAsOwner();
    // Twenty older closed shifts, each $1 over and $10 taken: 24 closed, 2 pages.
    for (int i = 1; i <= 20; ++i)
        addShift(QStringLiteral("shift-feb-%1").arg(i), demo::storePhnomPenhId(),
                 {{"terminal_id", pp01FrontCounter().toStdString()},
                  {"cashier_id", standin::seed::kSellerId},
                  {"opening_float", 20.0},
                  {"closing_cash", 21.0},
                  {"status", "closed"},
                  {"opened_at", QStringLiteral("2025-02-%1T02:00:00Z").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                  {"closed_at", QStringLiteral("2025-02-%1T10:00:00Z").arg(i, 2, 10, QLatin1Char('0')).toStdString()}},
                 10.0);
    openTab({1440, 600});
    waitForLoad();
    ASSERT_EQ(cubit->state().records.size(), 20);
    // Reads the holder's records anew on each call, so it gives the expected revenue both for the
    // first page and after the second has been added.
    const auto revenueOf = [this] {
        double sum = 0;
        for (const auto &record : cubit->state().records) sum += record.totalRevenue;
        return MoneyFormatter::formatUsd(sum);
    };
    EXPECT_EQ(chip(0), QStringLiteral("24"));
    EXPECT_EQ(chip(2), QStringLiteral("$15.25"));  // -0.75 of the seeded four, 16 of the newer February ones
    const QString firstRevenue = chip(1);
    EXPECT_EQ(firstRevenue, revenueOf());
    auto *bar = tab->bottomBar();
    EXPECT_EQ(bar->showingLabel()->text(), QStringLiteral("Showing 20 of 24"));
    ASSERT_TRUE(bar->loadMoreButton()->isVisible());

    standin.clearRequests();
    click(bar->loadMoreButton());
    EXPECT_TRUE(bar->inputs().isLoadingMore);
    EXPECT_EQ(tab->content(), Content::table);  // the rows stay while the page comes
    EXPECT_TRUE(tab->applyButton()->isEnabled());
    // Waits for the count as well as the status, since a settled status by itself would not prove
    // that the second page has arrived. Reaching 24 also shows that the new rows were appended and
    // did not replace the first 20.
    ASSERT_TRUE(waitUntil([this] { return cubit->state().records.size() == 24 && settled(); }));
    // One read for page 2 with the same status filter; page 1 is not fetched again.
    const auto sent = shiftReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("status")), QStringLiteral("closed"));
    EXPECT_EQ(tab->table()->rowCount(), 24);
    // The last row is the oldest shift, February 1, closed at 10:00Z and so 17:00 local. This pins
    // the newest-first order across both pages.
    EXPECT_EQ(cell(23, kClosed), QStringLiteral("01 Feb, 17:00"));
    EXPECT_EQ(chip(0), QStringLiteral("24"));
    // 15.25 from the first page plus the four remaining dollars.
    EXPECT_EQ(chip(2), QStringLiteral("$19.25"));
    EXPECT_EQ(chip(1), revenueOf());
    EXPECT_NE(chip(1), firstRevenue);
    EXPECT_EQ(bar->showingLabel()->text(), QStringLiteral("Showing 24 of 24"));
    EXPECT_FALSE(bar->loadMoreButton()->isVisible());
}

// The range of June 2021 holds no shifts, so the read succeeds with no records. That must lead to
// the empty view and not to the error view, with the strip and footer hidden as they would have
// nothing to sum or count.
TEST_F(ShiftTabStandin, AnEmptyResultSaysSoWithoutStripOrFooter) {
    signInAsOwner();
    openTab();
    waitForLoad();
    pickRange(QDate(2021, 6, 1), QDate(2021, 6, 30));
    click(tab->applyButton());
    waitForLoad();
    ASSERT_TRUE(cubit->state().isEmpty());
    EXPECT_EQ(tab->content(), Content::empty);
    EXPECT_EQ(tab->emptyLabel()->text(), i18n(QStringLiteral("reports.shifts.empty")));
    EXPECT_TRUE(tab->emptyLabel()->isVisible());
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
}

// A failed load shows the error view; its retry reads the default filter, not the one that failed.
TEST_F(ShiftTabStandin, AFailedLoadShowsTheErrorViewAndRetryLoadsTheDefault) {
    signInAsOwner();
    // Lets the system pick a free port by listening on port 0, notes the number, and releases it
    // when the inner scope ends. Connections to that address are then refused quickly, which gives
    // a real network failure without waiting for a timeout.
    QUrl dead = standin.baseUrl();
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        dead.setPort(probe.serverPort());
    }
    // Created before the tab opens so that the message of the very first failed load is caught
    // too.
    report_tab_fixture::ReportMessageLog log;
    openTab({1440, 900}, clientAt(dead));
    waitForLoad();
    ASSERT_EQ(cubit->state().status, ReportStatus::error);
    // A second failure with a filter other than the default is needed; otherwise retry's return to
    // the default could not be told apart from repeating the failed filter.
    click(tab->statusSegment(ShiftStatusFilter::open));
    click(tab->applyButton());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, ReportStatus::error);
    ASSERT_EQ(cubit->state().filter.status, ShiftStatusFilter::open);
    EXPECT_EQ(tab->content(), Content::error);
    ASSERT_TRUE(cubit->state().errorMessage);
    EXPECT_EQ(tab->errorView()->messageLabel()->text(), *cubit->state().errorMessage);
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    const auto messages = log.texts();
    // One message for each failed load, and the last one carries the same text that the error view
    // shows.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.last().contains(*cubit->state().errorMessage)) << messages.last().toStdString();

    auto *retry = tab->errorView()->retryButton();
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    click(retry);
    // Checked before any wait, as the holder takes on the default filter and the loading status
    // within the click itself.
    EXPECT_EQ(cubit->state().status, ReportStatus::loading);
    EXPECT_EQ(cubit->state().filter, reports::ShiftReportFilter{});
    EXPECT_EQ(tab->selectedStatus(), ShiftStatusFilter::open);  // the bar is left as it was
    // The client still points at the closed port, so the retry fails as well and the error view
    // returns.
    waitForLoad();
    EXPECT_EQ(tab->content(), Content::error);
}

// Runs the export twice on the same tab, first to a writable path and then into a folder that does
// not exist. The second run shows that an export error, unlike a load error, leaves the loaded
// rows, strip and footer in place.
TEST_F(ShiftTabStandin, ExportWritesTheFileShowsThePathAndAFailureKeepsTheRows) {
    signInAsOwner();
    openTab();
    waitForLoad();
    const auto rows = cubit->state().records.size();
    ASSERT_GT(rows, 0);
    const struct {
        const char *name;
        QString path;
        bool succeeds;
    } cases[] = {
        {"written", folder.filePath(QStringLiteral("shifts.csv")), true},
        {"into a missing folder", folder.filePath(QStringLiteral("missing/folder/shifts.csv")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The answer has to be ready before the export starts, because the recording file dialog
        // gives it back in place of a user's choice.
        dialogs->answers = {c.path};
        // Held through a guarded pointer, since the sheet may close and be deleted by itself
        // during the export; the end of the loop tests it for null.
        QPointer<ModalSheet> sheet = openExportSheet(tab->bottomBar()->exportButton());
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(sheet->options().dismissible);
        auto *dialog = exportDialogOf(sheet);
        ASSERT_TRUE(dialog);
        // Starts recording before the export does. The exported status is soon followed by loaded,
        // so polling the current state could miss it.
        testing_support::PassedStatuses statuses(&*cubit);
        report_tab_fixture::ReportMessageLog shown;
        dialog->performExport();
        ASSERT_TRUE(waitUntil([&] { return !dialogs->offers.isEmpty(); }));
        EXPECT_TRUE(dialogs->offers.last().suggestedName.startsWith(QStringLiteral("shift_report_")));
        if (c.succeeds) {
            ASSERT_TRUE(waitUntil([&] { return statuses.passed(ReportStatus::exported); }));
            EXPECT_TRUE(QFile::exists(c.path));
            // The file has to hold more rows than the tab has records, so a file with nothing but
            // the data rows would not pass.
            EXPECT_GT(reportCsvRows(c.path), int(rows));
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Exported to ") + c.path));
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
            EXPECT_FALSE(tab->bottomBar()->inputs().isExporting);
        } else {
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Export failed: ")));
            // The status is error here, yet the content stays the table, because the records
            // loaded earlier are still held.
            EXPECT_EQ(tab->content(), Content::table);
            EXPECT_EQ(tab->table()->rowCount(), rows);
            EXPECT_TRUE(tab->summaryStrip()->isVisible());
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
        }
        // The outcome of this wait is deliberately not checked: a sheet that is still open
        // afterwards is closed by hand, so the next case begins without one.
        waitUntil([&] { return !sheet || sheet->isClosing(); });
        if (sheet && !sheet->isClosing()) sheet->closeWith();
        QCoreApplication::processEvents();
    }
}

// Signs in with another account and stores a closed shift for its store, since the default filter
// would leave an open one out. The footer and its count are visible, so the hidden export button
// is not just the effect of a hidden footer.
TEST_F(ShiftTabStandin, TheBattambangManagerSeesShiftsButNoExportButton) {
    signInAsShop();
    addShift(QStringLiteral("shift-bb01"), demo::storeBattambangId(),
             {{"terminal_id", "bb01-till"}, {"cashier_id", demo::shop().userId.toStdString()}, {"opening_float", 10.0},
              {"closing_cash", 10.0}, {"status", "closed"}, {"opened_at", "2025-04-02T01:00:00Z"},
              {"closed_at", "2025-04-02T09:00:00Z"}});
    openTab();
    waitForLoad();
    ASSERT_EQ(cubit->state().status, ReportStatus::loaded);
    ASSERT_GE(rowOf(QStringLiteral("shift-bb01")), 0);
    EXPECT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->showingLabel()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->exportButton()->isVisible());
}

// The holder outlives the tab, so a reply arriving after the tab is gone must still be taken in:
// it ends loaded with the four seeded shifts. The macro is needed because a fatal failure inside
// the helper would otherwise end the helper and let this test go on.
TEST_F(ShiftTabStandin, TheTabRemovedWhileAReadIsHeldLeavesTheHolderSound) {
    signInAsOwner();
    ASSERT_NO_FATAL_FAILURE(removeTabWhileHeld(QStringLiteral("reports/shifts"), [&] { openTab(); }));
    ASSERT_TRUE(waitUntil([this] { return cubit->state().status == ReportStatus::loaded; }));
    EXPECT_EQ(cubit->state().records.size(), 4);
}

// The sheet goes with the tab, and with the whole window, without touching either afterwards.
TEST_F(ShiftTabStandin, AnOpenDetailSheetGoesWithItsTabAndWithThePage) {
    signInAsOwner();
    // The first pass deletes the tab while the window stays, the second deletes the window with
    // everything in it. Each pass opens a new tab and sheet.
    for (const bool wholeWindow : {false, true}) {
        SCOPED_TRACE(wholeWindow);
        openTab();
        waitForLoad();
        auto *detail = openDetailOfRow(0);
        ASSERT_TRUE(detail);
        // A guarded pointer turns null when the sheet is deleted, so it can be examined after its
        // owner has gone.
        QPointer<ModalSheet> sheet = ModalSheet::of(detail);
        ASSERT_TRUE(sheet);
        if (wholeWindow) {
            delete host;
            host = nullptr;
        } else {
            delete tab.data();
        }
        // Right after the deletion the sheet may still exist while closing, which is accepted;
        // after the deferred deletions below it has to be gone.
        EXPECT_TRUE(sheet.isNull() || sheet->isClosing());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull());
        EXPECT_FALSE(tab);
        // Removes the window left over from the first pass; in the second the pointer is already
        // null and deleting it does nothing. Setting it to null keeps the deleted window from
        // being used or deleted again.
        delete host;
        host = nullptr;
        cubit->close();
    }
}

// Takes a picture of the tab and the sheet for each listed language and size, and also checks the
// layout and that no text is left as a translation key.
TEST_F(ShiftTabStandin, Screenshots) {
    signInAsOwner();
    addMarchShifts();
    const report_tab_fixture::ReportLightTheme theme;
    for (const auto &shot : report_tab_fixture::kReportShots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        // Set before the tab is built, so its labels and headers are created in this language.
        Localization::instance().setLanguage(language);
        openTab(shot.size);
        waitForLoad();
        ASSERT_EQ(cubit->state().records.size(), 8);
        // A translation that was not found would show up as its key, which begins with "reports.",
        // so this finds headers lacking a text in the current language.
        for (int col = 0; col < tab->table()->columnCount(); ++col)
            EXPECT_FALSE(tab->table()->horizontalHeaderItem(col)->text().startsWith(QStringLiteral("reports."))) << col;
        // The table fills the width it is given.
        int columns = 0;
        for (int col = 0; col < tab->table()->columnCount(); ++col) columns += tab->table()->columnWidth(col);
        EXPECT_GE(columns, tab->table()->viewport()->width());
        const QString size = QStringLiteral("%1x%2").arg(shot.size.width()).arg(shot.size.height());
        testing_support::saveScreenshot(host, QStringLiteral("shift_report_tab_%1_%2.png").arg(language, size));

        auto *detail = openDetailOfRow(rowOf(QStringLiteral("shift-plus")));
        ASSERT_TRUE(detail);
        for (auto *label : detail->findChildren<QLabel *>())
            EXPECT_FALSE(label->text().startsWith(QStringLiteral("reports."))) << label->text().toStdString();
        // Every row of the sheet is on screen.
        auto *panel = ModalSheet::of(detail)->panel();
        const auto *revenue = detail->valueLabel(QStringLiteral("reports.shifts.col_revenue"));
        // Maps the bottom edge of the revenue value into the panel's coordinates; if it lies
        // beyond the panel's height, the row is cut off.
        EXPECT_LE(revenue->mapTo(panel, QPoint(0, revenue->height())).y(), panel->height());
        testing_support::saveScreenshot(host, QStringLiteral("shift_detail_sheet_%1_%2.png").arg(language, size));
        closeSheets();
        // The window goes first and the holder is closed after it, so each language and size
        // starts with its own window and holder and the tab is gone by the time its holder closes.
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        cubit->close();
        cubit.reset();
    }
}

} // namespace shift_report_tab_test
