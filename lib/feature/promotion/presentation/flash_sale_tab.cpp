#include "feature/promotion/presentation/flash_sale_tab.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "feature/promotion/presentation/flash_sale_analytics_sheet.h"
#include "feature/promotion/presentation/flash_sale_boost_sheet.h"
#include "feature/promotion/presentation/flash_sale_card.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace promotion {

namespace flash_sale_tab_detail {

constexpr int kGap = 12;
constexpr int kWideWindow = 900;
constexpr QRgb kConfirmRed = 0xFFE53935;

QCoro::Task<> withoutResult(QCoro::Task<bool> task) { co_await std::move(task); }

QColor primaryOf(const QWidget *widget) { return widget->palette().color(QPalette::Active, QPalette::Highlight); }

int heightOf(QWidget *card, int width) {
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

// The group of `name`; a missing group counts as empty.
QList<FlashSale> groupNamed(const FlashSaleGroups &groups, const QString &name) {
    for (const auto &[group, sales] : groups)
        if (group == name) return sales;
    return {};
}

} // namespace flash_sale_tab_detail

// ---- one status tab ----

FlashSaleListView::FlashSaleListView(Callbacks callbacks, std::shared_ptr<std::function<QDateTime()>> clock, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("FlashSaleListView"));
    empty_ = new EmptyView(i18n(QStringLiteral("promotion.flash_sale.empty")), 120, this);
    empty_->setObjectName(QStringLiteral("flashSaleEmpty"));
}

FlashSaleListView::~FlashSaleListView() = default;

int FlashSaleListView::gridColumns(int availableWidth, bool wide) {
    constexpr int gap = flash_sale_tab_detail::kGap;
    const int card = wide ? 560 : 460;
    const int most = wide ? 3 : 2;
    const int fit = int(std::floor(double(availableWidth + gap) / double(card + gap)));
    return std::clamp(fit, 2, most);
}

bool FlashSaleListView::isWide() const { return windowWidth_ >= flash_sale_tab_detail::kWideWindow; }

void FlashSaleListView::setWindowWidth(int windowWidth) {
    if (windowWidth == windowWidth_ && laidOut_) return;
    const bool wasWide = isWide();
    windowWidth_ = windowWidth;
    const bool grid = isWide() || windowClassFor(windowWidth) != WindowClass::mobile;
    if (grid == grid_) {
        // The view's own width changes reach it as resizes; here only the wide layout matters.
        if (!laidOut_ || wasWide != isWide()) relayout();
        return;
    }
    // The cards' margins differ between grid and list: all are built anew.
    grid_ = grid;
    for (auto *card : std::as_const(cards_)) retire(card);
    cards_.clear();
    rebuild(std::exchange(sales_, {}));
}

void FlashSaleListView::refreshTimes() {
    for (auto *card : std::as_const(cards_)) card->refreshTimes();
}

void FlashSaleListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width() || cards_.isEmpty()) relayout();
}

FlashSaleCard *FlashSaleListView::makeCard(const FlashSale &sale, bool grid) {
    const auto bind = [&sale](const SaleAction &action) -> std::function<void()> {
        if (!action) return {};
        return [action, sale] { action(sale); };
    };
    FlashSaleCard::Options options;
    options.onEdit = bind(callbacks_.onEdit);
    options.onStop = bind(callbacks_.onStop);
    options.onBoost = bind(callbacks_.onBoost);
    options.onDelete = bind(callbacks_.onDelete);
    options.onAnalytics = bind(callbacks_.onAnalytics);
    options.margin = grid ? QMargins() : QMargins(12, 6, 12, 6);
    options.now = [clock = clock_] { return clock && *clock ? (*clock)() : QDateTime::currentDateTime(); };
    return new FlashSaleCard(sale, std::move(options), this);
}

void FlashSaleListView::setSales(const QList<FlashSale> &sales) {
    if (laidOut_ && sales == sales_) {
        // Every redraw works the countdowns out again.
        refreshTimes();
        return;
    }
    rebuild(sales);
}

