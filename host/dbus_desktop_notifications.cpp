/*
 * Sends notifications to the desktop's server and routes clicks back to the application.
 * initialize subscribes to the server's signals and learns whether it reads markup; show sends one
 * notification and files its payload under the id the server returns; the two slots look that id
 * up to deliver or drop the payload. Call initialize before show, or clicks go unheard and the
 * body is sent unescaped.
 */
#include "dbus_desktop_notifications.h"

#include "log_desktop_notifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDebug>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

#include <exception>
#include <stdexcept>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The key the server reports when the notification itself is clicked. show sends it and
// onActionInvoked compares against it, so both must use the same text.
const QString kDefaultAction = QStringLiteral("default");
constexpr uchar kUrgencyCritical = 2;

} // namespace

DbusDesktopNotifications::DbusDesktopNotifications(QDBusConnection connection, QObject *parent)
    : QObject(parent), connection_(std::move(connection)) {}

DbusDesktopNotifications::~DbusDesktopNotifications() = default;

// A running server is looked for first, then one the bus can start on demand; testing only the
// first would miss a desktop whose server has not been started yet. Both questions block until the
// bus answers.
bool DbusDesktopNotifications::isAvailable(const QDBusConnection &connection) {
    if (!connection.isConnected()) return false;
    QDBusConnectionInterface *bus = connection.interface();
    if (!bus) return false;
    const QDBusReply<bool> running = bus->isServiceRegistered(kService);
    if (running.isValid() && running.value()) return true;
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

// The choice is made once: a server that appears later does not replace the logging object already
// handed out.
std::shared_ptr<DesktopNotifications> DbusDesktopNotifications::forSessionBus() {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (isAvailable(session)) return std::make_shared<DbusDesktopNotifications>(session);
    qInfo().noquote() << "[DesktopNotifications] no notification server on the session bus; notifications are logged only";
    return std::make_shared<LogDesktopNotifications>();
}

QCoro::Task<> DbusDesktopNotifications::initialize(std::function<void(QString payload)> onClicked) {
    // Stored before the first wait and before subscribing, so a click has a handler from the
    // start. A further call replaces the handler without subscribing again once listening_ is set.
    onClicked_ = std::move(onClicked);
    if (!listening_) {
        const bool actions = connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                                 SLOT(onActionInvoked(uint, QString)));
        const bool closed = connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                                SLOT(onNotificationClosed(uint, uint)));
        listening_ = actions && closed;
        if (!listening_) qWarning().noquote() << "[DesktopNotifications] cannot listen to notification clicks";
    }

    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    QDBusPendingCall asking = connection_.asyncCall(ask);
    const QDBusMessage reply = co_await asking;
    // An error reply is not thrown: bodyMarkup_ keeps its value, initially false, and
    // notifications still work with plain text.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        bodyMarkup_ = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

QCoro::Task<bool> DbusDesktopNotifications::requestPermission() {
    // Desktop notification servers do not ask the user; being there is the permission.
    co_return connection_.isConnected();
}

QCoro::Task<> DbusDesktopNotifications::show(DesktopNotification notification) {
    QVariantMap hints;
    // The hint must travel as a D-Bus byte, hence the uchar constant; a plain int would have
    // another type on the wire.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical));
    if (!notification.channelId.isEmpty()) hints.insert(QStringLiteral("category"), notification.channelId);

    // Servers that read the body as markup get the text escaped, so it shows as sent.
    const QString body = bodyMarkup_ ? notification.body.toHtmlEscaped() : notification.body;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The order and types follow the Notify signature. The 0 asks for a new notification instead
    // of replacing one, the empty string means no icon, the action list holds pairs of key and
    // label, and -1 leaves the display time to the server.
    call << QString::fromLatin1(appName) << uint(0) << QString() << notification.title << body
         << QStringList{kDefaultAction, QStringLiteral("View")} << hints << int(-1);
    QDBusPendingCall pending = connection_.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error(("notification server: " + reply.errorName() + ' ' + reply.errorMessage()).toStdString());
    const uint id = reply.arguments().constFirst().toUInt();
    // The id is known only from the reply, so a notification that failed to show leaves no entry
    // behind.
    payloads_.insert(id, notification.payload);
    qInfo().noquote() << "[DesktopNotifications] shown" << id;
}

void DbusDesktopNotifications::onActionInvoked(uint id, const QString &actionKey) {
    const auto it = payloads_.constFind(id);
    if (it == payloads_.constEnd()) return;  // another application's notification
    if (actionKey != kDefaultAction) return;
    // The payload is copied and its entry erased before the handler runs. The handler may
    // therefore show new notifications and change the hash, and a repeated signal for the same id
    // finds nothing.
    const QString payload = it.value();
    payloads_.erase(it);
    if (!onClicked_) return;
    // The slot is called from Qt's event handling, which exceptions must not pass through, so a
    // failing handler is logged and ends here.
    try {
        onClicked_(payload);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[DesktopNotifications] the click handler failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[DesktopNotifications] the click handler failed";
    }
}

// Closing drops the payload without calling the handler. After a click the entry is already gone
// and the removal does nothing.
void DbusDesktopNotifications::onNotificationClosed(uint id, uint) {
    payloads_.remove(id);
}
