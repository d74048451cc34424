/*
 * Shows the shift report as a tab with a filter bar, a summary strip, a content area and a bottom
 * bar. Clicks go to the cubit, whose state comes back through one listener: render updates the
 * widgets from it and announce shows messages. The chosen status and date range live in the tab
 * and reach the cubit only when apply builds a filter from them. Rows are rebuilt by fillTable,
 * which records their natural column widths so that fitColumns can share out spare room whenever
 * the viewport changes size.
 */
#include "feature/reports/presentation/shift_report_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/json.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "feature/reports/presentation/report_periods.h"
#include "feature/reports/presentation/shift_detail_sheet.h"
#include "feature/reports/presentation/shift_report_cubit.h"
#include "shared/date_range_picker.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <numeric>

namespace reports {

namespace shift_report_tab_detail {

constexpr QChar kCalendarGlyph{0xE916};  // date_range
const QColor kVarianceGreen(0x38, 0x8E, 0x3C);
const QColor kVarianceRed(0xD3, 0x2F, 0x2F);

const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// QColor::name() leaves out the alpha, so a tint for a style sheet is written as rgba. The filter
// bar uses it for the primary colour at 0.04.
QString rgba(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QLocale interfaceLocale() { return QLocale(Localization::instance().languageCode()); }

// Without a range the button says that all dates are included. Otherwise only the last day carries
// the year, as in "03 Mar – 09 Mar 2025".
QString rangeText(const std::optional<DateRange> &range) {
    if (!range) return i18n(QStringLiteral("reports.common.all_dates"));
    const QLocale locale = interfaceLocale();
    return locale.toString(range->first, QStringLiteral("dd MMM")) + QStringLiteral(" \u2013 ") +
           locale.toString(range->last, QStringLiteral("dd MMM yyyy"));
}

// An empty text is treated like a missing one, so a cell is not left blank.
QString orDash(const std::optional<QString> &text) { return text && !text->isEmpty() ? *text : QStringLiteral("\u2014"); }

// The closing time, else the opening time, as "dd MMM, HH:mm" locally; unreadable text as sent.
QString closedCell(const ShiftReportRecord &record) {
    // An empty closing time also falls back to the opening time, which is what a shift still open
    // shows.
    const QString sent = record.closedAt && !record.closedAt->isEmpty() ? *record.closedAt : record.openedAt;
    const auto parsed = parseApiDateTime(Json(sent.toStdString()));
    if (!parsed) return sent;
    return interfaceLocale().toString(parsed->toLocalTime(), QStringLiteral("dd MMM, HH:mm"));
}

// The variance as the cents it shows: +$3.50 green, $0.00 plain, -$3.50 red.
struct VarianceText {
    QString text;
    // No colour means the cell keeps the table's own text colour.
    std::optional<QColor> color;
};

VarianceText varianceText(double variance) {
    // Rounds before looking at the sign, so sign and colour agree with the digits shown. A
    // variance of 0.004 becomes 0 and appears as a plain $0.00, not as a green +$0.00.
    const double cents = MoneyFormatter::roundTo(variance, 2);
    // The plus is added by hand here, while a negative amount goes to the formatter with its sign.
    if (cents > 0) return {QStringLiteral("+") + MoneyFormatter::formatUsd(cents), kVarianceGreen};
    if (cents < 0) return {MoneyFormatter::formatUsd(cents), kVarianceRed};
    // Formats a literal zero instead of the rounded value, since rounding a small negative number
    // can leave a negative zero.
    return {MoneyFormatter::formatUsd(0.0), std::nullopt};
}

struct Column {
    const char *key;
    bool numeric;
};
// The order fixes the columns of the table. The cells listed in fillTable and the two column
// indexes below have to follow it.
constexpr Column kColumns[] = {
    {"reports.shifts.col_terminal", false}, {"reports.shifts.col_cashier", false}, {"reports.shifts.col_closed", false},
    {"reports.shifts.col_revenue", true},   {"reports.shifts.col_cash", true},     {"reports.shifts.col_variance", true},
    {"reports.shifts.col_sales", true},
};
// Derived from the array, here 7, so the table, the headings and the loops follow when a column is
// added.
constexpr int kColumnCount = int(std::size(kColumns));
// Index of the revenue entry in kColumns, counted from zero; fillTable sets this column in bold.
constexpr int kRevenueColumn = 3;
constexpr int kVarianceColumn = 5;

} // namespace shift_report_tab_detail

// The order matters: the build functions create the widgets that the connections below use, and
// listening starts once they all exist. The first load comes last, so its state changes already
// find a listener.
ShiftReportTab::ShiftReportTab(std::shared_ptr<ShiftReportCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("shiftReportTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilter());
    column->addWidget(buildSummary());
    column->addWidget(buildContent(), 1);
    bottomBar_ = new ReportBottomBar(this);
    column->addWidget(bottomBar_);

    // The range picker stays open while the user chooses, and the tab may be destroyed in the
    // meantime; this pointer then turns null.
    QPointer<ShiftReportTab> self(this);
    connect(bottomBar_, &ReportBottomBar::loadMoreRequested, this,
            [this] { detached(cubit_->loadMore(), "[ShiftReportTab]"); });
    connect(bottomBar_, &ReportBottomBar::exportRequested, this, [this] { openExport(); });
    connect(bottomBar_, &ReportBottomBar::cancelExportRequested, this, [this] { cubit_->cancelExport(); });
    connect(rangeButton_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->pickRange(), "[ShiftReportTab]");
    });
    connect(clearButton_, &QPushButton::clicked, this, [this] { clear(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { apply(); });
    // The table is filled in the order of the state's records, so the clicked row number is also
    // the index of the record.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { showDetail(row); });
    onLanguageChange(this, [this] { retranslate(); });

    cubit_->listen(this, [this](const ShiftReportState &previous, const ShiftReportState &now) {
        // The rows are made again only if the records differ. A change of status or export
        // progress leaves the table as it is and updates the rest.
        render(now, previous.records != now.records);
        announce(now);
    });
    // Sets the texts the build functions left empty and draws the cubit's present state, so
    // records it already holds are visible before the load starts.
    retranslate();
    detached(cubit_->load(), "[ShiftReportTab]");
}

ShiftReportTab::~ShiftReportTab() = default;

QWidget *ShiftReportTab::buildFilter() {
    namespace d = shift_report_tab_detail;
    const auto &c = d::colors();
    auto *bar = new QFrame(this);
    // The style sheet selects the bar by this name, which keeps its background and border from
    // spreading to the buttons inside.
    bar->setObjectName(QStringLiteral("shiftFilterBar"));
    bar->setStyleSheet(QStringLiteral("#shiftFilterBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(d::rgba(c.primary, 0.04), c.outlineVariant.name()));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // Three segments joined into one control: closed, open, all.
    auto *segmentsRow = new QHBoxLayout;
    segmentsRow->setSpacing(0);
    segments_ = new QButtonGroup(bar);
    segments_->setExclusive(true);
    // The second and third segments drop their left border, so neighbours share one line instead
    // of showing two. Only the outer corners are rounded.
    const struct {
        ShiftStatusFilter status;
        const char *name;
        const char *radius;
    } segments[] = {
        {ShiftStatusFilter::closed, "shiftStatusClosed", "border-top-left-radius: 16px; border-bottom-left-radius: 16px;"},
        {ShiftStatusFilter::open, "shiftStatusOpen", "border-left: none;"},
        {ShiftStatusFilter::all, "shiftStatusAll",
         "border-left: none; border-top-right-radius: 16px; border-bottom-right-radius: 16px;"},
    };
    for (const auto &segment : segments) {
        auto *button = new QPushButton(bar);
        button->setObjectName(QString::fromLatin1(segment.name));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumWidth(96);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                             " border-radius: 0px; margin: 0px; padding: 6px 16px; font-weight: 400; %3 }"
                                             " QPushButton:checked { background: %4; color: %5; font-weight: 700; }")
                                  .arg(c.onSurface.name(), c.outline.name(), QLatin1String(segment.radius),
                                       c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        // The enum value serves as the button's id, which lets other methods find a segment by its
        // status and turns a clicked id back into a status.
        segments_->addButton(button, int(segment.status));
        segmentsRow->addWidget(button);
    }
    segments_->button(int(status_))->setChecked(true);
    // Only remembers the choice; the list is not read again until Apply is clicked. idClicked
    // comes from user clicks and not from setChecked, so code that checks a segment has to set
    // status_ itself.
    connect(segments_, &QButtonGroup::idClicked, this, [this](int id) { status_ = ShiftStatusFilter(id); });
    segmentsRow->addStretch(1);
    column->addLayout(segmentsRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    rangeButton_ = new QPushButton(bar);
    rangeButton_->setObjectName(QStringLiteral("shiftRangeButton"));
    rangeButton_->setIcon(materialGlyphIcon(d::kCalendarGlyph, c.primary, 18));
    rangeButton_->setCursor(Qt::PointingHandCursor);
    rangeButton_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                               " border-radius: 8px; padding: 6px 14px; text-align: left; }")
                                    .arg(c.onSurface.name(), c.outline.name()));
    row->addWidget(rangeButton_, 1);
    clearButton_ = makeReportBarClearButton(bar, QStringLiteral("shiftClearButton"));
    row->addWidget(clearButton_);
    applyButton_ = makeReportBarApplyButton(bar, QStringLiteral("shiftApplyButton"));
    row->addWidget(applyButton_);
    column->addLayout(row);
    return bar;
}

// Makes the chips empty. Their order is the contract with the other methods: 0 is the number of
// shifts, 1 the revenue and 2 the variance; retranslate writes the labels and render the values.
QWidget *ShiftReportTab::buildSummary() {
    const auto [strip, row] = makeReportSummaryStrip(this, QStringLiteral("shiftSummaryStrip"), 24);
    for (int i = 0; i < 3; ++i) {
        chips_.append(new ReportSummaryChip(QString(), QString(), strip));
        row->addWidget(chips_.last(), 1);
    }
    summary_ = strip;
    return strip;
}

// Makes the four pages of which render shows one at a time. They are chosen by pointer and not by
// position, so the order in which they are added has no meaning.
QWidget *ShiftReportTab::buildContent() {
    namespace d = shift_report_tab_detail;
    const auto &c = d::colors();
    content_ = new QStackedWidget(this);

    loadingView_ = new LoadingWidget(QStringLiteral("Loading..."), 80, content_);
    // The retry always loads the default filter, whatever the bar shows.
    QPointer<ShiftReportTab> self(this);
    // The view may call this later, so it goes through the guarded pointer instead of a plain
    // this.
    errorView_ = new ErrorView(QString(), [self] {
        if (self) detached(self->cubit_->load(), "[ShiftReportTab]");
    }, content_);
    emptyLabel_ = new QLabel;
    emptyLabel_->setObjectName(QStringLiteral("shiftEmptyText"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(c.onSurfaceVariant.name()));
    setTranslatedText(emptyLabel_, QStringLiteral("reports.shifts.empty"));
    emptyPage_ = reportCentredPage(emptyLabel_, content_);

    tablePage_ = new QWidget(content_);
    auto *margin = new QVBoxLayout(tablePage_);
    margin->setContentsMargins(8, 8, 8, 8);
    table_ = new QTableWidget(0, d::kColumnCount, tablePage_);
    table_->setObjectName(QStringLiteral("shiftTable"));
    styleReportTable(table_, false);
    table_->viewport()->setCursor(Qt::PointingHandCursor);
    // The user cannot drag the columns; their widths come from fitColumns alone.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 8px 15px; "
                                         "font-weight: 600; } QTableWidget { border: 1px solid %3; border-radius: 8px; } "
                                         "QTableWidget::item { border-bottom: 1px solid %3; padding: 6px 12px; }")
                              .arg(c.surfaceContainerHigh.name(), c.onSurface.name(), c.outlineVariant.name()));
    // Watching the viewport instead of the tab also catches a vertical scroll bar that appears and
    // narrows the room for the columns while the tab keeps its size.
    table_->viewport()->installEventFilter(this);
    margin->addWidget(table_);

    content_->addWidget(loadingView_);
    content_->addWidget(errorView_);
    content_->addWidget(emptyPage_);
    content_->addWidget(tablePage_);
    return content_;
}

// Only looks on: the event is passed to the base class in each case, so the viewport still handles
// its own resize. Other watched objects and events change nothing here.
bool ShiftReportTab::eventFilter(QObject *watched, QEvent *event) {
    if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, event);
}

// Runs once from the constructor and again on each language change. It needs the chips, segments,
// views and table to exist, so it cannot be called before the build functions are done.
void ShiftReportTab::retranslate() {
    chips_[0]->setLabel(i18n(QStringLiteral("reports.shifts.summary_shifts")));
    chips_[1]->setLabel(i18n(QStringLiteral("reports.shifts.summary_revenue")));
    chips_[2]->setLabel(i18n(QStringLiteral("reports.shifts.summary_variance")));
    segments_->button(int(ShiftStatusFilter::closed))->setText(i18n(QStringLiteral("reports.shifts.status_closed")));
    segments_->button(int(ShiftStatusFilter::open))->setText(i18n(QStringLiteral("reports.shifts.status_open")));
    segments_->button(int(ShiftStatusFilter::all))->setText(i18n(QStringLiteral("reports.sales.channel_all")));
    if (errorView_->retryButton()) errorView_->retryButton()->setText(i18n(QStringLiteral("common.retry")));
    QStringList headings;
    for (const auto &column : shift_report_tab_detail::kColumns) headings << i18n(QString::fromLatin1(column.key));
    // Creates the heading items where there are none yet, so the alignment has to be set after it.
    table_->setHorizontalHeaderLabels(headings);
    for (int col = 0; col < shift_report_tab_detail::kColumnCount; ++col)
        table_->horizontalHeaderItem(col)->setTextAlignment(
            (shift_report_tab_detail::kColumns[col].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    renderRangeButton();
    // The dates of the rows carry month names of the language.
    fillTable(cubit_->state().records);
    // The rows were just filled, so render is told not to fill them a second time. It still
    // refreshes the other texts that depend on the language.
    render(cubit_->state(), false);
}

void ShiftReportTab::renderRangeButton() { rangeButton_->setText(shift_report_tab_detail::rangeText(range_)); }

QAbstractButton *ShiftReportTab::statusSegment(ShiftStatusFilter status) const { return segments_->button(int(status)); }

// Returns null for an index outside the list instead of failing.
ReportSummaryChip *ShiftReportTab::summaryChip(int index) const { return chips_.value(index); }

ShiftReportTab::Content ShiftReportTab::content() const {
    const QWidget *page = content_->currentWidget();
    if (page == loadingView_) return Content::loading;
    if (page == errorView_) return Content::error;
    if (page == emptyPage_) return Content::empty;
    // The table is what remains when none of the other three pages is shown.
    return Content::table;
}

// Brings the widgets in line with one state and shows no messages, so it can also run after a
// language change without repeating one. The tests for the page go from loading to error, then
// empty, then table, and the first match wins.
void ShiftReportTab::render(const ShiftReportState &state, bool rowsChanged) {
    const auto status = state.status;
    const bool hasRows = !state.records.isEmpty();
    // Blocks a second Apply while a list is being loaded; loading a further page or exporting
    // leaves it enabled.
    applyButton_->setEnabled(status != ReportStatus::loading);

    if (rowsChanged) fillTable(state.records);
    if (status == ReportStatus::loading) {
        content_->setCurrentWidget(loadingView_);
    } else if (status == ReportStatus::error && !hasRows) {
        errorView_->messageLabel()->setText(state.errorMessage && !state.errorMessage->isEmpty()
                                                ? *state.errorMessage
                                                : i18n(QStringLiteral("reports.common.error_loading")));
        content_->setCurrentWidget(errorView_);
    } else if (state.isEmpty()) {
        content_->setCurrentWidget(emptyPage_);
    } else {
        content_->setCurrentWidget(tablePage_);
    }

    summary_->setVisible(hasRows);
    double revenue = 0.0;
    double variance = 0.0;
    // The sums run over the records held in the state, while the number of shifts comes from
    // state.total. With 20 of 45 shifts loaded, the chips show 45 and the sums of those 20.
    for (const auto &record : state.records) {
        revenue += record.totalRevenue;
        variance += record.cashVariance;
    }
    chips_[0]->setValue(QString::number(state.total));
    chips_[1]->setValue(MoneyFormatter::formatUsd(revenue));
    chips_[2]->setValue(MoneyFormatter::formatUsd(variance));

    bottomBar_->setVisible(hasRows);
    const bool exporting = status == ReportStatus::exporting;
    ReportBottomBarInputs inputs;
    inputs.shownCount = int(state.records.size());
    inputs.totalCount = state.total;
    // On page 2 of 3 there is more to load; on page 3 of 3 there is not.
    inputs.hasMore = state.currentPage < state.totalPages;
    inputs.isLoadingMore = status == ReportStatus::loadingMore;
    inputs.isExporting = exporting;
    inputs.exportDisabled = exporting;
    inputs.exportRead = state.exportProgress.read;
    inputs.exportTotal = state.exportProgress.total;
    inputs.exportBuilding = state.exportProgress.building;
    bottomBar_->setInputs(inputs);
}

// Called by the state listener only. A failure is reported here even when render already shows the
// error page, with the state's own message or else a general text.
void ShiftReportTab::announce(const ShiftReportState &state) {
    if (state.status == ReportStatus::exported && state.exportedFilePath) {
        AppMessage::success(this, i18n(QStringLiteral("reports.common.exported_to"), {{QStringLiteral("path"), *state.exportedFilePath}}));
    } else if (state.status == ReportStatus::error) {
        AppMessage::error(this, state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("common.error_occurred")));
    }
}

void ShiftReportTab::fillTable(const QList<ShiftReportRecord> &records) {
    namespace d = shift_report_tab_detail;
    // Further pages append: the view stays where the user scrolled it.
    const int keepScroll = table_->verticalScrollBar()->value();
    // Sets the length of the table first; cells of rows that remain are replaced one by one below.
    table_->setRowCount(int(records.size()));
    QFont bold = table_->font();
    bold.setBold(true);
    QFont semiBold = table_->font();
    semiBold.setWeight(QFont::DemiBold);
    for (int row = 0; row < records.size(); ++row) {
        const auto &record = records.at(row);
        const auto variance = d::varianceText(record.cashVariance);
        // One text for each entry of kColumns and in the same order, because the column number
        // indexes both.
        const QString cells[d::kColumnCount] = {
            d::orDash(record.terminalName),
            d::orDash(record.cashierName),
            d::closedCell(record),
            MoneyFormatter::formatUsd(record.totalRevenue),
            MoneyFormatter::formatUsd(record.cashSales),
            variance.text,
            QString::number(record.salesCount),
        };
        for (int col = 0; col < d::kColumnCount; ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            item->setTextAlignment((d::kColumns[col].numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (col == d::kRevenueColumn) item->setFont(bold);
            if (col == d::kVarianceColumn) {
                item->setFont(semiBold);
                if (variance.color) item->setForeground(*variance.color);
            }
            // The table takes ownership of the item and deletes the one that was in this cell, so
            // filling again does not pile up items.
            table_->setItem(row, col, item);
        }
    }
    // Measures the contents before spare room is added. These widths are kept as the base for
    // fitColumns, which would otherwise widen columns that it had widened before.
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
    naturalWidths_.clear();
    for (int col = 0; col < d::kColumnCount; ++col) naturalWidths_ << table_->columnWidth(col);
    fitColumns();
    // Put back last, when the rows and their heights are in place. The scroll bar limits the value
    // to its range, so a shorter list ends at its last rows.
    table_->verticalScrollBar()->setValue(keepScroll);
}

// At least as wide as the view: the room left over is shared out; too little scrolls sideways.
void ShiftReportTab::fitColumns() {
    // Before the first fill there are no natural widths yet, and a resize arriving then has
    // nothing to work with.
    if (naturalWidths_.size() != table_->columnCount()) return;
    const int natural = std::accumulate(naturalWidths_.begin(), naturalWidths_.end(), 0);
    const int spare = std::max(0, table_->viewport()->width() - natural);
    const int count = int(naturalWidths_.size());
    // The remainder goes one by one to the first columns. With 700 natural and a viewport of 724,
    // the spare 24 over 7 columns gives 3 each and 3 left over, so columns 0 to 2 grow by 4 and
    // the others by 3, exactly 24 in all.
    for (int col = 0; col < count; ++col)
        table_->setColumnWidth(col, naturalWidths_.at(col) + spare / count + (col < spare % count ? 1 : 0));
}

// Looks the record up in the present state. The sheet receives its own copy, so a later load does
// not change or invalidate what it shows.
void ShiftReportTab::showDetail(int row) {
    const auto &records = cubit_->state().records;
    if (row < 0 || row >= records.size()) return;
    ShiftDetailSheet::show(this, records.at(row));
}

// Changes the remembered range and its button, not the list, which waits for Apply. Cancelling the
// picker keeps the former range.
QCoro::Task<> ShiftReportTab::pickRange() {
    QPointer<ShiftReportTab> self(this);
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.terminals.date_range")), reportPickerFirstDay(),
                                       reportToday(), range_);
    // The tab can be destroyed while this waits. After it, members are reached through self and
    // only once self has been tested.
    const auto picked = co_await std::move(picking);
    if (!self || !picked) co_return;  // cancelled, or the tab has gone
    self->range_ = *picked;
    self->renderRangeButton();
}

// Builds the filter from scratch out of the bar's choices, so nothing of an earlier filter carries
// over. Without a range the two dates stay at their defaults.
void ShiftReportTab::apply() {
    ShiftReportFilter filter;
    filter.status = status_;
    if (range_) {
        filter.dateFrom = filterDay(range_->first);
        filter.dateTo = filterDay(range_->last);
    }
    // A new filter starts at the first page again, with 20 shifts to a page; further pages come
    // through loadMore.
    filter.page = 1;
    filter.limit = 20;
    detached(cubit_->applyFilter(filter), "[ShiftReportTab]");
}

void ShiftReportTab::clear() {
    status_ = ShiftStatusFilter::closed;
    // Checking a segment in code does not emit idClicked, so status_ is set separately above. The
    // exclusive group releases the segment checked before.
    segments_->button(int(status_))->setChecked(true);
    range_.reset();
    renderRangeButton();
    // Unlike apply, passes no filter at all, which makes the cubit load its default one.
    detached(cubit_->load(), "[ShiftReportTab]");
}

void ShiftReportTab::openExport() {
    openReportExport(this, QStringLiteral("shift_report"), cubit_);
}

} // namespace reports