void FlashSaleListView::rebuild(const QList<FlashSale> &sales) {
    // Cards of unchanged sales stay; the rest are built anew.
    QHash<QString, FlashSaleCard *> kept;
    for (auto *card : std::as_const(cards_)) {
        if (!kept.contains(card->sale().id)) kept.insert(card->sale().id, card);
        else retire(card);
    }
    QList<FlashSaleCard *> next;
    next.reserve(sales.size());
    for (const auto &sale : sales) {
        auto it = kept.find(sale.id);
        if (it != kept.end() && it.value()->sale() == sale) {
            it.value()->refreshTimes();
            next << it.value();
            kept.erase(it);
        } else {
            next << makeCard(sale, grid_);
        }
    }
    for (auto *card : std::as_const(kept)) retire(card);
    cards_ = std::move(next);
    sales_ = sales;
    relayout();
}

void FlashSaleListView::retire(FlashSaleCard *card) {
    // A card may be the one whose button started this redraw: it goes once the event is over,
    // all in one batch.
    card->hide();
    retired_ << card;
    if (retired_.size() > 1) return;
    QTimer::singleShot(0, this, [this] {
        const auto batch = std::exchange(retired_, {});
        for (const auto &card : batch) delete card.data();
    });
}

void FlashSaleListView::relayout() {
    namespace d = flash_sale_tab_detail;
    laidOut_ = true;
    const int width = this->width();
    empty_->setVisible(cards_.isEmpty());
    if (cards_.isEmpty()) {
        columns_ = grid_ ? gridColumns(width, isWide()) : 1;
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        empty_->setGeometry(24, 0, std::max(0, width - 48), std::max(height(), 240));
        return;
    }
    int total = 0;
    if (grid_) {
        const bool wide = isWide();
        columns_ = gridColumns(width, wide);
        const int cellWidth = std::max(1, (width - 2 * d::kGap - (columns_ - 1) * d::kGap) / columns_);
        int cellHeight = int(std::lround(cellWidth / cellRatio(wide)));
        // A cell never clips its card.
        for (auto *card : std::as_const(cards_)) cellHeight = std::max(cellHeight, d::heightOf(card, cellWidth));
        for (int i = 0; i < cards_.size(); ++i) {
            const int r = int(i / columns_), c = int(i % columns_);
            cards_[i]->setGeometry(d::kGap + c * (cellWidth + d::kGap), d::kGap + r * (cellHeight + d::kGap), cellWidth, cellHeight);
            cards_[i]->show();
        }
        const int rows = int((cards_.size() + columns_ - 1) / columns_);
        total = 2 * d::kGap + rows * cellHeight + (rows - 1) * d::kGap;
    } else {
        columns_ = 1;
        int y = 8;
        for (auto *card : std::as_const(cards_)) {
            const int h = d::heightOf(card, width);
            card->setGeometry(0, y, width, h);
            card->show();
            y += h;
        }
        total = y + 8;
    }
    setFixedHeight(total);
}

// ---- the tab ----

