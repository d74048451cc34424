// The stock movements tab over its real holder, repository and export service and the stand-in.
#include "core/i18n/i18n.h"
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
#include "feature/reports/presentation/inventory_transactions_cubit.h"
#include "feature/reports/presentation/inventory_transactions_tab.h"
#include "report_tab_fixture.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_periods.h"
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

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

namespace inventory_transactions_tab_test {

using reports::InventoryTransactionsCubit;
using reports::InventoryTransactionsTab;
using reports::ReportStatus;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
using Content = InventoryTransactionsTab::Content;
using report_tab_fixture::reportHasMessage;
using report_tab_fixture::reportMessageLabels;

// The first column of every row Python's csv module reads from the file.
QStringList movementCsvFirstColumn(const QString &path) {
    // Python's csv module copes with quoted cells, so a comma or line break inside a cell doesn't
    // shift the first column. Reading as utf-8-sig drops a leading byte order mark, which would
    // otherwise stick to the first cell and make it compare unequal.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')):\n"
                                 "    print(row[0] if row else '')\n"),
                  path});
    // waitForFinished also returns false when python3 could not be started. The one item returned
    // then matches no movement id, so a caller that looks for known ids finds none and its
    // comparison fails.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return {QStringLiteral("python3 failed")};
    // Each print ends in a line break, so the split leaves an empty string at the end; callers
    // must expect it.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// Keeps the order and any repeats, so comparing two of these lists reveals a skipped, doubled or
// misplaced movement alike.
QStringList movementIds(const QList<reports::InventoryTransactionRecord> &records) {
    QStringList ids;
    for (const auto &record : records) ids << record.transactionId;
    return ids;
}

// A stock movement as the stand-in keeps it.
struct Movement {
    // The text pointers are not owned: what they point to must live until addMovement has
    // returned. The type is stored exactly as written, lower case included.
    const char *type;
    double quantity;
    // An ISO time in UTC; the tab's local day can be the next one.
    const char *createdAt;
    // No value is stored as JSON null, which is not the same as a cost of 0.0: the first shows a
    // dash, the second $0.00.
    std::optional<double> unitCost;
    const char *reference = nullptr;
    const char *sku = nullptr;
    const char *productId = nullptr;    // the store's first product when none
    const char *warehouseId = nullptr;  // the store's back store when none
};

struct MovementsTabStandin : report_tab_fixture::ReportTabStandin<InventoryTransactionsCubit, InventoryTransactionsTab> {
    QString productId;
    QString warehouseId;
    // Numbers the ids of added movements within one test, so no two share an id.
    int added = 0;

