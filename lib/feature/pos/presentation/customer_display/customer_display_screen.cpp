/*
 * Draws the customer's page from the controller's state. Its change signal runs render(), which
 * fills the cart, cross-fades between the full-page welcome and the two panes, swaps the left pane
 * for the cash tender and then settles the overlay. The base pages and overlays are stacked
 * children outside any layout, so resizeEvent() sizes them and raise() orders them. panesShown_
 * names the base page wanted and is read by the fade's handlers, so it is set before the fade
 * starts. Replaced overlays are tracked in leaving_ while they fade out.
 */
#include "feature/pos/presentation/customer_display/customer_display_screen.h"

#include "feature/pos/presentation/customer_display/customer_display_cart_view.h"
#include "feature/pos/presentation/customer_display/customer_display_idle_view.h"
#include "feature/pos/presentation/customer_display/customer_display_payment_views.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "core/widgets/retranslate.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace pos {

using namespace customer_display;

namespace {

// finishAnimations() jumps to this time to end the fade, so it must stay the fade's full duration.
constexpr int kMainFadeMs = 380;
constexpr int kOverlayFadeMs = 320;

// The widget owns the effect, and it is reused from tick to tick. Once a fade is over it is
// dropped with setGraphicsEffect(nullptr), which deletes it, so the next fade makes a new one.
void setOpacity(QWidget *widget, double opacity) {
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// False for an empty payment, so renderOverlay() may dereference the payment once this has
// returned true.
bool isOverlayStatus(const std::optional<CustomerDisplayPaymentData> &payment) {
    return payment && (payment->status == CustomerDisplayPaymentStatus::showingQr ||
                       payment->status == CustomerDisplayPaymentStatus::paid);
}

} // namespace

CustomerDisplayScreen::CustomerDisplayScreen(std::shared_ptr<CustomerDisplayController> controller, QWidget *parent)
    : QWidget(parent), controller_(std::move(controller)), mainFade_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("CustomerDisplayScreen"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, tone::page);
    setPalette(palette);
    setAutoFillBackground(true);
    // render() and resizeEvent() use these views without a null check, so they are built first.
    buildViews();

    mainFade_->setDuration(kMainFadeMs);
    mainFade_->setStartValue(0.0);
    mainFade_->setEndValue(1.0);
    // Both curves run on the same linear t and keep the crossing bright: at t = 0.5 the incoming
    // page is at 0.875 (1 - 0.5 cubed) and so is the outgoing one.
    connect(mainFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        QWidget *incoming = panesShown_ ? panes_ : static_cast<QWidget *>(fullIdle_);
        QWidget *outgoing = panesShown_ ? static_cast<QWidget *>(fullIdle_) : panes_;
        setOpacity(incoming, QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
        setOpacity(outgoing, 1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(t));
    });
    // Runs when the fade reaches its end, not when stop() cuts it short. Without their effects
    // both pages paint directly again.
    connect(mainFade_, &QVariantAnimation::finished, this, [this] {
        QWidget *incoming = panesShown_ ? panes_ : static_cast<QWidget *>(fullIdle_);
        QWidget *outgoing = panesShown_ ? static_cast<QWidget *>(fullIdle_) : panes_;
        outgoing->hide();
        outgoing->setGraphicsEffect(nullptr);
        incoming->setGraphicsEffect(nullptr);
    });

    // With the screen as context the connection ends when the screen is destroyed, even if the
    // shared controller lives on.
    connect(controller_.get(), &CustomerDisplayController::changed, this, [this] { render(); });
    onLanguageChange(this, [this] { rebuildViews(); });
    render();
}

CustomerDisplayScreen::~CustomerDisplayScreen() = default;

