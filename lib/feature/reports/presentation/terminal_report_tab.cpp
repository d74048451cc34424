/*
 * Shows one card per terminal under a date filter and a strip of totals, with an export bar below.
 * Clicks start coroutines on the cubit, and its state changes come back through one listener that
 * redraws the tab and announces the outcome. A picked range is only stored in the tab until Apply
 * sends it, while Clear drops it and reloads at once. Cards are rebuilt only when the records
 * differ from those last drawn or the language has changed.
 */
#include "feature/reports/presentation/terminal_report_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "feature/reports/presentation/terminal_report_cubit.h"
#include "shared/date_range_picker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace reports {

namespace terminal_report_tab_detail {

constexpr QChar kCalendarGlyph{0xE916};     // date_range
constexpr QChar kPointOfSaleGlyph{0xF17E};  // point_of_sale

// Built on first use and kept until the program ends, so the references callers hold stay valid.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// The colour is a copy, so changing its alpha leaves the caller's alone. QColor(0x2E, 0x7D, 0x32)
// gives red 46, green 125 and blue 50, followed by the alpha as a fraction.
QString rgba(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QLabel *label(const QString &text, const QString &style, const QString &name, QWidget *parent) {
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(name);
    // Names and codes come from records. Plain text shows a value such as "<b>1</b>" literally,
    // where QLabel's automatic format could take it for markup.
    shown->setTextFormat(Qt::PlainText);
    // The style must be bare declarations ending in a semicolon, or empty, because another
    // declaration is appended. A sheet with a selector and braces has to be set afterwards, as
    // pill() and the status chip do.
    shown->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return shown;
}

// The year is written only after the last day: 3 to 9 March 2024 reads "03 Mar – 09 Mar 2024" in
// English. Month names follow the interface language, not the system locale.
QString rangeText(const std::optional<DateRange> &range) {
    if (!range) return i18n(QStringLiteral("reports.common.all_dates"));
    const QLocale locale(Localization::instance().languageCode());
    return locale.toString(range->first, QStringLiteral("dd MMM")) + QStringLiteral(" \u2013 ") +
           locale.toString(range->last, QStringLiteral("dd MMM yyyy"));
}

// A small muted label above its value.
QWidget *metric(const QString &labelKey, const QString &value, bool revenue, const QString &name, QWidget *parent) {
    const auto &c = colors();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The caption is named after the value with "Label" added, so metricRevenue and
    // metricRevenueLabel can be looked up separately.
    column->addWidget(label(i18n(labelKey), QStringLiteral("font-size: 11px; color: %1;").arg(c.onSurfaceVariant.name()),
                            name + QStringLiteral("Label"), box));
    // The revenue flag changes only the weight, 700 against 600.
    column->addWidget(label(value,
                            QStringLiteral("font-size: 14px; font-weight: %1; color: %2;")
                                .arg(revenue ? QStringLiteral("700") : QStringLiteral("600"), c.onSurface.name()),
                            name, box));
    return box;
}

QLabel *pill(const QString &labelKey, double amount, const QString &name, QWidget *parent) {
    const auto &c = colors();
    auto *shown = label(i18n(labelKey) + QStringLiteral("  ") + MoneyFormatter::formatUsd(amount),
                        QStringLiteral("font-size: 12px; color: %1;").arg(c.onSurface.name()), name, parent);
    // This replaces the whole sheet set by label(), transparent background included, so the size
    // and colour have to be given again.
    shown->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; background: %2; border-radius: 11px;"
                                        " padding: 3px 10px; }")
                             .arg(c.onSurface.name(), c.surfaceContainerHigh.name()));
    return shown;
}