    void SetUp() override {
        ReportTabStandin::SetUp();
        // The store's own product and warehouse, taken from a seeded movement.
        const auto seeded = standin.server().backend().documents().findBy(
            QStringLiteral("inventory_transactions"), QStringLiteral("store_id"),
            standin::Json(demo::storePhnomPenhId().toStdString()));
        // Without a seeded movement both ids stay empty and added movements would point at no
        // product or warehouse; a test that depends on them checks productId first.
        if (!seeded.empty()) {
            productId = QString::fromStdString(seeded.front().at("product_id").get<std::string>());
            warehouseId = QString::fromStdString(seeded.front().at("warehouse_id").get<std::string>());
        }
    }
    // A missing product or warehouse falls back to the store's own, while a missing SKU, reference
    // or cost is written as JSON null. The variant id is null even when a SKU is given.
    void addMovement(const Movement &m) {
        // The counter is padded to three digits, so the first id is tab-movement-001 and the ids
        // sort as text in the order they were added, up to 999.
        standin::Json fields{{"_id", QStringLiteral("tab-movement-%1").arg(++added, 3, 10, QLatin1Char('0')).toStdString()},
                             {"store_id", demo::storePhnomPenhId().toStdString()},
                             {"product_id", m.productId ? std::string(m.productId) : productId.toStdString()},
                             {"warehouse_id", m.warehouseId ? std::string(m.warehouseId) : warehouseId.toStdString()},
                             {"variant_id", nullptr},
                             {"variant_sku", m.sku ? standin::Json(m.sku) : standin::Json(nullptr)},
                             {"transaction_type", m.type},
                             {"quantity", m.quantity},
                             {"reference_id", m.reference ? standin::Json(m.reference) : standin::Json(nullptr)},
                             {"unit_cost", m.unitCost ? standin::Json(*m.unitCost) : standin::Json(nullptr)},
                             {"created_at", m.createdAt}};
        // Under its own id, so the stand-in keeps the given "created_at".
        standin.server().backend().documents().insertWithId(QStringLiteral("inventory_transactions"), std::move(fields));
    }
    // `count` movements a minute apart in January 2024 (every third a stock-out), beside the seven seeded ones.
    void addPagingMovements(int count) {
        // For i = 0, 1, 2, 3 this gives OUT 1 at 08:00, IN 2 at 08:01, IN 3 at 08:02 and OUT 4 at
        // 08:03. The quantities all differ, so a wrong row on a page also changes the sums.
        for (int i = 0; i < count; ++i) {
            // The string is kept in a local because Movement holds only a pointer to its
            // characters, which must stay valid through the call below.
            const std::string at = QDateTime(QDate(2024, 1, 10), QTime(8, 0), Qt::UTC).addSecs(60 * i).toString(Qt::ISODateWithMs).toStdString();
            addMovement({i % 3 == 0 ? "OUT" : "IN", double(i + 1), at.c_str(), 1.0});
        }
    }
    // With no client given the fixture's own one is used; a test passes another to make the reads
    // fail. Each call builds a new cubit, repository and export service.
    void openTab(QSize size = {1440, 600}, std::shared_ptr<ApiClient> client = {}) {
        showTab(std::make_shared<InventoryTransactionsCubit>(std::make_shared<reports::ReportsRepositoryImpl>(client ? client : api),
                                                             std::make_shared<reports::DataExportService>()),
                size);
    }
    // Idle and error count as settled too, so this alone does not show that a read has run or
    // succeeded.
    bool settled() const {
        const auto status = cubit->state().status;
        return status != ReportStatus::loading && status != ReportStatus::loadingMore;
    }
    // Returns at once if the status is still loaded from an earlier read, so the caller must have
    // started a new one first. A failed assertion here leaves only this helper, not the calling
    // test.
    void waitForLoaded() { ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; })); }
    // Holds the requests recorded since the last clearRequests, so tests clear before the step
    // whose reads they count.
    QList<standin::RecordedRequest> movementReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/inventory/transactions"));
    }
    // Goes through the picker sheet as a user would and ends once the tab holds the range. It does
    // not press Apply, so nothing is read yet.
    void pickRange(QDate first, QDate last) {
        click(tab->rangeButton());
        auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
        ASSERT_TRUE(sheet);
        auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), reports::reportToday());
        // The signal is sent directly, so the days need not be on the month the calendar shows.
        // The first one starts the range and the second ends it.
        Q_EMIT calendar->clicked(first);
        Q_EMIT calendar->clicked(last);
        click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")));
        // Waits for the tab itself to take over both days, so callers can read the range or press
        // Apply straight away.
        ASSERT_TRUE(waitUntil([&] { return tab->selectedRange() == DateRange{first, last}; }));
    }
    // Returns every selected chip instead of the first one found, so a state with none or two
    // selected fails the comparison.
    QStringList chipsSelected() const {
        QStringList selected;
        for (auto *chip : tab->typeChips())
            if (chip->property("selected").toBool()) selected << chip->text();
        return selected;
    }
    // The shown texts in the order total, stock in, stock out, so rounding and sign are checked as
    // the user sees them.
    QStringList summary() const {
        return {tab->totalChip()->valueLabel()->text(), tab->inChip()->valueLabel()->text(), tab->outChip()->valueLabel()->text()};
    }
};

