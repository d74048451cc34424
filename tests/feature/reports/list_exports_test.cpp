/*
 * Checks how report records become export output in two forms: tables of display text and workbook
 * sheets of typed cells. Small builders fill records with fixed values, the sheets functions turn
 * the same records into both forms, and the expectations compare chosen rows, cells and sheet
 * names. Movements and shifts are split by local day behind a summary sheet, so those tests set
 * the time zone before building anything. The last test goes through the export service instead,
 * writing a CSV to disk and letting Python parse it.
 */
#include "export_fixtures.h"

#include "feature/reports/data/services/data_export_service.h"
#include "feature/reports/data/services/report_export_sheets.h"
#include "support/async.h"
#include "support/local_time_zone.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace list_exports_test {

using reports::XlsxCell;
using reports::XlsxRow;
namespace sheets = reports::export_sheets;

// The ids are constants, so a row showing p-id or w-id can only have got it by falling back from a
// missing name; pass "" to leave a name out. Nothing is derived here: the caller has to keep
// quantity, reserved and available consistent, as in 2.5 - 0.5 = 2.0.
reports::InventoryReportRecord stock(const char *name, const char *warehouse, double quantity, double reserved,
                                     double available, double unitCost, double value, bool low) {
    reports::InventoryReportRecord r;
    r.productId = QStringLiteral("p-id");
    r.productName = export_fixtures::optionalText(name);
    r.warehouseId = QStringLiteral("w-id");
    r.warehouseName = export_fixtures::optionalText(warehouse);
    r.quantity = quantity;
    r.quantityReserved = reserved;
    r.quantityAvailable = available;
    r.unitCost = unitCost;
    r.extendedValue = value;
    r.isLowStock = low;
    return r;
}

// Date and type are stored as given, which lets a test pass a date that cannot be parsed. The two
// costs are optional because an absent cost and a cost of zero export differently.
reports::InventoryTransactionRecord movement(const char *id, const char *date, const char *name, const char *type,
                                             double quantity, std::optional<double> unitCost,
                                             std::optional<double> totalCost) {
    reports::InventoryTransactionRecord r;
    r.transactionId = QString::fromUtf8(id);
    r.date = QString::fromUtf8(date);
    r.productId = QStringLiteral("p-9");
    r.productName = export_fixtures::optionalText(name);
    r.transactionType = QString::fromUtf8(type);
    r.quantity = quantity;
    r.unitCost = unitCost;
    r.totalCost = totalCost;
    return r;
}

reports::ShiftReportRecord shift(const char *id, const char *opened, const char *closed, double revenue,
                                 double variance) {
    reports::ShiftReportRecord r;
    r.shiftId = QString::fromUtf8(id);
    r.terminalId = QStringLiteral("t-1");
    r.terminalName = QStringLiteral("Front");
    r.cashierId = QStringLiteral("c-2");
    // The first character of closed decides the status, so "" means a shift that is still open.
    // The pointer is dereferenced and must not be null.
    r.status = *closed ? QStringLiteral("closed") : QStringLiteral("open");
    r.openedAt = QString::fromUtf8(opened);
    r.closedAt = export_fixtures::optionalText(closed);
    r.salesCount = 7;
    r.totalRevenue = revenue;
    // Half cash and a quarter each for card and QR add up to the revenue again: 100 gives 50, 25
    // and 25, which the summary row below expects.
    r.cashSales = revenue / 2;
    r.cardSales = revenue / 4;
    r.qrSales = revenue / 4;
    r.cashVariance = variance;
    return r;
}

TEST(ListExportsTest, InventoryRoundsQuantitiesInTextOnly) {
    const QList<reports::InventoryReportRecord> records{
        stock("កាហ្វេ ខ្មៅ", "Main, Phnom Penh", 2.5, 0.5, 2.0, 1.005, 2.5125, true),
        stock("", "", -2.5, 0, -2.5, 0, 0, false),  // no names: the ids stand in
    };
    const auto table = sheets::inventoryTable(records);
    EXPECT_EQ(table.title, QStringLiteral("Inventory Report"));
    EXPECT_EQ(table.headers.size(), 10);
    ASSERT_EQ(table.rows.size(), 2);
    // Halves round away from zero, so 2.5 becomes 3 and 0.5 becomes 1. The unit cost is the
    // delicate one: 1.005 is stored as a double slightly below that value, and plain two-digit
    // formatting would give 1.00 rather than 1.01.
    EXPECT_EQ(table.rows[0], (QStringList{QStringLiteral("កាហ្វេ ខ្មៅ"), QString(), QString(), QStringLiteral("Main, Phnom Penh"),
                                          QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                          QStringLiteral("1.01"), QStringLiteral("2.51"), QStringLiteral("Yes")}));
    // The negative half also moves away from zero, -2.5 to -3, so rounding by adding 0.5 and
    // flooring would fail here with -2.
    EXPECT_EQ(table.rows[1], (QStringList{QStringLiteral("p-id"), QString(), QString(), QStringLiteral("w-id"),
                                          QStringLiteral("-3"), QStringLiteral("0"), QStringLiteral("-3"),
                                          QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("No")}));

    const auto book = sheets::inventorySheets(records);
    ASSERT_EQ(export_fixtures::sheetNames(book), QStringList{QStringLiteral("Inventory")});
    EXPECT_EQ(book[0].headers, table.headers);
    // Sheet cells keep the unrounded number, 2.5 where the text row has 3, so sums made in the
    // workbook stay exact.
    EXPECT_EQ(book[0].rows[0][4], XlsxCell(2.5));
    EXPECT_EQ(book[0].rows[0][7], XlsxCell(1.005));
}

