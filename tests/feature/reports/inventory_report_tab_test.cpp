// The inventory report tab over its real holder, repository and export service and the stand-in.
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/inventory_report_cubit.h"
#include "feature/reports/presentation/inventory_report_tab.h"
#include "feature/reports/presentation/report_list_tab.h"
#include "feature/reports/presentation/report_controls.h"
#include "report_tab_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
#include "routes/router.h"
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
#include "support/pdf_readers.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

namespace inventory_report_tab_test {

using reports::InventoryReportCubit;
using reports::InventoryReportTab;
using reports::ReportStatus;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
using Content = InventoryReportTab::Content;
using report_tab_fixture::reportHasMessage;
using report_tab_fixture::reportMessageLabels;

// Adds to the base fixture the opening of this tab and an independent reading of the report,
// against which the chips are checked.
struct InventoryTabStandin : report_tab_fixture::ReportTabStandin<InventoryReportCubit, InventoryReportTab> {
    // The tab in a window of `size`, its holder over `client` (the stand-in's by default). The
    // default is low enough that twenty rows reach past the frame's load-more distance, so no
    // further page loads by itself.
    void openTab(QSize size = {1440, 600}, std::shared_ptr<ApiClient> client = {}) {
        // The client decides which routes answer: a test passes one with another base address to
        // reach its own routes or no server at all.
        showTab(std::make_shared<InventoryReportCubit>(std::make_shared<reports::ReportsRepositoryImpl>(client ? client : api),
                                                       std::make_shared<reports::DataExportService>()),
                size);
    }
    // Everything but the two loading states counts, "idle" included, so a tab that has not begun
    // to load is settled too. Tests that wait for a first load have to look at the status as well.
    bool settled() const {
        const auto status = cubit->state().status;
        return status != ReportStatus::loading && status != ReportStatus::loadingMore;
    }
    // Counts since the last clearRequests(), so a test clears before the part it wants to measure.
    int inventoryReads() const { return standin.requestCount(QStringLiteral("reports/inventory")); }
    // The whole report read page by page of a hundred: its rows, low-stock rows and available
    // quantity as the chip shows it.
    struct Whole {
        int rows = 0;
        int low = 0;
        QString available;
    };
    Whole wholeReport(bool lowOnly) {
        reports::ReportsRepositoryImpl repo(api);
        reports::InventoryReportFilter filter;
        // Set only when wanted; otherwise the filter keeps its default and the report covers every
        // row.
        if (lowOnly) filter.lowStockOnly = true;
        filter.limit = 100;
        Whole whole;
        double available = 0;
        for (int page = 1;; ++page) {
            const auto answer = await(repo.getInventoryReport(filter.copyWith(page)));
            for (const auto &record : answer.records) {
                ++whole.rows;
                whole.low += record.isLowStock ? 1 : 0;
                available += record.quantityAvailable;
            }
            // At least one page is read. An answer of 0 pages ends the loop after the first, and
            // 250 rows would take three.
            if (page >= answer.totalPages) break;
        }
        // The sum is rounded once at the end, not row by row: two rows of 2.5 make 5, where
        // rounding each first would make 6.
        whole.available = reports::reportWholeNumber(available);
        return whole;
    }
    // The cell must exist: item() gives null for a row or column outside the table.
    QString cell(int row, int column) const { return tab->table()->item(row, column)->text(); }
};

TEST_F(InventoryTabStandin, LowStockPagesOfferLoadMoreTwiceWhileTheFiguresStayThoseOfTheWholeReport) {
    // Comes before any reading, so that both whole reports and the tab see the same stock.
    fillToExactCounts();
    signInAsOwner();
    // The figures of every row, read here page by page before the tab opens.
    const auto whole = wholeReport(false);
    const auto low = wholeReport(true);
    standin.clearRequests();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    auto sent = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/inventory"));
    ASSERT_EQ(sent.size(), 1);
    // An empty value: the first load does not ask for low stock.
    EXPECT_EQ(testing_support::queryValue(sent.at(0), QStringLiteral("low_stock_only")), QString());
    const int allRows = cubit->state().total;
    // More rows than the 45 low ones, so the filter has something to leave out and the figures can
    // differ.
    EXPECT_GT(allRows, 45);
    ASSERT_EQ(whole.rows, allRows);
    EXPECT_EQ(whole.low, 45);
    // One page of twenty shows them.
    EXPECT_EQ(tab->table()->rowCount(), 20);
    // The table holds twenty rows, but the chips must match the whole report read above, so they
    // cannot be sums of the page.
    EXPECT_EQ(tab->skuChip()->valueLabel()->text(), QString::number(allRows));
    EXPECT_EQ(tab->quantityChip()->valueLabel()->text(), whole.available);
    EXPECT_EQ(tab->lowChip()->valueLabel()->text(), QStringLiteral("45"));

    // Moving the switch loads nothing; Apply with it on asks for low stock from page 1.
    tab->lowStockSwitch()->setChecked(true);
    // Gives a request queued by the switch the chance to go out before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(inventoryReads(), 1);
    standin.clearRequests();
    click(tab->applyButton());
    // These three are looked at before the answer is waited for, while the load is still running.
    EXPECT_FALSE(tab->applyButton()->isEnabled());  // loading
    EXPECT_EQ(tab->content(), Content::loading);
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    sent = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/inventory"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent.at(0), QStringLiteral("low_stock_only")), QStringLiteral("true"));
    EXPECT_EQ(testing_support::queryValue(sent.at(0), QStringLiteral("page")), QStringLiteral("1"));

    auto *bar = tab->bottomBar();
    ASSERT_EQ(low.rows, 45);
    // The row counts after each step at twenty a page: 20, 40, then the last 5 make 45. The chips
    // stay at the whole report's figures in all three rounds.
    for (const int rows : {20, 40, 45}) {
        SCOPED_TRACE(rows);
        ASSERT_EQ(tab->table()->rowCount(), rows);
        EXPECT_EQ(tab->content(), Content::table);
        EXPECT_TRUE(tab->summaryStrip()->isVisible());
        EXPECT_EQ(tab->skuChip()->valueLabel()->text(), QStringLiteral("45"));
        EXPECT_EQ(tab->quantityChip()->valueLabel()->text(), low.available);
        EXPECT_EQ(tab->lowChip()->valueLabel()->text(), QStringLiteral("45"));
        EXPECT_EQ(bar->showingLabel()->text(), QStringLiteral("Showing %1 of 45").arg(rows));
        EXPECT_EQ(tab->refresher()->hasMore(), rows < 45);
        EXPECT_EQ(bar->loadMoreButton()->isVisible(), rows < 45);
        // Nothing is left to load at 45, and the button is gone, so the round ends before the
        // click.
        if (rows == 45) break;
        click(bar->loadMoreButton());
        // Settled is already true before the load begins; only the grown number of records shows
        // that the next page has arrived.
        ASSERT_TRUE(waitUntil([&] { return settled() && cubit->state().records.size() > rows; }));
        // The footer leaves its loading phase on its own, not together with the holder's state, so
        // it needs a wait of its own.
        ASSERT_TRUE(waitUntil([&] { return tab->refreshController()->footerPhase() != FPhase::loading; }));
        // From 20 rows the next page gives 40, which is below 45, so the footer goes idle. From 40
        // it would reach 60, past the end, so it reports no more.
        EXPECT_EQ(tab->refreshController()->footerPhase(), rows + 20 < 45 ? FPhase::idle : FPhase::noMore);
    }
    // One read from Apply and two from the button, counted since the requests were cleared before
    // Apply.
    EXPECT_EQ(inventoryReads(), 3);
    // Past the last page the frame hears of no more data and nothing is sent.
    await(tab->loadMore());
    EXPECT_EQ(tab->refreshController()->footerPhase(), FPhase::noMore);
    EXPECT_EQ(inventoryReads(), 3);

    // Clear: the switch off and every record again.
    click(tab->clearButton());
    // The switch goes back at once, before the new answer is in.
    EXPECT_FALSE(tab->lowStockSwitch()->isChecked());
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    EXPECT_EQ(tab->skuChip()->valueLabel()->text(), QString::number(allRows));
    EXPECT_EQ(tab->quantityChip()->valueLabel()->text(), whole.available);
    // Still 45 without the filter: the chip counts the low rows of the whole report, and the
    // filter changes only which rows are listed.
    EXPECT_EQ(tab->lowChip()->valueLabel()->text(), QStringLiteral("45"));
}

TEST_F(InventoryTabStandin, TotalsTheAnswerDoesNotVouchForAreAnErrorInWordsNotThePagesFigures) {
    signInAsOwner();
    // Under "crafted/" the stock report is the real one with its summary changed by `alter`.
    auto alter = std::make_shared<std::function<void(standin::Json &)>>([](standin::Json &) {});
    auto &router = standin.server().router();
    // The real route is looked up for its access rule and its handler, so the altered route asks
    // for the same rights and answers from the same stock.
    const auto real = router.find(QStringLiteral("GET"), {QStringLiteral("reports"), QStringLiteral("inventory")});
    ASSERT_TRUE(real.route);
    // The handler is added once and calls whatever function `alter` holds at that moment; each
    // case below only swaps the function.
    router.add(QStringLiteral("GET"), QStringLiteral("crafted/reports/inventory"), real.route->access,
               [alter, stock = real.route->handler](const standin::Request &request) {
                   auto body = standin::Json::parse(stock(request).body.toStdString());
                   (*alter)(body);
                   return standin::Reply::json(200, body);
               });
    // `alter` does nothing yet, so this first load succeeds and gives the true total needed for
    // the last case.
    openTab({1440, 600}, clientAt(standin.baseUrl().resolved(QUrl(QStringLiteral("crafted/")))));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    const int rows = cubit->state().total;

    // One case for each way the totals can be wrong: no object at all, a negative quantity, a
    // number sent as text, and a count that covers only a page of 20 while the report lists more.
    // Each has its own sentence, naming the figure concerned.
    const struct {
        const char *name;
        std::function<void(standin::Json &)> alter;
        QString words;
    } cases[] = {
        {"summary not an object", [](standin::Json &b) { b["summary"] = "all"; },
         QStringLiteral("The stock report came without its totals over all records, so no totals can be shown. Refresh to try again.")},
        {"quantity below zero", [](standin::Json &b) { b["summary"]["quantity_available"] = -12.5; },
         QStringLiteral("The stock report's total “Available quantity” is -12.5, below zero.")},
        {"low count as text", [](standin::Json &b) { b["summary"]["low_stock_rows"] = "2"; },
         QStringLiteral("The stock report's total “Low stock” is not a number.")},
        {"a count of the page", [](standin::Json &b) { b["summary"]["rows"] = 20; },
         QStringLiteral("The stock report's totals cover 20 records, but the report lists %1.")
             .arg(MoneyFormatter::formatNumber(rows, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        *alter = c.alter;
        click(tab->applyButton());
        // Without this check the error left by the case before could be taken for the result of
        // this one.
        ASSERT_EQ(cubit->state().status, ReportStatus::loading);
        ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
        EXPECT_EQ(tab->content(), Content::error);
        EXPECT_FALSE(tab->summaryStrip()->isVisible());
        EXPECT_EQ(tab->errorMessageLabel()->text(), c.words);
        // Rows from the good load at the start must not stay behind the error.
        EXPECT_TRUE(cubit->state().records.isEmpty());
    }
}

// A server that sends the page without totals over all records: the report still shows, and its
// chips sum the rows on screen and say so.
TEST_F(InventoryTabStandin, WithoutTheTotalsTheChipsSumTheRowsShownAndSaySo) {
    signInAsOwner();
    auto &router = standin.server().router();
    const auto real = router.find(QStringLiteral("GET"), {QStringLiteral("reports"), QStringLiteral("inventory")});
    ASSERT_TRUE(real.route);
    router.add(QStringLiteral("GET"), QStringLiteral("bare/reports/inventory"), real.route->access,
               [stock = real.route->handler](const standin::Request &request) {
                   auto body = standin::Json::parse(stock(request).body.toStdString());
                   // The key is removed altogether. That is a different case from a summary of the
                   // wrong kind, which the test above expects to be an error.
                   body.erase("summary");
                   return standin::Reply::json(200, body);
               });
    // This window is taller than the default, so more than one page may load; the sums below
    // therefore run over whatever records the holder has.
    openTab({1440, 900}, clientAt(standin.baseUrl().resolved(QUrl(QStringLiteral("bare/")))));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    EXPECT_EQ(tab->content(), Content::table);
    EXPECT_FALSE(cubit->state().summary.fromServer);
    // Summed from the holder's records with no event loop run in between, so the chips and the
    // sums speak of the same rows.
    double quantity = 0;
    int low = 0;
    for (const auto &record : cubit->state().records) {
        quantity += record.quantityAvailable;
        low += record.isLowStock ? 1 : 0;
    }
    // The number of records still comes from the answer's total and not from the rows shown; only
    // the other two chips fall back to sums.
    EXPECT_EQ(tab->skuChip()->valueLabel()->text(), QString::number(cubit->state().total));
    EXPECT_EQ(tab->quantityChip()->valueLabel()->text(), reports::reportWholeNumber(quantity));
    EXPECT_EQ(tab->lowChip()->valueLabel()->text(), QString::number(low));
    // The two summed chips carry other labels, which tell the user that they cover the shown rows
    // only.
    EXPECT_EQ(tab->quantityChip()->labelLabel()->text(), i18n(QStringLiteral("reports.inventory.summary_qty_shown")));
    EXPECT_EQ(tab->lowChip()->labelLabel()->text(), i18n(QStringLiteral("reports.inventory.summary_low_shown")));
}

TEST_F(InventoryTabStandin, CellsFallBackAndRoundHalvesAwayFromZero) {
    signInAsOwner();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    ASSERT_FALSE(cubit->state().records.isEmpty());
    // Copied, not referenced, because the refresh below replaces the holder's records.
    const auto first = cubit->state().records.at(0);
    // The first row's product loses its name and keeps one stock without expiry.
    standin.server().backend().documents().update(
        QStringLiteral("pos_products"), first.productId,
        {{"name", ""},
         {"inventories", standin::Json::array({{{"_id", "tab-cell-stock"},
                                                {"warehouse_id", first.warehouseId.toStdString()},
                                                {"variant_id", nullptr},
                                                {"quantity", 2.5},
                                                {"quantity_reserved", 0},
                                                {"quantity_incoming", 7.49},
                                                {"reorder_level", 7.5}}})}});
    await(tab->refresh());
    // A table the first page does not fill asks for the next page by itself, at any moment.
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    // The cells are read from row 0, so the changed product must still be the first one after the
    // refresh.
    ASSERT_EQ(cubit->state().records.at(0).productId, first.productId);
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::completed);
    // Halves go up: 2.5 becomes 3 and 7.5 becomes 8, while 7.49 stays at 7. Rounding halves to
    // even would give 2 for the first. Available is on hand less reserved, 2.5 - 0, and a product
    // without a name shows its id.
    const struct {
        int column;
        QString text;
    } cells[] = {
        {0, first.productId},          // no name
        {4, QStringLiteral("3")},      // 2.5 on hand
        {5, QStringLiteral("0")},
        {6, QStringLiteral("7")},      // 7.49 incoming
        {7, QStringLiteral("3")},      // 2.5 available
        {8, QStringLiteral("8")},      // 7.5 reorder level
        {10, QStringLiteral("—")},     // no expiry
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(cell(0, c.column), c.text);
    }
    // Flags are tested with & because the alignment also carries a vertical part. Numbers stand to
    // the right, names to the left.
    EXPECT_TRUE(tab->table()->item(0, 4)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(tab->table()->item(0, 0)->textAlignment() & Qt::AlignLeft);
    // The status is a widget laid over the cell and not the cell's text, so it is reached through
    // cellWidget().
    auto *badge = tab->table()->cellWidget(0, 9)->findChild<reports::ReportLowStockBadge *>();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isLowStock());  // 2.5 left of 7.5
    EXPECT_EQ(badge->text(), i18n(QStringLiteral("reports.shared.status_low")));
    // The product column has an upper limit, so a long name or id cannot push the others aside.
    EXPECT_LE(tab->table()->columnWidth(0), 200);
}

TEST_F(InventoryTabStandin, AFailedFirstLoadShowsTheErrorViewAndRetryReadsAgain) {
    signInAsOwner();
    // A port nobody answers on.
    openTab({1440, 600}, clientAt(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1/"))));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    EXPECT_EQ(tab->content(), Content::error);
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    EXPECT_FALSE(tab->errorMessageLabel()->text().isEmpty());
    // The failure is told twice in the same words: in the tab's error view and as a message over
    // the screen.
    EXPECT_TRUE(reportHasMessage(host, tab->errorMessageLabel()->text()));
    const int before = inventoryReads();
    click(tab->retryButton());
    // Both reads end in the same error, so passing through "loading" is what shows that retry did
    // read again.
    EXPECT_EQ(cubit->state().status, ReportStatus::loading);
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    EXPECT_EQ(inventoryReads(), before);  // the stand-in never saw it
}

TEST_F(InventoryTabStandin, ExportWritesTheFileShowsThePathAndTheFooterComesBack) {
    signInAsOwner();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    // The order matters: the second path goes through "stock.csv", which the first case has
    // written as a file, so no folder of that name can exist and the write has to fail.
    const struct {
        const char *name;
        QString path;
        bool succeeds;
    } cases[] = {
        {"written", folder.filePath(QStringLiteral("stock.csv")), true},
        {"a folder that is a file", folder.filePath(QStringLiteral("stock.csv/inner.csv")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Becomes null when the sheet is deleted, so the wait at the end of the round can ask
        // about it at any time.
        QPointer<ModalSheet> sheet;
        // Set up before the export starts, since "exported" soon gives way to "loaded" and could
        // be gone before a wait looks at the state.
        testing_support::PassedStatuses statuses(&*cubit);
        report_tab_fixture::ReportMessageLog shown;
        // The helper has assertions of its own, which would end only the helper; this wrapper ends
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(exportTo(tab->bottomBar()->exportButton(), c.path, sheet));
        EXPECT_TRUE(dialogs->offers.last().suggestedName.startsWith(QStringLiteral("inventory_report")));
        if (c.succeeds) {
            ASSERT_TRUE(waitUntil([&] { return statuses.passed(ReportStatus::exported); }));
            EXPECT_TRUE(QFile::exists(c.path));
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Exported to ") + c.path));
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            // The second look at the footer is for the state after "exported", when the tab is
            // back at "loaded" and can export again.
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
            EXPECT_FALSE(tab->bottomBar()->inputs().isExporting);
        } else {
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Export failed: ")));
            // A failed export leaves the rows on screen, unlike a failed load, but the state is
            // "error", so the totals and the footer are hidden.
            EXPECT_EQ(tab->content(), Content::table);
            EXPECT_EQ(tab->table()->rowCount(), cubit->state().records.size());
            EXPECT_FALSE(tab->summaryStrip()->isVisible());
            EXPECT_FALSE(tab->bottomBar()->isVisible());
        }
        // The result is not checked: the wait only lets the old sheet close before the next round
        // opens another.
        waitUntil([&] { return !sheet || sheet->isClosing(); });
        QCoreApplication::processEvents();
    }
}

TEST_F(InventoryTabStandin, EveryFormatHoldsTheWholeReportReadPageByPage) {
    pdf_readers::requireTools();
    signInAsOwner();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    const int total = cubit->state().total;
    // The report must be longer than the page on screen, or a file with just the shown rows would
    // pass.
    ASSERT_GT(total, 20);
    ASSERT_EQ(tab->table()->rowCount(), 20);
    // The header line is taken off for csv and xlsx. Rows of a PDF are not counted: its text must
    // state the total, and if it does not, -1 makes the comparison fail.
    const struct {
        reports::ExportFormat format;
        std::function<int(const QString &)> rowsIn;  // data rows a reader finds in the file
    } cases[] = {
        {reports::ExportFormat::csv, [](const QString &file) { return report_tab_fixture::reportCsvRows(file) - 1; }},
        {reports::ExportFormat::xlsx, [](const QString &file) { return report_tab_fixture::reportXlsxFirstSheetRows(file) - 1; }},
        {reports::ExportFormat::pdf, [total](const QString &file) {
             return pdf_readers::text(file).contains(QStringLiteral("%1 records").arg(total)) ? total : -1;
         }},
    };
    for (const auto &c : cases) {
        const QString file = folder.filePath(QStringLiteral("stock.") + reports::nameOf(c.format));
        SCOPED_TRACE(file.toStdString());
        // The export's first read waits at the stand-in: the footer says how far it has read.
        standin.holdAnswers(QStringLiteral("reports/inventory"));
        QPointer<ModalSheet> sheet;
        ASSERT_NO_FATAL_FAILURE(exportTo(tab->bottomBar()->exportButton(), file, sheet, c.format));
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
        ASSERT_TRUE(waitUntil([&] { return tab->bottomBar()->inputs().isExporting; }));
        // The count starts from the twenty rows the tab has loaded, not from 0, although the
        // export's first answer is still held.
        EXPECT_EQ(tab->bottomBar()->showingLabel()->text(), QStringLiteral("Reading 20 of %1 rows for the export…").arg(total));
        EXPECT_FALSE(tab->bottomBar()->exportButton()->isEnabled());
        EXPECT_TRUE(tab->bottomBar()->exportProgressBar()->isVisible());
        EXPECT_EQ(tab->bottomBar()->exportProgressBar()->value(), 20);
        EXPECT_EQ(tab->bottomBar()->exportProgressBar()->maximum(), total);
        // "exported" is on show only for a moment before the tab goes back to "loaded": every state
        // is read as it passes, and the whole report written under the sanitizers on a busy
        // machine takes longer than one request.
        bool exported = false;
        // The listener's context, declared after the flag the listener writes to and so destroyed
        // before it.
        QObject watch;
        cubit->listen(&watch, [&exported](const auto &, const auto &now) {
            if (now.status == ReportStatus::exported) exported = true;
        });
        // Released only now that the listener is in place, so "exported" cannot pass unseen.
        standin.releaseHeldAnswers();
        ASSERT_TRUE(waitUntil([&] { return exported; }, std::chrono::minutes(2)));
        EXPECT_EQ(c.rowsIn(file), total);
        ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
        // The pages read for the export do not enter the table: the footer again counts the twenty
        // rows shown.
        EXPECT_EQ(tab->bottomBar()->showingLabel()->text(), QStringLiteral("Showing 20 of %1").arg(total));
        EXPECT_FALSE(tab->bottomBar()->exportProgressBar()->isVisible());
        waitUntil([&] { return !sheet || sheet->isClosing(); });
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(tab->table()->rowCount(), 20);
}

TEST_F(InventoryTabStandin, ACancelledExportReadsNoFurtherAndLeavesTheFileAsItWas) {
    signInAsOwner();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    const int total = cubit->state().total;
    // More than two export pages, so a full export needs at least three reads and a single one
    // shows that it was stopped.
    ASSERT_GT(total, 2 * reports::kExportPageLimit);
    const QString file = folder.filePath(QStringLiteral("stock.csv"));
    {
        // The block closes the file before the export starts, so its text is on disk and can be
        // compared afterwards.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\n");
    }
    auto *bar = tab->bottomBar();
    EXPECT_FALSE(bar->cancelExportButton()->isVisible());
    standin.holdAnswers(QStringLiteral("reports/inventory"));
    QPointer<ModalSheet> sheet;
    ASSERT_NO_FATAL_FAILURE(exportTo(bar->exportButton(), file, sheet));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return bar->cancelExportButton()->isVisible(); }));
    // Cancelled while the first answer is held, then released: the answer arrives after the cancel
    // and must not set off the next read.
    click(bar->cancelExportButton());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    // An unreadable or missing file gives an empty array, which fails the comparison just as
    // changed contents would.
    EXPECT_EQ([&] { QFile f(file); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }(), QByteArray("earlier export\n"));
    int exportReads = 0;
    // The tab's own reads go to the same path; the export's are told apart by their page limit.
    for (const auto &request : testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/inventory")))
        if (testing_support::queryValue(request, QStringLiteral("limit")) == QString::number(reports::kExportPageLimit)) ++exportReads;
    EXPECT_EQ(exportReads, 1);
    EXPECT_FALSE(bar->cancelExportButton()->isVisible());
    EXPECT_FALSE(bar->inputs().isExporting);
    EXPECT_TRUE(bar->exportButton()->isEnabled());
    EXPECT_EQ(bar->showingLabel()->text(), QStringLiteral("Showing 20 of %1").arg(total));
    // The cancel ends in "loaded", as a success does, so the missing message is what tells the
    // user the two apart.
    EXPECT_FALSE(reportHasMessage(host, QStringLiteral("Exported to")));
}

TEST_F(InventoryTabStandin, CancelStaysOfferedWhileTheFileIsBuiltAndStopsIt) {
    signInAsOwner();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    // An earlier file stands at the target here too: stopping during the build must leave it
    // alone.
    const QString file = folder.filePath(QStringLiteral("stock.pdf"));
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\n");
    }
    auto *bar = tab->bottomBar();
    // The footer as the user sees it the moment the reading is done and the file is being built.
    std::optional<bool> cancelShown, progressShown;
    QObject context;
    // The listener looks and clicks within the state change itself, because the build may be over
    // before a wait would notice it.
    cubit->listen(&context, [&](const auto &, const auto &now) {
        // Acts on the first building state only. `cancelShown` is set before the click, so states
        // that the click brings about return here and do not click again.
        if (cancelShown || now.status != ReportStatus::exporting || !now.exportProgress.building) return;
        cancelShown = bar->cancelExportButton()->isVisible();
        progressShown = bar->exportProgressBar()->isVisible();
        click(bar->cancelExportButton());
    });
    QPointer<ModalSheet> sheet;
    ASSERT_NO_FATAL_FAILURE(exportTo(bar->exportButton(), file, sheet, reports::ExportFormat::pdf));
    // An empty optional means the building state was never seen, which is not the same as a hidden
    // button.
    ASSERT_TRUE(waitUntil([&] { return cancelShown.has_value(); }));
    EXPECT_TRUE(*cancelShown);
    EXPECT_TRUE(*progressShown);
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    EXPECT_EQ([&] { QFile f(file); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }(), QByteArray("earlier export\n"));
    EXPECT_FALSE(bar->cancelExportButton()->isVisible());
    EXPECT_FALSE(bar->exportProgressBar()->isVisible());
    EXPECT_TRUE(bar->exportButton()->isEnabled());
    EXPECT_FALSE(reportHasMessage(host, QStringLiteral("Exported to")));
    waitUntil([&] { return !sheet || sheet->isClosing(); });
}

// The export dialog covers the footer while the file is built: its own Cancel, or Escape, stops it.
TEST_F(InventoryTabStandin, TheExportDialogStopsARunningExportByItsCancelOrEscape) {
    signInAsOwner();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    const QString file = folder.filePath(QStringLiteral("stock.csv"));
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\n");
    }
    auto *bar = tab->bottomBar();
    // Both ways run on the same tab one after the other, so the second also shows that an export
    // can be started after a cancelled one.
    const struct {
        const char *way;
        bool escape;
    } ways[] = {{"the dialog's Cancel", false}, {"Escape", true}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        standin.holdAnswers(QStringLiteral("reports/inventory"));
        QPointer<ModalSheet> sheet;
        ASSERT_NO_FATAL_FAILURE(exportTo(bar->exportButton(), file, sheet));
        // With the answer held, the export is certain to be running when the dialog is closed.
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
        auto *dialog = exportDialogOf(sheet);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isExporting());
        if (way.escape) {
            // The key goes to the widget that has the focus in the sheet's window, as a real key
            // press would, and not straight to the dialog.
            QWidget *focus = sheet->window()->focusWidget();
            ASSERT_TRUE(focus);
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            EXPECT_TRUE(dialog->cancelButton()->isEnabled());
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
        // The dialog closes while the answer is still held, so stopping does not wait for the
        // server.
        EXPECT_TRUE(waitUntil([&] { return !sheet || sheet->isClosing(); }));
        // Exactly one answer was waiting: closing the dialog sent nothing more.
        EXPECT_EQ(standin.releaseHeldAnswers(), 1);
        ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
        EXPECT_EQ([&] { QFile f(file); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }(),
                  QByteArray("earlier export\n"));
        EXPECT_FALSE(bar->cancelExportButton()->isVisible());
        EXPECT_FALSE(bar->exportProgressBar()->isVisible());
        EXPECT_TRUE(bar->exportButton()->isEnabled());
        EXPECT_FALSE(reportHasMessage(host, QStringLiteral("Exported to")));
        if (sheet) sheet->closeWith();  // a dialog left open would cover the next round
    }
}

TEST_F(InventoryTabStandin, TheBattambangManagerGetsNoExportButton) {
    signInAsShop();
    openTab();
    // settled() also holds for "idle", so that state is excluded here or the wait could end before
    // the first load.
    ASSERT_TRUE(waitUntil([&] { return settled() && cubit->state().status != ReportStatus::idle; }));
    ASSERT_EQ(cubit->state().status, ReportStatus::loaded);
    // A child of a hidden widget is never visible, so the bar has to be on show for the next check
    // to say something about the button itself.
    EXPECT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->exportButton()->isVisible());
}

TEST_F(InventoryTabStandin, TheTabRemovedWhileAReadIsHeldLeavesTheHolderSound) {
    // Provides the 45 low-stock rows, so that after the first twenty there is a further page to
    // hold.
    fillToExactCounts();
    signInAsOwner();
    openTab();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    tab->lowStockSwitch()->setChecked(true);
    tab->applyFilter();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));

    // Nobody waits for this load: the tab that started it goes away while its read is held.
    ASSERT_NO_FATAL_FAILURE(removeTabWhileHeld(QStringLiteral("reports/inventory"), [&] { detached(tab->loadMore(), "inventory_report_tab_test.loadMore"); }));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    // The holder outlives the tab and still takes in the late page: 20 + 20 = 40 records.
    EXPECT_EQ(cubit->state().records.size(), 40);
    // Leaves time for late callbacks to run while the tab is gone, so that one still reaching for
    // it shows up in this test.
    report_tab_fixture::reportSettle(std::chrono::milliseconds(50));
}

TEST_F(InventoryTabStandin, Screenshots) {
    fillToExactCounts();
    signInAsOwner();
    const report_tab_fixture::ReportLightTheme theme;
    for (const auto &shot : report_tab_fixture::kReportShots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        // Set before the tab is opened, so its texts are drawn in this language from the start.
        Localization::instance().setLanguage(language);
        openTab(shot.size);
        ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
        EXPECT_EQ(tab->table()->horizontalHeaderItem(0)->text(), i18n(QStringLiteral("reports.inventory.col_product")));
        // Lets the overlay's animation end, so the picture does not catch it halfway.
        QTest::qWait(EasyRefresher::overlayAnimationMs);
        testing_support::saveScreenshot(host, QStringLiteral("inventory_report_tab_%1_%2x%3.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        // The widgets go before the holder they listen to is closed. The pointer is cleared so
        // that it does not keep pointing at the deleted host.
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        cubit->close();
        cubit.reset();
    }
}

} // namespace inventory_report_tab_test
