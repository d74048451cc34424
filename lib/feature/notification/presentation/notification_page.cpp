/*
 * Builds the inbox screen and redraws it from the list cubit's state. `NotificationPage` creates
 * the cubit, offers it to the widgets below through `HolderScope`, builds the view and then starts
 * the first load. `NotificationView` sends taps, tab changes, refreshes and load-more requests to
 * the cubit as detached coroutines, and each state that comes back passes through `render`, then
 * `afterLoad`. `showMode` keeps one body widget at a time (skeleton, error, empty or tiles), and
 * `syncTiles` updates the tiles inside it. Coroutines can outlast the widgets, so they hold
 * guarded pointers, and closing the page closes the cubit.
 */
#include "feature/notification/presentation/notification_page.h"

#include "core/widgets/confirm_dialog.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/notification_pages.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/paged_list_steps.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/widgets/notification_list_states.h"
#include "feature/notification/presentation/widgets/notification_tabs_row.h"
#include "feature/notification/presentation/widgets/notification_tile.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace notification {

namespace {

constexpr int kToolbarHeight = 56;
constexpr const char *kLog = "[NotificationPage]";

// The text form of a data entry: a text as it is, any other value as its JSON text; absent and
// null give none.
std::optional<QString> dataText(const std::optional<JsonValue> &data, const char *key) {
    // An id may arrive as a number or as a text: 17 gives "17", and the text "A1" gives A1 without
    // quotes.
    if (!data || !(*data)->is_object() || !json::hasValue(data->get(), key)) return std::nullopt;
    const Json &value = (*data)->at(key);
    if (value.is_string()) return json::qstr(value.get<std::string>());
    return QString::fromUtf8(json::dump(value));
}

// The header's primary band.
class HeaderBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppColorScheme::light().primary);
    }
};

// The header's elevation: a soft shadow along the top of the content while it scrolls under.
class HeaderShadow final : public QWidget {
public:
    explicit HeaderShadow(QWidget *parent) : QWidget(parent) {
        // The shadow lies over the top of the list, so clicks there have to pass through to the
        // tiles beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient gradient(0, 0, 0, height());
        // Fades from an alpha of 46 out of 255, about 18 percent black, to fully clear at the
        // bottom edge.
        gradient.setColorAt(0, QColor(0, 0, 0, 46));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(rect(), gradient);
    }
};

QToolButton *headerButton(QWidget *parent, const char *name) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

ModalSheet *showMarkAllDialog(QWidget *context) {
    const AppColorScheme c = AppColorScheme::light();
    return showConfirmDialog(
        context, {.objectName = QStringLiteral("MarkAllReadDialog"),
                  .title = [](QWidget *parent) { return new QLabel(QStringLiteral("Mark all as read?"), parent); },
                  .message =
                      [](QWidget *parent) {
                          return new QLabel(
                              QStringLiteral("This will clear the unread badge for every notification."), parent);
                      },
                  .cancelText = QStringLiteral("Cancel"),
                  .confirmText = QStringLiteral("Mark all read"),
                  .cancelName = QStringLiteral("mark_all_cancel"),
                  .confirmName = QStringLiteral("mark_all_confirm"),
                  .confirmColor = c.primary,
                  .onConfirmColor = c.onPrimary});
}

} // namespace

NotificationLayout notificationLayoutFor(QSize windowSize) { return windowLayoutFor(windowSize.width(), windowSize.height()); }

// The switch names each layout without a default; the return after it answers for a value outside
// the enumerators.
int pageInsetOf(NotificationLayout layout) {
    switch (layout) {
    case NotificationLayout::mobile: return 12;
    case NotificationLayout::tabletPortrait: return 20;
    case NotificationLayout::tabletLandscape: return 28;
    case NotificationLayout::desktop: return 36;
    }
    return 12;
}

// --- NotificationView ---

