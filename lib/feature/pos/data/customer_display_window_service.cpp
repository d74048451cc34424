/*
 * Passes the cart, payment, currency and language state to a separate display window as named
 * calls with JSON text. Each send first records the latest state and then goes through invoke,
 * which drops the call while there is no window or sends are blocked. Dropped calls are not
 * queued: a single one-shot timer later runs syncLatestState, which replays the recorded state in
 * a fixed order. openDisplay shows or creates the window and schedules that replay. Forgetting a
 * window leaves the recorded state in place, so the next window starts from it.
 */
#include "feature/pos/data/customer_display_window_service.h"

#include "core/platform/plugin_registry.h"
#include "core/state/detached.h"
#include "feature/pos/data/currency_settings_json.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <typeinfo>

namespace pos {

using namespace std::chrono_literals;

namespace {

// Calls made this soon after creating the window are dropped; the first replay follows.
constexpr auto kBlockAfterCreate = 600ms;
constexpr auto kFirstSync = 700ms;
// Within this time after creating the window a missing handler means "not ready yet".
constexpr auto kStartupGrace = 5s;
constexpr auto kBlockAfterNotReady = 800ms;
constexpr auto kSyncAfterNotReady = 900ms;
// How long after the end of a block the replay follows (700 - 600, 900 - 800).
constexpr auto kSyncAfterBlock = 100ms;

const char *kLog = "[CustomerDisplayWindowService]";

QString compact(const Json &value) { return QString::fromUtf8(json::dump(value)); }

Json amount(double value) { return Json(value); }  // always a decimal number, 0.0 included

} // namespace

QString customerDisplayWindowArgs() { return QStringLiteral(R"({"type":"customer_display"})"); }

// The failure is known only by its message, so the two markers are searched for anywhere in the
// text. Either one may mean a window still starting or one that is gone; invoke decides by the
// window's age.
bool isCustomerDisplayChannelUnavailableError(const QString &errorText) {
    return errorText.contains(QString::fromUtf8(window_call::kChannelUnregistered)) ||
           errorText.contains(QString::fromUtf8(window_call::kChannelNotFound));
}

bool isCustomerDisplayChannelUnavailableError(const std::exception &error) {
    return isCustomerDisplayChannelUnavailableError(QString::fromUtf8(error.what()));
}

CustomerDisplayWindowService::CustomerDisplayWindowService() : CustomerDisplayWindowService(nullptr, nullptr) {}

// A null channel is looked up at each creation; a null clock is replaced by the system clock at
// once.
CustomerDisplayWindowService::CustomerDisplayWindowService(std::shared_ptr<WindowChannel> windows,
                                                           std::shared_ptr<DisplayClock> clock)
    : windows_(std::move(windows)), clock_(clock ? std::move(clock) : DisplayClock::system()) {}

QString CustomerDisplayWindowService::cartToJson(const CartState &state) {
    Json items = Json::array();
    for (const PosCartItemEntity &line : state.items) {
        Json item = Json::object();
        item["name"] = json::str(line.name);
        item["variant_name"] = json::orNull(line.variantName);
        item["qty"] = line.qty;
        item["unit_price"] = amount(line.unitPrice);
        item["discount_pct"] = amount(line.discountPct);
        item["line_total"] = amount(line.lineTotal);
        item["image_url"] = json::orNull(line.imageUrl);
        items.push_back(std::move(item));
    }
    Json cart = Json::object();
    cart["items"] = std::move(items);
    cart["subtotal"] = amount(state.subtotal);
    cart["discount_amount"] = amount(state.discountAmount);
    cart["tax_amount"] = amount(state.taxAmount);
    cart["total"] = amount(state.total);
    // The customer key is left out altogether when the sale has none.
    if (state.customer) {
        Json customer = Json::object();
        customer["name"] = json::str(state.customer->name);
        customer["loyalty_points"] = state.customer->loyaltyPoints;
        cart["customer"] = std::move(customer);
    }
    return compact(cart);
}

QString CustomerDisplayWindowService::qrToJson(const QString &qrString, const QString &md5, double value,
                                               const QString &currency) {
    Json qr = Json::object();
    qr["qr_string"] = json::str(qrString);
    qr["md5"] = json::str(md5);
    qr["amount"] = amount(value);
    qr["currency"] = json::str(currency);
    return compact(qr);
}

QString CustomerDisplayWindowService::cashToJson(double amountDue, std::optional<double> cashGiven) {
    Json cash = Json::object();
    cash["amount"] = amount(amountDue);
    cash["currency"] = "USD";
    // An amount of 0.0 is still written; only an unset value leaves the key out, so the two stay
    // distinct.
    if (cashGiven) cash["cash_given"] = amount(*cashGiven);
    return compact(cash);
}

QString CustomerDisplayWindowService::languageToJson(const QString &languageCode) {
    Json language = Json::object();
    language["language"] = json::str(languageCode);
    return compact(language);
}

// Like the other sends, this is a plain function that records the state and returns invoke's task.
// invoke takes its arguments by value, so the caller's references need not outlive the call.
QCoro::Task<> CustomerDisplayWindowService::sendLanguage(const QString &languageCode) {
    lastLanguageJson_ = languageToJson(languageCode);
    return invoke(QStringLiteral("updateLanguage"), lastLanguageJson_);
}

QCoro::Task<> CustomerDisplayWindowService::sendCartUpdate(const CartState &state) {
    lastCartJson_ = cartToJson(state);
    // The replay prefers clearCart to a cart text, so a flag left set would wipe this cart at the
    // next replay.
    cartCleared_ = false;
    return invoke(QStringLiteral("updateCart"), lastCartJson_);
}

QCoro::Task<> CustomerDisplayWindowService::sendCurrencySettings(const CurrencySettingsEntity &settings) {
    lastCurrencyJson_ = compact(toJson(settings));
    return invoke(QStringLiteral("updateCurrencySettings"), lastCurrencyJson_);
}

QCoro::Task<> CustomerDisplayWindowService::sendQrPayment(const QString &qrString, const QString &md5, double value,
                                                          const QString &currency) {
    lastQrJson_ = qrToJson(qrString, md5, value, currency);
    // QR and cash replace each other, so at most one payment is recorded. Both flags are reset
    // because they belong to the previous payment: the replay would otherwise clear this one or
    // report it as paid.
    lastCashJson_.reset();
    paymentCleared_ = false;
    paymentSucceeded_ = false;
    return invoke(QStringLiteral("showQr"), lastQrJson_);
}

QCoro::Task<> CustomerDisplayWindowService::sendCashPayment(double amountDue, std::optional<double> cashGiven) {
    lastCashJson_ = cashToJson(amountDue, cashGiven);
    lastQrJson_.reset();
    paymentCleared_ = false;
    paymentSucceeded_ = false;
    return invoke(QStringLiteral("showCash"), lastCashJson_);
}

QCoro::Task<> CustomerDisplayWindowService::sendPaymentSuccess() {
    // The payment text stays recorded, because the replay sends the success only after showing the
    // payment it belongs to.
    paymentSucceeded_ = true;
    return invoke(QStringLiteral("paymentSuccess"), std::nullopt);
}

QCoro::Task<> CustomerDisplayWindowService::sendClearPayment() {
    lastQrJson_.reset();
    lastCashJson_.reset();
    paymentSucceeded_ = false;
    // Recorded as a flag, not just by dropping the texts, so that a display which missed this call
    // is told to clear at the next replay.
    paymentCleared_ = true;
    return invoke(QStringLiteral("clearPayment"), std::nullopt);
}

QCoro::Task<> CustomerDisplayWindowService::sendClearCart() {
    lastCartJson_.reset();
    cartCleared_ = true;  // the currency settings stay for the next sale
    return invoke(QStringLiteral("clearCart"), std::nullopt);
}

QCoro::Task<> CustomerDisplayWindowService::invoke(QString name, std::optional<QString> text) {
    // Holds the service until this coroutine ends, even if its owner lets go during the await.
    auto self = keepAlive();
    // window_ can be reset or replaced during the await. The local copy keeps the called window
    // alive and lets the answer be matched to it.
    const std::shared_ptr<WindowController> window = window_;
    if (!window) co_return;  // the cache holds the text for the first replay
    // Sending resumes at the exact end of the block. Until then only the recorded state remembers
    // the change.
    if (sendsBlockedUntil_ && clock_->now() < *sendsBlockedUntil_) co_return;

    QString failure;
    try {
        auto call = window->invokeMethod(name, text ? Json(json::str(*text)) : Json());
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // A late answer of a window that was replaced or forgotten meanwhile changes nothing.
    if (window_ != window) co_return;
    if (failure.isEmpty()) {
        // An answer proves that the handler is installed, so a block set by an earlier failure is
        // no longer needed.
        sendsBlockedUntil_.reset();
        co_return;
    }
    if (isCustomerDisplayChannelUnavailableError(failure)) {
        const TimePoint now = clock_->now();
        // With a window created at 0 s, a failure at 1.2 s blocks sends until 2.0 s and replays at
        // 2.1 s; if that fails too, the cycle repeats. A failure at 6 s is past the 5 s grace and
        // forgets the window.
        if (createdAt_ && now - *createdAt_ < kStartupGrace) {
            // The new window has not installed its handler yet: the replay sends the latest state.
            sendsBlockedUntil_ = now + kBlockAfterNotReady;
            scheduleStateSync(kSyncAfterNotReady);
        } else {
            forgetWindow();
        }
        co_return;
    }
    // Other failures are only logged: the window stays in use and no replay is scheduled.
    qWarning().noquote() << QStringLiteral("%1 IPC error (%2): %3").arg(QString::fromUtf8(kLog), name, failure);
}

void CustomerDisplayWindowService::scheduleStateSync(std::chrono::milliseconds delay) {
    // Dropping the old timer leaves at most one replay pending; the newest request decides when it
    // runs.
    syncTimer_.reset();
    // A replay while calls are still dropped would be lost and, being the only pending one, leave
    // the display behind until the next change: it goes out just after the block ends instead.
    if (sendsBlockedUntil_ && *sendsBlockedUntil_ > clock_->now()) {
        // Showing the window again 200 ms after its creation asks for 0 ms. The block has 400 ms
        // left, so the replay waits 500 ms. Rounding up keeps a fraction of a millisecond from
        // shortening the wait.
        const auto blockedFor = std::chrono::ceil<std::chrono::milliseconds>(*sendsBlockedUntil_ - clock_->now());
        delay = std::max(delay, blockedFor + kSyncAfterBlock);
    }
    // The timer belongs to the service and ends with it, so `this` outlives every firing.
    syncTimer_ = clock_->startOneShot(delay, [this] {
        // Nobody awaits a timer callback, so the replay runs detached.
        if (window_) detached(syncLatestState(), kLog);
    });
}

// The recorded members are read again at each step, so a change made during an earlier await is
// sent in its newer form. If a call finds the handler missing during startup, the block it sets
// drops the remaining steps, and the newly scheduled replay sends the whole set again.
QCoro::Task<> CustomerDisplayWindowService::syncLatestState() {
    auto self = keepAlive();
    if (!window_) co_return;
    // Each call waits for the previous one so the display sees language, currency, cart, payment,
    // success in order.
    if (lastLanguageJson_) co_await invoke(QStringLiteral("updateLanguage"), lastLanguageJson_);
    if (lastCurrencyJson_) co_await invoke(QStringLiteral("updateCurrencySettings"), lastCurrencyJson_);
    // Before any cart was sent or cleared neither branch applies, and the display's cart is left
    // alone.
    if (cartCleared_)
        co_await invoke(QStringLiteral("clearCart"), std::nullopt);
    else if (lastCartJson_)
        co_await invoke(QStringLiteral("updateCart"), lastCartJson_);
    if (paymentCleared_) {
        co_await invoke(QStringLiteral("clearPayment"), std::nullopt);
        // A cleared payment ends the replay; there is nothing left to show or confirm.
        co_return;
    }
    // A success with no recorded payment is not replayed, since the display would have nothing to
    // confirm.
    const bool paymentShown = lastQrJson_ || lastCashJson_;
    if (lastQrJson_)
        co_await invoke(QStringLiteral("showQr"), lastQrJson_);
    else if (lastCashJson_)
        co_await invoke(QStringLiteral("showCash"), lastCashJson_);
    if (paymentShown && paymentSucceeded_) co_await invoke(QStringLiteral("paymentSuccess"), std::nullopt);
}

// Resets only what belongs to the window. The block and the timer must go with it, or they would
// carry over to the next window.
void CustomerDisplayWindowService::forgetWindow() {
    window_.reset();
    createdAt_.reset();
    sendsBlockedUntil_.reset();
    syncTimer_.reset();
}

void CustomerDisplayWindowService::windowClosed(const WindowController *window) {
    // A late notice from an older window must not forget its successor. The pointer is only
    // compared, not dereferenced.
    if (window_.get() == window) forgetWindow();
}

QCoro::Task<> CustomerDisplayWindowService::openDisplay() {
    auto self = keepAlive();
    // The copy keeps the window alive while show() is awaited, even if it is forgotten meanwhile.
    if (const std::shared_ptr<WindowController> window = window_) {
        QString failure;
        try {
            auto shown = window->show();
            co_await std::move(shown);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (failure.isEmpty()) {
            // Requests an immediate replay, which scheduleStateSync still moves behind a running
            // block.
            if (window_ == window) scheduleStateSync(0ms);
            co_return;
        }
        qWarning().noquote() << QStringLiteral("%1 show() failed — window may have been closed externally: %2")
                                    .arg(QString::fromUtf8(kLog), failure);
        // After a failed show() control goes on to the creation below, so one request can replace
        // a dead window.
        if (window_ == window) forgetWindow();
    }
    if (creating_) co_return;

    creating_ = true;
    std::shared_ptr<WindowController> created;
    std::exception_ptr error;
    // The lookup and the creation share this try, so a failure of either resets creating_ before
    // it reaches the caller.
    try {
        std::shared_ptr<WindowChannel> windows = windows_ ? windows_ : PluginRegistry::instance().get<WindowChannel>();
        created = windows->createWindow(Json(json::str(customerDisplayWindowArgs())));
        // A window that is already closed counts as a failed creation and is not kept.
        if (!created || created->isClosed()) throw std::runtime_error("the customer display window did not start");
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        QString what = QStringLiteral("unknown error");
        QString kind = QStringLiteral("unknown");
        try {
            // Thrown again only to read its text and type for the log; the original exception goes
            // to the caller below.
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
            kind = QString::fromUtf8(typeid(e).name());
        } catch (...) {
        }
        qWarning().noquote() << QStringLiteral("%1 Failed to create customer display window: %2").arg(QString::fromUtf8(kLog), what);
        // No stack trace is kept for C++ exceptions; the exception's kind stands in for it.
        qWarning().noquote() << QStringLiteral("%1 failure kind: %2").arg(QString::fromUtf8(kLog), kind);
        window_.reset();
        // Must come before the rethrow: a flag left set would make each later opening without a
        // window return early.
        creating_ = false;
        std::rethrow_exception(error);
    }

    // Clears the timer and block of an earlier window before the new one's times are set.
    forgetWindow();
    window_ = created;
    creating_ = false;
    // One reading serves both times, so the 600 ms block and the 5 s grace start at the same
    // instant.
    const TimePoint now = clock_->now();
    createdAt_ = now;
    sendsBlockedUntil_ = now + kBlockAfterCreate;
    // A window that goes away (closed, crashed, never started) is forgotten; the next opening creates one.
    std::weak_ptr<CustomerDisplayWindowService> weak = weak_from_this();
    const WindowController *identity = created.get();
    // The callback holds a weak service and a bare address, so it keeps neither the service nor
    // the window alive.
    created->onClosed([weak, identity] {
        if (auto self = weak.lock()) self->windowClosed(identity);
    });
    // Comes after the block is set, because scheduleStateSync reads it: 600 ms plus 100 ms does
    // not exceed the 700 ms asked for, so the delay stays 700 ms.
    scheduleStateSync(kFirstSync);
}

} // namespace pos
