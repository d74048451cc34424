#pragma once

#include "core/state/cubit.h"
#include "core/utils/json_value.h"
#include "feature/pos/presentation/selling/cart_state.h"
#include "feature/pos/presentation/selling/payment_state.h"

#include <qcoro/qcorotask.h>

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
    // never becomes two sales; charging again after a failed post of the same cart sends the same
    // "client_reference", so a retry after a lost answer never does either. Cash short of the total posts nothing; no cash entered is the exact
    // amount, and the sale records and prints that.
    QCoro::Task<> charge(CartState cart, QString shiftId, QString terminalId,
                         std::optional<JsonValue> qrData = std::nullopt);

    // How much the cash entered falls short of the cart total; none for other methods, for no
    // cash entered (the exact amount) and for enough cash.
    static std::optional<double> cashShortBy(const CartState &cart, const PaymentState &tender);

    // The body `charge` posts for this cart and tender; the ids are already trimmed.
    static Json saleBody(const CartState &cart, const PaymentState &tender, const QString &shiftId,
                         const QString &terminalId, const std::optional<JsonValue> &qrData);

    inline static const QString kNoShiftMessage =
        QStringLiteral("Select a terminal and open a shift before charging.");

private:
    // The reference of a sale whose post failed: its answer may have been lost after the server
    // stored it, so charging the same cart again sends the same reference and the server answers
    // with that sale instead of making a second one.
    struct UnsettledSale {
        CartState cart;
        QString shiftId;
        QString terminalId;
        QString reference;
    };
    QString referenceFor(const CartState &cart, const QString &shiftId, const QString &terminalId);

    std::shared_ptr<PosRepository> repository_;
    std::optional<UnsettledSale> unsettled_;
};

} // namespace pos
