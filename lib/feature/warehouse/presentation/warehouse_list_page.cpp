/*
 * Shows the warehouses as cards with search, status filter, paging and a menu for each card. User
 * actions become bloc events; a new state comes back through onState(), which updates the body,
 * translates the change into refresh events for the pull and load-more controls, and reports
 * errors. The view keeps in shown_ the list its cards stand for and compares it with the state to
 * avoid needless rebuilds. The page at the end does the wiring: the view first, then the first
 * fetch, and on teardown the view before the blocs.
 */
#include "feature/warehouse/presentation/warehouse_list_page.h"

#include "core/widgets/menu_placement.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/warehouse/presentation/warehouse_detail_page.h"
#include "feature/warehouse/presentation/warehouse_form_page.h"
#include "feature/warehouse/presentation/warehouse_list_bloc.h"
#include "feature/warehouse/presentation/widgets/warehouse_card.h"
#include "feature/warehouse/presentation/widgets/warehouse_dialogs.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace warehouse {

namespace warehouse_list_page_detail {

constexpr const char *kLog = "[WarehouseListPage]";
constexpr QChar kEditGlyph{0xE3C9};
constexpr QChar kStarGlyph{0xE83A};
constexpr QChar kDeleteGlyph{0xE872};
const QColor kDangerRed(0xD3, 0x2F, 0x2F);

CardListFrame::Options frameOptions(EasyRefreshController *controller, std::shared_ptr<RefreshClock> clock) {
    return {.name = QStringLiteral("warehouse"),
            .keys = {"warehouse.list.title", "warehouse.list.filter_status_tooltip", "warehouse.list.search_hint",
                     "warehouse.form.new_title", "warehouse.list.loading"},
            .layouts = {.desktop = {2, 32}},
            .controller = controller,
            .clock = std::move(clock),
            .addInset = std::nullopt};
}

// The colour goes in twice, into the icon and into the style sheet, since the sheet's text colour
// does not tint a ready-made icon. colour.name() gives the #rrggbb form, such as #d32f2f.
QPushButton *menuEntry(QChar glyph, const QString &text, const QString &name, const QColor &colour, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setIcon(materialGlyphIcon(glyph, colour, 22));
    button->setIconSize(QSize(22, 22));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; border: none; color: %1; font-size: 15px; }"
                                         "QPushButton:hover { background: #F2F4F7; }")
                              .arg(colour.name()));
    return button;
}

} // namespace warehouse_list_page_detail

// Derives what the refresh controls must hear from two neighbouring states, so only a change
// yields events. With 20 a page, a first page of 7 rows gives RefreshCompleted and then
// NoMoreData, and a full page 2 gives LoadMoreCompleted. A default set while nothing is loading
// gives none.
QList<RefreshEvent> warehouseRefreshEvents(const WarehouseListState &previous, const WarehouseListState &current) {
    // A new first page started while more were being fetched also clears isFetchingMore, but its
    // status is loading, so ended is false and no load event is sent for the abandoned page.
    const bool ended = current.status == WarehouseListStatus::success || current.status == WarehouseListStatus::failure;
    const bool failed = current.status == WarehouseListStatus::failure;
    QList<RefreshEvent> events;
    if (previous.status == WarehouseListStatus::loading && ended) {
        if (failed) events << RefreshFailed{};
        else {
            events << RefreshCompleted{};
            if (current.hasReachedMax) events << NoMoreData{};
        }
    } else if (previous.isFetchingMore && !current.isFetchingMore && ended) {
        if (failed) events << LoadFailed{};
        else if (current.hasReachedMax) events << NoMoreData{};
        else events << LoadMoreCompleted{};
    }
    return events;
}

// --- WarehouseListView ---

