/*
 * Turns a cart and its tender into one sale request, posts it through the repository and publishes
 * each stage as a PaymentState. The record in unsettled_ steers everything: charge fills it before
 * posting, clears it on success or refusal, and keeps it after any other result. While it is kept,
 * an equal body goes out again under the same reference unless that reference was in conflict, and
 * a different body waits until confirmAnotherAttempt drops the record. parkedCharge and
 * resumeParked carry the record and the attempt counts along with a parked sale, so resumeParked
 * has to run before that cart is charged.
 */
#include "feature/pos/presentation/selling/payment_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/errors/write_outcome.h"
#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "feature/pos/domain/cents.h"
#include "feature/pos/domain/pos_repository.h"

#include <QDebug>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>
#include <vector>

namespace pos {

namespace {

// Only refused lets charge forget the attempt. The other two keep it, and conflicted also bars a
// repeat under the same reference.
enum class Outcome { refused, conflicted, unknown };

// A sale post the server refused made nothing; a refusal of its reference means the server holds
// another request under it; after anything else it may hold the sale.
Outcome outcomeOf(const std::exception_ptr &failure) {
    // Rethrowing is how the type behind an exception_ptr is reached. The catch-all swallows
    // everything else, so each failure without the conflict code, other server errors included, is
    // sorted by writeRefused below.
    try {
        std::rethrow_exception(failure);
    } catch (const ServerException &e) {
        if (e.code == QStringLiteral("client_reference_conflict")) return Outcome::conflicted;
    } catch (...) {
    }
    return writeRefused(failure) ? Outcome::refused : Outcome::unknown;
}

} // namespace

PaymentCubit::PaymentCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<PaymentState>(PaymentState{}), repository_(std::move(repository)) {}

// Clears the tender and the last result but leaves unsettled_ and attempts_ alone, so an attempt
// with an unknown outcome still holds back a different request after a reset.
void PaymentCubit::reset() {
    failureWords_ = nullptr;
    emit(PaymentState{});
}

QString PaymentCubit::failureWords() const {
    if (state().status != PaymentStatus::failure) return {};
    // The stored function is called on each read, which is what makes the words follow the
    // language. It is null for the missing shift failure, whose fixed text comes from the state
    // instead.
    return failureWords_ ? failureWords_() : state().errorMessage.value_or(QString());
}

void PaymentCubit::cartChanged() {
    if (state().status != PaymentStatus::failure) return;
    failureWords_ = nullptr;
    // The tender fields are kept. Clearing mayHaveCharged affects only the displayed failure;
    // hasUnsettledAttempt still answers from unsettled_.
    emit(with(state(), [](auto &s) {
        s.status = PaymentStatus::idle;
        s.errorMessage.reset();
        s.mayHaveCharged = false;
    }));
}
void PaymentCubit::selectMethod(PosPaymentMethod method) { emit(with(state(), [&](auto &s) { s.selectedMethod = method; })); }
// Tender is money like the cart's: kept to the cent, so received − total is the change exactly.
void PaymentCubit::setCashReceived(double amount) { setCashReceived(amount, amount > 0); }
// Rounding can turn a typed figure into 0.00, so the flag is stored beside the amount to tell it
// from a blank field.
void PaymentCubit::setCashReceived(double amount, bool typed) {
    emit(with(state(), [&](auto &s) {
        s.cashReceived = MoneyFormatter::roundToCents(amount);
        s.cashTyped = typed;
    }));
}
void PaymentCubit::setCardAuthCode(QString code) { emit(with(state(), [&](auto &s) { s.cardAuthCode = std::move(code); })); }
void PaymentCubit::setSplitCash(double amount) { emit(with(state(), [&](auto &s) { s.splitCash = MoneyFormatter::roundToCents(amount); })); }
void PaymentCubit::setSplitCard(double amount) { emit(with(state(), [&](auto &s) { s.splitCard = MoneyFormatter::roundToCents(amount); })); }

std::optional<double> PaymentCubit::cashShortBy(const CartState &cart, const PaymentState &tender) {
    if (tender.selectedMethod != PosPaymentMethod::cash) return std::nullopt;
    // 5 ៛ is $0.00 to the cent, yet it is cash typed, not the exact amount.
    if (!tender.cashTyped && !(tender.cashReceived > 0)) return std::nullopt;
    if (tender.cashReceived >= cart.total) return std::nullopt;
    // With a total of 12.50, 10.00 received gives 2.50, a typed figure that rounds to 0.00 gives
    // 12.50, and a blank field gives none because of the check above.
    return MoneyFormatter::roundToCents(cart.total - tender.cashReceived);
}

// charge compares this body with the one kept from an earlier attempt to recognise a repeat. A
// value that differs between two equal charges, such as a time or a random id, would make each
// repeat look like another request.
Json PaymentCubit::saleBody(const CartState &cart, const PaymentState &tender, const QString &shiftId,
                            const QString &terminalId, const std::optional<JsonValue> &qrData) {
    // QR data outranks the selected tender. charge picks the method by the same rule and checks
    // the answer against it, so the two must stay in step.
    const PosPaymentMethod method = qrData ? PosPaymentMethod::qr : tender.selectedMethod;
    Json lines = Json::array();
    for (const auto &item : cart.items) {
        Json line;
        line["product_id"] = item.productId.toStdString();
        if (item.variantId) line["variant_id"] = item.variantId->toStdString();
        line["qty"] = item.qty;
        line["unit_price"] = item.unitPrice;
        line["discount_pct"] = item.discountPct;
        line["line_total"] = item.lineTotal;
        lines.push_back(std::move(line));
    }
    Json body;
    body["terminal_id"] = terminalId.toStdString();
    body["shift_id"] = shiftId.toStdString();
    body["line_items"] = std::move(lines);
    body["payment_method"] = toWire(method).toStdString();
    body["subtotal"] = cart.subtotal;
    body["discount_amount"] = cart.discountAmount;
    body["tax_amount"] = cart.taxAmount;
    body["total"] = cart.total;
    if (cart.customer) body["customer_id"] = cart.customer->id.toStdString();
    if (cart.couponCode) body["coupon_code"] = cart.couponCode->toStdString();
    if (cart.loyaltyPointsUsed > 0) body["loyalty_points_used"] = cart.loyaltyPointsUsed;
    // charge has already replaced a blank amount with the total, so this carries the exact amount
    // and not 0.
    if (method == PosPaymentMethod::cash) body["cash_received"] = tender.cashReceived;
    if (method == PosPaymentMethod::card && tender.cardAuthCode) body["card_auth_code"] = tender.cardAuthCode->toStdString();
    if (qrData) body["qr_data"] = qrData->get();
    if (method == PosPaymentMethod::split) {
        body["split_cash"] = tender.splitCash;
        body["split_card"] = tender.splitCard;
    }
    return body;
}

bool PaymentCubit::isSaleCharged(const PosSaleEntity &sale, const CartState &cart, PosPaymentMethod method) {
    if (sale.id.trimmed().isEmpty() || sale.receiptNumber.trimmed().isEmpty()) return false;
    // A NaN or infinite total is turned away before it is rounded. Both sides are rounded so that
    // floating-point noise below a cent does not count as a difference.
    if (!std::isfinite(sale.total) || roundedToCents(sale.total) != roundedToCents(cart.total)) return false;
    if (sale.paymentMethod != method || sale.lines.size() != cart.items.size()) return false;
    // The server may list the lines in its own order.
    using Line = std::tuple<QString, QString, qint64>;
    // Sorted lists keep duplicates apart: the same product on two lines with quantities 1 and 2
    // does not match a single line of 3. A missing variant counts as an empty string on both
    // sides.
    std::vector<Line> charged, answered;
    for (const auto &item : cart.items) charged.emplace_back(item.productId, item.variantId.value_or(QString()), item.qty);
    for (const auto &line : sale.lines) answered.emplace_back(line.productId, line.variantId.value_or(QString()), line.quantity);
    std::sort(charged.begin(), charged.end());
    std::sort(answered.begin(), answered.end());
    return charged == answered;
}

bool PaymentCubit::holdForUnsettledAttempt() {
    // During processing unsettled_ describes the post still under way, which is not yet a matter
    // to ask the cashier about.
    if (!unsettled_ || state().status == PaymentStatus::processing) return false;
    emit(with(state(), [](auto &s) {
        s.status = PaymentStatus::unsettled;
        s.completedSale.reset();
        s.errorMessage.reset();
    }));
    return true;
}

void PaymentCubit::confirmAnotherAttempt() {
    if (!unsettled_ || state().status == PaymentStatus::processing) return;
    // Has to come before the reset, which destroys the id read here. The raised count is what
    // gives a parked sale a new reference; other carts get a random one and need no count.
    if (!unsettled_->parkedSaleId.isEmpty()) ++attempts_[unsettled_->parkedSaleId];
    unsettled_.reset();
    emit(with(state(), [](auto &s) { s.status = PaymentStatus::idle; }));
}

PosParkedCharge PaymentCubit::parkedCharge(const CartState &cart) const {
    PosParkedCharge charge;
    if (unsettled_) {
        charge.clientReference = unsettled_->reference;
        charge.request = unsettled_->body;
        charge.conflicted = unsettled_->conflicted;
    }
    // An id without an entry, the empty one included, gives 0.
    charge.confirmedAttempts = attempts_.value(cart.parkedSaleId.value_or(QString()).trimmed());
    return charge;
}

void PaymentCubit::resumeParked(const QString &parkedSaleId, const PosParkedCharge &charge) {
    const QString parked = parkedSaleId.trimmed();
    // The count only ever rises: 2 kept against 1 held becomes 2, while 1 kept against 2 held
    // stays 2. Lowering it would derive a reference that an earlier attempt already used.
    if (!parked.isEmpty() && charge.confirmedAttempts > attempts_.value(parked))
        attempts_[parked] = int(charge.confirmedAttempts);
    // Without a kept attempt, one this counter holds still stands: it is asked about first.
    if (charge.clientReference.isEmpty() || !charge.request.get().is_object()) return;
    // Nothing is emitted here; the record takes effect at the next charge or
    // holdForUnsettledAttempt.
    unsettled_ = UnsettledSale{charge.request, charge.clientReference, charge.conflicted, parked};
}

void PaymentCubit::dismissUnsettled() {
    if (state().status == PaymentStatus::unsettled) emit(with(state(), [](auto &s) { s.status = PaymentStatus::idle; }));
}

// A parked sale's reference is a name-based UUID of the till and the parked sale (and the attempt
// the cashier confirmed after an unsettled one): every window of the till derives the same.
QString PaymentCubit::newReference(const CartState &cart, const QString &terminalId) const {
    const QString parked = cart.parkedSaleId.value_or(QString()).trimmed();
    if (parked.isEmpty()) return QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Part of every derived reference: with another value, a repeat of a parked sale would no
    // longer match what was posted before.
    static const QUuid kParkedSales(QStringLiteral("5b0c7a52-3d2e-4f0e-9a51-6f1d2c8e4b37"));
    QString name = terminalId + QLatin1Char('/') + parked;
    // Till T1 and parked sale P9 give the name T1/P9, and T1/P9/1 after one confirmed attempt.
    if (const int attempt = attempts_.value(parked); attempt > 0) name += QLatin1Char('/') + QString::number(attempt);
    return QUuid::createUuidV5(kParkedSales, name).toString(QUuid::WithoutBraces);
}

// The arguments are taken by value because the coroutine suspends, and references could outlive
// the caller's objects.
QCoro::Task<> PaymentCubit::charge(CartState cart, QString shiftId, QString terminalId,
                                   std::optional<JsonValue> qrData) {
    if (cart.items.isEmpty()) co_return;
    // Nothing is awaited between this check and the emit of processing, so a second call cannot
    // slip in between.
    if (state().status == PaymentStatus::processing) co_return;
    // Skipped for QR data, since the selected tender may still be cash.
    if (!qrData && cashShortBy(cart, state())) co_return;
    shiftId = shiftId.trimmed();
    terminalId = terminalId.trimmed();
    if (shiftId.isEmpty() || terminalId.isEmpty()) {
        failureWords_ = nullptr;
        emit(with(state(), [](auto &s) {
            s.status = PaymentStatus::failure;
            s.completedSale.reset();
            s.errorMessage = kNoShiftMessage;
            s.mayHaveCharged = false;
        }));
        co_return;
    }
    // A snapshot, because the cashier can edit the tender while the post is awaited. A blank cash
    // field with a total of 12.50 is recorded here as 12.50 received.
    PaymentState tender = state();
    if (!qrData && tender.selectedMethod == PosPaymentMethod::cash && !(tender.cashReceived > 0))
        tender.cashReceived = cart.total;
    const PosPaymentMethod method = qrData ? PosPaymentMethod::qr : tender.selectedMethod;
    Json body = saleBody(cart, tender, shiftId, terminalId, qrData);
    // Every field must be equal, down to the cash received, for the old reference to be used
    // again.
    const bool retry = unsettled_ && !unsettled_->conflicted && unsettled_->body.get() == body;
    if (unsettled_ && !retry) {
        holdForUnsettledAttempt();
        co_return;
    }
    const QString reference = retry ? unsettled_->reference : newReference(cart, terminalId);
    const QString parked = cart.parkedSaleId.value_or(QString()).trimmed();
    // Unknown until its answer comes: a cart parked meanwhile takes the attempt with it.
    unsettled_ = UnsettledSale{body, reference, false, parked};
    failureWords_ = nullptr;
    emit(with(state(), [](auto &s) {
        s.status = PaymentStatus::processing;
        s.completedSale.reset();
        s.errorMessage.reset();
        s.mayHaveCharged = false;
    }));

    // Holds the cubit until the coroutine ends, as its members are used after the await.
    auto self = keepAlive();
    std::exception_ptr failure;
    std::optional<PosSaleEntity> sale;
    try {
        // The reference goes into a copy, so the body kept in unsettled_ stays comparable with
        // what saleBody builds next time.
        Json posted = body;
        posted["client_reference"] = reference.toStdString();
        auto post = repository_->createSale(std::move(posted));
        sale = co_await std::move(post);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure test comes first because sale is empty when the post threw.
    const bool charged = !failure && isSaleCharged(*sale, cart, method);
    if (!charged) {
        // What the server did with the attempt: a refusal made nothing; anything else may have.
        const Outcome outcome = failure ? outcomeOf(failure) : Outcome::unknown;
        // The attempt count is untouched, so a parked sale refused here derives the same reference
        // at its next charge.
        if (outcome == Outcome::refused) unsettled_.reset();
        else unsettled_ = UnsettledSale{std::move(body), reference, outcome == Outcome::conflicted, parked};
        // Words that follow the language while they stay on the panel.
        if (!failure) {
            qWarning().noquote() << "[PaymentCubit] The sale answer is not the sale charged: receipt"
                                 << sale->receiptNumber << "total" << sale->total << "lines" << sale->lines.size();
            failureWords_ = [] { return i18n(QStringLiteral("pos.payment.answer_mismatch")); };
        } else if (outcome == Outcome::conflicted) {
            failureWords_ = [] { return i18n(QStringLiteral("pos.payment.already_charged")); };
        } else {
            failureWords_ = [failure] { return errorMessage(failure); };
        }
        const QString message = failureWords_();
        emit(with(state(), [&](auto &s) {
            s.status = PaymentStatus::failure;
            s.completedSale.reset();
            s.errorMessage = message;
            s.mayHaveCharged = outcome != Outcome::refused;
        }));
        co_return;
    }
    unsettled_.reset();
    // The parked sale is paid, so its count has served. For other carts the key is empty and
    // nothing is removed.
    attempts_.remove(parked);
    emit(with(state(), [&](auto &s) {
        s.status = PaymentStatus::success;
        // Written back from the snapshot, so edits made during the post do not reach the receipt.
        s.cashReceived = tender.cashReceived;  // what the receipt prints
        s.completedSale = *sale;
        s.errorMessage.reset();
    }));
}

} // namespace pos

#include "moc_payment_cubit.cpp"
