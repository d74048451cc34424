/*
 * Shows the orders in one tab per status, each with its own cubit and its own list of cards, under
 * a shared search field, province filter and grid toggle. A tab fetches when it is first opened;
 * after that its cubit's state changes drive OrderTabPage::render, which updates the cards in
 * place or builds them again. User actions go the other way, through detached coroutines that call
 * the cubits. Those coroutines can outlive the page, so they check a QPointer after each wait
 * before touching a widget. Printing the unprinted orders is a separate run that talks to the
 * repository directly and refreshes the opened tabs at the end.
 */
#include "feature/order/presentation/order_list_page.h"

#include "core/platform/platform_unavailable.h"
#include "core/platform/print_dialog.h"
#include "core/platform/plugin_registry.h"
#include "core/widgets/confirm_dialog.h"
#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/utils/app_config.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/order/data/models/sale_order_model.h"
#include "feature/order/data/services/order_invoice_pdf_service.h"
#include "feature/order/domain/repositories/order_repository.h"
#include "feature/order/presentation/order_card.h"
#include "feature/order/presentation/order_detail_page.h"
#include "feature/order/presentation/order_invoice_actions.h"
#include "feature/order/presentation/order_list_cubit.h"
#include "shared/lazy_card_list.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace order {

namespace {

// What an order row not built yet counts for; each built one takes its own height.
constexpr int kOrderRowEstimate = 170;

// A card that waits for its close mark: a day is longer than anyone leaves a till.
constexpr std::chrono::milliseconds kUntilClosed = std::chrono::hours(24);

struct FilterOption {
    const char *status;  // null: every status
    const char *labelKey;
};

// The position in this table is the tab index, used for the label, the status filter and the empty
// text alike. A new status also needs its own order.empty text, because emptyKeyOf builds that key
// from the status.
constexpr FilterOption kFilterOptions[OrderListPage::kTabCount] = {
    {nullptr, "order.status.all"},
    {"draft", "order.status.draft"},
    {"approved", "order.status.approved"},
    {"posted", "order.status.posted"},
    {"partially_shipped", "order.status.partially_shipped"},
    {"completed", "order.status.completed"},
    {"cancelled", "order.status.cancelled"},
};

// Mobile windows get no side margin; the cards in list form bring their own.
int sideMarginFor(int width) {
    switch (windowClassFor(width)) {
    case WindowClass::desktop: return 32;
    case WindowClass::tablet: return 16;
    case WindowClass::mobile: break;
    }
    return 0;
}

// The icon is the button's text drawn in the icon font, so a later setText with another glyph
// changes the icon, as refreshChrome does.
QToolButton *barAction(QChar glyph, const QString &tooltip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setText(glyph);
    button->setStyleSheet(QStringLiteral("QToolButton{font-family:'%1';font-size:22px;border:none;padding:4px;}")
                              .arg(materialIconFontFamily()));
    return button;
}

// The province sheet: the all option, then the server's provinces with their order counts.
class ProvinceFilterSheet final : public QWidget {
public:
    ProvinceFilterSheet(std::shared_ptr<OrderRepository> repository, std::optional<QString> current)
        : current_(std::move(current)) {
        setObjectName(QStringLiteral("ProvinceFilterSheet"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(16, 8, 16, 16);
        auto *title = new QLabel(i18n(QStringLiteral("order.filter.by_province")), this);
        title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;"));
        column_->addWidget(title);
        // "All provinces" answers with an empty string, which openProvinceFilter turns into no
        // filter. A province row answers with its name.
        column_->addWidget(option(i18n(QStringLiteral("order.filter.all_provinces")), QString(), !current_, {}));
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        column_->addWidget(line);
        status_ = new QLabel(QStringLiteral("\u231B"), this);
        status_->setAlignment(Qt::AlignCenter);
        column_->addWidget(status_);
        // Started last: the coroutine runs at once up to its first wait and writes to status_ and
        // column_, which must exist by then.
        detached(load(std::move(repository)), "[ProvinceFilterSheet]");
    }

private:
    QPushButton *option(const QString &label, const QString &value, bool selected, std::optional<int> count) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("province_option"));
        button->setProperty("province", value);
        button->setCheckable(true);
        button->setChecked(selected);
        button->setText(count ? QStringLiteral("%1    %2").arg(label).arg(*count) : label);
        // A plain row with dark ink: the application's buttons are white on amber.
        button->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px;border:none;background:transparent;"
                                             "color:#212121;}"
                                             "QPushButton:checked{background:#E3F2FD;color:#0D47A1;font-weight:700;}"));
        // The value is captured by copy, since the click comes long after this call has returned.
        connect(button, &QPushButton::clicked, this, [this, value] {
            if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(value);
        });
        return button;
    }

    QCoro::Task<> load(std::shared_ptr<OrderRepository> repository) {
        QPointer<ProvinceFilterSheet> self = this;
        QList<ShippingProvinceCount> provinces;
        // The failure is carried out of the catch block so that one check of self covers both
        // outcomes before a label is touched.
        std::exception_ptr failure;
        try {
            auto fetching = repository->getShippingProvinces();
            provinces = co_await std::move(fetching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        if (failure) {
            status_->setText(errorMessage(failure));
            status_->setStyleSheet(QStringLiteral("color:#C62828;"));
            co_return;
        }
        if (provinces.isEmpty()) {
            status_->setText(i18n(QStringLiteral("order.filter.no_provinces")));
            co_return;
        }
        status_->hide();
        // Without a current province the comparison is false for every row, and only the "all"
        // option is checked.
        for (const auto &p : provinces)
            column_->addWidget(option(p.province, p.province, current_ == p.province, p.count));
    }

    std::optional<QString> current_;
    QVBoxLayout *column_ = nullptr;
    QLabel *status_ = nullptr;
};

} // namespace

