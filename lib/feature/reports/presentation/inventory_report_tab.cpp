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

// Whole numbers, halves away from zero.
QString wholeNumber(double value) {
    return QString::number(static_cast<long long>(MoneyFormatter::roundTo(value, 0)));
}

QString orDash(const std::optional<QString> &text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("—");
}

QString orFallback(const std::optional<QString> &text, const QString &fallback) {
    return text && !text->isEmpty() ? *text : fallback;
}

struct Column {
    const char *key;
    bool numeric;
};
constexpr Column kColumns[] = {
    {"reports.inventory.col_product", false},  {"reports.inventory.col_code", false},
    {"reports.inventory.col_sku", false},      {"reports.inventory.col_warehouse", false},
    {"reports.inventory.col_on_hand", true},   {"reports.inventory.col_reserved", true},
    {"reports.inventory.col_incoming", true},  {"reports.inventory.col_available", true},
    {"reports.inventory.col_reorder", true},   {"reports.inventory.col_low_stock", false},
    {"reports.inventory.col_expiry", false},
};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kProductColumn = 0;
constexpr int kAvailableColumn = 7;
constexpr int kBadgeColumn = 9;
constexpr int kProductMaxWidth = 200;

// The table whose scroll range can be brought up to date at once: the frame judges "near the
// end" from it, and a stale empty range would read as short content and load the next page.
class StockTable final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void syncScrollRange() { updateGeometries(); }
};

} // namespace inventory_report_tab_detail

