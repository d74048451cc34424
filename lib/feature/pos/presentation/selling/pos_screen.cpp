/*
 * Builds the selling screen when it is first shown and ties the cart, payment, currency and
 * parked-sale holders to the widgets through listeners. showEvent() is the entry: it builds once,
 * follows the width of the surrounding window, lays out, and puts off startUp() to the next turn
 * of the event loop. A wide window shows products and cart side by side, a narrow one shows one of
 * them with a bar to switch. products_ also tells whether build() has run, which showEvent() and
 * the destructor rely on. Further pages are pushed on the nearest Navigator, looked up at each
 * use.
 */
#include "feature/pos/presentation/selling/pos_screen.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/customer_display/customer_display_screen.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/history/sale_history_cubit.h"
#include "feature/pos/presentation/history/sale_history_screen.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_settings_page.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/customer_cubit.h"
#include "feature/pos/presentation/selling/order_summary.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen_parts.h"
#include "feature/pos/presentation/selling/pos_top_bar.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/settings/currency_settings_page.h"
#include "feature/pos/presentation/shift/shift_close_screen.h"
#include "feature/pos/presentation/shift/shift_report_cubit.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

// The screen's frame: its holders, its layout and the pages it opens.

namespace pos {

// Takes 38 % of the width within 320 to 420: 1000 gives 380, 800 would give 304 and becomes 320,
// 1200 would give 456 and becomes 420.
int PosScreen::cartPanelWidthFor(int windowWidth) { return std::clamp(int(windowWidth * 0.38), 320, 420); }

QString PosScreen::countBadge(qsizetype count, int cap) {
    // An empty text stands for "no badge". With a cap of 99, a count of 99 gives "99" and 100
    // gives "99+".
    if (count <= 0) return {};
    if (count > cap) return QString::number(cap) + QLatin1Char('+');
    return QString::number(count);
}

QString PosScreen::cashierDisplayName(const std::optional<auth::User> &user) {
    if (!user) return {};
    // The last name is used only together with a first name. When it is blank, the outer trim
    // takes off the joining space; without a first name the user name is shown.
    if (!user->firstName.trimmed().isEmpty())
        return (user->firstName.trimmed() + QLatin1Char(' ') + user->lastName.trimmed()).trimmed();
    return user->userName;
}

PosScreen::PosScreen(QWidget *parent) : PosScreen(Options{}, parent) {}

PosScreen::PosScreen(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("PosScreen"));
    // The clock goes on to the product panel, so a caller that passes none gets the system clock
    // there.
    if (!options_.clock) options_.clock = DisplayClock::system();
}

