#pragma once

#include "feature/pos/domain/entities/currency_settings_entity.h"

#include <QWidget>

#include <memory>

class QLabel;
class QFrame;

namespace pos {

class CartCubit;
class PaymentCubit;
struct CartState;
struct PaymentState;

// The totals under the cart lines and, once cash is entered, the change due or the amount short.
class OrderSummary final : public QWidget {
    Q_OBJECT
public:
    OrderSummary(std::shared_ptr<CartCubit> cart, std::shared_ptr<PaymentCubit> payment,
                 CurrencySettingsEntity settings, QWidget *parent = nullptr);

    void setSettings(const CurrencySettingsEntity &settings);
    void render(const CartState &cart, const PaymentState &payment);

    // "≈ ៛50,600"; empty when riel is off or the rate is not a finite number.
    static QString rielLine(double usd, const CurrencySettingsEntity &settings);

private:
    void rerender();

    std::shared_ptr<CartCubit> cart_;
    std::shared_ptr<PaymentCubit> payment_;
    CurrencySettingsEntity settings_;
    QLabel *subtotal_ = nullptr;
    QWidget *discountRow_ = nullptr;
    QLabel *discount_ = nullptr;
    QWidget *taxRow_ = nullptr;
    QLabel *tax_ = nullptr;
    QWidget *pointsRow_ = nullptr;
    QLabel *pointsLabel_ = nullptr;
    QLabel *total_ = nullptr;
    QLabel *totalRiel_ = nullptr;
    QFrame *tenderBox_ = nullptr;
    QLabel *tenderLabel_ = nullptr;
    QLabel *tenderAmount_ = nullptr;
    QLabel *tenderRiel_ = nullptr;
};

} // namespace pos
