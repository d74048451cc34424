#include "feature/reports/presentation/inventory_transactions_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/inventory_transactions_cubit.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "feature/reports/presentation/report_periods.h"
#include "shared/date_range_picker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace reports {

namespace inventory_transactions_tab_detail {

constexpr QChar kSwapGlyph{0xE8D4};      // swap_horiz: two-way arrows
constexpr QChar kCalendarGlyph{0xE916};  // date_range
constexpr QChar kCheckGlyph{0xE5CA};     // check

// Shades 100 and 800 of a hue's ten-step palette.
struct Hue {
    QColor light;
    QColor dark;
};
const Hue kGrey{QColor(0xF5, 0xF5, 0xF5), QColor(0x42, 0x42, 0x42)};
const Hue kGreen{QColor(0xC8, 0xE6, 0xC9), QColor(0x2E, 0x7D, 0x32)};
const Hue kRed{QColor(0xFF, 0xCD, 0xD2), QColor(0xC6, 0x28, 0x28)};
const Hue kOrange{QColor(0xFF, 0xE0, 0xB2), QColor(0xEF, 0x6C, 0x00)};
const Hue kPurple{QColor(0xE1, 0xBE, 0xE7), QColor(0x6A, 0x1B, 0x9A)};

Hue hueOfType(const QString &upper) {
    if (upper == QLatin1String("IN")) return kGreen;
    if (upper == QLatin1String("OUT")) return kRed;
    if (upper == QLatin1String("TRANSFER")) return kOrange;
    if (upper == QLatin1String("ADJUST")) return kPurple;
    return kGrey;
}

struct ChipSpec {
    const char *key;
    std::optional<InventoryTransactionType> type;
    const Hue *hue;
};
const std::array<ChipSpec, 5> kChips{{
    {"reports.transactions.type_all", std::nullopt, &kGrey},
    {"reports.transactions.type_in", InventoryTransactionType::IN, &kGreen},
    {"reports.transactions.type_out", InventoryTransactionType::OUT, &kRed},
    {"reports.transactions.type_transfer", InventoryTransactionType::TRANSFER, &kOrange},
    {"reports.transactions.type_adjust", InventoryTransactionType::ADJUST, &kPurple},
}};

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

QString moneyOrDash(const std::optional<double> &amount) {
    return amount ? MoneyFormatter::formatUsd(*amount) : QStringLiteral("—");
}

QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

// Chips side by side, wrapping onto further lines when the row is too narrow.
class ChipWrapLayout final : public QLayout {
public:
    explicit ChipWrapLayout(int spacing, QWidget *parent = nullptr) : QLayout(parent), gap_(spacing) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~ChipWrapLayout() override { qDeleteAll(items_); }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        for (auto *item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    int arrange(const QRect &rect, bool apply) const {
        int x = rect.x();
        int y = rect.y();
        int lineHeight = 0;
        for (auto *item : items_) {
            const QSize hint = item->sizeHint();
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += lineHeight + gap_;
                lineHeight = 0;
            }
            if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap_;
            lineHeight = std::max(lineHeight, hint.height());
        }
        return y + lineHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
    int gap_;
};

void styleChip(QPushButton *chip, const Hue &hue, bool selected) {
    const auto &c = reportTabColors();
    QFont font = chip->font();
    font.setPointSize(12);
    font.setBold(selected);
    chip->setFont(font);
    chip->setProperty("selected", selected);
    chip->setIcon(selected ? materialGlyphIcon(kCheckGlyph, hue.dark, 16) : QIcon());
    chip->setIconSize(QSize(16, 16));
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; "
                                                  "border-radius: 8px; padding: 5px 12px; }")
                                       .arg(hue.light.name(), hue.dark.name())
                                 : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                                  "border-radius: 8px; padding: 5px 12px; }")
                                       .arg(c.surface.name(), c.onSurface.name(), c.outlineVariant.name()));
}

