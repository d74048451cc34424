#pragma once

#include "core/state/keep_alive.h"
#include "core/state/request_generation.h"
#include "core/utils/json.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AuthService;
class NotificationService;
class WebSocketLink;

// A running timer; destroying it stops it.
class SocketTimer {
public:
    virtual ~SocketTimer() = default;
};

// Where the realtime channel gets its reconnect and ping timers, so tests can drive time by hand.
class SocketTimerFactory {
public:
    virtual ~SocketTimerFactory() = default;
    // Calls `fire` after `delay` (every `delay` when `repeating`) until the timer is destroyed.
    virtual std::unique_ptr<SocketTimer> start(std::chrono::milliseconds delay, bool repeating,
                                               std::function<void()> fire) = 0;
    // QTimer on the current thread's event loop.
    static std::shared_ptr<SocketTimerFactory> qtTimers();
};

// The realtime channel: one WebSocket to the marketplace while a user is signed in. It joins the
// user's room and the store's topic after every opening, pings every 30 s, reconnects with a
// growing delay after every loss until told to disconnect, drops repeated notification ids and
// hands each event to the notification service.
class SocketService : public KeepAlive<SocketService> {
public:
    static constexpr int kRecentIdLimit = 200;
    static constexpr std::chrono::milliseconds kPingInterval{30000};

    // `apiBaseUrl` empty: the installation's (AppConfig); `timers` null: QTimer.
    SocketService(std::shared_ptr<AuthService> auth, std::shared_ptr<NotificationService> notifications,
                  QUrl apiBaseUrl = {}, std::shared_ptr<SocketTimerFactory> timers = nullptr);
    ~SocketService();

    // Follows the application's foreground state from now on; once.
    QCoro::Task<> init();
    // Opens the channel for `userId` (closing an open one first); ends when it is open or failed.
    QCoro::Task<> connect(QString userId);
    // Closes the channel; nothing reopens it until the next connect.
    QCoro::Task<> disconnect();
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    bool isConnected() const { return connected_; }
    bool hasChannel() const { return channel_ != nullptr; }

    // ws(s)://host[:port]/ws/notifications?token=..&userId=.. (each query item only when not empty).
    static QUrl channelAddress(const QUrl &apiBase, QString token, QString userId);
    // The address as it may be logged: no query, no user info.
    static QString loggableAddress(const QUrl &address);

private:
    struct SocketDeleter {
        void operator()(WebSocketLink *socket) const;
    };

    QCoro::Task<> openChannel();
    void closeChannel();
    void scheduleReconnect();
    void startPing();
    void sendJson(const Json &message);
    void onMessage(RequestGeneration::Ticket generation, const QString &text);
    void onStreamEnd(RequestGeneration::Ticket generation);
    void onStreamError(RequestGeneration::Ticket generation, const QString &error);
    QCoro::Task<> handleNotification(Json event);
    static QString channelForType(const QString &type);

    std::shared_ptr<AuthService> auth_;
    std::shared_ptr<NotificationService> notifications_;
    QUrl apiBaseUrl_;
    std::shared_ptr<SocketTimerFactory> timers_;
    QObject context_;  // receiver of the socket's and the application's signals; dies with the service

    std::unique_ptr<WebSocketLink, SocketDeleter> channel_;
    RequestGeneration generation_;  // one ticket per channel: signals and openings of a closed one are ignored
    bool opening_ = false;
    bool connected_ = false;
    std::optional<QString> userId_;
    bool initialised_ = false;
    bool closedByCaller_ = false;
    int attempts_ = 0;
    std::unique_ptr<SocketTimer> reconnectTimer_;
    std::unique_ptr<SocketTimer> pingTimer_;
    std::vector<Json> pendingEvents_;
    QStringList recentIds_;
};
