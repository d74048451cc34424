#include "feature/pos/presentation/selling/payment_cubit.h"

#include "core/errors/error_message.h"
#include "core/utils/money_formatter.h"
#include "feature/pos/domain/pos_repository.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <exception>

namespace pos {

PaymentCubit::PaymentCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<PaymentState>(PaymentState{}), repository_(std::move(repository)) {}

void PaymentCubit::reset() { emit(PaymentState{}); }
void PaymentCubit::selectMethod(PosPaymentMethod method) { emit(with(state(), [&](auto &s) { s.selectedMethod = method; })); }
// Tender is money like the cart's: kept to the cent, so received − total is the change exactly.
void PaymentCubit::setCashReceived(double amount) { setCashReceived(amount, amount > 0); }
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
    return MoneyFormatter::roundToCents(cart.total - tender.cashReceived);
}

Json PaymentCubit::saleBody(const CartState &cart, const PaymentState &tender, const QString &shiftId,
                            const QString &terminalId, const std::optional<JsonValue> &qrData) {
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
    if (method == PosPaymentMethod::cash) body["cash_received"] = tender.cashReceived;
    if (method == PosPaymentMethod::card && tender.cardAuthCode) body["card_auth_code"] = tender.cardAuthCode->toStdString();
    if (qrData) body["qr_data"] = qrData->get();
    if (method == PosPaymentMethod::split) {
        body["split_cash"] = tender.splitCash;
        body["split_card"] = tender.splitCard;
    }
    return body;
}

QString PaymentCubit::referenceFor(const CartState &cart, const QString &shiftId, const QString &terminalId) {
    if (!unsettled_ || !(unsettled_->cart == cart) || unsettled_->shiftId != shiftId || unsettled_->terminalId != terminalId)
        unsettled_ = UnsettledSale{cart, shiftId, terminalId, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    return unsettled_->reference;
}

QCoro::Task<> PaymentCubit::charge(CartState cart, QString shiftId, QString terminalId,
                                   std::optional<JsonValue> qrData) {
    if (cart.items.isEmpty()) co_return;
    if (state().status == PaymentStatus::processing) co_return;
    if (!qrData && cashShortBy(cart, state())) co_return;
    shiftId = shiftId.trimmed();
    terminalId = terminalId.trimmed();
    if (shiftId.isEmpty() || terminalId.isEmpty()) {
        emit(with(state(), [](auto &s) {
            s.status = PaymentStatus::failure;
            s.completedSale.reset();
            s.errorMessage = kNoShiftMessage;
        }));
        co_return;
    }
    emit(with(state(), [](auto &s) {
        s.status = PaymentStatus::processing;
        s.completedSale.reset();
        s.errorMessage.reset();
    }));

    auto self = keepAlive();
    PaymentState tender = state();
    if (!qrData && tender.selectedMethod == PosPaymentMethod::cash && !(tender.cashReceived > 0))
        tender.cashReceived = cart.total;
    std::exception_ptr failure;
    std::optional<PosSaleEntity> sale;
    try {
        Json body = saleBody(cart, tender, shiftId, terminalId, qrData);
        body["client_reference"] = referenceFor(cart, shiftId, terminalId).toStdString();
        auto post = repository_->createSale(std::move(body));
        sale = co_await std::move(post);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.status = PaymentStatus::failure;
            s.completedSale.reset();
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    unsettled_.reset();
    emit(with(state(), [&](auto &s) {
        s.status = PaymentStatus::success;
        s.cashReceived = tender.cashReceived;  // what the receipt prints
        s.completedSale = *sale;
        s.errorMessage.reset();
    }));
}

} // namespace pos

#include "moc_payment_cubit.cpp"