WarehouseListView::WarehouseListView(std::shared_ptr<WarehouseListBloc> bloc, std::shared_ptr<RefreshBloc> refresh,
                                     QWidget *parent, std::shared_ptr<RefreshClock> clock)
    : CardListFrame(warehouse_list_page_detail::frameOptions(refresh->controller().get(), std::move(clock)), parent),
      bloc_(std::move(bloc)), refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("WarehouseListView"));
    QPointer<WarehouseListView> self(this);

    filterButton()->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(filterButton());
    menu->setObjectName(QStringLiteral("warehouseFilterMenu"));
    // The order here must be the order of choices in syncFilterTicks(), which matches ticks to
    // actions by index.
    const std::pair<const char *, std::optional<Status>> entries[] = {
        {"common.status.all", std::nullopt}, {"common.status.active", Status::active}, {"common.status.inactive", Status::inactive}};
    for (const auto &[key, status] : entries) {
        QAction *action = menu->addAction(i18n(QString::fromLatin1(key)));
        action->setCheckable(true);
        const std::optional<Status> choice = status;
        connect(action, &QAction::triggered, this, [self, choice] {
            if (self) self->chooseFilter(choice);
        });
        filterActions_ << action;
    }
    filterButton()->setMenu(menu);
    keepMenuInWindow(menu, filterButton());
    syncFilterTicks();

    bloc_->listen(this, [this](const WarehouseListState &previous, const WarehouseListState &now) { onState(previous, now); });
    // No state change has come yet, so the body is drawn from the bloc's present state. It is
    // forced because an empty list equals the still empty shown_ and would build nothing.
    renderBody(bloc_->state(), true);
}

WarehouseListView::~WarehouseListView() = default;

QList<WarehouseCard *> WarehouseListView::cards() const { return cardsAs<WarehouseCard>(); }

// Refresh, filter, retry, a saved form and later pages all come through here, so they share the
// search text and filter in force at that moment. An empty field is sent as no search at all.
void WarehouseListView::load(int page) {
    const QString text = searchField()->text();
    FetchWarehouses fetch;
    fetch.page = page;
    fetch.limit = 20;
    fetch.search = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    fetch.status = filter_;
    bloc_->add(fetch);
}

void WarehouseListView::onRefresh() {
    // The start goes in before the fetch, so the completed or failed event from onState() has a
    // start to close.
    refresh_->add(RefreshStarted{});
    load(1);
}

// Asks for the page after the last one that landed: with currentPage 2 it loads 3. A failed page
// leaves currentPage alone, so the next ask repeats it.
void WarehouseListView::onLoadMore() {
    const WarehouseListState &state = bloc_->state();
    // Before the first page lands its number is not known: the ask waits for it.
    if (state.status == WarehouseListStatus::initial || state.status == WarehouseListStatus::loading) {
        moreWanted_ = true;
        return;
    }
    moreWanted_ = false;
    // The bloc would drop this fetch without a new state, and the load-more control would get no
    // end event, so it is told here.
    if (state.hasReachedMax) {
        refresh_->add(NoMoreData{});
        return;
    }
    load(state.currentPage + 1);
}

void WarehouseListView::chooseFilter(std::optional<Status> status) {
    if (status != filter_) {
        filter_ = status;
        load(1);
    }
    // Clicking a checkable action flips its tick by itself, so choosing the present filter again
    // would leave it unticked; the ticks are set anew even when nothing is loaded. setChecked()
    // does not emit triggered, so this does not loop.
    syncFilterTicks();
}

void WarehouseListView::syncFilterTicks() {
    const std::optional<Status> choices[] = {std::nullopt, Status::active, Status::inactive};
    for (int i = 0; i < filterActions_.size(); ++i) filterActions_.at(i)->setChecked(choices[i] == filter_);
}

void WarehouseListView::onState(const WarehouseListState &previous, const WarehouseListState &state) {
    renderBody(state, false);
    for (const auto &event : warehouseRefreshEvents(previous, state)) refresh_->add(event);
    if (moreWanted_ && previous.status == WarehouseListStatus::loading && state.status != WarehouseListStatus::loading) {
        moreWanted_ = false;
        QPointer<WarehouseListView> self(this);
        // After a failed first page the waiting ask is dropped. After a good one it is queued, so
        // the next fetch starts once this state callback has returned, not inside it.
        if (state.status == WarehouseListStatus::success)
            QMetaObject::invokeMethod(this, [self] {
                if (self) self->onLoadMore();
            }, Qt::QueuedConnection);
    }
    if (state.status == WarehouseListStatus::failure && previous.status != WarehouseListStatus::failure)
        AppMessage::error(this, state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("common.error_occurred")));
}