struct Column {
    const char *key;
    bool numeric;
};
constexpr Column kColumns[] = {
    {"reports.transactions.col_date", false},      {"reports.transactions.col_product", false},
    {"reports.transactions.col_sku", false},       {"reports.transactions.col_warehouse", false},
    {"reports.transactions.col_type", false},      {"reports.transactions.col_qty", true},
    {"reports.transactions.col_unit_cost", true},  {"reports.transactions.col_total_cost", true},
    {"reports.transactions.col_reference", false},
};
constexpr int kColumnCount = int(std::size(kColumns));
constexpr int kProductColumn = 1;
constexpr int kTypeColumn = 4;
constexpr int kQuantityColumn = 5;
constexpr int kMinRowHeight = 52;
constexpr int kMaxRowHeight = 64;
constexpr int kCellPadding = 8;

// The table whose scroll range can be brought up to date at once: the frame judges "near the
// end" from it, and a stale empty range would read as short content and load the next page.
class MovementTable final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void syncScrollRange() { updateGeometries(); }
};

} // namespace inventory_transactions_tab_detail

ReportTransactionTypeBadge::ReportTransactionTypeBadge(const QString &type, QWidget *parent) : QLabel(parent) {
    const QString upper = type.toUpper();
    const auto hue = inventory_transactions_tab_detail::hueOfType(upper);
    fill_ = hue.light;
    ink_ = hue.dark;
    setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px; }")
                      .arg(fill_.name(), ink_.name()));
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    setFont(bold);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setText(upper);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString transactionDateText(const QString &date) {
    const QString text = date.trimmed();
    const QLocale locale = inventory_transactions_tab_detail::interfaceLocale();
    const QString pattern = QStringLiteral("dd MMM yyyy");
    // A calendar day names no instant: it is that day wherever the machine is.
    static const QRegularExpression bareDay(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (bareDay.match(text).hasMatch()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid()) return locale.toString(day, pattern);
    }
    const auto at = parseApiDateTime(Json(text.toStdString()));
    if (!at) return date;
    return locale.toString(at->toLocalTime().date(), pattern);
}

