/*
 * Checks the desktop notification client against a fake server on a private D-Bus daemon, so the
 * real desktop is never involved. The fixture writes a bus configuration, starts the daemon, reads
 * the address it prints and opens two connections, one for each side. The fake stays off the bus
 * until a test calls startServer, which lets tests cover its absence as well. Notifications travel
 * from client to fake as recorded calls, and clicks travel back as signals the fixture sends.
 */
#include "dbus_desktop_notifications.h"

#include "support/async.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

using testing_support::await;

namespace {

// A notification server of our own on a private bus: records each Notify call.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Holds the arguments of one Notify call in the order they arrive, leaving out the unnamed
    // third one.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;
    // Without "body-markup" the client has to send plain text; a test that wants markup adds it
    // before starting the server.
    QStringList capabilities{"actions", "body"};

public Q_SLOTS:
    // Qt derives the D-Bus signature from these parameters, so their types and order must stay as
    // the notification interface has them.
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout) {
        calls.append({appName, replacesId, summary, body, actions, hints, timeout});
        // The call is already in the list, so the first id is 40 + 1 = 41, the next 42, and none
        // is 0.
        return uint(40 + calls.size());
    }
    QStringList GetCapabilities() { return capabilities; }
};

class DbusDesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        // Our own configuration: no service files, so nothing on this machine can be activated.
        ASSERT_TRUE(folder.isValid());
        QFile config(folder.filePath("bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=" +
                     folder.path().toUtf8() +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        // Closing writes the text out before the daemon reads the file.
        config.close();
        // Not forking keeps the daemon as this process's own child, so the tear-down can end it;
        // the address goes to standard output, where the next lines read it.
        bus.start(daemon, {"--config-file=" + config.fileName(), "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(testing_support::waitUntil([&] { return bus.canReadLine(); }));
        address = QString::fromUtf8(bus.readLine()).trimmed();

        // Two names give two separate connections, so client and server meet over the bus as two
        // programs would.
        serverBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "orvane-test-server"));
        ASSERT_TRUE(serverBus->isConnected());
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "orvane-test-client"));
        ASSERT_TRUE(clientBus->isConnected());
    }
    void TearDown() override {
        // Our handles go first, then the named connections, and the daemon last. After a skipped
        // or failed set-up there may be no handles or daemon; the resets and the state check allow
        // for that.
        serverBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus("orvane-test-server");
        QDBusConnection::disconnectFromBus("orvane-test-client");
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(3000);
        }
    }

    void startServer() {
        // The object is in place before the name is claimed, so a client that sees the name finds
        // something to call.
        ASSERT_TRUE(serverBus->registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus->registerService("org.freedesktop.Notifications"));
    }

    void emitAction(uint id, const QString &key) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                 "ActionInvoked");
        // The id comes before the key, as the signal's arguments are read by position.
        signal << id << key;
        serverBus->send(signal);
    }

    QTemporaryDir folder;
    QProcess bus;
    QString address;
    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<QDBusConnection> clientBus;
    FakeNotificationServer server;
};

// The body holds <, > and & so that escaping shows. The id 77 is the application's own and differs
// from the 41 the fake server hands out.
DesktopNotification sample() {
    DesktopNotification n;
    n.id = 77;
    n.title = "New order";
    n.body = "Order <7> & co";
    n.payload = R"({"screen":"home"})";
    n.channelId = "orvane_store_order";
    return n;
}

TEST_F(DbusDesktopNotificationsTest, AvailableOnlyWithANotificationServer) {
    EXPECT_FALSE(DbusDesktopNotifications::isAvailable(*clientBus));
    startServer();
    EXPECT_TRUE(DbusDesktopNotifications::isAvailable(*clientBus));
    // No connection was opened under this name, so Qt gives back one that is not connected.
    EXPECT_FALSE(DbusDesktopNotifications::isAvailable(QDBusConnection("not-connected")));
}

TEST_F(DbusDesktopNotificationsTest, NotifiesAndHandsBackThePayloadOfAClickedNotification) {
    startServer();
    DbusDesktopNotifications notifications(*clientBus);
    QStringList clicked;
    await(notifications.initialize([&](QString payload) { clicked.append(payload); }));
    await(notifications.show(sample()));

    ASSERT_EQ(server.calls.size(), 1);
    const auto &call = server.calls.front();
    EXPECT_EQ(call.appName, "Orvane Inventory");
    // Zero asks for a new notification in place of replacing an older one.
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "New order");
    EXPECT_EQ(call.body, "Order <7> & co");  // this server shows plain text
    // Actions come in pairs of key and label; "default" is the key that a click sends back.
    EXPECT_EQ(call.actions, (QStringList{"default", "View"}));
    EXPECT_EQ(call.hints.value("urgency").toUInt(), 2u);
    EXPECT_EQ(call.hints.value("category").toString(), "orvane_store_order");
    EXPECT_EQ(notifications.pendingCount(), 1);

    emitAction(99, "default");  // someone else's notification
    // 41 is the id the fake gave the first call. It is sent after 99, so by the time this click
    // arrives the foreign one has been delivered, and a single payload shows that it was ignored.
    emitAction(41, "default");
    ASSERT_TRUE(testing_support::waitUntil([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked, QStringList{R"({"screen":"home"})"});
    // A clicked notification is forgotten, so its payload is not kept.
    EXPECT_EQ(notifications.pendingCount(), 0);
}

TEST_F(DbusDesktopNotificationsTest, MarkupServersGetTheBodyEscaped) {
    // Added before the server goes on the bus, so the client cannot see the shorter list.
    server.capabilities.append("body-markup");
    startServer();
    DbusDesktopNotifications notifications(*clientBus);
    await(notifications.initialize([](QString) {}));
    await(notifications.show(sample()));
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls.front().body, "Order &lt;7&gt; &amp; co");
}

TEST_F(DbusDesktopNotificationsTest, AFailedNotifyThrows) {
    DbusDesktopNotifications notifications(*clientBus);  // no server on this bus
    // Nobody owns the service name and the bus has no service files to start one from, so the call
    // comes back as an error, which has to reach the caller.
    EXPECT_ANY_THROW(await(notifications.show(sample())));
}

} // namespace

#include "dbus_desktop_notifications_test.moc"