// The texts are resolved once, while the card is built, and nothing in it follows a later language
// change. That is why retranslate() forces a rebuild. The card belongs to the parent until
// renderCards() deletes it.
QWidget *terminalCard(const TerminalReportRecord &row, QWidget *parent) {
    const auto &c = colors();
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("terminalCard"));
    // The object name limits the border to the card itself. QLabel derives from QFrame, so a plain
    // QFrame selector would draw the same border round every label inside.
    card->setStyleSheet(QStringLiteral("QFrame#terminalCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(c.surface.name(), c.outlineVariant.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("terminalIcon"));
    icon->setPixmap(materialGlyphIcon(kPointOfSaleGlyph, c.primary, 24).pixmap(24, 24));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // A terminal without a name is titled by its id.
    names->addWidget(label(row.terminalName.value_or(row.terminalId),
                           QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(c.onSurface.name()),
                           QStringLiteral("terminalTitle"), card));
    if (row.terminalCode && !row.terminalCode->isEmpty())
        names->addWidget(label(*row.terminalCode, QStringLiteral("font-size: 11px; color: %1;").arg(c.onSurfaceVariant.name()),
                               QStringLiteral("terminalCode"), card));
    header->addLayout(names, 1);
    // A missing status compares unequal to the text, so it takes the neutral background.
    const bool active = row.status == QStringLiteral("active");
    // Known states in the interface language; anything else as the server names it.
    const QString statusKey = QStringLiteral("reports.terminals.status.") + row.status.value_or(QString()).toLower();
    // The missing case has to be tested first, since the last branch dereferences the status. No
    // status shows a dash, "active" is looked up under reports.terminals.status.active, and a
    // state without a translation appears with its own spelling and case.
    const QString statusText = !row.status ? QStringLiteral("\u2014")
                               : hasTranslation(statusKey) ? i18n(statusKey)
                                                           : *row.status;
    auto *chip = label(statusText, QString(), QStringLiteral("terminalStatus"), card);
    // The sheet below does not select on this property; its background is chosen directly from the
    // same flag.
    chip->setProperty("active", active);
    chip->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; color: %1; background: %2; border-radius: 8px;"
                                       " padding: 2px 8px; }")
                            .arg(c.onSurface.name(),
                                 active ? rgba(QColor(0x2E, 0x7D, 0x32), 0.15) : c.surfaceContainerHighest.name()));
    header->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *metrics = new QGridLayout;
    metrics->setHorizontalSpacing(12);
    metrics->addWidget(metric(QStringLiteral("reports.terminals.col_revenue"), MoneyFormatter::formatUsd(row.totalRevenue), true,
                              QStringLiteral("metricRevenue"), card),
                       0, 0);
    metrics->addWidget(metric(QStringLiteral("reports.terminals.col_sales"), QString::number(row.salesCount), false,
                              QStringLiteral("metricSales"), card),
                       0, 1);
    metrics->addWidget(metric(QStringLiteral("reports.terminals.col_avg"), MoneyFormatter::formatUsd(row.averageSale), false,
                              QStringLiteral("metricAverage"), card),
                       0, 2);
    metrics->addWidget(metric(QStringLiteral("reports.shifts.summary_shifts"), QString::number(row.shiftsCount), false,
                              QStringLiteral("metricShifts"), card),
                       0, 3);
    // Equal stretch shares the width evenly, so a metric sits at much the same place on each card
    // whatever the length of its value.
    for (int i = 0; i < 4; ++i) metrics->setColumnStretch(i, 1);
    column->addLayout(metrics);

    // Three pills; they fit one row at the narrowest width a tab gets, so they stay in one.
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addWidget(pill(QStringLiteral("reports.shifts.col_cash"), row.cashSales, QStringLiteral("pillCash"), card));
    pills->addWidget(pill(QStringLiteral("reports.shifts.card_sales"), row.cardSales, QStringLiteral("pillCard"), card));
    pills->addWidget(pill(QStringLiteral("reports.shifts.qr_sales"), row.qrSales, QStringLiteral("pillQr"), card));
    // Takes up the spare width, which keeps the pills at their natural size on the left.
    pills->addStretch(1);
    column->addLayout(pills);
    return card;
}

} // namespace terminal_report_tab_detail

