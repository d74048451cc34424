/*
 * Builds the cart column once and then redraws its parts from what the cart, payment, currency and
 * draft holders say at that moment. The render methods read those states afresh and write into the
 * widgets buildCartPanel made, so that method has to run before them. Clicks travel the other way:
 * they start detached coroutines that change the holders, and the widgets follow when a render
 * method next runs. The row widgets and the QR choice kept on the Charge button are carried from
 * one redraw to the next.
 */
#include "feature/pos/presentation/selling/pos_screen.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/history/draft_sale_cubit.h"
#include "feature/pos/presentation/selling/after_sale_printing.h"
#include "feature/pos/presentation/selling/barcode_scan_field.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/cart_item_row.h"
#include "feature/pos/presentation/selling/customer_cubit.h"
#include "feature/pos/presentation/selling/customer_lookup_dialog.h"
#include "feature/pos/presentation/selling/order_summary.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/selling/payment_method_selector.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_product_panel.h"
#include "feature/pos/presentation/selling/pos_screen_parts.h"
#include "feature/pos/presentation/selling/pos_stock_checks.h"
#include "feature/pos/presentation/selling/receipt_notice.h"
#include "feature/pos/presentation/settings/currency_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The cart side of the selling screen: the customer, the parked-sales buttons, the lines, the
// totals, the tender and the Charge button.

namespace pos {

// Reads printer_, cart_, payment_ and currency_, so these holders must be set before the call. The
// order of the addWidget calls is the order on screen from top to bottom. The cart rows, the
// customer and the Charge text are left for the render methods to fill.
void PosScreen::buildCartPanel() {
    cartPanel_ = new QWidget(this);
    cartPanel_->setObjectName(QStringLiteral("posCartPanel"));
    auto *column = new QVBoxLayout(cartPanel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds its line at the current end of the column, so the place of a call among the addWidget
    // calls decides where the line is drawn.
    auto divider = [this, column] {
        auto *line = new QFrame(cartPanel_);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        column->addWidget(line);
    };
    customerRow_ = new QWidget(cartPanel_);
    customerRow_->setObjectName(QStringLiteral("posCustomerRow"));
    // The constructor installs the layout on the row, so no pointer is kept: renderCustomer gets
    // it back through layout().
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
    // The badge is added to no layout here; renderDraftBadge sizes and places it by hand.
    draftBadge_ = screen_parts::badgeLabel(draftOpen_, "posDraftBadge");
    draftLine->addWidget(save);
    draftLine->addStretch();
    draftLine->addWidget(draftOpen_);
    connect(save, &QPushButton::clicked, this, [this] { detached(saveDraftManually(), "[PosScreen]"); });
    connect(draftOpen_, &QPushButton::clicked, this, [this] { detached(openDrafts(), "[PosScreen]"); });
    column->addWidget(drafts);
    divider();

    // Above the lines, which give it their room: the tender and the charge stay where they were.
    receiptNotice_ = new ReceiptNotice([printer = printer_, bound = options_.receiptBound](ReceiptData receipt) {
        // The printer holder and the bound are captured by value and the screen is not captured at
        // all, so a print does not reach back into the screen, and the callback keeps the holder
        // alive.
        return after_sale::printReceiptWithin(printer, std::move(receipt), bound);
    }, cartPanel_);
    column->addWidget(receiptNotice_);

    linesArea_ = new QScrollArea(cartPanel_);
    linesArea_->setObjectName(QStringLiteral("posCartLines"));
    // The box follows the width of the viewport; with the sideways scroll bar off, a row that
    // needs more width than that would be cut.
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
    // Stays behind the last row, because rows are inserted before it, and takes the spare height
    // so that a short cart sits at the top.
    lines_->addStretch();
    linesArea_->setWidget(linesBox);
    column->addWidget(linesArea_, 1);
    // Under the lines, which give it their room: the totals, tender and Charge below stay put.
    chargeOutcome_ = new QLabel(cartPanel_);
    chargeOutcome_->setObjectName(QStringLiteral("posChargeOutcome"));
    chargeOutcome_->setWordWrap(true);
    // The text carries the failure's own words, so anything in them that looks like markup is
    // shown as typed and not interpreted.
    chargeOutcome_->setTextFormat(Qt::PlainText);
    chargeOutcome_->setStyleSheet(QStringLiteral("QLabel{background:#FDECEA;color:#B71C1C;padding:8px 12px;}"));
    chargeOutcome_->hide();
    column->addWidget(chargeOutcome_);
    divider();

    // The summary is handed the currency settings as they read now, while the tender selector
    // below gets the currency holder itself.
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
        // renderCharge stores this choice together with the label, so a press does what the button
        // says. Before the first render the property is unset and reads as false, which means no
        // QR.
        const bool qr = charge_->property("qrChoice").toBool();
        detached(chargeAction(qr), "[PosScreen]");
    });
    // The second press of a double click is no second charge, also when a refusal came back
    // between the two presses and the button is free again.
    charge_->installEventFilter(this);
    column->addWidget(charge_);
}

