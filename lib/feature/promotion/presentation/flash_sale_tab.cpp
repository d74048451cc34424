/*
 * Shows the flash sales under three status tabs and starts the actions of their cards. Each state
 * from the cubit goes to render(), which picks the page of the stack, and then to feedback(),
 * which announces results. A card's button opens a dialog, a sheet or the wizard page, and changes
 * made there come back as further states. The callbacks hold the tab weakly and the cubit by
 * shared ownership, since an answer may come after the tab is gone. The clock is one shared
 * function, so replacing it also reaches cards already built.
 */
#include "feature/promotion/presentation/flash_sale_tab.h"

#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/promotion/presentation/flash_sale_analytics_sheet.h"
#include "feature/promotion/presentation/flash_sale_boost_sheet.h"
#include "feature/promotion/presentation/flash_sale_card.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"
#include "shared/lazy_card_list.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace promotion {

namespace flash_sale_tab_detail {

// The top byte is the alpha, here fully opaque; confirm() reads the value with fromRgba(), which
// takes the alpha over as well.
constexpr QRgb kConfirmRed = 0xFFE53935;
// What a sale row not built yet counts for in the one-a-row list; each built one takes its own.
constexpr int kRowEstimate = 300;

// Turns the bool task of a retry into one without a result for detached(). Nothing is lost,
// because a failed load has already emitted its error state.
QCoro::Task<> withoutResult(QCoro::Task<bool> task) { co_await std::move(task); }

// The group of `name`; a missing group counts as empty.
QList<FlashSale> groupNamed(const FlashSaleGroups &groups, const QString &name) {
    // Returns a copy of the first match, so the caller may let go of the groups.
    for (const auto &[group, sales] : groups)
        if (group == name) return sales;
    return {};
}

} // namespace flash_sale_tab_detail

// ---- one status tab ----

FlashSaleListView::FlashSaleListView(std::array<Callbacks, 3> callbacks, std::shared_ptr<std::function<QDateTime()>> clock,
                                     QWidget *parent)
    : FlashSaleCardList({.cardWidth = 560, .mostColumns = 3, .cellRatio = cellRatio(true)},
                        {.cardWidth = 460, .mostColumns = 2, .cellRatio = cellRatio(false)}, 3,
                        flash_sale_tab_detail::kRowEstimate, parent),
      callbacks_(std::move(callbacks)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("FlashSaleListView"));
    list()->setObjectName(QStringLiteral("flashSaleList"));
    // The text is given at construction and bound to the same key below, so both places must name
    // the same key.
    empty_ = new EmptyView(i18n(QStringLiteral("promotion.flash_sale.empty")), 120);
    empty_->setObjectName(QStringLiteral("flashSaleEmpty"));
    setTranslatedText(empty_->messageLabel(), QStringLiteral("promotion.flash_sale.empty"));
    setEmptyWidget(empty_, 240);
}

FlashSaleListView::~FlashSaleListView() = default;

// The widths 560 and 460 and the limits 3 and 2 repeat those handed to the base class in the
// constructor; change them together, or the count given here differs from the layout.
int FlashSaleListView::gridColumns(int availableWidth, bool wide) {
    return wide ? promotionGridColumns(availableWidth, 560, 3) : promotionGridColumns(availableWidth, 460, 2);
}

// Cards do not tick by themselves, so each one is asked to read the clock again.
void FlashSaleListView::refreshTimes() {
    for (auto *card : cards()) card->refreshTimes();
}

