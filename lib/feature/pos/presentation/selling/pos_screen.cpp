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
#include "core/state/state_holder.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/pos_shell_pages.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/stock_in_dialog.h"
#include "feature/pos/presentation/bakong/bakong_payment_dialog.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/cart_item_row.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/settings/currency_settings_page.h"
#include "feature/pos/presentation/selling/customer_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_screen.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/selling/customer_lookup_dialog.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/history/draft_sale_page.h"
#include "feature/pos/presentation/selling/order_summary.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/payment_method_selector.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_stock_checks.h"
#include "feature/pos/presentation/selling/pos_top_bar.h"
#include "feature/pos/presentation/selling/receipt_notice.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_settings_page.h"
#include "feature/pos/presentation/history/sale_history_cubit.h"
#include "feature/pos/presentation/history/sale_history_screen.h"
#include "feature/pos/presentation/shift/shift_close_screen.h"
#include "feature/pos/presentation/shift/shift_report_cubit.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"
#include "feature/pos/presentation/selling/variant_selector_dialog.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <stdexcept>

namespace pos {

namespace {

template <class T>
struct Bounded {
    std::shared_ptr<StateHolder> relay = std::make_shared<StateHolder>();
    std::optional<T> value;
    std::exception_ptr failure;
    bool finished = false;
};

template <class T>
QCoro::Task<> runBounded(QCoro::Task<T> task, std::shared_ptr<Bounded<T>> out) {
    try {
        out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->failure = std::current_exception();
    }
    out->finished = true;
    Q_EMIT out->relay->changed();
}

// What `within` throws when its bound ran out.
struct BoundPassed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QVariant seconds(std::chrono::milliseconds bound) { return QString::number(double(bound.count()) / 1000.0, 'g', 3); }

QCoro::Task<bool> completion(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

// Waits at most `bound` for the task; the task itself runs on to its end when the bound passes.
// Throws what the task threw, and BoundPassed naming `what` when the bound ran out.
template <class T>
QCoro::Task<T> within(QCoro::Task<T> task, std::chrono::milliseconds bound, QString what) {
    auto out = std::make_shared<Bounded<T>>();
    detached(runBounded(std::move(task), out), "[POS]");
    if (!out->finished) {
        auto waiting = awaitSignal(out->relay.get(), &StateHolder::changed, bound);
        co_await std::move(waiting);
    }
    if (out->failure) std::rethrow_exception(out->failure);
    if (!out->value) throw BoundPassed(QStringLiteral("%1 took longer than %2 ms").arg(what).arg(bound.count()).toStdString());
    co_return std::move(*out->value);
}

// Prints one receipt within `bound`: why it did not print, or nothing when it did.
QCoro::Task<std::optional<QString>> receiptFailure(std::shared_ptr<PrinterCubit> printer, ReceiptData receipt,
                                                   std::chrono::milliseconds bound) {
    std::optional<QString> failure;
    try {
        auto printing = within(completion(printer->printReceipt(std::move(receipt))), bound, QStringLiteral("Printing the receipt"));
        co_await std::move(printing);
    } catch (const BoundPassed &) {
        failure = i18n(QStringLiteral("pos.receipt_notice.too_slow"), {{QStringLiteral("seconds"), seconds(bound)}});
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure && printer->state().status == PrinterJobStatus::error)
        failure = printer->state().errorMessage.value_or(i18n(QStringLiteral("pos.receipt_notice.unknown")));
    co_return failure;
}

QCoro::Task<> deleteDraftLogged(std::shared_ptr<DraftSaleCubit> drafts, QString id) {
    try {
        co_await drafts->deleteDraft(id);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[POS] Failed to delete draft " + id + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

QLabel *badgeLabel(QWidget *parent, const char *name) {
    auto *badge = new QLabel(parent);
    badge->setObjectName(QString::fromLatin1(name));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumSize(18, 18);
    badge->setStyleSheet(QStringLiteral("QLabel{background:#D32F2F;color:white;border-radius:9px;font-size:10px;"
                                        "font-weight:bold;padding:0 4px;}"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

std::shared_ptr<CustomerDisplayController> displayController() {
    return sl.get<CustomerDisplayController>();
}

// A dialog's title or message in the current language, now and after each switch.
std::function<QLabel *(QWidget *)> dialogText(QString key, QVariantMap args = {}) {
    return [key = std::move(key), args = std::move(args)](QWidget *parent) {
        auto *label = new QLabel(parent);
        label->setWordWrap(true);
        auto words = [label, key, args] { label->setText(i18n(key, args)); };
        words();
        onLanguageChange(label, words);
        return label;
    };
}

// The dialog's buttons, by object name and key, follow the language too.
void translateButtons(ModalSheet *dialog, std::initializer_list<std::pair<const char *, const char *>> buttons) {
    for (const auto &[name, key] : buttons)
        if (auto *button = dialog->findChild<QPushButton *>(QLatin1String(name))) setTranslatedText(button, QLatin1String(key));
}

} // namespace

int PosScreen::cartPanelWidthFor(int windowWidth) { return std::clamp(int(windowWidth * 0.38), 320, 420); }

QString PosScreen::countBadge(qsizetype count, int cap) {
    if (count <= 0) return {};
    if (count > cap) return QString::number(cap) + QLatin1Char('+');
    return QString::number(count);
}

QString PosScreen::cashierDisplayName(const std::optional<auth::User> &user) {
    if (!user) return {};
    if (!user->firstName.trimmed().isEmpty())
        return (user->firstName.trimmed() + QLatin1Char(' ') + user->lastName.trimmed()).trimmed();
    return user->userName;
}

PosScreen::PosScreen(QWidget *parent) : PosScreen(Options{}, parent) {}

PosScreen::PosScreen(Options options, QWidget *parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("PosScreen"));
    if (!options_.clock) options_.clock = DisplayClock::system();
}

// The holders are made when the screen is first shown, not when it is built.
void PosScreen::build() {
    products_ = sl.get<PosProductCubit>();
    cart_ = sl.get<CartCubit>();
    payment_ = sl.get<PaymentCubit>();
    printer_ = sl.get<PrinterCubit>();
    drafts_ = sl.get<DraftSaleCubit>();
    currency_ = sl.get<CurrencyCubit>();
    customers_ = sl.get<CustomerCubit>();
    auth_ = sl.get<AuthService>();
    preferences_ = sl.isRegistered<Preferences>() ? sl.get<Preferences>() : PluginRegistry::instance().find<Preferences>();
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
    navBadge_ = badgeLabel(navCart_, "posNavBadge");
    connect(navProducts_, &QPushButton::clicked, this, [this] { setMobilePage(0); });
    connect(navCart_, &QPushButton::clicked, this, [this] { setMobilePage(1); });
    root->addWidget(navBar_);
    scanButton_ = new QToolButton(this);
    scanButton_->setObjectName(QStringLiteral("posScanButton"));
    scanButton_->setText(QStringLiteral("⌗"));
    scanButton_->setToolTip(i18n(QStringLiteral("pos.barcode.scan_hint")));
    onLanguageChange(scanButton_, [button = scanButton_] { button->setToolTip(i18n(QStringLiteral("pos.barcode.scan_hint"))); });
    scanButton_->setFixedSize(40, 40);
    connect(scanButton_, &QToolButton::clicked, this, [this] { detached(openMobileScanner(), "[PosScreen]"); });

    // Listeners, in this order: tender to display, cart to display, success, currency.
    payment_->listen(this, [this](const PaymentState &before, const PaymentState &now) {
        if (before.selectedMethod != now.selectedMethod || before.cashReceived != now.cashReceived) tenderToDisplay();
    });
    cart_->listen(this, [this](const CartState &before, const CartState &now) {
        if ((before.total != now.total || before.items != now.items) &&
            payment_->state().selectedMethod == PosPaymentMethod::cash)
            tenderToDisplay();
    });
    payment_->listen(this, [this](const PaymentState &before, const PaymentState &now) {
        if (before.status == now.status || now.status != PaymentStatus::success) return;
        detached(onPaymentSuccess(now), "[PosScreen]");
    });
    payment_->listen(this, [this](const PaymentState &before, const PaymentState &now) {
        if (before.status == now.status || now.status != PaymentStatus::unsettled) return;
        detached(askAboutUnsettledAttempt(), "[PosScreen]");
    });
    currency_->listen(this, [this](const CurrencyState &before, const CurrencyState &now) {
        if (now.status == CurrencyStatus::loaded && !(now.settings == before.settings))
            displayController()->updateCurrencySettings(now.settings);
        summary_->setSettings(now.settings);
        renderCartLines();
    });
    cart_->listen(this, [this](const CartState &before, const CartState &now) {
        if (before.items.size() != now.items.size()) {
            navBadge_->setText(navBadgeText());
            navBadge_->setVisible(!navBadge_->text().isEmpty());
        }
        // What the failed charge said was about the cart as it was.
        if (before.items != now.items || before.customer != now.customer || before.total != now.total)
            payment_->cartChanged();
        // A cart let go of its parked sale (emptied by hand): that sale waits on the shelf again.
        if (now.items.isEmpty() && activeDraftId_) {
            activeDraftId_.reset();
            renderDraftBadge();
        }
        renderCartLines();
        renderCustomer();
        renderCharge();
    });
    payment_->listen(this, [this](const PaymentState &, const PaymentState &) { renderCharge(); });
    drafts_->listen(this, [this](const DraftSaleState &, const DraftSaleState &) { renderDraftBadge(); });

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
    if (!products_) return;
    parkLeftSale();
    products_->close();
    cart_->close();
    payment_->close();
    printer_->close();
    drafts_->close();
    currency_->close();
    if (shiftReport_) shiftReport_->close();
    customers_->close();
}

namespace {

// The word comes on the window's next turn: the screen may be going with its whole window, and
// then nothing is told (a call queued to an object that goes is dropped with it).
void tellLater(const QPointer<QWidget> &window, AppMessageType type, QString text) {
    if (!window) return;
    QMetaObject::invokeMethod(
        window.data(), [window, type, text] { AppMessage::show(window, text, QString(), type); }, Qt::QueuedConnection);
}

QCoro::Task<> parkAndTell(std::shared_ptr<DraftSaleCubit> drafts, CartState cart, DraftSaleCubit::Parker parker,
                          PosParkedCharge charge, std::shared_ptr<Preferences> preferences, QPointer<QWidget> window) {
    const qint64 count = std::accumulate(cart.items.cbegin(), cart.items.cend(), qint64(0),
                                         [](qint64 sum, const PosCartItemEntity &line) { return sum + line.qty; });
    const QString amount = MoneyFormatter::formatUsd(cart.total);
    auto parking = drafts->parkLeftSale(std::move(cart), std::move(parker), std::move(charge), std::move(preferences));
    const QString id = co_await std::move(parking);
    if (id.isEmpty()) {
        tellLater(window, AppMessageType::error,
                  i18n(QStringLiteral("pos.drafts.park_failed"),
                       {{QStringLiteral("reason"), drafts->state().errorMessage.value_or(QString())}}));
        co_return;
    }
    tellLater(window, AppMessageType::info,
              i18n(QStringLiteral("pos.drafts.parked_on_leave"), {{QStringLiteral("count"), count}, {QStringLiteral("amount"), amount}}));
}

} // namespace

// Parked with what is known of its charge, before the holders close: a charge still under way, or
// one whose answer never came, goes with the parked sale, and its resumed charge repeats it.
void PosScreen::parkLeftSale() {
    if (cart_->state().items.isEmpty()) return;
    // The screen's own listeners have nothing left to draw.
    QObject::disconnect(drafts_.get(), nullptr, this, nullptr);
    detached(parkAndTell(drafts_, cart_->state(), parker(), payment_->parkedCharge(cart_->state()), preferences_,
                         watchedWindow_),
             "[PosScreen]");
}

DraftSaleCubit::Parker PosScreen::parker() const {
    auto nonEmpty = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    const auto user = auth_->currentUser();
    const auto &shift = auth_->posShift();
    return {.cashierId = user ? std::optional<QString>(user->id) : std::nullopt,
            .cashierName = cashierDisplayName(user),
            .shiftId = shift ? nonEmpty(shift->id) : std::nullopt,
            .terminalId = shift ? nonEmpty(shift->terminalId) : std::nullopt};
}

void PosScreen::offerLeftSale() {
    if (!preferences_) return;
    if (auto left = drafts_->takeLeftSale(*preferences_, cart_->state())) detached(askToResume(std::move(*left)), "[PosScreen]");
}

QCoro::Task<> PosScreen::askToResume(PosDraftSaleModel draft) {
    QPointer<PosScreen> self(this);
    auto cart = cart_;
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("ResumeLeftSaleDialog"),
               .title = dialogText(QStringLiteral("pos.drafts.resume_left_title")),
               .message = dialogText(QStringLiteral("pos.drafts.resume_left_body"),
                                     {{QStringLiteral("count"), draft.itemCount()},
                                      {QStringLiteral("amount"), MoneyFormatter::formatUsd(draft.total)}}),
               .cancelText = i18n(QStringLiteral("pos.drafts.resume_left_later")),
               .confirmText = i18n(QStringLiteral("pos.drafts.resume_left_resume")),
               .cancelName = QStringLiteral("resumeLeftLater"),
               .confirmName = QStringLiteral("resumeLeftResume"),
               .confirmColor = palette().color(QPalette::Highlight),
               .onConfirmColor = Qt::white});
    if (!dialog) co_return;
    translateButtons(dialog, {{"resumeLeftLater", "pos.drafts.resume_left_later"},
                              {"resumeLeftResume", "pos.drafts.resume_left_resume"}});
    auto answering = dialog->result();
    const QVariant answer = co_await std::move(answering);
    // Later: it waits in the parked sales like any other.
    if (!self || !(answer.isValid() && answer.toBool()) || !cart->state().items.isEmpty()) co_return;
    co_await cart->loadFromDraft(draft);
    if (!self) co_return;
    payment_->resumeParked(draft.id, draft.charge);
    activeDraftId_ = draft.id;
    renderDraftBadge();
    AppMessage::success(this, i18n(QStringLiteral("pos.drafts.loaded")));
}

void PosScreen::buildCartPanel() {
    cartPanel_ = new QWidget(this);
    cartPanel_->setObjectName(QStringLiteral("posCartPanel"));
    auto *column = new QVBoxLayout(cartPanel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto divider = [this, column] {
        auto *line = new QFrame(cartPanel_);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        column->addWidget(line);
    };
    customerRow_ = new QWidget(cartPanel_);
    customerRow_->setObjectName(QStringLiteral("posCustomerRow"));
    new QHBoxLayout(customerRow_);
    column->addWidget(customerRow_);
    divider();

    auto *drafts = new QWidget(cartPanel_);
    auto *draftLine = new QHBoxLayout(drafts);
    draftLine->setContentsMargins(8, 4, 8, 4);
    auto *save = new QPushButton(drafts);
    setTranslatedText(save, QStringLiteral("pos.drafts.save"), QStringLiteral("🔖 "));
    save->setObjectName(QStringLiteral("posDraftSave"));
    draftOpen_ = new QPushButton(drafts);
    setTranslatedText(draftOpen_, QStringLiteral("pos.drafts.title_short"), QStringLiteral("📥 "));
    draftOpen_->setObjectName(QStringLiteral("posDraftOpen"));
    draftBadge_ = badgeLabel(draftOpen_, "posDraftBadge");
    draftLine->addWidget(save);
    draftLine->addStretch();
    draftLine->addWidget(draftOpen_);
    connect(save, &QPushButton::clicked, this, [this] { detached(saveDraftManually(), "[PosScreen]"); });
    connect(draftOpen_, &QPushButton::clicked, this, [this] { detached(openDrafts(), "[PosScreen]"); });
    column->addWidget(drafts);
    divider();

    // Above the lines, which give it their room: the tender and the charge stay where they were.
    receiptNotice_ = new ReceiptNotice([printer = printer_, bound = options_.receiptBound](ReceiptData receipt) {
        return receiptFailure(printer, std::move(receipt), bound);
    }, cartPanel_);
    column->addWidget(receiptNotice_);

    linesArea_ = new QScrollArea(cartPanel_);
    linesArea_->setObjectName(QStringLiteral("posCartLines"));
    linesArea_->setWidgetResizable(true);
    linesArea_->setFrameShape(QFrame::NoFrame);
    linesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *linesBox = new QWidget(linesArea_);
    lines_ = new QVBoxLayout(linesBox);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(0);
    emptyCart_ = new QLabel(linesBox);
    setTranslatedText(emptyCart_, QStringLiteral("pos.cart.empty"), QStringLiteral("🛒\n"));
    emptyCart_->setObjectName(QStringLiteral("posCartEmpty"));
    emptyCart_->setAlignment(Qt::AlignCenter);
    lines_->addWidget(emptyCart_);
    lines_->addStretch();
    linesArea_->setWidget(linesBox);
    column->addWidget(linesArea_, 1);
    // Under the lines, which give it their room: the totals, tender and Charge below stay put.
    chargeOutcome_ = new QLabel(cartPanel_);
    chargeOutcome_->setObjectName(QStringLiteral("posChargeOutcome"));
    chargeOutcome_->setWordWrap(true);
    chargeOutcome_->setTextFormat(Qt::PlainText);
    chargeOutcome_->setStyleSheet(QStringLiteral("QLabel{background:#FDECEA;color:#B71C1C;padding:8px 12px;}"));
    chargeOutcome_->hide();
    column->addWidget(chargeOutcome_);
    divider();

    summary_ = new OrderSummary(cart_, payment_, currency_->state().settings, cartPanel_);
    column->addWidget(summary_);
    divider();
    tender_ = new PaymentMethodSelector(payment_, cart_, currency_, cartPanel_);
    column->addWidget(tender_);
    divider();
    charge_ = new QPushButton(cartPanel_);
    charge_->setObjectName(QStringLiteral("posChargeButton"));
    charge_->setFixedHeight(52);
    charge_->setStyleSheet(QStringLiteral("QPushButton{background:palette(highlight);color:white;font-weight:bold;"
                                          "border-radius:10px;margin:6px 12px;}QPushButton:disabled{background:#B0BEC5;}"));
    connect(charge_, &QPushButton::clicked, this, [this] {
        const bool qr = charge_->property("qrChoice").toBool();
        detached(chargeAction(qr), "[PosScreen]");
    });
    // The second press of a double click is no second charge, also when a refusal came back
    // between the two presses and the button is free again.
    charge_->installEventFilter(this);
    column->addWidget(charge_);
}

int PosScreen::windowWidth() const {
    if (const OverlayHost *host = OverlayHost::of(this)) return host->width();
    return window()->width();
}

bool PosScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == charge_ && event->type() == QEvent::MouseButtonDblClick) return true;
    if (watched == watchedWindow_.data() && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

void PosScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!products_) build();
    QWidget *outer = OverlayHost::of(this) ? static_cast<QWidget *>(OverlayHost::of(this)) : window();
    if (outer != watchedWindow_.data()) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = outer;
        if (outer != this) outer->installEventFilter(this);
    }
    relayout();
    // Shown again after a move to another navigator: the back arrow follows it.
    renderTopBar();
    if (started_) return;
    started_ = true;
    QPointer<PosScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->startUp();
    });
}

