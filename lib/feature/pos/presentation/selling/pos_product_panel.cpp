/*
 * Shows the products as a search grid, an "all" page or one page per opened category, with the
 * units in the cart marked on them. The main holder feeds the search grid, the "all" page and the
 * list of categories, while a category gets a holder of its own when its tab is first opened. A
 * change of the main state corrects the search text, then the tabs, then the shown page, because
 * the page is looked up by tab index. Tab 0 is "all" and category i sits at tab i + 1, in the bar
 * and in tabPages_ alike.
 */
#include "feature/pos/presentation/selling/pos_product_panel.h"

#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/state/detached.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/product_grid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <vector>

namespace pos {

// One tab's grid over its own holder; it keeps its scroll position while another tab shows.
class PosProductsTab final : public QWidget {
public:
    PosProductsTab(std::shared_ptr<PosProductCubit> holder, const QString &id, PosProductPanel::ProductAction onTap,
                   PosProductPanel::ProductAction onLongPress, QWidget *parent)
        : QWidget(parent), holder(std::move(holder)) {
        // The object name is the category id, or "__all__" for the page over the main holder.
        setObjectName(id);
        stack_ = new QStackedLayout(this);
        refresh_ = new EasyRefreshController(this);
        grid = new ProductGrid(this);
        grid->setOnProductTap(std::move(onTap));
        grid->setOnLongPress(std::move(onLongPress));
        grid->setRefresh(refresh_, [this] { detached(pullToRefresh(), "[PosProductsTab]"); },
                         [this] { detached(loadMore(), "[PosProductsTab]"); });
        stack_->addWidget(grid);
        // The parameter hides the member of the same name and was moved from above, so this-> is
        // needed to reach the holder that is still set.
        this->holder->listen(this, [this](const PosProductState &, const PosProductState &) { render(); });
        render();
        onLanguageChange(this, [this] { render(); });
    }

    // Keeps the counts as well as drawing them, because render() hands them to the grid again
    // whenever the holder's products change.
    void setCartCounts(const QHash<QString, qint64> &counts) {
        counts_ = counts;
        grid->setProducts(holder->state().products, counts_);
    }

    std::shared_ptr<PosProductCubit> holder;
    ProductGrid *grid = nullptr;

private:
    // Runs on each state change and on a language change. The status view is thrown away and made
    // anew, so its text follows the current error and language.
    void render() {
        const PosProductState &state = holder->state();
        if (status_) {
            stack_->removeWidget(status_);
            status_->hide();
            // The retry callback belongs to this view and starts a load whose first state can lead
            // back here before the callback has returned, hence the deferred delete.
            status_->deleteLater();
            status_ = nullptr;
        }
        // Loading and error take the grid's place just while there are no products. With some on
        // hand the grid stays, and so does its scroll position.
        if (state.products.isEmpty() && state.status == PosProductStatus::loading) {
            status_ = new LoadingWidget(std::nullopt, 80, this);
        } else if (state.products.isEmpty() && state.status == PosProductStatus::error) {
            // The retry captures the holder and not the tab, and asks again with the category and
            // search text that the state holds at the moment of the press.
            status_ = new ErrorView(state.errorMessage.value_or(i18n(QStringLiteral("pos.products.load_failed"))),
                                    [holder = holder] {
                                        detached(holder->loadProducts(holder->state().selectedCategoryId,
                                                                      holder->state().searchQuery),
                                                 "[PosProductsTab]");
                                    },
                                    this);
        }
        if (status_) {
            stack_->addWidget(status_);
            stack_->setCurrentWidget(status_);
            return;
        }
        grid->setProducts(state.products, counts_);
        stack_->setCurrentWidget(grid);
    }

    QCoro::Task<> pullToRefresh() {
        // The tab can be deleted while the request runs: the panel drops its category pages when
        // the tabs are rebuilt. The guarded pointer tells so afterwards, and the local copy keeps
        // the holder alive until then.
        QPointer<PosProductsTab> self(this);
        auto holding = holder;
        co_await holding->refreshProducts();
        if (!self) co_return;
        if (holding->state().status == PosProductStatus::error) refresh_->refreshFailed();
        else refresh_->refreshCompleted(true);
        // Pulling starts again at page 1, so the end-of-list mark has to be set anew from hasMore:
        // a list that had reached its end may have further pages now, or the reverse.
        if (!holding->state().hasMore) refresh_->loadNoData();
        else refresh_->loadComplete();
    }

