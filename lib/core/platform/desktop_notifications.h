#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

struct DesktopNotification {
    int id = 0;
    QString title;
    QString body;
    QString payload;  // handed back when the user clicks the notification
    QString channelId;
    QString channelName;
    QString channelDescription;
};

// The system's local notification service.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    // `onClicked` receives the payload of a clicked notification.
    virtual QCoro::Task<> initialize(std::function<void(QString payload)> onClicked) = 0;
    // Whether the system lets the application show notifications.
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<> show(DesktopNotification notification) = 0;
};