void PosScreen::startUp() {
    auto auth = sl.get<AuthService>();
    shift_ = auth->posShift();
    renderTopBar();
    std::optional<QString> terminal;
    if (shift_ && !shift_->terminalId.trimmed().isEmpty()) terminal = shift_->terminalId.trimmed();
    const auto user = auth->currentUser();
    detached(drafts_->loadDrafts(user ? std::optional<QString>(user->id) : std::nullopt, terminal), "[PosScreen]");
    offerLeftSale();
}

void PosScreen::relayout() {
    const int width = windowWidth();
    if (width == laidOutWidth_) return;
    laidOutWidth_ = width;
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
        cartPanel_->setMinimumWidth(0);
        cartPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
        divider_->hide();
        navBar_->show();
        setMobilePage(mobilePage_);
        scanButton_->show();
        scanButton_->raise();
        scanButton_->move(this->width() - 16 - scanButton_->width(), height() - 76 - scanButton_->height());
    }
}

void PosScreen::setMobilePage(int page) {
    mobilePage_ = page == 1 ? 1 : 0;
    if (wide_) return;
    productPanel_->setVisible(mobilePage_ == 0);
    cartPanel_->setVisible(mobilePage_ == 1);
    navProducts_->setChecked(mobilePage_ == 0);
    navCart_->setChecked(mobilePage_ == 1);
}

