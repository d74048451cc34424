/*
 * Shows stock records as a table with a low-stock filter, three summary chips and paging, all
 * drawn from the cubit's state. Filter actions start a cubit load, the cubit reports each new
 * state to the listener set up in the constructor, and render() then updates the chips and, if the
 * records changed, the table. A language change takes another path: it relabels everything and
 * refills the table from the current state without loading. The widgets must exist before the
 * listener is set, because render() writes to them unchecked.
 */
#include "feature/reports/presentation/inventory_report_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/inventory_report_cubit.h"
#include "feature/reports/presentation/inventory_transactions_tab.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace reports {

namespace inventory_report_tab_detail {

constexpr QChar kInventoryGlyph{0xE179};  // inventory box

// The position in this array is the column number, so the cells array in fillRows() must list its
// values in the same order. The flag marks numeric columns and is handed to alignCell().
constexpr ReportListTab::Column kColumns[] = {
    {"reports.inventory.col_product", false},  {"reports.inventory.col_code", false},
    {"reports.inventory.col_sku", false},      {"reports.inventory.col_warehouse", false},
    {"reports.inventory.col_on_hand", true},   {"reports.inventory.col_reserved", true},
    {"reports.inventory.col_incoming", true},  {"reports.inventory.col_available", true},
    {"reports.inventory.col_reorder", true},   {"reports.inventory.col_low_stock", false},
    {"reports.inventory.col_expiry", false},
};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kProductColumn = 0;
// Zero-based positions in kColumns, to be kept in step with it: col_product is 0, col_available 7
// and col_low_stock 9. Inserting a column before one of them shifts its number.
constexpr int kAvailableColumn = 7;
constexpr int kBadgeColumn = 9;
constexpr int kProductMaxWidth = 200;

} // namespace inventory_report_tab_detail

QString inventoryExpiryText(const std::optional<QString> &sent) {
    // Text of blanks only counts as absent, so "  " gives the dash and not the unreadable wording.
    if (!sent || sent->trimmed().isEmpty()) return QStringLiteral("—");
    // reportDayText() returns nothing for text it can't parse, and only then is the translated
    // fallback used.
    return reportDayText(*sent).value_or(i18n(QStringLiteral("reports.inventory.expiry_unreadable")));
}

ReportLowStockBadge::ReportLowStockBadge(bool lowStock, QWidget *parent) : QLabel(parent), lowStock_(lowStock) {
    // Shades 100 and 800 of the red and green palettes.
    const QString fill = lowStock ? QStringLiteral("#FFCDD2") : QStringLiteral("#C8E6C9");
    // The same flag picks fill, ink and wording, so the three can't disagree.
    const QString ink = lowStock ? QStringLiteral("#C62828") : QStringLiteral("#2E7D32");
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px; }")
                      .arg(fill, ink));
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    setFont(bold);
    setAlignment(Qt::AlignCenter);
    setTranslatedText(this, lowStock ? QStringLiteral("reports.shared.status_low") : QStringLiteral("reports.shared.status_ok"));
    // Keeps the pill at its text's size; the layout in the table cell would otherwise be free to
    // stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

