/*
 * Shows the sales report: a folding filter panel, a strip of figures, the table and the export
 * bar. Choices in the panel live in the tab's own fields and renderPanel() copies them to the
 * controls; only applying turns them into a filter for the cubit, while clearing loads the current
 * month at once. State comes back through the cubit's listener to render(), which picks the page
 * to show and hands changed rows to showRows(). Refresh and retry repeat the filter held in the
 * cubit's state, not the choices still waiting in the panel.
 */
#include "feature/reports/presentation/sales_report_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/data/services/sales_export_accounting.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "feature/reports/presentation/report_periods.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "shared/date_range_picker.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace reports {

namespace sales_report_tab_detail {

using sales_table::kCellPadding;
using sales_table::mediumFont;
using sales_table::smallFont;

constexpr QChar kReceiptGlyph{0xE8B0};   // receipt
constexpr QChar kInfoGlyph{0xE88E};      // info
constexpr QChar kCalendarGlyph{0xE916};  // date_range

// The width a card keeps when the strip scrolls; while the cards share the width, layoutStrip()
// sets their minimum to 0 instead.
constexpr int kCardNaturalWidth = 150;
constexpr int kCardGap = 10;
constexpr int kStripMarginX = 16;
constexpr int kStripMarginY = 10;

QPushButton *textButton(QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 12px; }")
                              .arg(reportTabColors().primary.name()));
    return button;
}

// The stat card: a small muted label above the figure in the card's accent.
QFrame *statCard(const QColor &accent, QLabel *&label, QLabel *&value, QWidget *parent) {
    // The two labels are handed back through the reference parameters so the caller can fill them
    // later; the card stays their parent and owner.
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("salesStatCard"));
    QColor fill = accent;
    fill.setAlphaF(0.08);
    QColor border = accent;
    border.setAlphaF(0.35);
    // The object name selector keeps the border and fill off the labels inside the card. HexArgb
    // is needed because the plain colour name would drop the alpha set above.
    card->setStyleSheet(QStringLiteral("#salesStatCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    label = new QLabel(card);
    label->setFont(smallFont(label->font()));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(reportTabColors().onSurfaceVariant.name()));
    value = new QLabel(card);
    QFont valueFont = reportScaledFont(value->font(), 1.15);
    valueFont.setBold(true);
    value->setFont(valueFont);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    column->addWidget(label);
    column->addWidget(value);
    return card;
}

QComboBox *statusBox(QWidget *parent, const char *objectName) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setMinimumWidth(160);
    return box;
}

// The "any" item, then one item per status value, in the interface language.
void fillStatusBox(QComboBox *box, std::initializer_list<const char *> values) {
    const QSignalBlocker blocker(box);
    // The choice survives a change of language by its index, which works as long as the values
    // come in the same order each time. On the first fill the index is -1 and becomes 0, the "any"
    // item.
    const int current = box->currentIndex();
    box->clear();
    box->addItem(i18n(QStringLiteral("reports.sales.status_any")));
    // The shown text is translated while the item data keeps the raw value, which is what goes
    // into the filter. The "any" item carries no data, and statusOf() relies on that.
    for (const char *value : values)
        box->addItem(i18n(QStringLiteral("reports.sales.statuses.") + QLatin1String(value)), QString::fromLatin1(value));
    box->setCurrentIndex(std::max(0, current));
}

void selectStatus(QComboBox *box, const std::optional<QString> &status) {
    const QSignalBlocker blocker(box);
    // findData() gives -1 for a value the box does not offer, and the box then shows "any" instead
    // of going blank.
    box->setCurrentIndex(status ? std::max(0, box->findData(*status)) : 0);
}

std::optional<QString> statusOf(QComboBox *box, int index) {
    // The "any" item has no data, so it reads as an empty string and becomes no status at all
    // rather than an empty one.
    const QString value = box->itemData(index).toString();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// Takes a guarded pointer, so a tab already deleted ends the task at once instead of being
// dereferenced.
QCoro::Task<> runPick(QPointer<SalesReportTab> tab) {
    if (tab) co_await tab->pickDateRange();
}

} // namespace sales_report_tab_detail

// --- the tab ---