NotificationView::NotificationView(std::shared_ptr<NotificationListCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("NotificationView"));
    controller_ = new EasyRefreshController(this);
    const AppColorScheme c = AppColorScheme::light();
    // Set before any content is built, because `listTopMargin` reads it and `applyLayout` compares
    // against it. The window's size decides, not this widget's own.
    layout_ = notificationLayoutFor(window() ? window()->size() : size());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header bar: back (when there is a page to go back to), title, mark-all.
    header_ = new HeaderBar(this);
    header_->setObjectName(QStringLiteral("notification_header"));
    header_->setFixedHeight(kToolbarHeight);
    auto *bar = new QHBoxLayout(header_);
    bar->setContentsMargins(4, 0, 0, 0);
    bar->setSpacing(0);
    back_ = headerButton(header_, "notification_back");
    back_->setFixedSize(48, 48);
    back_->setFont(materialGlyphFont(24));
    back_->setText(QString(QChar(0xE5C4)));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 24px; }"
                                        "QToolButton:hover { background-color: rgba(255,255,255,30); }")
                             .arg(c.onPrimary.name()));
    // Hidden until `showEvent`, when the view sits inside its page and `updateBackButton` can tell
    // whether there is anything to go back to.
    back_->hide();
    connect(back_, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) navigator->pop();
    });
    bar->addWidget(back_);
    bar->addSpacing(12);
    auto *title = new QLabel(i18n(QStringLiteral("notification")), header_);
    title->setObjectName(QStringLiteral("notification_title"));
    title->setFont(inboxFont(title->font(), 20, 600));
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.onPrimary.name()));
    bar->addWidget(title, 1);
    markAll_ = headerButton(header_, "notification_mark_all");
    markAll_->setText(QStringLiteral("Mark all read"));
    markAll_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    markAll_->setIcon(materialGlyphIcon(QChar(0xE877), c.onPrimary, 18));
    markAll_->setIconSize(QSize(18, 18));
    markAll_->setFont(inboxFont(markAll_->font(), 14, 700));
    markAll_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 20px;"
                                           " padding: 8px 12px; background: transparent; }"
                                           "QToolButton:hover { background-color: rgba(255,255,255,30); }")
                                .arg(c.onPrimary.name()));
    // Starts hidden; the first `render` shows it if there is something unread.
    markAll_->hide();
    connect(markAll_, &QToolButton::clicked, this, [this] { detached(confirmMarkAllRead(), kLog); });
    bar->addWidget(markAll_);
    bar->addSpacing(4);
    column->addWidget(header_);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("notification_body"));
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    // A tap only asks the cubit for the tab. The highlighted tab follows when the new state comes
    // back through `render`.
    tabs_ = new NotificationTabsRow(cubit_->state().tab, pageInset(),
                                    [this](NotificationTab tab) { detached(cubit_->setTab(tab), kLog); }, body);
    bodyColumn->addWidget(tabs_);

    list_ = new QScrollArea;
    list_->setObjectName(QStringLiteral("notification_list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(list_);
    content->setObjectName(QStringLiteral("notification_list_content"));
    listColumn_ = new QVBoxLayout(content);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(0);
    list_->setWidget(content);

    EasyRefresher::Options options;
    options.enableRefresh = true;
    // Load-more is off until `render` finds entries in the state.
    options.hasMore = false;
    refresher_ = new EasyRefresher(controller_, list_, options, body);
    refresher_->setObjectName(QStringLiteral("notification_refresher"));
    // The load can outlast this view, and the controller is deleted with it. The `QPointer` turns
    // null then, where a plain pointer would dangle.
    refresher_->setOnRefresh([this] { detached(refreshPagedList(QPointer(controller_), cubit_), kLog); });
    refresher_->setOnLoad([this] { detached(loadNextPage(QPointer(controller_), cubit_), kLog); });
    bodyColumn->addWidget(refresher_, 1);
    column->addWidget(body, 1);

    // A child of the body but in no layout, so that it can overlap the list. `updateElevation` has
    // to place it.
    shadow_ = new HeaderShadow(body);
    shadow_->hide();
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateElevation(); });

    // `render` comes before `afterLoad`: the tiles and the load-more offer must match the new
    // state before the controller hears that there is no further page.
    cubit_->listen(this, [this](const NotificationListState &previous, const NotificationListState &state) {
        render(previous, state, false);
        afterLoad(previous, state);
    });
    // Both arguments are the same state, so a comparison would find no change. The `first` flag
    // makes `render` set the mark-all button anyway.
    render(cubit_->state(), cubit_->state(), true);
}