// ---- tab page ----

OrderTabPage::OrderTabPage(std::shared_ptr<OrderListCubit> cubit, QString emptyKey, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), emptyKey_(std::move(emptyKey)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Only the cards in view are built: a tab of thousands of orders costs what the window shows.
    scroll_ = new LazyCardList(kOrderRowEstimate, 0, this, LazyCardList::RowHeights::measured);
    loadingMore_ = new QLabel(QStringLiteral("\u231B"));
    loadingMore_->setObjectName(QStringLiteral("order_loading_more"));
    loadingMore_->setAlignment(Qt::AlignCenter);
    loadingMore_->hide();
    scroll_->setFooter(loadingMore_);
    controller_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(controller_, scroll_, EasyRefresher::Options{}, this);
    refresher_->setObjectName(QStringLiteral("order_tab_refresher"));
    refresher_->setOnRefresh([this] { detached(onRefresh(), "[OrderTabPage]"); });
    refresher_->setOnLoad([this] { detached(onLoad(), "[OrderTabPage]"); });
    column->addWidget(refresher_);
    // The rows are drawn before the footer is told how the load ended, so the footer is judged
    // against the new rows.
    subscription_ = cubit_->listen(this, [this](const OrderListState &previous, const OrderListState &state) {
        render();
        afterLoad(previous, state);
    });
    // Draws the state the cubit already holds, so the page is not blank before the first change
    // arrives.
    render();
    // The cards and panels are built in one language: a switch builds those in view again.
    onLanguageChange(this, [this] {
        // The orders themselves are equal after a language switch, so render would keep the old
        // cards. Forgetting the shape forces it down the path that builds them again.
        shownShape_.reset();
        render();
    });
}

OrderTabPage::~OrderTabPage() {
    // The cubit is shared and may outlive this page, so its changes must stop reaching render
    // before the widgets go.
    QObject::disconnect(subscription_);
    // The frame goes with this page; the controller tells nobody anything after it.
    controller_->dispose();
}

void OrderTabPage::afterLoad(const OrderListState &previous, const OrderListState &state) {
    // Reloads also come from the search, the province and the cards, not only from a pull: the
    // footer must not stay at "no more" from the rows that were replaced.
    if (previous.status == OrderListStatus::loading && state.status != OrderListStatus::loading)
        controller_->loadEnded(false, state.hasMore);
}

QCoro::Task<> OrderTabPage::onRefresh() {
    QPointer<OrderTabPage> self(this);
    // A share of its own keeps the cubit alive through the wait even if the page is destroyed;
    // self then tells whether controller_ may still be used.
    auto cubit = cubit_;
    auto refreshing = cubit->refreshOrders();
    co_await std::move(refreshing);
    if (!self) co_return;
    const auto &s = cubit->state();
    const bool failed = s.status == OrderListStatus::failure;
    controller_->refreshEnded(failed, s.hasMore);
    // A failed reload still leaves the footer following the tab's hasMore.
    if (failed) controller_->loadEnded(false, s.hasMore);
}

QCoro::Task<> OrderTabPage::onLoad() {
    QPointer<OrderTabPage> self(this);
    auto cubit = cubit_;
    const auto &before = cubit->state();
    // The pull is answered at once when there is no further page or a load is already running, so
    // the footer does not wait for a request that was never sent.
    if (!before.hasMore || before.status == OrderListStatus::loading || before.status == OrderListStatus::loadingMore) {
        controller_->loadNoData();
        co_return;
    }
    auto loading = cubit->loadMoreOrders();
    co_await std::move(loading);
    if (!self) co_return;
    const auto &s = cubit->state();
    controller_->loadEnded(s.status == OrderListStatus::failure, s.hasMore);
}

