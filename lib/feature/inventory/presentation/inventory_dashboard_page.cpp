/*
 * Builds the stock screen from a stock list and a movement history, shown as two tabs or as two
 * columns depending on the window's width. The page creates each view with its cubit on first need
 * and then moves the same widgets between the arrangements, so their contents survive a resize. In
 * the stock view, user gestures call the cubit, and the states it emits come back through a
 * listener that picks what the list area shows and tells the refresh controller whether more pages
 * exist. A movement recorded from a row reloads both the list and, if it was built, the history.
 * Callbacks and coroutines hold the widgets through QPointer, because a load can end after the
 * screen is gone.
 */
#include "feature/inventory/presentation/inventory_dashboard_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/color_extension.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/retranslate.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/history_tab.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/stock_item_tile.h"
#include "feature/inventory/presentation/stock_search_bar.h"
#include "feature/inventory/presentation/transaction_history_cubit.h"
#include "shared/lazy_card_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace inventory {

namespace {

QString dashboardText(const QString &key) { return i18n(QStringLiteral("inventory_page.") + key); }

// The app bar's colour, as the bar itself takes it from the palette.
QColor barColor(const QWidget *widget) {
    return ColorExtension::shift(widget->palette().color(QPalette::Active, QPalette::Highlight), 0.06);
}

QColor onBarColor() { return AppColorScheme::light().onPrimary; }

QLabel *dashboardGlyph(QChar code, int size, QWidget *parent) {
    auto *label = new QLabel(QString(code), parent);
    QFont font(materialIconFontFamily());
    font.setPixelSize(size);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(onBarColor().name()));
    return label;
}

// An already finished task, for callers that must be given something to await when there is
// nothing left to load into.
QCoro::Task<void> nothingToLoad() { co_return; }

constexpr QChar kStockGlyph{0xE1A1};
constexpr QChar kHistoryGlyph{0xE889};
// What a stock row not built yet counts for; each built one takes its own height.
constexpr int kTileEstimate = 96;

} // namespace