ReportLowStockBadge::ReportLowStockBadge(bool lowStock, QWidget *parent) : QLabel(parent), lowStock_(lowStock) {
    // Shades 100 and 800 of the red and green palettes.
    const QString fill = lowStock ? QStringLiteral("#FFCDD2") : QStringLiteral("#C8E6C9");
    const QString ink = lowStock ? QStringLiteral("#C62828") : QStringLiteral("#2E7D32");
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px; }")
                      .arg(fill, ink));
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    setFont(bold);
    setAlignment(Qt::AlignCenter);
    setTranslatedText(this, lowStock ? QStringLiteral("reports.shared.status_low") : QStringLiteral("reports.shared.status_ok"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

InventoryReportTab::InventoryReportTab(std::shared_ptr<InventoryReportCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), controller_(new EasyRefreshController(this)) {
    setObjectName(QStringLiteral("inventoryReportTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilterPanel());
    column->addWidget(buildSummaryStrip());
    column->addWidget(buildContent(), 1);
    bar_ = new ReportBottomBar(this);
    column->addWidget(bar_);
    connect(bar_, &ReportBottomBar::loadMoreRequested, this, [this] { detached(loadMore(), "inventory_report_tab.loadMore"); });
    connect(bar_, &ReportBottomBar::exportRequested, this, &InventoryReportTab::openExport);
    connect(bar_, &ReportBottomBar::cancelExportRequested, this, [this] { cubit_->cancelExport(); });

    cubit_->listen(this, [this](const InventoryReportState &previous, const InventoryReportState &now) {
        render(now, previous.records != now.records);
        announce(now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    fillTable(cubit_->state().records);
    detached(cubit_->load(), "inventory_report_tab.load");
}

InventoryReportTab::~InventoryReportTab() { controller_->dispose(); }

QWidget *InventoryReportTab::buildFilterPanel() {
    namespace d = inventory_report_tab_detail;
    const auto &c = reportTabColors();
    QFont small;
    const auto parts = makeReportFilterPanel(this, QStringLiteral("inventory"), 0, [&](QHBoxLayout *row, QWidget *header) {
        auto *hint = new QLabel(header);
        small = reportScaledFont(hint->font(), 0.85);
        hint->setFont(small);
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
        setTranslatedText(hint, QStringLiteral("reports.inventory.filter_hint"));
        row->addWidget(hint, 1);
    });
    auto *panel = parts.panel;
    auto *column = parts.column;
    chevron_ = parts.chevron;
    header_ = parts.header;
    connect(header_, &QPushButton::clicked, this, &InventoryReportTab::toggleFilters);

    body_ = new QWidget(panel);
    body_->setObjectName(QStringLiteral("inventoryFilterBody"));
    auto *bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 4, 0, 4);
    auto *switchRow = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *switchTitle = new QLabel(body_);
    setTranslatedText(switchTitle, QStringLiteral("reports.inventory.low_stock_only"));
    auto *switchSubtitle = new QLabel(body_);
    switchSubtitle->setFont(small);
    switchSubtitle->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    setTranslatedText(switchSubtitle, QStringLiteral("reports.inventory.low_stock_subtitle"));
    texts->addWidget(switchTitle);
    texts->addWidget(switchSubtitle);
    switchRow->addLayout(texts, 1);
    switch_ = new QCheckBox(body_);
    switch_->setObjectName(QStringLiteral("inventoryLowStockSwitch"));
    switchRow->addWidget(switch_);
    bodyColumn->addLayout(switchRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    clear_ = makeReportClearButton(body_);
    apply_ = makeReportApplyButton(body_);
    buttons->addWidget(clear_);
    buttons->addWidget(apply_);
    bodyColumn->addLayout(buttons);
    column->addWidget(body_);
    connect(apply_, &QPushButton::clicked, this, &InventoryReportTab::applyFilter);
    connect(clear_, &QPushButton::clicked, this, &InventoryReportTab::clearFilter);

    bodyAnimation_ = makeReportFoldAnimation(this, body_, kFilterAnimationMs, [this] { return expanded_; });
    return panel;
}

QWidget *InventoryReportTab::buildSummaryStrip() {
    const auto [strip, row] = makeReportSummaryStrip(this, QStringLiteral("inventorySummaryStrip"), 20);
    skus_ = new ReportSummaryChip({}, QStringLiteral("0"), strip);
    quantity_ = new ReportSummaryChip({}, QStringLiteral("0"), strip);
    low_ = new ReportSummaryChip({}, QStringLiteral("0"), strip);
    row->addWidget(skus_);
    row->addWidget(quantity_);
    row->addWidget(low_);
    row->addStretch(1);
    strip_ = strip;
    return strip;
}

QWidget *InventoryReportTab::buildContent() {
    namespace d = inventory_report_tab_detail;
    const auto &c = reportTabColors();
    stack_ = new QStackedWidget(this);

    loadingPage_ = makeReportLoadingPage(stack_);
    const auto error = makeReportErrorPage(stack_);
    errorPage_ = error.page;
    errorMessage_ = error.message;
    retry_ = error.retry;
    connect(retry_, &QPushButton::clicked, this,
            [this] { detached(cubit_->load(cubit_->state().filter), "inventory_report_tab.retry"); });
    emptyPage_ = makeReportEmptyPage(stack_, d::kInventoryGlyph, QStringLiteral("inventoryEmptyTitle"),
                                     QStringLiteral("reports.inventory.empty_title"),
                                     QStringLiteral("reports.common.adjust_filters"), false);

    table_ = new d::StockTable(0, d::kColumnCount);
    table_->setObjectName(QStringLiteral("inventoryTable"));
    styleReportTable(table_, true);
    table_->setTextElideMode(Qt::ElideRight);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 8px; "
                                         "font-weight: 600; } QTableWidget { border: none; } "
                                         "QTableWidget::item { border-bottom: 1px solid %3; padding: 4px 8px; }")
                              .arg(c.surfaceContainerHigh.name(), c.onSurface.name(), c.outlineVariant.name()));

    refresher_ = makeReportListRefresher(this, controller_, table_, stack_, "inventory_report_tab.refresh", "inventory_report_tab.frameLoadMore");

    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    stack_->addWidget(emptyPage_);
    stack_->addWidget(refresher_);
    return stack_;
}

void InventoryReportTab::retranslate() {
    skus_->setLabel(i18n(QStringLiteral("reports.inventory.summary_skus")));
    quantity_->setLabel(i18n(QStringLiteral("reports.inventory.summary_qty")));
    low_->setLabel(i18n(QStringLiteral("reports.inventory.summary_low")));
    QStringList headings;
    for (const auto &column : inventory_report_tab_detail::kColumns) headings << i18n(QString::fromLatin1(column.key));
    table_->setHorizontalHeaderLabels(headings);
    for (int col = 0; col < inventory_report_tab_detail::kColumnCount; ++col)
        if (inventory_report_tab_detail::kColumns[col].numeric)
            table_->horizontalHeaderItem(col)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    render(cubit_->state(), false);
}

void InventoryReportTab::toggleFilters() {
    expanded_ = !expanded_;
    foldReportBody(expanded_, chevron_, body_, bodyAnimation_);
}

void InventoryReportTab::applyFilter() {
    InventoryReportFilter filter;
    if (switch_->isChecked()) filter.lowStockOnly = true;
    filter.page = 1;
    filter.limit = 20;
    detached(cubit_->applyFilter(filter), "inventory_report_tab.apply");
}

void InventoryReportTab::clearFilter() {
    switch_->setChecked(false);
    detached(cubit_->load(), "inventory_report_tab.clear");
}

QCoro::Task<> InventoryReportTab::loadMore() {
    return runReportLoadMore(QPointer<InventoryReportTab>(this), cubit_,
                                                    QPointer<EasyRefreshController>(controller_));
}

QCoro::Task<> InventoryReportTab::refresh() {
    return runReportRefresh(QPointer<InventoryReportTab>(this), cubit_, QPointer<EasyRefreshController>(controller_),
                            cubit_->state().filter.copyWith(1));
}

void InventoryReportTab::openExport() {
    openReportExport(this, QStringLiteral("inventory_report"), cubit_);
}

InventoryReportTab::Content InventoryReportTab::content() const {
    if (stack_->currentWidget() == loadingPage_) return Content::loading;
    if (stack_->currentWidget() == errorPage_) return Content::error;
    if (stack_->currentWidget() == emptyPage_) return Content::empty;
    return Content::table;
}

void InventoryReportTab::render(const InventoryReportState &state, bool rowsChanged) {
    const auto status = state.status;
    const bool hasRows = !state.records.isEmpty();

    stack_->setCurrentWidget(reportContentPage(status, hasRows, loadingPage_, errorPage_, emptyPage_, refresher_));
    errorMessage_->setText(state.errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));

    const bool framed = reportListFramed(status);
    strip_->setVisible(framed);
    bar_->setVisible(framed);
    apply_->setEnabled(status != ReportStatus::loading);

    if (rowsChanged) fillTable(state.records);

    skus_->setValue(QString::number(state.total));
    double quantity = 0;
    int low = 0;
    for (const auto &record : state.records) {
        quantity += record.quantityAvailable;
        if (record.isLowStock) ++low;
    }
    quantity_->setValue(inventory_report_tab_detail::wholeNumber(quantity));
    low_->setValue(QString::number(low));

    const bool more = state.currentPage < state.totalPages;
    static_cast<inventory_report_tab_detail::StockTable *>(table_)->syncScrollRange();
    refresher_->setHasMore(more);
    ReportBottomBarInputs inputs;
    inputs.shownCount = int(state.records.size());
    inputs.totalCount = state.total;
    inputs.hasMore = more;
    inputs.isLoadingMore = status == ReportStatus::loadingMore;
    inputs.isExporting = status == ReportStatus::exporting;
    inputs.exportDisabled = !hasRows || status == ReportStatus::exporting;
    inputs.exportRead = state.exportProgress.read;
    inputs.exportTotal = state.exportProgress.total;
    inputs.exportBuilding = state.exportProgress.building;
    bar_->setInputs(inputs);
}

void InventoryReportTab::announce(const InventoryReportState &state) {
    announceReportOutcome(this, state);
}

void InventoryReportTab::fillTable(const QList<InventoryReportRecord> &records) {
    namespace d = inventory_report_tab_detail;
    const int keepScroll = table_->verticalScrollBar() ? table_->verticalScrollBar()->value() : 0;
    table_->setRowCount(int(records.size()));
    QFont medium = table_->font();
    medium.setWeight(QFont::Medium);
    QFont bold = table_->font();
    bold.setBold(true);
    for (int row = 0; row < records.size(); ++row) {
        const auto &record = records.at(row);
        const QString cells[d::kColumnCount] = {
            d::orFallback(record.productName, record.productId),
            d::orDash(record.hsCode),
            d::orDash(record.variantSku),
            d::orFallback(record.warehouseName, record.warehouseId),
            d::wholeNumber(record.quantity),
            d::wholeNumber(record.quantityReserved),
            d::wholeNumber(record.quantityIncoming),
            d::wholeNumber(record.quantityAvailable),
            d::wholeNumber(record.reorderLevel),
            QString(),
            record.expiryDate ? *record.expiryDate : QStringLiteral("—"),
        };
        for (int col = 0; col < d::kColumnCount; ++col) {
            if (col == d::kBadgeColumn) {
                auto *holder = new QWidget;
                auto *layout = new QHBoxLayout(holder);
                layout->setContentsMargins(8, 0, 8, 0);
                layout->addWidget(new ReportLowStockBadge(record.isLowStock, holder));
                layout->addStretch(1);
                table_->setItem(row, col, new QTableWidgetItem);
                table_->setCellWidget(row, col, holder);
                continue;
            }
            auto *item = new QTableWidgetItem(cells[col]);
            item->setTextAlignment((d::kColumns[col].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (col == d::kProductColumn) {
                item->setFont(medium);
                item->setToolTip(cells[col]);
            }
            if (col == d::kAvailableColumn) item->setFont(bold);
            table_->setItem(row, col, item);
        }
    }
    table_->resizeColumnsToContents();
    if (table_->columnWidth(d::kProductColumn) > d::kProductMaxWidth) table_->setColumnWidth(d::kProductColumn, d::kProductMaxWidth);
    // Two lines of the product name at most; the view elides the rest.
    const int lineHeight = QFontMetrics(medium).lineSpacing();
    table_->resizeRowsToContents();
    for (int row = 0; row < records.size(); ++row)
        table_->setRowHeight(row, std::min(table_->rowHeight(row), 2 * lineHeight + 16));
    if (table_->verticalScrollBar()) table_->verticalScrollBar()->setValue(keepScroll);
}

} // namespace reports