std::pair<int, int> OrderTabPage::gridShape(int width) {
    // A cell wants about 320 pixels, within two to four columns. A width of 1000 gives 3 columns
    // of height 200, 1300 gives 4 of height 188, and 500 would give 1 but is raised to 2.
    const int columns = std::clamp(width / 320, 2, 4);
    return {columns, columns == 4 ? 188 : 200};
}

void OrderTabPage::setLayoutMode(int sideMargin, bool grid) {
    // The order page calls this on every resize, mostly with the same values; without this return
    // each of those calls would render again.
    if (sideMargin == sideMargin_ && grid == grid_ && !mode_.isEmpty()) return;
    sideMargin_ = sideMargin;
    grid_ = grid;
    render();
}

void OrderTabPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The cell height follows from the column count alone, so comparing the columns is enough to
    // notice a new shape. Widths within the same count need no render.
    if (grid_ && gridShape(width()).first != columns_) render();
}

QList<OrderCard *> OrderTabPage::cards() const {
    QList<OrderCard *> out;
    for (int row = 0; row < scroll_->rowCount(); ++row) {
        // Rows out of view may have no widget and are skipped. In the grid the row is the card
        // itself; in list form the card sits inside the holder made by buildRow.
        QWidget *widget = scroll_->rowWidget(row);
        if (auto *card = widget ? qobject_cast<OrderCard *>(widget) : nullptr) out << card;
        else if (auto *inner = widget ? widget->findChild<OrderCard *>() : nullptr) out << inner;
    }
    return out;
}

void OrderTabPage::reload() { detached(cubit_->refreshOrders(), "[OrderTabPage]"); }

void OrderTabPage::openDetail(const QString &orderId) {
    // Without a navigator nothing opens, and no reload is scheduled either.
    auto *navigator = Navigator::of(this);
    QWidget *page = nullptr;
    if (navigator) {
        page = navigator->push(PageRoute{{QStringLiteral("/order-detail"), orderId},
                                         [orderId](QWidget *parent) { return new OrderDetailPage(orderId, parent); }});
    }
    if (!page) return;
    // The detail has closed once the list's own page is on top again.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(navigator, &Navigator::changed, this, [this, navigator, connection] {
        QWidget *current = navigator->currentPage();
        // Pages opened on top of the detail also raise this signal. As long as the current page
        // does not contain this list, the handler stays connected and waits.
        if (!current || !current->isAncestorOf(this)) return;
        QObject::disconnect(*connection);
        reload();
    });
}