NotificationView::~NotificationView() {
    // The frame goes with this view; the controller tells nobody anything after it.
    controller_->dispose();
}

// Asks `isHidden` rather than `isVisible`, so the answer does not depend on whether the window
// itself is on screen.
bool NotificationView::isHeaderElevated() const { return shadow_ && !shadow_->isHidden(); }

QList<NotificationTile *> NotificationView::tiles() const {
    QList<NotificationTile *> out;
    // Outside list mode there are no tiles to report.
    if (mode_ != Mode::list) return out;
    for (const auto &tile : tiles_)
        if (tile) out.append(tile);
    return out;
}

QList<NotificationSkeleton *> NotificationView::skeletons() const {
    // Searches only the current body. An old one may still exist until its `deleteLater` runs, and
    // its rows must not be counted.
    return modeBody_ && mode_ == Mode::skeleton ? modeBody_->findChildren<NotificationSkeleton *>() : QList<NotificationSkeleton *>();
}

NotificationEmptyState *NotificationView::emptyState() const {
    return modeBody_ && mode_ == Mode::empty ? modeBody_->findChild<NotificationEmptyState *>() : nullptr;
}

NotificationErrorState *NotificationView::errorState() const {
    return modeBody_ && mode_ == Mode::error ? modeBody_->findChild<NotificationErrorState *>() : nullptr;
}