InventoryTransactionsTab::InventoryTransactionsTab(std::shared_ptr<InventoryTransactionsCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), controller_(new EasyRefreshController(this)) {
    setObjectName(QStringLiteral("inventoryTransactionsTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilterPanel());
    column->addWidget(buildSummaryStrip());
    column->addWidget(buildContent(), 1);
    bar_ = new ReportBottomBar(this);
    column->addWidget(bar_);
    connect(bar_, &ReportBottomBar::loadMoreRequested, this,
            [this] { detached(loadMore(), "[InventoryTransactionsTab] loadMore"); });
    connect(bar_, &ReportBottomBar::exportRequested, this, &InventoryTransactionsTab::openExport);
    connect(bar_, &ReportBottomBar::cancelExportRequested, this, [this] { cubit_->cancelExport(); });

    cubit_->listen(this, [this](const InventoryTransactionsState &previous, const InventoryTransactionsState &now) {
        render(now, previous.records != now.records);
        announce(now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    retranslate();
    fillTable(cubit_->state().records);
    detached(cubit_->load(), "[InventoryTransactionsTab] load");
}

InventoryTransactionsTab::~InventoryTransactionsTab() { controller_->dispose(); }

QWidget *InventoryTransactionsTab::buildFilterPanel() {
    namespace d = inventory_transactions_tab_detail;
    const auto &c = reportTabColors();
    const auto parts = makeReportFilterPanel(this, QStringLiteral("transactions"), 1);
    auto *panel = parts.panel;
    auto *column = parts.column;
    chevron_ = parts.chevron;
    header_ = parts.header;
    connect(header_, &QPushButton::clicked, this, &InventoryTransactionsTab::toggleFilters);

    body_ = new QWidget(panel);
    body_->setObjectName(QStringLiteral("transactionsFilterBody"));
    auto *bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 4, 0, 4);
    bodyColumn->setSpacing(8);
    auto *typeLabel = new QLabel(body_);
    typeLabel->setFont(reportScaledFont(typeLabel->font(), 0.9));
    typeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    setTranslatedText(typeLabel, QStringLiteral("reports.transactions.type_label"));
    bodyColumn->addWidget(typeLabel);
    auto *chipBox = new QWidget(body_);
    auto *chipRow = new d::ChipWrapLayout(8, chipBox);
    for (const auto &chipKind : d::kChips) {
        auto *chip = new QPushButton(chipBox);
        chip->setCursor(Qt::PointingHandCursor);
        setTranslatedText(chip, QString::fromLatin1(chipKind.key));
        chipRow->addWidget(chip);
        const auto type = chipKind.type;
        connect(chip, &QPushButton::clicked, this, [this, type] { chooseType(type); });
        chips_.append(chip);
    }
    bodyColumn->addWidget(chipBox);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    rangeButton_ = new QPushButton(body_);
    rangeButton_->setObjectName(QStringLiteral("transactionsRangeButton"));
    rangeButton_->setIcon(materialGlyphIcon(d::kCalendarGlyph, c.primary, 18));
    rangeButton_->setIconSize(QSize(18, 18));
    rangeButton_->setCursor(Qt::PointingHandCursor);
    rangeButton_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                               "border-radius: 8px; padding: 6px 12px; }")
                                    .arg(c.primary.name(), c.outline.name()));
    connect(rangeButton_, &QPushButton::clicked, this,
            [this] { detached(pickDateRange(), "[InventoryTransactionsTab] pickDateRange"); });
    buttons->addWidget(rangeButton_);
    buttons->addStretch(1);
    clear_ = makeReportClearButton(body_);
    apply_ = makeReportApplyButton(body_);
    buttons->addWidget(clear_);
    buttons->addWidget(apply_);
    bodyColumn->addLayout(buttons);
    column->addWidget(body_);
    connect(apply_, &QPushButton::clicked, this, &InventoryTransactionsTab::applyFilter);
    connect(clear_, &QPushButton::clicked, this, &InventoryTransactionsTab::clearFilter);

    bodyAnimation_ = makeReportFoldAnimation(this, body_, kFilterAnimationMs, [this] { return expanded_; });
    return panel;
}

QWidget *InventoryTransactionsTab::buildSummaryStrip() {
    const auto [strip, row] = makeReportSummaryStrip(this, QStringLiteral("transactionsSummaryStrip"), 20);
    totalChip_ = new ReportSummaryChip({}, QStringLiteral("0"), strip);
    inChip_ = new ReportSummaryChip({}, QStringLiteral("0"), strip);
    outChip_ = new ReportSummaryChip({}, QStringLiteral("0"), strip);
    row->addWidget(totalChip_);
    row->addWidget(inChip_);
    row->addWidget(outChip_);
    row->addStretch(1);
    strip_ = strip;
    return strip;
}

QWidget *InventoryTransactionsTab::buildContent() {
    namespace d = inventory_transactions_tab_detail;
    const auto &c = reportTabColors();
    stack_ = new QStackedWidget(this);

    loadingPage_ = makeReportLoadingPage(stack_);
    const auto error = makeReportErrorPage(stack_);
    errorPage_ = error.page;
    errorMessage_ = error.message;
    retry_ = error.retry;
    connect(retry_, &QPushButton::clicked, this,
            [this] { detached(cubit_->load(cubit_->state().filter), "[InventoryTransactionsTab] retry"); });
    emptyPage_ = makeReportEmptyPage(stack_, d::kSwapGlyph, QStringLiteral("transactionsEmptyTitle"),
                                     QStringLiteral("reports.transactions.empty_title"),
                                     QStringLiteral("reports.common.adjust_filters"), false);

    table_ = new d::MovementTable(0, d::kColumnCount);
    table_->setObjectName(QStringLiteral("transactionsTable"));
    styleReportTable(table_, false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->setMinimumSectionSize(d::kMinRowHeight);
    table_->verticalHeader()->setDefaultSectionSize(d::kMinRowHeight);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 8px; "
                                         "font-weight: 600; } QTableWidget { border: none; } "
                                         "QTableWidget::item { border-bottom: 1px solid %3; padding: 4px %4px; }")
                              .arg(c.surfaceContainerHigh.name(), c.onSurface.name(), c.outlineVariant.name())
                              .arg(d::kCellPadding));

    refresher_ = makeReportListRefresher(this, controller_, table_, stack_, "[InventoryTransactionsTab] refresh", "[InventoryTransactionsTab] frameLoadMore");

    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    stack_->addWidget(emptyPage_);
    stack_->addWidget(refresher_);
    return stack_;
}

void InventoryTransactionsTab::retranslate() {
    namespace d = inventory_transactions_tab_detail;
    totalChip_->setLabel(i18n(QStringLiteral("reports.transactions.summary_total")));
    inChip_->setLabel(i18n(QStringLiteral("reports.transactions.summary_in")));
    outChip_->setLabel(i18n(QStringLiteral("reports.transactions.summary_out")));
    QStringList headings;
    for (const auto &column : d::kColumns) headings << i18n(QString::fromLatin1(column.key));
    table_->setHorizontalHeaderLabels(headings);
    for (int col = 0; col < d::kColumnCount; ++col)
        if (d::kColumns[col].numeric) table_->horizontalHeaderItem(col)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    renderFilterControls();
    // Dates carry month names of the interface language.
    fillTable(cubit_->state().records);
    render(cubit_->state(), false);
}

void InventoryTransactionsTab::renderFilterControls() {
    namespace d = inventory_transactions_tab_detail;
    for (int i = 0; i < chips_.size(); ++i) d::styleChip(chips_.at(i), *d::kChips.at(size_t(i)).hue, d::kChips.at(size_t(i)).type == type_);
    rangeButton_->setText(range_ ? rangeLongText(*range_) : i18n(QStringLiteral("reports.common.all_dates")));
}

void InventoryTransactionsTab::toggleFilters() {
    expanded_ = !expanded_;
    foldReportBody(expanded_, chevron_, body_, bodyAnimation_);
}

void InventoryTransactionsTab::chooseType(std::optional<InventoryTransactionType> type) {
    type_ = type;
    renderFilterControls();
}

QCoro::Task<> InventoryTransactionsTab::pickDateRange() {
    QPointer<InventoryTransactionsTab> self(this);
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.transactions.date_range")), reportPickerFirstDay(),
                                       reportToday(), range_);
    const auto picked = co_await std::move(picking);
    if (!self || !picked) co_return;  // cancelled, or the tab has gone
    range_ = *picked;
    renderFilterControls();
}