TEST_F(MovementsTabStandin, TypeAndDaysLoadOnlyOnApplyAndClearSendsNeither) {
    // Pins the report's today, which is also the last day the range picker offers.
    reports::setReportTodayForTesting(QDate(2024, 4, 15));
    signInAsOwner();
    ASSERT_FALSE(productId.isEmpty());
    // March 2024 in Phnom Penh: two stock-ins, a stock-out and a transfer; and one just past its end.
    addMovement({"IN", 5, "2024-03-05T03:00:00.000Z", 1.0});
    addMovement({"IN", 2.5, "2024-03-06T03:00:00.000Z", 1.0});
    addMovement({"OUT", 3, "2024-03-07T03:00:00.000Z", 1.0});
    addMovement({"TRANSFER", 6, "2024-03-08T03:00:00.000Z", std::nullopt});
    // By its UTC day this one would still belong to March. A filter cutting on UTC days would
    // count it and give 47.5, shown as 48, where the table below expects 8.
    addMovement({"IN", 40, "2024-03-31T17:30:00.000Z", 1.0});  // 1 April, 00:30 local

    openTab();
    waitForLoaded();
    auto sent = movementReads();
    ASSERT_EQ(sent.size(), 1);
    // Type and days must be missing from the query altogether, not sent empty.
    EXPECT_EQ(testing_support::queryKeys(sent[0]), (QStringList{"limit", "page"}));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("limit")), QStringLiteral("20"));
    // Seven seeded: stock in 24 and 12, stock out 4 (sent negative); plus the five above.
    EXPECT_EQ(summary(), (QStringList{"12", "84", "-7"}));  // 83.5 in, rounded away from zero
    EXPECT_EQ(chipsSelected(), QStringList{"All"});
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    // The header folds the panel away and opens it again.
    for (const bool open : {false, true}) {
        // The panel starts open, so the first click folds it and the second opens it again.
        click(tab->filterHeader());
        EXPECT_EQ(tab->filtersExpanded(), open);
        // Open once the animation has let go of the height; folded once hidden.
        ASSERT_TRUE(waitUntil([&] {
            return open ? tab->filterBody()->isVisible() && tab->filterBody()->maximumHeight() == QWIDGETSIZE_MAX
                        : !tab->filterBody()->isVisible();
        }));
    }

    // Chips: exactly one selected, tapping the selected one keeps it; nothing loads.
    click(tab->typeChips().at(2));
    EXPECT_EQ(chipsSelected(), QStringList{"Stock out"});
    click(tab->typeChips().at(2));
    EXPECT_EQ(chipsSelected(), QStringList{"Stock out"});
    pickRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("01 Mar 2024 \u2013 31 Mar 2024"));
    click(tab->typeChips().at(0));  // all types keeps the range
    EXPECT_EQ(tab->selectedRange(), (DateRange{QDate(2024, 3, 1), QDate(2024, 3, 31)}));
    click(tab->typeChips().at(1));
    EXPECT_EQ(tab->selectedType(), reports::InventoryTransactionType::IN);
    report_tab_fixture::reportSettle(std::chrono::milliseconds(50));
    EXPECT_EQ(movementReads().size(), 1);

    const struct {
        // Position among the type chips: 0 is all types, 1 stock in, 2 stock out.
        int chip;
        const char *type;  // none: not sent
        QStringList rows;  // total, in, out
    } applies[] = {
        {1, "IN", {"2", "8", "0"}},         // 5 + 2.5 rounded away from zero
        {0, nullptr, {"4", "8", "-3"}},     // the transfer counts in neither
        {2, "OUT", {"1", "0", "-3"}},
    };
    // Type is applied, then dropped, then set to another value, which shows that an earlier type
    // does not linger in the next query. The March range picked above stays in force throughout.
    for (const auto &a : applies) {
        SCOPED_TRACE(a.chip);
        click(tab->typeChips().at(a.chip));
        standin.clearRequests();
        click(tab->applyButton());
        // Checked before any waiting: the click itself must put the tab into loading, with Apply
        // disabled and the old totals hidden until the answer is in.
        EXPECT_FALSE(tab->applyButton()->isEnabled());
        EXPECT_EQ(tab->content(), Content::loading);
        EXPECT_FALSE(tab->summaryStrip()->isVisible());
        waitForLoaded();
        EXPECT_TRUE(tab->applyButton()->isEnabled());
        sent = movementReads();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("transaction_type")),
                  a.type ? QString::fromLatin1(a.type) : QString());
        // A null and an empty QString compare equal, so the value check above cannot tell a
        // missing key from an empty one. The list of keys settles it.
        EXPECT_EQ(testing_support::queryKeys(sent[0]).contains(QStringLiteral("transaction_type")), a.type != nullptr);
        EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_from")), QStringLiteral("2024-03-01"));
        EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_to")), QStringLiteral("2024-03-31"));
        EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("tz")), QStringLiteral("+07:00"));
        EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("page")), QStringLiteral("1"));
        EXPECT_EQ(summary(), a.rows);
        // All matches fit on one page of 20, so here the row count equals the total.
        EXPECT_EQ(tab->table()->rowCount(), a.rows[0].toInt());
    }

    // Days without a movement: the empty view with the strip at zero and nothing to export.
    pickRange(QDate(2020, 1, 1), QDate(2020, 1, 31));
    // The last case above left stock out selected; going back to all types makes the days alone
    // responsible for the empty result.
    click(tab->typeChips().at(0));
    click(tab->applyButton());
    waitForLoaded();
    EXPECT_EQ(tab->content(), Content::empty);
    EXPECT_TRUE(tab->summaryStrip()->isVisible());
    EXPECT_EQ(summary(), (QStringList{"0", "0", "0"}));
    EXPECT_TRUE(tab->bottomBar()->isVisible());
    // The bar stays visible with no rows, but its export button is disabled, not hidden.
    EXPECT_FALSE(tab->bottomBar()->exportButton()->isEnabled());

    // Clear: all types, all dates, and a read with neither.
    click(tab->typeChips().at(3));
    // At this point both a type and a range are set, so Clear has two choices to undo.
    standin.clearRequests();
    // Unlike the chips and the range, Clear starts a read by itself, with no Apply after it.
    click(tab->clearButton());
    EXPECT_EQ(chipsSelected(), QStringList{"All"});
    EXPECT_FALSE(tab->selectedRange());
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    waitForLoaded();
    sent = movementReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryKeys(sent[0]), (QStringList{"limit", "page"}));
    // All dates again: the seven seeded movements and the five added above.
    EXPECT_EQ(tab->totalChip()->valueLabel()->text(), QStringLiteral("12"));
}