// Order matters here: render() uses the chips, the pages, the Apply button and the bottom bar, so
// all of them must exist before the listener is registered and retranslate() runs.
TerminalReportTab::TerminalReportTab(std::shared_ptr<TerminalReportCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    namespace detail = terminal_report_tab_detail;
    const auto &c = detail::colors();
    setObjectName(QStringLiteral("terminalReportTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *filterBar = new QWidget(this);
    filterBar->setObjectName(QStringLiteral("terminalFilterBar"));
    auto *filters = new QHBoxLayout(filterBar);
    filters->setContentsMargins(16, 12, 16, 12);
    filters->setSpacing(8);
    rangeButton_ = new QPushButton(filterBar);
    rangeButton_->setObjectName(QStringLiteral("terminalRangeButton"));
    rangeButton_->setIcon(materialGlyphIcon(detail::kCalendarGlyph, c.primary, 18));
    rangeButton_->setCursor(Qt::PointingHandCursor);
    rangeButton_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                               " border-radius: 8px; padding: 6px 14px; }")
                                    .arg(c.onSurface.name(), c.outline.name()));
    filters->addWidget(rangeButton_);
    filters->addStretch(1);
    clearButton_ = makeReportBarClearButton(filterBar, QStringLiteral("terminalClearButton"));
    filters->addWidget(clearButton_);
    applyButton_ = makeReportBarApplyButton(filterBar, QStringLiteral("terminalApplyButton"));
    filters->addWidget(applyButton_);
    column->addWidget(filterBar);

    summary_ = new QWidget(this);
    summary_->setObjectName(QStringLiteral("terminalSummary"));
    auto *strip = new QHBoxLayout(summary_);
    strip->setContentsMargins(16, 4, 16, 8);
    strip->setSpacing(24);
    // The chips start blank: retranslate() sets their labels and render() their values. Both index
    // 0 to 2 directly, so the count must stay in step with them.
    for (int i = 0; i < 3; ++i) {
        chips_.append(new ReportSummaryChip(QString(), QString(), summary_));
        strip->addWidget(chips_.last(), 1);
    }
    column->addWidget(summary_);

    content_ = new QStackedWidget(this);
    auto *spinner = new BusySpinner(32, c.primary);
    loadingPage_ = reportCentredPage(spinner, content_);
    retryButton_ = new QPushButton;
    retryButton_->setObjectName(QStringLiteral("terminalRetryButton"));
    retryButton_->setFlat(true);
    retryButton_->setCursor(Qt::PointingHandCursor);
    // Borrows the Clear button's look, so that button has to be built first.
    retryButton_->setStyleSheet(clearButton_->styleSheet());
    setTranslatedText(retryButton_, QStringLiteral("common.retry"));
    retryPage_ = reportCentredPage(retryButton_, content_);
    emptyLabel_ = detail::label(QString(), QStringLiteral("font-size: 14px; color: %1;").arg(c.onSurfaceVariant.name()),
                                QStringLiteral("terminalEmptyText"), nullptr);
    setTranslatedText(emptyLabel_, QStringLiteral("reports.terminals.empty"));
    emptyPage_ = reportCentredPage(emptyLabel_, content_);
    auto *scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("terminalList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cardsBox = new QWidget;
    cardColumn_ = new QVBoxLayout(cardsBox);
    cardColumn_->setContentsMargins(16, 4, 16, 16);
    cardColumn_->setSpacing(12);
    // The stretch keeps a short list at the top. renderCards() relies on it being the last item
    // and on it never being removed.
    cardColumn_->addStretch(1);
    scroll->setWidget(cardsBox);
    listPage_ = scroll;
    // The first page added becomes the current one, so the stack starts on loading until render()
    // chooses. Later switches go by pointer, not by position.
    for (auto *page : {loadingPage_, retryPage_, emptyPage_, listPage_}) content_->addWidget(page);
    column->addWidget(content_, 1);

    bottomBar_ = new ReportBottomBar(this);
    column->addWidget(bottomBar_);

    QPointer<TerminalReportTab> self(this);
    connect(rangeButton_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->pickRange(), "[TerminalReportTab]");
    });
    // With the tab as context object, Qt drops these connections when it is destroyed, so the
    // lambdas can capture it directly.
    connect(clearButton_, &QPushButton::clicked, this, [this] { clear(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { apply(); });
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        detached(cubit_->load(), "[TerminalReportTab]");
    });
    connect(bottomBar_, &ReportBottomBar::exportRequested, this, [this] { openExport(); });
    connect(bottomBar_, &ReportBottomBar::cancelExportRequested, this, [this] { cubit_->cancelExport(); });
    onLanguageChange(this, [this] { retranslate(); });

    // Registered before the load below starts, so none of its changes is missed. The earlier state
    // is not needed, because renderCards() keeps its own copy of what was last drawn.
    cubit_->listen(this, [this](const TerminalReportState &, const TerminalReportState &now) {
        render(now);
        announce(now);
    });
    // Also does the first render, from the state the cubit already holds, so the chips and the
    // range button have their texts before the load begins.
    retranslate();
    detached(cubit_->load(), "[TerminalReportTab]");
}

