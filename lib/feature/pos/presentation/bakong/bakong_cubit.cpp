#include "feature/pos/presentation/bakong/bakong_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/network/api_client.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include <QTimer>

#include <nlohmann/json.hpp>

namespace pos {

namespace {

class QtPollTimer final : public BakongPollTimer {
public:
    QtPollTimer(std::chrono::milliseconds interval, std::function<void()> onTick) {
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(onTick));
        timer_.start();
    }

private:
    QTimer timer_;
};

// Any present, non-null value as text: texts as they are, other values in their JSON form.
std::optional<QString> anyText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QString requiredText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw JsonReadError(QStringLiteral("The KHQR answer has no text \"%1\"").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> textOrNull(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw JsonReadError(QStringLiteral("\"%1\" of the KHQR answer is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

const Json &dataObject(const ApiResponse<Json> &response) {
    if (!response.data || !response.data->is_object()) throw JsonReadError(QStringLiteral("The KHQR answer carries no data"));
    return *response.data;
}

bool ended(BakongStatus status) {
    return status == BakongStatus::paid || status == BakongStatus::failed || status == BakongStatus::expired;
}

} // namespace

BakongCubit::BakongCubit(std::shared_ptr<ApiClient> api, std::shared_ptr<CustomerDisplayController> display,
                         BakongTimerFactory timers)
    : Cubit<BakongState>(BakongState{}), api_(std::move(api)), display_(std::move(display)), timers_(std::move(timers)) {
    if (!timers_)
        timers_ = [](std::chrono::milliseconds interval, std::function<void()> onTick) -> std::unique_ptr<BakongPollTimer> {
            return std::make_unique<QtPollTimer>(interval, std::move(onTick));
        };
}

BakongCubit::~BakongCubit() = default;

QCoro::Task<> BakongCubit::generateQr(double amount) {
    if (isClosed()) co_return;
    stopPolling();
    const auto ticket = generation_.next();
    if (amount < 0.01) {
        emit(with(state(), [](auto &s) {
            s.status = BakongStatus::failed;
            s.errorMessage = kAmountTooSmall;
        }));
        co_return;
    }
    emit(with(state(), [](auto &s) {
        s.status = BakongStatus::generating;
        s.errorMessage.reset();
    }));

    auto self = keepAlive();
    const double rate = display_ ? display_->currencySettings().usdToKhrRate : CurrencySettingsEntity{}.usdToKhrRate;
    // The code charges the cents the counter shows, whatever the server's own formatting does.
    amount = MoneyFormatter::roundToCents(amount);
    std::exception_ptr failure;
    std::optional<ApiResponse<Json>> response;
    try {
        auto call = api_->post(QStringLiteral("/bakong/generate"),
                               {.data = Json{{"amount", amount}, {"currency_rate", rate}, {"currency", "USD"}}});
        response = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed() || !generation_.isCurrent(ticket)) co_return;  // reset or a newer payment

    QString md5;
    if (!failure) {
        try {
            const Json &data = dataObject(*response);
            const auto qr = requiredText(data, "qr_string");
            md5 = requiredText(data, "md5");
            const auto amountIt = data.find("amount");
            const double answeredAmount =
                amountIt != data.end() && amountIt->is_number() ? amountIt->get<double>() : amount;
            const auto currency = anyText(data, "currency").value_or(QStringLiteral("USD"));
            const auto expiresText = anyText(data, "expires_at");
            const auto expires = expiresText ? parseApiDateTime(Json(expiresText->toStdString())) : std::nullopt;
            const auto merchant = textOrNull(data, "merchant_name");
            emit(with(state(), [&](auto &s) {
                s.status = BakongStatus::ready;
                s.id = anyText(data, "id");
                s.qrString = qr;
                s.md5 = md5;
                s.amount = answeredAmount;
                s.currency = currency;
                s.merchantName = merchant;
                s.expiresAt = expires;
                s.apiStatus = anyText(data, "status");
            }));
            if (display_) {
                CustomerDisplayPaymentData shown;
                shown.qrString = qr;
                shown.md5 = md5;
                shown.amount = answeredAmount;
                shown.currency = currency;
                shown.status = CustomerDisplayPaymentStatus::showingQr;
                display_->showQrPayment(shown);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.status = BakongStatus::failed;
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    startPolling(md5);
}

void BakongCubit::startPolling(QString md5) {
    stopPolling();
    emit(with(state(), [](auto &s) { s.status = BakongStatus::polling; }));
    // The timer belongs to the holder and ends with it, so `this` outlives every tick.
    poll_ = timers_(kPollInterval, [this, md5] {
        auto check = checkStatus(md5);
        Q_UNUSED(check);
    });
}

void BakongCubit::stopPolling() { poll_.reset(); }

QCoro::Task<> BakongCubit::checkStatus(QString md5) {
    if (ended(state().status)) {
        stopPolling();
        co_return;
    }
    // A slow server must not pile up requests: one check at a time.
    if (isChecking()) co_return;
    const auto ticket = generation_.current();
    checking_ = true;
    checkingTicket_ = ticket;

    auto self = keepAlive();
    std::optional<ApiResponse<Json>> response;
    try {
        auto call = api_->get(QStringLiteral("/bakong/check/") + ApiClient::pathSegment(md5));
        response = co_await std::move(call);
    } catch (...) {
        response.reset();  // ignored: the next tick asks again
    }
    if (checkingTicket_ == ticket) checking_ = false;
    // Dropped when the payment ended, was reset or replaced while the answer travelled.
    if (isClosed() || !generation_.isCurrent(ticket) || ended(state().status) || !response) co_return;

    QString word;
    std::optional<QString> transactionId;
    Json data;
    try {
        data = dataObject(*response);
        word = textOrNull(data, "status").value_or(QString()).trimmed().toLower();
        transactionId = anyText(data, "bakong_transaction_id");
    } catch (...) {
        co_return;
    }
    emit(with(state(), [&](auto &s) { s.apiStatus = word; }));
    if (word == QLatin1String("paid") || word == QLatin1String("completed") || word == QLatin1String("success")) {
        stopPolling();
        emit(with(state(), [&](auto &s) {
            s.status = BakongStatus::paid;
            s.transactionId = transactionId;
            s.paymentData = data;
        }));
        if (display_) display_->markPaymentSuccess();
    } else if (word == QLatin1String("expired") || word == QLatin1String("cancelled") || word == QLatin1String("failed")) {
        stopPolling();
        emit(with(state(), [](auto &s) { s.status = BakongStatus::expired; }));
        if (display_) display_->clearPayment();
    }
}

void BakongCubit::reset() {
    stopPolling();
    generation_.invalidate();
    if (display_) display_->clearPayment();
    emit(BakongState{});
}

void BakongCubit::close() {
    stopPolling();
    generation_.invalidate();
    Cubit<BakongState>::close();
}

} // namespace pos

#include "moc_bakong_cubit.cpp"