FlashSaleTab::FlashSaleTab(std::shared_ptr<FlashSaleCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), clock_(std::make_shared<std::function<QDateTime()>>()) {
    namespace d = flash_sale_tab_detail;
    setObjectName(QStringLiteral("FlashSaleTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The primary strip with the status tabs.
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("flashSaleTabStrip"));
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, d::primaryOf(this));
    strip->setPalette(stripPalette);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(0);
    tabs_ = new QTabBar(strip);
    tabs_->setObjectName(QStringLiteral("flashSaleStatusTabs"));
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setDrawBase(false);
    tabs_->addTab(i18n(QStringLiteral("promotion.flash_sale.tabs.scheduled")));
    tabs_->addTab(i18n(QStringLiteral("promotion.flash_sale.tabs.active")));
    tabs_->addTab(i18n(QStringLiteral("promotion.flash_sale.tabs.ended")));
    tabs_->setStyleSheet(QStringLiteral("QTabBar { background: transparent; }"
                                        "QTabBar::tab { background: transparent; color: rgba(255,255,255,179); border: none;"
                                        " border-bottom: 3px solid transparent; padding: 12px 20px; font-size: 14px;"
                                        " font-weight: 500; }"
                                        "QTabBar::tab:selected { color: white; border-bottom: 3px solid white; font-weight: 700; }"));
    stripRow->addWidget(tabs_, 1);
    column->addWidget(strip);

    stack_ = new QStackedWidget(this);
    column->addWidget(stack_, 1);

    blankPage_ = new QWidget(stack_);
    stack_->addWidget(blankPage_);

    spinnerPage_ = new QWidget(stack_);
    spinnerPage_->setObjectName(QStringLiteral("flashSaleSpinner"));
    auto *spinnerBox = new QVBoxLayout(spinnerPage_);
    spinnerBox->addWidget(new BusySpinner(36, d::primaryOf(this), spinnerPage_), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage_);

    errorPage_ = new QWidget(stack_);
    new QVBoxLayout(errorPage_);
    stack_->addWidget(errorPage_);

    // One paged frame serves the three status tabs; each tab's list takes the scroll area in turn.
    tabsPage_ = new QWidget(stack_);
    auto *tabsColumn = new QVBoxLayout(tabsPage_);
    tabsColumn->setContentsMargins(0, 0, 0, 0);
    tabsColumn->setSpacing(0);
    scroll_ = new QScrollArea(tabsPage_);
    scroll_->setObjectName(QStringLiteral("flashSaleScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Every action may run after the tab is gone (a card's button during a redraw, a dialog's answer).
    const QPointer<FlashSaleTab> self(this);
    using Callbacks = FlashSaleListView::Callbacks;
    const Callbacks perTab[3] = {
        {.onEdit = [self](const FlashSale &sale) { if (self) self->openWizard(sale); },
         .onDelete = [self](const FlashSale &sale) { if (self) self->confirmDelete(sale); }},
        {.onStop = [self](const FlashSale &sale) { if (self) self->confirmStop(sale); },
         .onBoost = [self](const FlashSale &sale) { if (self) self->showBoostSheet(sale); },
         .onAnalytics = [self](const FlashSale &sale) { if (self) self->openAnalytics(sale.id); }},
        {.onAnalytics = [self](const FlashSale &sale) { if (self) self->openAnalytics(sale.id); }},
    };
    const QString names[3] = {QStringLiteral("flashSaleListScheduled"), QStringLiteral("flashSaleListActive"),
                              QStringLiteral("flashSaleListEnded")};
    for (size_t i = 0; i < lists_.size(); ++i) {
        lists_[i] = new FlashSaleListView(perTab[i], clock_, this);
        lists_[i]->setObjectName(names[i]);
        lists_[i]->hide();
    }
    controller_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(controller_, scroll_,
                                   EasyRefresher::Options{.enableRefresh = true,
                                                          .hasMore = false,
                                                          .headerExtent = 72,
                                                          .triggerDistance = 68,
                                                          .loadMoreOffset = 160},
                                   tabsPage_);
    refresher_->setObjectName(QStringLiteral("flashSaleRefresher"));
    refresher_->setOnRefresh([self] {
        if (self) detached(self->onRefresh(), "[FlashSaleTab]");
    });
    refresher_->setOnLoad([self] {
        if (self) detached(self->onLoadMore(), "[FlashSaleTab]");
    });
    tabsColumn->addWidget(refresher_, 1);
    stack_->addWidget(tabsPage_);
    showTab(0);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) showTab(index);
    });

    subscription_ = cubit_->listen(this, [this](const FlashSaleState &, const FlashSaleState &now) {
        render(now);
        feedback(now);
    });
    render(cubit_->state());
}

FlashSaleTab::~FlashSaleTab() {
    QObject::disconnect(subscription_);
    // The frame goes with the tab; nothing may reach it through the controller afterwards.
    controller_->dispose();
}

void FlashSaleTab::setClock(std::function<QDateTime()> now) {
    *clock_ = std::move(now);
    for (auto *list : lists_) list->refreshTimes();
}