// Draws the cubit's whole state. Without orders a single panel takes the place of the rows; with
// orders the cards are kept where possible and rebuilt only when the layout or language has
// changed. mode_ records which form is on screen.
void OrderTabPage::render() {
    const auto &s = cubit_->state();
    // The status matters only while there are no rows. A failed further page therefore keeps its
    // cards on screen instead of giving way to the error panel.
    if (s.orders.isEmpty()) {
        // Parented at once, so what it holds finds the holders above the page while it is built.
        auto *content = new QWidget(scroll_->viewport());
        content->setObjectName(QStringLiteral("order_tab_content"));
        auto *column = new QVBoxLayout(content);
        if (s.status == OrderListStatus::loading || s.status == OrderListStatus::initial) {
            mode_ = QStringLiteral("loading");
            column->addWidget(new LoadingWidget(std::nullopt, 80, content));
        } else if (s.status == OrderListStatus::failure) {
            mode_ = QStringLiteral("error");
            // The retry runs the same reload as a changed card does, with the filters the cubit
            // already holds.
            column->addWidget(new ErrorView(s.errorMessage.value_or(i18n(QStringLiteral("order.list.load_failed"))),
                                            [this] { reload(); }, content));
        } else {
            mode_ = QStringLiteral("empty");
            auto *empty = new EmptyView(i18n(emptyKey_), 120, content);
            empty->setObjectName(QStringLiteral("order_empty_view"));
            column->addWidget(empty);
        }
        // Dropping the remembered rows and shape makes the next list start with setRows, since the
        // panel has replaced the rows that updateRows would build on.
        shown_.clear();
        shownShape_.reset();
        loadingMore_->hide();
        scroll_->setRowMargins({});
        scroll_->setRows(0, {});
        scroll_->setHeader(content);
        // Nothing to append to: a failed or running first page must not ask for page 2.
        refresher_->setHasMore(false);
        return;
    }
    mode_ = QStringLiteral("list");
    scroll_->setHeader(nullptr);
    // Height 0 belongs to list form, where cellHeight_ is not used and each card takes its own
    // height.
    const auto [columns, height] = grid_ ? gridShape(width()) : std::pair<int, int>{1, 0};
    columns_ = columns;
    cellHeight_ = height;
    const auto shape = std::make_tuple(grid_, columns, height, sideMargin_);
    // shown_ must hold the new orders before the list is updated, because buildRow reads from it.
    // The old rows are kept in before for the comparison.
    const QList<SaleOrderEntity> before = std::exchange(shown_, s.orders);
    // A further page joins the cards shown and a changed order is redrawn where it stands.
    const auto changed = [&](int row) { return row >= before.size() || !(before.at(row) == s.orders.at(row)); };
    // If 20 rows were shown and 40 have come, rows 20 to 39 count as changed because they lie past
    // the old end, and rows 0 to 19 only if their order differs. Another shape skips updateRows
    // altogether, as the columns and margins no longer fit.
    const bool followed = shownShape_ == shape && scroll_->updateRows(int(s.orders.size()), changed);
    if (!followed) {
        shownShape_ = shape;
        // Setting the rows anew can move the scroll position, so it is read before and put back
        // after.
        const int oldScroll = scroll_->verticalScrollBar()->value();
        // Grid cells share the width evenly at one height, in rows.
        const int edge = grid_ ? 12 : 8;
        scroll_->setRowMargins(QMargins(sideMargin_, edge, sideMargin_, edge));
        scroll_->setColumns(columns, grid_ ? 12 : 0, 12);
        // The list keeps this builder and calls it later, when a row comes into view; a page that
        // is gone yields no widget.
        QPointer<OrderTabPage> self(this);
        scroll_->setRows(int(s.orders.size()),
                         [self](int row, QWidget *parent) { return self ? self->buildRow(row, parent) : nullptr; });
        scroll_->verticalScrollBar()->setValue(oldScroll);
    }
    loadingMore_->setVisible(s.status == OrderListStatus::loadingMore);
    // Laid out first, so the frame judges the new rows' height rather than an empty viewport.
    if (s.hasMore && !refresher_->hasMore()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refresher_->setHasMore(s.hasMore);
}

// Builds the widget for one row when the list asks for it. The grid returns the card itself at the
// fixed cell height; list form wraps it in a holder that supplies the spacing.
QWidget *OrderTabPage::buildRow(int row, QWidget *parent) {
    // The list may ask for a row that the current orders no longer have.
    if (row >= shown_.size()) return nullptr;
    const SaleOrderEntity &order = shown_.at(row);
    // A copy, because order refers into shown_, which the next render replaces while the card's
    // handlers live on.
    const QString id = order.id;
    // A card's change is reported once its request has answered, when this tab may be gone.
    const QPointer<OrderTabPage> self(this);
    OrderCard::Options options{.onTap =
                                   [self, id] {
                                       if (self) self->openDetail(id);
                                   },
                               .onChanged =
                                   [self] {
                                       if (self) self->reload();
                                   }};
    options.compact = grid_;
    if (grid_) {
        options.margin = {};
        auto *card = new OrderCard(order, options, parent);
        card->setFixedHeight(cellHeight_);
        // Cells share the width evenly; a long number is cut rather than widening a column.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        return card;
    }
    auto *holder = new QWidget(parent);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(16, 6, 16, 6);
    box->addWidget(new OrderCard(order, options, holder));
    return holder;
}

// ---- page ----

std::optional<QString> OrderListPage::tabStatus(int index) {
    // The index must be a valid tab, from 0 to kTabCount - 1; callers filter out -1 beforehand.
    const char *status = kFilterOptions[index].status;
    return status ? std::optional<QString>(QString::fromLatin1(status)) : std::nullopt;
}

QString OrderListPage::emptyKeyOf(int index) {
    // Tab 1 gives order.empty.draft; tab 0 has no status and gives order.empty.all.
    const auto status = tabStatus(index);
    return status ? QStringLiteral("order.empty.") + *status : QStringLiteral("order.empty.all");
}

OrderListPage::OrderListPage(QWidget *parent) : QWidget(parent), repository_(sl.maybeGet<OrderRepository>()) {
    setObjectName(QStringLiteral("OrderListPage"));
    // Without the repository only the notice is built. The bar, tabs and cubits stay unset, which
    // is why the destructor and resizeEvent check before using them.
    if (!repository_) {
        showMissingService(this, QStringLiteral("Orders"), "[OrderListPage]");
        return;
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    provinceButton_ = barAction(QChar(0xEF4F), i18n(QStringLiteral("order.filter.by_province")),
                                QStringLiteral("order_province_filter"), this);
    viewToggle_ = barAction(QChar(0xE9B0), i18n(QStringLiteral("order.view.grid")), QStringLiteral("order_view_toggle"), this);
    printButton_ = barAction(QChar(0xE8AD), i18n(QStringLiteral("order.print.print_unprinted")),
                             QStringLiteral("order_print_unprinted"), this);
    bar_ = new CustomAppBar(i18n(QStringLiteral("order.list.title")), {provinceButton_, viewToggle_, printButton_}, nullptr, this);
    column->addWidget(bar_);

    auto *scan = scanButton_ = barAction(QChar(0xF206), i18n(QStringLiteral("shared_widgets.barcode_scanner.title")),
                                         QStringLiteral("order_scan_barcode"), this);
    // The handler reads tabs_, which is created further down; it runs only after a change of text
    // and a pause, when the page is complete. It searches the tab open at that moment.
    search_ = new AppSearchTextField(
        {.hint = i18n(QStringLiteral("order.list.search_hint")),
         .onChanged = [this](const QString &text) { detached(cubits_[tabs_->currentIndex()]->search(text), "[OrderListPage]"); },
         .debounce = std::chrono::milliseconds(kSearchPauseMs),
         .trailing = scan},
        this);
    search_->setObjectName(QStringLiteral("order_search"));
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 4);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    provinceChip_ = new QWidget(this);
    provinceChip_->setObjectName(QStringLiteral("order_province_chip"));
    auto *chipRow = new QHBoxLayout(provinceChip_);
    chipRow->setContentsMargins(16, 4, 16, 4);
    provinceChipText_ = new QLabel(provinceChip_);
    provinceChipText_->setStyleSheet(QStringLiteral("background:#E3F2FD;border-radius:12px;padding:4px 10px;"));
    auto *chipRemove = new QToolButton(provinceChip_);
    chipRemove->setObjectName(QStringLiteral("order_province_chip_remove"));
    chipRemove->setText(QStringLiteral("\u2715"));
    chipRemove->setAutoRaise(true);
    chipRow->addWidget(provinceChipText_);
    chipRow->addWidget(chipRemove);
    chipRow->addStretch();
    column->addWidget(provinceChip_);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("order_status_tabs"));
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    stack_ = new QStackedWidget(this);
    for (int i = 0; i < kTabCount; ++i) {
        tabs_->addTab(i18n(QString::fromLatin1(kFilterOptions[i].labelKey)));
        // Every tab has its own cubit, so each keeps its own search text, rows and page number.
        // Nothing is fetched yet.
        cubits_[i] = std::make_shared<OrderListCubit>(repository_);
        pages_[i] = new OrderTabPage(cubits_[i], emptyKeyOf(i), stack_);
        stack_->addWidget(pages_[i]);
    }
    column->addWidget(tabs_);
    column->addWidget(stack_, 1);

    // Connected after the tabs are added, because a QTabBar already reports a current tab when its
    // first one goes in. The first tab is loaded explicitly below instead.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { handleTabChanged(index); });
    connect(provinceButton_, &QToolButton::clicked, this, [this] { detached(openProvinceFilter(), "[OrderListPage]"); });
    connect(viewToggle_, &QToolButton::clicked, this, [this] { setGrid(!grid_); });
    connect(printButton_, &QToolButton::clicked, this, [this] { detached(printAllUnprinted(), "[OrderListPage]"); });
    connect(scan, &QToolButton::clicked, this, [this] { detached(scanBarcodeForOrder(), "[OrderListPage]"); });
    connect(chipRemove, &QToolButton::clicked, this, [this] { applyProvince(std::nullopt); });

    refreshChrome();
    applyMargins();
    ensureLoaded(0);
    onLanguageChange(this, [this] { retranslate(); });
}