QString PosScreen::navBadgeText() const { return countBadge(cart_->state().items.size(), 99); }
// The parked sale that is back in the cart waits no longer; it stays stored until it is paid.
QString PosScreen::draftBadgeText() const {
    const auto &drafts = drafts_->state().drafts;
    const auto inCart = std::count_if(drafts.begin(), drafts.end(),
                                      [this](const auto &draft) { return activeDraftId_ && draft.id == *activeDraftId_; });
    return countBadge(drafts.size() - inCart, 9);
}

void PosScreen::renderTopBar() {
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
            if (Navigator *navigator = Navigator::of(this)) navigator->removePage(this);
        };
    topBar_->setFields(std::move(fields));
}

void PosScreen::renderCartLines() {
    const CartState &state = cart_->state();
    const CurrencySettingsEntity settings = currency_->state().settings;
    emptyCart_->setVisible(state.items.isEmpty());
    for (qsizetype i = 0; i < state.items.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->update(state.items.at(i), i, settings);
            continue;
        }
        auto *row = new CartItemRow(
            state.items.at(i), i, settings,
            {.onQtyChanged = [this](qsizetype index, qint64 qty) { changeQuantity(index, qty); },
             .onDiscountChanged = [this](qsizetype index, double pct) { detached(cart_->setItemDiscount(index, pct), "[PosScreen]"); },
             .onRemove = [this](qsizetype index) { detached(cart_->removeItem(index), "[PosScreen]"); }},
            options_.clock, linesArea_->widget());
        // A quantity typed and entered hands the keys back to the scanner, as the search does.
        connect(row->quantityField(), &QLineEdit::returnPressed, this, [this] {
            if (productPanel_->scanField()->isVisible()) productPanel_->scanField()->setFocus(Qt::OtherFocusReason);
        });
        lines_->insertWidget(int(i) + 1, row);
        rows_.append(row);
    }
    while (rows_.size() > state.items.size()) {
        CartItemRow *gone = rows_.takeLast();
        gone->hide();
        gone->deleteLater();
    }
}

