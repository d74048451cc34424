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

constexpr QChar kFilterGlyph{0xE152};     // filter_list
constexpr QChar kExpandLess{0xE5CE};
constexpr QChar kExpandMore{0xE5CF};
constexpr QChar kInventoryGlyph{0xE179};  // inventory box
constexpr QChar kErrorGlyph{0xE000};      // error

const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppTheme::light().colors();
    return scheme;
}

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

// The app's fonts may be set in pixels; either way the size is scaled.
QFont scaledFont(QFont font, double factor) {
    if (font.pixelSize() > 0) font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    else font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

QLabel *glyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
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

QCoro::Task<> runLoadMore(QPointer<InventoryReportTab> tab, std::shared_ptr<InventoryReportCubit> cubit,
                          QPointer<EasyRefreshController> controller) {
    if (cubit->state().status == ReportStatus::loadingMore) co_return;
    if (cubit->state().currentPage >= cubit->state().totalPages) {
        if (controller) controller->loadNoData();
        co_return;
    }
    bool failed = false;
    try {
        co_await cubit->loadMore();
    } catch (...) {
        failed = true;
    }
    if (!tab || !controller) co_return;
    const auto &state = cubit->state();
    if (failed || state.status == ReportStatus::error) controller->loadFailed();
    else if (state.currentPage < state.totalPages) controller->loadComplete();
    else controller->loadNoData();
}

QCoro::Task<> runRefresh(QPointer<InventoryReportTab> tab, std::shared_ptr<InventoryReportCubit> cubit,
                         QPointer<EasyRefreshController> controller) {
    bool failed = false;
    try {
        co_await cubit->load(cubit->state().filter.copyWith(1));
    } catch (...) {
        failed = true;
    }
    if (!tab || !controller) co_return;
    if (failed || cubit->state().status == ReportStatus::error) controller->refreshFailed();
    else controller->refreshCompleted(true);
}

QCoro::Task<> runExport(std::shared_ptr<InventoryReportCubit> cubit, QString path, ExportFormat format) {
    co_await cubit->exportData(std::move(path), nameOf(format));
}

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
    const auto &c = d::colors();
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("inventoryFilterPanel"));
    panel->setStyleSheet(QStringLiteral("#inventoryFilterPanel { background: %1; border-bottom: 1px solid %2; }")
                             .arg(c.surface.name(), c.outlineVariant.name()));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);

    auto *header = new QPushButton(panel);
    header->setObjectName(QStringLiteral("inventoryFilterHeader"));
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 4, 0, 4);
    headerRow->setSpacing(8);
    headerRow->addWidget(d::glyphLabel(d::kFilterGlyph, c.primary, 20, header));
    auto *title = new QLabel(header);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    setTranslatedText(title, QStringLiteral("reports.common.filters"));
    headerRow->addWidget(title);
    auto *hint = new QLabel(header);
    const QFont small = d::scaledFont(hint->font(), 0.85);
    hint->setFont(small);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    setTranslatedText(hint, QStringLiteral("reports.inventory.filter_hint"));
    headerRow->addWidget(hint, 1);
    chevron_ = new QLabel(header);
    chevron_->setFixedSize(20, 20);
    chevron_->setPixmap(materialGlyphIcon(d::kExpandLess, c.onSurfaceVariant, 20).pixmap(20, 20));
    headerRow->addWidget(chevron_);
    header->setMinimumHeight(36);
    header_ = header;
    connect(header, &QPushButton::clicked, this, &InventoryReportTab::toggleFilters);
    column->addWidget(header);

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
    clear_ = new QPushButton(body_);
    clear_->setFlat(true);
    clear_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 12px; }").arg(c.primary.name()));
    setTranslatedText(clear_, QStringLiteral("common.clear"));
    apply_ = new QPushButton(body_);
    apply_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                         "padding: 6px 16px; } QPushButton:disabled { background: %3; color: %4; }")
                              .arg(c.primary.name(), c.onPrimary.name(), c.surfaceContainerHigh.name(),
                                   c.onSurfaceVariant.name()));
    setTranslatedText(apply_, QStringLiteral("common.apply"));
    buttons->addWidget(clear_);
    buttons->addWidget(apply_);
    bodyColumn->addLayout(buttons);
    column->addWidget(body_);
    connect(apply_, &QPushButton::clicked, this, &InventoryReportTab::applyFilter);
    connect(clear_, &QPushButton::clicked, this, &InventoryReportTab::clearFilter);

    bodyAnimation_ = new QVariantAnimation(this);
    bodyAnimation_->setDuration(kFilterAnimationMs);
    connect(bodyAnimation_, &QVariantAnimation::valueChanged, body_,
            [this](const QVariant &height) { body_->setMaximumHeight(height.toInt()); });
    connect(bodyAnimation_, &QVariantAnimation::finished, body_, [this] {
        body_->setVisible(expanded_);
        if (expanded_) body_->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    return panel;
}

QWidget *InventoryReportTab::buildSummaryStrip() {
    const auto &c = inventory_report_tab_detail::colors();
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("inventorySummaryStrip"));
    strip->setStyleSheet(QStringLiteral("#inventorySummaryStrip { background: %1; }").arg(c.surfaceContainerLow.name()));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(20);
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
    const auto &c = d::colors();
    stack_ = new QStackedWidget(this);

    loadingPage_ = new QWidget(stack_);
    auto *loadingColumn = new QVBoxLayout(loadingPage_);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new BusySpinner(36, c.primary, loadingPage_), 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);

    errorPage_ = new QWidget(stack_);
    auto *errorColumn = new QVBoxLayout(errorPage_);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->addStretch(1);
    errorColumn->addWidget(d::glyphLabel(d::kErrorGlyph, c.error, 48, errorPage_), 0, Qt::AlignCenter);
    errorMessage_ = new QLabel(errorPage_);
    errorMessage_->setWordWrap(true);
    errorMessage_->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorMessage_);
    retry_ = new QPushButton(errorPage_);
    retry_->setFlat(true);
    retry_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 12px; }").arg(c.primary.name()));
    setTranslatedText(retry_, QStringLiteral("common.retry"));
    errorColumn->addWidget(retry_, 0, Qt::AlignCenter);
    errorColumn->addStretch(1);
    connect(retry_, &QPushButton::clicked, this,
            [this] { detached(cubit_->load(cubit_->state().filter), "inventory_report_tab.retry"); });

    emptyPage_ = new QWidget(stack_);
    auto *emptyColumn = new QVBoxLayout(emptyPage_);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(d::glyphLabel(d::kInventoryGlyph, QColor(0x9E, 0x9E, 0x9E), 72, emptyPage_), 0, Qt::AlignCenter);
    auto *emptyTitle = new QLabel(emptyPage_);
    emptyTitle->setObjectName(QStringLiteral("inventoryEmptyTitle"));
    QFont titleFont = d::scaledFont(emptyTitle->font(), 1.2);
    titleFont.setWeight(QFont::DemiBold);
    emptyTitle->setFont(titleFont);
    emptyTitle->setStyleSheet(QStringLiteral("color: #757575;"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    setTranslatedText(emptyTitle, QStringLiteral("reports.inventory.empty_title"));
    auto *emptyHint = new QLabel(emptyPage_);
    emptyHint->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    emptyHint->setAlignment(Qt::AlignCenter);
    setTranslatedText(emptyHint, QStringLiteral("reports.common.adjust_filters"));
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyHint);
    emptyColumn->addStretch(1);

    table_ = new d::StockTable(0, d::kColumnCount);
    table_->setObjectName(QStringLiteral("inventoryTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(true);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->setVisible(false);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setHighlightSections(false);
    // Headings sit over their values: text columns on the left, numeric ones on the right.
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setShowGrid(false);
    table_->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 8px; "
                                         "font-weight: 600; } QTableWidget { border: none; } "
                                         "QTableWidget::item { border-bottom: 1px solid %3; padding: 4px 8px; }")
                              .arg(c.surfaceContainerHigh.name(), c.onSurface.name(), c.outlineVariant.name()));

    EasyRefresher::Options options;
    options.enableRefresh = true;
    options.headerExtent = 72;
    options.triggerDistance = 68;
    options.loadMoreOffset = 160;
    refresher_ = new EasyRefresher(controller_, table_, options, stack_);
    refresher_->setOnRefresh([self = QPointer<InventoryReportTab>(this)] {
        if (self) detached(self->refresh(), "inventory_report_tab.refresh");
    });
    refresher_->setOnLoad([self = QPointer<InventoryReportTab>(this)] {
        if (self) detached(self->loadMore(), "inventory_report_tab.frameLoadMore");
    });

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
    const auto &c = inventory_report_tab_detail::colors();
    const QChar glyph = expanded_ ? inventory_report_tab_detail::kExpandLess : inventory_report_tab_detail::kExpandMore;
    chevron_->setPixmap(materialGlyphIcon(glyph, c.onSurfaceVariant, 20).pixmap(20, 20));
    bodyAnimation_->stop();
    const int full = body_->sizeHint().height();
    if (expanded_) {
        body_->setMaximumHeight(0);
        body_->setVisible(true);
        bodyAnimation_->setStartValue(0);
        bodyAnimation_->setEndValue(full);
    } else {
        bodyAnimation_->setStartValue(body_->height());
        bodyAnimation_->setEndValue(0);
    }
    bodyAnimation_->start();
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
    return inventory_report_tab_detail::runLoadMore(QPointer<InventoryReportTab>(this), cubit_,
                                                    QPointer<EasyRefreshController>(controller_));
}

