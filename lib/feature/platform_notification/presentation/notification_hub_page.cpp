/*
 * Shows notification templates and sent broadcasts in two tabs, under a floating button whose
 * action follows the tab. Each tab has a cubit that loads its data, and a listener turns the
 * cubit's states into the modes of a NotificationHubList: spinner, error, empty note or cards.
 * Template cards are all built at once, history cards row by row under one shared sheet. Templates
 * load with the page, the history when its tab is first opened. Editor and detail pages get the
 * tab's own cubit, and a coroutine that needs the page after a wait checks first that it still
 * exists.
 */
#include "feature/platform_notification/presentation/notification_hub_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/one_line_label.h"
#include "feature/platform_notification/domain/platform_notification_repository.h"
#include "feature/platform_notification/presentation/compose_send_page.h"
#include "feature/platform_notification/presentation/history_cubit.h"
#include "feature/platform_notification/presentation/history_detail_page.h"
#include "shared/lazy_card_list.h"
#include "feature/platform_notification/presentation/notification_display.h"
#include "feature/platform_notification/presentation/template_cubit.h"
#include "feature/platform_notification/presentation/template_editor_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform_notification {

namespace notification_hub_detail {

constexpr const char *kLog = "[NotificationHubPage]";
// Widest a card grows in either tab; both list constructors apply it, so the two tabs line up.
constexpr int kMaxWidth = 860;
constexpr QChar kAdd{0xE145};
constexpr QChar kSend{0xE163};
constexpr QChar kLayers{0xE53B};
constexpr QChar kHistory{0xE889};
constexpr QChar kDelete{0xE872};
constexpr QChar kError{0xE000};
const QColor kAmber(0xFFB300);

QLabel *text(const QString &value, const QString &style, QWidget *parent) {
    auto *label = new QLabel(value, parent);
    // The fixed rules are glued onto the caller's, so `style` has to be empty or end in a
    // semicolon.
    label->setStyleSheet(style + QStringLiteral("background:transparent;border:none;"));
    return label;
}

TapFrame *card(const QString &name, std::function<void()> onTap, QWidget *parent = nullptr) {
    auto *frame = new TapFrame(std::move(onTap), parent);
    frame->setObjectName(name);
    // The name in the selector matters: labels are QFrames too, and a bare QFrame rule would draw
    // the border around every text in the card.
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background:palette(base);border:1px solid #E6E6E6;border-radius:12px;}").arg(name));
    return frame;
}

// The card is made without a parent; showCards() gives it one and with that takes ownership.
QWidget *templateCard(const NotificationTemplate &item, std::function<void()> onOpen, std::function<void()> onDelete) {
    auto *frame = card(QStringLiteral("templateCard"), std::move(onOpen));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 8, 12);
    row->setSpacing(12);
    // A missing address and an empty one are treated alike and go straight to the category box.
    if (item.imageUrl && !item.imageUrl->isEmpty()) {
        // A picture that fails to load gives way to the category box.
        auto *picture = new AppNetworkImage(*item.imageUrl,
                                            {.width = 56, .height = 56, .fit = ImageFit::cover,
                                             .errorWidget = categoryBox(item.category, 56, 8, nullptr)},
                                            frame);
        picture->setObjectName(QStringLiteral("templatePicture"));
        picture->setFixedSize(56, 56);
        row->addWidget(picture, 0, Qt::AlignVCenter);
    } else {
        row->addWidget(categoryBox(item.category, 56, 8, frame), 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(categoryPill(item.category, frame));
    if (!item.isActive) {
        auto *inactive = text(QStringLiteral("• inactive"), QStringLiteral("color:#9E9E9E;font-size:11px;"), frame);
        inactive->setObjectName(QStringLiteral("templateInactive"));
        top->addWidget(inactive);
    }
    top->addStretch(1);
    texts->addLayout(top);
    texts->addSpacing(4);
    auto *name = new OneLineLabel(item.name, frame);
    name->setObjectName(QStringLiteral("templateName"));
    name->setStyleSheet(QStringLiteral("font-weight:700;font-size:14px;background:transparent;border:none;"));
    texts->addWidget(name);
    texts->addSpacing(4);
    auto *title = new OneLineLabel(item.title.primary(), frame);
    title->setObjectName(QStringLiteral("templateTitle"));
    title->setStyleSheet(QStringLiteral("color:#757575;font-size:12.5px;background:transparent;border:none;"));
    texts->addWidget(title);
    row->addLayout(texts, 1);
    auto *remove = new QToolButton(frame);
    remove->setObjectName(QStringLiteral("templateDelete"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setIcon(materialGlyphOutlineIcon(kDelete, QColor(0xEF5350), 22));
    remove->setIconSize(QSize(22, 22));
    remove->setAutoRaise(true);
    // The tool button accepts its own mouse events, so a click on it does not reach the frame and
    // open the editor as well.
    QObject::connect(remove, &QToolButton::clicked, frame, [onDelete = std::move(onDelete)] {
        if (onDelete) onDelete();
    });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return frame;
}

// The page's own holders over the locator's repository; none when it is not registered.
std::shared_ptr<PlatformNotificationRepository> repository() { return sl.maybeGet<PlatformNotificationRepository>(); }

// The history's one sheet, parsed once for its list: a sheet per card cost every card five parses
// and a restyle of each of its labels. Names and properties on the card pick the rules.
const QString &historyCardSheet() {
    // Runs on the first call only; later calls return the same string, so the reference stays
    // valid for the whole run.
    static const QString sheet = [] {
        QString rules = QStringLiteral(
            "QFrame#historyCard{background:palette(base);border:1px solid #E6E6E6;border-radius:12px;}"
            "QLabel#historyBadge{border-radius:20px;border:none;}"
            "QLabel#historyTitle{font-size:14px;font-weight:600;background:transparent;border:none;}"
            "QLabel#historySubtitle{color:#757575;font-size:12.5px;background:transparent;border:none;}");
        // The selector compares with the wire value that historyCard() puts into the "category"
        // property, so both sides have to go through wireValue().
        for (const PlatformNotificationCategory category : values<PlatformNotificationCategory>())
            rules += QStringLiteral("QLabel#historyBadge[category=\"%1\"]{background:%2;}")
                         .arg(wireValue(category), tintCss(PlatformNotificationCategoryX::color(category), 0.12));
        return rules + statusBadgeRules(10.5, 12);
    }();
    return sheet;
}

} // namespace notification_hub_detail

namespace nhd = notification_hub_detail;

// Joins the target label, the estimate, the count sent and one time, for example "≈1200 · sent
// 1180 · Dec 18, 4:05 PM" after the label. The count is left out below 1 and the time when none is
// set.
QString historySubtitle(const PlatformNotification &n) {
    QString out = PlatformNotificationTargetX::labelEn(n.targetType) + QStringLiteral(" · ≈") + QString::number(n.estimatedAudience);
    if (n.totalRecipients >= 1) out += QStringLiteral(" · sent ") + QString::number(n.totalRecipients);
    // The first time present wins: sent, then scheduled, then created. A broadcast created on Dec
    // 18 for Dec 20 shows Dec 20 until it has a sent time.
    const std::optional<QDateTime> when = n.sentAt ? n.sentAt : n.scheduleAt ? n.scheduleAt : n.createdAt;
    if (when) out += QStringLiteral(" · ") + shortDateTime(*when);
    return out;
}

// The sheet sits on the scrolling list and reaches the cards through their parents. A card from
// historyCard() placed elsewhere has no colours or border unless that place carries the sheet too.
NotificationHubList *makeHistoryList(QWidget *parent) {
    auto *list = new NotificationHubList(kHistoryCardHeight, parent);
    list->lazyList()->setStyleSheet(nhd::historyCardSheet());
    return list;
}

QWidget *historyCard(const PlatformNotification &item, std::function<void()> onTap, QWidget *parent) {
    auto *frame = new TapFrame(std::move(onTap), parent);
    frame->setObjectName(QStringLiteral("historyCard"));
    // Has to equal the row height makeHistoryList() hands to the list, which places rows by that
    // number and not by asking the card.
    frame->setFixedHeight(kHistoryCardHeight);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);
    const QColor color = PlatformNotificationCategoryX::color(item.category);
    auto *badge = new QLabel(frame);
    badge->setObjectName(QStringLiteral("historyBadge"));
    // Set before the card is first polished, so the tint rule for the category matches straight
    // away.
    badge->setProperty("category", wireValue(item.category));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialGlyphIcon(PlatformNotificationCategoryX::icon(item.category), color, 20).pixmap(20, 20));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new OneLineLabel(item.title.primary(), frame);
    title->setObjectName(QStringLiteral("historyTitle"));
    texts->addWidget(title);
    auto *subtitle = new OneLineLabel(historySubtitle(item), frame);
    subtitle->setObjectName(QStringLiteral("historySubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(statusLabel(item.status, frame), 0, Qt::AlignVCenter);
    return frame;
}

// ---- One tab's body

NotificationHubList::NotificationHubList(QWidget *parent) : QWidget(parent) {
    // This variant keeps every card as a widget in a column and does not set lazy_; it is filled
    // through showCards().
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hubListScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *centred = new QHBoxLayout(body);
    centred->setContentsMargins(16, 16, 16, 88);  // room under the last card for the action button
    content_ = new QWidget(body);
    // On a page wider than this the row layout leaves the spare width on both sides, which centres
    // the column.
    content_->setMaximumWidth(nhd::kMaxWidth);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    centred->addWidget(content_);
    scroll->setWidget(body);
    setUp(scroll);
}

// Variant for long lists: rows are filled in through showRows() and need one fixed height.
// Spacing, margins and widest row repeat the numbers of the other constructor so that both tabs
// look the same.
NotificationHubList::NotificationHubList(int rowHeight, QWidget *parent) : QWidget(parent) {
    lazy_ = new LazyCardList(rowHeight, 10);
    lazy_->setObjectName(QStringLiteral("hubListScroll"));
    lazy_->setRowMargins(QMargins(16, 16, 16, 88));  // room under the last card for the action button
    lazy_->setMaxRowWidth(nhd::kMaxWidth);
    setUp(lazy_);
}

// Shared end of both constructors. The stack holds two pages: panel_ for spinner, error and empty
// note, and refresher_ around the scrolling cards. The show functions fill one of them and bring
// it to the front.
void NotificationHubList::setUp(QAbstractScrollArea *scroll) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    panel_ = new QWidget(stack_);
    // Installs itself as the panel's layout, which is why the pointer is not kept; later code
    // reaches it through panel_->layout().
    new QVBoxLayout(panel_);
    stack_->addWidget(panel_);
    // Both constructors make the scroll area without a parent, so it gets its owner here.
    scroll->setParent(stack_);
    controller_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(controller_, scroll, EasyRefresher::Options{.enableRefresh = true, .hasMore = false}, stack_);
    stack_->addWidget(refresher_);
    // The tab starts on the spinner, and a state of `initial` with no entries leaves it there.
    showLoading();
}

// Runs while the controller, a child of this widget, still exists. A reload that ends later finds
// it disposed or gone and reports nothing.
NotificationHubList::~NotificationHubList() { controller_->dispose(); }

void NotificationHubList::setReload(std::function<QCoro::Task<>()> reload) {
    // The guarded pointer is captured instead of the list, because a reload can still be running
    // when the tab is destroyed.
    const QPointer<EasyRefreshController> controller(controller_);
    refresher_->setOnRefresh([controller, reload = std::move(reload)] {
        if (!reload) return;
        // The coroutine takes the pointer and the task as parameters because parameters are moved
        // into its frame. Captures would live in the lambda object, which is gone once this
        // statement ends, while the coroutine is still waiting.
        detached(
            [](QPointer<EasyRefreshController> reported, QCoro::Task<> running) -> QCoro::Task<> {
                co_await std::move(running);
                if (reported && !reported->isDisposed()) reported->refreshEnded(false, false);
            }(controller, reload()),
            nhd::kLog);
    });
}

// Empties the panel before each new content. takeAt() only detaches an item, so the item is
// deleted here and its widget separately.
void NotificationHubList::clearPanel() {
    auto *layout = panel_->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion is deferred because the call can come from inside the Retry button's own
            // click: retrying starts a load, whose loading state leads to showLoading() and back
            // here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void NotificationHubList::showLoading() {
    // Repeated loading states keep the running spinner instead of restarting it. The test for an
    // empty layout lets the first call from setUp() through, whatever mode_ holds by then.
    if (mode_ == Mode::loading && stack_->currentWidget() == panel_ && !panel_->layout()->isEmpty()) return;
    clearPanel();
    mode_ = Mode::loading;
    panel_->layout()->addWidget(new BusySpinner(36, nhd::kAmber, panel_));
    panel_->layout()->setAlignment(Qt::AlignCenter);
    stack_->setCurrentWidget(panel_);
}

void NotificationHubList::showError(const QString &message, std::function<void()> retry) {
    clearPanel();
    mode_ = Mode::error;
    auto *box = new QWidget(panel_);
    box->setObjectName(QStringLiteral("hubError"));
    auto *column = new QVBoxLayout(box);
    column->setSpacing(12);
    auto *icon = new QLabel(box);
    icon->setPixmap(materialGlyphIcon(nhd::kError, QColor(0xE53935), 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    // The listeners pass an empty text when a failure carries no error, and the general sentence
    // stands in for it.
    auto *label = nhd::text(message.isEmpty() ? QStringLiteral("Something went wrong") : message, QString(), box);
    label->setObjectName(QStringLiteral("hubErrorText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    auto *button = new QPushButton(QStringLiteral("Retry"), box);
    button->setObjectName(QStringLiteral("hubRetry"));
    button->setProperty("variant", QStringLiteral("filled"));
    // The connection owns the retry function, so it lives as long as the button and goes with the
    // panel's content.
    QObject::connect(button, &QPushButton::clicked, box, [retry = std::move(retry)] {
        if (retry) retry();
    });
    column->addWidget(button, 0, Qt::AlignCenter);
    panel_->layout()->addWidget(box);
    panel_->layout()->setAlignment(Qt::AlignCenter);
    stack_->setCurrentWidget(panel_);
}

void NotificationHubList::showEmpty(QChar glyph, const QString &message, bool outlined) {
    clearPanel();
    mode_ = Mode::empty;
    auto *box = new QWidget(panel_);
    box->setObjectName(QStringLiteral("hubEmpty"));
    auto *column = new QVBoxLayout(box);
    column->setSpacing(12);
    auto *icon = new QLabel(box);
    const QIcon mark = outlined ? materialGlyphOutlineIcon(glyph, QColor(0xBDBDBD), 56) : materialGlyphIcon(glyph, QColor(0xBDBDBD), 56);
    icon->setPixmap(mark.pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *label = nhd::text(message, QStringLiteral("color:#757575;"), box);
    label->setObjectName(QStringLiteral("hubEmptyText"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    panel_->layout()->addWidget(box);
    panel_->layout()->setAlignment(Qt::AlignCenter);
    stack_->setCurrentWidget(panel_);
}

// Only for a list made with a row height, as lazy_ is used unchecked. The builder is kept by the
// list and called later, so whatever it captures has to outlive this call.
void NotificationHubList::showRows(int count, RowBuilder build) {
    clearPanel();
    mode_ = Mode::list;
    stack_->setCurrentWidget(refresher_);
    lazy_->setRows(count, std::move(build));
}

// For the lazy variant this holds just the rows built so far, in row order. An index here is
// therefore not a row number: with rows 4 to 14 built, the first entry is row 4.
QList<QWidget *> NotificationHubList::cards() const {
    if (!lazy_) return cards_;
    QList<QWidget *> built;
    for (int row = 0; row < lazy_->rowCount(); ++row)
        if (QWidget *card = lazy_->rowWidget(row)) built << card;
    return built;
}

// Replaces all cards and takes ownership of the new ones by making content_ their parent. Only for
// the list without a row height.
void NotificationHubList::showCards(QList<QWidget *> cards) {
    Q_ASSERT(!lazy_);
    clearPanel();
    mode_ = Mode::list;
    auto *column = static_cast<QVBoxLayout *>(content_->layout());
    // The column holds the old cards and the stretch after them; the stretch has no widget, so
    // only its item is deleted.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deferred, since a card may still be handling the click that led to this new set.
            widget->deleteLater();
        }
        delete item;
    }
    cards_ = std::move(cards);
    for (QWidget *card : cards_) {
        card->setParent(content_);
        column->addWidget(card);
    }
    // Takes the free height, so a few cards stay at the top instead of spreading over the page.
    column->addStretch(1);
    stack_->setCurrentWidget(refresher_);
}

// Read back from the label by its object name, so the name here and the one in showError() have to
// change together. Empty in every other mode.
QString NotificationHubList::errorText() const {
    if (mode_ != Mode::error) return {};
    auto *label = panel_->findChild<QLabel *>(QStringLiteral("hubErrorText"));
    return label ? label->text() : QString();
}

QString NotificationHubList::emptyText() const {
    if (mode_ != Mode::empty) return {};
    auto *label = panel_->findChild<QLabel *>(QStringLiteral("hubEmptyText"));
    return label ? label->text() : QString();
}

// Null outside the error mode, as the button exists only in the panel that showError() builds.
QPushButton *NotificationHubList::retryButton() const {
    return mode_ == Mode::error ? panel_->findChild<QPushButton *>(QStringLiteral("hubRetry")) : nullptr;
}

// ---- The page

NotificationHubPage::NotificationHubPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NotificationHubPage"));
    auto repository = nhd::repository();
    // Without a repository the page is just the notice: no cubits, tabs or button are made. That
    // is why the destructor, placeFab(), openEditor() and confirmDelete() test their members for
    // null.
    if (!repository) {
        showMissingService(this, QStringLiteral("Platform notifications"), nhd::kLog);
        return;
    }
    // Shared because callbacks and the editor page hold it as well and may outlast this page.
    templates_ = std::make_shared<TemplateCubit>(repository);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("hubTabs"));
    tabs_->addTab(QStringLiteral("Templates"));
    tabs_->addTab(QStringLiteral("History"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    page->addWidget(new CustomAppBar(QStringLiteral("Platform Notifications"), {}, tabs_, this));

    bodies_ = new QStackedWidget(this);
    templatesList_ = new NotificationHubList(bodies_);
    templatesList_->setObjectName(QStringLiteral("templatesTab"));
    bodies_->addWidget(templatesList_);
    historyList_ = makeHistoryList(bodies_);
    historyList_->setObjectName(QStringLiteral("historyTab"));
    bodies_->addWidget(historyList_);
    page->addWidget(bodies_, 1);

    fab_ = new QPushButton(this);
    fab_->setObjectName(QStringLiteral("hubActionButton"));
    fab_->setProperty("variant", QStringLiteral("fab"));
    fab_->setStyleSheet(QStringLiteral("QPushButton#hubActionButton{background:#FFB300;color:#212121;border:none;border-radius:16px;"
                                       "padding:0 20px;min-height:52px;font-weight:600;}"));
    fab_->setCursor(Qt::PointingHandCursor);
    const QPointer<NotificationHubPage> self(this);
    // The action is chosen at the time of the click from the current tab, so the one connection
    // serves both tabs.
    connect(fab_, &QPushButton::clicked, this, [self] {
        if (!self) return;
        if (self->tabs_->currentIndex() == templatesTab) detached(self->openEditor(std::nullopt), nhd::kLog);
        else detached(self->openCompose(), nhd::kLog);
    });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { selectTab(index); });

    // The reload and retry functions hold the cubit itself and so need nothing from the page.
    auto cubit = templates_;
    templatesList_->setReload([cubit] { return cubit->load(); });
    // The order of the tests matters. Loading and failure take over the tab only while there are
    // no templates; once cards are shown, only a success replaces them.
    templates_->listen(this, [this](const TemplateState &, const TemplateState &state) {
        if (state.status == ViewStatus::loading && state.templates.isEmpty()) return templatesList_->showLoading();
        if (state.status == ViewStatus::failure && state.templates.isEmpty()) {
            auto retry = templates_;
            return templatesList_->showError(state.error.value_or(QString()), [retry] { detached(retry->load(), nhd::kLog); });
        }
        if (state.templates.isEmpty()) {
            // In the initial state nothing has been loaded yet, so the spinner stays and the tab
            // does not claim to be empty.
            if (state.status != ViewStatus::initial) templatesList_->showEmpty(nhd::kLayers, QStringLiteral("No templates yet"), true);
            return;
        }
        // A reload or a failed delete with entries present keeps the cards as they are.
        if (state.status != ViewStatus::success && templatesList_->mode() == NotificationHubList::Mode::list) return;
        QList<QWidget *> cards;
        const QPointer<NotificationHubPage> page(this);
        // Each handler copies its template, because the list in the state may be replaced long
        // before the card is clicked.
        for (const NotificationTemplate &item : state.templates) {
            cards << nhd::templateCard(
                item, [page, item] { if (page) detached(page->openEditor(item), nhd::kLog); },
                [page, item] { if (page) detached(page->confirmDelete(item), nhd::kLog); });
        }
        templatesList_->showCards(cards);
    });
    // Called by hand: the tab bar selected its first tab when it was added, before currentChanged
    // was connected. This gives the button its icon and text.
    selectTab(templatesTab);
    // Started after listen(), so the states of this first load reach the list.
    detached(templates_->load(), nhd::kLog);
}

// Closing is explicit because other holders can keep a cubit alive after the page is gone;
// openCompose() and confirmDelete() test isClosed() for this. history_ is null if its tab was
// never opened.
NotificationHubPage::~NotificationHubPage() {
    if (templates_) templates_->close();
    if (history_) history_->close();
}

void NotificationHubPage::selectTab(int index) {
    bodies_->setCurrentIndex(index);
    if (index == templatesTab) {
        fab_->setIcon(materialGlyphIcon(nhd::kAdd, QColor(0x212121), 20));
        fab_->setText(QStringLiteral("New template"));
    } else {
        fab_->setIcon(materialGlyphIcon(nhd::kSend, QColor(0x212121), 20));
        fab_->setText(QStringLiteral("Send"));
        // Runs on each switch to the history but has an effect only the first time; coming back
        // does not load again.
        ensureHistory();
    }
    // The two labels differ in width, so the button has to be measured and placed again.
    placeFab();
}

// Creates the history's cubit, listener and first load together, once. Doing it on demand spares
// the request for a user who stays with the templates.
void NotificationHubPage::ensureHistory() {
    if (history_) return;
    history_ = std::make_shared<HistoryCubit>(nhd::repository());
    auto cubit = history_;
    historyList_->setReload([cubit] { return cubit->load(); });
    // Same order of tests as for the templates: entries already shown survive a reload or a
    // failure, and the initial state leaves the spinner.
    history_->listen(this, [this](const HistoryState &, const HistoryState &state) {
        if (state.status == ViewStatus::loading && state.items.isEmpty()) return historyList_->showLoading();
        if (state.status == ViewStatus::failure && state.items.isEmpty()) {
            auto retry = history_;
            return historyList_->showError(state.error.value_or(QString()), [retry] { detached(retry->load(), nhd::kLog); });
        }
        if (state.items.isEmpty()) {
            if (state.status != ViewStatus::initial) historyList_->showEmpty(nhd::kHistory, QStringLiteral("No notifications sent yet"));
            return;
        }
        if (state.status != ViewStatus::success && historyList_->mode() == NotificationHubList::Mode::list) return;
        // Cards are built as they scroll into view, each from the list as it was loaded.
        const QPointer<NotificationHubPage> page(this);
        // Rows are built long after this call, when the state may hold another list. The shared
        // copy keeps the one the row count was taken from, so at(row) stays in range. Copying a
        // QList is cheap, as the data is shared until one side changes.
        auto items = std::make_shared<const QList<PlatformNotification>>(state.items);
        historyList_->showRows(int(items->size()), [page, items](int row, QWidget *parent) {
            const PlatformNotification &item = items->at(row);
            // The tap handler copies the entry, so a tap opens the broadcast as the card shows it.
            return historyCard(item, [page, item] { if (page) page->openDetail(item); }, parent);
        });
    });
    // As with the templates, loading starts only after the listener is in place.
    detached(history_->load(), nhd::kLog);
}

// The button floats over the lists outside any layout, so it is placed by hand 20 from the right
// and bottom edges. On a page of 400 by 700 a button of 150 by 52 goes to 230, 628. At that height
// it covers the lowest 72, which the bottom margin of 88 in the lists clears.
void NotificationHubPage::placeFab() {
    if (!fab_) return;
    // Comes before the move, which needs the size for the current text.
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 20, height() - fab_->height() - 20);
    fab_->raise();
}

void NotificationHubPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeFab();
}

// No value means a new template, a value means editing that one. Nothing after the wait uses the
// page, so no guard is needed here. The argument is taken by value, as the coroutine outlives the
// caller's object.
QCoro::Task<> NotificationHubPage::openEditor(std::optional<NotificationTemplate> edited) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !templates_) co_return;
    auto cubit = templates_;
    RouteSettings settings;
    settings.name = QStringLiteral("/platform-notifications/template");
    QPointer<QWidget> pushed = navigator->push(
        {settings, [cubit, edited](QWidget *parent) { return new TemplateEditorPage(cubit, edited, parent); }});
    // A save has already reloaded the list through the shared holder.
    if (pushed) co_await awaitSignal(pushed.data(), &QObject::destroyed, std::chrono::milliseconds(-1));
}

// Opens the compose page and, once it is gone, reloads the history if something was sent from it.
QCoro::Task<> NotificationHubPage::openCompose() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    const QPointer<NotificationHubPage> self(this);
    RouteSettings settings;
    settings.name = QStringLiteral("/platform-notifications/compose");
    // Shared between the page's signal handler and this coroutine: the page sets it while open,
    // and it has to be readable after the page is destroyed.
    auto sent = std::make_shared<bool>(false);
    QPointer<QWidget> pushed = navigator->push({settings, [sent](QWidget *parent) {
        auto *page = new ComposeSendPage(parent);
        QObject::connect(page, &ComposeSendPage::sent, page, [sent] { *sent = true; });
        return page;
    }});
    // Waiting for the destruction covers every way of leaving the page, whether or not anything
    // was sent.
    if (pushed) co_await awaitSignal(pushed.data(), &QObject::destroyed, std::chrono::milliseconds(-1));
    // The hub itself may have been destroyed during the wait, so self is tested before any member.
    // Without a history there is nothing to refresh, because ensureHistory() loads it when it is
    // first needed.
    if (!self || !*sent || !self->history_ || self->history_->isClosed()) co_return;
    co_await self->history_->load();
}

ModalSheet *NotificationHubPage::showDeleteDialog(QWidget *context, const QString &templateName) {
    return showConfirmDialog(
        context, ConfirmDialogOptions{
                     .objectName = QStringLiteral("deleteTemplateDialog"),
                     .title = [](QWidget *parent) {
                         auto *label = new QLabel(QStringLiteral("Delete template?"), parent);
                         label->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
                         return label;
                     },
                     .message = [templateName](QWidget *parent) {
                         auto *label = new QLabel(QLatin1Char('"') + templateName + QStringLiteral("\" will be removed."), parent);
                         label->setWordWrap(true);
                         return label;
                     },
                     .cancelText = QStringLiteral("Cancel"),
                     .confirmText = QStringLiteral("Delete"),
                     .cancelName = QStringLiteral("deleteTemplateCancel"),
                     .confirmName = QStringLiteral("deleteTemplateConfirm"),
                     .confirmColor = QColor(0xE53935),
                     .onConfirmColor = Qt::white,
                 });
}

// Asks first, then removes. The template is taken by value because the wait for the answer
// outlasts the card that was clicked.
QCoro::Task<> NotificationHubPage::confirmDelete(NotificationTemplate deleted) {
    if (!templates_) co_return;
    const QPointer<NotificationHubPage> self(this);
    // Held locally so that it stays valid during the wait even if the page goes away.
    auto cubit = templates_;
    QPointer<ModalSheet> sheet = showDeleteDialog(this, deleted.name);
    if (!sheet) co_return;
    const QVariant answer = co_await sheet->result();
    // Only a true of type bool deletes. An empty answer or one of another type counts as no, and
    // so does a page or cubit that ended in the meantime.
    if (!self || cubit->isClosed() || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    // Not awaited by the dialog: the list follows the holder.
    detached(cubit->remove(deleted.id), nhd::kLog);
}

// The detail page gets its own copy of the entry and the history's cubit, so it works on the same
// holder as the list. There is nothing to do when it closes, so this does not wait for it.
void NotificationHubPage::openDetail(const PlatformNotification &notification) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !history_) return;
    auto cubit = history_;
    RouteSettings settings;
    settings.name = QStringLiteral("/platform-notifications/detail");
    navigator->push({settings, [cubit, notification](QWidget *parent) { return new HistoryDetailPage(notification, cubit, parent); }});
}

} // namespace platform_notification