void PosScreen::renderCustomer() {
    auto *line = static_cast<QHBoxLayout *>(customerRow_->layout());
    while (QLayoutItem *item = line->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    line->setContentsMargins(10, 6, 10, 6);
    const auto &customer = cart_->state().customer;
    if (!customer) {
        auto *add = new QPushButton(QStringLiteral("👤+ ") + i18n(QStringLiteral("pos.customer.add")), customerRow_);
        add->setObjectName(QStringLiteral("posCustomerAdd"));
        add->setFlat(true);
        connect(add, &QPushButton::clicked, this,
                [this] { detached(CustomerLookupDialog::show(this, customers_, cart_), "[PosScreen]"); });
        line->addWidget(add);
        line->addStretch();
        return;
    }
    auto *avatar = new QLabel(customer->name.isEmpty() ? QStringLiteral("?") : customer->name.left(1).toUpper(), customerRow_);
    avatar->setObjectName(QStringLiteral("posCustomerAvatar"));
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("QLabel{background:palette(highlight);color:white;border-radius:16px;}"));
    line->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->addWidget(new QLabel(customer->name, customerRow_));
    if (customer->loyaltyPoints > 0) {
        auto *points = new QLabel(i18n(QStringLiteral("pos.customer.points"), {{QStringLiteral("count"), customer->loyaltyPoints}}),
                                  customerRow_);
        points->setObjectName(QStringLiteral("posCustomerPoints"));
        names->addWidget(points);
    }
    line->addLayout(names, 1);
    auto *unlink = new QToolButton(customerRow_);
    unlink->setObjectName(QStringLiteral("posCustomerUnlink"));
    unlink->setText(QStringLiteral("✕"));
    unlink->setToolTip(i18n(QStringLiteral("pos.customer.unlink")));
    connect(unlink, &QToolButton::clicked, this, [this] { detached(cart_->unlinkCustomer(), "[PosScreen]"); });
    line->addWidget(unlink);
}