// Counts cart lines, not units: one line with a quantity of 5 shows 1, and 100 lines show "99+".
QString PosScreen::navBadgeText() const { return countBadge(cart_->state().items.size(), 99); }
// The parked sale that is back in the cart waits no longer; it stays stored until it is paid.
QString PosScreen::draftBadgeText() const {
    // With 11 parked sales and one of them in the cart, 10 are waiting and the badge says "9+";
    // with 10 parked it says "9". Without an active draft nothing is taken off.
    const auto &drafts = drafts_->state().drafts;
    const auto inCart = std::count_if(drafts.begin(), drafts.end(),
                                      [this](const auto &draft) { return activeDraftId_ && draft.id == *activeDraftId_; });
    return countBadge(drafts.size() - inCart, 9);
}

// Keeps rows_[i] showing item i. Existing rows are updated in place, missing ones are added and
// surplus ones are dropped from the end. When the middle of three items is removed, row 1 takes
// over the former third item and the last widget goes.
void PosScreen::renderCartLines() {
    const CartState &state = cart_->state();
    const CurrencySettingsEntity settings = currency_->state().settings;
    emptyCart_->setVisible(state.items.isEmpty());
    for (qsizetype i = 0; i < state.items.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->update(state.items.at(i), i, settings);
            continue;
        }
        // The callbacks take the index from the row instead of capturing i, since a row may later
        // stand for another position. Quantity goes through changeQuantity for the stock check;
        // discount and removal go straight to the cart.
        auto *row = new CartItemRow(
            state.items.at(i), i, settings,
            {.onQtyChanged = [this](qsizetype index, qint64 qty) { changeQuantity(index, qty); },
             .onDiscountChanged = [this](qsizetype index, double pct) { detached(cart_->setItemDiscount(index, pct), "[PosScreen]"); },
             .onRemove = [this](qsizetype index) { detached(cart_->removeItem(index), "[PosScreen]"); }},
            options_.clock, linesArea_->widget());
        // A quantity typed and entered hands the keys back to the scanner, as the search does.
        connect(row->quantityField(), &QLineEdit::returnPressed, this, [this] {
            // A hidden scan field is left alone: Qt would remember the request and give it the
            // focus once it is shown.
            if (productPanel_->scanField()->isVisible()) productPanel_->scanField()->setFocus(Qt::OtherFocusReason);
        });
        // Slot 0 belongs to the empty-cart label, which keeps it even while hidden, so item 0 goes
        // to slot 1 and item 2 to slot 3.
        lines_->insertWidget(int(i) + 1, row);
        rows_.append(row);
    }
    while (rows_.size() > state.items.size()) {
        CartItemRow *gone = rows_.takeLast();
        // The redraw may have been set off by this row's own remove callback, so the row is not
        // deleted on the spot. Deletion waits for the event loop, and hiding it takes it off the
        // screen at once.
        gone->hide();
        gone->deleteLater();
    }
}

