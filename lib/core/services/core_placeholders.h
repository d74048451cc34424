#pragma once

// Placeholder until the notification, realtime and geocoding services land: the start-up
// already calls them in their final order, they only log.

#include <QDebug>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

class AuthService;

class NotificationService {
public:
    QCoro::Task<> init() {
        qInfo() << "[NotificationService] placeholder: desktop notifications come with their own issue";
        co_return;
    }
    void loginUser(const QString &userId) { lastUserId = userId; }
    QString lastUserId;
};

class SocketService {
public:
    SocketService(std::shared_ptr<AuthService> auth, std::shared_ptr<NotificationService> notifications)
        : auth(std::move(auth)), notifications(std::move(notifications)) {}
    QCoro::Task<> init() { co_return; }
    void connect(const QString &userId) {
        connectedUserId = userId;
        qInfo() << "[SocketService] placeholder: no realtime channel yet";
    }
    void disconnect() { connectedUserId.clear(); }

    std::shared_ptr<AuthService> auth;
    std::shared_ptr<NotificationService> notifications;
    QString connectedUserId;
};

class GeocodingService {};
