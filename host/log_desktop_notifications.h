#pragma once

#include "core/platform/desktop_notifications.h"

#include <QDebug>

// Stands in for the system's notification service: notes each notification in the log.
class LogDesktopNotifications final : public DesktopNotifications {
public:
    QCoro::Task<> initialize(std::function<void(QString payload)> onClicked) override {
        onClicked_ = std::move(onClicked);
        co_return;
    }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> show(DesktopNotification notification) override {
        qInfo().noquote() << "[DesktopNotifications] (logged only)" << notification.title;
        co_return;
    }

private:
    std::function<void(QString)> onClicked_;
};
