#include "core/services/socket_service.h"

#include "core/errors/app_exception.h"
#include "core/network/network_engine.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/utils/app_config.h"

#include <QDebug>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

class QtSocketTimer final : public SocketTimer {
public:
    QtSocketTimer(std::chrono::milliseconds delay, bool repeating, std::function<void()> fire) : timer_(new QTimer) {
        timer_->setSingleShot(!repeating);
        timer_->setInterval(delay);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(fire));
        timer_->start();
    }
    // The callback may destroy its own timer: the QTimer goes only once the callback has returned.
    ~QtSocketTimer() override {
        timer_->stop();
        timer_->deleteLater();
    }

private:
    QTimer *timer_;
};

class QtSocketTimerFactory final : public SocketTimerFactory {
public:
    std::unique_ptr<SocketTimer> start(std::chrono::milliseconds delay, bool repeating,
                                       std::function<void()> fire) override {
        return std::make_unique<QtSocketTimer>(delay, repeating, std::move(fire));
    }
};

// The text under `key`, trimmed; none when absent or null. Throws JsonReadError for another type.
std::optional<QString> trimmedText(const Json &object, const char *key) {
    auto text = json::optString(object, key);
    if (text) *text = text->trimmed();
    return text;
}

} // namespace

std::shared_ptr<SocketTimerFactory> SocketTimerFactory::qtTimers() { return std::make_shared<QtSocketTimerFactory>(); }

void SocketService::SocketDeleter::operator()(WebSocketLink *socket) const { socket->deleteLater(); }

SocketService::SocketService(std::shared_ptr<AuthService> auth, std::shared_ptr<NotificationService> notifications,
                             QUrl apiBaseUrl, std::shared_ptr<SocketTimerFactory> timers)
    : auth_(std::move(auth)),
      notifications_(std::move(notifications)),
      apiBaseUrl_(apiBaseUrl.isEmpty() ? AppConfig::load().apiBaseUrl : std::move(apiBaseUrl)),
      timers_(timers ? std::move(timers) : SocketTimerFactory::qtTimers()) {}

SocketService::~SocketService() {
    reconnectTimer_.reset();
    pingTimer_.reset();
    if (channel_) {
        QObject::disconnect(channel_.get(), nullptr, &context_, nullptr);
        channel_->abort();
    }
}

QUrl SocketService::channelAddress(const QUrl &apiBase, QString token, QString userId) {
    AppConfig config;
    config.apiBaseUrl = apiBase;
    QUrl address = config.realtimeOrigin();
    address.setPath(QStringLiteral("/ws/notifications"));
    QStringList items;
    if (!token.isEmpty()) items << QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    if (!userId.isEmpty()) items << QStringLiteral("userId=") + QString::fromLatin1(QUrl::toPercentEncoding(userId));
    if (!items.isEmpty()) address.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return address;
}

QString SocketService::loggableAddress(const QUrl &address) {
    return address.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

QCoro::Task<> SocketService::init() {
    if (initialised_) co_return;
    initialised_ = true;
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::applicationStateChanged, &context_,
                         [this](Qt::ApplicationState state) { didChangeAppLifecycleState(state); });
    }
}

QCoro::Task<> SocketService::connect(QString userId) {
    auto self = keepAlive();
    userId_ = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
    closedByCaller_ = false;
    attempts_ = 0;
    co_await openChannel();
}

QCoro::Task<> SocketService::disconnect() {
    closedByCaller_ = true;
    userId_.reset();
    attempts_ = 0;
    reconnectTimer_.reset();
    closeChannel();
    qInfo() << "[SocketService] Disconnected";
    co_return;
}

void SocketService::didChangeAppLifecycleState(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive || closedByCaller_) return;
    std::optional<QString> id = userId_;
    if (!id) {
        if (const auto user = auth_->currentUser(); user && !user->id.isEmpty()) id = user->id;
    }
    if (!id) return;
    userId_ = id;
    // Only from idle or waiting: an opening under way or an open channel is left alone.
    if (connected_ || opening_) return;
    attempts_ = 0;
    detached(openChannel(), "[SocketService]");
}

QCoro::Task<> SocketService::openChannel() {
    auto self = keepAlive();
    if (closedByCaller_ || !userId_) co_return;
    reconnectTimer_.reset();  // this opening takes the place of a pending retry
    closeChannel();

    const auto generation = generation_.next();
    channel_.reset(networkEngine().webSocket().release());
    WebSocketLink *socket = channel_.get();
    opening_ = true;
    QObject::connect(socket, &WebSocketLink::textMessageReceived, &context_,
                     [this, generation](const QString &text) { onMessage(generation, text); });
    QObject::connect(socket, &WebSocketLink::disconnected, &context_, [this, generation] { onStreamEnd(generation); });
    QObject::connect(socket, &WebSocketLink::failed, &context_,
                     [this, generation, socket] { onStreamError(generation, socket->errorString()); });

    const QUrl address = channelAddress(apiBaseUrl_, auth_->getAccessToken().value_or(QString()), *userId_);
    qInfo().noquote() << "[SocketService] Connecting to" << loggableAddress(address);
    // Watched before open(), so an error raised inside it is not missed; an error, a close or the
    // socket's end is a failed opening.
    auto opening =
        awaitSignal(socket, anyOf(&WebSocketLink::connected, &WebSocketLink::failed, &WebSocketLink::disconnected),
                    std::chrono::milliseconds(-1));
    socket->open(address);
    const std::optional<std::size_t> fired = co_await std::move(opening);
    const bool opened = fired == std::size_t(0);

    if (!generation_.isCurrent(generation)) co_return;  // closed or replaced while it was opening
    opening_ = false;
    if (!opened || !socket->isConnected()) {
        connected_ = false;
        scheduleReconnect();
        co_return;
    }
    connected_ = true;
    attempts_ = 0;
    qInfo() << "[SocketService] Connected";

    sendJson(Json{{"type", "join"}, {"userId", json::str(*userId_)}});
    const auto user = auth_->currentUser();
    const QString storeId = user && user->storeId ? user->storeId->trimmed() : QString();
    if (!storeId.isEmpty()) sendJson(Json{{"type", "subscribe"}, {"topic", json::str(QStringLiteral("store:") + storeId)}});
    startPing();

    auto pending = std::exchange(pendingEvents_, {});
    for (auto &event : pending) {
        auto handling = handleNotification(std::move(event));
        co_await std::move(handling);
    }
}