TEST(ListExportsTest, MovementsCostTheirQuantityWhenNoTotalIsGivenAndGroupByLocalDay) {
    // Pins local time to UTC+7, so the expected hours and day sheets do not depend on the machine
    // running the test. It must come before the tables and sheets are built.
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    // One record for each way to reach a total: from the unit cost, with no cost at all, and given
    // outright. The third also has an unreadable date.
    QList<reports::InventoryTransactionRecord> records{
        movement("t1", "2025-03-14T23:30:00Z", "Rice", "OUT", -4, 2.5, std::nullopt),
        movement("t2", "2025-03-15T02:00:00Z", "", "ADJUST", 3, std::nullopt, std::nullopt),
        movement("t3", "soon", "Oil", "IN", 1.5, 2.0, 7.0),
    };
    records[0].remarks = QStringLiteral("Broken in the cold room");
    const auto table = sheets::transactionsTable(records);
    EXPECT_EQ(table.title, QStringLiteral("Inventory Transactions"));
    EXPECT_EQ(table.headers.last(), QStringLiteral("Remarks"));
    // 23:30 UTC is the morning of the 15th here; the stock-out's own words come with it.
    EXPECT_EQ(table.rows[0], (QStringList{QStringLiteral("t1"), QStringLiteral("15/03/2025 06:30"), QStringLiteral("Rice"),
                                          QString(), QString(), QStringLiteral("OUT"), QStringLiteral("-4"), QStringLiteral("2.50"),
                                          QStringLiteral("10.00"), QString(), QStringLiteral("Broken in the cold room")}));
    // A date that cannot be parsed is passed through as it was received instead of being blanked.
    EXPECT_EQ(table.rows[2][1], QStringLiteral("soon"));
    EXPECT_EQ(table.rows[1].last(), QString());
    EXPECT_EQ(table.rows[1][2], QStringLiteral("p-9"));
    EXPECT_EQ(table.rows[1][7], QString());
    // With neither cost known the unit cost stays empty, but the total still reads 0.00.
    EXPECT_EQ(table.rows[1][8], QStringLiteral("0.00"));
    // A given total wins over the product of quantity and unit cost, which would be 1.5 x 2.0 =
    // 3.00.
    EXPECT_EQ(table.rows[2][8], QStringLiteral("7.00"));

    const auto book = sheets::transactionsSheets(records);
    // Summary comes first, then the days, and the sheet for unreadable dates last. Both dated
    // movements land on the 15th, although in UTC the first belongs to the 14th.
    EXPECT_EQ(export_fixtures::sheetNames(book),
              (QStringList{QStringLiteral("Summary"), QStringLiteral("2025-03-15"), QStringLiteral("Undated")}));
    EXPECT_EQ(book[0].headers, (QStringList{QStringLiteral("Day"), QStringLiteral("Movements"),
                                            QStringLiteral("Net Quantity"), QStringLiteral("Total Cost")}));
    // Net quantity keeps its signs, -4 + 3 = -1, while the cost adds up the positive totals, 10 +
    // 0 = 10.
    EXPECT_EQ(book[0].rows[0], (XlsxRow{QStringLiteral("2025-03-15"), qint64(2), -1.0, 10.0}));
    EXPECT_EQ(book[0].rows[1], (XlsxRow{QStringLiteral("Undated"), qint64(1), 1.5, 7.0}));
    const auto &day = book[1].rows;
    EXPECT_EQ(day[0][1], XlsxCell(QStringLiteral("15/03/2025 06:30")));
    EXPECT_EQ(day[1][7], XlsxCell(std::monostate{}));  // no unit cost: no cell
    EXPECT_EQ(day[1][8], XlsxCell(0.0));
    EXPECT_EQ(day[0][10], XlsxCell(QStringLiteral("Broken in the cold room")));
}