FlashSaleCard *FlashSaleListView::makeCard(const FlashSale &sale, int group, bool grid, QWidget *parent) {
    // The group is the tab's index and selects the set of actions. It is clamped to the array: -1
    // reads entry 0 and 3 reads entry 2.
    const Callbacks &callbacks = callbacks_[size_t(std::clamp(group, 0, 2))];
    // The returned function owns copies of the action and the sale, so it stays valid after
    // makeCard() returns and `sale` is gone. An empty action stays an empty function, because the
    // card disables a button by that and a wrapper would make it look usable.
    const auto bind = [&sale](const SaleAction &action) -> std::function<void()> {
        if (!action) return {};
        return [action, sale] { action(sale); };
    };
    FlashSaleCard::Options options;
    options.onEdit = bind(callbacks.onEdit);
    options.onStop = bind(callbacks.onStop);
    options.onBoost = bind(callbacks.onBoost);
    options.onDelete = bind(callbacks.onDelete);
    options.onAnalytics = bind(callbacks.onAnalytics);
    // A card in the one-a-row list brings its own margins, and the 6 below one and the 6 above the
    // next add up to 12. In the grid it has none.
    options.margin = grid ? QMargins() : QMargins(12, 6, 12, 6);
    // Looks through the shared pointer at each call rather than copying the function, so a clock
    // set later is used by this card too. The system time stands in while none is set.
    options.now = [clock = clock_] { return clock && *clock ? (*clock)() : QDateTime::currentDateTime(); };
    return new FlashSaleCard(sale, std::move(options), parent);
}

// ---- the tab ----

FlashSaleTab::FlashSaleTab(std::shared_ptr<FlashSaleCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), clock_(std::make_shared<std::function<QDateTime()>>()) {
    setObjectName(QStringLiteral("FlashSaleTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The primary strip with the status tabs.
    auto *strip = promotionPrimaryStrip(QStringLiteral("flashSaleTabStrip"), 0, this);
    // The cast is unchecked and relies on promotionPrimaryStrip() giving the strip a horizontal
    // box layout.
    auto *stripRow = static_cast<QHBoxLayout *>(strip->layout());
    // The order of the tabs is the group index used everywhere else: by `perTab`, by showGroup()
    // and by the lists passed to setSales().
    tabs_ = promotionStatusTabBar({QStringLiteral("promotion.flash_sale.tabs.scheduled"),
                                   QStringLiteral("promotion.flash_sale.tabs.active"),
                                   QStringLiteral("promotion.flash_sale.tabs.ended")},
                                  false, QStringLiteral("flashSaleStatusTabs"), strip);
    stripRow->addWidget(tabs_, 1);
    column->addWidget(strip);

    pages_ = promotionTabPages(QStringLiteral("flashSaleSpinner"), this);
    column->addWidget(pages_.stack, 1);
    // Every action may run after the tab is gone (a card's button during a redraw, a dialog's answer).
    const QPointer<FlashSaleTab> self(this);
    using Callbacks = FlashSaleListView::Callbacks;
    // One entry per tab. Scheduled sales can be edited or deleted, active ones stopped, boosted or
    // analysed, and ended ones only analysed; a callback left out here stays empty.
    const std::array<Callbacks, 3> perTab = {{
        {.onEdit = [self](const FlashSale &sale) { if (self) self->openWizard(sale); },
         .onDelete = [self](const FlashSale &sale) { if (self) self->confirmDelete(sale); }},
        {.onStop = [self](const FlashSale &sale) { if (self) self->confirmStop(sale); },
         .onBoost = [self](const FlashSale &sale) { if (self) self->showBoostSheet(sale); },
         .onAnalytics = [self](const FlashSale &sale) { if (self) self->openAnalytics(sale.id); }},
        {.onAnalytics = [self](const FlashSale &sale) { if (self) self->openAnalytics(sale.id); }},
    }};
    // Only the cards near the view are built: thousands of sales cost what the window shows.
    list_ = new FlashSaleListView(perTab, clock_, pages_.tabs);
    controller_ = new EasyRefreshController(this);
    refresher_ = promotionRefresher(controller_, list_->list(), QStringLiteral("flashSaleRefresher"), pages_.tabs);
    // Pulling to refresh and reaching the end both run the cubit's own loads, whose answers come
    // back through the subscription below.
    bindPromotionPaging(refresher_, this, holderPaging(cubit_, &FlashSaleCubit::refreshFlashSales, &FlashSaleCubit::loadMoreFlashSales),
                        "[FlashSaleTab]");
    pages_.tabsColumn->addWidget(refresher_, 1);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar reports -1 when it has no current tab, which is no group to show.
        if (index < 0) return;
        list_->showGroup(index);
        Q_EMIT currentScrollAreaChanged();
    });

    // The page is switched before the message appears, so the message is shown over the content
    // that belongs to the same state.
    subscription_ = cubit_->listen(this, [this](const FlashSaleState &, const FlashSaleState &now) {
        render(now);
        feedback(now);
    });
    // Draws the state the cubit is already in. feedback() is left out on purpose of order: a stop
    // or an error from before the tab was built is not announced again.
    render(cubit_->state());
}

