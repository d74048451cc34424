/*
 * Runs a sale from the product tap to the printed receipt, mostly as coroutines on the screen.
 * Taps and scans meet in handleProductTap, which lets the stock checks decide before the cart
 * changes. Charging first secures an open shift, then goes either to the Bakong dialog or to the
 * payment cubit. A completed payment is handled once per sale id: cart and payment are reset at
 * once, while the drawer and receipt work on copies taken earlier. Code that touches the screen
 * after a wait checks a QPointer first, because the screen may be destroyed in the meantime.
 */
#include "feature/pos/presentation/selling/pos_screen.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/services/auth_service.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/presentation/bakong/bakong_payment_dialog.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/selling/after_sale_printing.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen_parts.h"
#include "feature/pos/presentation/selling/pos_stock_checks.h"
#include "feature/pos/presentation/selling/receipt_notice.h"
#include "feature/pos/presentation/selling/stock_in_dialog.h"
#include "feature/pos/presentation/selling/variant_selector_dialog.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <exception>

// The sale at the counter: a product tapped or scanned into the cart, the charge, and what follows a
// payment.

namespace pos {

namespace {

// Both arguments are taken by value, so they live in the coroutine frame while the caller moves
// on. A failed deletion ends as a log line and does not reach the sale that started it.
QCoro::Task<> deleteDraftLogged(std::shared_ptr<DraftSaleCubit> drafts, QString id) {
    try {
        co_await drafts->deleteDraft(id);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[POS] Failed to delete draft " + id + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

} // namespace

// Shared by the product grid's taps and the mobile scanner, so both obey the same stock rules.
// Only the add case changes the cart directly; a product with variants to pick from is added
// later, from the selector's callback.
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
            // The cart is read again here and not taken from the tap, since the quantity is known
            // only now and the lines may have changed while the selector was open.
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
    // A closed scanner, a blank code and a destroyed screen all end the scan silently.
    if (!self || !code || code->trimmed().isEmpty()) co_return;
    // The beep confirms that a code was read; the lookup has not started yet, so it may still be
    // followed by an error message.
    QApplication::beep();
    auto products = products_;
    std::optional<PosProductEntity> found;
    // The exception is kept rather than reported in the catch block, so that the check on the
    // screen runs before any message is shown on it.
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
    // On the narrow layout page 1 is left for page 0 before the tap is handled, so the warning or
    // selector that may follow opens over page 0.
    if (!wide_ && mobilePage_ == 1) setMobilePage(0);
    handleProductTap(*found);
}

// Gives the trimmed shift id and terminal id, in that order. A shift that is missing, not open, or
// blank in either id gives none, so a caller that gets a pair can charge with it without further
// checks.
std::optional<std::pair<QString, QString>> PosScreen::resolveOpenShift() const {
    const auto &shift = sl.get<AuthService>()->posShift();
    if (!shift || shift->status != PosShiftStatus::open) return std::nullopt;
    if (shift->id.trimmed().isEmpty() || shift->terminalId.trimmed().isEmpty()) return std::nullopt;
    return std::make_pair(shift->id.trimmed(), shift->terminalId.trimmed());
}

// The checks run in a fixed order: a signed-in user, then an open shift, then, for QR, no
// unsettled attempt. Each failed check returns before any payment is started.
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
        // The sheet's answer must pass the same tests as resolveOpenShift before it is stored as
        // the current shift.
        if (answer && answer->status == PosShiftStatus::open && !answer->id.trimmed().isEmpty() &&
            !answer->terminalId.trimmed().isEmpty()) {
            auth->setPosShift(*answer);
            shift = std::make_pair(answer->id.trimmed(), answer->terminalId.trimmed());
        } else {
            // Without a usable answer the auth service is asked once more, in case it came to hold
            // an open shift while the sheet was up.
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
    // The payment object is copied into the coroutine frame and the cart state is read before the
    // charge begins, so nothing here reads the screen after the wait.
    auto payment = payment_;
    co_await payment->charge(cart_->state(), shift->first, shift->second);
}

// Asks whether to charge again while an earlier attempt is unsettled. Each path ends in either
// dismissUnsettled or confirmAnotherAttempt, and these calls go through a local copy, so the
// question is answered even if the screen has gone.
QCoro::Task<> PosScreen::askAboutUnsettledAttempt() {
    QPointer<PosScreen> self(this);
    auto payment = payment_;
    auto cart = cart_;
    // dialogText would fix its arguments at creation; this builder formats the cart's total each
    // time the words are set, so a language switch also picks up the current amount.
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
               .title = screen_parts::dialogText(QStringLiteral("pos.charge.unsettled_title")),
               .message = message,
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("pos.charge.charge_new")),
               .cancelName = QStringLiteral("unsettledCancel"),
               .confirmName = QStringLiteral("unsettledChargeNew"),
               .confirmColor = palette().color(QPalette::Highlight),
               .onConfirmColor = Qt::white});
    // If no dialog could be shown, nobody can agree to a second charge, so it counts as a refusal.
    if (!dialog) {
        payment->dismissUnsettled();
        co_return;
    }
    // The button texts passed above were translated once; binding the same object names to their
    // keys makes them follow a later language switch. The names must match those given to the
    // dialog.
    screen_parts::translateButtons(dialog,
                                   {{"unsettledCancel", "common.cancel"}, {"unsettledChargeNew", "pos.charge.charge_new"}});
    auto answering = dialog->result();
    const QVariant answer = co_await std::move(answering);
    // An invalid result, meaning no choice was delivered, is treated like Cancel, so only an
    // explicit yes charges again.
    if (!(answer.isValid() && answer.toBool())) {
        payment->dismissUnsettled();
        co_return;
    }
    // The confirmation has to come before chargeAction, whose QR path asks holdForUnsettledAttempt
    // again.
    payment->confirmAnotherAttempt();
    if (!self) co_return;
    // The method is read from the charge button after the answer, so the new attempt uses the
    // choice that stands now.
    auto charging = chargeAction(charge_->property("qrChoice").toBool());
    co_await std::move(charging);
}