TEST(ListExportsTest, ShiftsGroupByTheirClosingDayElseTheirOpeningDay) {
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    const QList<reports::ShiftReportRecord> records{
        shift("s1", "2025-03-13T23:00:00Z", "2025-03-14T18:00:00Z", 100, -1.5),  // closed on the 15th, local
        shift("s2", "2025-03-14T02:00:00Z", "", 40, 0),                          // still open
    };
    const auto table = sheets::shiftsTable(records);
    EXPECT_EQ(table.headers.size(), 17);
    // An open shift has an empty closing time, and the amounts the builder never sets print as
    // 0.00. The cashier has no name here, so the id c-2 appears.
    EXPECT_EQ(table.rows[1], (QStringList{QStringLiteral("s2"), QStringLiteral("Front"), QStringLiteral("c-2"),
                                          QStringLiteral("open"), QStringLiteral("14/03/2025 09:00"), QString(),
                                          QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                                          QStringLiteral("0.00"), QStringLiteral("7"), QStringLiteral("40.00"),
                                          QStringLiteral("20.00"), QStringLiteral("10.00"), QStringLiteral("10.00"),
                                          QStringLiteral("0.00"), QStringLiteral("0.00")}));

    const auto book = sheets::shiftsSheets(records);
    // The days run in ascending order although the records arrive the other way round: s1 closes
    // at 18:00 UTC on the 14th, which is 01:00 on the 15th, and s2 opens at 09:00 on the 14th.
    EXPECT_EQ(export_fixtures::sheetNames(book),
              (QStringList{QStringLiteral("Summary"), QStringLiteral("2025-03-14"), QStringLiteral("2025-03-15")}));
    EXPECT_EQ(book[0].rows[1], (XlsxRow{QStringLiteral("2025-03-15"), qint64(1), 100.0, 50.0, 25.0, 25.0, -1.5}));
    EXPECT_EQ(book[1].rows[0][0], XlsxCell(QStringLiteral("s2")));
    // The sheet is chosen by the closing time, yet the row still shows its own opening time, 23:00
    // UTC on the 13th plus seven hours.
    EXPECT_EQ(book[2].rows[0][4], XlsxCell(QStringLiteral("14/03/2025 06:00")));
    EXPECT_EQ(book[2].rows[0][10], XlsxCell(qint64(7)));
}

TEST(ListExportsTest, TerminalsWithoutANameAreListedUnderTheirId) {
    reports::TerminalReportRecord r;
    r.terminalId = QStringLiteral("term-7");
    r.salesCount = 12;
    r.totalRevenue = 99.995;
    r.shiftsCount = 4;
    const auto table = sheets::terminalsTable({r});
    // The fallback fills only the first column; the next two stay empty. 99.995 rounds up across
    // the whole number to 100.00, and the counts print without decimals.
    EXPECT_EQ(table.rows[0], (QStringList{QStringLiteral("term-7"), QString(), QString(), QStringLiteral("12"),
                                          QStringLiteral("100.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                                          QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                                          QStringLiteral("0.00"), QStringLiteral("4")}));
    const auto book = sheets::terminalsSheets({r});
    ASSERT_EQ(export_fixtures::sheetNames(book), QStringList{QStringLiteral("Terminals")});
    // Counts are expected as qint64 cells, not as doubles like the amounts.
    EXPECT_EQ(book[0].rows[0][3], XlsxCell(qint64(12)));
    EXPECT_EQ(book[0].rows[0][11], XlsxCell(qint64(4)));
}

TEST(ListExportsTest, PythonReadsTheWrittenInventoryCsvBack) {
    // The directory is deleted with this object, so the file has to be read back before the test
    // ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inventory.csv"));
    reports::DataExportService service;
    // The export has to be awaited, or Python could open the file before it is completely written.
    testing_support::await(service.exportInventory(
        QStringLiteral("csv"), path,
        {stock("កាហ្វេ ខ្មៅ", "Main, Phnom Penh", 2.5, 0, 2.5, 1, 2.5, false), stock("=1+2", "-x", 1, 0, 1, 1, 1, true)}));
    const auto rows = export_fixtures::pythonCsvRows(path);
    // Stops before any indexing if no rows came back, and prints what was returned instead.
    ASSERT_TRUE(rows.is_array()) << rows.dump();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Product Name");  // the byte order mark is not part of the first header
    EXPECT_EQ(QString::fromStdString(rows[1][0].get<std::string>()), QStringLiteral("កាហ្វេ ខ្មៅ"));
    // The comma inside the name must not split the field, or every later column would shift by
    // one.
    EXPECT_EQ(rows[1][3], "Main, Phnom Penh");
    // The CSV carries the rounded display text, 3 for 2.5, not the exact number a sheet cell
    // holds.
    EXPECT_EQ(rows[1][4], "3");
    // Text starting with = or - gets a leading apostrophe, so that a spreadsheet takes it as text
    // and does not evaluate it as a formula.
    EXPECT_EQ(rows[2][0], "'=1+2");
    EXPECT_EQ(rows[2][3], "'-x");
}

} // namespace list_exports_test