FlashSaleTab::~FlashSaleTab() {
    // The cubit is shared and may outlive the tab, so the subscription is cut first and no state
    // can reach a tab being destroyed.
    QObject::disconnect(subscription_);
    // The frame goes with the tab; nothing may reach it through the controller afterwards.
    controller_->dispose();
}

// Replaces the function inside the shared pointer, not the pointer, so the cards and the wizard
// route that hold it see the change. An empty function returns them to the default time.
void FlashSaleTab::setClock(std::function<QDateTime()> now) {
    *clock_ = std::move(now);
    list_->refreshTimes();
}

// Null while the spinner, the error or the blank page is shown, since the list is then not on
// view; callers must test for it.
QAbstractScrollArea *FlashSaleTab::currentScrollArea() const { return content_ == Content::tabs ? list_->list() : nullptr; }

void FlashSaleTab::applyWidths() {
    // The width of the whole window decides the layout, not that of the tab, which may be
    // narrower.
    const int windowWidth = window() ? window()->width() : width();
    list_->setWindowWidth(windowWidth);
}

void FlashSaleTab::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidths();
}

// Keeps content_ and the visible page in step; switching the stack directly would make
// currentScrollArea() answer for the wrong page.
void FlashSaleTab::showContent(Content content, QWidget *page) {
    content_ = content;
    pages_.stack->setCurrentWidget(page);
}

void FlashSaleTab::render(const FlashSaleState &state) {
    namespace d = flash_sale_tab_detail;
    if (const auto *loaded = state.asLoaded()) {
        const auto groups = cubit_->getSalesByStatus(loaded->sales);
        // The width is set before the sales, so the new rows are arranged for the present window
        // even if no resize event has come yet.
        applyWidths();
        // Both sides find a group by its name, so these words must match those in
        // getSalesByStatus(); a misspelt one would show an empty tab without any failure.
        list_->setSales({d::groupNamed(groups, QStringLiteral("Scheduled")), d::groupNamed(groups, QStringLiteral("Active")),
                         d::groupNamed(groups, QStringLiteral("Ended"))});
        showContent(Content::tabs, pages_.tabs);
        // The new rows are laid out first, so the frame judges their height rather than an empty view.
        if (loaded->hasMore && !refresher_->hasMore()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Set on every loaded state, so the last page, with hasMore false, also reaches the
        // footer.
        refresher_->setHasMore(loaded->hasMore);
        // A reload from page 1 (after an action) starts the footer afresh.
        if (loaded->page == 1 && !loaded->isLoadingMore && loaded->hasMore && controller_->footerPhase() == FPhase::noMore)
            controller_->loadComplete();
    } else if (state.is<flash_sale_state::Loading>()) {
        showContent(Content::spinner, pages_.spinner);
    } else if (const auto *error = std::get_if<flash_sale_state::Error>(&state.kind)) {
        // The earlier view goes first, so the error page holds one at a time; deleting a null
        // pointer does nothing.
        delete errorView_;
        // The retry starts again at page 1, so a list of several pages is not replaced by one page.
        const auto cubit = cubit_;
        // Worded from its cause, so a language switch on the open tab words it anew.
        errorView_ = new ErrorView(
            [failure = *error] { return failure.cause ? errorMessage(failure.cause) : failure.message; },
            [cubit] { detached(d::withoutResult(cubit->retryFlashSales()), "[FlashSaleTab]"); }, pages_.error);
        errorView_->setObjectName(QStringLiteral("flashSaleErrorView"));
        pages_.error->layout()->addWidget(errorView_);
        showContent(Content::error, pages_.error);
    } else {
        // The initial, submitting, success, stopped, boosted and deleted kinds end here. The list
        // keeps its rows behind the blank page until the next loaded state brings it back.
        showContent(Content::blank, pages_.blank);
    }
    // Sent after every render, even when the same page stays, so a listener should ask for
    // currentScrollArea() again and accept null.
    Q_EMIT currentScrollAreaChanged();
}

// Speaks only for a stop, a boost, a deletion and an error. Success, the result of creating or
// updating, passes without a message here.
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

void FlashSaleTab::openWizard(const FlashSale &sale) {
    Navigator *navigator = Navigator::of(this);
    // Without a navigator above the tab there is nowhere to push the page, and the tap has no
    // effect.
    if (!navigator) return;
    // Nothing reloads when it closes: the holder reloads after a save.
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/flash-sale-wizard"), {}},
                              [cubit = cubit_, sale, clock = clock_](QWidget *parent) {
                                  // Built from copies held by the route, so the page needs neither
                                  // the tab nor the card that opened it.
                                  auto *page = new FlashSaleWizardPage(cubit, sale, parent);
                                  // An empty function means that no clock was set, and the page
                                  // then keeps its own.
                                  if (*clock) page->setClock(*clock);
                                  return page;
                              }});
}