void InventoryTransactionsTab::applyFilter() {
    InventoryTransactionFilter filter;
    filter.transactionType = type_;
    if (range_) {
        filter.dateFrom = filterDay(range_->first);
        filter.dateTo = filterDay(range_->last);
    }
    filter.page = 1;
    filter.limit = 20;
    detached(cubit_->applyFilter(filter), "[InventoryTransactionsTab] apply");
}

void InventoryTransactionsTab::clearFilter() {
    type_.reset();
    range_.reset();
    renderFilterControls();
    detached(cubit_->load(), "[InventoryTransactionsTab] clear");
}

QCoro::Task<> InventoryTransactionsTab::loadMore() {
    return runReportLoadMore(QPointer<InventoryTransactionsTab>(this), cubit_,
                                                          QPointer<EasyRefreshController>(controller_));
}

QCoro::Task<> InventoryTransactionsTab::refresh() {
    return runReportRefresh(QPointer<InventoryTransactionsTab>(this), cubit_, QPointer<EasyRefreshController>(controller_),
                            cubit_->state().filter.copyWith(1));
}

void InventoryTransactionsTab::openExport() {
    openReportExport(this, QStringLiteral("inventory_transactions"), cubit_);
}

InventoryTransactionsTab::Content InventoryTransactionsTab::content() const {
    if (stack_->currentWidget() == loadingPage_) return Content::loading;
    if (stack_->currentWidget() == errorPage_) return Content::error;
    if (stack_->currentWidget() == emptyPage_) return Content::empty;
    return Content::table;
}