    QCoro::Task<> loadMore() {
        QPointer<PosProductsTab> self(this);
        auto holding = holder;
        // This reference is read before the wait only; afterwards the state is fetched from the
        // holder again, since the load may have changed it.
        const PosProductState &state = holding->state();
        if (!state.hasMore || state.isLoadingMore || state.status == PosProductStatus::loading) {
            refresh_->loadNoData();
            co_return;
        }
        co_await holding->loadMoreProducts();
        if (!self) co_return;
        if (holding->state().status == PosProductStatus::error) refresh_->loadFailed();
        else if (!holding->state().hasMore) refresh_->loadNoData();
        else refresh_->loadComplete();
    }

    QStackedLayout *stack_ = nullptr;
    EasyRefreshController *refresh_ = nullptr;
    // Null while the grid shows; otherwise the loading or error view now in the stack.
    QWidget *status_ = nullptr;
    QHash<QString, qint64> counts_;
};

QHash<QString, qint64> PosProductPanel::cartCounts(const QList<PosCartItemEntity> &lines) {
    QHash<QString, qint64> counts;
    // A missing key starts at 0, so lines add up: one product in two variants with quantities 2
    // and 3 gives a single entry of 5.
    for (const auto &line : lines) counts[line.productId] += line.qty;
    return counts;
}

PosProductPanel::PosProductPanel(std::shared_ptr<PosProductCubit> main, std::shared_ptr<CartCubit> cart,
                                 std::shared_ptr<ApiClient> api, HolderFactory makeHolder, ProductAction onProductTap,
                                 ProductAction onLongPress, std::shared_ptr<DisplayClock> clock, QWidget *parent)
    : QWidget(parent),
      main_(std::move(main)),
      cart_(std::move(cart)),
      api_(std::move(api)),
      makeHolder_(std::move(makeHolder)),
      onTap_(std::move(onProductTap)),
      onLongPress_(std::move(onLongPress)) {
    setObjectName(QStringLiteral("PosProductPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A scan sells what it finds; the search and the grid stay as the cashier left them.
    scan_ = new BarcodeScanField(main_,
                                 {.onProductFound = onTap_,
                                  .duplicateWindow = std::chrono::milliseconds(800),
                                  .onFocusRequesterReady = [this](std::function<void()> focus) { focusScanField_ = std::move(focus); },
                                  .clock = std::move(clock)},
                                 this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("posProductSearch"));
    setTranslatedText(search_, QStringLiteral("pos.products.search_hint"), QStringLiteral("🔍 "));
    search_->setClearButtonEnabled(true);
    auto *margin = new QVBoxLayout;
    margin->setContentsMargins(10, 8, 10, 4);
    margin->setSpacing(6);
    margin->addWidget(scan_);
    margin->addWidget(search_);
    column->addLayout(margin);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("posCategoryTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    column->addWidget(tabs_);
    content_ = new QStackedWidget(this);
    column->addWidget(content_, 1);

    // The search grid is filled by the panel itself and has no refresh or paging callbacks, unlike
    // the grids inside the tab pages.
    searchGrid_ = new ProductGrid(content_);
    searchGrid_->setObjectName(QStringLiteral("posSearchGrid"));
    searchGrid_->setOnProductTap(onTap_);
    searchGrid_->setOnLongPress(onLongPress_);
    content_->addWidget(searchGrid_);
    // The "all" page shares the main holder, so it needs no load of its own. It stays at position
    // 0 of tabPages_ for the panel's whole life.
    auto *all = new PosProductsTab(main_, QStringLiteral("__all__"), onTap_, onLongPress_, content_);
    tabPages_.append(all);
    content_->addWidget(all);

    // Every change of the text searches at once.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString &text) { detached(main_->searchProducts(text), "[PosProductPanel]"); });
    connect(search_, &QLineEdit::returnPressed, search_, [this] {
        // Enter starts no search, since each edit has already done so; it just gives the keyboard
        // back to the scan field.
        search_->clearFocus();
        refocusScanField();
    });
    // The clear button empties the text (which searches again) and hands the keys back to the scanner.
    if (auto *clear = search_->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        connect(clear, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, [this] { refocusScanField(); }); });
    // Opening a tab first makes its holder and page, then shows it. The other way round,
    // rebuildContent() would find no page and put up the waiting label.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        ensureCategoryTabLoaded(index);
        rebuildContent();
    });
    main_->listen(this, [this](const PosProductState &previous, const PosProductState &now) {
        // The field says what the grid shows: a list loaded without the typed word (after a sale,
        // say) empties it, without searching again.
        if (previous.searchQuery != now.searchQuery && search_->text().trimmed() != now.searchQuery.value_or(QString())) {
            // The comparison above uses the trimmed text: with "cola " in the field and "cola" as
            // the query they agree, so the space is not taken away while the next word is being
            // typed.
            const QSignalBlocker quiet(search_);
            search_->setText(now.searchQuery.value_or(QString()));
        }
        // The tabs come before the content: syncTabs() may replace the pages, and onMainState()
        // then picks the new one by its index.
        syncCategories(now.categories);
        onMainState();
    });
    cart_->listen(this, [this](const CartState &previous, const CartState &now) {
        if (previous.items != now.items) pushCartCounts();
    });
    // The listeners report later changes only. The holders may already carry a cart or a running
    // load, so the present state is drawn once here.
    counts_ = cartCounts(cart_->state().items);
    syncCategories(main_->state().categories);
    onMainState();
    onLanguageChange(this, [this] {
        if (tabs_->count() > 0) tabs_->setTabText(0, QStringLiteral("▦ ") + i18n(QStringLiteral("pos.products.all")));
        for (int i = 0; i < tabCategories_.size() && i + 1 < tabs_->count(); ++i)
            tabs_->setTabText(i + 1, categoryTabText(tabCategories_.at(i)));
        // Makes a loading or error view again, so a fallback error text appears in the new
        // language too.
        rebuildContent();
    });
}

PosProductPanel::~PosProductPanel() {
    // Closes the holders the panel asked makeHolder_ for. The main holder came from outside and is
    // left open here.
    for (auto &[id, holder] : categoryHolders_) holder->close();
}

void PosProductPanel::pushCartCounts() {
    // Counted afresh from all lines instead of adjusted, so removed lines and lowered quantities
    // need no handling of their own.
    counts_ = cartCounts(cart_->state().items);
    for (auto *page : tabPages_)
        if (page) page->setCartCounts(counts_);
    // Outside a search this grid is not shown, and rebuildContent() fills it with the current
    // counts when a search begins.
    if (main_->state().searchQuery) searchGrid_->setProducts(main_->state().filteredProducts, counts_);
}

void PosProductPanel::refocusScanField() {
    // Empty until the scan field hands over its focus function through onFocusRequesterReady.
    if (focusScanField_) focusScanField_();
}

// Compared with the list the tabs show, not with the holder's previous state: a listener that
// runs first may emit again, and then every later listener sees that newer emit as "previous".
// The tabs gather the categories of the whole list as its pages come: a search's few products,
// or a reload that starts again at the first page, take no tab away.
void PosProductPanel::syncCategories(const QList<QString> &categories) {
    if (main_->state().searchQuery) return;
    // New ids go to the end and known ones keep their place: with tabs a, b and a page holding b,
    // c the result is a, b, c.
    QList<QString> gathered = tabCategories_;
    for (const auto &id : categories)
        if (!gathered.contains(id)) gathered.append(id);
    // With nothing new it stops here, which also spares the name requests that would otherwise go
    // out for every state change.
    if (gathered.isEmpty() || gathered == tabCategories_) return;
    // The tabs appear at once with the names known so far; the answers of syncCategoryNames()
    // relabel them later.
    syncTabs(gathered);
    detached(syncCategoryNames(gathered), "[PosProductPanel]");
}

void PosProductPanel::syncTabs(const QList<QString> &categories) {
    if (categories.isEmpty() || categories == tabCategories_) return;
    // The bar has one tab more than there are categories. The selected index is kept when that
    // number stays the same, otherwise "all" is selected.
    const bool keepSelection = tabs_->count() == categories.size() + 1;
    tabCategories_ = categories;
    // Removing and adding tabs moves the current index along the way. Without the blocker each
    // move would reach the currentChanged handler and load categories nobody opened.
    QSignalBlocker quiet(tabs_);
    const int selected = keepSelection ? tabs_->currentIndex() : 0;
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabs_->addTab(QStringLiteral("▦ ") + i18n(QStringLiteral("pos.products.all")));
    for (const auto &id : tabCategories_) tabs_->addTab(categoryTabText(id));
    tabs_->setCurrentIndex(selected);
    // Pages for the categories: a tab whose holder exists shows its grid.
    for (qsizetype i = 1; i < tabPages_.size(); ++i) {
        // The pages after "all" are dropped but their holders stay in categoryHolders_, so a
        // category opened before shows its products again without a new request.
        if (!tabPages_.at(i)) continue;
        content_->removeWidget(tabPages_.at(i));
        tabPages_.at(i)->setParent(nullptr);
        tabPages_.at(i)->deleteLater();
    }
    tabPages_.resize(1);
    for (const auto &id : tabCategories_) {
        auto found = categoryHolders_.find(id);
        if (found == categoryHolders_.end()) {
            // A null entry keeps the positions in step with the tabs; ensureCategoryTabLoaded()
            // puts the page there when the tab is opened.
            tabPages_.append(nullptr);
            continue;
        }
        auto *page = new PosProductsTab(found->second, id, onTap_, onLongPress_, content_);
        page->setCartCounts(counts_);
        content_->addWidget(page);
        tabPages_.append(page);
    }
}

// Asks for the name of each category and relabels the tabs once all answers are in. The list is
// taken by value because the coroutine outlives the caller's list.
QCoro::Task<> PosProductPanel::syncCategoryNames(QList<QString> categories) {
    if (categories.isEmpty()) co_return;
    QPointer<PosProductPanel> self(this);
    // Each call takes a new number. If the categories change while answers are pending, the older
    // call finds a different number at the end and leaves the labels to the newer one.
    const int generation = ++nameGeneration_;
    auto api = api_;
    QList<QString> ids;
    for (const auto &id : categories)
        if (!ids.contains(id)) ids.append(id);
    std::vector<QCoro::Task<ApiResponse<Json>>> calls;
    // All requests are started before the first is awaited, so they run side by side and the wait
    // is about that of the slowest, not the sum.
    for (const auto &id : ids) calls.push_back(api->get(QStringLiteral("categories/") + ApiClient::pathSegment(id)));
    QHash<QString, QString> names;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QString name;
        try {
            auto answer = co_await std::move(calls[size_t(i)]);
            // A name counts only as a string inside a JSON object. Another shape, or a request
            // that throws, leaves it empty, and that one tab gets the unnamed label while the rest
            // keep theirs.
            if (answer.data && answer.data->is_object()) {
                const auto found = answer.data->find("name");
                if (found != answer.data->end() && found->is_string())
                    name = QString::fromStdString(found->get<std::string>());
            }
        } catch (const std::exception &) {
            name.clear();
        }
        if (!name.isEmpty()) names.insert(ids.at(i), name);
    }
    // The pointer is tested first, since nameGeneration_ is a member and must not be read once the
    // panel is gone.
    if (!self || generation != nameGeneration_) co_return;
    categoryNames_ = names;
    for (int i = 0; i < tabCategories_.size(); ++i)
        tabs_->setTabText(i + 1, categoryTabText(tabCategories_.at(i)));
}