// The holders are made when the screen is first shown, not when it is built.
void PosScreen::build() {
    // Being set first, products_ marks the screen as built. Everything below needs the service
    // locator to hold these types already.
    products_ = sl.get<PosProductCubit>();
    cart_ = sl.get<CartCubit>();
    payment_ = sl.get<PaymentCubit>();
    printer_ = sl.get<PrinterCubit>();
    drafts_ = sl.get<DraftSaleCubit>();
    currency_ = sl.get<CurrencyCubit>();
    customers_ = sl.get<CustomerCubit>();
    auth_ = sl.get<AuthService>();
    // A Preferences entry in the locator takes precedence over the one the plugin registry finds.
    preferences_ = sl.isRegistered<Preferences>() ? sl.get<Preferences>() : PluginRegistry::instance().find<Preferences>();
    // The loads start before any listener exists. What they emit until then is picked up by the
    // render calls at the end and by the panel's own first draw.
    detached(products_->loadProducts(), "[PosScreen]");
    detached(printer_->initialize(), "[PosScreen]");
    detached(currency_->loadSettings(), "[PosScreen]");

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    topBar_ = new PosTopBar({}, this);
    root->addWidget(topBar_);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    // The factory is called by the panel when a category is first opened. A tap goes to the sale,
    // a long press to the stock-in action.
    productPanel_ = new PosProductPanel(
        products_, cart_, sl.get<ApiClient>(), [] { return sl.get<PosProductCubit>(); },
        [this](const PosProductEntity &product) { handleProductTap(product); },
        [this](const PosProductEntity &product) { detached(stockInAction(product), "[PosScreen]"); },
        options_.clock, this);
    body->addWidget(productPanel_, 1);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setFixedWidth(1);
    body->addWidget(divider_);
    buildCartPanel();
    body->addWidget(cartPanel_);
    root->addLayout(body, 1);

    navBar_ = new QWidget(this);
    navBar_->setObjectName(QStringLiteral("posNavBar"));
    navBar_->setFixedHeight(65);
    auto *nav = new QHBoxLayout(navBar_);
    nav->setContentsMargins(0, 1, 0, 0);
    navProducts_ = new QPushButton(navBar_);
    setTranslatedText(navProducts_, QStringLiteral("pos.nav.products"), QStringLiteral("🛍 "));
    navProducts_->setObjectName(QStringLiteral("posNavProducts"));
    navCart_ = new QPushButton(navBar_);
    setTranslatedText(navCart_, QStringLiteral("pos.nav.cart"), QStringLiteral("🛒 "));
    navCart_->setObjectName(QStringLiteral("posNavCart"));
    for (auto *button : {navProducts_, navCart_}) {
        button->setCheckable(true);
        button->setFlat(true);
        button->setMinimumHeight(56);
        nav->addWidget(button, 1);
    }
    navBadge_ = screen_parts::badgeLabel(navCart_, "posNavBadge");
    connect(navProducts_, &QPushButton::clicked, this, [this] { setMobilePage(0); });
    connect(navCart_, &QPushButton::clicked, this, [this] { setMobilePage(1); });
    root->addWidget(navBar_);
    // The button is in no layout: it floats above the content, and relayout() places it and brings
    // it to the front.
    scanButton_ = new QToolButton(this);
    scanButton_->setObjectName(QStringLiteral("posScanButton"));
    scanButton_->setText(QStringLiteral("⌗"));
    scanButton_->setToolTip(i18n(QStringLiteral("pos.barcode.scan_hint")));
    onLanguageChange(scanButton_, [button = scanButton_] { button->setToolTip(i18n(QStringLiteral("pos.barcode.scan_hint"))); });
    scanButton_->setFixedSize(40, 40);
    connect(scanButton_, &QToolButton::clicked, this, [this] { detached(openMobileScanner(), "[PosScreen]"); });

    // Listeners, in this order: tender to display, cart to display, success, currency.
    payment_->listen(this, [this](const PaymentState &before, const PaymentState &now) {
        // Sends the tender on when the method or the cash amount changes, so other changes of the
        // payment state do not reach the customer's display from here.
        if (before.selectedMethod != now.selectedMethod || before.cashReceived != now.cashReceived) tenderToDisplay();
    });
    // With cash selected a new total or new lines matter to the tender shown, although the payment
    // state itself has not changed. For other methods the cart alone sends nothing.
    cart_->listen(this, [this](const CartState &before, const CartState &now) {
        if ((before.total != now.total || before.items != now.items) &&
            payment_->state().selectedMethod == PosPaymentMethod::cash)
            tenderToDisplay();
    });
    payment_->listen(this, [this](const PaymentState &before, const PaymentState &now) {
        // Reacts to the step into success and not to the state as such; another emit with the same
        // status would otherwise finish the sale a second time.
        if (before.status == now.status || now.status != PaymentStatus::success) return;
        detached(onPaymentSuccess(now), "[PosScreen]");
    });
    payment_->listen(this, [this](const PaymentState &before, const PaymentState &now) {
        // As with success, the step into this status counts, so the question is asked once per
        // attempt and not for each emit.
        if (before.status == now.status || now.status != PaymentStatus::unsettled) return;
        detached(askAboutUnsettledAttempt(), "[PosScreen]");
    });
    currency_->listen(this, [this](const CurrencyState &before, const CurrencyState &now) {
        // The display hears of settings that are loaded and differ from the last ones. The summary
        // and the cart lines are drawn again on each emit.
        if (now.status == CurrencyStatus::loaded && !(now.settings == before.settings))
            screen_parts::displayController()->updateCurrencySettings(now.settings);
        summary_->setSettings(now.settings);
        renderCartLines();
    });
    cart_->listen(this, [this](const CartState &before, const CartState &now) {
        // The badge is redrawn when the number of lines changes; a new quantity on an existing
        // line leaves it as it is.
        if (before.items.size() != now.items.size()) {
            navBadge_->setText(navBadgeText());
            navBadge_->setVisible(!navBadge_->text().isEmpty());
        }
        // What the failed charge said was about the cart as it was.
        if (before.items != now.items || before.customer != now.customer || before.total != now.total)
            payment_->cartChanged();
        // A cart let go of its parked sale (emptied by hand): that sale waits on the shelf again.
        if (now.items.isEmpty() && activeDraftId_) {
            // Forgetting the id changes no holder, so the draft badge has to be redrawn here; the
            // drafts listener would not notice.
            activeDraftId_.reset();
            renderDraftBadge();
        }
        renderCartLines();
        renderCustomer();
        renderCharge();
    });
    // The charge area depends on the cart and on the payment, so both listeners draw it.
    payment_->listen(this, [this](const PaymentState &, const PaymentState &) { renderCharge(); });
    drafts_->listen(this, [this](const DraftSaleState &, const DraftSaleState &) { renderDraftBadge(); });

    // Listeners report changes only, so the state the holders already have is drawn once by hand.
    renderTopBar();
    renderCartLines();
    renderCustomer();
    renderCharge();
    renderDraftBadge();
    navBadge_->hide();
    // The texts drawn from state; the fixed ones follow the language by themselves.
    onLanguageChange(this, [this] {
        renderTopBar();
        renderCustomer();
        renderCharge();
    });
}

