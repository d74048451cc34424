// The sales report tab over its real holder, repository and export service and the stand-in.
#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_periods.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "feature/reports/presentation/sales_report_tab.h"
#include "report_tab_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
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
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

namespace sales_report_tab_test {

using reports::ReportStatus;
using reports::SalesChannelFilter;
using reports::SalesReportCubit;
using reports::SalesReportTab;
using reports::SalesReportTableModel;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
using Content = SalesReportTab::Content;
using report_tab_fixture::reportHasMessage;
using report_tab_fixture::reportMessageLabels;

// Chooses an item of a drop-down as a user does: the box moves, then says it was activated.
void chooseItem(QComboBox *box, const QVariant &data) {
    // The search goes by item data, not by the shown text, so it works in any interface language.
    // An unknown key gives -1, and the assertion then leaves this helper alone; the calling test
    // runs on.
    const int index = box->findData(data);
    ASSERT_GE(index, 0) << data.toString().toStdString();
    box->setCurrentIndex(index);
    // A change made by code does not make QComboBox emit activated, so the signal is sent by hand.
    // It also fires when the item was already the current one.
    Q_EMIT box->activated(index);
}

// Keeps the order of the items, so one comparison with a list checks the keys, their order and
// their number.
QStringList itemKeys(const QComboBox *box) {
    QStringList keys;
    for (int i = 0; i < box->count(); ++i) keys << box->itemData(i).toString();
    return keys;
}

struct SalesTabStandin : report_tab_fixture::ReportTabStandin<SalesReportCubit, SalesReportTab> {
    // The day is pinned before any tab opens, because the default month, the list of months and
    // the last day of the calendar follow from it.
    void SetUp() override {
        ReportTabStandin::SetUp();
        // March 2025: only the sales a test adds fall in it.
        reports::setReportTodayForTesting(QDate(2025, 3, 20));
    }
    // Makes a new holder each time, so no filter or rows carry over from an earlier tab. Without a
    // client it reads through the fixture's own; a test of failure passes one that cannot connect.
    void openTab(QSize size = {1440, 900}, std::shared_ptr<ApiClient> client = {}) {
        showTab(std::make_shared<SalesReportCubit>(std::make_shared<reports::ReportsRepositoryImpl>(client ? client : api),
                                                   std::make_shared<reports::DataExportService>()),
                size);
    }
    // An error ends the wait as well, so tests that need rows check the status afterwards. A
    // status left at loaded by an earlier read would end it at once: after Apply or Clear it works
    // because loading is set within the call itself.
    void waitForLoad() {
        ASSERT_TRUE(waitUntil([&] {
            const auto status = cubit->state().status;
            return status == ReportStatus::loaded || status == ReportStatus::error;
        }));
    }
    // Counts from the last clearRequests, so after a clear index 0 is the first read of the step
    // under test.
    QList<standin::RecordedRequest> salesReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/sales"));
    }
    // QList::value hands back a default request for an index past the end, so a read that was not
    // sent shows up as a failed comparison instead of an access outside the list.
    QString sent(int index, const char *key) const {
        return testing_support::queryValue(salesReads().value(index), QString::fromLatin1(key));
    }
    // A counter sale of PP01.
    void addCounterSale(const char *id, const char *receipt, const char *createdAt, double subtotal, double discount,
                        double total, const char *status, const char *method) {
        standin.server().backend().documents().insertWithId(
            QStringLiteral("pos_sales"), {{"_id", id},
                                          {"store_id", demo::storePhnomPenhId().toStdString()},
                                          {"receipt_number", receipt},
                                          {"created_at", createdAt},
                                          {"subtotal", subtotal},
                                          {"discount_total", discount},
                                          {"tax_total", 0.0},
                                          {"total", total},
                                          {"status", status},
                                          {"payment_method", method}});
    }
    // Three March sales: an earned counter sale with a discount, a refunded one without a
    // receipt number, and an earned online order.
    void addMarchSales() {
        // Times are stored in UTC, while the table shows them seven hours later: 03:30 reads as
        // 10:30. The three sales fall on different days, which fixes their order in the table and
        // lets a range of days leave one out.
        addCounterSale("tab-sale-1", "R-1001", "2025-03-14T03:30:00Z", 1247, 12.5, 1234.5, "completed", "cash");
        addCounterSale("tab-sale-2", "", "2025-03-15T02:00:00Z", 20, 0, 20, "refunded", "");
        addOnlineOrder("tab-order-1", "SO-77", "2025-03-16T05:00:00Z", 100, 10, "Completed");
    }
    // A paid online order of PP01 without discount, paid by KHQR.
    void addOnlineOrder(const char *id, const char *number, const char *placedAt, double subtotal, double tax,
                        const char *status) {
        // Orders name their fields differently from counter sales (placed_at for created_at,
        // sub_total_amount for subtotal), yet both kinds end up in the same table. The total is
        // worked out here: 100 plus 10 tax gives 110.
        standin.server().backend().documents().insertWithId(QStringLiteral("sale_orders"),
                                                            {{"_id", id},
                                                             {"store_id", demo::storePhnomPenhId().toStdString()},
                                                             {"order_number", number},
                                                             {"placed_at", placedAt},
                                                             {"sub_total_amount", subtotal},
                                                             {"discount_amount", 0.0},
                                                             {"tax_amount", tax},
                                                             {"total_amount", subtotal + tax},
                                                             {"payment_method_type", "KHQR"},
                                                             {"sale_order_status", status},
                                                             {"payment_status", "paid"}});
    }
    // Reads the display text from the model and not from the view, so a column scrolled out of
    // sight can be checked too.
    QString cell(int row, int column) const { return tab->tableModel()->index(row, column).data().toString(); }
};