QAbstractScrollArea *FlashSaleTab::currentScrollArea() const { return content_ == Content::tabs ? scroll_ : nullptr; }

FlashSaleListView *FlashSaleTab::currentListView() const { return shownTab_ >= 0 ? lists_[size_t(shownTab_)] : nullptr; }

void FlashSaleTab::showTab(int index) {
    if (index == shownTab_) return;
    if (shownTab_ >= 0) {
        scrollOffsets_[size_t(shownTab_)] = scroll_->verticalScrollBar()->value();
        if (QWidget *leaving = scroll_->takeWidget()) {
            leaving->setParent(this);
            leaving->hide();
        }
    }
    shownTab_ = index;
    auto *list = lists_[size_t(index)];
    scroll_->setWidget(list);
    list->show();
    applyWidths();
    scroll_->verticalScrollBar()->setValue(scrollOffsets_[size_t(index)]);
    Q_EMIT currentScrollAreaChanged();
}

void FlashSaleTab::applyWidths() {
    const int windowWidth = window() ? window()->width() : width();
    for (auto *list : lists_) list->setWindowWidth(windowWidth);
}

void FlashSaleTab::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidths();
}

void FlashSaleTab::showContent(Content content, QWidget *page) {
    content_ = content;
    stack_->setCurrentWidget(page);
}

void FlashSaleTab::render(const FlashSaleState &state) {
    namespace d = flash_sale_tab_detail;
    if (const auto *loaded = state.asLoaded()) {
        const auto groups = cubit_->getSalesByStatus(loaded->sales);
        applyWidths();
        lists_[0]->setSales(d::groupNamed(groups, QStringLiteral("Scheduled")));
        lists_[1]->setSales(d::groupNamed(groups, QStringLiteral("Active")));
        lists_[2]->setSales(d::groupNamed(groups, QStringLiteral("Ended")));
        showContent(Content::tabs, tabsPage_);
        // The new rows are laid out first, so the frame judges their height rather than an empty view.
        if (loaded->hasMore && !refresher_->hasMore()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        refresher_->setHasMore(loaded->hasMore);
        // A reload from page 1 (after an action) starts the footer afresh.
        if (loaded->page == 1 && !loaded->isLoadingMore && loaded->hasMore && controller_->footerPhase() == FPhase::noMore)
            controller_->loadComplete();
    } else if (state.is<flash_sale_state::Loading>()) {
        showContent(Content::spinner, spinnerPage_);
    } else if (const auto *error = std::get_if<flash_sale_state::Error>(&state.kind)) {
        delete errorView_;
        // The retry starts again at page 1, so a list of several pages is not replaced by one page.
        const auto cubit = cubit_;
        errorView_ = new ErrorView(
            error->message, [cubit] { detached(d::withoutResult(cubit->retryFlashSales()), "[FlashSaleTab]"); }, errorPage_);
        errorView_->setObjectName(QStringLiteral("flashSaleErrorView"));
        errorPage_->layout()->addWidget(errorView_);
        showContent(Content::error, errorPage_);
    } else {
        showContent(Content::blank, blankPage_);
    }
    Q_EMIT currentScrollAreaChanged();
}

void FlashSaleTab::feedback(const FlashSaleState &state) {
    if (state.is<flash_sale_state::Stopped>()) {
        AppMessage::warning(this, i18n(QStringLiteral("promotion.flash_sale.snackbar.stopped")));
    } else if (state.is<flash_sale_state::Boosted>()) {
        AppMessage::success(this, i18n(QStringLiteral("promotion.flash_sale.snackbar.boosted")));
    } else if (state.is<flash_sale_state::Deleted>()) {
        AppMessage::success(this, i18n(QStringLiteral("promotion.flash_sale.snackbar.deleted")));
    } else if (const auto *error = std::get_if<flash_sale_state::Error>(&state.kind)) {
        AppMessage::error(this, error->message);
    }
}

QCoro::Task<> FlashSaleTab::onRefresh() {
    const QPointer<FlashSaleTab> self(this);
    const auto cubit = cubit_;
    auto refreshing = cubit->refreshFlashSales();
    const bool ok = co_await std::move(refreshing);
    if (!self) co_return;
    if (ok) controller_->refreshCompleted(true);
    else controller_->refreshFailed();
}

QCoro::Task<> FlashSaleTab::onLoadMore() {
    const QPointer<FlashSaleTab> self(this);
    const auto cubit = cubit_;
    auto loading = cubit->loadMoreFlashSales();
    const bool ok = co_await std::move(loading);
    if (!self) co_return;
    if (!ok) {
        controller_->loadFailed();
        co_return;
    }
    const auto *now = cubit->state().asLoaded();
    if (now && !now->hasMore) controller_->loadNoData();
    else controller_->loadComplete();
}

void FlashSaleTab::openWizard(const FlashSale &sale) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    // Nothing reloads when it closes: the holder reloads after a save.
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/flash-sale-wizard"), {}},
                              [cubit = cubit_, sale, clock = clock_](QWidget *parent) {
                                  auto *page = new FlashSaleWizardPage(cubit, sale, parent);
                                  if (*clock) page->setClock(*clock);
                                  return page;
                              }});
}