void NotificationView::render(const NotificationListState &previous, const NotificationListState &state, bool first) {
    // The mark-all action follows the unread count only.
    if (first || previous.unreadCount != state.unreadCount) markAll_->setVisible(state.unreadCount >= 1);
    tabs_->setCurrent(state.tab);

    // Must come before the load-more offer below, which depends on the tiles being in place.
    showMode(modeFor(state), state);
    // True as soon as there is an entry, whatever the page numbers say. The end of the list is
    // reported separately by `afterLoad`, and `loadMore` itself refuses to go past the last page.
    const bool hasMore = !state.items.isEmpty();
    if (hasMore && !refresher_->hasMore()) {
        // The frame measures the list as soon as load-more is offered: lay the new tiles out
        // first, or a list still being laid out looks short and asks for the next page at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    refresher_->setHasMore(hasMore);
}

// The order of the tests matters. The first load wins over everything else, and an error takes the
// screen only when there are no entries: a failed refresh or further page leaves the list visible.
NotificationView::Mode NotificationView::modeFor(const NotificationListState &state) {
    if (state.initialLoading) return Mode::skeleton;
    if (state.error && state.items.isEmpty()) return Mode::error;
    if (state.items.isEmpty()) return Mode::empty;
    return Mode::list;
}

void NotificationView::afterLoad(const NotificationListState &previous, const NotificationListState &state) {
    // A load has ended when one of the three spinner flags falls from true to false. Other
    // changes, such as a read mark, do not count.
    const bool finished = (previous.initialLoading && !state.initialLoading) ||
                          (previous.refreshing && !state.refreshing) || (previous.loadingMore && !state.loadingMore);
    if (!finished) return;
    // With page 3 of 3 loaded there is nothing left to fetch. After an error the end is not
    // announced, so the user can try the same page again.
    if (!state.error && state.page >= state.totalPages && !state.items.isEmpty()) controller_->loadNoData();
}

// Either keeps the current body or replaces it whole. `modeBody_`, `mode_`, `tiles_` and
// `tilesColumn_` describe the same body and have to change together.
void NotificationView::showMode(Mode mode, const NotificationListState &state) {
    const int inset = pageInset();
    // The same mode with the same content stays as it is (tiles are updated in place).
    if (mode == mode_ && modeBody_) {
        if (mode == Mode::list) {
            syncTiles(state.items);
            return;
        }
        if (mode == Mode::skeleton) return;
        // The empty state is built for a tab, so a switch from one empty tab to another needs a
        // new one. The error body is compared by its text for the same reason.
        if (mode == Mode::empty && emptyTab_ == state.tab) return;
        if (mode == Mode::error && errorText_ == state.error.value_or(QString())) return;
    }
    if (modeBody_) {
        modeBody_->hide();
        // Deleted later rather than at once, because a click on a widget inside the old body, such
        // as its retry action, may be what led here.
        modeBody_->deleteLater();
        listColumn_->removeWidget(modeBody_);
    }
    // The tiles are children of the old body and go with it, so the list must not carry them over
    // to the new one.
    tiles_.clear();
    tilesColumn_ = nullptr;
    mode_ = mode;

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    switch (mode) {
    case Mode::none: break;
    case Mode::skeleton:
        body->setObjectName(QStringLiteral("notification_skeleton_list"));
        column->setContentsMargins(inset, 8, inset, 8);
        for (int i = 0; i < kSkeletonRows; ++i) column->addWidget(new NotificationSkeleton(body));
        column->addStretch(1);
        break;
    case Mode::error:
        body->setObjectName(QStringLiteral("notification_error_body"));
        // Remembered for the comparison at the top, as `emptyTab_` is below.
        errorText_ = state.error.value_or(QString());
        column->setContentsMargins(inset, inset, inset, inset);
        column->addWidget(new NotificationErrorState(errorText_, [this] { detached(cubit_->load(), kLog); }, body));
        column->addStretch(1);
        break;
    case Mode::empty:
        body->setObjectName(QStringLiteral("notification_empty_body"));
        emptyTab_ = state.tab;
        column->setContentsMargins(inset, inset, inset, inset);
        column->addWidget(new NotificationEmptyState(state.tab, body));
        column->addStretch(1);
        break;
    case Mode::list:
        body->setObjectName(QStringLiteral("notification_tiles"));
        column->setContentsMargins(inset, listTopMargin(), inset, 56);
        tilesColumn_ = column;
        // Keeps a short list at the top. `syncTiles` relies on this stretch being the last item in
        // the column.
        column->addStretch(1);
        break;
    }
    listColumn_->addWidget(body);
    // Shown now rather than by the layout later, so that they count in the list's size at once.
    body->show();
    // Set before `syncTiles` runs, since `makeTile` gives new tiles this widget as their parent.
    modeBody_ = body;
    if (mode == Mode::list) syncTiles(state.items);
}

int NotificationView::listTopMargin() const {
    // The frame's refresh chip floats 10 from the top and 14 from the right edge. Only the
    // desktop inset keeps it beside the tiles' time column; on narrower layouts it would cover
    // the first entry's time, so the list starts just below it.
    if (layout_ == NotificationLayout::desktop) return 4;
    constexpr int chipTop = 10;
    // Taken from the chip's own size hint, so the margin follows its font and padding. A chip 30
    // high, for example, gives 10 + 30 = 40.
    return chipTop + refresher_->refreshChip()->sizeHint().height();
}

// With tiles a, b and entries a, b, c, the first two are kept and c is added. With entries x, a, b
// the ids differ at once, so the three are built anew.
void NotificationView::syncTiles(const QList<NotificationItem> &items) {
    if (!tilesColumn_) return;
    // Same entries in the same order (a read mark, a further page): update in place, so the
    // tiles keep their animations; anything else is a new list.
    bool samePrefix = tiles_.size() <= items.size();
    for (qsizetype i = 0; samePrefix && i < tiles_.size(); ++i)
        samePrefix = tiles_[i] && tiles_[i]->item().id == items[i].id;
    if (!samePrefix) {
        for (const auto &tile : tiles_) {
            if (!tile) continue;
            tilesColumn_->removeWidget(tile);
            tile->hide();
            // Hidden at once but deleted later, as the change may have started from a click on one
            // of these tiles.
            tile->deleteLater();
        }
        tiles_.clear();
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i < tiles_.size()) {
            // Tiles whose entry has not changed are left alone.
            if (!(tiles_[i]->item() == items[i])) tiles_[i]->setItem(items[i]);
            continue;
        }
        NotificationTile *tile = makeTile(items[i]);
        // Before the closing stretch.
        tilesColumn_->insertWidget(tilesColumn_->count() - 1, tile);
        tile->show();
        tiles_.append(tile);
    }
}