// The Stock view: the search bar's place and the list area with its four contents.
class StockContent final : public QWidget {
public:
    // `onRecorded` runs after a row's page recorded a movement, once the list has been asked again.
    StockContent(std::shared_ptr<InventoryCubit> cubit, std::function<void()> onRecorded, QWidget *parent)
        : QWidget(parent), cubit_(std::move(cubit)), onRecorded_(std::move(onRecorded)) {
        setObjectName(QStringLiteral("StockContent"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The bar is built before controller_ exists. That works because the target's callbacks
        // read controller_ when they run, so they must not run during the bar's construction.
        layout->addWidget(new StockSearchBar(searchTarget(), this));

        area_ = new QStackedWidget(this);
        area_->setObjectName(QStringLiteral("stockListArea"));
        loading_ = new LoadingWidget(std::nullopt, 80, area_);
        loading_->setObjectName(QStringLiteral("stockLoading"));
        empty_ = new EmptyView(dashboardText(QStringLiteral("states.empty")), 120, area_);
        empty_->setObjectName(QStringLiteral("stockEmpty"));
        area_->addWidget(loading_);
        area_->addWidget(empty_);

        // Only the rows in view are built: a warehouse of thousands costs what the window shows.
        scroll_ = new LazyCardList(kTileEstimate, 10, nullptr, LazyCardList::RowHeights::measured);
        scroll_->setObjectName(QStringLiteral("stockScroll"));
        scroll_->setRowMargins(QMargins(12, 12, 12, 12));
        controller_ = new EasyRefreshController(this);
        refresher_ = new EasyRefresher(controller_, scroll_, EasyRefresher::Options{}, area_);
        refresher_->setObjectName(QStringLiteral("stockRefresher"));
        // The refresher's callbacks hold a guarded pointer, so a gesture reported after the view
        // is gone does nothing.
        QPointer<StockContent> self(this);
        refresher_->setOnRefresh([self] {
            if (self) detached(self->handleRefresh(), "[InventoryDashboardPage]");
        });
        refresher_->setOnLoad([self] {
            if (self) detached(self->handleLoadMore(), "[InventoryDashboardPage]");
        });
        area_->addWidget(refresher_);
        layout->addWidget(area_, 1);

        // Success sets the load footer here for every load, including those the search or a
        // recorded movement started. Failures are reported by the refresh and load-more handlers,
        // which know which gesture is waiting.
        cubit_->listen(this, [this](const InventoryState &, const InventoryState &now) {
            if (now.status == InventoryLoadStatus::success) {
                if (now.hasReachedMax) controller_->loadNoData();
                else controller_->loadComplete();
            }
            render(now);
        });
        // The tiles hold their texts: the rows are built again in the new language, once the
        // switch has reached every widget (the old tiles still hear it).
        setTranslatedText(empty_->messageLabel(), QStringLiteral("inventory_page.states.empty"));
        onLanguageChange(this, [this] {
            QTimer::singleShot(0, this, [this] {
                // Copied before the clear. Emptying shown_ makes showRows see a changed list;
                // otherwise the equal rows would make it return early and keep the old language.
                const QList<InventoryItem> items = shown_;
                shown_.clear();
                if (!items.isEmpty()) showRows(items);
            });
        });
        // Shows what the cubit already holds, without waiting for its next emission.
        render(cubit_->state());
    }

    // Runs while the controller, the refresher and the list still exist, since Qt deletes child
    // objects only after this destructor body.
    ~StockContent() override { controller_->dispose(); }

    EasyRefreshController *controller() const { return controller_; }

    // Loads page 1 again with the filter now in the state, product ids before warehouse, and then
    // tells the controller how it went. The error view's retry comes here too.
    QCoro::Task<> handleRefresh() {
        QPointer<StockContent> self(this);
        // A local share keeps the cubit alive over the wait, even if the view that holds it is
        // deleted.
        auto cubit = cubit_;
        const auto ids = cubit->state().productIds;
        if (ids) {
            auto loading = cubit->loadInventoryByProductIds(*ids);
            co_await std::move(loading);
        } else {
            // Passing false keeps the rows on screen during a pull to refresh.
            auto loading = cubit->loadInventory(false, cubit->state().warehouseId);
            co_await std::move(loading);
        }
        // The view may have been deleted during the wait, so no member may be touched before this
        // check.
        if (!self) co_return;
        const auto &now = cubit->state();
        if (now.status == InventoryLoadStatus::failure) {
            controller_->refreshFailed();
            co_return;
        }
        controller_->refreshCompleted(true);
        if (now.hasReachedMax) controller_->loadNoData();
        else controller_->loadComplete();
    }

    QCoro::Task<> handleLoadMore() {
        QPointer<StockContent> self(this);
        auto cubit = cubit_;
        if (cubit->state().hasReachedMax) {
            controller_->loadNoData();
            co_return;
        }
        const auto status = cubit->state().status;
        // The controller gets no answer here; the listener gives it when the load under way
        // succeeds.
        if (status == InventoryLoadStatus::loading || status == InventoryLoadStatus::loadingMore) co_return;
        auto loading = cubit->loadMore();
        co_await std::move(loading);
        if (!self) co_return;
        const auto &now = cubit->state();
        if (now.status == InventoryLoadStatus::failure) controller_->loadFailed();
        else if (!now.hasReachedMax) controller_->loadComplete();
        else controller_->loadNoData();
    }

private:
    // The search leaves its results to the list, and asks for the full list back.
    StockListTarget searchTarget() {
        QPointer<StockContent> self(this);
        // Held weakly, so the search bar's callbacks do not keep the cubit alive after its owners
        // let go of it.
        std::weak_ptr<InventoryCubit> holder = cubit_;
        return {[self, holder] {
                    auto cubit = holder.lock();
                    if (!self || !cubit) return;
                    // The previous list may have ended with loadNoData. The footer is opened again
                    // for the new list, and the listener closes it if the first page is already
                    // the last.
                    self->controller_->loadComplete();
                    detached(cubit->loadInventory(true, cubit->state().warehouseId), "[InventoryDashboardPage]");
                },
                [self, holder](QStringList ids) -> QCoro::Task<void> {
                    auto cubit = holder.lock();
                    if (!self || !cubit) return nothingToLoad();
                    self->controller_->loadComplete();
                    return cubit->loadInventoryByProductIds(std::move(ids));
                }};
    }

    void render(const InventoryState &state) {
        const bool noItems = state.items.isEmpty();
        // The loading view appears only without rows; a reload that kept its rows goes on showing
        // them. shown_ is left alone here, so if the same rows come back, showRows keeps the tiles
        // already built.
        if (state.status == InventoryLoadStatus::loading && noItems) {
            area_->setCurrentWidget(loading_);
            return;
        }
        // A failure takes over the area only when there is nothing to show. With rows present they
        // stay, and the controller reports the failed refresh or load.
        if (state.status == InventoryLoadStatus::failure && noItems) {
            showError(state.errorMessage.value_or(dashboardText(QStringLiteral("states.load_failed"))));
            return;
        }
        if (state.status == InventoryLoadStatus::success && noItems) {
            area_->setCurrentWidget(empty_);
            // Cleared together with the rows, so the next list is built afresh and not compared
            // with rows that are gone.
            shown_.clear();
            clearRows();
            return;
        }
        showRows(state.items);
        refresher_->setHasMore(!state.hasReachedMax);
        area_->setCurrentWidget(refresher_);
    }

    void showError(const QString &message) {
        // Deleted later, not at once: a retry that fails quickly can lead here while the old
        // view's own callback is still running.
        if (error_) error_->deleteLater();
        QPointer<StockContent> self(this);
        error_ = new ErrorView(message, [self] {
            if (self) detached(self->handleRefresh(), "[InventoryDashboardPage]");
        }, area_);
        error_->setObjectName(QStringLiteral("stockError"));
        area_->addWidget(error_);
        area_->setCurrentWidget(error_);
    }

    void clearRows() { scroll_->setRows(0, {}); }

    // Appends the rows of a further page; rebuilds when the list changed otherwise.
    void showRows(const QList<InventoryItem> &items) {
        // States also change for other reasons, such as a submission starting. Equal items mean
        // the built tiles can stay.
        if (items == shown_) return;
        // Counts as a further page only if the old rows are an unchanged start of the new ones.
        // Going from 20 rows to 40 with the first 20 equal appends 20; if one of those 20 has a
        // new quantity, the whole list is set again.
        const bool appended = !shown_.isEmpty() && items.size() > shown_.size() &&
                              std::equal(shown_.begin(), shown_.end(), items.begin());
        const qsizetype before = shown_.size();
        // Has to be updated before the list is told, because the row builder reads its item from
        // shown_ by index. Appended rows use the builder given at the last setRows and find their
        // items the same way.
        shown_ = items;
        if (appended) {
            scroll_->appendRows(int(items.size() - before));
            return;
        }
        QPointer<StockContent> self(this);
        scroll_->setRows(int(items.size()), [self](int row, QWidget *parent) -> QWidget * {
            // Rows are built when they come into view, so the view may be gone or the list shorter
            // by then.
            if (!self || row >= self->shown_.size()) return nullptr;
            std::weak_ptr<InventoryCubit> holder = self->cubit_;
            // Runs when a tile reports a recorded movement. The list is asked for again first,
            // then the page's callback brings the history up to date; each step checks its own
            // target, since the tile's page can outlive both.
            const auto reload = [holder, self] {
                if (auto cubit = holder.lock())
                    detached(cubit->loadInventory(true, cubit->state().warehouseId), "[InventoryDashboardPage]");
                if (self && self->onRecorded_) self->onRecorded_();
            };
            return createStockItemTile(self->shown_.at(row), reload, parent);
        });
    }

    std::shared_ptr<InventoryCubit> cubit_;
    std::function<void()> onRecorded_;
    QStackedWidget *area_ = nullptr;
    LoadingWidget *loading_ = nullptr;
    EmptyView *empty_ = nullptr;
    // Made anew for each failure, because the message is given at construction; null until the
    // first one.
    ErrorView *error_ = nullptr;
    LazyCardList *scroll_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    // The items behind the rows last given to scroll_. showRows compares against them, and the row
    // builder reads from them.
    QList<InventoryItem> shown_;
};

InventoryDashboardPage::InventoryDashboardPage(std::optional<QString> warehouseId, int initialTab, QWidget *parent,
                                               std::shared_ptr<InventoryRepository> repository)
    : QWidget(parent), warehouseId_(std::move(warehouseId)), initialTab_(initialTab), repository_(std::move(repository)) {
    setObjectName(QStringLiteral("InventoryDashboardPage"));
    if (!repository_) repository_ = sl.maybeGet<InventoryRepository>();
    if (!repository_) {
        // The page stops here with its layout and widget members still null. applyLayout tests
        // repository_ and currentTab tests tabs_ for this case.
        showMissingService(this, QStringLiteral("Stock levels"), "[InventoryDashboardPage]");
        return;
    }
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabStrip_ = new QWidget;
    tabStrip_->setObjectName(QStringLiteral("inventoryTabStrip"));
    auto *stripLayout = new QHBoxLayout(tabStrip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabBar(tabStrip_);
    tabs_->setObjectName(QStringLiteral("inventoryTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    // Captures nothing, so the language handler below can keep a copy that stays valid after the
    // constructor ends.
    const auto tabText = [](QChar glyph, const char *key) {
        return QString(glyph) + QStringLiteral("  ") + dashboardText(QLatin1String(key));
    };
    tabs_->addTab(tabText(kStockGlyph, "tabs.stock"));
    tabs_->addTab(tabText(kHistoryGlyph, "tabs.history"));
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { color: %1; background: transparent; padding: 10px; border: none;"
                                        " border-bottom: 2px solid transparent; }"
                                        " QTabBar::tab:selected { border-bottom: 2px solid %1; font-weight: 600; }")
                             .arg(onBarColor().name()));
    stripLayout->addWidget(tabs_);
    auto *bar = new CustomAppBar(dashboardText(QStringLiteral("title")), {}, tabStrip_, this);
    bar->setObjectName(QStringLiteral("inventoryAppBar"));
    onLanguageChange(this, [tabs = tabs_, bar, tabText] {
        tabs->setTabText(0, tabText(kStockGlyph, "tabs.stock"));
        tabs->setTabText(1, tabText(kHistoryGlyph, "tabs.history"));
        bar->setTitle(dashboardText(QStringLiteral("title")));
    });
    layout->addWidget(bar);

    modes_ = new QStackedWidget(this);
    tabbed_ = new QStackedWidget(modes_);
    tabbed_->setObjectName(QStringLiteral("inventoryTabbedBody"));
    side_ = new QWidget(modes_);
    side_->setObjectName(QStringLiteral("inventorySideBySide"));
    sideLayout_ = new QHBoxLayout(side_);
    sideLayout_->setContentsMargins(0, 0, 0, 0);
    sideLayout_->setSpacing(0);
    modes_->addWidget(tabbed_);
    modes_->addWidget(side_);
    layout->addWidget(modes_, 1);

    // Connected after the tabs were added: QTabBar selects its first tab by itself, and that
    // signal would build the stock view before the arrangement is known.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
}

InventoryDashboardPage::~InventoryDashboardPage() {
    // Running loads can hold a cubit longer than the page does. Closing it makes them drop their
    // answers instead of emitting.
    if (cubit_) cubit_->close();
    if (historyCubit_) historyCubit_->close();
}

int InventoryDashboardPage::currentTab() const { return tabs_ ? tabs_->currentIndex() : -1; }

QWidget *InventoryDashboardPage::stockView() {
    // Built once and then reused in both arrangements, so the list is loaded on first show and not
    // again on each switch.
    if (!stock_) {
        cubit_ = std::make_shared<InventoryCubit>(repository_);
        HolderScope::provide(this, cubit_);
        // A recorded movement belongs in the history too, whichever view shows it.
        QPointer<InventoryDashboardPage> self(this);
        // The history is reloaded only if its view exists already; the stock view does not build
        // it for this.
        stock_ = new StockContent(cubit_, [self] {
            if (self && self->history_) self->history_->reload();
        }, this);
        // Started after StockContent is listening, so the view sees the loading state too.
        detached(cubit_->loadInventory(false, warehouseId_), "[InventoryDashboardPage]");
    }
    return stock_;
}

QWidget *InventoryDashboardPage::historyView() {
    if (!history_) {
        historyCubit_ = std::make_shared<TransactionHistoryCubit>(repository_);
        history_ = new HistoryTab(historyCubit_, warehouseId_, this);
    }
    return history_;
}

// Wraps a view in a titled column for the wide arrangement. The holder becomes the view's parent,
// so applyLayout has to take the view back before the holder is deleted.
QWidget *InventoryDashboardPage::column(QChar glyph, const QString &titleKey, QWidget *view) {
    auto *holder = new QWidget(side_);
    holder->setObjectName(QStringLiteral("inventoryColumn"));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *band = new QWidget(holder);
    band->setObjectName(QStringLiteral("inventoryColumnHeader"));
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("#inventoryColumnHeader { background: %1; }").arg(barColor(this).name()));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(8, 8, 8, 8);
    bandLayout->addStretch(1);
    bandLayout->addWidget(dashboardGlyph(glyph, 18, band));
    auto *title = new QLabel(band);
    setTranslatedText(title, QStringLiteral("inventory_page.") + titleKey);
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(onBarColor().name()));
    bandLayout->addWidget(title);
    bandLayout->addStretch(1);
    layout->addWidget(band);
    layout->addWidget(view, 1);
    return holder;
}

void InventoryDashboardPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The first layout waits for the first show, when the window's width can decide the
    // arrangement. Later shows return early unless that width class changed.
    applyLayout();
}

void InventoryDashboardPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Resizes before the first show are ignored, so no view is built and no load started for a
    // page nobody has seen.
    if (laidOut_) applyLayout();
}