TerminalReportTab::~TerminalReportTab() = default;

// An index outside the strip gives a null pointer.
ReportSummaryChip *TerminalReportTab::summaryChip(int index) const { return chips_.value(index); }

// The list is the fall-through, being the only page in the stack not tested by name.
QString TerminalReportTab::contentKind() const {
    const QWidget *page = content_->currentWidget();
    if (page == loadingPage_) return QStringLiteral("loading");
    if (page == retryPage_) return QStringLiteral("retry");
    if (page == emptyPage_) return QStringLiteral("empty");
    return QStringLiteral("list");
}

// The trailing stretch has no widget and is skipped. Cards from the last list stay in the layout
// while another page is showing, so a non-empty result does not mean they are visible.
QList<QWidget *> TerminalReportTab::cards() const {
    QList<QWidget *> found;
    for (int i = 0; i < cardColumn_->count(); ++i)
        if (auto *widget = cardColumn_->itemAt(i)->widget()) found.append(widget);
    return found;
}

void TerminalReportTab::retranslate() {
    chips_[0]->setLabel(i18n(QStringLiteral("reports.terminals.summary_terminals")));
    chips_[1]->setLabel(i18n(QStringLiteral("reports.terminals.summary_transactions")));
    chips_[2]->setLabel(i18n(QStringLiteral("reports.terminals.summary_revenue")));
    renderRangeButton();
    shownRecords_.reset();  // the cards' labels are redrawn in the new language
    // If another page is showing, no cards are built now, but the cleared copy makes the next list
    // draw fresh ones.
    render(cubit_->state());
}

void TerminalReportTab::renderRangeButton() { rangeButton_->setText(terminal_report_tab_detail::rangeText(range_)); }

void TerminalReportTab::render(const TerminalReportState &state) {
    const bool hasRows = !state.records.isEmpty();
    const bool exporting = state.status == ReportStatus::exporting;
    // Holds off a second Apply while a load is running; an export does not disable it.
    applyButton_->setEnabled(state.status != ReportStatus::loading);

    summary_->setVisible(hasRows);
    if (hasRows) {
        int transactions = 0;
        double revenue = 0.0;
        // The totals cover the records in hand. Two terminals with 3 sales for 120.00 and 5 sales
        // for 80.50 give 2 terminals, 8 transactions and a revenue of 200.50.
        for (const auto &row : state.records) {
            transactions += row.salesCount;
            revenue += row.totalRevenue;
        }
        chips_[0]->setValue(QString::number(state.records.size()));
        chips_[1]->setValue(QString::number(transactions));
        chips_[2]->setValue(MoneyFormatter::formatUsd(revenue));
    }

    // The order of the tests decides the page. Loading wins even when rows are held, and the retry
    // page is only for an error with nothing to show; an error with rows goes on to the later
    // tests.
    if (state.status == ReportStatus::loading) {
        content_->setCurrentWidget(loadingPage_);
    } else if (state.status == ReportStatus::error && !hasRows) {
        content_->setCurrentWidget(retryPage_);
    } else if (state.isEmpty()) {
        content_->setCurrentWidget(emptyPage_);
    } else {
        // The cards are brought up to date before the page is raised, so rows from an earlier load
        // are not shown first.
        renderCards(state.records);
        content_->setCurrentWidget(listPage_);
    }

    bottomBar_->setVisible(hasRows);
    // The values are matched by position, so their order must follow the bar's input type. The
    // total is the one reported with the page and may differ from the row count before it.
    bottomBar_->setInputs({static_cast<int>(state.records.size()), state.total, false, false, exporting, exporting,
                           state.exportProgress.read, state.exportProgress.total, state.exportProgress.building});
}

