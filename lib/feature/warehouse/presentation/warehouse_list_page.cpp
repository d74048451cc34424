#include "feature/warehouse/presentation/warehouse_list_page.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/permission_guard.h"
#include "feature/warehouse/presentation/warehouse_detail_page.h"
#include "feature/warehouse/presentation/warehouse_form_page.h"
#include "feature/warehouse/presentation/warehouse_list_bloc.h"
#include "feature/warehouse/presentation/widgets/warehouse_card.h"
#include "feature/warehouse/presentation/widgets/warehouse_dialogs.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace warehouse {

namespace warehouse_list_page_detail {

constexpr const char *kLog = "[WarehouseListPage]";
constexpr QChar kTuneGlyph{0xE429};
constexpr QChar kAddGlyph{0xE145};
constexpr QChar kEditGlyph{0xE3C9};
constexpr QChar kStarGlyph{0xE83A};
constexpr QChar kDeleteGlyph{0xE872};
constexpr int kCellGap = 14;
const QColor kDangerRed(0xD3, 0x2F, 0x2F);

struct ListLayout {
    int columns;
    int margin;
};

ListLayout layoutFor(WindowClass windowClass) {
    switch (windowClass) {
    case WindowClass::desktop: return {2, 32};
    case WindowClass::tablet: return {2, 24};
    case WindowClass::mobile: break;
    }
    return {1, 16};
}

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

QList<RefreshEvent> warehouseRefreshEvents(const WarehouseListState &previous, const WarehouseListState &current) {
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
    : QWidget(parent), bloc_(std::move(bloc)), refresh_(std::move(refresh)) {
    using namespace warehouse_list_page_detail;
    setObjectName(QStringLiteral("WarehouseListView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<WarehouseListView> self(this);

    filterButton_ = new QToolButton;
    filterButton_->setObjectName(QStringLiteral("warehouseFilterButton"));
    filterButton_->setAutoRaise(true);
    filterButton_->setCursor(Qt::PointingHandCursor);
    filterButton_->setFixedSize(40, 40);
    filterButton_->setIcon(materialGlyphIcon(kTuneGlyph, Qt::white, 22));
    filterButton_->setIconSize(QSize(22, 22));
    filterButton_->setToolTip(i18n(QStringLiteral("warehouse.list.filter_status_tooltip")));
    filterButton_->setPopupMode(QToolButton::InstantPopup);
    filterButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(filterButton_);
    menu->setObjectName(QStringLiteral("warehouseFilterMenu"));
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
    filterButton_->setMenu(menu);
    syncFilterTicks();
    column->addWidget(new CustomAppBar(i18n(QStringLiteral("warehouse.list.title")), {filterButton_}, nullptr, this));

    AppSearchTextFieldOptions searchOptions;
    searchOptions.hint = i18n(QStringLiteral("warehouse.list.search_hint"));
    searchOptions.debounce = std::chrono::milliseconds(500);
    searchOptions.onChanged = [self](const QString &) {
        if (self) self->load(1);
    };
    search_ = new AppSearchTextField(std::move(searchOptions), this);
    search_->setObjectName(QStringLiteral("warehouseSearch"));
    column->addWidget(search_);

    stage_ = new QWidget(this);
    auto *stageColumn = new QVBoxLayout(stage_);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    body_ = new QStackedWidget(stage_);
    stageColumn->addWidget(body_);
    column->addWidget(stage_, 1);

    loading_ = centredPanel(new LoadingWidget(i18n(QStringLiteral("warehouse.list.loading")), 80), QStringLiteral("warehouseLoading"));
    body_->addWidget(loading_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("warehouseScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    scroll_->setWidget(grid_);
    scroll_->viewport()->installEventFilter(this);
    refresher_ = new EasyRefresher(refresh_->controller().get(), scroll_,
                                   {.enableRefresh = true, .hasMore = true, .headerExtent = 72, .triggerDistance = 68,
                                    .loadMoreOffset = 160},
                                   nullptr, std::move(clock));
    refresher_->setObjectName(QStringLiteral("warehouseRefresher"));
    refresher_->setOnRefresh([self] {
        if (self) self->onRefresh();
    });
    refresher_->setOnLoad([self] {
        if (self) self->onLoadMore();
    });
    body_->addWidget(refresher_);

    add_ = new QToolButton;
    add_->setObjectName(QStringLiteral("warehouseAddButton"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedSize(56, 56);
    add_->setIcon(materialGlyphIcon(kAddGlyph, Qt::white, 26));
    add_->setIconSize(QSize(26, 26));
    add_->setToolTip(i18n(QStringLiteral("warehouse.form.new_title")));
    add_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 16px; }")
                            .arg(AppColorScheme::light().primary.name()));
    connect(add_, &QToolButton::clicked, this, [self] {
        if (self) self->openForm(std::nullopt);
    });
    addGuard_ = new PermissionGuard(add_, QStringLiteral("warehouse"), QStringLiteral("manage"), PermissionGuardMode::hide, stage_);

    bloc_->listen(this, [this](const WarehouseListState &previous, const WarehouseListState &now) { onState(previous, now); });
    renderBody(bloc_->state(), true);
}

WarehouseListView::~WarehouseListView() = default;

QList<WarehouseCard *> WarehouseListView::cards() const {
    QList<WarehouseCard *> out;
    for (const auto &card : cards_)
        if (card) out << card.data();
    return out;
}

void WarehouseListView::load(int page) {
    const QString text = search_->text();
    FetchWarehouses fetch;
    fetch.page = page;
    fetch.limit = 20;
    fetch.search = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    fetch.status = filter_;
    bloc_->add(fetch);
}

void WarehouseListView::onRefresh() {
    refresh_->add(RefreshStarted{});
    load(1);
}

void WarehouseListView::onLoadMore() {
    const WarehouseListState &state = bloc_->state();
    // Before the first page lands its number is not known: the ask waits for it.
    if (state.status == WarehouseListStatus::initial || state.status == WarehouseListStatus::loading) {
        moreWanted_ = true;
        return;
    }
    moreWanted_ = false;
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
    using namespace warehouse_list_page_detail;
    const bool none = state.warehouses.isEmpty();
    QString mode;
    if (state.status == WarehouseListStatus::loading && none) mode = QStringLiteral("loading");
    else if (state.status == WarehouseListStatus::failure && none) mode = QStringLiteral("error");
    else if (none) mode = QStringLiteral("empty");
    else mode = columns_ > 1 ? QStringLiteral("grid") : QStringLiteral("list");

    if (mode == QLatin1String("error") && (force || bodyMode_ != mode)) {
        if (error_) {
            body_->removeWidget(error_);
            error_->deleteLater();
        }
        const QString message = state.errorMessage && !state.errorMessage->isEmpty()
                                    ? *state.errorMessage
                                    : i18n(QStringLiteral("warehouse.list.load_failed"));
        QPointer<WarehouseListView> self(this);
        error_ = centredPanel(new ErrorView(message, [self] {
            if (self) self->load(1);
        }), QStringLiteral("warehouseError"));
        body_->addWidget(error_);
    }
    const bool emptyChanged = (mode == QLatin1String("empty")) != (bodyMode_ == QLatin1String("empty"));
    bodyMode_ = mode;
    if (mode == QLatin1String("loading")) body_->setCurrentWidget(loading_);
    else if (mode == QLatin1String("error")) body_->setCurrentWidget(error_);
    else body_->setCurrentWidget(refresher_);
    refresher_->setHasMore(!none && !state.hasReachedMax);

    if (!force && !emptyChanged && state.warehouses == shown_) return;
    buildCards(state.warehouses);
}

void WarehouseListView::buildCards(const QList<Warehouse> &warehouses) {
    using namespace warehouse_list_page_detail;
    const int scrolled = scroll_->verticalScrollBar()->value();
    shown_ = warehouses;
    for (const auto &card : cards_) delete card.data();
    cards_.clear();
    delete empty_;
    empty_ = nullptr;
    while (QLayoutItem *item = gridLayout_->takeAt(0)) delete item;
    const int columns = std::max(1, columns_);
    for (int c = 0; c < 2; ++c) {
        gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
        gridLayout_->setRowStretch(c, 0);
    }
    gridLayout_->setContentsMargins(padding_, padding_ / 2, padding_, padding_ + 72);
    gridLayout_->setHorizontalSpacing(kCellGap);
    gridLayout_->setVerticalSpacing(columns > 1 ? kCellGap : 10);
    if (warehouses.isEmpty() && bodyMode_ == QLatin1String("empty")) {
        empty_ = new EmptyView(i18n(QStringLiteral("warehouse.list.empty")), 120, grid_);
        empty_->setObjectName(QStringLiteral("warehouseEmpty"));
        gridLayout_->addWidget(empty_, 0, 0, 1, columns, Qt::AlignCenter);
        gridLayout_->setRowStretch(0, 1);
        return;
    }
    QPointer<WarehouseListView> self(this);
    for (qsizetype i = 0; i < warehouses.size(); ++i) {
        const Warehouse warehouse = warehouses.at(i);
        auto *card = new WarehouseCard(
            warehouse,
            [self, warehouse] {
                if (self) self->openDetail(warehouse);
            },
            [self, warehouse] {
                if (self && self->mayManage()) self->openCardMenu(warehouse);
            },
            grid_);
        gridLayout_->addWidget(card, int(i / columns), int(i % columns));
        cards_ << card;
    }
    gridLayout_->setRowStretch(int((warehouses.size() + columns - 1) / columns), 1);
    sizeCards();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void WarehouseListView::sizeCards() {
    using namespace warehouse_list_page_detail;
    const int columns = std::max(1, columns_);
    const int available = std::max(1, scroll_->viewport()->width() - 2 * padding_);
    const int cellWidth = std::max(1, (available - kCellGap * (columns - 1)) / columns);
    for (const auto &card : cards_) {
        if (!card) continue;
        // Grid cells twice as wide as high; list rows as high as their content.
        if (columns > 1) {
            card->setFixedHeight(std::max(card->minimumSizeHint().height(), cellWidth / 2));
        } else {
            card->setMinimumHeight(0);
            card->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    gridLayout_->invalidate();
    grid_->updateGeometry();
}

bool WarehouseListView::mayManage() const {
    const auto checker = HolderScope::find<PermissionChecker>(this);
    return !checker || checker->hasPermission(QStringLiteral("manage"), QStringLiteral("warehouse"));
}

void WarehouseListView::applyWidth(bool force) {
    const auto layout = warehouse_list_page_detail::layoutFor(windowClassFor(window() ? window()->width() : width()));
    const bool changed = layout.columns != columns_ || layout.margin != padding_;
    columns_ = layout.columns;
    padding_ = layout.margin;
    search_->layout()->setContentsMargins(padding_, 8, padding_, 14);
    if (changed || force) renderBody(bloc_->state(), true);
    else sizeCards();
    const QSize size = addGuard_->sizeHint();
    addGuard_->setGeometry(stage_->width() - size.width() - padding_, stage_->height() - size.height() - padding_,
                           size.width(), size.height());
    addGuard_->raise();
}

void WarehouseListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth(false);
}

bool WarehouseListView::eventFilter(QObject *watched, QEvent *event) {
    // The viewport narrows when the scroll bar comes: the cells follow its width.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) sizeCards();
    return QWidget::eventFilter(watched, event);
}

void WarehouseListView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyWidth(false);
}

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
        if (self)
            QObject::connect(form, &WarehouseFormPage::finished, self, [self](bool saved) {
                // The query still shown, so later pages continue it.
                if (saved && self) self->load(1);
            });
        return form;
    }});
}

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
    detached([](QPointer<WarehouseListView> self, QPointer<ModalSheet> sheet, Warehouse warehouse) -> QCoro::Task<> {
        if (!sheet) co_return;
        const QString choice = (co_await sheet->result()).toString();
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
                        if (self) self->bloc_->add(DeleteWarehouse{id});
                    });
}

// --- WarehouseListPage ---

WarehouseListPage::WarehouseListPage(QWidget *parent, std::shared_ptr<RefreshClock> clock) : QWidget(parent) {
    setObjectName(QStringLiteral("WarehouseListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!sl.isRegistered<WarehouseRepository>()) {
        qWarning().noquote() << warehouse_list_page_detail::kLog << "no warehouse repository registered";
        layout->addWidget(new ErrorView(i18n(QStringLiteral("warehouse.list.load_failed")), {}, this));
        return;
    }
    bloc_ = std::make_shared<WarehouseListBloc>(sl.get<WarehouseRepository>());
    refresh_ = std::make_shared<RefreshBloc>();
    view_ = new WarehouseListView(bloc_, refresh_, this, std::move(clock));
    layout->addWidget(view_);
    bloc_->add(FetchWarehouses{.page = 1, .limit = 20});
}

WarehouseListPage::~WarehouseListPage() {
    // The view goes first: its frame lets go of the controller before the frame holder disposes it.
    delete view_;
    if (refresh_) refresh_->close();
    if (bloc_) bloc_->close();
}

} // namespace warehouse

#include "moc_warehouse_list_page.cpp"