void SocketService::closeChannel() {
    connected_ = false;
    opening_ = false;
    pingTimer_.reset();
    if (!channel_) return;
    generation_.invalidate();
    QObject::disconnect(channel_.get(), nullptr, &context_, nullptr);
    channel_->close();
    channel_.reset();
}

void SocketService::scheduleReconnect() {
    if (closedByCaller_ || reconnectTimer_) return;
    const double grown = 800.0 * std::pow(1.5, attempts_);
    const int delay = grown >= 5000.0 ? 5000 : int(std::lround(grown));
    ++attempts_;
    qInfo() << "[SocketService] Reconnecting in" << delay << "ms";
    // The timers belong to the service and end with it, so `this` outlives every firing.
    reconnectTimer_ = timers_->start(std::chrono::milliseconds(delay), false, [this] {
        // This closure belongs to the timer: it stays until the firing returns.
        const auto firing = std::move(reconnectTimer_);
        if (closedByCaller_) return;
        detached(openChannel(), "[SocketService]");
    });
}

void SocketService::startPing() {
    pingTimer_.reset();
    pingTimer_ = timers_->start(kPingInterval, true, [this] {
        if (connected_) sendJson(Json{{"type", "ping"}});
    });
}

void SocketService::sendJson(const Json &message) {
    if (!channel_) return;
    channel_->sendTextMessage(QString::fromUtf8(json::dump(message)));  // a failed write shows as a loss later
}

void SocketService::onMessage(RequestGeneration::Ticket generation, const QString &text) {
    if (!generation_.isCurrent(generation)) return;
    const auto parsed = json::tryParse(text.toUtf8());
    if (!parsed || !parsed->is_object()) return;
    const auto type = parsed->find("type");
    if (type == parsed->end() || !type->is_string() || type->get<std::string>() != "notification") return;
    detached(handleNotification(*parsed), "[SocketService]");
}

void SocketService::onStreamEnd(RequestGeneration::Ticket generation) {
    if (!generation_.isCurrent(generation)) return;
    const bool wasConnected = connected_;
    connected_ = false;
    pingTimer_.reset();
    if (wasConnected) qInfo() << "[SocketService] Channel closed, code" << channel_->closeCode();
    if (!closedByCaller_) scheduleReconnect();
}

void SocketService::onStreamError(RequestGeneration::Ticket generation, const QString &error) {
    if (!generation_.isCurrent(generation)) return;
    connected_ = false;
    pingTimer_.reset();
    qWarning().noquote() << "[SocketService] Channel error:" << error;
    scheduleReconnect();
}

QCoro::Task<> SocketService::handleNotification(Json event) {
    auto self = keepAlive();
    if (!connected_) {
        pendingEvents_.push_back(std::move(event));
        co_return;
    }

    std::optional<QString> title;
    std::optional<QString> message;
    std::optional<QString> id;
    std::optional<QString> type;
    try {
        title = trimmedText(event, "title");
        message = trimmedText(event, "message");
        const auto data = event.find("data");
        if (data != event.end() && data->is_object()) {
            id = json::optString(*data, "notification_id");
            type = json::optString(*data, "notification_type");
        }
    } catch (const JsonReadError &) {
        co_return;  // a field of the wrong type: the event is dropped
    }

    if (id && !id->isEmpty()) {
        if (recentIds_.contains(*id)) co_return;
        if (recentIds_.size() >= kRecentIdLimit) recentIds_.removeFirst();
        recentIds_.append(*id);
    }
    const QString channel = channelForType(type.value_or(QString()));
    const bool hasTitle = title && !title->isEmpty();
    const bool hasMessage = message && !message->isEmpty();
    if (!hasTitle && !hasMessage) co_return;

    auto showing = notifications_->showSocketNotification(message.value_or(QString()), channel, std::move(event),
                                                          title.value_or(QStringLiteral("Orvane Store")));
    co_await std::move(showing);
}

QString SocketService::channelForType(const QString &type) {
    const QString lower = type.toLower();
    if (lower.contains(QLatin1String("order"))) return QStringLiteral("order");
    if (lower.contains(QLatin1String("inventory")) || lower.contains(QLatin1String("restock")) ||
        lower.contains(QLatin1String("stock")))
        return QStringLiteral("inventory");
    if (lower.contains(QLatin1String("pos")) || lower.contains(QLatin1String("payment"))) return QStringLiteral("pos");
    return QStringLiteral("general");
}
