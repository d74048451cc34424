/*
 * Draws the administrators' plans dashboard from the cubit's state and sends the user's input back
 * to that cubit. The page creates the cubit, puts a view on it, starts the first load and closes
 * the cubit when it is destroyed. Each new state reaches render(), and rebuildBody() compares it
 * with rendered_, the copy drawn last, to build again just the parts that differ. Clicks, search
 * text and scrolling start detached coroutines on the cubit, whose results come back as further
 * states. The row builder reads rendered_ when a card is needed, so that copy has to be in place
 * before the rows are set or appended.
 */
#include "feature/subscription/presentation/admin_subscription_dashboard_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/subscription/domain/repositories/admin_subscription_repository.h"
#include "feature/subscription/presentation/admin_plan_editor_page.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_cubit.h"
#include "feature/subscription/presentation/broadcast_sheet.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "feature/subscription/presentation/plan_widgets.h"
#include "feature/subscription/subscription_placeholder_pages.h"
#include "shared/lazy_card_list.h"
#include "shared/snack.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace subscription {

namespace dashboard_page_detail {

constexpr const char *kDashboardLog = "[AdminSubscriptionDashboardPage]";
constexpr int kRowEstimate = 64;  // a store's row before it is built and measured

// Callers give just the last part of the key: "title" is looked up as
// subscription_admin.dashboard.title.
QString t(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("subscription_admin.dashboard.") + QLatin1String(key), args);
}

// The figure's label is named after the card, so metricMrr holds metricMrrValue. An empty note
// adds no line at all; otherwise it stands in red below the figure.
QWidget *metricCard(const QString &name, const QString &label, const QString &value, const QString &note, QWidget *parent) {
    auto *card = planCard(parent);
    card->setObjectName(name);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    auto *caption = mutedLabel(label, card);
    auto *figure = new QLabel(value, card);
    figure->setObjectName(name + QStringLiteral("Value"));
    figure->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    layout->addWidget(caption);
    layout->addWidget(figure);
    if (!note.isEmpty()) {
        auto *second = new QLabel(note, card);
        second->setStyleSheet(QStringLiteral("color: #C62828;"));
        layout->addWidget(second);
    }
    return card;
}

// The object name goes to the text label, not to the returned row. The constructor depends on this
// when it looks up allSubscriptionsTitle inside the row to keep it as listTitle_.
QWidget *sectionTitle(const QString &name, QChar glyph, const QString &text, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *icon = new QLabel(row);
    icon->setPixmap(planIcon(glyph).pixmap(20, 20));
    auto *title = new QLabel(text, row);
    title->setObjectName(name);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    layout->addWidget(icon);
    layout->addWidget(title, 1);
    return row;
}

// What confirming a payment books: the period it runs to and from when, the paid days another tier
// gives up, a suspension that stays, and a change by hand to the same tier since it was asked for.
QString confirmQuestion(const InvoiceBooking &booking, double amount, const QString &store) {
    // A priced quote brings its own amount, which wins over the one on the invoice; the invoice's
    // amount serves when the quote has no price.
    const QString money = planMoney(booking.priced ? booking.amount : amount);
    // Without a price the question ends here with amount and store; tier, period and the additions
    // below are left out.
    if (!booking.priced) return t("confirm_unpriced", {{QStringLiteral("amount"), money}, {QStringLiteral("store"), store}});
    const QVariantMap args{{QStringLiteral("amount"), money},
                           {QStringLiteral("store"), store},
                           {QStringLiteral("tier"), tierLabel(booking.tier)},
                           {QStringLiteral("interval"), intervalLabel(booking.interval)},
                           {QStringLiteral("from"), planDate(booking.paidEnd)},
                           {QStringLiteral("end"), planDate(booking.periodEnd)}};
    // The first sentence either extends the paid time or starts a new period. Each condition below
    // then appends one more sentence after a space, so several can stand in one message.
    QString message = t(booking.extendsPaid ? "confirm_extends" : "confirm_starts", args);
    // The days given up belong to the old tier, hence fromTier here and not the tier being booked.
    // Zero days add no sentence.
    if (booking.daysGivenUp > 0)
        message += QLatin1Char(' ') + t("confirm_gives_up", {{QStringLiteral("count"), booking.daysGivenUp},
                                                             {QStringLiteral("from"), tierLabel(booking.fromTier)},
                                                             {QStringLiteral("until"), planDate(booking.paidEnd)}});
    if (booking.bookedByHandAt)
        message += QLatin1Char(' ') + t("confirm_by_hand", {{QStringLiteral("tier"), tierLabel(booking.tier)},
                                                            {QStringLiteral("date"), planDate(booking.bookedByHandAt)}});
    if (booking.suspended) message += QLatin1Char(' ') + t("confirm_suspended");
    return message;
}

} // namespace dashboard_page_detail

