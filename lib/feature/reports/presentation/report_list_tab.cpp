/*
 * Builds the widgets of a paged report list and keeps them in step with the report's state. A tab
 * first builds the filter panel, the summary strip, the table and its content pages, then has
 * assemble() stack them above the bottom bar. User actions go out through the virtual filter
 * methods or the callbacks in holder_. State comes back through showStatus(), which picks the
 * page, then the tab's own row filling, then showPaging(), which passes counts and export progress
 * to the bar. The builders must have run before either of these two is called, since both use the
 * stored widget pointers unchecked.
 */
#include "feature/reports/presentation/report_list_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

// The table whose scroll range can be brought up to date at once: the frame judges "near the
// end" from it, and a stale empty range would read as short content and load the next page.
class ReportTable final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // updateGeometries() is protected in Qt, so this subclass exists to let showPaging() call it.
    void syncScrollRange() { updateGeometries(); }
};

} // namespace

// Rounding comes before the cast because the cast alone drops the fraction: 1999.6 becomes 2000
// here, not 1999. The value must be finite and fit a long long.
QString reportWholeNumber(double value) { return QString::number(static_cast<long long>(MoneyFormatter::roundTo(value, 0))); }

// A text of spaces alone counts as present and is returned unchanged.
QString reportOrDash(const std::optional<QString> &text) { return text && !text->isEmpty() ? *text : QStringLiteral("—"); }

QString reportOrFallback(const std::optional<QString> &text, const QString &fallback) {
    return text && !text->isEmpty() ? *text : fallback;
}

// Only the pointer `log` is kept, so its text must outlive the tab. The column stays empty until
// assemble().
ReportListTab::ReportListTab(const char *log, QWidget *parent)
    : QWidget(parent), log_(log), controller_(new EasyRefreshController(this)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

// Runs before the base destructor deletes the child widgets, so the controller is disposed while
// they still exist.
ReportListTab::~ReportListTab() { controller_->dispose(); }

void ReportListTab::toggleFilters() {
    // Flipped before the fold starts, because the animation asks for expanded_ when it ends. A
    // second click during the run therefore decides whether the body stays shown.
    expanded_ = !expanded_;
    foldReportBody(expanded_, chevron_, body_, bodyAnimation_);
}

// Read from the stack itself, so it can't drift from what is on screen. The table is the
// fall-through case, as its page is the refresher around it.
ReportListTab::Content ReportListTab::content() const {
    if (stack_->currentWidget() == loadingPage_) return Content::loading;
    if (stack_->currentWidget() == errorPage_) return Content::error;
    if (stack_->currentWidget() == emptyPage_) return Content::empty;
    return Content::table;
}

ReportListTab::FilterBody ReportListTab::beginFilterPanel(const QString &prefix, int titleStretch,
                                                          const std::function<void(QHBoxLayout *, QWidget *)> &extras) {
    const auto parts = makeReportFilterPanel(this, prefix, titleStretch, extras);
    chevron_ = parts.chevron;
    header_ = parts.header;
    connect(parts.header, &QPushButton::clicked, this, &ReportListTab::toggleFilters);
    FilterBody filter;
    filter.panel = parts.panel;
    filter.panelColumn = parts.column;
    body_ = filter.body = new QWidget(parts.panel);
    filter.body->setObjectName(prefix + QStringLiteral("FilterBody"));
    filter.column = new QVBoxLayout(filter.body);
    filter.column->setContentsMargins(0, 4, 0, 4);
    // This layout has no parent until finishFilterPanel() adds it to the body's column, so each
    // begin needs its finish.
    filter.buttons = new QHBoxLayout;
    return filter;
}

QWidget *ReportListTab::finishFilterPanel(const FilterBody &filter) {
    // The stretch pushes Clear and Apply to the right, leaving controls the tab added earlier at
    // the left.
    filter.buttons->addStretch(1);
    clear_ = makeReportClearButton(filter.body);
    apply_ = makeReportApplyButton(filter.body);
    filter.buttons->addWidget(clear_);
    filter.buttons->addWidget(apply_);
    filter.column->addLayout(filter.buttons);
    filter.panelColumn->addWidget(filter.body);
    connect(apply_, &QPushButton::clicked, this, [this] { applyFilter(); });
    connect(clear_, &QPushButton::clicked, this, [this] { clearFilter(); });
    bodyAnimation_ = makeReportFoldAnimation(this, body_, kFilterAnimationMs, [this] { return expanded_; });
    return filter.panel;
}

// Chips come back in left-to-right order with empty labels and the value "0"; the tab sets their
// texts. assemble() and showStatus() need the strip stored here.
QList<ReportSummaryChip *> ReportListTab::buildSummaryStrip(const QString &objectName, int count) {
    const auto [strip, row] = makeReportSummaryStrip(this, objectName, 20);
    QList<ReportSummaryChip *> chips;
    for (int i = 0; i < count; ++i) {
        chips << new ReportSummaryChip({}, QStringLiteral("0"), strip);
        row->addWidget(chips.last());
    }
    row->addStretch(1);
    strip_ = strip;
    return chips;
}

QTableWidget *ReportListTab::makeReportTable(const QString &objectName, int columns, bool wordWrap) {
    const auto &c = reportTabColors();
    // Created without a parent; buildContent() takes it from here. It must be a ReportTable, since
    // showPaging() casts to that type.
    auto *table = new ReportTable(0, columns);
    table->setObjectName(objectName);
    styleReportTable(table, wordWrap);
    table->setTextElideMode(Qt::ElideRight);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 8px; "
                                        "font-weight: 600; } QTableWidget { border: none; } "
                                        "QTableWidget::item { border-bottom: 1px solid %3; padding: 4px 8px; }")
                             .arg(c.surfaceContainerHigh.name(), c.onSurface.name(), c.outlineVariant.name()));
    return table;
}