ModalSheet *FlashSaleTab::confirm(const FlashSale &sale, bool stop) {
    const QString prefix = stop ? QStringLiteral("promotion.flash_sale.stop.") : QStringLiteral("promotion.flash_sale.delete.");
    const QString kind = stop ? QStringLiteral("Stop") : QStringLiteral("Delete");
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("FlashSale%1Dialog").arg(kind),
               .title = [key = prefix + QStringLiteral("title")](QWidget *parent) { return new QLabel(i18n(key), parent); },
               .message =
                   [key = prefix + QStringLiteral("message")](QWidget *parent) {
                       auto *label = new QLabel(i18n(key), parent);
                       label->setWordWrap(true);
                       return label;
                   },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(stop ? QStringLiteral("promotion.flash_sale.stop.action") : QStringLiteral("common.delete")),
               .cancelName = QStringLiteral("flashSale%1Cancel").arg(kind),
               .confirmName = QStringLiteral("flashSale%1Confirm").arg(kind),
               .confirmColor = QColor::fromRgba(flash_sale_tab_detail::kConfirmRed),
               .onConfirmColor = Qt::white});
    if (!dialog) return nullptr;
    const QPointer<FlashSaleTab> self(this);
    const auto cubit = cubit_;
    const QString id = sale.id;
    QObject::connect(dialog, &ModalSheet::closed, dialog, [self, cubit, id, stop](const QVariant &result) {
        // Only the confirming button answers true; the dialog has closed before the action starts.
        if (!result.toBool() || !self) return;
        detached(stop ? cubit->stopFlashSale(id) : cubit->deleteFlashSale(id), "[FlashSaleTab]");
    });
    return dialog;
}

ModalSheet *FlashSaleTab::confirmStop(const FlashSale &sale) { return confirm(sale, true); }

ModalSheet *FlashSaleTab::confirmDelete(const FlashSale &sale) { return confirm(sale, false); }

ModalSheet *FlashSaleTab::showBoostSheet(const FlashSale &sale) {
    const bool desktop = windowClassFor(window()->width()) == WindowClass::desktop;
    auto *content = new BoostSheet(cubit_, sale.id, desktop);
    ModalSheet::Options options;
    if (desktop) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 720;
        content->setMaximumHeight(820);
    } else {
        options.kind = ModalSheet::Kind::bottomSheet;
        options.scrollControlled = true;
        options.sheetCornerRadius = 20;
    }
    return ModalSheet::show(this, content, options);
}

ModalSheet *FlashSaleTab::openAnalytics(const QString &flashSaleId) {
    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::bottomSheet;
    options.showDragHandle = true;
    options.scrollControlled = true;
    return ModalSheet::show(this, new FlashSaleAnalyticsLoaderSheet(flashSaleId), options);
}

} // namespace promotion

#include "moc_flash_sale_tab.cpp"