void PosScreen::renderCharge() {
    const CartState &cart = cart_->state();
    const PaymentState &payment = payment_->state();
    const bool processing = payment.status == PaymentStatus::processing;
    const auto cashShort = PaymentCubit::cashShortBy(cart, payment);
    charge_->setEnabled(!cart.items.isEmpty() && !processing && !cashShort);
    // A charge that failed stays said until the next charge or a change of the cart.
    const bool failed = payment.status == PaymentStatus::failure;
    if (failed)
        chargeOutcome_->setText(i18n(payment.mayHaveCharged ? QStringLiteral("pos.payment.not_confirmed")
                                                            : QStringLiteral("pos.payment.not_paid"),
                                     {{QStringLiteral("reason"), payment_->failureWords()}}));
    chargeOutcome_->setVisible(failed);
    const bool qr = payment.selectedMethod == PosPaymentMethod::qr;
    charge_->setProperty("qrChoice", qr);
    const QVariantMap amount{{QStringLiteral("amount"), MoneyFormatter::formatUsd(cart.total)}};
    if (processing) charge_->setText(QStringLiteral("⏳ ") + i18n(QStringLiteral("pos.charge.processing")));
    else if (cashShort)
        charge_->setText(i18n(QStringLiteral("pos.charge.cash_short"),
                              {{QStringLiteral("amount"), MoneyFormatter::formatUsd(*cashShort)}}));
    else if (qr) charge_->setText(QStringLiteral("▦ ") + i18n(QStringLiteral("pos.charge.pay_with_bakong"), amount));
    else charge_->setText(QStringLiteral("💳 ") + i18n(QStringLiteral("pos.charge.charge"), amount));
}