// Stops what may still be running for the page. Closed cubits drop late answers, since fetchPage
// checks isClosed before it emits.
OrderListPage::~OrderListPage() {
    // A batch still being laid out for this page stops.
    if (batchCancel_) batchCancel_->store(true);
    for (auto &cubit : cubits_)
        if (cubit) cubit->close();
}

void OrderListPage::ensureLoaded(int index) {
    if (loaded_.contains(index)) return;
    // Marked before the answer is known, so a tab whose first load failed is not fetched again by
    // switching to it; the error panel's retry does that.
    loaded_.insert(index);
    // This first call gives the cubit its fixed status. A province stored earlier is already in
    // its state and goes into the same request.
    detached(cubits_[index]->filterByStatus(tabStatus(index)), "[OrderListPage]");
}

void OrderListPage::handleTabChanged(int index) {
    // A QTabBar reports -1 when it has no current tab.
    if (index < 0) return;
    stack_->setCurrentIndex(index);
    ensureLoaded(index);
    // The one search field shows the text of the tab now open. If tab 0 searched for "123" and tab
    // 2 has no search, switching to tab 2 clears the field and switching back restores "123".
    const QString query = cubits_[index]->state().searchQuery.value_or(QString());
    if (search_->text() != query) {
        search_->setText(query);
        search_->lineEdit()->setCursorPosition(query.size());
    }
}