// The state is taken by value because payment_ is reset halfway through, while the receipt still
// needs the completed sale.
QCoro::Task<> PosScreen::onPaymentSuccess(PaymentState state) {
    if (!state.completedSale) co_return;
    const QString saleId = state.completedSale->saleId;
    // A success reported again for the same sale stops here, so the drawer does not open twice and
    // a cart begun since is not emptied.
    if (lastSaleId_ && *lastSaleId_ == saleId) co_return;
    lastSaleId_ = saleId;
    // Copied before clearCart below, as the receipt is built from these lines after the live cart
    // is empty.
    const CartState receiptCart = cart_->state();
    qInfo().noquote() << QStringLiteral("[POS] Payment confirmed: saleId=%1, method=%2, total=%3")
                             .arg(saleId, toWire(state.completedSale->paymentMethod))
                             .arg(state.completedSale->total);
    const auto draftId = activeDraftId_;
    activeDraftId_.reset();  // the badge follows once the paid sale's parked copy is deleted
    // Paid first: emptying the cart clears a cash view that is still showing, and the customer
    // would never see the paid one.
    auto display = screen_parts::displayController();
    // A KHQR sale's paid view was shown by the Bakong holder when the code was paid.
    if (state.completedSale->paymentMethod != PosPaymentMethod::qr) display->markPaymentSuccess();
    cart_->clearCart();
    payment_->reset();
    detached(products_->loadProducts(), "[PosScreen]");
    productPanel_->reloadCategoryTabs();
    // The holder is created empty because the callback must capture it before startOneShot returns
    // the handle that goes into it.
    auto clearing = std::make_shared<std::unique_ptr<DisplayTimer>>();
    // Nothing cancels it: the handle keeps itself until it fires.
    *clearing = options_.clock->startOneShot(kDisplayClearDelay, [display, clearing]() mutable {
        display->clear();
        clearing.reset();
    });
    // Detached, so a slow or failed deletion does not delay the drawer and the receipt.
    if (draftId) detached(deleteDraftLogged(drafts_, *draftId), "[POS]");
    auto automation = postPaymentAutomation(std::move(state), receiptCart);
    co_await std::move(automation);
}

// Printer, settings, cashier and notice are read before the first wait, so the receipt reflects
// the moment of payment and can still be printed after the screen is gone, as long as the notice
// exists.
QCoro::Task<> PosScreen::postPaymentAutomation(PaymentState state, CartState receiptCart) {
    QPointer<PosScreen> self(this);
    auto printer = printer_;
    const auto settings = currency_->state().settings;
    const QString cashier = cashierDisplayName(sl.get<AuthService>()->currentUser());
    QPointer<ReceiptNotice> notice = receiptNotice_;
    QElapsedTimer elapsed;
    elapsed.start();
    // The drawer's failure is its own word; the receipt is printed whatever the drawer did.
    auto drawer = after_sale::openDrawerWithin(printer, options_.drawerBound);
    const std::optional<QString> drawerFailure = co_await std::move(drawer);
    if (drawerFailure) {
        qWarning().noquote() << "[POS] Cash drawer failed: " + *drawerFailure;
        if (self)
            AppMessage::warning(this, i18n(QStringLiteral("pos.receipt_notice.drawer_failed"), {{QStringLiteral("reason"), *drawerFailure}}));
    }
    // No receipt from the payment, or a destroyed notice, skips printing; the finish is still
    // logged and signalled.
    if (auto receipt = PrinterCubit::receiptFromPayment(receiptCart, cashier, settings, state); receipt && notice) {
        auto printing = notice->print(std::move(*receipt));
        co_await std::move(printing);
    }
    qInfo().noquote() << QStringLiteral("[POS] Post-payment automation finished in %1ms").arg(elapsed.elapsed());
    if (self) Q_EMIT postPaymentFinished();
}

QCoro::Task<> PosScreen::stockInAction(PosProductEntity product) {
    QPointer<PosScreen> self(this);
    auto dialog = showStockInDialog(this, std::move(product));
    const bool recorded = co_await std::move(dialog);
    if (!self || !recorded) co_return;
    // The grid shows the new stock: the same search again, else the current list.
    auto products = products_;
    // Read after the dialog closes, so the reload repeats the search in force now. An empty query
    // counts as no search.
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