InventoryReportTab::InventoryReportTab(std::shared_ptr<InventoryReportCubit> cubit, QWidget *parent)
    : ReportListTab("[InventoryReportTab]", parent), cubit_(std::move(cubit)) {
    namespace d = inventory_report_tab_detail;
    setObjectName(QStringLiteral("inventoryReportTab"));
    // The panel and the chips are created first because the calls below reach switch_, skus_,
    // quantity_ and low_, which are null until then.
    QWidget *filters = buildFilterPanel();
    const auto chips = buildSummaryStrip(QStringLiteral("inventorySummaryStrip"), 3);
    skus_ = chips.at(0);
    quantity_ = chips.at(1);
    low_ = chips.at(2);
    assemble(filters, buildContent(makeReportTable(QStringLiteral("inventoryTable"), d::kColumnCount, true), d::kInventoryGlyph,
                                   QStringLiteral("inventoryEmptyTitle"), QStringLiteral("reports.inventory.empty_title")));

    setHolder(reportListHolder(this, cubit_, QStringLiteral("inventory_report"), log()));
    // Comparing the old and new records lets a state change that leaves the rows alone, such as a
    // status change, skip the costly table rebuild.
    cubit_->listen(this, [this](const InventoryReportState &previous, const InventoryReportState &now) {
        render(now, previous.records != now.records);
        announceReportOutcome(this, now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    // Fills in headings, chip names and whatever the cubit already holds, so the tab is complete
    // before the first answer arrives.
    retranslate();
    // Started last, so the listener is in place for every state this load produces.
    detached(cubit_->load(), log());
}

InventoryReportTab::~InventoryReportTab() = default;

QWidget *InventoryReportTab::buildFilterPanel() {
    const auto &c = reportTabColors();
    QFont small;
    // The callback captures by reference and also sets small, which the switch's subtitle uses
    // further down. This relies on beginFilterPanel() calling it before returning; run later, it
    // would write to a dead local.
    const auto filter = beginFilterPanel(QStringLiteral("inventory"), 0, [&](QHBoxLayout *row, QWidget *header) {
        auto *hint = new QLabel(header);
        small = reportScaledFont(hint->font(), 0.85);
        hint->setFont(small);
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
        setTranslatedText(hint, QStringLiteral("reports.inventory.filter_hint"));
        row->addWidget(hint, 1);
    });
    auto *body = filter.body;
    auto *switchRow = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *switchTitle = new QLabel(body);
    setTranslatedText(switchTitle, QStringLiteral("reports.inventory.low_stock_only"));
    auto *switchSubtitle = new QLabel(body);
    switchSubtitle->setFont(small);
    switchSubtitle->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    setTranslatedText(switchSubtitle, QStringLiteral("reports.inventory.low_stock_subtitle"));
    texts->addWidget(switchTitle);
    texts->addWidget(switchSubtitle);
    switchRow->addLayout(texts, 1);
    // No signal is connected here: ticking the box changes nothing in the list until applyFilter()
    // reads it.
    switch_ = new QCheckBox(body);
    switch_->setObjectName(QStringLiteral("inventoryLowStockSwitch"));
    switchRow->addWidget(switch_);
    filter.column->addLayout(switchRow);
    return finishFilterPanel(filter);
}

// Headings, chip names and date cells hold text that was already translated, so each has to be
// written again in the new language.
void InventoryReportTab::retranslate() {
    labelChips(cubit_->state().summary.fromServer);
    setHeadings(inventory_report_tab_detail::kColumns);
    // Expiry days carry month names of the interface language.
    fillTable(cubit_->state().records);
    // Passes false because the table has just been refilled; true would build every row twice.
    render(cubit_->state(), false);
}

void InventoryReportTab::applyFilter() {
    InventoryReportFilter filter;
    // An unticked box leaves lowStockOnly at the filter's default instead of setting it to false.
    if (switch_->isChecked()) filter.lowStockOnly = true;
    filter.page = 1;
    filter.limit = 20;
    // The coroutine is handed to detached() with the tab's log, as this plain method can't await
    // it. The result comes back through the listener.
    detached(cubit_->applyFilter(filter), log());
}

void InventoryReportTab::clearFilter() {
    // Has to come along with the reload, or the box would still show a filter that the default
    // load doesn't use.
    switch_->setChecked(false);
    detached(cubit_->load(), log());
}

// Brings the whole tab in line with one state. It may run repeatedly with the same state, since it
// overwrites every value and keeps no running totals.
void InventoryReportTab::render(const InventoryReportState &state, bool rowsChanged) {
    showStatus(state);
    if (rowsChanged) fillTable(state.records);

    // Figures of the whole report, as the server counts them, however many pages are shown; an
    // answer without them gets the sums of the rows on screen, and the chips say so.
    skus_->setValue(QString::number(state.total));
    double quantity = state.summary.quantityAvailable;
    int low = state.summary.lowStockRows;
    // Without server figures the sums start again from zero. Rows with 5, 0 and 12 available, the
    // second of them low, give a quantity of 17 and a low count of 1. With no rows both stay 0.
    if (!state.summary.fromServer) {
        quantity = 0;
        low = 0;
        for (const InventoryReportRecord &record : state.records) {
            quantity += record.quantityAvailable;
            if (record.isLowStock) ++low;
        }
    }
    // Renewed on each render because one answer may carry server figures and the next may not, and
    // the names must match the numbers beside them.
    labelChips(state.summary.fromServer);
    quantity_->setValue(reportWholeNumber(quantity));
    low_->setValue(QString::number(low));
    showPaging(state);
}

void InventoryReportTab::labelChips(bool wholeReport) {
    // This name has no "shown" variant because its value is state.total in both cases and never a
    // sum over the loaded rows.
    skus_->setLabel(i18n(QStringLiteral("reports.inventory.summary_skus")));
    quantity_->setLabel(i18n(wholeReport ? QStringLiteral("reports.inventory.summary_qty")
                                         : QStringLiteral("reports.inventory.summary_qty_shown")));
    low_->setLabel(i18n(wholeReport ? QStringLiteral("reports.inventory.summary_low")
                                    : QStringLiteral("reports.inventory.summary_low_shown")));
}

void InventoryReportTab::fillTable(const QList<InventoryReportRecord> &records) {
    // Callers go through here and not straight to fillRows(), so that each refill runs inside
    // keepScroll().
    keepScroll([&] { fillRows(records); });
}

// Rebuilds every cell from the records, in their order. Cells left from an earlier fill are
// replaced, and the table deletes the items and widgets it held there.
void InventoryReportTab::fillRows(const QList<InventoryReportRecord> &records) {
    namespace d = inventory_report_tab_detail;
    QTableWidget *const grid = table();
    // Also drops surplus rows when the new list is shorter; an empty list leaves no rows and the
    // loops below do nothing.
    grid->setRowCount(int(records.size()));
    QFont medium = grid->font();
    medium.setWeight(QFont::Medium);
    QFont bold = grid->font();
    bold.setBold(true);
    for (int row = 0; row < records.size(); ++row) {
        const auto &record = records.at(row);
        // One text per column, in kColumns order. The empty string at the badge column is a
        // placeholder that keeps the later entries at their index.
        const QString cells[d::kColumnCount] = {
            reportOrFallback(record.productName, record.productId),
            reportOrDash(record.hsCode),
            reportOrDash(record.variantSku),
            reportOrFallback(record.warehouseName, record.warehouseId),
            reportWholeNumber(record.quantity),
            reportWholeNumber(record.quantityReserved),
            reportWholeNumber(record.quantityIncoming),
            reportWholeNumber(record.quantityAvailable),
            reportWholeNumber(record.reorderLevel),
            QString(),
            inventoryExpiryText(record.expiryDate),
        };
        for (int col = 0; col < d::kColumnCount; ++col) {
            if (col == d::kBadgeColumn) {
                // Created without a parent because setCellWidget() hands it to the table, which
                // then owns it together with the badge inside.
                auto *holder = new QWidget;
                auto *layout = new QHBoxLayout(holder);
                layout->setContentsMargins(8, 0, 8, 0);
                layout->addWidget(new ReportLowStockBadge(record.isLowStock, holder));
                // Takes up the spare width, so the pill sits at the left of the cell.
                layout->addStretch(1);
                grid->setItem(row, col, new QTableWidgetItem);
                grid->setCellWidget(row, col, holder);
                continue;
            }
            auto *item = new QTableWidgetItem(cells[col]);
            alignCell(item, d::kColumns[col].numeric);
            if (col == d::kProductColumn) {
                item->setFont(medium);
                // Carries the full name, since the column's width is capped below and long names
                // may be cut.
                item->setToolTip(cells[col]);
            }
            if (col == d::kAvailableColumn) item->setFont(bold);
            grid->setItem(row, col, item);
        }
    }
    grid->resizeColumnsToContents();
    // The cap must follow the sizing to contents, which would undo it, and precede the row sizing,
    // because the width decides how the name wraps.
    if (grid->columnWidth(d::kProductColumn) > d::kProductMaxWidth) grid->setColumnWidth(d::kProductColumn, d::kProductMaxWidth);
    // Two lines of the product name at most; the view elides the rest.
    const int lineHeight = QFontMetrics(medium).lineSpacing();
    // Measured only now that the column widths are final; the loop below then lowers rows that
    // came out too tall. With a line height of 16 the limit is 2 * 16 + 16 = 48, so a row of 64
    // becomes 48 and one of 30 stays.
    grid->resizeRowsToContents();
    for (int row = 0; row < records.size(); ++row)
        grid->setRowHeight(row, std::min(grid->rowHeight(row), 2 * lineHeight + 16));
}

} // namespace reports
