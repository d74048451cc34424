// The inventory, stock movement, shift and terminal exports of DataExportService.

#include "core/utils/money_formatter.h"
#include "feature/reports/data/services/data_export_service.h"
#include "feature/reports/data/services/report_export_sheets.h"
#include "feature/reports/data/services/report_export_texts.h"
#include "feature/reports/data/services/sales_export_accounting.h"

#include <cmath>

namespace reports {

namespace {
namespace list_exports_detail {

// A present but empty text counts as missing too, so a product named "" with the id "p7" shows
// "p7" and the cell is not left blank.
QString orElse(const std::optional<QString> &text, const QString &fallback) {
    return text && !text->isEmpty() ? *text : fallback;
}

// A recorded total wins as it stands, even when it is 0. Otherwise the cost is the unit cost times
// the size of the movement: 3 pieces going out (-3) at 2.50 cost 7.50, not -7.50. With neither
// figure recorded the cost is 0. The text table, the day sheets and the day summary all take the
// cost from here, so they agree.
double totalCostOf(const InventoryTransactionRecord &r) {
    return r.totalCost ? *r.totalCost : r.unitCost.value_or(0.0) * std::abs(r.quantity);
}

// Summed amounts of a day sheet, to the cent like every figure of the exports.
double cents(double value) { return MoneyFormatter::roundTo(value, 2); }

// The order here is the cell order of the rows in both inventoryTable and inventorySheets. Cells
// are matched to headers by position alone, so a column added or moved here needs the same change
// in both.
const QStringList &inventoryHeaders() {
    static const QStringList headers{
        QStringLiteral("Product Name"), QStringLiteral("Code"),      QStringLiteral("SKU"),
        QStringLiteral("Warehouse"),    QStringLiteral("Qty On Hand"), QStringLiteral("Reserved"),
        QStringLiteral("Available"),    QStringLiteral("Unit Cost"), QStringLiteral("Extended Value"),
        QStringLiteral("Low Stock")};
    return headers;
}

// Eleven columns, filled by position in transactionsTable and transactionsSheets. The day sheets
// of the workbook carry these headers; its summary sheet has its own.
const QStringList &transactionHeaders() {
    static const QStringList headers{QStringLiteral("Transaction ID"), QStringLiteral("Date"),
                                     QStringLiteral("Product"),        QStringLiteral("SKU"),
                                     QStringLiteral("Warehouse"),      QStringLiteral("Type"),
                                     QStringLiteral("Quantity"),       QStringLiteral("Unit Cost"),
                                     QStringLiteral("Total Cost"),     QStringLiteral("Reference"),
                                     QStringLiteral("Remarks")};
    return headers;
}

// Seventeen columns, filled by position in shiftsTable and shiftsSheets; a change of order has to
// reach both row builders.
const QStringList &shiftHeaders() {
    static const QStringList headers{
        QStringLiteral("Shift ID"),      QStringLiteral("Terminal"),     QStringLiteral("Cashier"),
        QStringLiteral("Status"),        QStringLiteral("Opened"),       QStringLiteral("Closed"),
        QStringLiteral("Opening Float"), QStringLiteral("Closing Cash"), QStringLiteral("Expected Cash"),
        QStringLiteral("Variance"),      QStringLiteral("Sales"),        QStringLiteral("Revenue"),
        QStringLiteral("Cash"),          QStringLiteral("Card"),         QStringLiteral("QR"),
        QStringLiteral("Discounts"),     QStringLiteral("Tax")};
    return headers;
}

// Twelve columns, filled by position in terminalsTable and terminalsSheets.
const QStringList &terminalHeaders() {
    static const QStringList headers{
        QStringLiteral("Terminal"), QStringLiteral("Code"), QStringLiteral("Status"),   QStringLiteral("Sales"),
        QStringLiteral("Revenue"),  QStringLiteral("Avg Sale"), QStringLiteral("Cash"), QStringLiteral("Card"),
        QStringLiteral("QR"),       QStringLiteral("Discounts"), QStringLiteral("Tax"), QStringLiteral("Shifts")};
    return headers;
}

// A closed shift belongs to the day it closed, a shift without a closing time to the day it
// opened. One opened on 14 March at 22:00 and closed on 15 March at 06:00, local time, is grouped
// under "2025-03-15".
QString shiftDay(const ShiftReportRecord &r) {
    return export_texts::dayKey(r.closedAt && !r.closedAt->isEmpty() ? *r.closedAt : r.openedAt);
}

} // namespace list_exports_detail
} // namespace

namespace export_sheets {

// Text rows for the comma-separated and PDF files. The amount style reaches only the two money
// columns; quantities are rounded to whole numbers, so 2.5 on hand reads "3" here while the
// workbook keeps 2.5.
TextTable inventoryTable(const QList<InventoryReportRecord> &records, Amounts amounts) {
    const auto money = moneyFor(amounts);
    using list_exports_detail::orElse;
    TextTable table{QStringLiteral("Inventory Report"), list_exports_detail::inventoryHeaders(), {}};
    // No records leave a table with its title and headers and no rows.
    for (const InventoryReportRecord &r : records)
        table.rows.append({orElse(r.productName, r.productId), r.hsCode.value_or(QString()),
                           r.variantSku.value_or(QString()), orElse(r.warehouseName, r.warehouseId),
                           quantityText(r.quantity), quantityText(r.quantityReserved), quantityText(r.quantityAvailable),
                           money(r.unitCost), money(r.extendedValue),
                           r.isLowStock ? QStringLiteral("Yes") : QStringLiteral("No")});
    return table;
}

// The workbook gets the figures as they are, neither rounded nor turned into text, so a
// spreadsheet can calculate with them. There is one flat sheet, as these rows hold no date to
// group by.
QList<XlsxSheet> inventorySheets(const QList<InventoryReportRecord> &records) {
    using list_exports_detail::orElse;
    XlsxSheet sheet{QStringLiteral("Inventory"), list_exports_detail::inventoryHeaders(), {}};
    for (const InventoryReportRecord &r : records)
        sheet.rows.append({orElse(r.productName, r.productId), r.hsCode.value_or(QString()),
                           r.variantSku.value_or(QString()), orElse(r.warehouseName, r.warehouseId), r.quantity,
                           r.quantityReserved, r.quantityAvailable, r.unitCost, r.extendedValue,
                           r.isLowStock ? QStringLiteral("Yes") : QStringLiteral("No")});
    return {sheet};
}

// An unrecorded unit cost leaves its cell empty, so it cannot be taken for a price of zero. The
// total cost beside it is filled in every row, because totalCostOf falls back to 0.
TextTable transactionsTable(const QList<InventoryTransactionRecord> &records, Amounts amounts) {
    const auto money = moneyFor(amounts);
    using list_exports_detail::orElse;
    // Made once, outside the loop, so all rows share its reading of the time zone.
    const auto when = localWhen();
    TextTable table{QStringLiteral("Inventory Transactions"), list_exports_detail::transactionHeaders(), {}};
    for (const InventoryTransactionRecord &r : records)
        table.rows.append({r.transactionId, when(r.date), orElse(r.productName, r.productId), r.variantSku.value_or(QString()),
                           orElse(r.warehouseName, r.warehouseId), r.transactionType, quantityText(r.quantity),
                           r.unitCost ? money(*r.unitCost) : QString(),
                           money(list_exports_detail::totalCostOf(r)), r.referenceId.value_or(QString()),
                           r.remarks.value_or(QString())});
    return table;
}

// Builds two lists in step with the records: entry i of `days`, of `rows` and of `records` is the
// same movement. The grouping works with these positions, so a record skipped in the loop would
// shift every later one onto the wrong figures.
QList<XlsxSheet> transactionsSheets(const QList<InventoryTransactionRecord> &records) {
    using list_exports_detail::orElse;
    QStringList days;
    QList<XlsxRow> rows;
    for (const InventoryTransactionRecord &r : records) {
        // An undated movement is not dropped: dayKey files it under "Undated", which becomes a
        // group like the days.
        days << export_texts::dayKey(r.date);
        // An unknown cost goes in as std::monostate and not as 0, which keeps "not recorded" apart
        // from "free".
        const XlsxCell unitCost = r.unitCost ? XlsxCell(*r.unitCost) : XlsxCell(std::monostate{});
        // The date goes in as text in local time, while the quantity and the costs stay numbers.
        // The cells follow transactionHeaders.
        rows.append({r.transactionId, export_texts::shortDate(r.date), orElse(r.productName, r.productId),
                     r.variantSku.value_or(QString()), orElse(r.warehouseName, r.warehouseId), r.transactionType,
                     r.quantity, unitCost,
                     list_exports_detail::totalCostOf(r), r.referenceId.value_or(QString()), r.remarks.value_or(QString())});
    }
    // The indices are positions in `days`, and so in `records` as well. The records are captured
    // by reference, so this function may be used only while the caller's list is alive, as it is
    // during the call below.
    const auto summary = [&records](const QString &day, const QList<int> &indices) -> XlsxRow {
        double quantity = 0, cost = 0;
        for (int i : indices) {
            // Quantities keep their sign and net out, while derived costs add up by size: +10 and
            // -4 at a unit cost of 2.00 give a quantity of 6 and a cost of 20 + 8 = 28.
            quantity += records[i].quantity;
            cost += list_exports_detail::totalCostOf(records[i]);
        }
        // Rounded once, after summing, so the tiny errors of adding doubles do not show: 0.1 + 0.2
        // becomes 0.3 and rounding errors of single rows do not pile up.
        return {day, qint64(indices.size()), quantity, list_exports_detail::cents(cost)};
    };
    // The last list names the cells returned by `summary` in their order; the two must change
    // together.
    return dayGroupedSheets(days, rows, list_exports_detail::transactionHeaders(), summary,
                            {QStringLiteral("Day"), QStringLiteral("Movements"), QStringLiteral("Net Quantity"),
                             QStringLiteral("Total Cost")});
}

// The sales count is written by QString::number, so it has no thousands separator even when the
// amounts around it are grouped. A shift still open has no closing time and passes an empty text
// to `when`.
TextTable shiftsTable(const QList<ShiftReportRecord> &records, Amounts amounts) {
    const auto money = moneyFor(amounts);
    using list_exports_detail::orElse;
    const auto when = localWhen();
    TextTable table{QStringLiteral("Shift Report"), list_exports_detail::shiftHeaders(), {}};
    for (const ShiftReportRecord &r : records)
        table.rows.append({r.shiftId, orElse(r.terminalName, r.terminalId), orElse(r.cashierName, r.cashierId), r.status,
                           when(r.openedAt), when(r.closedAt.value_or(QString())), money(r.openingFloat), money(r.closingCash),
                           money(r.expectedCash), money(r.cashVariance), QString::number(r.salesCount),
                           money(r.totalRevenue), money(r.cashSales), money(r.cardSales), money(r.qrSales),
                           money(r.totalDiscounts), money(r.totalTax)});
    return table;
}

// Rows are grouped by shiftDay, yet the Opened column shows the shift's own opening time. On the
// sheet of 15 March a night shift may therefore show 14 March as opened.
QList<XlsxSheet> shiftsSheets(const QList<ShiftReportRecord> &records) {
    using list_exports_detail::orElse;
    QStringList days;
    QList<XlsxRow> rows;
    for (const ShiftReportRecord &r : records) {
        // One day for each row, added in the same pass, since the summary finds its records by
        // position.
        days << list_exports_detail::shiftDay(r);
        rows.append({r.shiftId, orElse(r.terminalName, r.terminalId), orElse(r.cashierName, r.cashierId), r.status,
                     export_texts::shortDate(r.openedAt), export_texts::shortDate(r.closedAt.value_or(QString())),
                     r.openingFloat, r.closingCash, r.expectedCash, r.cashVariance, qint64(r.salesCount),
                     r.totalRevenue, r.cashSales, r.cardSales, r.qrSales, r.totalDiscounts, r.totalTax});
    }
    // Adds up one day's shifts by their positions in `records`. Discounts and tax stay on the day
    // sheets and are not summed here.
    const auto summary = [&records](const QString &day, const QList<int> &indices) -> XlsxRow {
        double revenue = 0, cash = 0, card = 0, qr = 0, variance = 0;
        for (int i : indices) {
            const ShiftReportRecord &r = records[i];
            revenue += r.totalRevenue;
            cash += r.cashSales;
            card += r.cardSales;
            qr += r.qrSales;
            // Variances keep their sign, so a till 5.00 short and another 5.00 over give a day
            // variance of 0. The single differences are seen only on the day sheet.
            variance += r.cashVariance;
        }
        using list_exports_detail::cents;
        // Each sum is rounded on its own, after the loop. The order must match the summary headers
        // passed below.
        return {day, qint64(indices.size()), cents(revenue), cents(cash), cents(card), cents(qr), cents(variance)};
    };
    // Day sheets use the full shift headers, the summary sheet the seven given here.
    return dayGroupedSheets(days, rows, list_exports_detail::shiftHeaders(), summary,
                            {QStringLiteral("Day"), QStringLiteral("Shifts"), QStringLiteral("Revenue"),
                             QStringLiteral("Cash"), QStringLiteral("Card"), QStringLiteral("QR"),
                             QStringLiteral("Variance")});
}

// A missing name falls back to the terminal's id, but a missing code or status leaves the cell
// empty. The average sale is taken from the record and not worked out again from revenue and
// count.
TextTable terminalsTable(const QList<TerminalReportRecord> &records, Amounts amounts) {
    const auto money = moneyFor(amounts);
    using list_exports_detail::orElse;
    TextTable table{QStringLiteral("Terminal Report"), list_exports_detail::terminalHeaders(), {}};
    for (const TerminalReportRecord &r : records)
        table.rows.append({orElse(r.terminalName, r.terminalId), r.terminalCode.value_or(QString()),
                           r.status.value_or(QString()), QString::number(r.salesCount), money(r.totalRevenue),
                           money(r.averageSale), money(r.cashSales), money(r.cardSales), money(r.qrSales),
                           money(r.totalDiscounts), money(r.totalTax), QString::number(r.shiftsCount)});
    return table;
}

// Each record is already a total for its terminal, so there is one sheet and no summary. Counts
// and amounts go in as numbers.
QList<XlsxSheet> terminalsSheets(const QList<TerminalReportRecord> &records) {
    using list_exports_detail::orElse;
    XlsxSheet sheet{QStringLiteral("Terminals"), list_exports_detail::terminalHeaders(), {}};
    for (const TerminalReportRecord &r : records)
        sheet.rows.append({orElse(r.terminalName, r.terminalId), r.terminalCode.value_or(QString()),
                           r.status.value_or(QString()), qint64(r.salesCount), r.totalRevenue, r.averageSale,
                           r.cashSales, r.cardSales, r.qrSales, r.totalDiscounts, r.totalTax, qint64(r.shiftsCount)});
    return {sheet};
}

} // namespace export_sheets

// The parameters are taken by value because the coroutine may be suspended while the file is
// written, and references could outlive the caller's objects. The format is compared exactly:
// "XLSX" does not match and goes to writeTable, which refuses all but "csv" and "pdf".
QCoro::Task<> DataExportService::exportInventory(QString format, QString path, QList<InventoryReportRecord> records) {
    if (format == QLatin1String("xlsx"))
        co_await export_files::writeWorkbook(path, export_sheets::inventorySheets(records));
    else
        co_await export_files::writeTable(format, path, export_sheets::inventoryTable(records, export_sheets::amountsFor(format)));
}

// A workbook gets movements grouped by day with a summary; the other formats get one flat list in
// the order of the records. A failure to write reaches whoever awaits this task.
QCoro::Task<> DataExportService::exportTransactions(QString format, QString path,
                                                    QList<InventoryTransactionRecord> records) {
    if (format == QLatin1String("xlsx"))
        co_await export_files::writeWorkbook(path, export_sheets::transactionsSheets(records));
    else
        co_await export_files::writeTable(format, path, export_sheets::transactionsTable(records, export_sheets::amountsFor(format)));
}

// The workbook groups shifts by closing day; the flat table has no such grouping and keeps the
// order given.
QCoro::Task<> DataExportService::exportShifts(QString format, QString path, QList<ShiftReportRecord> records) {
    if (format == QLatin1String("xlsx"))
        co_await export_files::writeWorkbook(path, export_sheets::shiftsSheets(records));
    else
        co_await export_files::writeTable(format, path, export_sheets::shiftsTable(records, export_sheets::amountsFor(format)));
}

// The table is built before writeTable looks at the format, so an unsupported format is refused
// only after the rows are made.
QCoro::Task<> DataExportService::exportTerminals(QString format, QString path, QList<TerminalReportRecord> records) {
    if (format == QLatin1String("xlsx"))
        co_await export_files::writeWorkbook(path, export_sheets::terminalsSheets(records));
    else
        co_await export_files::writeTable(format, path, export_sheets::terminalsTable(records, export_sheets::amountsFor(format)));
}

} // namespace reports