// Begins with what the tab reads and shows untouched, then applies months one by one and compares
// the days sent.
TEST_F(SalesTabStandin, StartsOnTheCurrentMonthAndSendsEachMonthAsItsDays) {
    signInAsOwner();
    openTab();
    waitForLoad();
    // Exactly one read: building the controls with their defaults must not set off a second load.
    ASSERT_EQ(salesReads().size(), 1);
    EXPECT_EQ(sent(0, "date_from"), QStringLiteral("2025-03-01"));
    EXPECT_EQ(sent(0, "date_to"), QStringLiteral("2025-03-31"));
    EXPECT_EQ(sent(0, "fetch_all"), QStringLiteral("true"));
    // With both channels wanted the key is left out altogether, not sent with a value such as
    // "all".
    EXPECT_FALSE(testing_support::queryKeys(salesReads().at(0)).contains(QStringLiteral("type")));

    // The panel opens on the defaults: no dot, not even once collapsed.
    EXPECT_TRUE(tab->filtersExpanded());
    EXPECT_EQ(tab->periodKey(), QStringLiteral("2025-03"));
    EXPECT_TRUE(tab->channelSegment(SalesChannelFilter::all)->isChecked());
    EXPECT_FALSE(tab->customRangeLine()->isVisible());
    EXPECT_TRUE(tab->statusChannelHint()->isVisible());
    // The months run from January up to the month of the pinned day, so none after March 2025 is
    // on offer, and the custom range comes last.
    EXPECT_EQ(itemKeys(tab->periodBox()), (QStringList{"2025-01", "2025-02", "2025-03", "custom"}));
    EXPECT_EQ(tab->periodBox()->itemText(0), QStringLiteral("January 2025"));
    EXPECT_EQ(tab->periodBox()->itemText(3), QStringLiteral("Custom range"));
    EXPECT_EQ(tab->periodBox()->currentText(), QStringLiteral("March 2025"));
    click(tab->filterHeader());
    EXPECT_FALSE(tab->filtersExpanded());
    EXPECT_FALSE(tab->filterCountDot()->isVisible());

    // No sale in March 2025: the empty state without strip or footer.
    EXPECT_EQ(tab->content(), Content::empty);
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());

    // Months apply as their first to last day, February of a leap year to the 29th.
    const struct {
        QDate today;
        const char *key;
        const char *from;
        const char *to;
    } months[] = {
        {QDate(2025, 3, 20), "2025-03", "2025-03-01", "2025-03-31"},
        {QDate(2025, 3, 20), "2025-02", "2025-02-01", "2025-02-28"},
        {QDate(2024, 3, 5), "2024-02", "2024-02-01", "2024-02-29"},
    };
    // The tab is reopened after the day is set, so its list offers the month to choose: February
    // 2024 is not among the months of 2025. Dropping the requests after the opening load makes
    // index 0 the read sent by Apply.
    for (const auto &m : months) {
        SCOPED_TRACE(m.key);
        reports::setReportTodayForTesting(m.today);
        closeTab();
        openTab();
        waitForLoad();
        standin.clearRequests();
        chooseItem(tab->periodBox(), QString::fromLatin1(m.key));
        report_tab_fixture::reportSettle(std::chrono::milliseconds(30));
        EXPECT_TRUE(salesReads().isEmpty());  // chosen, not applied
        click(tab->applyButton());
        waitForLoad();
        // In the first case the chosen month is the one already in force, and Apply still has to
        // read again.
        ASSERT_EQ(salesReads().size(), 1);
        EXPECT_EQ(sent(0, "date_from"), QLatin1String(m.from));
        EXPECT_EQ(sent(0, "date_to"), QLatin1String(m.to));
        // The holder keeps the filter as the same text that was sent, which is what a later
        // refresh or retry works from.
        EXPECT_EQ(cubit->state().filter.dateTo, QLatin1String(m.to));
    }
}