PosScreen::~PosScreen() {
    // A screen that was never shown has no holders and nothing to park or close.
    if (!products_) return;
    // Must come before the closing: it deals with the sale still in the cart, and the holders
    // below are of no use to it once closed.
    parkLeftSale();
    products_->close();
    cart_->close();
    payment_->close();
    printer_->close();
    drafts_->close();
    currency_->close();
    // Made on the first use of the shift page, so it may not exist.
    if (shiftReport_) shiftReport_->close();
    customers_->close();
}

int PosScreen::windowWidth() const {
    // Inside an overlay host the host's width decides the layout, since it can differ from that of
    // the top-level window.
    if (const OverlayHost *host = OverlayHost::of(this)) return host->width();
    return window()->width();
}

bool PosScreen::eventFilter(QObject *watched, QEvent *event) {
    // Qt sends the second press of a double click as its own event, which a button treats as
    // another press. Swallowing it makes a quick double click on the charge button count once.
    if (watched == charge_ && event->type() == QEvent::MouseButtonDblClick) return true;
    if (watched == watchedWindow_.data() && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

// Runs at each showing, not just the first. Building, finding the outer widget and laying out come
// in this order because relayout() touches widgets that build() creates.
void PosScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!products_) build();
    QWidget *outer = OverlayHost::of(this) ? static_cast<QWidget *>(OverlayHost::of(this)) : window();
    // The screen may have been moved to another window or host since it was last shown. The filter
    // goes along, so the old window's resizes no longer cause a layout here.
    if (outer != watchedWindow_.data()) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = outer;
        if (outer != this) outer->installEventFilter(this);
    }
    relayout();
    // Shown again after a move to another navigator: the back arrow follows it.
    renderTopBar();
    if (started_) return;
    // Set before the timer, so a hide and show in between does not start it twice.
    started_ = true;
    QPointer<PosScreen> self(this);
    // Waits for the show event to finish first, because startUp() may offer a left sale on top of
    // the screen.
    QTimer::singleShot(0, this, [self] {
        if (self) self->startUp();
    });
}

void PosScreen::startUp() {
    auto auth = sl.get<AuthService>();
    // The shift is kept as a copy; the top bar draws from it, so it is drawn again right after.
    shift_ = auth->posShift();
    renderTopBar();
    std::optional<QString> terminal;
    // A blank terminal id counts as none. Then the drafts are asked for without a terminal instead
    // of with an empty one.
    if (shift_ && !shift_->terminalId.trimmed().isEmpty()) terminal = shift_->terminalId.trimmed();
    const auto user = auth->currentUser();
    detached(drafts_->loadDrafts(user ? std::optional<QString>(user->id) : std::nullopt, terminal), "[PosScreen]");
    offerLeftSale();
}