void WarehouseListView::renderBody(const WarehouseListState &state, bool force) {
    const bool none = state.warehouses.isEmpty();
    const QString mode = modeFor(state.status == WarehouseListStatus::loading, state.status == WarehouseListStatus::failure, none);
    // A new panel is made on entering the error body or when forced, and before showBody() turns
    // to it. Its retry asks for page 1.
    if (mode == QLatin1String("error") && (force || bodyMode() != mode)) {
        const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("warehouse.list.load_failed"));
        QPointer<WarehouseListView> self(this);
        setErrorPanel(new ErrorView(message, [self] {
            if (self) self->load(1);
        }));
    }
    // The empty notice stands among the cards, so a pull still refreshes it.
    const bool emptyChanged = (mode == QLatin1String("empty")) != (bodyMode() == QLatin1String("empty"));
    // emptyChanged has to be worked out before this call, while bodyMode() still tells the old
    // mode.
    showBody(mode);
    // Without rows there is nothing to continue, so more is off even though a loading state has
    // hasReachedMax false.
    refresher()->setHasMore(!none && !state.hasReachedMax);

    if (!force && !emptyChanged) {
        // The rebuild is skipped when the rows are equal or appendShown() accepts them; otherwise
        // all cards are built anew.
        if (state.warehouses == shown_ || appendShown(shown_, state.warehouses)) return;
    }
    buildCards(state.warehouses);
}

void WarehouseListView::buildCards(const QList<Warehouse> &warehouses) {
    // Set before setCards(), because the card builder looks rows up in shown_ by index.
    shown_ = warehouses;
    // Relies on showBody() having run: an empty list in another mode, such as loading, gets zero
    // cards and no notice.
    if (warehouses.isEmpty() && bodyMode() == QLatin1String("empty")) {
        auto *empty = new EmptyView(i18n(QStringLiteral("warehouse.list.empty")), 120, gridWidget());
        empty->setObjectName(QStringLiteral("warehouseEmpty"));
        setCards(0, {}, empty);
        return;
    }
    QPointer<WarehouseListView> self(this);
    setCards(int(warehouses.size()), [self](int index, QWidget *parent) -> QWidget * {
        if (!self) return nullptr;
        // Copied, so the card's callbacks keep their warehouse when shown_ is replaced by a later
        // state.
        const Warehouse warehouse = self->shown_.at(index);
        return new WarehouseCard(
            warehouse,
            [self, warehouse] {
                if (self) self->openDetail(warehouse);
            },
            [self, warehouse] {
                // The right to manage is asked at the press, not when the card is built, so a
                // change in between counts.
                if (self && self->mayManage()) self->openCardMenu(warehouse);
            },
            parent);
    });
}

// Forced, since the state has not changed and the usual comparison would leave the old cards
// standing.
void WarehouseListView::relayout() { renderBody(bloc_->state(), true); }

void WarehouseListView::openDetail(const Warehouse &warehouse) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    const QString id = warehouse.id;
    navigator->push(PageRoute{{QStringLiteral("/warehouse/detail"), id},
                              [id](QWidget *parent) -> QWidget * { return new WarehouseDetailPage(id, parent); }});
}

void WarehouseListView::openForm(std::optional<Warehouse> warehouse) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    QPointer<WarehouseListView> self(this);
    navigator->push(PageRoute{{QStringLiteral("/warehouse/form"), {}}, [self, warehouse](QWidget *parent) -> QWidget * {
        auto *form = new WarehouseFormPage(warehouse, parent);
        // If the view is gone when the builder runs, the form still opens, only without a
        // listener. With self as context the connection ends with the view.
        if (self)
            QObject::connect(form, &WarehouseFormPage::finished, self, [self](bool saved) {
                // The query still shown, so later pages continue it.
                if (saved && self) self->load(1);
            });
        return form;
    }});
}