QCoro::Task<> InventoryReportTab::refresh() {
    return inventory_report_tab_detail::runRefresh(QPointer<InventoryReportTab>(this), cubit_,
                                                   QPointer<EasyRefreshController>(controller_));
}

void InventoryReportTab::openExport() {
    ExportOptionsDialog::show(this, QStringLiteral("inventory_report"),
                              [cubit = cubit_](QString path, ExportFormat format) {
                                  return inventory_report_tab_detail::runExport(cubit, std::move(path), format);
                              });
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

    QWidget *page = refresher_;
    if (status == ReportStatus::loading) page = loadingPage_;
    else if (status == ReportStatus::error && !hasRows) page = errorPage_;
    else if (status == ReportStatus::loaded && !hasRows) page = emptyPage_;
    stack_->setCurrentWidget(page);
    errorMessage_->setText(state.errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));

    const bool framed = status == ReportStatus::loaded || status == ReportStatus::loadingMore ||
                        status == ReportStatus::exporting || status == ReportStatus::exported;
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
    bar_->setInputs(inputs);
}

void InventoryReportTab::announce(const InventoryReportState &state) {
    const auto status = state.status;
    if (status == ReportStatus::exported && state.exportedFilePath) {
        AppMessage::success(this, i18n(QStringLiteral("reports.common.exported_to"),
                                       {{QStringLiteral("path"), *state.exportedFilePath}}));
    } else if (status == ReportStatus::error) {
        AppMessage::error(this, state.errorMessage.value_or(i18n(QStringLiteral("common.error_occurred"))));
    }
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