// Builds the fixed frame once and leaves what depends on the state to the rebuild methods. The
// listener and the first render come last, because they touch nearly every widget created above
// them.
DashboardView::DashboardView(std::shared_ptr<AdminSubscriptionDashboardCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    namespace d = dashboard_page_detail;
    setObjectName(QStringLiteral("DashboardView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    editor_ = barButton(QStringLiteral("planEditorButton"), QChar(0xE429), d::t("plan_editor"), this);
    announce_ = barButton(QStringLiteral("announcementButton"), QChar(0xEF49), d::t("announcement"), this);
    connect(editor_, &QPushButton::clicked, this, [this] { openEditor(); });
    connect(announce_, &QPushButton::clicked, this, [this] { openBroadcast(); });
    bar_ = new CustomAppBar(d::t("title"), {editor_, announce_}, nullptr, this);
    layout->addWidget(bar_);

    // This loader and the refresher share the same place in the layout; rebuildBody() shows one
    // and hides the other.
    fullLoader_ = new QWidget(this);
    fullLoader_->setObjectName(QStringLiteral("dashboardLoader"));
    auto *loaderLayout = new QVBoxLayout(fullLoader_);
    loaderLayout->addWidget(new BusySpinner(32, QColor(0x15, 0x65, 0xC0), fullLoader_), 0, Qt::AlignCenter);
    layout->addWidget(fullLoader_, 1);

    // The rows are built as they come into view; what stands above them scrolls with them.
    scroll_ = new LazyCardList(d::kRowEstimate, 8, this, LazyCardList::RowHeights::measured);
    scroll_->setObjectName(QStringLiteral("dashboardScroll"));
    scroll_->setRowMargins(QMargins(16, 16, 16, 16));
    content_ = new QWidget;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(12);
    top_ = new QWidget(content_);
    topLayout_ = new QVBoxLayout(top_);
    topLayout_->setContentsMargins(0, 0, 0, 0);
    topLayout_->setSpacing(12);
    column->addWidget(top_);
    // The title starts out empty because its text contains the total, which rebuildBody() fills in
    // on each render.
    auto *titleRow = d::sectionTitle(QStringLiteral("allSubscriptionsTitle"), QChar(0xEA12), QString(), content_);
    listTitle_ = titleRow->findChild<QLabel *>(QStringLiteral("allSubscriptionsTitle"));
    column->addWidget(titleRow);
    search_ = new QLineEdit(content_);
    search_->setObjectName(QStringLiteral("subscriptionSearch"));
    search_->setPlaceholderText(d::t("search_hint"));
    search_->addAction(planIcon(QChar(0xE8B6)), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(40);
    column->addWidget(search_);
    chips_ = new QWidget(content_);
    chipsLayout_ = new QVBoxLayout(chips_);
    chipsLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chips_);
    rowsLoader_ = new BusySpinner(28, QColor(0x15, 0x65, 0xC0), content_);
    rowsLoader_->setObjectName(QStringLiteral("rowsLoader"));
    column->addWidget(rowsLoader_, 0, Qt::AlignHCenter);
    emptyRows_ = mutedLabel(d::t("no_match"), content_);
    emptyRows_->setObjectName(QStringLiteral("noSubscriptions"));
    emptyRows_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyRows_);
    scroll_->setHeader(content_);
    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    moreLoader_ = new BusySpinner(24, QColor(0x15, 0x65, 0xC0), footer);
    moreLoader_->setObjectName(QStringLiteral("moreLoader"));
    footerRow->addWidget(moreLoader_, 0, Qt::AlignHCenter);
    moreRow_ = footer;
    scroll_->setFooter(footer);
    refreshController_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(refreshController_, scroll_, EasyRefresher::Options{}, this);
    // The pull gesture is completed as soon as the load has been started, without waiting for its
    // end. From then on the state's isLoading drives the loader above the rows.
    refresher_->setOnRefresh([this] {
        detached(cubit_->refresh(), d::kDashboardLog);
        refreshController_->refreshCompleted();
    });
    layout->addWidget(refresher_, 1);

    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(searchDelayMs);
    // The text is read when the timer fires, not when it was started, so the search uses what the
    // field holds at that moment, without outer spaces.
    connect(searchTimer_, &QTimer::timeout, this, [this] { detached(cubit_->setSearch(search_->text().trimmed()), d::kDashboardLog); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { onSearch(text); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    // A change of range matters as much as scrolling: when new rows are laid out, or when the list
    // is too short to scroll, no valueChanged need follow, and the next page would not be asked
    // for.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });

    cubit_->listen(this, [this](const auto &previous, const auto &now) { render(previous, now); });
    // Draws the state the cubit already has. Passing it as both previous and current means an
    // error already in it raises no snack here.
    render(cubit_->state(), cubit_->state());
    onLanguageChange(this, [this] { retranslate(); });
}

DashboardView::~DashboardView() = default;

void DashboardView::retranslate() {
    namespace d = dashboard_page_detail;
    bar_->setTitle(d::t("title"));
    for (const auto &[button, key] : {std::pair{editor_, "plan_editor"}, std::pair{announce_, "announcement"}}) {
        button->setToolTip(d::t(key));
        button->setAccessibleName(d::t(key));
    }
    search_->setPlaceholderText(d::t("search_hint"));
    emptyRows_->setText(d::t("no_match"));
    // Figures, chips and cards are drawn in the words of the language they were drawn in.
    rendered_.reset();
    // With rendered_ empty, rebuildBody() takes every part as changed, and rebuildRows() sets all
    // cards anew instead of appending to those in the old language.
    rebuildBody(cubit_->state());
}

// Starting a running timer begins its wait again, so a burst of typing leads to one search.
// Changes at 0, 200 and 400 ms fire once, at 750 ms with the 350 ms delay.
void DashboardView::onSearch(const QString &) { searchTimer_->start(); }

// Runs on every scroll or range signal, so it has to be cheap and must tolerate being called many
// times in a row.
void DashboardView::maybeLoadMore() {
    const auto *bar = scroll_->verticalScrollBar();
    // Asks for more once 400 pixels or less remain below: with a maximum of 2000, a value of 1500
    // returns here and 1600 goes on. A list too short to scroll has a distance of 0 and also goes
    // on, which lets pages fill the view. While the full loader is up the refresher is hidden and
    // nothing is asked.
    if (!refresher_->isVisible() || bar->maximum() - bar->value() > loadMoreDistance) return;
    const auto &state = cubit_->state();
    // A request under way stops further ones, and so does a complete list: 20 rows of a total of
    // 20 have no more.
    if (state.isLoadingMore || state.isLoading || !state.hasMore()) return;
    detached(cubit_->loadMore(), dashboard_page_detail::kDashboardLog);
}

void DashboardView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A width of 901 gives four columns, 900 gives two. Since columns_ starts at 0, the first
    // resize always counts as a change.
    const int columns = width() > 900 ? 4 : 2;
    if (columns != columns_) {
        columns_ = columns;
        rebuildTop(cubit_->state());
        showAdded(top_);
        // Records that the top now matches the new column count; otherwise the next rebuildBody()
        // would see a difference and build the same top again.
        renderedColumns_ = columns_;
    }
}

void DashboardView::render(const AdminSubscriptionDashboardState &previous, const AdminSubscriptionDashboardState &state) {
    // Comparing with the previous state keeps an error that stays through several states from
    // being shown each time. If it is cleared in between, the same text is shown again.
    if (state.error && !state.error->isEmpty() && state.error != previous.error) showSnack(this, *state.error);
    // The next page is asked for once the new rows are laid out (the scroll range follows).
    rebuildBody(state);
}

// Builds one row of filter chips from pairs of value and label. An empty value stands for no
// filter, and the tier flag decides which of the cubit's two filters a click sets.
QWidget *DashboardView::chipRow(const QString &name, const QList<QPair<QString, QString>> &choices, const QString &current,
                                bool tier) {
    auto *row = new QWidget(chips_);
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &choice : choices) {
        const QString value = choice.first;
        auto *chip = choiceChip(choice.second, value == current, row);
        // Gives names such as statusChips_past_due, or tierChips_all for the empty value.
        chip->setObjectName(name + QLatin1Char('_') + (value.isEmpty() ? QStringLiteral("all") : value));
        // The value is copied into the handler because the list of choices is a temporary of
        // rebuildChips() and is gone before a click can come.
        connect(chip, &QPushButton::clicked, this, [this, value, tier] {
            std::optional<QString> chosen;
            // The empty value turns into an absent filter here, the reverse of value_or(QString())
            // in rebuildChips(), which marks the "all" chip when no filter is set.
            if (!value.isEmpty()) chosen = value;
            detached(tier ? cubit_->setTierFilter(chosen) : cubit_->setStatusFilter(chosen), dashboard_page_detail::kDashboardLog);
        });
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    return row;
}

void DashboardView::rebuildBody(const AdminSubscriptionDashboardState &state) {
    namespace d = dashboard_page_detail;
    // The full-page loader is for a load with nothing to show yet. Once there are rows or figures,
    // a reload keeps the page in place and uses the smaller loader above the rows.
    const bool onlyLoader = state.isLoading && state.rows.isEmpty() && !state.stats;
    fullLoader_->setVisible(onlyLoader);
    refresher_->setVisible(!onlyLoader);

    // Only the parts whose data changed are built again: a new page of rows leaves the figures be.
    const auto before = std::move(rendered_);  // kept until the parts are rebuilt
    // Points into the old copy held by before, so it stays valid to the end of this method. It is
    // null on the first render and after retranslate(), which makes each comparison below report a
    // change.
    const auto *last = before.get();
    // isSubmitting belongs to this test because the invoice cards are built with it, and a changed
    // column count needs a new grid even when the figures are the same.
    const bool topChanged = !last || last->stats != state.stats || last->pendingInvoices != state.pendingInvoices ||
                            last->isSubmitting != state.isSubmitting || renderedColumns_ != columns_;
    const bool chipsChanged = !last || last->statusFilter != state.statusFilter || last->tierFilter != state.tierFilter;
    const bool rowsChanged = !last || last->rows != state.rows || last->isLoading != state.isLoading ||
                             last->isLoadingMore != state.isLoadingMore;
    // Has to happen before rebuildRows(): the card builder looks up its row in rendered_, and with
    // the old copy it would miss or misread the new rows.
    rendered_ = std::make_unique<AdminSubscriptionDashboardState>(state);
    renderedColumns_ = columns_;
    if (topChanged) rebuildTop(state);
    showAdded(top_);
    // Shows the total from the state, not the number of rows loaded so far, so it can be larger
    // than the list below.
    listTitle_->setText(d::t("all_title", {{QStringLiteral("count"), planCount(state.total)}}));
    if (chipsChanged) rebuildChips(state);
    if (rowsChanged) rebuildRows(state, last);
    showAdded(chips_);
}

// Empties the top and builds it from the state. Figures and invoices are independent: without
// stats the invoices still appear, and with no pending invoice their title is left out too.
void DashboardView::rebuildTop(const AdminSubscriptionDashboardState &state) {
    namespace d = dashboard_page_detail;
    clearLayout(topLayout_);
    if (state.stats) {
        const auto &stats = *state.stats;
        auto *grid = new QWidget(top_);
        grid->setObjectName(QStringLiteral("metricsGrid"));
        auto *gridLayout = new QGridLayout(grid);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setSpacing(12);
        // With no store past due the text stays empty and metricCard() leaves the note out; from 1
        // upwards the expiring card gets the red line.
        const QString pastDue = stats.pastDue >= 1 ? d::t("past_due_note", {{QStringLiteral("count"), planCount(stats.pastDue)}}) : QString();
        const QList<QWidget *> cards{
            d::metricCard(QStringLiteral("metricMrr"), d::t("mrr"), planMoney(stats.mrr), {}, grid),
            d::metricCard(QStringLiteral("metricRevenue"), d::t("revenue_month"), planMoney(stats.revenueThisMonth), {}, grid),
            d::metricCard(QStringLiteral("metricActivePaid"), d::t("active_paid"), planCount(stats.activePaid), {}, grid),
            d::metricCard(QStringLiteral("metricExpiring"), d::t("expiring_30"), planCount(stats.expiring30d), pastDue, grid)};
        // Before the first resize columns_ is 0; falling back to 2 keeps the division and
        // remainder below from using zero.
        const int columns = columns_ > 0 ? columns_ : 2;
        // Fills the grid row by row. With two columns the last card, index 3, lands in row 1,
        // column 1; with four it lands in row 0, column 3.
        for (int i = 0; i < cards.size(); ++i) gridLayout->addWidget(cards[i], i / columns, i % columns);
        topLayout_->addWidget(grid);

        auto *spread = planCard(top_);
        spread->setObjectName(QStringLiteral("tierDistribution"));
        auto *spreadLayout = new QHBoxLayout(spread);
        spreadLayout->setContentsMargins(16, 12, 16, 12);
        const QList<QPair<QString, int>> counts{{tierLabel(QStringLiteral("basic")), stats.basicCount},
                                                {tierLabel(QStringLiteral("pro")), stats.proCount},
                                                {tierLabel(QStringLiteral("premium")), stats.premiumCount},
                                                {statusLabel(QStringLiteral("suspended")), stats.suspended}};
        for (const auto &[label, count] : counts) {
            // The cell is rich text, so the label is escaped to keep its characters from being
            // read as markup. Passing both values in one arg() call also keeps a percent sign in
            // the first from being taken as a placeholder for the second.
            auto *cell = new QLabel(QStringLiteral("<div align='center'><b style='font-size:18px'>%1</b><br>%2</div>")
                                        .arg(planCount(count), label.toHtmlEscaped()),
                                    spread);
            cell->setAlignment(Qt::AlignCenter);
            spreadLayout->addWidget(cell, 1);
        }
        topLayout_->addWidget(spread);
    }
    if (!state.pendingInvoices.isEmpty()) {
        topLayout_->addWidget(d::sectionTitle(QStringLiteral("pendingTitle"), QChar(0xEF63),
                                              d::t("pending_title", {{QStringLiteral("count"), int(state.pendingInvoices.size())}}), top_));
        for (const auto &invoice : state.pendingInvoices) {
            auto *card = pendingInvoiceCard(invoice, state.isSubmitting, top_);
            const QString id = invoice.id;
            // The buttons are found by object name, so pendingInvoiceCard() has to keep
            // confirmInvoice and rejectInvoice. The handler holds its own copy of the invoice, as
            // the state it came from may be replaced before the click.
            connect(card->findChild<QPushButton *>(QStringLiteral("confirmInvoice")), &QPushButton::clicked, this,
                    [this, invoice] { confirm(invoice); });
            connect(card->findChild<QPushButton *>(QStringLiteral("rejectInvoice")), &QPushButton::clicked, this,
                    [this, id] { reject(id); });
            topLayout_->addWidget(card);
        }
    }

}

// The marked chip is chosen while a row is built, so a change to either filter builds both rows
// again.
void DashboardView::rebuildChips(const AdminSubscriptionDashboardState &state) {
    namespace d = dashboard_page_detail;
    clearLayout(chipsLayout_);
    chipsLayout_->addWidget(chipRow(QStringLiteral("statusChips"),
                                    {{QString(), d::t("all")},
                                     {QStringLiteral("active"), statusLabel(QStringLiteral("active"))},
                                     {QStringLiteral("past_due"), statusLabel(QStringLiteral("past_due"))},
                                     {QStringLiteral("expired"), statusLabel(QStringLiteral("expired"))},
                                     {QStringLiteral("suspended"), statusLabel(QStringLiteral("suspended"))}},
                                    state.statusFilter.value_or(QString()), false));
    chipsLayout_->addWidget(chipRow(QStringLiteral("tierChips"),
                                    {{QString(), d::t("all_tiers")},
                                     {QStringLiteral("basic"), tierLabel(QStringLiteral("basic"))},
                                     {QStringLiteral("pro"), tierLabel(QStringLiteral("pro"))},
                                     {QStringLiteral("premium"), tierLabel(QStringLiteral("premium"))}},
                                    state.tierFilter.value_or(QString()), true));
}

void DashboardView::rebuildRows(const AdminSubscriptionDashboardState &state, const AdminSubscriptionDashboardState *last) {
    rowsLoader_->setVisible(state.isLoading);
    emptyRows_->setVisible(!state.isLoading && state.rows.isEmpty());
    moreRow_->setVisible(state.isLoadingMore);
    // During a load the list counts as empty: the old cards go and the loader takes their place,
    // while the "no match" text waits until loading is over.
    const qsizetype count = state.isLoading ? 0 : state.rows.size();
    // A page that joins the list adds its rows; the cards already built stay as they are.
    const bool extends = last && cardCount_ > 0 && last->rows.size() >= cardCount_ && cardCount_ <= count &&
                         std::equal(last->rows.begin(), last->rows.begin() + cardCount_, state.rows.begin());
    // Holds when the rows already on cards are unchanged at the front of the new list. With 20
    // cards and 40 rows whose first 20 are equal, 20 are appended. When just isLoadingMore
    // changed, 0 are appended and the cards stay. After a reload cardCount_ is 0, so everything is
    // set anew.
    if (extends) {
        scroll_->appendRows(int(count - cardCount_));
    } else {
        // The builder is kept by the list and called later, as rows come into view, so it watches
        // the view through a QPointer instead of relying on this.
        const QPointer<DashboardView> self(this);
        scroll_->setRows(int(count), [self](int i, QWidget *parent) -> QWidget * {
            // A late call may come when the view is gone or the current rows are fewer than the
            // index; it then yields no card.
            if (!self || !self->rendered_ || i >= self->rendered_->rows.size()) return nullptr;
            // Reads the row from the current copy, not from the state that was passed in. That way
            // the same builder also serves rows appended by later pages.
            const auto &row = self->rendered_->rows.at(i);
            auto *card = subscriptionRowCard(row, parent);
            // Id and name are copied for the click handler, because row refers into rendered_,
            // which the next render replaces.
            const QString storeId = row.storeId;
            const QString storeName = row.name;
            connect(card, &ClickableCard::clicked, self, [self, storeId, storeName] {
                if (self) self->openDetail(storeId, storeName);
            });
            return card;
        });
    }
    // Remembers how many rows the list was given, the length of the prefix the next call compares.
    cardCount_ = count;
}

void DashboardView::openEditor() {
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    navigator->push(PageRoute{{QStringLiteral("/subscriptions-admin/plans"), {}},
                              [](QWidget *parent) { return new AdminPlanEditorPage(parent); }});
}

void DashboardView::openBroadcast() {
    // The sheet gets the same cubit as the view, so a broadcast works on the state this dashboard
    // listens to.
    ModalSheet::show(this, new BroadcastSheet(cubit_), {.showDragHandle = true});
}

void DashboardView::openDetail(const QString &storeId, const QString &storeName) {
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    auto *page = navigator->push(PageRoute{{QStringLiteral("/subscriptions-admin/detail"), {}},
                                           [storeId, storeName](QWidget *parent) {
                                               return new AdminSubscriptionDetailPage(storeId, storeName, parent);
                                           }});
    if (!page) return;
    // Loads the dashboard again once the detail page is gone, as actions there can change the
    // figures and the list. The handler shares ownership of the cubit, and the check skips a cubit
    // that the dashboard page has closed meanwhile.
    connect(page, &QObject::destroyed, this, [cubit = cubit_] {
        if (!cubit->isClosed()) detached(cubit->load(), dashboard_page_detail::kDashboardLog);
    });
}

void DashboardView::confirm(const AdminPendingInvoice &invoice) {
    // The lambda captures nothing and takes everything by value: parameters are copied into the
    // coroutine's frame, while captures would vanish with the lambda when confirm() returns at the
    // first suspension. The view is held weakly and the cubit by shared ownership, so after each
    // wait the view has to be checked again before use.
    auto run = [](QPointer<DashboardView> self, std::shared_ptr<AdminSubscriptionDashboardCubit> cubit, QString id,
                  double amount, QString store) -> QCoro::Task<> {
        // Confirming books the payment and a period of the plan: it asks first, naming what the
        // server will store.
        auto quoting = cubit->quoteInvoice(id);
        const std::optional<InvoiceBooking> booking = co_await std::move(quoting);
        // Without a quote nothing is asked or booked; the cubit has put the reason in error, which
        // render() shows.
        if (!booking || !self) co_return;
        QPointer<ModalSheet> question =
            askBeforeAction(self, {.title = dashboard_page_detail::t("confirm_title"),
                                   .message = dashboard_page_detail::confirmQuestion(*booking, amount, store),
                                   .confirmText = i18n(QStringLiteral("subscription_admin.invoice.confirm"))});
        if (!question) co_return;
        auto answering = question->result();
        // A sheet that ends without an answer converts to false, so dismissing it counts as a no.
        const bool confirmed = (co_await std::move(answering)).toBool();
        if (!confirmed || !self) co_return;
        // Hands over the very quote the question was worded from, tying the booking to what the
        // administrator agreed to.
        const bool done = co_await cubit->confirmInvoice(id, booking);
        // Success is reported here, and a suspended store gets its own wording because the payment
        // does not lift the suspension. A failure comes through the state's error instead.
        if (done && self) showSnack(self, dashboard_page_detail::t(booking->suspended ? "confirmed_suspended" : "confirmed"));
    };
    detached(run(QPointer<DashboardView>(this), cubit_, invoice.id, invoice.amount, invoice.storeName),
             dashboard_page_detail::kDashboardLog);
}

void DashboardView::reject(const QString &invoiceId) {
    // Takes its arguments by value for the same reason as the coroutine in confirm(): they must
    // outlive this call.
    auto run = [](QPointer<DashboardView> self, std::shared_ptr<AdminSubscriptionDashboardCubit> cubit, QString id) -> QCoro::Task<> {
        auto asking = askRejectReason(QPointer<QWidget>(self.data()));
        const std::optional<QString> reason = co_await std::move(asking);
        // No reason means the question was abandoned, and the invoice is left as it is.
        if (!reason || !self) co_return;
        const bool done = co_await cubit->rejectInvoice(id, *reason);
        if (done && self) showSnack(self, dashboard_page_detail::t("rejected"));
    };
    detached(run(QPointer<DashboardView>(this), cubit_, invoiceId), dashboard_page_detail::kDashboardLog);
}

AdminSubscriptionDashboardPage::AdminSubscriptionDashboardPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AdminSubscriptionDashboardPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a repository the page shows an error and stops here: cubit_ stays empty and view()
    // returns null, which callers have to expect.
    if (!sl.isRegistered<AdminSubscriptionRepository>()) {
        qWarning().noquote() << dashboard_page_detail::kDashboardLog << "no plan repository registered";
        layout->addWidget(new ErrorView([] { return i18n(QStringLiteral("common.error_occurred")); }, {}, this));
        return;
    }
    cubit_ = std::make_shared<AdminSubscriptionDashboardCubit>(sl.get<AdminSubscriptionRepository>());
    view_ = new DashboardView(cubit_, this);
    layout->addWidget(view_);
    // Started after the view is listening, so the view sees the states of the first load from the
    // beginning.
    detached(cubit_->load(), dashboard_page_detail::kDashboardLog);
}

AdminSubscriptionDashboardPage::~AdminSubscriptionDashboardPage() {
    // Coroutines and handlers may still share the cubit after the page is gone, so it is closed
    // explicitly and not left to its last owner. The view, a child widget, is destroyed after this
    // body, when the cubit is already closed.
    if (cubit_) cubit_->close();
}

} // namespace subscription

#include "moc_admin_subscription_dashboard_page.cpp"