void OrderListPage::applyMargins() {
    // The window's width decides, not the page's, as the page may share the window with other
    // panes. Hidden tabs are updated too, so they are in shape when opened.
    const int margin = sideMarginFor(window()->width());
    for (auto *page : pages_) page->setLayoutMode(margin, grid_);
}

void OrderListPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Resize events also reach a page that shows only the missing-service notice, where pages_
    // holds no tabs.
    if (!repository_) return;
    applyMargins();
}

void OrderListPage::setGrid(bool grid) {
    grid_ = grid;
    refreshChrome();
    applyMargins();
}

void OrderListPage::retranslate() {
    bar_->setTitle(i18n(QStringLiteral("order.list.title")));
    provinceButton_->setToolTip(i18n(QStringLiteral("order.filter.by_province")));
    printButton_->setToolTip(i18n(QStringLiteral("order.print.print_unprinted")));
    scanButton_->setToolTip(i18n(QStringLiteral("shared_widgets.barcode_scanner.title")));
    search_->lineEdit()->setPlaceholderText(i18n(QStringLiteral("order.list.search_hint")));
    for (int i = 0; i < kTabCount; ++i) tabs_->setTabText(i, i18n(QString::fromLatin1(kFilterOptions[i].labelKey)));
    // The view toggle and the province chip have texts that depend on the state, so they are
    // translated there. The cards follow through each tab's own language handler.
    refreshChrome();
}

// Derives the buttons and the chip from grid_, province_ and printingAll_. Whoever changes one of
// these must call it afterwards.
void OrderListPage::refreshChrome() {
    viewToggle_->setText(grid_ ? QChar(0xE896) : QChar(0xE9B0));
    // The toggle offers the other view: while the grid is shown, it names the list.
    viewToggle_->setToolTip(i18n(grid_ ? QStringLiteral("order.view.list") : QStringLiteral("order.view.grid")));
    provinceButton_->setText(province_ ? QChar(0xEF4F) : QChar(0xE152));
    provinceButton_->setProperty("badge", province_.has_value());
    provinceChip_->setVisible(province_.has_value());
    if (province_)
        provinceChipText_->setText(QStringLiteral("\u25CF ") +
                                   i18n(QStringLiteral("order.filter.province_chip"), {{QStringLiteral("province"), *province_}}));
    printButton_->setEnabled(!printingAll_);
    printButton_->setText(printingAll_ ? QChar(0xE863) : QChar(0xE8AD));
}

void OrderListPage::applyProvince(std::optional<QString> province) {
    // Choosing the same province again would otherwise clear and refetch each opened tab.
    if (province == province_) return;
    province_ = province;
    refreshChrome();
    for (int i = 0; i < kTabCount; ++i) {
        // With tabs 0 and 2 opened, those two fetch again at once; the others only remember the
        // province and send it with their first load.
        if (loaded_.contains(i)) detached(cubits_[i]->filterByProvince(province), "[OrderListPage]");
        else cubits_[i]->storeProvince(province);
    }
}

