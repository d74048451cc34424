#pragma once

#include "core/platform/multi_window.h"
#include "core/state/keep_alive.h"
#include "feature/pos/data/display_clock.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/presentation/selling/cart_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace pos {

// The launch-argument text that makes a window a customer display: {"type":"customer_display"}.
QString customerDisplayWindowArgs();

// True when a call failed because the display window has no call handler (yet) or no longer exists.
bool isCustomerDisplayChannelUnavailableError(const std::exception &error);
bool isCustomerDisplayChannelUnavailableError(const QString &errorText);

// The selling window's writer of the customer display calls. Creates the display window, shows it
// again on request, keeps the latest text of every kind of call and replays them whenever the
// window was created or shown again, so a late, hidden or out-of-step display catches up.
// Create it through std::make_shared: its calls keep it alive while they run.
class CustomerDisplayWindowService : public KeepAlive<CustomerDisplayWindowService> {
public:
    // The window library of this window (looked up when the display is opened) and the system clock.
    CustomerDisplayWindowService();
    CustomerDisplayWindowService(std::shared_ptr<WindowChannel> windows, std::shared_ptr<DisplayClock> clock);

    CustomerDisplayWindowService(const CustomerDisplayWindowService &) = delete;
    CustomerDisplayWindowService &operator=(const CustomerDisplayWindowService &) = delete;

    // Each updates the cache at once, then delivers its call. The task ends when the call was
    // delivered, dropped or failed; it never fails.
    QCoro::Task<> sendCartUpdate(const CartState &state);
    QCoro::Task<> sendCurrencySettings(const CurrencySettingsEntity &settings);
    QCoro::Task<> sendQrPayment(const QString &qrString, const QString &md5, double amount, const QString &currency);
    QCoro::Task<> sendCashPayment(double amountDue, std::optional<double> cashGiven = std::nullopt);
    QCoro::Task<> sendPaymentSuccess();
    QCoro::Task<> sendClearPayment();
    QCoro::Task<> sendClearCart();
    // The language the display's texts are in, as a language code ("km").
    QCoro::Task<> sendLanguage(const QString &languageCode);

    // Shows the display window, creating it first when there is none. Returns at once while
    // another creation is under way. Fails only when the window cannot be created.
    QCoro::Task<> openDisplay();

    // The call texts, as they are sent.
    static QString cartToJson(const CartState &state);
    static QString qrToJson(const QString &qrString, const QString &md5, double amount, const QString &currency);
    static QString cashToJson(double amountDue, std::optional<double> cashGiven);
    static QString languageToJson(const QString &languageCode);

    bool hasWindow() const { return window_ != nullptr; }
    bool isCreating() const { return creating_; }

private:
    using TimePoint = DisplayClock::TimePoint;

    QCoro::Task<> invoke(QString name, std::optional<QString> text);
    void scheduleStateSync(std::chrono::milliseconds delay);
    QCoro::Task<> syncLatestState();
    void forgetWindow();
    void windowClosed(const WindowController *window);

    std::shared_ptr<WindowChannel> windows_;
    std::shared_ptr<DisplayClock> clock_;

    std::shared_ptr<WindowController> window_;
    bool creating_ = false;
    std::optional<TimePoint> createdAt_;
    std::optional<TimePoint> sendsBlockedUntil_;
    std::unique_ptr<DisplayTimer> syncTimer_;

    std::optional<QString> lastLanguageJson_;
    std::optional<QString> lastCartJson_;
    std::optional<QString> lastCurrencyJson_;
    std::optional<QString> lastQrJson_;
    std::optional<QString> lastCashJson_;
    bool paymentSucceeded_ = false;
    bool paymentCleared_ = false;
    bool cartCleared_ = false;
};

} // namespace pos