// Leaves the screen in the welcome state. The hidden panes_ and a false panesShown_ must agree, or
// the next switchMain() would return early on the wrong page.
void CustomerDisplayScreen::buildViews() {
    fullIdle_ = new IdleView(this);

    panes_ = new QWidget(this);
    panes_->setObjectName(QStringLiteral("CustomerDisplayPanes"));
    auto *row = new QHBoxLayout(panes_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    left_ = new QStackedWidget(panes_);
    // An ignored width hint here and on the cart, with equal stretch, keeps the halves equal
    // whatever they hold: 601 units give 300, the rule's 1 and 300.
    left_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    paneIdle_ = new IdleView(left_);
    left_->addWidget(paneIdle_);
    cart_ = new CartView(panes_);
    cart_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(left_, 1);
    auto *rule = new Surface(tone::line, 0, panes_);
    rule->setFixedWidth(1);
    row->addWidget(rule);
    row->addWidget(cart_, 1);
    panes_->hide();
    panesShown_ = false;
}

void CustomerDisplayScreen::rebuildViews() {
    // Every text is set when its view is built, so the views are built again in the new
    // language. The old ones go later: the language change is still on its way through them.
    mainFade_->stop();
    // overlay_ may be null and a leaving overlay may have deleted itself, hence the test in the
    // loop. cash_ is not listed because it is a child of left_ and goes with panes_.
    QList<QWidget *> old{fullIdle_, panes_, overlay_};
    for (const auto &leaving : std::as_const(leaving_)) old << leaving.data();
    for (QWidget *view : old) {
        if (!view) continue;
        view->hide();
        view->deleteLater();
    }
    // Emptied before finishAnimations() below, which would delete the leaving overlays at once
    // instead of later.
    leaving_.clear();
    overlay_ = nullptr;
    cash_ = nullptr;
    buildViews();
    // No resize event follows a rebuild, and a child made under a visible parent starts hidden, so
    // size and visibility are set by hand.
    fullIdle_->setGeometry(rect());
    panes_->setGeometry(rect());
    fullIdle_->show();
    render();
    // The customer sees the same page in the new words, not its entrance again.
    finishAnimations();
}

bool CustomerDisplayScreen::showsCashPanel() const { return panesShown_ && cash_ && left_->currentWidget() == cash_; }

void CustomerDisplayScreen::render() {
    const auto &payment = controller_->payment();
    const bool lines = !controller_->items().isEmpty();
    // Filled before switchMain() brings it in. Without lines it is left alone, so it keeps its
    // last lines while the panes fade out.
    if (lines) cart_->setData(*controller_);
    switchMain(lines);

    // The cash tender needs lines beside it.
    const bool cash = lines && payment && payment->status == CustomerDisplayPaymentStatus::showingCash;
    // The panel is kept and updated while the cash status lasts. Leaving that status destroys it,
    // so the next tender starts with a fresh one.
    if (cash) {
        if (cash_) {
            cash_->setPayment(*payment, controller_->currencySettings());
        } else {
            cash_ = new CashInlinePanel(*payment, controller_->currencySettings(), left_);
            left_->addWidget(cash_);
        }
        left_->setCurrentWidget(cash_);
    } else {
        left_->setCurrentWidget(paneIdle_);
        if (cash_) {
            // The stack already shows the idle view, so this does not change the current page.
            // removeWidget() does not delete the panel.
            left_->removeWidget(cash_);
            cash_->deleteLater();
            cash_ = nullptr;
        }
    }
    renderOverlay();
}

// Returns at once when the wanted page is already current, so a change of amounts alone does not
// restart the fade.
void CustomerDisplayScreen::switchMain(bool panes) {
    if (panes == panesShown_) return;
    panesShown_ = panes;
    mainFade_->stop();
    QWidget *incoming = panes ? panes_ : static_cast<QWidget *>(fullIdle_);
    QWidget *outgoing = panes ? static_cast<QWidget *>(fullIdle_) : panes_;
    incoming->setGeometry(rect());
    // Made transparent before it is shown, so it does not flash at full strength ahead of the
    // first tick.
    setOpacity(incoming, 0.0);
    incoming->show();
    incoming->raise();
    // The raise() above put the incoming page over the overlays too, so they go back on top of it.
    if (overlay_) overlay_->raise();
    for (const auto &leaving : std::as_const(leaving_))
        if (leaving) leaving->raise();
    if (!isVisible()) {
        // Nothing to see yet: switch at once.
        outgoing->hide();
        // The fade does not run here, so its clean-up is done by hand. Otherwise the incoming page
        // would keep the opacity of 0 set above.
        outgoing->setGraphicsEffect(nullptr);
        incoming->setGraphicsEffect(nullptr);
        return;
    }
    mainFade_->start();
}

// An overlay is kept while its status stays the same. From showingQr to paid, the KHQR overlay
// goes to dropOverlay() and a new one is laid over it. std::exchange clears overlay_ first, so it
// does not point at an overlay that is leaving.
void CustomerDisplayScreen::renderOverlay() {
    const auto &payment = controller_->payment();
    if (!isOverlayStatus(payment)) {
        if (overlay_) dropOverlay(std::exchange(overlay_, nullptr));
        return;
    }
    if (overlay_ && overlay_->status() == payment->status) {
        overlay_->setPayment(*payment, controller_->currencySettings());
        return;
    }
    if (overlay_) dropOverlay(std::exchange(overlay_, nullptr));
    overlay_ = new PaymentOverlay(*payment, controller_->currencySettings(), this);
    overlay_->setGeometry(rect());
    overlay_->show();
    overlay_->raise();
}

void CustomerDisplayScreen::dropOverlay(PaymentOverlay *overlay) {
    if (!isVisible()) {
        delete overlay;
        return;
    }
    // The QPointer turns null when the overlay deletes itself after its fade. The entry stays in
    // the list, so loops over leaving_ test it.
    leaving_ << QPointer<PaymentOverlay>(overlay);
    // Being a child of the overlay, the fade ends with it when finishAnimations() deletes the
    // overlay early.
    auto *fade = new QVariantAnimation(overlay);
    fade->setDuration(kOverlayFadeMs);
    fade->setStartValue(overlay->fade());
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, overlay, [overlay](const QVariant &v) { overlay->setFade(v.toDouble()); });
    connect(fade, &QVariantAnimation::finished, overlay, [overlay] { overlay->deleteLater(); });
    fade->start();
}

