/*
 * Keeps the cart, totals, customer, payment and currency settings of the customer display in step
 * across two windows. In the selling window a change is stored first, then `changed` is emitted,
 * and then the same change goes to the window service. In the display window there is no service,
 * and the FromJson readers rebuild the state from incoming messages and emit the same signal. A
 * paid payment is taken down by the one timer in paidClearTimer_: markPaymentSuccess starts it,
 * and dropping the timer object cancels it.
 */
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "feature/pos/data/customer_display_window_service.h"

#include <QCoreApplication>
#include <QEvent>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace pos {

namespace {

const char *kForwarding = "[CustomerDisplayController]";

// Any JSON number, cut to a whole number and kept within range; absent or null gives the fallback.
qint64 wholeNumber(const Json &map, const char *key, qint64 fallback) {
    // An empty result covers both a missing key and null, so map.at() below finds a number.
    const std::optional<double> number = json::optNumber(map, key);
    if (!number) return fallback;
    const Json &value = map.at(key);
    // Unsigned values are tested first because is_number_integer() is true for them as well, and
    // reading one above the qint64 maximum as signed would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        return unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                               : qint64(unsignedValue);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2. The limit 9.2e18 lies just
    // below 2^63 (about 9.223e18), so the final cast stays in range; casting a double outside it
    // is undefined behaviour.
    const double cut = std::trunc(*number);
    if (cut >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (cut <= -9.2e18) return std::numeric_limits<qint64>::min();
    return qint64(cut);
}

double decimal(const Json &map, const char *key) { return json::optNumber(map, key).value_or(0.0); }

QString displayText(const Json &map, const char *key, const QString &fallback = {}) {
    return json::optString(map, key).value_or(fallback);
}

// A null member counts as absent. The pointer refers into `map` and is valid only as long as `map`
// lives unchanged.
const Json *displayMember(const Json &map, const char *key) {
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

void requireObject(const Json &value, const QString &what) {
    if (!value.is_object()) throw JsonReadError(what + QStringLiteral(" is not an object"));
}

// Absent members get defaults: quantity 1, amounts 0.0, an empty name. The optional variant name
// and picture stay unset, which keeps them distinct from empty text.
PosCartItemEntity lineFromJson(const Json &line) {
    requireObject(line, QStringLiteral("a cart line"));
    PosCartItemEntity item;  // no product, variant or SKU identifier crosses to the display
    item.name = displayText(line, "name");
    item.variantName = json::optString(line, "variant_name");
    item.qty = wholeNumber(line, "qty", 1);
    item.unitPrice = decimal(line, "unit_price");
    item.discountPct = decimal(line, "discount_pct");
    item.lineTotal = decimal(line, "line_total");
    item.imageUrl = json::optString(line, "image_url");
    return item;
}

} // namespace

CustomerDisplayController::CustomerDisplayController(std::shared_ptr<CustomerDisplayWindowService> windowService,
                                                     std::shared_ptr<DisplayClock> clock)
    : windowService_(std::move(windowService)), clock_(clock ? std::move(clock) : DisplayClock::system()) {
    // Without a service there is nobody to forward to, so neither the language nor the event
    // filter is set up.
    if (!windowService_) return;
    // The display window speaks the selling window's language: from its first replay on, and
    // after each switch (announced to every window, whichever screen is open).
    language_ = Localization::instance().languageCode();
    detached(windowService_->sendLanguage(language_), kForwarding);
    // Filtering on the application object lets this controller see events sent to other objects
    // too. language_ is set before this, so an event that brings the same language sends nothing.
    if (QCoreApplication *application = QCoreApplication::instance()) application->installEventFilter(this);
}

bool CustomerDisplayController::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LanguageChange && windowService_) {
        const QString language = Localization::instance().languageCode();
        // One switch reaches this filter many times, once for each object that receives the event.
        // Comparing with the last forwarded code turns that into a single send.
        if (language != language_) {
            language_ = language;
            detached(windowService_->sendLanguage(language), kForwarding);
        }
    }
    // The base filter returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

CustomerDisplayController::~CustomerDisplayController() = default;

// Every field is copied before the single notification, so a listener sees lines and totals of the
// same cart. The payment is left as it is.
void CustomerDisplayController::updateFromCart(const CartState &state) {
    items_ = state.items;
    subtotal_ = state.subtotal;
    discountAmount_ = state.discountAmount;
    taxAmount_ = state.taxAmount;
    total_ = state.total;
    customer_ = state.customer;
    notify();
    if (windowService_) detached(windowService_->sendCartUpdate(state), kForwarding);
}

void CustomerDisplayController::updateCurrencySettings(const CurrencySettingsEntity &settings) {
    currencySettings_ = settings;
    notify();
    if (windowService_) detached(windowService_->sendCurrencySettings(settings), kForwarding);
}

// Replaces the whole payment, so a later call with the cash given updates the amount tendered
// without merging into the earlier one.
void CustomerDisplayController::showCashPayment(double amountDue, std::optional<double> cashGiven) {
    cancelPaidClearTimer();
    payment_ = CustomerDisplayPaymentData{.qrString = {},
                                          .md5 = {},
                                          .amount = amountDue,
                                          .currency = QStringLiteral("USD"),
                                          .status = CustomerDisplayPaymentStatus::showingCash,
                                          .cashGiven = cashGiven};
    notify();
    if (windowService_) detached(windowService_->sendCashPayment(amountDue, cashGiven), kForwarding);
}

void CustomerDisplayController::showQrPayment(const CustomerDisplayPaymentData &payment) {
    payment_ = payment;
    notify();
    // Status and cash given are not passed on. The receiving side sets showingQr itself in
    // showQrFromJson.
    if (windowService_)
        detached(windowService_->sendQrPayment(payment.qrString, payment.md5, payment.amount, payment.currency), kForwarding);
}

void CustomerDisplayController::markPaymentSuccess() {
    cancelPaidClearTimer();
    if (payment_) {
        payment_ = payment_->copyWith();
        notify();
    }
    // The display window may show a payment this window has not: it is told in any case.
    if (windowService_) detached(windowService_->sendPaymentSuccess(), kForwarding);

    // The callback gets copies taken now, because payment_ may hold another payment by the time it
    // runs.
    std::optional<QString> paidMd5;
    std::optional<CustomerDisplayPaymentStatus> paidStatus;
    if (payment_) {
        paidMd5 = payment_->md5;
        paidStatus = payment_->status;
    }
    // The timer belongs to the controller and ends with it.
    paidClearTimer_ = clock_->startOneShot(kPaidStateDuration, [this, paidMd5, paidStatus] {
        // Only the payment that was marked paid is cleared; a newer one stays.
        if (!payment_ || payment_->status != CustomerDisplayPaymentStatus::paid) return;
        // A different md5 means another payment took the place of the marked one during the delay,
        // so it is left on screen.
        if (paidMd5 && *paidMd5 != payment_->md5) return;
        // An empty paidStatus also compares unequal, so a timer started while no payment was held
        // clears nothing.
        if (paidStatus != CustomerDisplayPaymentStatus::paid) return;
        // This drops paidClearTimer_ from within its own callback, so it stays the last step and
        // no capture is read after it.
        clearPayment();
    });
}

void CustomerDisplayController::clearPayment() {
    cancelPaidClearTimer();
    payment_.reset();
    notify();
    if (windowService_) detached(windowService_->sendClearPayment(), kForwarding);
}

// Resets everything directly instead of calling clearPayment(), so listeners are notified once and
// the service gets one message.
void CustomerDisplayController::clear() {
    cancelPaidClearTimer();
    items_.clear();
    subtotal_ = discountAmount_ = taxAmount_ = total_ = 0.0;
    customer_.reset();
    payment_.reset();
    notify();
    if (windowService_) detached(windowService_->sendClearCart(), kForwarding);
}

// The disconnect names no receiver, so connections to `changed` are dropped whoever made them.
// Later changes still update the state, but the old listeners no longer hear them.
void CustomerDisplayController::dispose() {
    cancelPaidClearTimer();
    disconnect(this, &CustomerDisplayController::changed, nullptr, nullptr);
}

void CustomerDisplayController::updateFromJson(const Json &map) {
    requireObject(map, QStringLiteral("the cart"));
    // Lines are collected in a local list, so a malformed line throws before items_ is touched and
    // the previous order stays whole.
    QList<PosCartItemEntity> lines;
    if (const Json *items = displayMember(map, "items")) {
        if (!items->is_array()) throw JsonReadError(QStringLiteral("\"items\" is not a list"));
        lines.reserve(qsizetype(items->size()));
        for (const Json &line : *items) lines.append(lineFromJson(line));
    }
    items_ = std::move(lines);
    // From here members are written one by one. If "tax_amount" has the wrong type, the new lines,
    // subtotal and discount are already in place beside the old tax and total.
    subtotal_ = decimal(map, "subtotal");
    discountAmount_ = decimal(map, "discount_amount");
    taxAmount_ = decimal(map, "tax_amount");
    total_ = decimal(map, "total");
    const Json *customer = displayMember(map, "customer");
    if (customer) {
        requireObject(*customer, QStringLiteral("\"customer\""));
        PosCustomerEntity linked;
        linked.name = displayText(*customer, "name");
        linked.loyaltyPoints = wholeNumber(*customer, "loyalty_points", 0);
        linked.pointsValue = 0.0;
        customer_ = std::move(linked);
    } else {
        // A message without a customer unlinks the previous one; likewise, one without "items"
        // empties the list.
        customer_.reset();
    }
    notify();
}

void CustomerDisplayController::showQrFromJson(const Json &map) {
    cancelPaidClearTimer();
    requireObject(map, QStringLiteral("the KHQR payment"));
    // The new payment is built in full before it is assigned, so a member of the wrong type throws
    // and leaves the previous payment_ in place.
    payment_ = CustomerDisplayPaymentData{.qrString = displayText(map, "qr_string"),
                                          .md5 = displayText(map, "md5"),
                                          .amount = decimal(map, "amount"),
                                          .currency = displayText(map, "currency", QStringLiteral("USD")),
                                          .status = CustomerDisplayPaymentStatus::showingQr,
                                          .cashGiven = std::nullopt};
    notify();
}

void CustomerDisplayController::showCashFromJson(const Json &map) {
    cancelPaidClearTimer();
    requireObject(map, QStringLiteral("the cash tender"));
    // An absent "cash_given" stays empty instead of becoming 0, so no tender yet can be told from
    // a tender of zero.
    payment_ = CustomerDisplayPaymentData{.qrString = {},
                                          .md5 = {},
                                          .amount = decimal(map, "amount"),
                                          .currency = displayText(map, "currency", QStringLiteral("USD")),
                                          .status = CustomerDisplayPaymentStatus::showingCash,
                                          .cashGiven = json::optNumber(map, "cash_given")};
    notify();
}

} // namespace pos

#include "moc_customer_display_controller.cpp"