NotificationTile *NotificationView::makeTile(const NotificationItem &item) {
    // Created without actions, since the actions need the pointer to the finished tile.
    auto *tile = new NotificationTile(item, {}, {}, modeBody_);
    // The actions read the tile's current entry, which read marks update in place.
    tile->setActions([this, tile] { handleTap(tile->item()); },
                     [this, tile] { detached(cubit_->markAsRead(tile->item()), kLog); });
    return tile;
}

// An entry that is already read still opens its target, because `markAsRead` returns early for it
// without a server call.
void NotificationView::handleTap(const NotificationItem &item) {
    // Not waited for: the target opens at once while the server call runs.
    detached(cubit_->markAsRead(item), kLog);
    navigate(item);
}

// Does nothing when a piece is missing: no screen in the entry, no navigator above this view, no
// registered pages, no builder for the target, or a screen name not listed here.
void NotificationView::navigate(const NotificationItem &item) {
    const auto screen = item.screen();
    if (!screen) return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    // The owning features register how their pages are built.
    const auto pages = sl.isRegistered<NotificationPages>() ? sl.get<NotificationPages>() : nullptr;
    if (!pages) return;
    // Both names open the same order list. No id from the entry is passed on.
    if (*screen == QLatin1String("order_detail") || *screen == QLatin1String("orders")) {
        if (!pages->orderList) return;
        navigator->push(PageRoute{RouteSettings{QStringLiteral("OrderListPage"), {}}, pages->orderList});
    } else if (*screen == QLatin1String("pos_sale_detail")) {
        const auto saleId = dataText(item.data, "sale_id");
        // The sale id is required and the page is not opened without it. The receipt number is
        // optional and reaches the builder as an empty optional when absent.
        if (!saleId || !pages->posSaleDetail) return;
        // The builder and the texts are copied into the closure, so it does not depend on `item`
        // or `pages` once this method has returned.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("PosSaleDetailPage"), {}},
                                  [build = pages->posSaleDetail, id = *saleId,
                                   receipt = dataText(item.data, "receipt_number")](QWidget *parent) {
                                      return build(id, receipt, parent);
                                  }});
    } else if (*screen == QLatin1String("stock_in")) {
        if (!pages->stockIn) return;
        // The product id is optional here: the page opens without it and the builder receives an
        // empty optional.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("StockInPage"), {}},
                                  [build = pages->stockIn, product = dataText(item.data, "product_id")](QWidget *parent) {
                                      return build(product, parent);
                                  }});
    }
}

QCoro::Task<> NotificationView::confirmMarkAllRead() {
    // The view may be destroyed while the dialog is open or the server call runs. The guarded
    // pointer shows that after each wait, and the local `cubit` keeps the cubit usable without
    // reading a member.
    QPointer<NotificationView> self(this);
    auto cubit = cubit_;
    auto asking = showMarkAllDialog(this)->result();
    const QVariant answer = co_await std::move(asking);
    // A dialog closed without a value yields an invalid `QVariant`, whose `toBool` is false, so it
    // counts as a cancel.
    if (!self || !answer.toBool()) co_return;
    // A copy, not a reference, as it must keep the values from before the call. `markAllAsRead`
    // leaves an old error in place on success, so the outcome can only be read by comparing the
    // two states.
    const NotificationListState before = cubit->state();
    auto marking = cubit->markAllAsRead();
    co_await std::move(marking);
    if (!self) co_return;
    const NotificationListState &after = cubit->state();
    // A failure sets the error; an error left over from an earlier load does not make a
    // success a failure (the unread count fell to 0).
    const bool succeeded =
        !after.error || (after.error == before.error && before.unreadCount > 0 && after.unreadCount == 0);
    if (succeeded) AppMessage::success(this, QStringLiteral("All notifications marked as read"));
}