void InventoryDashboardPage::applyLayout() {
    if (!repository_) return;
    // Measures the whole window, not this page, which may be narrower than the window that holds
    // it.
    const bool wide = windowClassFor(window()->width()) == WindowClass::desktop;
    // Most resizes end here. Only crossing the desktop width moves the views.
    if (laidOut_ && wide == sideBySide_) return;
    const bool first = !laidOut_;
    laidOut_ = true;
    // Set before any view is placed, because showTab reads it and does nothing while side by side.
    sideBySide_ = wide;
    // The views move between the two arrangements; their state goes with them.
    while (QLayoutItem *entry = sideLayout_->takeAt(0)) {
        if (auto *widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    // Removing a page from a QStackedWidget neither deletes it nor changes its parent, so the view
    // is given back to this page in a separate step.
    if (stock_) tabbed_->removeWidget(stock_);
    if (history_) tabbed_->removeWidget(history_);
    if (stock_) stock_->setParent(this);
    if (history_) history_->setParent(this);
    tabStrip_->setVisible(!wide);
    if (wide) {
        // Wide needs both views at once, so this builds whichever is still missing and starts the
        // stock load if the Stock tab was never shown.
        sideLayout_->addWidget(column(kStockGlyph, QStringLiteral("tabs.stock"), stockView()), 1);
        auto *divider = new QWidget(side_);
        divider->setFixedWidth(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColorScheme::light().outlineVariant.name()));
        sideLayout_->addWidget(divider);
        sideLayout_->addWidget(column(kHistoryGlyph, QStringLiteral("tabs.history"), historyView()), 1);
        // setParent hides a widget, so views moved from the tabs have to be shown again.
        stock_->show();
        history_->show();
        modes_->setCurrentWidget(side_);
        return;
    }
    modes_->setCurrentWidget(tabbed_);
    // The first layout takes the requested tab, clamped: 5 becomes 1 and -1 becomes 0. Later ones
    // return to the tab that was selected before the columns took over.
    const int index = first ? std::clamp(initialTab_, 0, 1) : tabs_->currentIndex();
    // setCurrentIndex signals only when the index changes, so its signal is blocked and showTab is
    // called directly. The view is then placed exactly once in either case.
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(index);
    showTab(index);
}

void InventoryDashboardPage::showTab(int index) {
    // While wide, the columns own the views; adding one to the tab stack would pull it out of its
    // column.
    if (sideBySide_) return;
    // Each view is built the first time its tab is shown, and kept while the other one is.
    QWidget *view = index == 0 ? stockView() : historyView();
    // True on the first show and again after each switch from the columns, which took both views
    // out of this stack. The view not selected waits hidden under the page until its tab is
    // chosen.
    if (tabbed_->indexOf(view) < 0) tabbed_->addWidget(view);
    tabbed_->setCurrentWidget(view);
}

} // namespace inventory

#include "moc_inventory_dashboard_page.cpp"