QCoro::Task<> OrderListPage::openProvinceFilter() {
    QPointer<OrderListPage> self = this;
    auto *content = new ProvinceFilterSheet(repository_, province_);
    QPointer<ModalSheet> sheet = ModalSheet::show(this, content, {.showDragHandle = true, .scrollControlled = true});
    if (!sheet) co_return;
    // At most 70 percent of the window: 700 pixels of 1000.
    sheet->setMaximumHeight(window()->height() * 7 / 10);
    auto waiting = sheet->result();
    const QVariant answer = co_await std::move(waiting);
    // Only a chosen row answers with a string. A sheet closed in another way leaves the filter as
    // it is, which differs from the empty string of "all provinces".
    if (!self || answer.typeId() != QMetaType::QString) co_return;
    const QString chosen = answer.toString();
    applyProvince(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
}

QCoro::Task<> OrderListPage::scanBarcodeForOrder() {
    QPointer<OrderListPage> self = this;
    auto scanning = BarcodeScannerPage::scan(this);
    const std::optional<QString> code = co_await std::move(scanning);
    // The scan may end without a code, or after the page has gone.
    if (!self || !code) co_return;
    const QString text = code->trimmed();
    if (text.isEmpty()) co_return;
    search_->setText(text);
    search_->lineEdit()->setCursorPosition(text.size());
    // Searches at once instead of waiting for the field's typing pause. The tab is read here,
    // after the scan, so it is the one open now.
    detached(cubits_[tabs_->currentIndex()]->search(text), "[OrderListPage]");
}

// Prints the unprinted orders in one job: check the printer, collect the orders, ask, complete
// those without lines, lay out the document, print it and mark the orders. A cancel or a closed
// page ends the run at the next check; once printing has succeeded, the marking is carried
// through.
QCoro::Task<> OrderListPage::printAllUnprinted() {
    // There is no wait between this check and setting printingAll_, so a second click cannot start
    // a second batch.
    if (printingAll_) co_return;
    QPointer<OrderListPage> self = this;
    // The page may be left while the batch is fetched: what runs after an answer uses these.
    auto repository = repository_;
    auto services = InvoiceActionServices::fromLocator();
    // No printer means no work: said before anything is fetched or laid out.
    try {
        // A dialog supplied with the services goes first; the registry is asked only without one.
        // The early return below comes before printingAll_ is set, so there is no button state to
        // restore.
        auto dialog = services.printDialog ? services.printDialog : PluginRegistry::instance().get<PrintDialog>();
        if (!dialog) throw PlatformUnavailable(QStringLiteral("platform_unavailable.print_dialog"));
        dialog->checkCanPrint();
    } catch (const std::exception &e) {
        // Nothing can print until a printer is set up: the card stays until it is closed.
        AppMessage::show(this, errorMessage(e), {}, AppMessageType::error, {}, kUntilClosed);
        co_return;
    }
    // One flag is shared by the loader's Cancel, the page's destructor and the layout work. It is
    // held by shared pointer because each of them may outlast the page.
    const CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    batchCancel_ = cancel;
    const auto stopped = [self, cancel] { return !self || cancel->load(); };
    printingAll_ = true;
    refreshChrome();
    CustomLoader::show(i18n(QStringLiteral("order.print.printing")));
    CustomLoader::setCancel([cancel] { cancel->store(true); });
    std::exception_ptr failure;
    std::optional<int> printedCount;
    try {
        QList<SaleOrderEntity> collected;
        // Ends at the limit, at the last page or on a stop. Whole pages are added, so the total
        // may pass the limit and is cut below: if the limit were 50 and a page 20, three pages
        // would bring 60 and ten would be dropped.
        for (int page = 1; collected.size() < kBatchLimit; ++page) {
            OrderListQuery query;
            query.page = page;
            query.unprinted = true;
            // Drafts and cancelled orders are left out by the server, so they use up no place in
            // the limit.
            query.excludeStatuses = QStringList{QStringLiteral("draft"), QStringLiteral("cancelled")};
            query.sortOrder = QStringLiteral("asc");
            auto fetching = repository->getOrders(kBatchPageSize, query);
            const Page<SaleOrderModel> rows = co_await std::move(fetching);
            if (stopped()) break;
            // Keeps only the entity part of each model, which is what the layout takes.
            for (const auto &row : rows.items) collected << static_cast<const SaleOrderEntity &>(row);
            if (!rows.hasMore()) break;
        }
        if (collected.size() > kBatchLimit) collected.resize(kBatchLimit);
        // The count is known now: the seller says yes to it before the invoices are laid out.
        if (!stopped() && !collected.isEmpty()) {
            // The loader makes room for the question and is shown again after a yes. Its Cancel
            // has to be set again each time it is shown.
            CustomLoader::dismiss();
            const QString count = QString::number(collected.size());
            QPointer<ModalSheet> question = askBeforeAction(
                this, {.title = i18n(QStringLiteral("order.print.batch_confirm_title")),
                       .message = i18n(QStringLiteral("order.print.batch_confirm_message"), {{QStringLiteral("count"), count}}),
                       .confirmText = i18n(QStringLiteral("order.print.batch_confirm"), {{QStringLiteral("count"), count}})});
            bool confirmed = false;
            // If no sheet could be shown, confirmed stays false and the batch is cancelled rather
            // than printed without an answer.
            if (question) {
                auto answering = question->result();
                confirmed = (co_await std::move(answering)).toBool();
            }
            // A refusal is treated like a cancel, so the steps below need just one test.
            if (!confirmed) cancel->store(true);
            if (!stopped()) {
                CustomLoader::show(i18n(QStringLiteral("order.print.printing")));
                CustomLoader::setCancel([cancel] { cancel->store(true); });
            }
        }
        QList<SaleOrderEntity> ready;
        for (auto &order : collected) {
            if (stopped()) break;
            // Orders listed without their lines are fetched one by one, because an invoice needs
            // them. The order of the batch is kept.
            if (order.hasLines()) {
                ready << order;
                continue;
            }
            try {
                auto fetching = repository->getOrderDetail(order.id);
                ready << co_await std::move(fetching);
            } catch (const NotFoundException &) {
                // deleted since it was listed: left out without a word
            }
        }
        // After a stop the orders fetched so far are dropped, and the message about nothing to
        // print is left out. In the branches below the page is known to exist at this point.
        if (stopped()) {
            ready.clear();
        } else if (ready.isEmpty()) {
            AppMessage::info(this, i18n(QStringLiteral("order.print.no_unprinted")));
        } else {
            // The invoices are laid out on a worker; the loader counts them and keeps its Cancel.
            const int count = int(ready.size());
            // Raised by the layout work and read by the timer on this side, so it is atomic and
            // shared. Relaxed reads are enough, as the number is only displayed and guards no
            // other data.
            auto prepared = std::make_shared<std::atomic<int>>(0);
            const auto showPrepared = [prepared, count] {
                const int done = prepared->load(std::memory_order_relaxed);
                CustomLoader::showProgress(i18n(QStringLiteral("order.print.preparing_count"),
                                                {{QStringLiteral("done"), QString::number(done)},
                                                 {QStringLiteral("total"), QString::number(count)}}),
                                           done, count);
            };
            showPrepared();
            // Lives in this coroutine's frame: if the layout throws, the timer is destroyed with
            // its scope and stops calling showPrepared.
            QTimer ticker;
            ticker.setInterval(kProgressTickMs);
            QObject::connect(&ticker, &QTimer::timeout, &ticker, showPrepared);
            ticker.start();
            auto building = OrderInvoicePdfService::buildBatchPdf(ready, services.sender, cancel, prepared);
            const QByteArray pdf = co_await std::move(building);
            // Stopped before the loader is dismissed; a later tick would call showProgress while
            // the print dialog is open.
            ticker.stop();
            // A cancel that came as the last page was written still prints nothing.
            if (!stopped()) {
                CustomLoader::dismiss();
                auto printing = OrderInvoicePdfService::printPdf(pdf, OrderInvoicePdfService::batchJobName(count),
                                                                 services.printDialog);
                // A false answer means the job was not printed: no order is marked and no success
                // is reported.
                if (co_await std::move(printing)) {
                    // Printed is printed: the marks go out even when the page was left meanwhile.
                    QStringList ids;
                    for (const auto &order : ready) ids << order.id;
                    // At most kBatchLimit ids go into one request, and the last slice takes
                    // whatever is left.
                    for (qsizetype at = 0; at < ids.size(); at += kBatchLimit) {
                        auto marking = repository->markPrinted(ids.mid(at, kBatchLimit));
                        co_await std::move(marking);
                    }
                    // Set after every mark has been answered, so a failure while marking shows its
                    // error and not the success message.
                    printedCount = count;
                }
            }
        }
    } catch (const WorkCancelled &) {
        // Cancelled while laid out: nothing reached the printer, nothing is marked.
    } catch (...) {
        failure = std::current_exception();
    }
    // The loader is not part of the page, so it is taken down on every way out, before the check
    // that the page still exists.
    CustomLoader::dismiss();
    if (!self) co_return;
    // Cleared only if it is still this run's flag.
    if (batchCancel_ == cancel) batchCancel_.reset();
    if (failure) AppMessage::error(this, errorMessage(failure));
    if (printedCount) {
        AppMessage::success(this, i18n(QStringLiteral("order.print.batch_printed"),
                                       {{QStringLiteral("0"), QString::number(*printedCount)}}));
        // Refreshes the tabs already opened, whose cards still show the orders as unprinted. Tabs
        // not yet opened will fetch the new marks with their first load.
        for (int i : loaded_) detached(cubits_[i]->refreshOrders(), "[OrderListPage]");
    }
    // Reached after a success, a failure or a cancel alike, so the print button becomes usable
    // again whenever the page is still there.
    printingAll_ = false;
    refreshChrome();
}

} // namespace order

#include "moc_order_list_page.cpp"