void NotificationView::applyLayout() {
    const NotificationLayout layout = notificationLayoutFor(window() ? window()->size() : size());
    // Resizing within the same layout class changes no inset, so the content is left as it is.
    if (layout == layout_) return;
    layout_ = layout;
    tabs_->setInset(pageInset());
    // The current content again, with the new inset.
    mode_ = Mode::none;
    showMode(modeFor(cubit_->state()), cubit_->state());
}

// Shown only when the navigator can pop and its current page contains this view. A view placed
// elsewhere, outside that page, gets no back button.
void NotificationView::updateBackButton() {
    const Navigator *navigator = Navigator::of(this);
    back_->setVisible(navigator && navigator->canPop() && navigator->currentPage() &&
                      navigator->currentPage()->isAncestorOf(this));
}

void NotificationView::updateElevation() {
    // Any scroll away from the top counts as elevated.
    const bool elevated = list_->verticalScrollBar()->value() > list_->verticalScrollBar()->minimum();
    // `QRect::bottom` is the last row inside the rectangle, hence the + 1: a tabs row at 0 with
    // height 48 has its bottom at 47, and the shadow starts at 48.
    shadow_->setGeometry(0, tabs_->geometry().bottom() + 1, shadow_->parentWidget()->width(), shadow_->height());
    shadow_->setVisible(elevated);
    // Raised because the refresher is a sibling in the same body and could otherwise cover the
    // shadow.
    if (elevated) shadow_->raise();
}

void NotificationView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyLayout();
    // The shadow is in no layout, so its width has to be set again on each resize.
    updateElevation();
}

void NotificationView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateBackButton();
    // The window may have changed since the constructor measured it, for example when the view was
    // built before being placed in its final window.
    applyLayout();
}

// --- NotificationPage ---

std::shared_ptr<NotificationBadgeCubit> NotificationPage::tryReadBadgeCubit(const QWidget *from) {
    // Null when there is no starting widget, which the list cubit accepts and then skips its badge
    // updates.
    return from ? HolderScope::find<NotificationBadgeCubit>(from) : nullptr;
}

// A badge passed in wins; otherwise the one in scope at the parent is used, if there is one.
NotificationPage::NotificationPage(QWidget *parent, std::shared_ptr<NotificationBadgeCubit> badge)
    : QWidget(parent), badge_(badge ? std::move(badge) : tryReadBadgeCubit(parent)) {
    setObjectName(QStringLiteral("NotificationPage"));
    auto repository = sl.maybeGet<NotificationRepository>();
    // Without a repository the page shows only a notice. `cubit_` and `view_` then stay unset, so
    // code that uses them has to allow for null.
    if (!repository) {
        showMissingService(this, QStringLiteral("Notifications"), kLog);
        return;
    }
    cubit_ = std::make_shared<NotificationListCubit>(std::move(repository), badge_, NotificationListState{});
    // Has to come before the view is built, because the lookup for its constructor argument goes
    // through this scope.
    HolderScope::provide<NotificationListCubit>(this, cubit_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new NotificationView(HolderScope::find<NotificationListCubit>(this), this);
    layout->addWidget(view_);
    // Started last, when the view is already listening, so that it gets the states the load emits.
    // Until then the default state has `initialLoading` set and the skeleton shows.
    detached(cubit_->load(), kLog);
}

NotificationPage::~NotificationPage() {
    // A running load or mark keeps the cubit alive past this page. Closing it makes those
    // coroutines stop at their `isClosed()` check instead of emitting.
    if (cubit_) cubit_->close();
}

} // namespace notification

#include "moc_notification_page.cpp"
