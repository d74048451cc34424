#pragma once

#include "core/utils/json.h"
#include "feature/pos/data/display_clock.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/selling/cart_state.h"
#include "feature/pos/presentation/customer_display/customer_display_payment_data.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace pos {

class CustomerDisplayWindowService;

// Everything the customer display shows. One per window: the selling window's forwards every change
// through its window service, and the language of the window whenever it changes; the display
// window's (no service) is changed only by incoming calls.
// `changed` is emitted once, synchronously, by every operation that changes the state.
class CustomerDisplayController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPaidStateDuration{1600};

    explicit CustomerDisplayController(std::shared_ptr<CustomerDisplayWindowService> windowService = nullptr,
                                       std::shared_ptr<DisplayClock> clock = nullptr);
    ~CustomerDisplayController() override;

    const std::shared_ptr<CustomerDisplayWindowService> &windowService() const { return windowService_; }
    const QList<PosCartItemEntity> &items() const { return items_; }
    double subtotal() const { return subtotal_; }
    double discountAmount() const { return discountAmount_; }
    double taxAmount() const { return taxAmount_; }
    double total() const { return total_; }
    const std::optional<PosCustomerEntity> &customer() const { return customer_; }
    const std::optional<CustomerDisplayPaymentData> &payment() const { return payment_; }
    const CurrencySettingsEntity &currencySettings() const { return currencySettings_; }

    void updateFromCart(const CartState &state);
    void updateCurrencySettings(const CurrencySettingsEntity &settings);
    void showCashPayment(double amountDue, std::optional<double> cashGiven = std::nullopt);
    void showQrPayment(const CustomerDisplayPaymentData &payment);
    // Shows the payment as paid for a while, then clears it (see kPaidStateDuration).
    void markPaymentSuccess();
    void clearPayment();
    // Drops lines, totals, customer and payment; the currency settings stay.
    void clear();
    // Stops the timer and drops every listener.
    void dispose();

    // Readers of the display window's calls. A member of the wrong JSON type throws JsonReadError;
    // what was applied before it stays and nobody is notified.
    void updateFromJson(const Json &map);
    void showQrFromJson(const Json &map);
    void showCashFromJson(const Json &map);

Q_SIGNALS:
    void changed();

protected:
    // Hears the language change the localisation layer announces to every window.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void notify() { Q_EMIT changed(); }
    void cancelPaidClearTimer() { paidClearTimer_.reset(); }

    std::shared_ptr<CustomerDisplayWindowService> windowService_;
    std::shared_ptr<DisplayClock> clock_;
    QList<PosCartItemEntity> items_;
    double subtotal_ = 0.0;
    double discountAmount_ = 0.0;
    double taxAmount_ = 0.0;
    double total_ = 0.0;
    std::optional<PosCustomerEntity> customer_;
    std::optional<CustomerDisplayPaymentData> payment_;
    CurrencySettingsEntity currencySettings_;
    QString language_;  // the last one forwarded
    std::unique_ptr<DisplayTimer> paidClearTimer_;
};

} // namespace pos