// Shows the actions in a sheet and waits for the word it closes with. The buttons only close the
// sheet; the action runs afterwards in the coroutine, so the words edit, default and delete must
// be the same in both places.
void WarehouseListView::openCardMenu(const Warehouse &warehouse) {
    using namespace warehouse_list_page_detail;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("warehouseCardMenu"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(2);
    const QColor plain(0x30, 0x34, 0x3B);
    auto *edit = menuEntry(kEditGlyph, i18n(QStringLiteral("common.edit")), QStringLiteral("warehouseMenuEdit"), plain, content);
    column->addWidget(edit);
    QPushButton *setDefault = nullptr;
    if (!warehouse.isDefault) {
        setDefault = menuEntry(kStarGlyph, i18n(QStringLiteral("warehouse.menu.set_default")),
                               QStringLiteral("warehouseMenuSetDefault"), plain, content);
        column->addWidget(setDefault);
    }
    auto *remove = menuEntry(kDeleteGlyph, i18n(QStringLiteral("common.delete")), QStringLiteral("warehouseMenuDelete"),
                             kDangerRed, content);
    column->addWidget(remove);
    ModalSheet *sheet = ModalSheet::show(this, content, {.showDragHandle = true});
    if (!sheet) return;
    QPointer<ModalSheet> held(sheet);
    connect(edit, &QPushButton::clicked, sheet, [held] {
        if (held) held->closeWith(QStringLiteral("edit"));
    });
    if (setDefault)
        connect(setDefault, &QPushButton::clicked, sheet, [held] {
            if (held) held->closeWith(QStringLiteral("default"));
        });
    connect(remove, &QPushButton::clicked, sheet, [held] {
        if (held) held->closeWith(QStringLiteral("delete"));
    });
    QPointer<WarehouseListView> self(this);
    // The view, sheet and warehouse come in as parameters, not captures: parameters are copied
    // into the coroutine frame, while captures live in the lambda object, which is gone once this
    // statement ends, with the await still pending.
    detached([](QPointer<WarehouseListView> self, QPointer<ModalSheet> sheet, Warehouse warehouse) -> QCoro::Task<> {
        if (!sheet) co_return;
        const QString choice = (co_await sheet->result()).toString();
        // The view can be destroyed while the sheet is open. An answer outside the three words
        // matches no branch and does nothing.
        if (!self) co_return;
        if (choice == QLatin1String("edit")) self->openForm(warehouse);
        else if (choice == QLatin1String("default")) self->bloc_->add(SetDefaultWarehouse{warehouse.id});
        else if (choice == QLatin1String("delete")) self->confirmDelete(warehouse);
    }(self, held, warehouse), kLog);
}

void WarehouseListView::confirmDelete(const Warehouse &warehouse) {
    QPointer<WarehouseListView> self(this);
    confirmDeletion(this, QStringLiteral("warehouse.confirm_delete.title"),
                    i18n(QStringLiteral("warehouse.confirm_delete.message"), {{QStringLiteral("name"), warehouse.name}}),
                    QStringLiteral("warehouseDelete"), [self, id = warehouse.id] {
                        // The row leaves the list only when the repository has answered; a failed
                        // delete keeps it.
                        if (self) self->bloc_->add(DeleteWarehouse{id});
                    });
}

// --- WarehouseListPage ---

WarehouseListPage::WarehouseListPage(QWidget *parent, std::shared_ptr<RefreshClock> clock) : QWidget(parent) {
    setObjectName(QStringLiteral("WarehouseListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a repository the page is just an error panel, with no bloc, view or fetch, which is
    // why the destructor tests the pointers before closing.
    if (!sl.isRegistered<WarehouseRepository>()) {
        qWarning().noquote() << warehouse_list_page_detail::kLog << "no warehouse repository registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("warehouse.list.load_failed")), {}, this));
        return;
    }
    bloc_ = std::make_shared<WarehouseListBloc>(sl.get<WarehouseRepository>());
    refresh_ = std::make_shared<RefreshBloc>();
    view_ = new WarehouseListView(bloc_, refresh_, this, std::move(clock));
    layout->addWidget(view_);
    // Sent after the view has begun to listen, so it sees both the loading state and the end of
    // this fetch.
    bloc_->add(FetchWarehouses{.page = 1, .limit = 20});
}

WarehouseListPage::~WarehouseListPage() {
    // The view goes first: its frame lets go of the controller before the frame holder disposes it.
    delete view_;
    if (refresh_) refresh_->close();
    // Calls still under way then stop at their isClosed() check instead of emitting.
    if (bloc_) bloc_->close();
}

} // namespace warehouse

#include "moc_warehouse_list_page.cpp"