void PosScreen::renderCustomer() {
    // The cast relies on buildCartPanel having given the row a QHBoxLayout; another layout type
    // there must be changed here too.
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
    // A customer named "ana" gets "A"; an empty name gets "?" so that the circle is not blank.
    auto *avatar = new QLabel(customer->name.isEmpty() ? QStringLiteral("?") : customer->name.left(1).toUpper(), customerRow_);
    avatar->setObjectName(QStringLiteral("posCustomerAvatar"));
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 32 pixel side, which makes the square a circle; change the
    // two together.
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

// Sets the button's state, its label, its QR choice and the failure line in one pass from the same
// cart and payment states, so they agree with each other.
void PosScreen::renderCharge() {
    const CartState &cart = cart_->state();
    const PaymentState &payment = payment_->state();
    const bool processing = payment.status == PaymentStatus::processing;
    const auto cashShort = PaymentCubit::cashShortBy(cart, payment);
    // An empty cashShort means that no cash is missing. When it holds a value the button is
    // blocked, and the same value is shown in the label below.
    charge_->setEnabled(!cart.items.isEmpty() && !processing && !cashShort);
    // A charge that failed stays said until the next charge or a change of the cart.
    const bool failed = payment.status == PaymentStatus::failure;
    // The wording depends on whether money may have moved: "not confirmed" when the charge may
    // have gone through, "not paid" otherwise. Outside a failure the old text stays in the label,
    // which is hidden.
    if (failed)
        chargeOutcome_->setText(i18n(payment.mayHaveCharged ? QStringLiteral("pos.payment.not_confirmed")
                                                            : QStringLiteral("pos.payment.not_paid"),
                                     {{QStringLiteral("reason"), payment_->failureWords()}}));
    chargeOutcome_->setVisible(failed);
    const bool qr = payment.selectedMethod == PosPaymentMethod::qr;
    charge_->setProperty("qrChoice", qr);
    const QVariantMap amount{{QStringLiteral("amount"), MoneyFormatter::formatUsd(cart.total)}};
    // The order sets the priority: a running charge hides a cash shortage, and a shortage hides
    // the choice of method. Only the last two labels name the cart total; an empty cart gets one
    // of them too, on a disabled button.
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
    // Must come after setText and before the move, which needs the width of the new text.
    draftBadge_->adjustSize();
    // Puts the badge in the button's top right corner: a button 100 wide and a badge 18 wide give
    // x = 82. A badge wider than the button starts at 0 instead of left of it.
    draftBadge_->move(std::max(0, draftOpen_->width() - draftBadge_->width()), 0);
}

// Shows the cash tender to the customer while cash is selected and the cart has lines; in other
// cases it takes a cash view down again.
void PosScreen::tenderToDisplay() {
    auto display = screen_parts::displayController();
    const PaymentState &payment = payment_->state();
    const CartState &cart = cart_->state();
    if (payment.selectedMethod == PosPaymentMethod::cash && !cart.items.isEmpty()) {
        // A received amount of 0 is passed as no amount, so the display can tell "nothing entered
        // yet" from a sum.
        display->showCashPayment(cart.total, payment.cashReceived > 0 ? std::optional<double>(payment.cashReceived)
                                                                      : std::nullopt);
        return;
    }
    // Only a cash view is cleared here, so a payment the display shows in another status is not
    // wiped by a redraw of the tender.
    if (display->payment() && display->payment()->status == CustomerDisplayPaymentStatus::showingCash)
        display->clearPayment();
}

void PosScreen::changeQuantity(qsizetype index, qint64 qty) {
    // A refusal comes back as the text to show, and the cart is then left as it was. An empty
    // result lets the update start, and nothing here waits for it to finish.
    if (const auto refusal = stock_checks::refuseQuantity(cart_->state().items, index, qty, products_->state())) {
        AppMessage::warning(this, *refusal);
        return;
    }
    detached(cart_->updateItemQty(index, qty), "[PosScreen]");
}

} // namespace pos
