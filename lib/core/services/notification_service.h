#pragma once

#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class BoxStore;
class DesktopNotifications;
class TextBox;
struct NotificationPages;

// Shows the marketplace's realtime events as desktop notifications and in-app toasts, keeps a
// copy of each in the box "missed_notifications_v1" and opens what an event points to.
class NotificationService {
public:
    // The platform's notification service (null: the registry's, when first needed), the
    // window's box store (null: events are not kept) and the pages a tap opens (null: none).
    explicit NotificationService(std::shared_ptr<DesktopNotifications> desktop = nullptr,
                                 std::shared_ptr<BoxStore> boxes = nullptr,
                                 std::shared_ptr<const NotificationPages> pages = nullptr);
    virtual ~NotificationService();

    QCoro::Task<> init();
    QCoro::Task<> loginUser(QString userId);
    virtual QCoro::Task<> showSocketNotification(QString message, QString channelType, Json event, QString title);
    QCoro::Task<> promptForPermissionAfterMount();

    bool isInitialised() const { return initialised_; }

    // The box keeps the newest this many events.
    static constexpr int maxStoredEvents = 200;

    // Tests: the source of "now" in milliseconds since the epoch.
    void setClockForTesting(std::function<qint64()> nowMs) { clock_ = std::move(nowMs); }

protected:
    // A clicked desktop notification's payload: JSON text of the event.
    void handleNotificationPayload(const QString &payload);
    // Opens the page the event points to, when the navigator is on screen.
    void handleNotificationTap(const Json &event);

    std::shared_ptr<DesktopNotifications> desktop_;
    std::shared_ptr<BoxStore> boxes_;
    std::shared_ptr<const NotificationPages> pages_;
    std::shared_ptr<TextBox> box_;
    bool initialised_ = false;
    bool permissionPromptRunning_ = false;

private:
    qint64 now() const;
    std::shared_ptr<DesktopNotifications> desktopPlugin();
    bool openBox();
    void storeEvent(const Json &event);
    void showToast(const QString &message, const QString &title, const Json &event);
    QCoro::Task<> requestPermission();

    std::function<qint64()> clock_;
    // Coroutines and callbacks check it after each suspension: the service may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