void PosScreen::renderDraftBadge() {
    const QString text = draftBadgeText();
    draftBadge_->setText(text);
    draftBadge_->setVisible(!text.isEmpty());
    draftBadge_->adjustSize();
    draftBadge_->move(std::max(0, draftOpen_->width() - draftBadge_->width()), 0);
}

void PosScreen::tenderToDisplay() {
    auto display = displayController();
    const PaymentState &payment = payment_->state();
    const CartState &cart = cart_->state();
    if (payment.selectedMethod == PosPaymentMethod::cash && !cart.items.isEmpty()) {
        display->showCashPayment(cart.total, payment.cashReceived > 0 ? std::optional<double>(payment.cashReceived)
                                                                      : std::nullopt);
        return;
    }
    if (display->payment() && display->payment()->status == CustomerDisplayPaymentStatus::showingCash)
        display->clearPayment();
}

void PosScreen::handleProductTap(const PosProductEntity &product) {
    using Kind = stock_checks::TapDecision::Kind;
    const auto decision = stock_checks::decideTap(product, cart_->state().items);
    switch (decision.kind) {
    case Kind::add:
        detached(cart_->addItem(product, {.variant = decision.variant, .qty = 1}), "[PosScreen]");
        return;
    case Kind::warn:
        AppMessage::warning(this, decision.warning);
        return;
    case Kind::chooseVariant: {
        QPointer<PosScreen> self(this);
        auto chosen = [self, product](const PosVariantEntity &variant, qint64 qty) {
            if (!self) return;
            if (const auto refusal = stock_checks::refuseVariantChoice(variant, qty, self->cart_->state().items, product.id)) {
                AppMessage::warning(self, *refusal);
                return;
            }
            detached(self->cart_->addItem(product, {.variant = variant, .qty = qty}), "[PosScreen]");
        };
        detached(VariantSelectorDialog::show(this, product, std::move(chosen)), "[PosScreen]");
        return;
    }
    }
}

QCoro::Task<> PosScreen::openMobileScanner() {
    QPointer<PosScreen> self(this);
    auto scanning = BarcodeScannerPage::scan(this);
    const std::optional<QString> code = co_await std::move(scanning);
    if (!self || !code || code->trimmed().isEmpty()) co_return;
    QApplication::beep();
    auto products = products_;
    std::optional<PosProductEntity> found;
    std::exception_ptr failure;
    try {
        auto lookup = products->scanBarcode(*code);
        found = co_await std::move(lookup);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        AppMessage::error(this, failedScanText(failure));
        co_return;
    }
    if (!found) {
        AppMessage::error(this, unsellableScanText(products->state(), *code));
        co_return;
    }
    if (!wide_ && mobilePage_ == 1) setMobilePage(0);
    handleProductTap(*found);
}

void PosScreen::changeQuantity(qsizetype index, qint64 qty) {
    if (const auto refusal = stock_checks::refuseQuantity(cart_->state().items, index, qty, products_->state())) {
        AppMessage::warning(this, *refusal);
        return;
    }
    detached(cart_->updateItemQty(index, qty), "[PosScreen]");
}

std::optional<std::pair<QString, QString>> PosScreen::resolveOpenShift() const {
    const auto &shift = sl.get<AuthService>()->posShift();
    if (!shift || shift->status != PosShiftStatus::open) return std::nullopt;
    if (shift->id.trimmed().isEmpty() || shift->terminalId.trimmed().isEmpty()) return std::nullopt;
    return std::make_pair(shift->id.trimmed(), shift->terminalId.trimmed());
}

QCoro::Task<> PosScreen::chargeAction(bool qr) {
    QPointer<PosScreen> self(this);
    auto auth = sl.get<AuthService>();
    const auto user = auth->currentUser();
    if (!user) {
        AppMessage::error(this, i18n(QStringLiteral("pos.charge.open_shift_required")));
        co_return;
    }
    auto shift = resolveOpenShift();
    if (!shift) {
        auto asking = ShiftSetupSheet::show(this, user->id);
        auto answer = co_await std::move(asking);
        if (!self) co_return;
        if (answer && answer->status == PosShiftStatus::open && !answer->id.trimmed().isEmpty() &&
            !answer->terminalId.trimmed().isEmpty()) {
            auth->setPosShift(*answer);
            shift = std::make_pair(answer->id.trimmed(), answer->terminalId.trimmed());
        } else {
            shift = resolveOpenShift();
        }
        // The top bar shows the shift the gate opened.
        shift_ = auth->posShift();
        renderTopBar();
    }
    if (!shift) {
        AppMessage::error(this, i18n(QStringLiteral("pos.charge.open_shift_required")));
        co_return;
    }
    // A new KHQR payment is always another request than an attempt that may have gone through.
    if (qr && payment_->holdForUnsettledAttempt()) co_return;
    if (qr) {
        detached(BakongPaymentDialog::show(this, cart_, payment_, shift->first, shift->second), "[PosScreen]");
        co_return;
    }
    auto payment = payment_;
    co_await payment->charge(cart_->state(), shift->first, shift->second);
}

