#pragma once

#include "core/platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The desktop's notification server over D-Bus (org.freedesktop.Notifications). Clicking a
// notification hands its payload to the handler given to `initialize`.
class DbusDesktopNotifications final : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    static constexpr const char *appName = "Orvane Inventory";

    explicit DbusDesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                      QObject *parent = nullptr);
    ~DbusDesktopNotifications() override;

    // Whether the bus has a notification server, running or ready to be started by the bus.
    static bool isAvailable(const QDBusConnection &connection);
    // The D-Bus notifications when the session offers a server, else the log-only stand-in.
    static std::shared_ptr<DesktopNotifications> forSessionBus();

    QCoro::Task<> initialize(std::function<void(QString payload)> onClicked) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> show(DesktopNotification notification) override;

    // Notifications shown and not yet clicked or closed.
    int pendingCount() const { return int(payloads_.size()); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection connection_;
    std::function<void(QString)> onClicked_;
    QHash<uint, QString> payloads_;
    bool listening_ = false;
    bool bodyMarkup_ = false;
};
