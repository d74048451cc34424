#pragma once

#include "core/state/cubit.h"
#include "core/utils/json_value.h"
#include "feature/pos/domain/models/pos_draft_sale_model.h"
#include "feature/pos/presentation/selling/cart_state.h"
#include "feature/pos/presentation/selling/payment_state.h"

#include <QHash>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pos {

class PosRepository;

// Holds the tender and posts the sale built from the cart.
class PaymentCubit final : public Cubit<PaymentState> {
    Q_OBJECT
public:
    explicit PaymentCubit(std::shared_ptr<PosRepository> repository);

    void reset();
    void selectMethod(PosPaymentMethod method);
    void setCashReceived(double amount);
    // `typed`: the field holds a figure, which a blank field (the exact amount) does not.
    void setCashReceived(double amount, bool typed);
    void setCardAuthCode(QString code);
    void setSplitCash(double amount);
    void setSplitCard(double amount);

    // Posts the cart as one sale. A call while a sale is being posted does nothing, so one tap
    // never becomes two sales. The sale's "client_reference" belongs to the whole request: after
    // an attempt whose outcome is unknown (no answer, a server failure, an answer that is not this
    // sale), charging the same request again sends the same reference and the server answers with
    // the sale it may have made; another request (another tender, line or customer) posts nothing
    // and turns the state `unsettled` until the cashier confirms another attempt. A cart resumed
    // from a parked sale takes its reference from that sale and the till, so two windows charging
    // it make one sale. Cash short of the total posts nothing; no cash entered is the exact
    // amount, and the sale records and prints that. An answer that is not the sale charged (its
    // total, lines or method) is a failure in words, never the completed sale.
    QCoro::Task<> charge(CartState cart, QString shiftId, QString terminalId,
                         std::optional<JsonValue> qrData = std::nullopt);

    // The words of the failed last charge in the current language; empty unless it failed.
    QString failureWords() const;
    // The cart changed: the failure of the last charge was about another cart and is put aside
    // (an attempt that may have been recorded stays so).
    void cartChanged();

    // Whether an attempt may have been recorded without the counter hearing of it.
    bool hasUnsettledAttempt() const { return unsettled_.has_value(); }
    // Turns the state `unsettled` when there is such an attempt, as a charge of another request
    // does (the screen asks this before a new KHQR payment, which is always another request);
    // whether it did.
    bool holdForUnsettledAttempt();
    // The cashier was told and confirms: the next charge is another attempt with its own reference.
    void confirmAnotherAttempt();

    // What a parked copy of `cart` keeps of its charges: the attempt whose outcome is unknown (also
    // one still being posted), and the new attempts confirmed for the parked sale it came from.
    PosParkedCharge parkedCharge(const CartState &cart) const;
    // The cart now holds the parked sale `parkedSaleId`: its unsettled attempt, if it kept one, is
    // the one a charge of the same request repeats, and another request is asked about first.
    void resumeParked(const QString &parkedSaleId, const PosParkedCharge &charge);
    // The question put aside: the state is idle again and the earlier attempt stays unsettled.
    void dismissUnsettled();

    // Whether the server's answer is the sale charged: a sale with an id and a receipt number,
    // the cart's total to the cent, its lines (products, variants, quantities) and the method.
    static bool isSaleCharged(const PosSaleEntity &sale, const CartState &cart, PosPaymentMethod method);

    // How much the cash entered falls short of the cart total; none for other methods, for no
    // cash entered (the exact amount) and for enough cash.
    static std::optional<double> cashShortBy(const CartState &cart, const PaymentState &tender);

    // The body `charge` posts for this cart and tender; the ids are already trimmed.
    static Json saleBody(const CartState &cart, const PaymentState &tender, const QString &shiftId,
                         const QString &terminalId, const std::optional<JsonValue> &qrData);

    inline static const QString kNoShiftMessage =
        QStringLiteral("Select a terminal and open a shift before charging.");

private:
    // An attempt whose outcome is unknown: the server may hold a sale under its reference.
    struct UnsettledSale {
        JsonValue body;  // the request without its reference
        QString reference;
        bool conflicted = false;  // the server holds another request under the reference
        QString parkedSaleId;     // of the cart charged, when it was resumed from a parked sale
    };
    QString newReference(const CartState &cart, const QString &terminalId) const;

    std::shared_ptr<PosRepository> repository_;
    std::optional<UnsettledSale> unsettled_;
    std::function<QString()> failureWords_;  // of the failed last charge
    QHash<QString, int> attempts_;  // per parked sale, the new attempts the cashier confirmed
};

} // namespace pos
