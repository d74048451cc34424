/*
 * Runs the two printer adapters through connecting, sending and checking, with a substitute at the
 * far end. The network adapter talks over real local sockets to a LoopbackPrinter whose mode
 * decides how it misbehaves, while the Bluetooth adapter drives a FakeBleLink that takes its
 * orders from a shared BleLog and records calls there. Both refuse to send before a successful
 * connect, drop the connection after a failed write, and move to another printer when the
 * configuration names one. They differ after a good send: the network adapter closes its
 * connection, the Bluetooth adapter keeps it.
 */
#include "feature/pos/printing/bluetooth_printer_adapter.h"
#include "feature/pos/printing/network_printer_adapter.h"
#include "feature/pos/printing/printer_adapter_exception.h"
#include "support/async.h"
#include "support/log_capture.h"
#include "support/loopback_printer.h"

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::LoopbackPrinter;
using testing_support::waitUntil;

namespace pos {
namespace {

using namespace std::chrono_literals;

// The connection type is left at its default. Address and port come from the running printer, so
// two printers in one test get configurations that lead to different places.
PrinterConfig configFor(const LoopbackPrinter &printer) {
    PrinterConfig config;
    config.ipAddress = printer.host();
    config.port = printer.port();
    return config;
}

// 32 MiB is far more than socket buffers usually take, so the write is still under way when the
// printer stalls or drops the connection. A short job could be handed to the system whole and seem
// to succeed.
QByteArray bigJob() { return QByteArray(32 * 1024 * 1024, 'x'); }

// Turns the outcome of a send into text that can be compared. Only the adapters' own exception
// type is caught, so any other type escapes and fails the test; a send that goes through gives a
// marker that no test expects.
QString sendFailure(PrinterConnectionAdapter &adapter, QByteArray bytes = "x") {
    try {
        await(adapter.sendBytes(std::move(bytes)));
    } catch (const PrinterAdapterException &e) {
        return e.message;
    }
    return QStringLiteral("<no failure>");
}

// The printer is declared first and so outlives the adapter connected to it.
class NetworkPrinterAdapterTest : public ::testing::Test {
protected:
    LoopbackPrinter printer;
    // No delay before closing keeps the tests quick; the two timeouts are upper limits that a
    // working loopback connection does not come near.
    NetworkPrinterAdapter adapter{{.connectTimeout = 3s, .flushTimeout = 5s, .closeDelay = 0ms}};
};

// Three calls to connect lead to two connections, since the second call finds the first connection
// still open.
TEST_F(NetworkPrinterAdapterTest, EachJobGoesOverItsOwnConnectionWhichIsClosedAfterTheSend) {
    ASSERT_TRUE(await(adapter.connect(configFor(printer))));
    EXPECT_TRUE(adapter.isConnected());
    EXPECT_TRUE(await(adapter.connect(configFor(printer)))); // already open: nothing new
    await(adapter.sendBytes("first receipt"));
    EXPECT_FALSE(adapter.isConnected());

    ASSERT_TRUE(await(adapter.connect(configFor(printer))));
    await(adapter.sendBytes("second receipt"));
    // The printer notices a close through its own socket events, some time after the send has
    // returned, so its records are read only after this wait.
    ASSERT_TRUE(waitUntil([&] { return printer.closedCount() == 2; }));
    EXPECT_EQ(printer.connections(), (QList<QByteArray>{"first receipt", "second receipt"}));
}

// Sending does not connect by itself: the printer sees no connection at all.
TEST_F(NetworkPrinterAdapterTest, SendWithoutConnectionFails) {
    EXPECT_EQ(sendFailure(adapter, "x"), QStringLiteral("Network printer not connected"));
    EXPECT_EQ(printer.connectionCount(), 0);
}

// The probe shows up at the printer as a connection without bytes, which is the single empty entry
// expected below. It leaves the adapter's own state alone, unlike checkConnectivity at the end.
TEST_F(NetworkPrinterAdapterTest, ReadinessProbesWithASeparateConnection) {
    testing_support::LogCapture log;
    EXPECT_TRUE(await(adapter.checkReadiness(configFor(printer))));
    EXPECT_FALSE(adapter.isConnected());
    ASSERT_TRUE(waitUntil([&] { return printer.closedCount() == 1; }));
    EXPECT_EQ(printer.connections(), QList<QByteArray>{QByteArray()});
    EXPECT_TRUE(log.contains(QStringLiteral("[Net] Printer reachable at 127.0.0.1:%1").arg(printer.port())));

    EXPECT_TRUE(await(adapter.checkConnectivity(configFor(printer))));
    EXPECT_TRUE(adapter.isConnected()); // a successful check leaves the adapter connected
}

// An unreachable printer is an answer, not an exception, for connect and for both checks. The two
// log texts tell a failed connect from a failed probe.
TEST_F(NetworkPrinterAdapterTest, RefusedPrinterAnswersFalseEverywhere) {
    testing_support::LogCapture log;
    printer.setMode(LoopbackPrinter::Mode::refuse);
    EXPECT_FALSE(await(adapter.connect(configFor(printer))));
    EXPECT_FALSE(adapter.isConnected());
    EXPECT_FALSE(await(adapter.checkReadiness(configFor(printer))));
    EXPECT_FALSE(await(adapter.checkConnectivity(configFor(printer))));
    EXPECT_TRUE(log.contains(QStringLiteral("[Net] SocketException:")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Net] Printer not reachable at 127.0.0.1:%1:").arg(printer.port())));
}

TEST_F(NetworkPrinterAdapterTest, FlushTimeoutClosesTheConnectionSoTheRetryStartsAfresh) {
    // Has its own adapter because the fixture's would wait 5 seconds for the flush before giving
    // up.
    NetworkPrinterAdapter impatient({.connectTimeout = 3s, .flushTimeout = 300ms, .closeDelay = 0ms});
    printer.setMode(LoopbackPrinter::Mode::stall);
    ASSERT_TRUE(await(impatient.connect(configFor(printer))));
    EXPECT_EQ(sendFailure(impatient, bigJob()), QStringLiteral("Network write timed out"));
    EXPECT_FALSE(impatient.isConnected());

    printer.setMode(LoopbackPrinter::Mode::record);
    ASSERT_TRUE(await(impatient.connect(configFor(printer))));
    await(impatient.sendBytes("whole receipt"));
    ASSERT_TRUE(waitUntil([&] { return printer.closedCount() == 1; }));
    ASSERT_EQ(printer.connectionCount(), 2);
    // Index 0 is the stalled attempt. The retry arrives whole on a connection of its own, with
    // nothing left over from the big job in front of it.
    EXPECT_EQ(printer.connections()[1], QByteArray("whole receipt"));
}

// Only the start of the message is compared, as the rest is the socket's own error text.
TEST_F(NetworkPrinterAdapterTest, ConnectionDroppedDuringTheWriteFailsTheSendAndDisconnects) {
    printer.setMode(LoopbackPrinter::Mode::dropOnData);
    ASSERT_TRUE(await(adapter.connect(configFor(printer))));
    EXPECT_TRUE(sendFailure(adapter, bigJob()).startsWith(QStringLiteral("Network write failed: ")));
    EXPECT_FALSE(adapter.isConnected());
}

// Connect succeeds because the printer drops the connection only after accepting it. The adapter
// must then notice the loss with no send under way, which takes a turn of the event loop, hence
// the wait.
TEST_F(NetworkPrinterAdapterTest, ErrorOnAnIdleConnectionDisconnects) {
    testing_support::LogCapture log;
    printer.setMode(LoopbackPrinter::Mode::dropOnAccept);
    ASSERT_TRUE(await(adapter.connect(configFor(printer))));
    ASSERT_TRUE(waitUntil([&] { return !adapter.isConnected(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("[Net] Socket error:")));
    EXPECT_EQ(sendFailure(adapter, "x"), QStringLiteral("Network printer not connected"));
}

TEST_F(NetworkPrinterAdapterTest, ConnectedAdapterFollowsAChangeOfPrinter) {
    LoopbackPrinter other;
    ASSERT_TRUE(await(adapter.connect(configFor(printer))));
    // A check with another address must not be satisfied by the open connection: the first printer
    // is left with an empty connection and the job goes to the second.
    ASSERT_TRUE(await(adapter.checkConnectivity(configFor(other))));
    await(adapter.sendBytes("to the other printer"));
    ASSERT_TRUE(waitUntil([&] { return other.closedCount() == 1 && printer.closedCount() == 1; }));
    EXPECT_EQ(other.connections(), QList<QByteArray>{"to the other printer"});
    EXPECT_EQ(printer.connections(), QList<QByteArray>{QByteArray()});
}

// What the fake Bluetooth library saw; outlives the link, which the adapter owns.
struct BleLog {
    QList<QList<BlePrinterRecord>> batches; // delivered to the scan's listener
    bool failStart = false;
    bool failStop = false;
    bool connectAnswer = true;
    // While set, printData throws this text and records no write.
    std::optional<QString> writeError;
    QList<BlePrinterRecord> connects;
    QList<BlePrinterRecord> disconnects;
    // Holds the size of a write and not its content, which is all the tests compare.
    struct Write {
        QString address;
        int size = 0;
        bool longData = false;
    };
    QList<Write> writes;
    // Whether the listener set last was a real one; a scan that has cleaned up leaves it false.
    bool subscribed = false;
};

// Keeps no state of its own. The flags are read at each call, so a test can connect first and make
// the link fail afterwards.
class FakeBleLink final : public BluetoothLeLink {
public:
    explicit FakeBleLink(std::shared_ptr<BleLog> log) : log_(std::move(log)) {}
    void startScan(BlePrinterConnectionType) override {
        if (log_->failStart) throw std::runtime_error("adapter off");
    }
    void stopScan() override {
        if (log_->failStop) throw std::runtime_error("already stopped");
    }
    // Hands over the batches during the call itself, so a scan lasting 0 ms still receives them.
    // An empty listener means unsubscribing and gets nothing.
    void setDiscoveryListener(DiscoveryListener listener) override {
        log_->subscribed = static_cast<bool>(listener);
        if (listener)
            for (const auto &batch : log_->batches) listener(batch);
    }
    // Records the attempt whatever the answer will be, so refused connects are counted too.
    QCoro::Task<bool> connect(BlePrinterRecord printer) override {
        log_->connects.append(printer);
        co_return log_->connectAnswer;
    }
    QCoro::Task<> disconnect(BlePrinterRecord printer) override {
        log_->disconnects.append(printer);
        co_return;
    }
    QCoro::Task<> printData(BlePrinterRecord printer, QList<int> bytes, bool longData) override {
        if (log_->writeError) throw std::runtime_error(log_->writeError->toStdString());
        log_->writes.append({printer.address, int(bytes.size()), longData});
        co_return;
    }

private:
    std::shared_ptr<BleLog> log_;
};

// Keeps an absent id or name apart from an empty one, since the adapter treats the two differently
// for the name.
PrinterConfig bleConfig(std::optional<QString> id, std::optional<QString> name = std::nullopt) {
    PrinterConfig config;
    config.connectionType = PrinterConnectionType::bluetooth;
    config.bluetoothDeviceId = std::move(id);
    config.bluetoothDeviceName = std::move(name);
    return config;
}

class BluetoothPrinterAdapterTest : public ::testing::Test {
protected:
    // Must stay above the adapter, whose initializer passes it on to the fake link.
    std::shared_ptr<BleLog> log = std::make_shared<BleLog>();
    BluetoothPrinterAdapter adapter{std::make_shared<FakeBleLink>(log)};

    // The answer of connect is dropped, so a refusal reported as false also gives the marker; only
    // an exception gives a message.
    QString connectFailure(PrinterConfig config) {
        try {
            await(adapter.connect(std::move(config)));
        } catch (const PrinterAdapterException &e) {
            return e.message;
        }
        return QStringLiteral("<no failure>");
    }
};

// Six records come down to three devices: the one of another type, the repeated address and the
// one without an address are left out. The first sighting wins, so "Again" does not replace the
// fallback name. That name takes the first 8 characters of the address: "AA:BB:CC" from the long
// one, all of "12345678".
TEST_F(BluetoothPrinterAdapterTest, ScanListsEachLePrinterOnceWithAFallbackName) {
    const auto le = BlePrinterConnectionType::bluetoothLe;
    log->batches = {
        {{QStringLiteral("AA:BB:CC:DD:EE:FF"), QString(), le}},
        {{QStringLiteral("classic"), QStringLiteral("Other"), BlePrinterConnectionType::other}},
        {{QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("Again"), le},
         {QString(), QStringLiteral("No address"), le},
         {QStringLiteral("12345678"), QString(), le},
         {QStringLiteral("11:22"), QStringLiteral("Counter printer"), le}},
    };
    const auto devices = await(BluetoothPrinterAdapter::scanDevices(std::make_shared<FakeBleLink>(log), 0ms));
    EXPECT_EQ(devices, (QList<BluetoothPrinterDevice>{
                           {QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("Unknown (AA:BB:CC)"), 0},
                           {QStringLiteral("12345678"), QStringLiteral("Unknown (12345678)"), 0},
                           {QStringLiteral("11:22"), QStringLiteral("Counter printer"), 0},
                       }));
    EXPECT_FALSE(log->subscribed);
}

// A failed stop still returns the device already found, and a failed start returns an empty list.
// The caller gets no exception in either case.
TEST_F(BluetoothPrinterAdapterTest, ScanFailuresOnlyReachTheLog) {
    testing_support::LogCapture capture;
    log->batches = {{{QStringLiteral("AA"), QStringLiteral("P"), BlePrinterConnectionType::bluetoothLe}}};
    log->failStop = true;
    EXPECT_EQ(await(BluetoothPrinterAdapter::scanDevices(std::make_shared<FakeBleLink>(log), 0ms)).size(), 1);
    EXPECT_TRUE(capture.contains(QStringLiteral("[BT] stopScan ignored: already stopped")));

    log->failStart = true;
    EXPECT_TRUE(await(BluetoothPrinterAdapter::scanDevices(std::make_shared<FakeBleLink>(log), 0ms)).isEmpty());
    EXPECT_TRUE(capture.contains(QStringLiteral("[BT] Scan error: adapter off")));
    EXPECT_TRUE(capture.contains(QStringLiteral("[BT] Scan complete — found 0 devices")));
}

// An absent and an empty id are refused alike, before the link is called. The two checks turn the
// same problem into false.
TEST_F(BluetoothPrinterAdapterTest, MissingDeviceIdThrowsFromConnectOnly) {
    EXPECT_EQ(connectFailure(bleConfig(std::nullopt)), QStringLiteral("No Bluetooth device ID in printer config"));
    EXPECT_EQ(connectFailure(bleConfig(QString())), QStringLiteral("No Bluetooth device ID in printer config"));
    EXPECT_FALSE(await(adapter.checkReadiness(bleConfig(std::nullopt))));
    EXPECT_FALSE(await(adapter.checkConnectivity(bleConfig(std::nullopt))));
    EXPECT_TRUE(log->connects.isEmpty());
}

TEST_F(BluetoothPrinterAdapterTest, ConnectNamesTheRecordAndStaysConnected) {
    ASSERT_TRUE(await(adapter.connect(bleConfig(QStringLiteral("dev-1")))));
    EXPECT_TRUE(await(adapter.connect(bleConfig(QStringLiteral("dev-1")))));
    ASSERT_EQ(log->connects.size(), 1);
    EXPECT_EQ(log->connects[0].name, QStringLiteral("dev-1")); // no name: the id stands in
    await(adapter.sendBytes(QByteArray(10, 'a')));
    EXPECT_TRUE(adapter.isConnected());

    // A second adapter on the same log, for a name that is present but empty: only an absent name
    // is replaced by the id.
    BluetoothPrinterAdapter named(std::make_shared<FakeBleLink>(log));
    ASSERT_TRUE(await(named.connect(bleConfig(QStringLiteral("dev-2"), QString()))));
    EXPECT_EQ(log->connects.last().name, QString()); // an empty name stays empty
}

TEST_F(BluetoothPrinterAdapterTest, RefusedConnectLeavesTheAdapterDisconnected) {
    log->connectAnswer = false;
    EXPECT_FALSE(await(adapter.connect(bleConfig(QStringLiteral("dev-1")))));
    EXPECT_FALSE(adapter.isConnected());
    EXPECT_EQ(sendFailure(adapter), QStringLiteral("Bluetooth printer not connected"));
}

// Covers both sides of the limit: 512 bytes still go as ordinary data, 513 as long data. Both
// writes use the one connection.
TEST_F(BluetoothPrinterAdapterTest, LongDataFlagStartsAbove512Bytes) {
    ASSERT_TRUE(await(adapter.connect(bleConfig(QStringLiteral("dev-1")))));
    await(adapter.sendBytes(QByteArray(512, 'a')));
    await(adapter.sendBytes(QByteArray(513, 'a')));
    ASSERT_EQ(log->writes.size(), 2);
    EXPECT_FALSE(log->writes[0].longData);
    EXPECT_TRUE(log->writes[1].longData);
    EXPECT_EQ(log->writes[1].size, 513);
}

TEST_F(BluetoothPrinterAdapterTest, FailedWriteDisconnects) {
    ASSERT_TRUE(await(adapter.connect(bleConfig(QStringLiteral("dev-1")))));
    // Set after the connect, so it is the write that fails; the link's own text ends up behind the
    // adapter's prefix.
    log->writeError = QStringLiteral("link lost");
    EXPECT_EQ(sendFailure(adapter), QStringLiteral("Bluetooth write failed: link lost"));
    EXPECT_FALSE(adapter.isConnected());
}

// The check drops the old device and connects the new one, so the write that follows reaches dev-2
// without another connect.
TEST_F(BluetoothPrinterAdapterTest, ConnectedAdapterFollowsAChangeOfDevice) {
    ASSERT_TRUE(await(adapter.connect(bleConfig(QStringLiteral("dev-1")))));
    ASSERT_TRUE(await(adapter.checkConnectivity(bleConfig(QStringLiteral("dev-2")))));
    await(adapter.sendBytes("x"));
    ASSERT_EQ(log->disconnects.size(), 1);
    EXPECT_EQ(log->disconnects[0].address, QStringLiteral("dev-1"));
    ASSERT_EQ(log->writes.size(), 1);
    EXPECT_EQ(log->writes[0].address, QStringLiteral("dev-2"));
}

} // namespace
} // namespace pos
