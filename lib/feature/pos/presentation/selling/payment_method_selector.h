#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace pos {

class CartCubit;
class CurrencyAmountField;
class CurrencyCubit;
class PaymentCubit;

// The tender panel: cash or Bakong KHQR, and for cash the cash received. It only writes the
// choice and the amount into the payment state.
class PaymentMethodSelector final : public QWidget {
    Q_OBJECT
public:
    PaymentMethodSelector(std::shared_ptr<PaymentCubit> payment, std::shared_ptr<CartCubit> cart,
                          std::shared_ptr<CurrencyCubit> currency, QWidget *parent = nullptr);

    QPushButton *cashTab() const { return cashTab_; }
    QPushButton *qrTab() const { return qrTab_; }
    // The cash field; null while the QR tender is selected.
    CurrencyAmountField *cashField() const;

private:
    void render();

    std::shared_ptr<PaymentCubit> payment_;
    std::shared_ptr<CartCubit> cart_;
    std::shared_ptr<CurrencyCubit> currency_;
    QPushButton *cashTab_ = nullptr;
    QPushButton *qrTab_ = nullptr;
    QVBoxLayout *panel_ = nullptr;
    QPointer<CurrencyAmountField> cashField_;
};

} // namespace pos