// Walks one tab through online, POS and back. Each channel has its own status boxes, and switching
// must drop the statuses of the channel left behind, or they would narrow the next read unseen.
TEST_F(SalesTabStandin, PosClearsTheOrderAndPaymentStatusesAndTheDotCountsWhatDiffers) {
    addMarchSales();
    signInAsOwner();
    openTab();
    waitForLoad();
    click(tab->channelSegment(SalesChannelFilter::online));
    EXPECT_TRUE(tab->statusBox(QStringLiteral("order_status"))->isVisible());
    EXPECT_FALSE(tab->statusBox(QStringLiteral("pos_status"))->isVisible());
    EXPECT_FALSE(tab->statusChannelHint()->isVisible());
    chooseItem(tab->statusBox(QStringLiteral("order_status")), QStringLiteral("completed"));
    chooseItem(tab->statusBox(QStringLiteral("payment_status")), QStringLiteral("paid"));
    // Channel, order status and payment status make three. The period is still the current month,
    // a default, and adds nothing.
    EXPECT_EQ(tab->activeFilterCount(), 3);
    click(tab->filterHeader());
    EXPECT_TRUE(tab->filterCountDot()->isVisible());
    EXPECT_EQ(tab->filterCountDot()->text(), QStringLiteral("3"));

    // The panel is collapsed at this point, so the filter is applied through the tab's method and
    // not by a click on the button inside the panel.
    standin.clearRequests();
    tab->applyFilter();
    waitForLoad();
    EXPECT_EQ(sent(0, "type"), QStringLiteral("online"));
    EXPECT_EQ(sent(0, "order_status"), QStringLiteral("completed"));
    EXPECT_EQ(sent(0, "payment_status"), QStringLiteral("paid"));
    // The order is stored as "Completed" and asked for as "completed": the match must not depend
    // on case. Both counter sales stay out because of the channel.
    ASSERT_EQ(cubit->state().records.size(), 1);
    EXPECT_EQ(cell(0, SalesReportTableModel::reference), QStringLiteral("SO-77"));

    // POS clears both statuses; the count now holds the channel, then its status and a month.
    click(tab->filterHeader());
    // The panel unfolds over time, and its height limit is lifted once that is done. Clicking a
    // segment before then could miss it.
    ASSERT_TRUE(waitUntil([&] { return tab->filterBody()->maximumHeight() == QWIDGETSIZE_MAX; }));  // opened
    click(tab->channelSegment(SalesChannelFilter::pos));
    EXPECT_FALSE(tab->orderStatus());
    EXPECT_FALSE(tab->paymentStatus());
    // Down from three to one: the two online statuses are gone and the channel remains.
    EXPECT_EQ(tab->activeFilterCount(), 1);
    chooseItem(tab->statusBox(QStringLiteral("pos_status")), QStringLiteral("refunded"));
    EXPECT_EQ(tab->activeFilterCount(), 2);
    chooseItem(tab->periodBox(), QStringLiteral("2025-01"));
    // January differs from the current month, so the period is counted now, next to the channel
    // and its status.
    EXPECT_EQ(tab->activeFilterCount(), 3);
    // Back to March, where the refunded sale lies. Left on January, the read below would find
    // nothing.
    chooseItem(tab->periodBox(), QStringLiteral("2025-03"));
    // Back to online, the POS status goes too and the online boxes read "any".
    click(tab->channelSegment(SalesChannelFilter::online));
    EXPECT_FALSE(tab->posStatus());
    // Index 0 is the entry that sets no status, so the box agrees with the cleared value and does
    // not show the old choice.
    EXPECT_EQ(tab->statusBox(QStringLiteral("order_status"))->currentIndex(), 0);
    click(tab->channelSegment(SalesChannelFilter::pos));
    // Has to be chosen again, since the detour through online dropped it.
    chooseItem(tab->statusBox(QStringLiteral("pos_status")), QStringLiteral("refunded"));

    standin.clearRequests();
    click(tab->applyButton());
    // Looked at right after the click, with no events processed in between: loading must start
    // within the click. The button stays off meanwhile, so a second click cannot send a second
    // read.
    EXPECT_FALSE(tab->applyButton()->isEnabled());  // loading
    EXPECT_EQ(tab->content(), Content::loading);
    waitForLoad();
    // Looks for the keys and not their values, so a cleared status sent along as an empty
    // parameter would be noticed too.
    const QStringList keys = testing_support::queryKeys(salesReads().at(0));
    EXPECT_EQ(sent(0, "type"), QStringLiteral("pos"));
    EXPECT_EQ(sent(0, "pos_status"), QStringLiteral("refunded"));
    EXPECT_FALSE(keys.contains(QStringLiteral("order_status")));
    EXPECT_FALSE(keys.contains(QStringLiteral("payment_status")));
    // One refunded sale and no earned one: nothing earned, an average of zero, and no net revenue
    // below nothing: the refund never entered the gross.
    ASSERT_EQ(cubit->state().records.size(), 1);
    // The figures are, in order: number of sales, revenue earned, net revenue, average and
    // discounts. The refunded sale counts in the first but not as earned, so the average has no
    // sales to divide by and must read as zero.
    EXPECT_EQ(tab->statValue(0), QStringLiteral("1"));
    EXPECT_EQ(tab->statValue(1), QStringLiteral("$0.00"));
    EXPECT_EQ(tab->statValue(2), QStringLiteral("$0.00"));
    EXPECT_EQ(tab->statValue(3), QStringLiteral("$0.00"));

    // Clear: every control back to its default and the current month again.
    standin.clearRequests();
    // Unlike a choice in a box, Clear reads again by itself, with no Apply after it.
    click(tab->clearButton());
    EXPECT_EQ(tab->channel(), SalesChannelFilter::all);
    EXPECT_FALSE(tab->posStatus());
    EXPECT_EQ(tab->activeFilterCount(), 0);
    EXPECT_TRUE(tab->channelSegment(SalesChannelFilter::all)->isChecked());
    waitForLoad();
    EXPECT_FALSE(testing_support::queryKeys(salesReads().at(0)).contains(QStringLiteral("type")));
    // Three records again shows that the channel and the status left the request as well as the
    // controls.
    EXPECT_EQ(cubit->state().records.size(), 3);
}