QWidget *ReportListTab::buildContent(QTableWidget *table, QChar glyph, const QString &emptyTitleName,
                                     const QString &emptyTitleKey) {
    table_ = table;
    stack_ = new QStackedWidget(this);
    loadingPage_ = makeReportLoadingPage(stack_);
    const auto error = makeReportErrorPage(stack_);
    errorPage_ = error.page;
    errorMessage_ = error.message;
    retry_ = error.retry;
    // holder_ is read at the click, so setHolder() may follow this call but must precede the first
    // click: calling an empty std::function throws.
    connect(retry_, &QPushButton::clicked, this, [this] { holder_.reload(); });
    emptyPage_ = makeReportEmptyPage(stack_, glyph, emptyTitleName, emptyTitleKey, QStringLiteral("reports.common.adjust_filters"),
                                     false);
    refresher_ = makeReportListRefresher(this, controller_, table_, stack_, log_, log_);
    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    stack_->addWidget(emptyPage_);
    // The stack's page is the refresher that wraps the table, so showStatus() switches to
    // refresher_, not table_.
    stack_->addWidget(refresher_);
    return stack_;
}

// The labels go first because setting them creates the header items that are aligned below. There
// may be no more columns than the table has, as horizontalHeaderItem() returns null past the last
// one.
void ReportListTab::setHeadings(std::span<const Column> columns) {
    QStringList headings;
    for (const auto &column : columns) headings << i18n(QString::fromLatin1(column.key));
    table_->setHorizontalHeaderLabels(headings);
    for (int col = 0; col < int(columns.size()); ++col)
        if (columns[size_t(col)].numeric) table_->horizontalHeaderItem(col)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void ReportListTab::alignCell(QTableWidgetItem *item, bool numeric) {
    // setTextAlignment() replaces the whole alignment, so the vertical centring is given along
    // with the side.
    item->setTextAlignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

// Needs buildSummaryStrip() to have run. The content alone has a stretch factor, so it takes the
// spare height.
void ReportListTab::assemble(QWidget *filterPanel, QWidget *content) {
    column_->addWidget(filterPanel);
    column_->addWidget(strip_);
    column_->addWidget(content, 1);
    bar_ = new ReportBottomBar(this);
    column_->addWidget(bar_);
    connect(bar_, &ReportBottomBar::loadMoreRequested, this, [this] { detached(loadMore(), log_); });
    connect(bar_, &ReportBottomBar::exportRequested, this, [this] { openExport(); });
    connect(bar_, &ReportBottomBar::cancelExportRequested, this, [this] { holder_.cancelExport(); });
}

void ReportListTab::showStatus(ReportStatus status, bool hasRows, const std::optional<QString> &errorMessage) {
    stack_->setCurrentWidget(reportContentPage(status, hasRows, loadingPage_, errorPage_, emptyPage_, refresher_));
    // Set whichever page is showing. The translated default replaces only a missing message; one
    // that is present but empty stays empty.
    errorMessage_->setText(errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));
    const bool framed = reportListFramed(status);
    strip_->setVisible(framed);
    bar_->setVisible(framed);
    // Apply is blocked only during a first-page load; paging and exporting leave it enabled.
    apply_->setEnabled(status != ReportStatus::loading);
}

void ReportListTab::showPaging(ReportStatus status, int shown, int total, bool more, const ExportProgress &progress) {
    // Done after the rows are filled and before the refresher learns whether more pages exist, so
    // it doesn't judge by the old range.
    static_cast<ReportTable *>(table_)->syncScrollRange();
    refresher_->setHasMore(more);
    ReportBottomBarInputs inputs;
    inputs.shownCount = shown;
    inputs.totalCount = total;
    inputs.hasMore = more;
    inputs.isLoadingMore = status == ReportStatus::loadingMore;
    inputs.isExporting = status == ReportStatus::exporting;
    // With 0 rows shown the export is disabled even when idle; with 40 shown it is disabled only
    // while one runs.
    inputs.exportDisabled = shown == 0 || status == ReportStatus::exporting;
    inputs.exportRead = progress.read;
    inputs.exportTotal = progress.total;
    inputs.exportBuilding = progress.building;
    bar_->setInputs(inputs);
}

// `fill` runs at once, between reading and restoring the position. The scroll bar limits the
// restored value to its current range: 800 kept against a maximum of 300 lands on 300.
void ReportListTab::keepScroll(const std::function<void()> &fill) {
    const int kept = table_->verticalScrollBar() ? table_->verticalScrollBar()->value() : 0;
    fill();
    if (table_->verticalScrollBar()) table_->verticalScrollBar()->setValue(kept);
}

} // namespace reports

#include "moc_report_list_tab.cpp"