// A category the server did not name (yet) never shows its id.
QString PosProductPanel::categoryTabText(const QString &id) const {
    return categoryNames_.value(id, i18n(QStringLiteral("pos.products.category_unnamed")));
}

void PosProductPanel::selectTab(int index) {
    tabs_->setCurrentIndex(index);
    // The bar signals a change only when the index differs, so both steps are called here for a
    // tab already selected. After a real change they run a second time, and loadedCategories_
    // keeps that from loading twice.
    ensureCategoryTabLoaded(index);
    rebuildContent();
}

void PosProductPanel::ensureCategoryTabLoaded(int index) {
    // Index 0 is "all", which the main holder loads. With 3 categories the valid indexes are 1 to
    // 3, and index 1 means tabCategories_[0].
    if (index <= 0 || index > tabCategories_.size()) return;
    const QString id = tabCategories_.at(index - 1);
    if (loadedCategories_.contains(id)) return;
    // Marked before the load starts, so a call that comes in meanwhile does not start another. The
    // mark stays after a failure; the error view offers the retry.
    loadedCategories_.insert(id);
    // A reference into a std::map stays valid when other entries are added, so it can still be
    // used after the load has begun.
    auto &holder = categoryHolders_[id];
    if (!holder) holder = makeHolder_();
    detached(holder->loadProducts(id), "[PosProductPanel]");
    if (index < tabPages_.size() && !tabPages_.at(index)) {
        auto *page = new PosProductsTab(holder, id, onTap_, onLongPress_, content_);
        page->setCartCounts(counts_);
        content_->addWidget(page);
        tabPages_[index] = page;
    }
}

