/*
 * Draws a store's income statement for a chosen channel and period, with filters above a
 * refreshable list and an export bar below. The user's choices live in channel_, periodKey_ and
 * custom_; buildFilter() turns them into the filter that the cubit loads. Results come back
 * through the listener set up in the constructor, which renders each state and then announces it.
 * render() picks one of four stacked pages and leaves the list to renderReport(), which rebuilds
 * it when its content differs from shown_. Coroutines that outlast a click or a pull hold
 * QPointers, because the tab may be destroyed while they wait.
 */
#include "feature/reports/presentation/financial_report_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/financial_report_sections.h"
#include "feature/reports/presentation/financial_report_cubit.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/report_periods.h"
#include "feature/reports/presentation/report_tab_tasks.h"
#include "shared/date_range_picker.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
namespace reports {

namespace financial_report_tab_detail {

using financial_sections::channelCard;
using financial_sections::colors;
using financial_sections::comparisonStrip;
using financial_sections::dataQualityBanner;
using financial_sections::glyph;
using financial_sections::hasData;
using financial_sections::incomeStatementCard;
using financial_sections::pieCard;
using financial_sections::text;
using financial_sections::WrapLayout;

constexpr QChar kAllGlyph{0xEB3D};          // all_inclusive
constexpr QChar kOnlineGlyph{0xF1CC};       // shopping_bag
constexpr QChar kPosGlyph{0xF17E};          // point_of_sale
constexpr QChar kDownloadGlyph{0xE2C4};     // file_download
constexpr QChar kCalendarGlyph{0xE935};     // calendar_today
constexpr QChar kErrorGlyph{0xE000};        // error

const QColor kErrorInk(0xE5, 0x73, 0x73);
const QColor kOnlineInk(0x5C, 0x6B, 0xC0);
const QColor kPosInk(0x00, 0x96, 0x88);
// Widest the report column grows, in pixels; eventFilter() turns the rest of the list's width into
// side margins.
constexpr int kListMaxWidth = 1080;

// Takes over widgets made without a parent: each is reparented to the page, which then deletes it.
// The equal stretches before and after the children keep the group in the vertical middle.
QWidget *centred(const QList<QWidget *> &children, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    for (auto *child : children) {
        child->setParent(page);
        column->addWidget(child, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

QPushButton *textButton(const QString &name, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 6px 12px;"
                                         " font-weight: 600; }")
                              .arg(colors().primary.name()));
    return button;
}

// A free coroutine with by-value parameters: its frame owns a share of the cubit, which therefore
// outlives the wait even if the tab does not, and the QPointers turn null when their objects are
// deleted.
QCoro::Task<> runRefresh(QPointer<FinancialReportTab> tab, std::shared_ptr<FinancialReportCubit> cubit,
                         QPointer<EasyRefreshController> controller) {
    // A load can fail in two ways, by throwing or by ending with the error status. Both must reach
    // refreshFailed(), so the exception is only noted here.
    bool failed = false;
    try {
        co_await cubit->load(cubit->state().filter);
    } catch (...) {
        failed = true;
    }
    // The tab or its controller may have been deleted during the wait; then nobody is left to
    // tell.
    if (!tab || !controller) co_return;
    if (failed || cubit->state().status == FinancialStatus::error) controller->refreshFailed();
    else controller->refreshCompleted();
}

// Channel of each segment by position, matching the icons and names in buildFilterPanel().
// channelSegment() indexes segments_ by the enumerator's value, so this order must agree with
// those values too.
constexpr SalesChannelFilter kChannels[3] = {SalesChannelFilter::all, SalesChannelFilter::online, SalesChannelFilter::pos};

} // namespace financial_report_tab_detail

// The order matters: the controller exists before buildContent() hands it to the refresher, and
// all three parts are built before anything renders, because render() touches widgets from each of
// them without null checks.
FinancialReportTab::FinancialReportTab(std::shared_ptr<FinancialReportCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), controller_(new EasyRefreshController(this)),
      periodKey_(monthKey(reportToday())) {
    setObjectName(QStringLiteral("financialReportTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilterPanel());
    column->addWidget(buildContent(), 1);
    column->addWidget(buildExportBar());

    // Drawing comes first, so the list and the export button already match the state when its
    // outcome is announced.
    cubit_->listen(this, [this](const FinancialReportState &, const FinancialReportState &now) {
        render(now);
        announce(now);
    });
    onLanguageChange(this, [this] { retranslate(); });
    // Fills the labels that the builders left empty and draws the cubit's present state before the
    // first load.
    retranslate();
    // Starts after the listener is in place, so that the states of this load reach render(). The
    // current month is also what periodKey_ starts with.
    detached(cubit_->load(FinancialReportFilter::currentMonth(reportToday())), "[FinancialReportTab]");
}

// Disposed here while the refresher using it still exists; the tab's child objects are deleted
// later, in the QWidget destructor.
FinancialReportTab::~FinancialReportTab() { controller_->dispose(); }

// Creates the controls without their values: retranslate() labels the segments and the period,
// while renderFilters() fills the drop-down, sets the checked segment and decides whether the
// custom line shows.
QWidget *FinancialReportTab::buildFilterPanel() {
    namespace d = financial_report_tab_detail;
    const auto &c = d::colors();
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("financialFilterPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#financialFilterPanel { background: %1; border-bottom: 1px solid %2; }")
                             .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    // Channels, then the period; the period moves under the channels where both do not fit.
    auto *rowBox = new QWidget(panel);
    rowBox->setObjectName(QStringLiteral("financialFilterRow"));
    // Example: with 400 px of segments and a 250 px period box, an 800 px row has room, since 412
    // + 250 = 662, and the box is pushed to 800 - 250 = 550. In a 600 px row 662 is too wide, so
    // the box starts a new row 12 px below.
    auto *row = new d::WrapLayout(rowBox, 12, true);
    auto *segments = new QWidget(rowBox);
    segments->setObjectName(QStringLiteral("financialChannelSegments"));
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    group->setExclusive(true);
    const QChar icons[3] = {d::kAllGlyph, d::kOnlineGlyph, d::kPosGlyph};
    // These object names double as translation keys: retranslate() appends them to
    // "reports.sales.", so renaming one also changes the label that is looked up.
    const char *names[3] = {"channel_all", "channel_online", "channel_pos"};
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QPushButton(segments);
        segment->setObjectName(QString::fromLatin1(names[i]));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setIcon(materialGlyphIcon(icons[i], c.onSurface, 18));
        segment->setIconSize(QSize(18, 18));
        // Only the outer ends are rounded, so the three buttons read as one bar; the middle one
        // adds nothing.
        const QString corners = i == 0   ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
                                : i == 2 ? QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")
                                         : QString();
        // The corner rules must follow the general border-radius of 0px, since the later
        // declaration wins.
        segment->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; margin: 0px;"
                                              " border-radius: 0px; %4 padding: 7px 12px; min-height: 24px; }"
                                              " QPushButton:checked { background: %5; color: %6; font-weight: 600; }")
                                   .arg(c.surface.name(), c.onSurface.name(), c.outline.name(), corners,
                                        c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        // Drops the left border of the second and third segments, so neighbours share one line
        // instead of showing a double one.
        if (i > 0) segment->setStyleSheet(segment->styleSheet() + QStringLiteral(" QPushButton { border-left: none; }"));
        group->addButton(segment, i);
        segmentRow->addWidget(segment);
        segments_[i] = segment;
        const SalesChannelFilter channel = d::kChannels[i];
        // clicked is not emitted by setChecked(), so renderFilters() cannot start a load from
        // here. It is emitted when the checked segment is clicked again, hence the comparison,
        // which avoids loading the same channel twice.
        connect(segment, &QPushButton::clicked, this, [this, channel] {
            if (channel != channel_) chooseChannel(channel);
        });
    }
    row->addWidget(segments);

    auto *periodBox = new QWidget(rowBox);
    periodBox->setObjectName(QStringLiteral("financialPeriodBox"));
    auto *periodRow = new QHBoxLayout(periodBox);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->setSpacing(8);
    periodLabel_ = d::text(QString(), QStringLiteral("font-size: 13px; color: %1;").arg(c.onSurfaceVariant.name()),
                           QStringLiteral("financialPeriodLabel"), periodBox);
    periodRow->addWidget(periodLabel_);
    period_ = new QComboBox(periodBox);
    period_->setObjectName(QStringLiteral("financialPeriod"));
    period_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    period_->setMinimumWidth(160);
    period_->setStyleSheet(QStringLiteral("QComboBox { padding: 7px 12px; border-radius: 10px; }"));
    periodLabel_->setBuddy(period_);
    // activated fires for a user's choice even when the entry does not change, so the custom entry
    // can be chosen again to reopen the picker. The index is looked up in periodKeys_, which
    // renderFilters() keeps in step with the entries.
    connect(period_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < periodKeys_.size()) choosePeriod(periodKeys_.at(index));
    });
    periodRow->addWidget(period_);
    row->addWidget(periodBox);
    column->addWidget(rowBox);