// Checks the same three sales as cells, as figures in the strip and against the financial
// statement, so that the three views cannot drift apart.
TEST_F(SalesTabStandin, RowsAndFiguresShowTheSalesOfThePeriod) {
    addMarchSales();
    signInAsOwner();
    openTab();
    waitForLoad();
    // The wait above also ends on an error; stopping here gives a clearer failure than a row count
    // of zero.
    ASSERT_EQ(cubit->state().status, ReportStatus::loaded);
    ASSERT_EQ(tab->tableModel()->rowCount(), 3);
    EXPECT_EQ(tab->content(), Content::table);
    EXPECT_TRUE(tab->summaryStrip()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_EQ(tab->bottomBar()->showingLabel()->text(), QStringLiteral("Showing 3 of 3"));
    // The whole period comes in one read, so there is no next page: neither the button nor the
    // pull at the end of the list may offer one.
    EXPECT_FALSE(tab->bottomBar()->loadMoreButton()->isVisible());
    EXPECT_FALSE(tab->refresher()->hasMore());

    // Newest first: the online order, the refund without a receipt number, the discounted sale.
    const struct {
        int row;
        int column;
        const char *text;
    } cells[] = {
        {0, SalesReportTableModel::reference, "SO-77"},
        {0, SalesReportTableModel::channel, "ONLINE"},
        {0, SalesReportTableModel::date, "16 Mar 2025 • 12:00"},
        {0, SalesReportTableModel::tax, "$10.00"},
        {0, SalesReportTableModel::payment, "khqr"},
        {0, SalesReportTableModel::status, "COMPLETED"},
        {1, SalesReportTableModel::reference, "tab-sale-2"},
        {1, SalesReportTableModel::discount, "$0.00"},
        {1, SalesReportTableModel::payment, "in_store"},
        {1, SalesReportTableModel::status, "REFUNDED"},
        {2, SalesReportTableModel::reference, "R-1001"},
        {2, SalesReportTableModel::channel, "POS"},
        {2, SalesReportTableModel::date, "14 Mar 2025 • 10:30"},
        {2, SalesReportTableModel::subtotal, "$1,247.00"},
        {2, SalesReportTableModel::discount, "-$12.50"},
        {2, SalesReportTableModel::total, "$1,234.50"},
        {2, SalesReportTableModel::payment, "cash"},
    };
    // Row 1 was stored with an empty receipt number and an empty payment method. Its reference
    // falls back to the document's id and its payment reads in_store. The method stored as KHQR
    // comes out in lower case.
    for (const auto &c : cells) {
        SCOPED_TRACE(c.text);
        // The dot between date and time takes several bytes in UTF-8, so the expected text cannot
        // be read as Latin-1 here.
        EXPECT_EQ(cell(c.row, c.column), QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(tab->tableModel()->isDiscounted(2));
    EXPECT_FALSE(tab->tableModel()->isDiscounted(1));
    EXPECT_EQ(tab->tableModel()->badgeAt(0, SalesReportTableModel::channel)->fill, QColor(QStringLiteral("#BBDEFB")));
    EXPECT_EQ(tab->tableModel()->badgeAt(1, SalesReportTableModel::status)->fill, QColor(QStringLiteral("#FFCDD2")));
    EXPECT_EQ(tab->tableModel()->headerData(SalesReportTableModel::total, Qt::Horizontal).toString(), QStringLiteral("Total"));
    EXPECT_LE(tab->table()->columnWidth(SalesReportTableModel::reference), 160 + 16);

    // Earned: 1,234.50 + 110; net: 1,347 gross less 12.50 discount. The refunded sale never
    // entered the gross, so it is not taken off again.
    const char *figures[] = {"3", "$1,344.50", "$1,334.50", "$672.25", "$12.50"};
    // The average divides by the two earned sales and not by the three listed: 1,344.50 / 2 =
    // 672.25. Earned and net differ by the 10.00 tax of the online order, since the gross is 1,247
    // + 100 without tax.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tab->statValue(i), QLatin1String(figures[i])) << i;
    QStringList labels;
    for (const QLabel *label : tab->summaryStrip()->findChildren<QLabel *>()) labels << label->text();
    // The wording matters because the figure takes in sales by their status, whatever their
    // payment status says.
    EXPECT_TRUE(labels.contains(QStringLiteral("Revenue earned"))) << "it counts earned sales, paid or not";
    // The Financial tab's statement of the same sales books the refund once: the same net revenue.
    const auto statement = await(reports::ReportsRepositoryImpl(api).getFinancialReport(
        reports::FinancialReportFilter::currentMonth(QDate(2025, 3, 20))));
    EXPECT_DOUBLE_EQ(statement.summary.refunds, 20);
    // Compared as formatted text, so the two must agree to the cent while rounding noise in the
    // doubles does no harm.
    EXPECT_EQ(MoneyFormatter::formatUsd(statement.summary.netRevenue), tab->statValue(2));

    // The frame's pull reloads the filter in force.
    standin.clearRequests();
    await(tab->refresh());
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::completed);
    // One pull means one read, with the days of the filter last applied.
    ASSERT_EQ(salesReads().size(), 1);
    EXPECT_EQ(sent(0, "date_from"), QStringLiteral("2025-03-01"));
}

TEST(SalesReportTableModel, CellsFallBackAndAmountsReadAsMoney) {
    // The language is shared by the whole process and this test has no fixture to set it, so it
    // must not rely on what an earlier test left behind.
    Localization::instance().setLanguage(QStringLiteral("en"));
    reports::SalesReportRecord base;
    base.transactionId = QStringLiteral("tx-1");
    base.channel = QStringLiteral("Online");
    const struct {
        const char *name;
        // Works on a fresh copy of the base record, so no case sees the changes of another.
        std::function<void(reports::SalesReportRecord &)> change;
        int column;
        const char *text;
    } cases[] = {
        {"reference falls back to the id", [](auto &) {}, SalesReportTableModel::reference, "tx-1"},
        {"neither method nor mode", [](auto &) {}, SalesReportTableModel::payment, "—"},
        {"an empty method gives way to the mode",
         [](auto &r) {
             // Cleared outright so that the case holds even if the base record were given a
             // method.
             r.paymentMethod = QString();
             r.paymentMode = QStringLiteral("cod");
         },
         SalesReportTableModel::payment, "cod"},
        {"no status", [](auto &) {}, SalesReportTableModel::status, "—"},
        {"the payment status stands in", [](auto &r) { r.paymentStatus = QStringLiteral("partially_paid"); },
         SalesReportTableModel::status, "PARTIALLY PAID"},
        {"a negative total", [](auto &r) { r.totalAmount = -1234.5; }, SalesReportTableModel::total, "-$1,234.50"},
        {"a big subtotal", [](auto &r) { r.subtotal = 1234567.891; }, SalesReportTableModel::subtotal, "$1,234,567.89"},
        {"a negative discount reads as none", [](auto &r) { r.discountAmount = -3; }, SalesReportTableModel::discount, "$0.00"},
        {"a discount", [](auto &r) { r.discountAmount = 0.125; }, SalesReportTableModel::discount, "-$0.13"},
        {"a discount below a cent reads as none", [](auto &r) { r.discountAmount = 0.004; }, SalesReportTableModel::discount, "$0.00"},
        {"a date that does not parse", [](auto &r) { r.date = QStringLiteral("yesterday"); }, SalesReportTableModel::date, "yesterday"},
        {"a day alone", [](auto &r) { r.date = QStringLiteral("2025-03-14"); }, SalesReportTableModel::date, "14 Mar 2025 • 07:00"},
        {"the channel upper-cased", [](auto &) {}, SalesReportTableModel::channel, "ONLINE"},
    };
    // Pins the zone for the rest of the test. A day without a time is read as midnight UTC, which
    // is 07:00 in Phnom Penh; in another zone the expected hour would differ.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto record = base;
        c.change(record);
        SalesReportTableModel model;
        model.setRecords({record});
        // Rounding comes before the choice of sign: 0.004 rounds to nothing and shows $0.00 with
        // no minus, while 0.125, which a double holds exactly, rounds up to -$0.13. A negative
        // discount is taken as none, but a negative total keeps its sign.
        EXPECT_EQ(model.index(0, c.column).data().toString(), QString::fromUtf8(c.text));
    }
    SalesReportTableModel model;
    model.setRecords({base});
    // Without any status the cell shows a dash and there is no badge at all, so callers have to
    // test the result before using it.
    EXPECT_FALSE(model.badgeAt(0, SalesReportTableModel::status));
    EXPECT_FALSE(model.isDiscounted(0));
    EXPECT_EQ(model.badgeAt(0, SalesReportTableModel::channel)->fill, QColor(QStringLiteral("#BBDEFB")));
    // Tests one flag instead of the whole value, so a vertical alignment may be combined with it.
    // Amounts go to the right, texts to the left.
    EXPECT_TRUE(model.index(0, SalesReportTableModel::total).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(model.index(0, SalesReportTableModel::payment).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
}

// The match ignores case, and underscores turn into spaces in the text. It takes the whole word:
// partially_paid is blue and not green like paid, and partially_shipped, which has no hue of its
// own, falls back to grey.
TEST(ReportBadges, StatusesAndChannelsTakeTheirHue) {
    const struct {
        const char *value;
        const char *text;
        const char *fill;
        const char *ink;
    } statuses[] = {
        {"Completed", "COMPLETED", "#C8E6C9", "#2E7D32"},       {"paid", "PAID", "#C8E6C9", "#2E7D32"},
        {"approved", "APPROVED", "#C8E6C9", "#2E7D32"},         {"cancelled", "CANCELLED", "#FFCDD2", "#C62828"},
        {"VOIDED", "VOIDED", "#FFCDD2", "#C62828"},             {"refunded", "REFUNDED", "#FFCDD2", "#C62828"},
        {"pending", "PENDING", "#FFE0B2", "#EF6C00"},           {"draft", "DRAFT", "#FFE0B2", "#EF6C00"},
        {"posted", "POSTED", "#BBDEFB", "#1565C0"},             {"partially_paid", "PARTIALLY PAID", "#BBDEFB", "#1565C0"},
        {"partially_shipped", "PARTIALLY SHIPPED", "#F5F5F5", "#424242"},
    };
    for (const auto &s : statuses) {
        SCOPED_TRACE(s.value);
        const auto look = reports::reportStatusLook(QString::fromLatin1(s.value));
        EXPECT_EQ(look.text, QLatin1String(s.text));
        EXPECT_EQ(look.fill, QColor(QLatin1String(s.fill)));
        EXPECT_EQ(look.ink, QColor(QLatin1String(s.ink)));
    }
    EXPECT_EQ(reports::reportChannelLook(QStringLiteral("ONLINE")).fill, QColor(QStringLiteral("#BBDEFB")));
    EXPECT_EQ(reports::reportChannelLook(QStringLiteral("pos")).fill, QColor(QStringLiteral("#C8E6C9")));
    // A channel that is not known still gets a readable text, its own name in upper case.
    EXPECT_EQ(reports::reportChannelLook(QStringLiteral("kiosk")).text, QStringLiteral("KIOSK"));
    reports::ReportStatusBadge badge(QStringLiteral("partially_paid"));
    EXPECT_EQ(badge.look().text, QStringLiteral("PARTIALLY PAID"));
    // The badge is never shown here; a width above zero means it asks a layout for room, so it
    // would not collapse to nothing.
    EXPECT_GT(badge.sizeHint().width(), 0);
}

// The marketplace's statement books an approved order the strip does not count: the strip says
// in words which sales it counts, in the language on screen.
TEST_F(SalesTabStandin, TheFiguresSayWhichSalesTheyCountBesideTheStatement) {
    addMarchSales();
    // The fourth sale is approved but not completed, and without tax, so it would add the same 50
    // to both revenue and net revenue if it were counted.
    addOnlineOrder("tab-order-2", "SO-78", "2025-03-17T05:00:00Z", 50, 0, "APPROVED");
    signInAsOwner();
    openTab();
    waitForLoad();
    ASSERT_EQ(tab->tableModel()->rowCount(), 4);
    // Listed, not counted: the figures of the three other sales.
    EXPECT_EQ(tab->statValue(1), QStringLiteral("$1,344.50"));
    // Counting the order would give 1,394.50 earned and 1,384.50 net. The second is the net
    // revenue the statement arrives at below.
    EXPECT_EQ(tab->statValue(2), QStringLiteral("$1,334.50"));
    const auto statement = await(reports::ReportsRepositoryImpl(api).getFinancialReport(
        reports::FinancialReportFilter::currentMonth(QDate(2025, 3, 20))));
    EXPECT_DOUBLE_EQ(statement.summary.netRevenue, 1334.5 + 50) << "the statement books the approved order";

    ASSERT_TRUE(tab->basisNote()->isVisible());
    EXPECT_EQ(tab->basisNote()->text(), i18n(QStringLiteral("reports.sales.basis_note")));
    // The comparison above would hold for any wording; this ties the note to the kind of sale that
    // is left out.
    EXPECT_TRUE(tab->basisNote()->text().contains(QStringLiteral("Approved")));
    const QString english = tab->basisNote()->text();
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Lets updates queued by the change of language run before the label is read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->basisNote()->text(), i18n(QStringLiteral("reports.sales.basis_note")));
    // Without this a Khmer text identical to the English one, or a switch that did nothing, would
    // go unnoticed.
    EXPECT_NE(tab->basisNote()->text(), english);
}

TEST_F(SalesTabStandin, StatCardsShareTheWidthFromSevenHundredTwentyPoints) {
    addMarchSales();
    signInAsOwner();
    openTab({1000, 800});
    waitForLoad();
    const struct {
        int width;
        bool shared;
    } widths[] = {{720, true}, {719, false}, {1000, true}, {500, false}};
    // The widths go to and fro across the limit, 720, 719, 1000, 500, so the cards must change
    // over in both directions and not just once.
    for (const auto &w : widths) {
        SCOPED_TRACE(w.width);
        host->resize(w.width, 800);
        QCoreApplication::processEvents();
        // The limit is meant for the strip's own width, so the strip has to fill the host exactly,
        // or 720 and 719 would not test the edge.
        ASSERT_EQ(tab->summaryStrip()->width(), w.width);
        EXPECT_EQ(tab->statCardsShareWidth(), w.shared);
        QScrollBar *sideways = tab->summaryStrip()->horizontalScrollBar();
        if (w.shared) {
            // Five equal shares (to a pixel) with 10-point gaps, nothing to scroll.
            for (int i = 1; i < 5; ++i) EXPECT_LE(std::abs(tab->statCard(i)->width() - tab->statCard(0)->width()), 1);
            // QRect::right() is the last pixel inside the card, hence the further 1. A card at 0
            // with a width of 136 ends at 135; the next one at 146 gives 146 - 135 - 1 = 10.
            EXPECT_EQ(tab->statCard(1)->x() - tab->statCard(0)->geometry().right() - 1, 10);
            EXPECT_EQ(sideways->maximum(), 0);
            EXPECT_LE(tab->statCard(4)->geometry().right(), w.width);
        } else {
            // Their own width, in a row that scrolls sideways.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(tab->statCard(i)->width(), std::max(150, tab->statCard(i)->sizeHint().width())) << i;
            // Five cards of at least 150 need 750 even without gaps, more than either narrow width
            // of 719 or 500, so there must be something to scroll.
            EXPECT_GT(sideways->maximum(), 0);
            EXPECT_TRUE(sideways->isVisible());
        }
    }
}

TEST_F(SalesTabStandin, ACustomRangeIsPickedOrLeftAndApplySendsItsDays) {
    addMarchSales();
    signInAsOwner();
    openTab();
    waitForLoad();
    // Chosen but not applied. It differs from the default month, so the cancel below shows whether
    // the tab returns to the last choice or merely to its default.
    chooseItem(tab->periodBox(), QStringLiteral("2025-02"));

    // Cancelled: February stays in force.
    chooseItem(tab->periodBox(), QStringLiteral("custom"));
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    // The last day on offer is the pinned day, so a range cannot reach into the future.
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 3, 20));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeCancel")));
    ASSERT_TRUE(waitUntil([&] { return sheet->isClosing(); }));
    // Lets the tab act on the sheet's result before its controls are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->periodKey(), QStringLiteral("2025-02"));
    // Choosing the custom entry had already moved the box, so a cancel must move it back or the
    // box and the period key would disagree.
    EXPECT_EQ(tab->periodBox()->currentData().toString(), QStringLiteral("2025-02"));
    EXPECT_FALSE(tab->customRange());
    EXPECT_FALSE(tab->customRangeLine()->isVisible());

    // Picked: the line shows the two days and Apply sends them.
    chooseItem(tab->periodBox(), QStringLiteral("custom"));
    sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    // The clicks are sent as signals, which spares finding the day cells on the calendar. The
    // first sets the start of the range and the second its end.
    Q_EMIT calendar->clicked(QDate(2025, 3, 14));
    Q_EMIT calendar->clicked(QDate(2025, 3, 15));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")));
    // The range reaches the tab some time after the confirming click, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return tab->customRange().has_value(); }));
    EXPECT_EQ(tab->periodKey(), QStringLiteral("custom"));
    EXPECT_EQ(tab->periodBox()->currentText(), QStringLiteral("Custom range"));
    EXPECT_TRUE(tab->customRangeLine()->isVisible());
    EXPECT_EQ(tab->customRangeLabel()->text(), QStringLiteral("14 Mar 2025 \u2013 15 Mar 2025"));
    // A custom range counts as one difference, however many days it spans.
    EXPECT_EQ(tab->activeFilterCount(), 1);
    standin.clearRequests();
    click(tab->applyButton());
    waitForLoad();
    ASSERT_EQ(salesReads().size(), 1);
    EXPECT_EQ(sent(0, "date_from"), QStringLiteral("2025-03-14"));
    EXPECT_EQ(sent(0, "date_to"), QStringLiteral("2025-03-15"));
    // Both ends belong to the range: the sales of 14 and 15 March are in, the order of 16 March is
    // out.
    EXPECT_EQ(cubit->state().records.size(), 2);
}