SalesReportTab::SalesReportTab(std::shared_ptr<SalesReportCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), controller_(new EasyRefreshController(this)),
      periodKey_(monthKey(reportToday())) {
    setObjectName(QStringLiteral("salesReportTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilterPanel());
    column->addWidget(buildSummaryStrip());
    // The strip's figures are not the Financial tab's statement: it says what it counts.
    basisNote_ = makeReportBasisNote(this, QStringLiteral("salesBasisNote"), QStringLiteral("reports.sales.basis_note"));
    basisNote_->setContentsMargins(16, 2, 16, 6);
    column->addWidget(basisNote_);
    column->addWidget(buildContent(), 1);
    bar_ = new ReportBottomBar(this);
    column->addWidget(bar_);
    connect(bar_, &ReportBottomBar::exportRequested, this, &SalesReportTab::openExport);
    connect(bar_, &ReportBottomBar::cancelExportRequested, this, [this] { cubit_->cancelExport(); });

    // Rows are compared because showRows() measures the contents again and recomputes the figures;
    // a state that only moves the export progress skips that work and updates just the page, the
    // bar and the record count.
    cubit_->listen(this, [this](const SalesReportState &previous, const SalesReportState &now) {
        render(now, previous.records != now.records);
        announce(now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    // Does the first fill of the boxes, headings and figures, so it has to follow the building of
    // all the parts it touches.
    retranslate();
    // The first load asks for the current month, which matches the panel's starting choice of
    // periodKey_, so panel and table agree from the beginning.
    detached(cubit_->load(SalesReportFilter::currentMonth(reportToday())), "[SalesReportTab]");
}

// Runs while the tab's children, the refresher among them, still exist; QWidget deletes them only
// after this body has finished.
SalesReportTab::~SalesReportTab() { controller_->dispose(); }

QWidget *SalesReportTab::buildFilterPanel() {
    namespace d = sales_report_tab_detail;
    const auto &c = reportTabColors();
    // The callback creates dot_ inside the header row. renderPanel() uses dot_ without a null
    // test, so the label must exist before retranslate() first runs.
    const auto parts = makeReportFilterPanel(this, QStringLiteral("sales"), 0, [&](QHBoxLayout *row, QWidget *header) {
        dot_ = new QLabel(header);
        dot_->setObjectName(QStringLiteral("salesFilterCountDot"));
        dot_->setAlignment(Qt::AlignCenter);
        dot_->setFixedSize(20, 20);
        QFont dotFont = d::smallFont(dot_->font());
        dotFont.setBold(true);
        dot_->setFont(dotFont);
        dot_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; }")
                                .arg(c.primary.name(), c.onPrimary.name()));
        dot_->hide();
        row->addWidget(dot_);
        row->addStretch(1);
    });
    auto *panel = parts.panel;
    auto *column = parts.column;
    chevron_ = parts.chevron;
    header_ = parts.header;
    connect(header_, &QPushButton::clicked, this, &SalesReportTab::toggleFilters);

    body_ = new QWidget(panel);
    body_->setObjectName(QStringLiteral("salesFilterBody"));
    auto *bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 4, 0, 4);
    bodyColumn->setSpacing(8);
    const QFont small = d::smallFont(font());
    const QString muted = QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name());

    auto *channelLabel = new QLabel(body_);
    channelLabel->setFont(small);
    channelLabel->setStyleSheet(muted);
    setTranslatedText(channelLabel, QStringLiteral("reports.sales.channel_label"));
    bodyColumn->addWidget(channelLabel);
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    // Only the outer corners are rounded, and the second and third segments drop their left border
    // so that neighbours share a single line.
    const struct {
        SalesChannelFilter channel;
        const char *key;
        const char *name;
        const char *corners;
    } segmentKinds[] = {
        {SalesChannelFilter::all, "reports.sales.channel_all", "salesChannelAll", "border-top-left-radius: 8px; border-bottom-left-radius: 8px;"},
        {SalesChannelFilter::online, "reports.sales.channel_online", "salesChannelOnline", "border-left: none;"},
        {SalesChannelFilter::pos, "reports.sales.channel_pos", "salesChannelPos",
         "border-left: none; border-top-right-radius: 8px; border-bottom-right-radius: 8px;"},
    };
    for (const auto &kind : segmentKinds) {
        auto *segment = new QPushButton(body_);
        segment->setObjectName(QLatin1String(kind.name));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setMinimumWidth(110);
        segment->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                              "padding: 6px 16px; %3 } QPushButton:checked { background: %4; color: %5; }")
                                   .arg(c.onSurface.name(), c.outline.name(), QLatin1String(kind.corners),
                                        c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        setTranslatedText(segment, QLatin1String(kind.key));
        // The channel's number serves as the button id. setChannel() receives it cast back to the
        // enum, and renderPanel() and channelSegment() find the button by the same number.
        segments_->addButton(segment, int(kind.channel));
        segmentRow->addWidget(segment);
    }
    segmentRow->addStretch(1);
    bodyColumn->addLayout(segmentRow);
    // idClicked comes from clicks only, not from setChecked(), so renderPanel() can check a
    // segment without calling setChannel() again.
    connect(segments_, &QButtonGroup::idClicked, this, [this](int id) { setChannel(SalesChannelFilter(id)); });

    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(8);
    auto *periodLabelText = new QLabel(body_);
    periodLabelText->setFont(small);
    periodLabelText->setStyleSheet(muted);
    setTranslatedText(periodLabelText, QStringLiteral("reports.sales.period_label"));
    period_ = new QComboBox(body_);
    period_->setObjectName(QStringLiteral("salesPeriodBox"));
    period_->setMinimumWidth(200);
    auto *periodColumn = new QVBoxLayout;
    periodColumn->setSpacing(2);
    periodColumn->addWidget(periodLabelText);
    periodColumn->addWidget(period_);
    periodRow->addLayout(periodColumn);
    periodRow->addStretch(1);
    bodyColumn->addLayout(periodRow);
    // activated is sent for a user's choice even if the item was already current, so choosing the
    // custom item again opens the picker to change the range.
    connect(period_, &QComboBox::activated, this, [this](int index) { choosePeriod(period_->itemData(index).toString()); });

    rangeLine_ = new QWidget(body_);
    rangeLine_->setObjectName(QStringLiteral("salesCustomRangeLine"));
    auto *rangeRow = new QHBoxLayout(rangeLine_);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeText_ = new QLabel(rangeLine_);
    rangeText_->setObjectName(QStringLiteral("salesCustomRangeText"));
    editRange_ = d::textButton(rangeLine_);
    editRange_->setObjectName(QStringLiteral("salesEditRange"));
    editRange_->setIcon(materialGlyphIcon(d::kCalendarGlyph, c.primary, 18));
    setTranslatedText(editRange_, QStringLiteral("reports.sales.edit_range"));
    rangeRow->addWidget(rangeText_);
    rangeRow->addWidget(editRange_);
    rangeRow->addStretch(1);
    bodyColumn->addWidget(rangeLine_);
    connect(editRange_, &QPushButton::clicked, this,
            [self = QPointer<SalesReportTab>(this)] { detached(d::runPick(self), "[SalesReportTab]"); });

    // The status drop-downs of each channel.
    const auto labelled = [&](QComboBox *box, const char *key, QWidget *parent) {
        auto *holder = new QWidget(parent);
        auto *holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(0, 0, 0, 0);
        holderColumn->setSpacing(2);
        auto *caption = new QLabel(holder);
        caption->setFont(small);
        caption->setStyleSheet(muted);
        setTranslatedText(caption, QLatin1String(key));
        box->setParent(holder);
        holderColumn->addWidget(caption);
        holderColumn->addWidget(box);
        return holder;
    };
    onlineStatuses_ = new QWidget(body_);
    auto *onlineRow = new QHBoxLayout(onlineStatuses_);
    onlineRow->setContentsMargins(0, 0, 0, 0);
    onlineRow->setSpacing(12);
    orderBox_ = d::statusBox(onlineStatuses_, "order_status");
    paymentBox_ = d::statusBox(onlineStatuses_, "payment_status");
    onlineRow->addWidget(labelled(orderBox_, "reports.sales.order_status", onlineStatuses_), 1);
    onlineRow->addWidget(labelled(paymentBox_, "reports.sales.payment_status", onlineStatuses_), 1);
    bodyColumn->addWidget(onlineStatuses_);
    posStatuses_ = new QWidget(body_);
    auto *posRow = new QHBoxLayout(posStatuses_);
    posRow->setContentsMargins(0, 0, 0, 0);
    posBox_ = d::statusBox(posStatuses_, "pos_status");
    posRow->addWidget(labelled(posBox_, "reports.sales.pos_status", posStatuses_), 1);
    posRow->addStretch(1);
    bodyColumn->addWidget(posStatuses_);
    hint_ = new QWidget(body_);
    hint_->setObjectName(QStringLiteral("salesStatusHint"));
    auto *hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(reportGlyphLabel(d::kInfoGlyph, c.onSurfaceVariant, 18, hint_));
    auto *hintText = new QLabel(hint_);
    hintText->setFont(small);
    hintText->setStyleSheet(muted);
    hintText->setWordWrap(true);
    setTranslatedText(hintText, QStringLiteral("reports.sales.status_channel_hint"));
    hintRow->addWidget(hintText, 1);
    bodyColumn->addWidget(hint_);
    // A choice is only remembered here and the count redrawn; nothing is requested until the
    // filter is applied. The payment and till boxes below work the same way.
    connect(orderBox_, &QComboBox::activated, this, [this](int index) {
        orderStatus_ = d::statusOf(orderBox_, index);
        renderPanel();
    });
    connect(paymentBox_, &QComboBox::activated, this, [this](int index) {
        paymentStatus_ = d::statusOf(paymentBox_, index);
        renderPanel();
    });
    connect(posBox_, &QComboBox::activated, this, [this](int index) {
        posStatus_ = d::statusOf(posBox_, index);
        renderPanel();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    clear_ = makeReportClearButton(body_);
    clear_->setObjectName(QStringLiteral("salesClear"));
    clear_->setCursor(Qt::PointingHandCursor);
    apply_ = makeReportApplyButton(body_);
    apply_->setObjectName(QStringLiteral("salesApply"));
    apply_->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(clear_);
    buttons->addWidget(apply_);
    bodyColumn->addLayout(buttons);
    column->addWidget(body_);
    connect(apply_, &QPushButton::clicked, this, &SalesReportTab::applyFilter);
    connect(clear_, &QPushButton::clicked, this, &SalesReportTab::clearFilter);

    // The callback reads expanded_ each time it is called, so the animation sees the state after
    // the latest toggle and not the one from when the panel was built.
    bodyAnimation_ = makeReportFoldAnimation(this, body_, kFilterAnimationMs, [this] { return expanded_; });
    return panel;
}

QWidget *SalesReportTab::buildSummaryStrip() {
    namespace d = sales_report_tab_detail;
    const auto &c = reportTabColors();
    strip_ = new QScrollArea(this);
    strip_->setObjectName(QStringLiteral("salesSummaryStrip"));
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setWidgetResizable(true);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip's height is not left to the layout: layoutStrip() fixes it from the cards and,
    // when needed, the scroll bar.
    strip_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stripRow_ = new QWidget(strip_);
    stripRow_->setObjectName(QStringLiteral("salesSummaryRow"));
    strip_->setStyleSheet(QStringLiteral("#salesSummaryStrip, #salesSummaryRow { background: %1; }").arg(c.surfaceContainerLow.name()));
    auto *row = new QHBoxLayout(stripRow_);
    row->setContentsMargins(d::kStripMarginX, d::kStripMarginY, d::kStripMarginX, d::kStripMarginY);
    row->setSpacing(d::kCardGap);
    // Records, revenue, net, average, discounts; green 600, teal 600, indigo 400, orange 700.
    const QColor accents[] = {c.primary, QColor(0x43, 0xA0, 0x47), QColor(0x00, 0x89, 0x7B), QColor(0x5C, 0x6B, 0xC0),
                              QColor(0xF5, 0x7C, 0x00)};
    // The order of the accents is the card order. The label keys in retranslate() and the fixed
    // indices 0 to 4 in render() and showRows() depend on it, so a card added or moved here has to
    // be matched in those places.
    for (const QColor &accent : accents) {
        QLabel *label = nullptr;
        QLabel *value = nullptr;
        auto *card = d::statCard(accent, label, value, stripRow_);
        cards_ << card;
        cardLabels_ << label;
        cardValues_ << value;
        row->addWidget(card);
    }
    // This last item sits at index cards_.size(). layoutStrip() gives it stretch 1 in the narrow
    // form, where it takes up spare width so the cards do not spread.
    row->addStretch(0);
    strip_->setWidget(stripRow_);
    // The form depends on the width of the strip itself, so the tab watches the strip's resize
    // events instead of its own.
    strip_->installEventFilter(this);
    sharing_ = true;  // so the first layout sets the narrow form up when it applies
    layoutStrip();
    return strip_;
}

QWidget *SalesReportTab::buildContent() {
    namespace d = sales_report_tab_detail;
    const auto &c = reportTabColors();
    stack_ = new QStackedWidget(this);

    loadingPage_ = makeReportLoadingPage(stack_);
    const auto error = makeReportErrorPage(stack_);
    errorPage_ = error.page;
    errorMessage_ = error.message;
    errorMessage_->setObjectName(QStringLiteral("salesErrorMessage"));
    retry_ = error.retry;
    retry_->setObjectName(QStringLiteral("salesRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    // Repeats the filter of the read that failed, as the state holds it; choices changed in the
    // panel since then are not included.
    connect(retry_, &QPushButton::clicked, this, [this] { detached(cubit_->load(cubit_->state().filter), "[SalesReportTab]"); });
    emptyPage_ = makeReportEmptyPage(stack_, d::kReceiptGlyph, QStringLiteral("salesEmptyTitle"),
                                     QStringLiteral("reports.sales.empty_title"),
                                     QStringLiteral("reports.sales.empty_subtitle"), true);

    model_ = new SalesReportTableModel(this);
    table_ = new QTableView;
    table_->setObjectName(QStringLiteral("salesTable"));
    table_->setModel(model_);
    table_->setItemDelegate(new SalesReportCellDelegate(table_));
    styleReportTable(table_, false);
    table_->setFrameShape(QFrame::NoFrame);
    // One height for every row: two lines of the reference fit, and no row is measured.
    const int lineHeight = QFontMetrics(d::mediumFont(font())).lineSpacing();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With a line spacing of 16 this gives 2 * 16 + 14 = 46; with 14 it would give 42, and the
    // floor of 44 applies.
    table_->verticalHeader()->setDefaultSectionSize(std::max(44, 2 * lineHeight + 14));
    auto *heading = table_->horizontalHeader();
    heading->setSectionResizeMode(QHeaderView::Interactive);
    heading->setStretchLastSection(true);
    heading->setSectionsClickable(false);
    heading->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; padding: 8px; "
                                          "font-weight: 600; }")
                               .arg(c.surfaceContainerHigh.name(), c.onSurface.name()));

    EasyRefresher::Options options;
    options.enableRefresh = true;
    // The report is read whole, so there is no load-more callback and the frame is told from the
    // start that nothing follows.
    options.hasMore = false;
    options.headerExtent = 72;
    options.triggerDistance = 68;
    refresher_ = new EasyRefresher(controller_, table_, options, stack_);
    refresher_->setOnRefresh([self = QPointer<SalesReportTab>(this)] {
        if (self) detached(self->refresh(), "[SalesReportTab]");
    });

    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    stack_->addWidget(emptyPage_);
    // The page in the stack is the refresher around the table, not the table itself; render() and
    // content() have to work with that widget.
    stack_->addWidget(refresher_);
    return stack_;
}

bool SalesReportTab::eventFilter(QObject *watched, QEvent *event) {
    // The event is only observed: the base class result is passed on, so the scroll area still
    // handles its own resize.
    if (watched == strip_ && event->type() == QEvent::Resize) layoutStrip();
    return QWidget::eventFilter(watched, event);
}

// From 720 points the cards share the width; below it they keep their width and scroll.
void SalesReportTab::layoutStrip() {
    namespace d = sales_report_tab_detail;
    const bool share = strip_->width() >= kShareWidth;
    // The cast holds because buildSummaryStrip() gives stripRow_ a QHBoxLayout; another kind of
    // layout there would make it invalid.
    auto *row = static_cast<QHBoxLayout *>(stripRow_->layout());
    // Policies and stretches are touched only when the form changes, while the height below is
    // worked out at each call. In the sharing form the Ignored policy with equal stretch gives the
    // cards equal widths whatever their text.
    if (share != sharing_) {
        sharing_ = share;
        for (int i = 0; i < cards_.size(); ++i) {
            cards_[i]->setMinimumWidth(share ? 0 : d::kCardNaturalWidth);
            cards_[i]->setSizePolicy(share ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
            row->setStretch(i, share ? 1 : 0);
        }
        row->setStretch(int(cards_.size()), share ? 0 : 1);
        strip_->setHorizontalScrollBarPolicy(share ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        row->invalidate();
    }
    // In the narrow form the row needs at least 5 * 150 for the cards, 4 * 10 for the gaps and 2 *
    // 16 for the margins, 822 points in all; a strip narrower than that gets a scroll bar.
    const bool scrolls = !share && row->minimumSize().width() > strip_->width();
    const int bar = scrolls ? strip_->horizontalScrollBar()->sizeHint().height() : 0;
    // The scroll bar takes its height from inside the strip, so its height is added or it would
    // cut into the cards.
    const int height = row->sizeHint().height() + bar;
    // Setting the height resizes the strip and leads back here through eventFilter(). The second
    // pass finds the height already right, and the test ends the loop.
    if (strip_->height() != height) strip_->setFixedHeight(height);
}

void SalesReportTab::retranslate() {
    namespace d = sales_report_tab_detail;
    const char *labelKeys[] = {"reports.sales.summary_records", "reports.sales.summary_revenue", "reports.sales.summary_net",
                               "reports.sales.summary_avg", "reports.sales.summary_discounts"};
    // The keys above follow the card order, so each index finds its own label.
    for (int i = 0; i < cardLabels_.size(); ++i) cardLabels_[i]->setText(i18n(QString::fromLatin1(labelKeys[i])));
    d::fillStatusBox(orderBox_, {"draft", "approved", "posted", "partially_shipped", "completed", "cancelled"});
    d::fillStatusBox(paymentBox_, {"pending", "partially_paid", "paid", "refunded", "cancelled"});
    d::fillStatusBox(posBox_, {"completed", "voided", "refunded"});
    // Comes before showRows(), which reads the translated headings from the model to work out the
    // column widths.
    model_->retranslate();
    showRows(cubit_->state().records);
    // Refilling the period box loses its selection, so renderPanel() must follow to select
    // periodKey_ again.
    renderPeriods();
    renderPanel();
    // The rows were just shown above, so false avoids measuring them a second time.
    render(cubit_->state(), false);
}

void SalesReportTab::renderPeriods() {
    const QSignalBlocker blocker(period_);
    period_->clear();
    // The label is for the eye and the key goes in as item data, which is what choosePeriod()
    // receives and renderPanel() searches for.
    for (const QString &key : monthPeriodKeys(reportToday())) period_->addItem(periodLabel(key), key);
}

void SalesReportTab::renderPanel() {
    namespace d = sales_report_tab_detail;
    if (auto *segment = segments_->button(int(channel_))) segment->setChecked(true);
    {
        const QSignalBlocker blocker(period_);
        // The list is built in retranslate(), so it can be older than the key. If it was filled in
        // March 2025 and the filter is cleared in April, "2025-04" is not found and is added at
        // the end of the list.
        int index = period_->findData(periodKey_);
        if (index < 0) {  // a key the list does not offer is shown as it stands
            period_->addItem(periodLabel(periodKey_), periodKey_);
            index = period_->count() - 1;
        }
        period_->setCurrentIndex(index);
    }
    const bool custom = periodKey_ == kCustomPeriodKey;
    rangeLine_->setVisible(custom);
    if (custom) rangeText_->setText(rangeLongText(effectiveRange()));
    onlineStatuses_->setVisible(channel_ == SalesChannelFilter::online);
    posStatuses_->setVisible(channel_ == SalesChannelFilter::pos);
    hint_->setVisible(channel_ == SalesChannelFilter::all);
    // The boxes follow the fields and not the other way round, so a status reset by setChannel()
    // or clearFilter() also shows as "any" here.
    d::selectStatus(orderBox_, orderStatus_);
    d::selectStatus(paymentBox_, paymentStatus_);
    d::selectStatus(posBox_, posStatus_);
    const int count = activeFilterCount();
    dot_->setText(QString::number(count));
    // The count matters only while the panel is folded and the choices themselves are out of
    // sight; zero shows no dot.
    dot_->setVisible(!expanded_ && count > 0);
}

// The namespace has to be written out: inside the class the plain name finds this member, which
// takes no arguments.
DateRange SalesReportTab::effectiveRange() const { return reports::effectiveRange(periodKey_, customRange_, reportToday()); }

// Counts the choices that differ from the defaults. An earlier month, the online channel and a
// payment status make 1 + 1 + 1 = 3. A status counts only under its own channel, in line with what
// buildFilter() sends.
int SalesReportTab::activeFilterCount() const {
    int count = 0;
    if (periodKey_ != monthKey(reportToday())) ++count;
    if (channel_ != SalesChannelFilter::all) ++count;
    if (channel_ == SalesChannelFilter::online) count += int(orderStatus_.has_value()) + int(paymentStatus_.has_value());
    if (channel_ == SalesChannelFilter::pos) count += int(posStatus_.has_value());
    return count;
}

SalesReportFilter SalesReportTab::buildFilter() const {
    // For the key "2025-03" the filter runs from 2025-03-01 to 2025-03-31. The current month is
    // also sent to its last day, even if that lies after today.
    const DateRange range = effectiveRange();
    SalesReportFilter filter;
    filter.channel = channel_;
    filter.dateFrom = filterDay(range.first);
    filter.dateTo = filterDay(range.last);
    if (channel_ == SalesChannelFilter::online) {
        filter.orderStatus = orderStatus_;
        filter.paymentStatus = paymentStatus_;
    }
    if (channel_ == SalesChannelFilter::pos) filter.posStatus = posStatus_;
    filter.fetchAll = true;
    filter.page = 1;
    filter.limit = 20;
    return filter;
}

QAbstractButton *SalesReportTab::channelSegment(SalesChannelFilter channel) const { return segments_->button(int(channel)); }

QComboBox *SalesReportTab::statusBox(const QString &controlKey) const {
    if (controlKey == QLatin1String("order_status")) return orderBox_;
    if (controlKey == QLatin1String("payment_status")) return paymentBox_;
    if (controlKey == QLatin1String("pos_status")) return posBox_;
    return nullptr;
}

// The index follows the card order: 0 records, 1 revenue, 2 net, 3 average, 4 discounts. An index
// outside that range gives an empty string.
QString SalesReportTab::statValue(int index) const { return index >= 0 && index < cardValues_.size() ? cardValues_[index]->text() : QString(); }

void SalesReportTab::toggleFilters() {
    // Flipped first, because both the fold animation's callback and renderPanel() read the new
    // value.
    expanded_ = !expanded_;
    foldReportBody(expanded_, chevron_, body_, bodyAnimation_);
    renderPanel();
}

void SalesReportTab::setChannel(SalesChannelFilter channel) {
    channel_ = channel;
    // Statuses of a channel that is left are dropped, so coming back to it starts at "any".
    // Choosing all channels clears all three.
    if (channel != SalesChannelFilter::online) {
        orderStatus_.reset();
        paymentStatus_.reset();
    }
    if (channel != SalesChannelFilter::pos) posStatus_.reset();
    renderPanel();
}

void SalesReportTab::choosePeriod(const QString &key) {
    // An item without data gives an empty string, which is no period and leaves the choice as it
    // is.
    if (key.isEmpty()) return;
    if (key == kCustomPeriodKey) {
        detached(sales_report_tab_detail::runPick(QPointer<SalesReportTab>(this)), "[SalesReportTab]");
        renderPanel();  // the drop-down shows the period in force until a range is picked
        return;
    }
    // customRange_ is kept when a month is chosen, so the picker opens on the earlier range the
    // next time.
    periodKey_ = key;
    renderPanel();
}

QCoro::Task<> SalesReportTab::pickDateRange() {
    // Guards the tab across the wait below: the picker can stay open longer than the tab lives.
    QPointer<SalesReportTab> self(this);
    const QDate today = reportToday();
    // With today 12 March 2025 and the current month in force, the range is 1 to 31 March and is
    // cut to 1 to 12 March below. A past month is offered whole.
    DateRange initial = customRange_ ? *customRange_ : effectiveRange();
    // The current month runs past today, the picker's last day: offer its days so far.
    if (initial.last > today && initial.first <= today) initial.last = today;
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.sales.date_range")), reportPickerFirstDay(), today,
                                       initial);
    // After this wait no member may be touched until self has been tested.
    const auto picked = co_await std::move(picking);
    if (!self) co_return;
    // A dismissed picker leaves both range and period as they were. A picked range changes only
    // the panel; the report is read again when the filter is applied.
    if (picked) {
        customRange_ = *picked;
        periodKey_ = kCustomPeriodKey;
    }
    renderPanel();
}

void SalesReportTab::applyFilter() { detached(cubit_->applyFilter(buildFilter()), "[SalesReportTab]"); }

// Unlike the other panel actions this one loads at once. The fields are reset first, so the panel
// shows the defaults that match the current-month filter sent below.
void SalesReportTab::clearFilter() {
    channel_ = SalesChannelFilter::all;
    periodKey_ = monthKey(reportToday());
    customRange_.reset();
    orderStatus_.reset();
    paymentStatus_.reset();
    posStatus_.reset();
    renderPanel();
    detached(cubit_->load(SalesReportFilter::currentMonth(reportToday())), "[SalesReportTab]");
}

// Hands over guarded pointers and a share of the cubit instead of being a coroutine on this, so
// the refresh can finish even if the tab is deleted meanwhile.
QCoro::Task<> SalesReportTab::refresh() {
    return runReportRefresh(QPointer<SalesReportTab>(this), cubit_, QPointer<EasyRefreshController>(controller_),
                            cubit_->state().filter);
}

void SalesReportTab::openExport() {
    // The dialog's callbacks share the cubit, so an export that has begun does not depend on the
    // tab staying open.
    openReportExport(this, QStringLiteral("sales_report"), cubit_);
}

SalesReportTab::Content SalesReportTab::content() const {
    if (stack_->currentWidget() == loadingPage_) return Content::loading;
    if (stack_->currentWidget() == errorPage_) return Content::error;
    if (stack_->currentWidget() == emptyPage_) return Content::empty;
    // The remaining page is the refresher, which holds the table.
    return Content::table;
}

// Brings the page, the frame around the table and the bottom bar in line with a state. rowsChanged
// is false when the table already shows these rows, as after retranslate() or when only the status
// moved.
void SalesReportTab::render(const SalesReportState &state, bool rowsChanged) {
    const auto status = state.status;
    const bool hasRows = !state.records.isEmpty();

    stack_->setCurrentWidget(reportContentPage(status, hasRows, loadingPage_, errorPage_, emptyPage_, refresher_));
    // Set in every status, since the label is seen only on the error page; the general text stands
    // in when the state carries no message.
    errorMessage_->setText(state.errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));

    // Strip, note and bar appear together and only with rows to describe, so an empty or failed
    // report does not show figures.
    const bool framed = hasRows && reportListFramed(status);
    strip_->setVisible(framed);
    basisNote_->setVisible(framed);
    bar_->setVisible(framed);
    apply_->setEnabled(status != ReportStatus::loading);

    if (rowsChanged) showRows(state.records);
    // The record count is the total from the state and can change without the rows, so it is set
    // on each call. The other four figures are computed from the rows in showRows().
    cardValues_[0]->setText(QString::number(state.total));

    ReportBottomBarInputs inputs;
    inputs.shownCount = int(state.records.size());
    inputs.totalCount = state.total;
    // Both load-more inputs are fixed because this report has no further pages.
    inputs.hasMore = false;
    inputs.isLoadingMore = false;
    inputs.isExporting = status == ReportStatus::exporting;
    // There is nothing to write without rows, and a running export must not be started a second
    // time from the bar.
    inputs.exportDisabled = !hasRows || status == ReportStatus::exporting;
    inputs.exportRead = state.exportProgress.read;
    inputs.exportTotal = state.exportProgress.total;
    inputs.exportBuilding = state.exportProgress.building;
    bar_->setInputs(inputs);
}

void SalesReportTab::announce(const SalesReportState &state) {
    announceReportOutcome(this, state);
}

// The table and the accounting figures of a new list of rows.
void SalesReportTab::showRows(const QList<SalesReportRecord> &records) {
    model_->setRecords(records);
    const QVector<int> widths = model_->contentWidths(table_->font());
    QFont headingFont = table_->horizontalHeader()->font();
    // Has to match the font-weight of 600 in the heading's style sheet; measured in a lighter
    // weight, the titles could come out wider than their columns.
    headingFont.setWeight(QFont::DemiBold);
    const QFontMetrics heading(headingFont);
    auto *header = table_->horizontalHeader();
    for (int column = 0; column < SalesReportTableModel::columnCount_; ++column) {
        // The 8 on each side repeats the padding of the heading's style sheet and the 4 is slack,
        // so a title 60 points wide asks for 80. Changing that padding means changing this sum
        // too. The column takes the larger of this and its contents.
        const int title = heading.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString()) + 2 * 8 + 4;
        // A few points beyond the measured text: drawn advances round differently from measured ones.
        header->resizeSection(column, std::max(widths[column] + 2 * sales_report_tab_detail::kCellPadding + 6, title));
    }

    // Computed here from the very rows set in the model, so these four figures and the table
    // cannot drift apart.
    const auto summary = SalesFinancialSummary::fromRecords(records);
    cardValues_[1]->setText(MoneyFormatter::formatUsd(summary.recognizedIncome));
    cardValues_[2]->setText(MoneyFormatter::formatUsd(summary.netRevenue));
    cardValues_[3]->setText(MoneyFormatter::formatUsd(summary.averageOrderValue()));
    cardValues_[4]->setText(MoneyFormatter::formatUsd(summary.discounts));
}

} // namespace reports