void PosScreen::relayout() {
    const int width = windowWidth();
    // Called on each show and each resize of the outer widget, so an unchanged width ends it
    // early.
    if (width == laidOutWidth_) return;
    laidOutWidth_ = width;
    // Has to be set before setMobilePage() below, which changes no visibility while the screen
    // counts as wide.
    wide_ = isWideFor(width);
    topBar_->setWindowWidth(width);
    if (wide_) {
        cartPanel_->setFixedWidth(cartPanelWidthFor(width));
        productPanel_->show();
        cartPanel_->show();
        divider_->show();
        navBar_->hide();
        scanButton_->hide();
    } else {
        // setFixedWidth() in the wide layout set both the minimum and the maximum. Both are
        // released here, or the cart would stay a narrow strip instead of filling the page.
        cartPanel_->setMinimumWidth(0);
        cartPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
        divider_->hide();
        navBar_->show();
        // The wide layout showed both panels; this hides the one that is not the remembered page.
        setMobilePage(mobilePage_);
        scanButton_->show();
        scanButton_->raise();
        // The right edge stays 16 from the side and the bottom edge 76 from the base, 11 above the
        // 65 high bar. At 400 by 800 the 40 by 40 button lands at 344, 684.
        scanButton_->move(this->width() - 16 - scanButton_->width(), height() - 76 - scanButton_->height());
    }
}

void PosScreen::setMobilePage(int page) {
    // Anything other than 1 means the products. The page is remembered in the wide layout too and
    // takes effect when the window gets narrow.
    mobilePage_ = page == 1 ? 1 : 0;
    if (wide_) return;
    productPanel_->setVisible(mobilePage_ == 0);
    cartPanel_->setVisible(mobilePage_ == 1);
    // The buttons are checkable and in no exclusive group, so a click on the active one unchecks
    // it. Setting both states here checks it again.
    navProducts_->setChecked(mobilePage_ == 0);
    navCart_->setChecked(mobilePage_ == 1);
}

void PosScreen::renderTopBar() {
    // Fills a fresh set of fields each time, so an action that no longer applies, such as closing
    // a shift that has ended, is simply left unset.
    PosTopBar::Fields fields;
    fields.storeName = i18n(QStringLiteral("pos.store.default_name"));
    fields.shift = shift_;
    fields.cashierName = cashierDisplayName(sl.get<AuthService>()->currentUser());
    fields.onReports = [this] { openSaleHistory(); };
    if (shift_ && shift_->status == PosShiftStatus::open)
        fields.onCloseShift = [this] { detached(openCloseShift(), "[PosScreen]"); };
    fields.onSettings = [this] { openSettings(); };
    fields.onCustomerDisplay = [this] { openCustomerDisplay(); };
    fields.onExchangeRate = [this] { openCurrency(); };
    // Wherever the screen was pushed (above the shell, or in its content area), a way back.
    if (const Navigator *navigator = Navigator::of(this); navigator && navigator->canPop())
        fields.onBack = [this] {
            // Looked up again at the press, since the screen may by then sit in a different
            // navigator from the one that was found while drawing.
            if (Navigator *navigator = Navigator::of(this)) navigator->removePage(this);
        };
    topBar_->setFields(std::move(fields));
}

void PosScreen::openSaleHistory() {
    // The history page can outlive this screen, so its callbacks hold a guarded pointer and a
    // printer holder of their own.
    QPointer<PosScreen> self(this);
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/sale-history"), {}},
                                  [self, printer = printer_](QWidget *parent) {
                                      auto history = sl.get<SaleHistoryCubit>();
                                      // A refund puts its lines back on the shelf: the tiles show it.
                                      if (self)
                                          history->listen(self.data(), [self](const SaleHistoryState &before, const SaleHistoryState &now) {
                                              // Passes only at the end of an action that left no
                                              // error: the status was actioning and no longer is.
                                              // Loading or paging the history renews no products.
                                              if (before.status != SaleHistoryStatus::actioning ||
                                                  now.status == SaleHistoryStatus::actioning || now.actionError || !self)
                                                  return;
                                              // Two calls are needed: the first renews the main
                                              // list behind "all" and the search, the second the
                                              // category tabs opened so far.
                                              detached(self->products_->refreshProducts(), "[PosScreen]");
                                              self->productPanel_->reloadCategoryTabs();
                                          });
                                      return new SaleHistoryScreen(history, printer, parent);
                                  }});
}