TEST_F(SalesTabStandin, AFailedLoadShowsTheErrorViewAndRetryReadsAgain) {
    signInAsOwner();
    // Nothing normally listens on port 1 of the local machine, so the connection is refused
    // quickly. Signing in is done beforehand and goes through the fixture, so the report read is
    // what fails.
    openTab({1440, 900}, clientAt(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1/"))));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    EXPECT_EQ(tab->content(), Content::error);
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    EXPECT_FALSE(tab->errorMessageLabel()->text().isEmpty());
    // The same text appears twice, in the error view and as a message over the host.
    EXPECT_TRUE(reportHasMessage(host, tab->errorMessageLabel()->text()));
    click(tab->retryButton());
    // Must be set within the click; otherwise the wait for an error below would be met by the
    // first failure and prove nothing.
    EXPECT_EQ(cubit->state().status, ReportStatus::loading);
    // Retry repeats the filter of the failed read, so the holder has to keep it through an error.
    EXPECT_EQ(cubit->state().filter.dateFrom, QStringLiteral("2025-03-01"));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    // A refresh that fails says so to the frame.
    await(tab->refresh());
    // The refresh still comes to an end after a failure, so the frame does not go on spinning; the
    // phase carries the outcome.
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::failed);
}

TEST_F(SalesTabStandin, ExportWritesTheFileShowsThePathAndTheFooterComesBack) {
    addMarchSales();
    signInAsOwner();
    openTab();
    waitForLoad();
    const struct {
        const char *name;
        // The order of the cases matters: the second path uses the file written by the first as if
        // it were a folder, which makes the write fail.
        QString path;
        bool succeeds;
    } cases[] = {
        {"written", folder.filePath(QStringLiteral("sales.csv")), true},
        {"a folder that is a file", folder.filePath(QStringLiteral("sales.csv/inner.csv")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ModalSheet> sheet;
        // The exported status is passed through on the way back to loaded, so a look at the
        // current status could miss it. This and the message log have to exist before the export
        // begins.
        testing_support::PassedStatuses statuses(&*cubit);
        report_tab_fixture::ReportMessageLog shown;
        // A fatal assertion inside the helper ends the helper alone; this stops the test too,
        // before it goes on without a sheet.
        ASSERT_NO_FATAL_FAILURE(exportTo(tab->bottomBar()->exportButton(), c.path, sheet));
        EXPECT_TRUE(dialogs->offers.last().suggestedName.startsWith(QStringLiteral("sales_report_")));
        if (c.succeeds) {
            ASSERT_TRUE(waitUntil([&] { return statuses.passed(ReportStatus::exported); }));
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString written = QString::fromUtf8(file.readAll());
            // The rows on screen, amounts as plain two-decimal numbers.
            for (const char *part : {"SO-77", "R-1001", "1234.50", "110.00"}) EXPECT_TRUE(written.contains(QLatin1String(part))) << part;
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Exported to ") + c.path));
            // By now the status may be exported or loaded already. The footer has to be there in
            // both, so it is checked here and again once loaded is reached.
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
            EXPECT_FALSE(tab->bottomBar()->inputs().isExporting);
        } else {
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
            EXPECT_TRUE(reportHasMessage(host, QStringLiteral("Export failed: ")));
            // The error status alone does not bring up the error view. The rows read earlier stay
            // in the table, while strip and footer are hidden.
            EXPECT_EQ(tab->content(), Content::table);
            EXPECT_EQ(tab->tableModel()->rowCount(), 3);
            EXPECT_FALSE(tab->summaryStrip()->isVisible());
            EXPECT_FALSE(tab->bottomBar()->isVisible());
        }
        // The pointer turns null when the sheet is deleted, so either end is fine. Waiting keeps
        // this sheet from being in the way of the next case.
        waitUntil([&] { return !sheet || sheet->isClosing(); });
        QCoreApplication::processEvents();
    }
}

TEST_F(SalesTabStandin, AReaderOfTheFiguresGetsNoExportButton) {
    signInAsFigureReader();
    // Inserted by hand because the helper writes to the Phnom Penh store, and this sale belongs to
    // the Battambang one. It has no subtotal, discount, tax or payment method and must be listed
    // all the same.
    standin.server().backend().documents().insertWithId(
        QStringLiteral("pos_sales"), {{"_id", "tab-bb-sale"},
                                      {"store_id", demo::storeBattambangId().toStdString()},
                                      {"receipt_number", "BB-1"},
                                      {"created_at", "2025-03-14T03:30:00Z"},
                                      {"total", 5.0},
                                      {"status", "completed"}});
    openTab();
    waitForLoad();
    ASSERT_EQ(cubit->state().status, ReportStatus::loaded);
    ASSERT_FALSE(cubit->state().records.isEmpty());
    // Needed for the next check to mean something: a button in a hidden footer is not visible
    // either, and the footer is hidden when there are no sales.
    EXPECT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->exportButton()->isVisible());
}

// The holder outlives the tab here: the read it began must still finish and fill its state once
// the widget is gone.
TEST_F(SalesTabStandin, TheTabRemovedWhileAReadIsHeldLeavesTheHolderSound) {
    addMarchSales();
    signInAsOwner();
    ASSERT_NO_FATAL_FAILURE(removeTabWhileHeld(QStringLiteral("reports/sales"), [&] { openTab(); }));
    ASSERT_TRUE(waitUntil([this] { return cubit->state().status == ReportStatus::loaded; }));
    EXPECT_EQ(cubit->state().records.size(), 3);
    // Leaves time for late callbacks, so one that still reached for the removed tab would strike
    // inside this test and not in a later one.
    report_tab_fixture::reportSettle(std::chrono::milliseconds(50));
}

TEST_F(SalesTabStandin, Screenshots) {
    addMarchSales();
    // A reference far longer than the others and a voided sale put a crowded column and a
    // cancelled badge into the pictures.
    addCounterSale("tab-sale-3", "R-1002-LONG-REFERENCE-OF-A-COUNTER-SALE", "2025-03-17T08:05:00Z", 8.5, 0, 8.5, "voided",
                   "split");
    signInAsOwner();
    const report_tab_fixture::ReportLightTheme theme;
    for (const auto &shot : report_tab_fixture::kReportShots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        // Set before the tab opens, so the tab is built in that language from the start.
        Localization::instance().setLanguage(language);
        openTab(shot.size);
        waitForLoad();
        ASSERT_EQ(cubit->state().status, ReportStatus::loaded);
        // Brings the boxes for order and payment status into the picture. Without Apply the rows
        // stay those of both channels.
        click(tab->channelSegment(SalesChannelFilter::online));
        EXPECT_FALSE(tab->statValue(1).isEmpty());
        // A header starting with "reports." would be the text key itself, a sign that the language
        // lacks the translation.
        EXPECT_FALSE(tab->tableModel()->headerData(0, Qt::Horizontal).toString().startsWith(QStringLiteral("reports.")));
        // Lets the loading overlay finish fading, or it would be caught in the picture.
        QTest::qWait(EasyRefresher::overlayAnimationMs);
        testing_support::saveScreenshot(host, QStringLiteral("sales_report_tab_%1_%2x%3.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        closeTab();
    }
}

} // namespace sales_report_tab_test