    // Shows the picked range with a button to change it; renderFilters() hides the line while a
    // month is chosen.
    customLine_ = new QWidget(panel);
    customLine_->setObjectName(QStringLiteral("financialCustomLine"));
    auto *customRow = new QHBoxLayout(customLine_);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(8);
    customText_ = d::text(QString(), QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(c.onSurface.name()),
                          QStringLiteral("financialCustomRange"), customLine_);
    customRow->addWidget(customText_);
    editRange_ = d::textButton(QStringLiteral("financialEditRange"), customLine_);
    editRange_->setIcon(materialGlyphIcon(d::kCalendarGlyph, c.primary, 16));
    setTranslatedText(editRange_, QStringLiteral("reports.sales.edit_range"));
    customRow->addWidget(editRange_);
    customRow->addStretch(1);
    connect(editRange_, &QPushButton::clicked, this, [self = QPointer<FinancialReportTab>(this)] {
        if (self) detached(self->pickDateRange(), "[FinancialReportTab]");
    });
    column->addWidget(customLine_);
    return panel;
}

// Builds the four pages of the stack. content() recognises them by pointer, so a new page needs a
// case there as well as in render().
QWidget *FinancialReportTab::buildContent() {
    namespace d = financial_report_tab_detail;
    const auto &c = d::colors();
    stack_ = new QStackedWidget(this);

    loadingPage_ = d::centred({new BusySpinner(36, c.primary)}, stack_);

    auto *errorIcon = d::glyph(d::kErrorGlyph, d::kErrorInk, 48, nullptr);
    errorText_ = d::text(QString(), QStringLiteral("font-size: 14px; color: %1;").arg(c.onSurface.name()),
                         QStringLiteral("financialErrorText"), nullptr);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    retry_ = d::textButton(QStringLiteral("financialRetry"), nullptr);
    setTranslatedText(retry_, QStringLiteral("common.retry"));
    errorPage_ = d::centred({errorIcon, errorText_, retry_}, stack_);
    // Repeats the load with the filter in the cubit's state, as the pull-to-refresh does, instead
    // of building one from the controls.
    connect(retry_, &QPushButton::clicked, this,
            [this] { detached(cubit_->load(cubit_->state().filter), "[FinancialReportTab]"); });

    // The page for a state that has no report and is neither loading nor failed; it offers no
    // retry button.
    messageText_ = d::text(QString(), QStringLiteral("font-size: 14px; color: %1;").arg(c.onSurfaceVariant.name()),
                           QStringLiteral("financialMessageText"), nullptr);
    messageText_->setWordWrap(true);
    messageText_->setAlignment(Qt::AlignCenter);
    setTranslatedText(messageText_, QStringLiteral("reports.common.error_loading"));
    messagePage_ = d::centred({messageText_}, stack_);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("financialList"));
    // The list box follows the viewport's width, and those resizes are what eventFilter() reacts
    // to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listBox_ = new QWidget;
    listBox_->setObjectName(QStringLiteral("financialListBox"));
    listBox_->installEventFilter(this);
    listColumn_ = new QVBoxLayout(listBox_);
    listColumn_->setContentsMargins(16, 16, 16, 16);
    listColumn_->setSpacing(14);
    // This stretch stays the last item for good: it holds the cards at the top, and renderReport()
    // clears and inserts in front of it.
    listColumn_->addStretch(1);
    scroll->setWidget(listBox_);