void CustomerDisplayScreen::finishAnimations() {
    // Setting a running animation to its end sends the last value and then finished, so the usual
    // handler hides the outgoing page.
    if (mainFade_->state() == QAbstractAnimation::Running) mainFade_->setCurrentTime(kMainFadeMs);
    for (const auto &leaving : std::as_const(leaving_))
        if (leaving) delete leaving.data();
    leaving_.clear();
    fullIdle_->finishEntrance();
    paneIdle_->finishEntrance();
    cart_->finishAnimations();
    if (cash_) cash_->view()->finishAnimations();
    if (overlay_) overlay_->finishEntrance();
}

void CustomerDisplayScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fullIdle_->setGeometry(rect());
    panes_->setGeometry(rect());
    if (overlay_) overlay_->setGeometry(rect());
    for (const auto &leaving : std::as_const(leaving_))
        if (leaving) leaving->setGeometry(rect());
}

// Joins key=value words with spaces; with no lines and no overlay the result is "view=welcome
// overlay=none". Names and amounts go in unescaped.
QString CustomerDisplayScreen::describe() const {
    QStringList parts;
    if (!panesShown_) {
        parts << QStringLiteral("view=welcome");
    } else {
        parts << QStringLiteral("view=cart") << (showsCashPanel() ? QStringLiteral("left=cash") : QStringLiteral("left=welcome"));
        const auto rows = cart_->rows();
        QStringList names;
        for (const AnimatedCartItem *row : rows) names << row->row()->nameText() + QLatin1Char('x') + row->row()->qtyText();
        parts << QStringLiteral("lines=[%1]").arg(names.join(QLatin1Char(',')));
        const TotalsPanel *totals = cart_->totals();
        // isHidden() reads the box's own flag, so the answer does not depend on the window being
        // on screen.
        if (!totals->dualTotalBox()->isHidden())
            parts << QStringLiteral("total=%1|%2").arg(totals->dollarTotal()->text(), totals->rielTotal()->text());
        else
            parts << QStringLiteral("total=%1").arg(totals->singleTotal()->text());
    }
    if (showsCashPanel()) {
        const CashPaymentView *cash = cash_->view();
        parts << QStringLiteral("due=%1").arg(cash->amountDueText());
        if (cash->showsCashReceived())
            parts << QStringLiteral("received=%1").arg(cash->cashReceivedText())
                  << QStringLiteral("change=%1").arg(cash->changeText());
        else
            parts << QStringLiteral("waiting");
    }
    if (!overlay_) {
        parts << QStringLiteral("overlay=none");
    } else if (overlay_->successView()) {
        parts << QStringLiteral("overlay=paid") << QStringLiteral("paid=%1").arg(overlay_->successView()->amountText());
    } else {
        parts << QStringLiteral("overlay=khqr") << QStringLiteral("khqr=%1").arg(overlay_->qrView()->card()->amountText());
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace pos

#include "moc_customer_display_screen.cpp"