ModalSheet *FlashSaleTab::confirm(const FlashSale &sale, bool stop) {
    // The prefix selects the texts and the kind the object names: a stop reads
    // "promotion.flash_sale.stop.title" and names its button "flashSaleStopConfirm".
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
    // No dialog means nothing to connect to, and the caller gets null.
    if (!dialog) return nullptr;
    const QPointer<FlashSaleTab> self(this);
    const auto cubit = cubit_;
    // Copied because the sale belongs to the card's callback, which a redraw may destroy while the
    // dialog is open.
    const QString id = sale.id;
    // With the dialog as context the connection ends together with it. Any result that does not
    // convert to true, such as that of a dismissed dialog, starts nothing.
    QObject::connect(dialog, &ModalSheet::closed, dialog, [self, cubit, id, stop](const QVariant &result) {
        // Only the confirming button answers true; the dialog has closed before the action starts.
        if (!result.toBool() || !self) return;
        // The task runs on without a waiting caller; its outcome reaches the tab as a state.
        detached(stop ? cubit->stopFlashSale(id) : cubit->deleteFlashSale(id), "[FlashSaleTab]");
    });
    return dialog;
}

ModalSheet *FlashSaleTab::confirmStop(const FlashSale &sale) { return confirm(sale, true); }

ModalSheet *FlashSaleTab::confirmDelete(const FlashSale &sale) { return confirm(sale, false); }

ModalSheet *FlashSaleTab::showBoostSheet(const FlashSale &sale) {
    // Decided once on opening, from the window's width, and used for both the content and the
    // frame, so the two always agree; a later resize does not switch the kind.
    const bool desktop = windowClassFor(window()->width()) == WindowClass::desktop;
    auto *content = new BoostSheet(cubit_, sale.id, desktop);
    ModalSheet::Options options;
    if (desktop) {
        options.kind = ModalSheet::Kind::dialog;
        options.maxWidth = 720;
        // On a desktop the dialog is limited to 720 by 820, the width through the options and the
        // height on the content itself.
        content->setMaximumHeight(820);
    } else {
        options.kind = ModalSheet::Kind::bottomSheet;
        options.scrollControlled = true;
        options.sheetCornerRadius = 20;
    }
    return ModalSheet::show(this, content, options);
}

// A bottom sheet at every window width, unlike the boost sheet. It is given only the id and not
// the cubit, so opening it leaves the tab's state alone.
ModalSheet *FlashSaleTab::openAnalytics(const QString &flashSaleId) {
    ModalSheet::Options options;
    options.kind = ModalSheet::Kind::bottomSheet;
    options.showDragHandle = true;
    options.scrollControlled = true;
    return ModalSheet::show(this, new FlashSaleAnalyticsLoaderSheet(flashSaleId), options);
}

} // namespace promotion

#include "moc_flash_sale_tab.cpp"