    EasyRefresher::Options options;
    options.enableRefresh = true;
    options.hasMore = false;
    refresher_ = new EasyRefresher(controller_, scroll, options, stack_);
    refresher_->setOnRefresh([self = QPointer<FinancialReportTab>(this)] {
        if (self) detached(self->refresh(), "[FinancialReportTab]");
    });

    // The cast gives the braced list a single element type, which the deduction needs. The first
    // widget added becomes the current one, so the stack starts on the loading page.
    for (auto *page : {loadingPage_, errorPage_, messagePage_, static_cast<QWidget *>(refresher_)}) stack_->addWidget(page);
    return stack_;
}

QWidget *FinancialReportTab::buildExportBar() {
    namespace d = financial_report_tab_detail;
    const auto &c = d::colors();
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("financialExportBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#financialExportBar { background: %1; border-top: 1px solid %2; }")
                           .arg(c.surface.name(), c.outlineVariant.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->addStretch(1);

    // Button and spinner share one slot, so a single guard covers both. render() switches between
    // the two and leaves the slot's own visibility alone.
    auto *slot = new QWidget;
    slot->setObjectName(QStringLiteral("financialExportSlot"));
    auto *slotRow = new QHBoxLayout(slot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    export_ = new QPushButton(slot);
    export_->setObjectName(QStringLiteral("financialExport"));
    export_->setProperty("variant", QStringLiteral("filled"));
    export_->setIconSize(QSize(16, 16));
    export_->setCursor(Qt::PointingHandCursor);
    slotRow->addWidget(export_);
    exportSpinner_ = new BusySpinner(20, c.primary, slot);
    exportSpinner_->setObjectName(QStringLiteral("financialExportSpinner"));
    exportSpinner_->hide();
    slotRow->addWidget(exportSpinner_);
    exportGuard_ = new PermissionGuard(slot, QStringLiteral("analytics"), QStringLiteral("export"), PermissionGuardMode::hide, bar);
    exportGuard_->setObjectName(QStringLiteral("financialExportGuard"));
    row->addWidget(exportGuard_);
    connect(export_, &QPushButton::clicked, this, &FinancialReportTab::openExportDialog);
    exportBar_ = bar;
    return bar;
}

// Also serves as the first fill, called from the constructor. render() skips work whose result
// looks unchanged, so both remembered values must be cleared before it or the old language would
// stay in the drop-down and the cards.
void FinancialReportTab::retranslate() {
    periodLabel_->setText(i18n(QStringLiteral("reports.sales.period_label")));
    for (int i = 0; i < 3; ++i)
        segments_[i]->setText(i18n(QStringLiteral("reports.sales.") + segments_[i]->objectName()));
    export_->setText(i18n(QStringLiteral("reports.common.export")));
    periodKeys_.clear();  // the entries are labelled again
    shown_.reset();       // and the report list redrawn
    render(cubit_->state());
}

// Resolves the period against today at every call, so the days are worked out when a load starts
// and not when the period was chosen.
FinancialReportFilter FinancialReportTab::buildFilter() const {
    const DateRange range = effectiveRange(periodKey_, custom_, reportToday());
    FinancialReportFilter filter;
    filter.channel = channel_;
    filter.dateFrom = filterDay(range.first);
    filter.dateTo = filterDay(range.last);
    return filter;
}

// Nobody waits for the load here; its progress and result arrive through the listener.
void FinancialReportTab::applyFilter() { detached(cubit_->load(buildFilter()), "[FinancialReportTab]"); }

void FinancialReportTab::chooseChannel(SalesChannelFilter channel) {
    // Stored first, because the calls below read it, and so does renderReport() when it decides on
    // the channel cards.
    channel_ = channel;
    renderFilters();
    applyFilter();
}

void FinancialReportTab::choosePeriod(const QString &key) {
    if (key == kCustomPeriodKey) {
        renderFilters();  // the drop-down keeps the current period until a range is confirmed
        detached(pickDateRange(), "[FinancialReportTab]");
        return;
    }
    // custom_ is kept when a month is chosen, so the picker next opens on the last confirmed range
    // and not on that month.
    periodKey_ = key;
    renderFilters();
    applyFilter();
}

// Nothing changes until a range is confirmed: a cancelled picker leaves the period, the controls
// and the loaded report as they were.
QCoro::Task<> FinancialReportTab::pickDateRange() {
    QPointer<FinancialReportTab> self(this);
    const QDate today = reportToday();
    // Opened on the shown range as far as it lies within the picker's days (a month runs past today).
    DateRange shown = custom_ ? *custom_ : effectiveRange(periodKey_, custom_, today);
    shown.first = std::max(shown.first, reportPickerFirstDay());
    // For a month that runs from the 1st to the 31st, opened on the 15th, the picker starts with
    // the 1st to the 15th.
    shown.last = std::min(shown.last, today);
    std::optional<DateRange> start;
    // A range wholly outside the picker's days comes out reversed: if it ended before the first
    // allowed day, first has been raised past last. The picker then opens without a preset range.
    if (shown.first <= shown.last) start = shown;
    auto picking = showDateRangePicker(this, i18n(QStringLiteral("reports.sales.custom_range")), reportPickerFirstDay(),
                                       today, start);
    const auto picked = co_await std::move(picking);
    if (!self || !picked) co_return;  // the tab has gone, or the user cancelled
    // Range and key are set together before the calls below, since both the custom line and the
    // filter are worked out from the pair.
    custom_ = *picked;
    periodKey_ = kCustomPeriodKey;
    renderFilters();
    applyFilter();
}

// Not a coroutine itself: it hands copies to runRefresh(), so no suspended frame depends on this
// object.
QCoro::Task<> FinancialReportTab::refresh() {
    return financial_report_tab_detail::runRefresh(QPointer<FinancialReportTab>(this), cubit_,
                                                   QPointer<EasyRefreshController>(controller_));
}

// Checks the same conditions that enable the button in render(), because this method is public and
// can be called without the button.
void FinancialReportTab::openExportDialog() {
    const auto &state = cubit_->state();
    if (!state.report || state.status == FinancialStatus::exporting || !financial_report_tab_detail::hasData(*state.report))
        return;
    openReportExport(this, QStringLiteral("financial_report"), cubit_);
}

bool FinancialReportTab::eventFilter(QObject *watched, QEvent *event) {
    // On wide windows the report keeps a readable width, centred.
    if (watched == listBox_ && event->type() == QEvent::Resize) {
        // At a width of 1400 each side gets (1400 - 1080) / 2 = 160, leaving 1080 for the cards.
        // At 1000 the halved difference is -40, so the minimum of 16 applies.
        const int side = std::max(16, (listBox_->width() - financial_report_tab_detail::kListMaxWidth) / 2);
        listColumn_->setContentsMargins(side, 16, side, 16);
    }
    // The event is passed on, so the list box still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// The refresher is the remaining page, so report is the answer for it, also while a new load runs
// over an earlier report.
FinancialReportTab::Content FinancialReportTab::content() const {
    const QWidget *page = stack_->currentWidget();
    if (page == loadingPage_) return Content::loading;
    if (page == errorPage_) return Content::error;
    if (page == messagePage_) return Content::message;
    return Content::report;
}

// The enumerator's value is the array index and must lie within 0 to 2; it is not checked.
QAbstractButton *FinancialReportTab::channelSegment(SalesChannelFilter channel) const {
    return segments_[static_cast<int>(channel)];
}

// Looks at direct children alone, so widgets nested inside a card are not found. The pointer is
// good until the list is next rebuilt, as renderReport() deletes the old parts.
QWidget *FinancialReportTab::section(const QString &name) const {
    return listBox_->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

// Sets the controls from channel_, periodKey_ and custom_, never the other way round, so it can
// run at any time after the panel is built.
void FinancialReportTab::renderFilters() {
    // An exclusive group ignores unchecking its checked button, but checking another one releases
    // it. Going from the first segment to the third, the first call has no effect and the last one
    // moves the check.
    for (int i = 0; i < 3; ++i) segments_[i]->setChecked(financial_report_tab_detail::kChannels[i] == channel_);
    // The keys depend on today's date, so they are compared at each render; the entries are
    // refilled when the keys differ or retranslate() has cleared the remembered ones.
    const QStringList keys = monthPeriodKeys(reportToday());
    if (keys != periodKeys_) {
        // Emptying and refilling moves the index, to -1 and then to 0, which is no choice of the
        // user's and should not be signalled.
        period_->blockSignals(true);
        period_->clear();
        for (const auto &key : keys) period_->addItem(periodLabel(key), key);
        period_->blockSignals(false);
        periodKeys_ = keys;
    }
    period_->blockSignals(true);
    // A key that is not among the entries gives -1, which leaves the drop-down with nothing
    // selected.
    period_->setCurrentIndex(int(periodKeys_.indexOf(periodKey_)));
    period_->blockSignals(false);
    const bool custom = periodKey_ == kCustomPeriodKey;
    customLine_->setVisible(custom);
    if (custom) customText_->setText(rangeLongText(effectiveRange(periodKey_, custom_, reportToday())));
}

void FinancialReportTab::render(const FinancialReportState &state) {
    renderFilters();
    QWidget *page = refresher_;
    // A report takes precedence over the status: while one is held, the list stays on screen
    // during loading, exporting and errors. The full-page states are for when there is nothing to
    // show.
    if (!state.report) {
        if (state.status == FinancialStatus::loading) page = loadingPage_;
        else if (state.status == FinancialStatus::error) page = errorPage_;
        else page = messagePage_;
    } else {
        renderReport(state);
    }
    // Set whichever page is chosen, and before the switch, so the error page does not appear with
    // an earlier message. A state without its own message gets the general one.
    errorText_->setText(state.errorMessage.value_or(i18n(QStringLiteral("reports.common.error_loading"))));
    stack_->setCurrentWidget(page);

    const bool exporting = state.status == FinancialStatus::exporting;
    exportBar_->setVisible(state.report.has_value());
    export_->setVisible(!exporting);
    exportSpinner_->setVisible(exporting);
    // The report is tested first because hasData() dereferences it.
    const bool enabled = state.report && !exporting && financial_report_tab_detail::hasData(*state.report);
    export_->setEnabled(enabled);
    const auto &c = financial_report_tab_detail::colors();
    // The glyph's colour is fixed when the icon is made, so the icon is made again to follow the
    // enabled state.
    export_->setIcon(materialGlyphIcon(financial_report_tab_detail::kDownloadGlyph,
                                       enabled ? c.onPrimaryContainer : c.onSurfaceVariant, 16));
}

// Needs a state with a report, which it dereferences at once; render() calls it in that case
// alone.
void FinancialReportTab::renderReport(const FinancialReportState &state) {
    namespace d = financial_report_tab_detail;
    Shown now{*state.report, state.comparison, channel_};
    // Equal content keeps the existing widgets. The channel is part of the comparison because it
    // decides on the channel cards even when the figures are the same.
    if (shown_ && *shown_ == now) return;
    shown_ = now;
    // Holds back painting so the half-empty list is not seen. Nothing may return between here and
    // the matching call at the end, or the tab would stay frozen.
    setUpdatesEnabled(false);
    // Takes items from the front until the stretch is left: with three cards the count goes from 4
    // to 1. A layout item does not own its widget, so the two are deleted separately.
    while (listColumn_->count() > 1) {
        auto *item = listColumn_->takeAt(0);
        delete item->widget();
        delete item;
    }
    const FinancialReport &report = now.report;
    QList<QWidget *> parts;
    if (report.summary.missingCostLines > 0) parts << d::dataQualityBanner(report.summary.missingCostLines, listBox_);
    if (now.comparison) parts << d::comparisonStrip(*now.comparison, listBox_);
    // The one part that is added without a condition, so a report without figures still shows its
    // statement.
    parts << d::incomeStatementCard(report.summary, listBox_);
    if (d::hasData(report) && !report.pieSegments.isEmpty()) parts << d::pieCard(report, listBox_);
    // For a single channel the statement already holds that channel's figures, so the split is
    // shown for all channels only.
    if (channel_ == SalesChannelFilter::all) {
        auto *cards = new QWidget(listBox_);
        cards->setObjectName(QStringLiteral("financialChannelCards"));
        auto *row = new QHBoxLayout(cards);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // Both cards get a stretch of 1 and so share the row's spare width evenly.
        row->addWidget(d::channelCard(QStringLiteral("financialChannelOnline"), "reports.sales.channel_online", d::kOnlineGlyph,
                                      d::kOnlineInk, report.online, cards),
                       1);
        row->addWidget(d::channelCard(QStringLiteral("financialChannelPos"), "reports.sales.channel_pos", d::kPosGlyph, d::kPosInk,
                                      report.pos, cards),
                       1);
        parts << cards;
    }
    // Inserting at 0, 1, 2 and so on keeps the order of parts and pushes the stretch along behind
    // them.
    for (qsizetype i = 0; i < parts.size(); ++i) listColumn_->insertWidget(int(i), parts.at(i));
    setUpdatesEnabled(true);
}

// Called from the state listener and not from render(), so a language change redraws the tab
// without announcing the last outcome again.
void FinancialReportTab::announce(const FinancialReportState &state) {
    announceReportOutcome(this, state);
}

} // namespace reports