TEST_F(MovementsTabStandin, CellsShowLocalDaysGroupedMoneyBadgesAndDashes) {
    signInAsOwner();
    // Dated after the seeded ones, so they come first, newest first.
    addMovement({"IN", 2, "2030-01-04T23:30:00.000Z", 1234.5, "PO-77", "SKU-RED"});
    addMovement({"OUT", 2.5, "2030-01-03T10:00:00.000Z", std::nullopt, nullptr, nullptr, "gone-product", "gone-warehouse"});
    // The lower-case type is shown in capitals, and a cost of zero stays a price of $0.00 instead
    // of turning into a dash.
    addMovement({"adjust", 0.5, "2030-01-02T10:00:00.000Z", 0.0, "count"});
    // The total takes the unrounded quantity without its sign: 1.5 times 1,000,000 is
    // $1,500,000.00, although the quantity cell shows -2.
    addMovement({"RETURN", -1.5, "2030-01-01T10:00:00.000Z", 1000000.0});
    openTab();
    waitForLoaded();
    const auto &records = cubit->state().records;
    // Stops the test here if rows are missing, since the indexing below needs the first four.
    ASSERT_GE(records.size(), 4);
    // Names are taken from the loaded record, so the cells are held against what the repository
    // delivered. An absent name turns into an empty one and is caught by the checks below.
    const QString productName = records.at(0).productName.value_or(QString());
    const QString warehouseName = records.at(0).warehouseName.value_or(QString());
    ASSERT_FALSE(productName.isEmpty());
    ASSERT_FALSE(warehouseName.isEmpty());
    // A movement of no variant carries its product's SKU.
    const auto product = standin.server().backend().documents().get(QStringLiteral("pos_products"), productId);
    ASSERT_TRUE(product);
    const QString productSku = QString::fromStdString(product->at("sku").get<std::string>());
    ASSERT_FALSE(productSku.isEmpty());

    const struct {
        int row;
        // Nine entries, so that an index is also a column number; entry 4 is an unused filler for
        // the badge column.
        QStringList cells;  // the eight text columns; the type column is the badge
        const char *badge;
        QColor ink;
    } rows[] = {
        // 23:30 UTC is the next morning in Phnom Penh.
        {0, {"05 Jan 2030", productName, "SKU-RED", warehouseName, "", "2", "$1,234.50", "$2,469.00", "PO-77"}, "IN", QColor(0x2E, 0x7D, 0x32)},
        {1, {"03 Jan 2030", "gone-product", "—", "gone-warehouse", "", "-3", "—", "—", "—"}, "OUT", QColor(0xC6, 0x28, 0x28)},
        {2, {"02 Jan 2030", productName, productSku, warehouseName, "", "1", "$0.00", "$0.00", "count"}, "ADJUST", QColor(0x6A, 0x1B, 0x9A)},
        {3, {"01 Jan 2030", productName, productSku, warehouseName, "", "-2", "$1,000,000.00", "$1,500,000.00", "—"}, "RETURN", QColor(0x42, 0x42, 0x42)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        for (int col = 0; col < 9; ++col) {
            // This column holds a widget with the badge inside it, so it is checked through
            // cellWidget below and not by item text.
            if (col == 4) continue;
            EXPECT_EQ(tab->table()->item(r.row, col)->text(), r.cells[col]) << col;
        }
        auto *badge = tab->table()->cellWidget(r.row, 4)->findChild<reports::ReportTransactionTypeBadge *>();
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->text(), QString::fromLatin1(r.badge));
        EXPECT_EQ(badge->inkColor(), r.ink);
        EXPECT_GE(tab->table()->rowHeight(r.row), 52);
        EXPECT_LE(tab->table()->rowHeight(r.row), 64);
    }
    // Masking with one flag looks at the horizontal alignment alone and lets the vertical one be
    // anything.
    EXPECT_TRUE(tab->table()->item(0, 5)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(tab->table()->item(0, 7)->textAlignment() & Qt::AlignRight);
    EXPECT_TRUE(tab->table()->item(0, 1)->textAlignment() & Qt::AlignLeft);
    EXPECT_TRUE(tab->table()->item(0, 5)->font().bold());

    // The date rule alone, in two zones: an instant shows its local day, a bare day stays itself.
    const struct {
        const char *zone;
        const char *text;
        const char *shown;
    } dates[] = {
        {"Asia/Phnom_Penh", "2024-03-01T23:30:00Z", "02 Mar 2024"},
        {"America/New_York", "2024-03-01T23:30:00Z", "01 Mar 2024"},
        {"America/New_York", "2024-03-01T03:30:00Z", "29 Feb 2024"},
        {"America/New_York", "2024-03-01", "01 Mar 2024"},
        {"Asia/Phnom_Penh", "2024-03-01", "01 Mar 2024"},
        {"Asia/Phnom_Penh", "yesterday", "yesterday"},
    };
    // 23:30 UTC is 06:30 the next day in Phnom Penh but 18:30 the same day in New York, and 03:30
    // UTC there is 22:30 on 29 February. A bare day must not be converted, or New York would show
    // the day before. Text that is no date comes back unchanged.
    for (const auto &d : dates) {
        SCOPED_TRACE(d.text);
        // The object lives until the end of the loop body, so each case runs under its own zone.
        testing_support::LocalTimeZone there(d.zone);
        EXPECT_EQ(reports::transactionDateText(QString::fromLatin1(d.text)), QString::fromLatin1(d.shown)) << d.zone;
    }
}

TEST_F(MovementsTabStandin, PagesAppendInOrderWithoutSkippingOrDoubling) {
    signInAsOwner();
    addPagingMovements(38);  // 45 with the seeded seven
    openTab();
    waitForLoaded();
    // The whole list in one read, to hold the pages against.
    reports::InventoryTransactionFilter everything;
    // Above the 45 movements there are, so one read returns them all.
    everything.limit = 100;
    // Uses a repository of its own, so the tab's cubit keeps its first page. The request is still
    // recorded, which is why the log is cleared before the pages are counted.
    const auto whole = await(reports::ReportsRepositoryImpl(api).getInventoryTransactionsReport(everything));
    const QStringList allIds = movementIds(whole.records);
    ASSERT_EQ(allIds.size(), 45);
    standin.clearRequests();

    // A load-more while a load runs sends nothing.
    click(tab->applyButton());
    // Makes sure a read really is running; otherwise the load-more below would be a legitimate one
    // and prove nothing.
    ASSERT_EQ(cubit->state().status, ReportStatus::loading);
    await(tab->loadMore());
    waitForLoaded();
    EXPECT_EQ(movementReads().size(), 1);

    auto *bar = tab->bottomBar();
    // Two full pages of 20 and a last one of 5. Each pass checks the rows reached so far and then
    // loads the next page; the last pass only checks.
    for (const int rows : {20, 40, 45}) {
        SCOPED_TRACE(rows);
        ASSERT_EQ(tab->table()->rowCount(), rows);
        // The loaded ids must be an exact beginning of the full list, which rules out gaps,
        // repeats and changes of order at the page seams.
        EXPECT_EQ(movementIds(cubit->state().records), allIds.mid(0, rows));
        // Stock in and out are summed over the rows loaded so far and change with each page, while
        // the total is 45 from the first page on.
        double in = 0, out = 0;
        for (const auto &record : whole.records.mid(0, rows)) {
            if (record.transactionType == QLatin1String("IN")) in += record.quantity;
            if (record.transactionType == QLatin1String("OUT")) out += record.quantity;
        }
        EXPECT_EQ(summary(), (QStringList{"45", QString::number(qRound64(in)), QString::number(qRound64(out))}));
        EXPECT_EQ(bar->showingLabel()->text(), QStringLiteral("Showing %1 of 45").arg(rows));
        EXPECT_EQ(bar->loadMoreButton()->isVisible(), rows < 45);
        EXPECT_EQ(tab->refresher()->hasMore(), rows < 45);
        if (rows == 45) break;
        if (rows == 20) {
            // The bar's button, pressed twice while the page is on its way: one read.
            click(bar->loadMoreButton());
            // Comes while the button's own load is under way and must be dropped; a further read
            // would break the count of three after the loop. It is detached so the test does not
            // wait on it here.
            detached(tab->loadMore(), "inventory_transactions_tab_test.loadMore");
        } else {
            detached(tab->loadMore(), "inventory_transactions_tab_test.frameLoadMore");
        }
        // settled() can also hold before a load has begun, so the grown list is what proves that
        // the page arrived.
        ASSERT_TRUE(waitUntil([&] { return settled() && cubit->state().records.size() > rows; }));
        // The refresh frame has its own phase beside the cubit's status, so it is waited for
        // separately.
        ASSERT_TRUE(waitUntil([&] { return tab->refreshController()->footerPhase() != FPhase::loading; }));
        // From 20 rows the next page reaches 40, below 45, and the footer goes idle. From 40 the
        // sum is 60, so there is no more to load.
        EXPECT_EQ(tab->refreshController()->footerPhase(), rows + 20 < 45 ? FPhase::idle : FPhase::noMore);
    }
    const auto reads = movementReads();
    ASSERT_EQ(reads.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(testing_support::queryValue(reads[i], QStringLiteral("page")), QString::number(i + 1));
    // Asking again at the end of the list must send nothing and leave the footer as it is.
    await(tab->loadMore());
    EXPECT_EQ(tab->refreshController()->footerPhase(), FPhase::noMore);
    EXPECT_EQ(movementReads().size(), 3);

    // The frame's refresh starts over from the first page.
    await(tab->refresh());
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::completed);
    // The refresh replaces the 45 rows with the first 20 instead of adding to them.
    EXPECT_EQ(movementIds(cubit->state().records), allIds.mid(0, 20));
}

TEST_F(MovementsTabStandin, AFailedFirstLoadShowsTheErrorViewAndRetryReadsAgain) {
    signInAsOwner();
    // This client's server cannot be reached, so the very first read fails and there are no rows
    // to fall back on.
    openTab({1440, 600}, clientAt(QUrl(QStringLiteral("http://127.0.0.1:1/api/v1/"))));
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    EXPECT_EQ(tab->content(), Content::error);
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    EXPECT_FALSE(tab->errorMessageLabel()->text().isEmpty());
    // The same text appears twice, in the error view and as a message over the screen.
    EXPECT_TRUE(reportHasMessage(host, tab->errorMessageLabel()->text()));
    click(tab->retryButton());
    // Read right after the click. Only because the status has left error here does the next wait
    // for error mean a second failed attempt and not the first one.
    EXPECT_EQ(cubit->state().status, ReportStatus::loading);
    EXPECT_EQ(tab->content(), Content::loading);
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    EXPECT_EQ(tab->content(), Content::error);
}

// A role switched off between pages makes the stand-in refuse the next one.
TEST_F(MovementsTabStandin, AFailedFurtherPageKeepsTheRowsAndTheRetryAsksForTheSamePage) {
    signInAsOwner();
    addPagingMovements(38);
    openTab();
    waitForLoaded();
    const QStringList firstPage = movementIds(cubit->state().records);
    auto &backend = standin.server().backend();
    const auto roles = backend.accounts().rolesOf(demo::seller().userId, demo::storePhnomPenhId());
    // With no role to switch off, the next page would load normally and the test would check
    // nothing.
    ASSERT_FALSE(roles.empty());
    // Works from the list read beforehand, so the very roles that are switched off are the ones
    // switched on again. Only their status is changed.
    const auto setRoles = [&](const char *status) {
        for (const auto &role : roles)
            backend.documents().update(QStringLiteral("roles"), QString::fromStdString(role.at("_id").get<std::string>()),
                                       {{"status", status}});
    };
    // From here on only requests for further pages are recorded.
    standin.clearRequests();

    setRoles("inactive");
    await(tab->loadMore());
    ASSERT_EQ(cubit->state().status, ReportStatus::error);
    EXPECT_EQ(tab->refreshController()->footerPhase(), FPhase::failed);
    // With rows already loaded an error keeps the table, unlike a failed first load, which shows
    // the error view. The summary strip and the bottom bar are hidden in both cases.
    EXPECT_EQ(tab->content(), Content::table);
    EXPECT_EQ(movementIds(cubit->state().records), firstPage);
    EXPECT_EQ(tab->table()->rowCount(), 20);
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    // The message is optional and is dereferenced below, so a missing one must stop the test
    // first.
    ASSERT_TRUE(cubit->state().errorMessage);
    EXPECT_TRUE(reportHasMessage(host, *cubit->state().errorMessage));

    setRoles("active");
    // The retry is the same call as before; nothing has to be reset after the failure.
    await(tab->loadMore());
    waitForLoaded();
    EXPECT_EQ(tab->refreshController()->footerPhase(), FPhase::idle);
    EXPECT_EQ(tab->table()->rowCount(), 40);
    EXPECT_EQ(movementIds(cubit->state().records).mid(0, 20), firstPage);
    EXPECT_TRUE(tab->summaryStrip()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->isVisible());
    const auto reads = movementReads();
    ASSERT_EQ(reads.size(), 2);
    // The page number may only move on with success. Had the failed attempt advanced it, the retry
    // would ask for page 3 and rows 21 to 40 would be missing.
    for (const auto &read : reads) EXPECT_EQ(testing_support::queryValue(read, QStringLiteral("page")), QStringLiteral("2"));
}

TEST_F(MovementsTabStandin, ExportWritesTheLoadedRowsShowsThePathAndTheFooterComesBack) {
    signInAsOwner();
    addPagingMovements(38);
    openTab();
    waitForLoaded();
    // A second page is loaded so that the export has to cover 40 of the 45 movements, more than
    // one page but not the whole list.
    await(tab->loadMore());
    ASSERT_EQ(cubit->state().records.size(), 40);
    const QStringList loaded = movementIds(cubit->state().records);
    const struct {
        const char *name;
        // The second path treats the first case's file as a folder, so the cases must run in this
        // order: once that file exists, nothing can be written beneath it.
        QString path;
        bool succeeds;
    } cases[] = {
        {"written", folder.filePath(QStringLiteral("movements.csv")), true},
        {"a folder that is a file", folder.filePath(QStringLiteral("movements.csv/inner.csv")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Becomes null by itself when the sheet is deleted, so it can be tested safely at the end
        // of the loop.
        QPointer<ModalSheet> sheet;
        // Both recorders are set up before the export starts, because the exported status and its
        // message may have come and gone by the time the test looks.
        testing_support::PassedStatuses statuses(&*cubit);
        report_tab_fixture::ReportMessageLog shown;
        ASSERT_NO_FATAL_FAILURE(exportTo(tab->bottomBar()->exportButton(), c.path, sheet));
        EXPECT_TRUE(dialogs->offers.last().suggestedName.startsWith(QStringLiteral("inventory_transactions_")));
        if (c.succeeds) {
            // Asks whether the status was passed, not whether it is current: exported gives way to
            // loaded again, which is waited for below.
            ASSERT_TRUE(waitUntil([&] { return statuses.passed(ReportStatus::exported); }));
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Exported to ") + c.path));
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            // Every loaded movement, once, in order, and nothing else.
            QStringList written;
            // Lines whose first cell is no loaded id are left out, such as the empty one after the
            // last line break. A movement written twice would still appear twice.
            for (const auto &id : movementCsvFirstColumn(c.path))
                if (loaded.contains(id)) written << id;
            EXPECT_EQ(written, loaded);
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
            EXPECT_TRUE(tab->bottomBar()->isVisible());
            EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
            EXPECT_FALSE(tab->bottomBar()->inputs().isExporting);
            // Five movements are still unloaded, so the button must come back after the export.
            EXPECT_TRUE(tab->bottomBar()->loadMoreButton()->isVisible());
        } else {
            // Unlike a successful export, a failed one stays in the error status: the rows remain,
            // but the strip and the bar are hidden.
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
            EXPECT_TRUE(reportHasMessage(host, QStringLiteral("Export failed: ")));
            EXPECT_EQ(tab->content(), Content::table);
            EXPECT_EQ(tab->table()->rowCount(), 40);
            EXPECT_FALSE(tab->summaryStrip()->isVisible());
            EXPECT_FALSE(tab->bottomBar()->isVisible());
        }
        // Lets the sheet go before the next case opens its own. A deleted sheet has made the
        // pointer null, so that is tested first.
        waitUntil([&] { return !sheet || sheet->isClosing(); });
        QCoreApplication::processEvents();
    }
}

TEST_F(MovementsTabStandin, TheBattambangManagerGetsNoExportButton) {
    signInAsShop();
    openTab();
    // Idle counts as settled and is excluded here. An error also ends the wait, so a failed read
    // is reported by the next line as a wrong status instead of a timeout.
    ASSERT_TRUE(waitUntil([&] { return settled() && cubit->state().status != ReportStatus::idle; }));
    ASSERT_EQ(cubit->state().status, ReportStatus::loaded);
    EXPECT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->showingLabel()->isVisible());
    // For this account the button is hidden, while for an owner with nothing to export it is
    // visible but disabled.
    EXPECT_FALSE(tab->bottomBar()->exportButton()->isVisible());
}

TEST_F(MovementsTabStandin, TheTabRemovedWhileAReadIsHeldLeavesTheHolderSound) {
    signInAsOwner();
    addPagingMovements(38);
    openTab();
    waitForLoaded();
    // Starts loading page 2 and removes the tab while that read is held back. The load is detached
    // because nothing is left to wait for it once the tab is gone.
    ASSERT_NO_FATAL_FAILURE(removeTabWhileHeld(QStringLiteral("reports/inventory/transactions"), [&] { detached(tab->loadMore(), "inventory_transactions_tab_test.heldLoadMore"); }));
    waitForLoaded();
    // The cubit outlives the tab and finishes the read: 20 rows from before and 20 from the held
    // page.
    EXPECT_EQ(cubit->state().records.size(), 40);
    // Leaves time for late callbacks aimed at the removed tab to run while the test can still
    // notice them.
    report_tab_fixture::reportSettle(std::chrono::milliseconds(50));
}

TEST_F(MovementsTabStandin, Screenshots) {
    signInAsOwner();
    // Dated after the seeded movements, so these two head the table in the pictures.
    addMovement({"IN", 120, "2030-01-04T02:00:00.000Z", 1234.5, "PO-2030-0001", "TEA-GRN-250"});
    addMovement({"ADJUST", -3, "2030-01-03T02:00:00.000Z", std::nullopt, nullptr});
    const report_tab_fixture::ReportLightTheme theme;
    for (const auto &shot : report_tab_fixture::kReportShots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        // Set before the tab is opened, so its texts are built in this language.
        Localization::instance().setLanguage(language);
        openTab(shot.size);
        waitForLoaded();
        EXPECT_EQ(tab->table()->horizontalHeaderItem(0)->text(), i18n(QStringLiteral("reports.transactions.col_date")));
        tab->chooseType(reports::InventoryTransactionType::IN);
        // Waits out the overlay animation, so that no half-faded overlay ends up in the picture.
        QTest::qWait(EasyRefresher::overlayAnimationMs);
        testing_support::saveScreenshot(host, QStringLiteral("inventory_transactions_tab_%1_%2x%3.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        // The host and the tab in it go before the cubit is closed and released, since the tab
        // still shows that cubit's state. The next pass builds both anew.
        delete host;
        // Cleared so that nothing later uses or deletes the old host again.
        host = nullptr;
        QCoreApplication::processEvents();
        cubit->close();
        cubit.reset();
    }
}

} // namespace inventory_transactions_tab_test