void PosProductPanel::reloadCategoryTabs() {
    // A category not opened yet has nothing to renew and loads when its tab is selected. The main
    // holder is not covered; the caller refreshes it separately.
    for (auto &[id, holder] : categoryHolders_)
        if (loadedCategories_.contains(id)) detached(holder->refreshProducts(), "[PosProductPanel]");
}

ProductGrid *PosProductPanel::visibleGrid() const {
    QWidget *current = content_->currentWidget();
    if (current == searchGrid_) return searchGrid_;
    // PosProductsTab has no Q_OBJECT, so qobject_cast cannot recognise it. Null comes back while a
    // loading, error or waiting view of the panel is in front.
    if (auto *tab = dynamic_cast<PosProductsTab *>(current)) return tab->grid;
    return nullptr;
}

void PosProductPanel::onMainState() {
    const PosProductState &state = main_->state();
    // A search looks through the main holder's list, so the tabs are hidden during it and return
    // when the query is cleared.
    tabs_->setVisible(!state.searchQuery && !tabCategories_.isEmpty());
    rebuildContent();
}

// Chooses what to show in a fixed order: a loading or error view of the main list, then the search
// results, then the selected tab.
void PosProductPanel::rebuildContent() {
    const PosProductState &state = main_->state();
    if (mainStatus_) {
        content_->removeWidget(mainStatus_);
        mainStatus_->hide();
        mainStatus_->deleteLater();
        mainStatus_ = nullptr;
    }
    // An empty main list that is loading covers whichever tab is selected. Once it has products, a
    // reload leaves the current page in front.
    if (state.products.isEmpty() && state.status == PosProductStatus::loading) {
        mainStatus_ = new LoadingWidget(std::nullopt, 80, content_);
    } else if (state.products.isEmpty() && state.status == PosProductStatus::error && !state.searchQuery) {
        // During a search a failure with no products falls through to the empty search grid
        // instead. The retry here loads all products without a filter.
        mainStatus_ = new ErrorView(state.errorMessage.value_or(i18n(QStringLiteral("pos.products.load_failed"))),
                                    [main = main_] { detached(main->loadProducts(), "[PosProductPanel]"); }, content_);
    }
    if (mainStatus_) {
        content_->addWidget(mainStatus_);
        content_->setCurrentWidget(mainStatus_);
        return;
    }
    if (state.searchQuery) {
        searchGrid_->setProducts(state.filteredProducts, counts_);
        content_->setCurrentWidget(searchGrid_);
        return;
    }
    // An empty tab bar reports -1 as its index, which is raised to 0, the "all" page.
    const int index = tabCategories_.isEmpty() ? 0 : std::max(0, tabs_->currentIndex());
    QWidget *page = index < tabPages_.size() ? tabPages_.at(index) : nullptr;
    if (!page) {
        auto *waiting = new QLabel(QStringLiteral("…"), content_);
        waiting->setAlignment(Qt::AlignCenter);
        waiting->setObjectName(QStringLiteral("__loading__") + tabCategories_.value(index - 1));
        // The label is held as mainStatus_, so the next rebuild removes it like any other status
        // view and it does not pile up in the stack.
        mainStatus_ = waiting;
        content_->addWidget(waiting);
        page = waiting;
    }
    content_->setCurrentWidget(page);
}

} // namespace pos

#include "moc_pos_product_panel.cpp"