QCoro::Task<> PosScreen::askAboutUnsettledAttempt() {
    QPointer<PosScreen> self(this);
    auto payment = payment_;
    auto cart = cart_;
    auto message = [cart](QWidget *parent) {
        auto *label = new QLabel(parent);
        label->setWordWrap(true);
        auto words = [label, cart] {
            label->setText(i18n(QStringLiteral("pos.charge.unsettled_body"),
                                {{QStringLiteral("amount"), MoneyFormatter::formatUsd(cart->state().total)}}));
        };
        words();
        onLanguageChange(label, words);
        return label;
    };
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("UnsettledChargeDialog"),
               .title = dialogText(QStringLiteral("pos.charge.unsettled_title")),
               .message = message,
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("pos.charge.charge_new")),
               .cancelName = QStringLiteral("unsettledCancel"),
               .confirmName = QStringLiteral("unsettledChargeNew"),
               .confirmColor = palette().color(QPalette::Highlight),
               .onConfirmColor = Qt::white});
    if (!dialog) {
        payment->dismissUnsettled();
        co_return;
    }
    translateButtons(dialog, {{"unsettledCancel", "common.cancel"}, {"unsettledChargeNew", "pos.charge.charge_new"}});
    auto answering = dialog->result();
    const QVariant answer = co_await std::move(answering);
    if (!(answer.isValid() && answer.toBool())) {
        payment->dismissUnsettled();
        co_return;
    }
    payment->confirmAnotherAttempt();
    if (!self) co_return;
    auto charging = chargeAction(charge_->property("qrChoice").toBool());
    co_await std::move(charging);
}

QCoro::Task<> PosScreen::onPaymentSuccess(PaymentState state) {
    if (!state.completedSale) co_return;
    const QString saleId = state.completedSale->saleId;
    if (lastSaleId_ && *lastSaleId_ == saleId) co_return;
    lastSaleId_ = saleId;
    const CartState receiptCart = cart_->state();
    qInfo().noquote() << QStringLiteral("[POS] Payment confirmed: saleId=%1, method=%2, total=%3")
                             .arg(saleId, toWire(state.completedSale->paymentMethod))
                             .arg(state.completedSale->total);
    const auto draftId = activeDraftId_;
    activeDraftId_.reset();  // the badge follows once the paid sale's parked copy is deleted
    // Paid first: emptying the cart clears a cash view that is still showing, and the customer
    // would never see the paid one.
    auto display = displayController();
    // A KHQR sale's paid view was shown by the Bakong holder when the code was paid.
    if (state.completedSale->paymentMethod != PosPaymentMethod::qr) display->markPaymentSuccess();
    cart_->clearCart();
    payment_->reset();
    detached(products_->loadProducts(), "[PosScreen]");
    productPanel_->reloadCategoryTabs();
    auto clearing = std::make_shared<std::unique_ptr<DisplayTimer>>();
    // Nothing cancels it: the handle keeps itself until it fires.
    *clearing = options_.clock->startOneShot(kDisplayClearDelay, [display, clearing]() mutable {
        display->clear();
        clearing.reset();
    });
    if (draftId) detached(deleteDraftLogged(drafts_, *draftId), "[POS]");
    auto automation = postPaymentAutomation(std::move(state), receiptCart);
    co_await std::move(automation);
}

QCoro::Task<> PosScreen::postPaymentAutomation(PaymentState state, CartState receiptCart) {
    QPointer<PosScreen> self(this);
    auto printer = printer_;
    const auto settings = currency_->state().settings;
    const QString cashier = cashierDisplayName(sl.get<AuthService>()->currentUser());
    const auto drawerBound = options_.drawerBound;
    QPointer<ReceiptNotice> notice = receiptNotice_;
    QElapsedTimer elapsed;
    elapsed.start();
    // The drawer's failure is its own word; the receipt is printed whatever the drawer did.
    std::optional<QString> drawerFailure;
    try {
        auto drawer = within(printer->openCashDrawer(), drawerBound, QStringLiteral("Opening the cash drawer"));
        const PrintResult opened = co_await std::move(drawer);
        if (!opened.success) drawerFailure = opened.errorMessage.value_or(i18n(QStringLiteral("pos.receipt_notice.unknown")));
    } catch (const BoundPassed &) {
        drawerFailure = i18n(QStringLiteral("pos.receipt_notice.drawer_slow"), {{QStringLiteral("seconds"), seconds(drawerBound)}});
    } catch (const std::exception &e) {
        drawerFailure = QString::fromUtf8(e.what());
    }
    if (drawerFailure) {
        qWarning().noquote() << "[POS] Cash drawer failed: " + *drawerFailure;
        if (self)
            AppMessage::warning(this, i18n(QStringLiteral("pos.receipt_notice.drawer_failed"), {{QStringLiteral("reason"), *drawerFailure}}));
    }
    if (auto receipt = PrinterCubit::receiptFromPayment(receiptCart, cashier, settings, state); receipt && notice) {
        auto printing = notice->print(std::move(*receipt));
        co_await std::move(printing);
    }
    qInfo().noquote() << QStringLiteral("[POS] Post-payment automation finished in %1ms").arg(elapsed.elapsed());
    if (self) Q_EMIT postPaymentFinished();
}