void InventoryTransactionsTab::render(const InventoryTransactionsState &state, bool rowsChanged) {
    namespace d = inventory_transactions_tab_detail;
    const auto status = state.status;
    const bool hasRows = !state.records.isEmpty();

    stack_->setCurrentWidget(reportContentPage(status, hasRows, loadingPage_, errorPage_, emptyPage_, refresher_));
    errorMessage_->setText(state.errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));

    const bool framed = reportListFramed(status);
    strip_->setVisible(framed);
    bar_->setVisible(framed);
    apply_->setEnabled(status != ReportStatus::loading);

    if (rowsChanged) fillTable(state.records);

    // Only the stock in and stock out of the pages loaded; transfers and adjustments count in neither.
    double in = 0;
    double out = 0;
    for (const auto &record : state.records) {
        const QString type = record.transactionType.toUpper();
        if (type == QLatin1String("IN")) in += record.quantity;
        else if (type == QLatin1String("OUT")) out += record.quantity;
    }
    totalChip_->setValue(QString::number(state.total));
    inChip_->setValue(d::wholeNumber(in));
    outChip_->setValue(d::wholeNumber(out));

    const bool more = state.currentPage < state.totalPages;
    static_cast<d::MovementTable *>(table_)->syncScrollRange();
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

void InventoryTransactionsTab::announce(const InventoryTransactionsState &state) {
    announceReportOutcome(this, state);
}

void InventoryTransactionsTab::fillTable(const QList<InventoryTransactionRecord> &records) {
    namespace d = inventory_transactions_tab_detail;
    const int keepScroll = table_->verticalScrollBar() ? table_->verticalScrollBar()->value() : 0;
    table_->setRowCount(int(records.size()));
    QFont medium = table_->font();
    medium.setWeight(QFont::Medium);
    QFont bold = table_->font();
    bold.setBold(true);
    int badgeWidth = 0;
    for (int row = 0; row < records.size(); ++row) {
        const auto &record = records.at(row);
        const QString cells[d::kColumnCount] = {
            transactionDateText(record.date),
            d::orFallback(record.productName, record.productId),
            d::orDash(record.variantSku),
            d::orFallback(record.warehouseName, record.warehouseId),
            QString(),
            d::wholeNumber(record.quantity),
            d::moneyOrDash(record.unitCost),
            d::moneyOrDash(record.totalCost),
            d::orDash(record.referenceId),
        };
        for (int col = 0; col < d::kColumnCount; ++col) {
            if (col == d::kTypeColumn) {
                auto *holder = new QWidget;
                auto *layout = new QHBoxLayout(holder);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new ReportTransactionTypeBadge(record.transactionType, holder));
                layout->addStretch(1);
                table_->setItem(row, col, new QTableWidgetItem);
                table_->setCellWidget(row, col, holder);
                // The pill's padding comes from its style sheet: polished now, it counts in the column's width.
                holder->ensurePolished();
                badgeWidth = std::max(badgeWidth, holder->sizeHint().width());
                continue;
            }
            auto *item = new QTableWidgetItem(cells[col]);
            item->setTextAlignment((d::kColumns[col].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (col == d::kProductColumn) {
                item->setFont(medium);
                item->setToolTip(cells[col]);
            }
            if (col == d::kQuantityColumn) item->setFont(bold);
            table_->setItem(row, col, item);
        }
    }
    table_->resizeColumnsToContents();
    // A cell widget gets the cell less the item padding, which the column's own measure leaves out.
    table_->setColumnWidth(d::kTypeColumn, std::max(table_->columnWidth(d::kTypeColumn), badgeWidth + 2 * d::kCellPadding));
    // Sizing to contents undoes the stretch; the table stays at least as wide as the tab.
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->resizeRowsToContents();
    for (int row = 0; row < records.size(); ++row)
        table_->setRowHeight(row, std::clamp(table_->rowHeight(row), d::kMinRowHeight, d::kMaxRowHeight));
    if (table_->verticalScrollBar()) table_->verticalScrollBar()->setValue(keepScroll);
}

} // namespace reports