void TerminalReportTab::renderCards(const QList<TerminalReportRecord> &records) {
    // The export states repeat the same rows: the cards stay as they are.
    if (shownRecords_ && *shownRecords_ == records) return;
    // Kept as a copy for the next comparison; it is unset before the first draw and after a
    // language change, and then the cards are always rebuilt.
    shownRecords_ = records;
    // Painting is held back so that removing and inserting the cards shows as a single change.
    setUpdatesEnabled(false);
    // Stops at one item to spare the stretch: with three cards the count is 4, and three items are
    // taken.
    while (cardColumn_->count() > 1) {
        auto *item = cardColumn_->takeAt(0);
        // Taking an item out of the layout frees neither it nor its card. The widget goes first,
        // because it is reached through the item.
        delete item->widget();
        delete item;
    }
    // The widget that owns the layout, so each card has its final parent from the start.
    auto *box = cardColumn_->parentWidget();
    // Inserting at the record's own index keeps the record order and pushes the stretch along, so
    // it ends up last again.
    for (qsizetype i = 0; i < records.size(); ++i)
        cardColumn_->insertWidget(static_cast<int>(i), terminal_report_tab_detail::terminalCard(records.at(i), box));
    setUpdatesEnabled(true);
}

// Called from the listener and not from render(), so redrawing for a new language does not repeat
// a message.
void TerminalReportTab::announce(const TerminalReportState &state) {
    announceReportOutcome(this, state);
}

QCoro::Task<> TerminalReportTab::pickRange() {
    // Taken before the wait, because the tab can be destroyed while the picker is open. After the
    // await, members may be used only once this has been tested.
    QPointer<TerminalReportTab> self(this);
    // Days can be chosen from 1 January 2020 up to today, and the picker is given the present
    // range. Cancelling leaves that range as it was.
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.terminals.date_range")), QDate(2020, 1, 1),
                                       QDate::currentDate(), range_);
    const auto picked = co_await std::move(picking);
    if (!self || !picked) co_return;  // cancelled, or the tab has gone
    range_ = *picked;
    renderRangeButton();
}

void TerminalReportTab::apply() {
    TerminalReportFilter filter;
    // Without a range both dates keep their defaults. Otherwise they are sent as text that does
    // not depend on the language, so 3 March 2024 becomes "2024-03-03".
    if (range_) {
        filter.dateFrom = range_->first.toString(QStringLiteral("yyyy-MM-dd"));
        filter.dateTo = range_->last.toString(QStringLiteral("yyyy-MM-dd"));
    }
    detached(cubit_->applyFilter(filter), "[TerminalReportTab]");
}

void TerminalReportTab::clear() {
    range_.reset();
    renderRangeButton();
    // No filter is passed, so the cubit sends a default one, in keeping with the range just
    // emptied.
    detached(cubit_->load(), "[TerminalReportTab]");
}

// Progress does not come back here: it arrives as state changes, which render() passes on to the
// bottom bar.
void TerminalReportTab::openExport() {
    openReportExport(this, QStringLiteral("terminal_report"), cubit_);
}

} // namespace reports