QCoro::Task<> PosScreen::openCloseShift() {
    QPointer<PosScreen> self(this);
    // Made once and used again for later visits; the destructor closes it.
    if (!shiftReport_) shiftReport_ = sl.get<ShiftReportCubit>();
    if (!shift_ || shift_->status != PosShiftStatus::open) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<QWidget> page = navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/shift-close"), {}},
                                                       [report = shiftReport_](QWidget *parent) {
                                                           return new ShiftCloseScreen(report, parent);
                                                       }});
    if (page) {
        // Waits until the page is destroyed, however it was left, so the shift is read after
        // everything the cashier did there.
        auto closing = awaitSignal(page.data(), &QObject::destroyed, std::chrono::milliseconds(-1));
        co_await std::move(closing);
    }
    // The screen may have gone while the page was open. After the wait no member may be touched
    // before this test.
    if (!self) co_return;
    // The stored copy dates from before the page. Read again, a closed shift removes the close
    // action from the top bar.
    shift_ = sl.get<AuthService>()->posShift();
    renderTopBar();
}

void PosScreen::openSettings() {
    detached(printer_->initialize(), "[PosScreen]");
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/printer-settings"), {}},
                                  [printer = printer_](QWidget *parent) {
                                      // A profile holder of its own, closed with the page.
                                      auto profiles = sl.get<PrinterProfileCubit>();
                                      auto *page = new PrinterSettingsPage(profiles, printer, parent);
                                      // The connection has no receiver object and holds the
                                      // profiles itself, so they live until the page is destroyed
                                      // and are then closed. The printer holder is the screen's
                                      // own and stays open.
                                      QObject::connect(page, &QObject::destroyed, [profiles] { profiles->close(); });
                                      return page;
                                  }});
}

void PosScreen::openCurrency() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/currency-settings"), {}},
                                  [](QWidget *parent) { return new CurrencySettingsPage(parent); }});
}

void PosScreen::openCustomerDisplay() {
    QPointer<Navigator> navigator = Navigator::of(this);
    auto display = screen_parts::displayController();
    // A copy, since the opening below runs on after this method returns and may outlive the
    // screen.
    const CartState cart = cart_->state();
    display->updateFromCart(cart);
    // Everything comes in as a parameter and nothing is captured: parameters live in the
    // coroutine's frame, whereas captures would die with this local lambda while the coroutine
    // still waits.
    auto opening = [](std::shared_ptr<CustomerDisplayController> display, CartState cart,
                      QPointer<Navigator> navigator) -> QCoro::Task<> {
        // The failure is kept instead of handled in place, so that the display gets the cart in
        // either case before the fallback is considered.
        std::exception_ptr failure;
        try {
            auto service = sl.get<CustomerDisplayWindowService>();
            auto showing = service->openDisplay();
            co_await std::move(showing);
        } catch (...) {
            failure = std::current_exception();
        }
        display->updateFromCart(cart);
        // Without a failure the window is open and the rest, the page inside the application, is
        // not needed.
        if (!failure) co_return;
        QString text;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("unknown error");
        }
        qWarning().noquote() << "[PosScreen] Customer display window failed to open: " + text;
        // The navigator is a guarded pointer, since it may have been missing from the start or
        // destroyed while the window was opening.
        if (!navigator) {
            qWarning().noquote() << "[PosScreen] Fallback navigation to CustomerDisplayScreen failed: no navigator";
            co_return;
        }
        // The same controller feeds this page, so it shows the cart handed over above.
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/customer-display"), {}},
                                  [display](QWidget *parent) { return new CustomerDisplayScreen(display, parent); }});
    };
    detached(opening(display, cart, navigator), "[PosScreen]");
}

} // namespace pos

#include "moc_pos_screen.cpp"