void PosScreen::openSaleHistory() {
    QPointer<PosScreen> self(this);
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/sale-history"), {}},
                                  [self, printer = printer_](QWidget *parent) {
                                      auto history = sl.get<SaleHistoryCubit>();
                                      // A refund puts its lines back on the shelf: the tiles show it.
                                      if (self)
                                          history->listen(self.data(), [self](const SaleHistoryState &before, const SaleHistoryState &now) {
                                              if (before.status != SaleHistoryStatus::actioning ||
                                                  now.status == SaleHistoryStatus::actioning || now.actionError || !self)
                                                  return;
                                              detached(self->products_->refreshProducts(), "[PosScreen]");
                                              self->productPanel_->reloadCategoryTabs();
                                          });
                                      return new SaleHistoryScreen(history, printer, parent);
                                  }});
}

QCoro::Task<> PosScreen::openCloseShift() {
    QPointer<PosScreen> self(this);
    if (!shiftReport_) shiftReport_ = sl.get<ShiftReportCubit>();
    if (!shift_ || shift_->status != PosShiftStatus::open) co_return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    QPointer<QWidget> page = navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/shift-close"), {}},
                                                       [report = shiftReport_](QWidget *parent) {
                                                           return new ShiftCloseScreen(report, parent);
                                                       }});
    if (page) {
        auto closing = awaitSignal(page.data(), &QObject::destroyed, std::chrono::milliseconds(-1));
        co_await std::move(closing);
    }
    if (!self) co_return;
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
                                      QObject::connect(page, &QObject::destroyed, [profiles] { profiles->close(); });
                                      return page;
                                  }});
}

void PosScreen::openCurrency() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/currency-settings"), {}},
                                  [](QWidget *parent) { return new CurrencySettingsPage(parent); }});
}

QCoro::Task<> PosScreen::saveDraftManually() {
    QPointer<PosScreen> self(this);
    const CartState cart = cart_->state();
    if (cart.items.isEmpty()) {
        AppMessage::warning(this, i18n(QStringLiteral("pos.drafts.empty_to_save")));
        co_return;
    }
    auto drafts = drafts_;
    auto cartHolder = cart_;
    auto [cashierId, cashierName, shiftId, terminalId] = parker();
    auto saving = drafts->saveDraft(cart, std::move(cashierId), std::move(cashierName), std::move(shiftId),
                                    std::move(terminalId), std::nullopt, payment_->parkedCharge(cart));
    const QString id = co_await std::move(saving);
    if (id.isEmpty()) co_return;
    if (self) activeDraftId_.reset();
    cartHolder->clearCart();
    if (self) renderDraftBadge();
    if (self) AppMessage::success(this, i18n(QStringLiteral("pos.drafts.saved")));
}

QCoro::Task<> PosScreen::openDrafts() {
    QPointer<PosScreen> self(this);
    auto cart = cart_;
    auto choosing = DraftSalePage::show(this, drafts_);
    const std::optional<PosDraftSaleModel> chosen = co_await std::move(choosing);
    if (!chosen || !self) co_return;
    co_await cart->loadFromDraft(*chosen);
    if (!self) co_return;
    payment_->resumeParked(chosen->id, chosen->charge);
    activeDraftId_ = chosen->id;
    renderDraftBadge();
    AppMessage::success(this, i18n(QStringLiteral("pos.drafts.loaded")));
}

void PosScreen::openCustomerDisplay() {
    QPointer<Navigator> navigator = Navigator::of(this);
    auto display = displayController();
    const CartState cart = cart_->state();
    display->updateFromCart(cart);
    auto opening = [](std::shared_ptr<CustomerDisplayController> display, CartState cart,
                      QPointer<Navigator> navigator) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            auto service = sl.get<CustomerDisplayWindowService>();
            auto showing = service->openDisplay();
            co_await std::move(showing);
        } catch (...) {
            failure = std::current_exception();
        }
        display->updateFromCart(cart);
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
        if (!navigator) {
            qWarning().noquote() << "[PosScreen] Fallback navigation to CustomerDisplayScreen failed: no navigator";
            co_return;
        }
        navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos/customer-display"), {}},
                                  [display](QWidget *parent) { return new CustomerDisplayScreen(display, parent); }});
    };
    detached(opening(display, cart, navigator), "[PosScreen]");
}

QCoro::Task<> PosScreen::stockInAction(PosProductEntity product) {
    QPointer<PosScreen> self(this);
    auto dialog = showStockInDialog(this, std::move(product));
    const bool recorded = co_await std::move(dialog);
    if (!self || !recorded) co_return;
    // The grid shows the new stock: the same search again, else the current list.
    auto products = products_;
    const auto query = products->state().searchQuery;
    if (query && !query->isEmpty()) {
        auto search = products->searchProducts(*query);
        co_await std::move(search);
    } else {
        auto refresh = products->refreshProducts();
        co_await std::move(refresh);
    }
}

} // namespace pos

#include "moc_pos_screen.cpp"
