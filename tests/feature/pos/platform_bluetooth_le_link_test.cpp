/*
 * Drives Bluetooth LE printing from BluetoothPrinterAdapter through PlatformBluetoothLeLink down
 * to a fake BluetoothLe. The fake and the test share one BleRadio: the test puts printers, scan
 * lists or a failure into it, acts through the adapter or the link, then reads back the recorded
 * writes. The write target and the split come from chooseBleWriteTarget and planBleWrites, so the
 * expected piece sizes are those of the shared write plan. A connect has to come before a write,
 * because it stores the target that the write looks up.
 */
#include "core/platform/ble_write_plan.h"
#include "feature/pos/printing/bluetooth_printer_adapter.h"
#include "feature/pos/printing/platform_bluetooth_le_link.h"
#include "feature/pos/printing/printer_adapter_exception.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <map>

using testing_support::await;

namespace pos {
namespace {

using namespace std::chrono_literals;

// Puts eight hex digits in front of the fixed tail of the Bluetooth base UUID: "0000abf1" gives
// 0000abf1-0000-1000-8000-00805f9b34fb.
QString base(const char *shortForm) {
    return QString::fromLatin1(shortForm) + QStringLiteral("-0000-1000-8000-00805f9b34fb");
}

// A printer as the radio sees it: its characteristics and the MTU of its link.
struct FakeBlePrinter {
    QList<BleCharacteristicInfo> gatt;
    // Handed to planBleWrites as it stands; -1 is an MTU nobody reported.
    int mtu = -1;
};

// What the fake platform saw; shared so it outlives the adapter that owns the link.
struct BleRadio {
    bool adapter = true;
    std::map<QString, FakeBlePrinter> printers;
    QList<QList<BleDevice>> discoveries; // the growing device lists of one scan
    bool scanning = false;
    // Device id to the target chosen at connect. An entry here is what write() takes as being
    // connected.
    std::map<QString, BleWriteTarget> links;
    int connectCalls = 0;
    // While set, a write fails with this text and drops its link; it stays in force until the test
    // resets it.
    std::optional<QString> writeFailure;
    // One successful write(): the piece sizes in sending order and the pieces joined again, so
    // split and content can be checked apart.
    struct Write {
        QString characteristic;
        QList<int> pieces;
        QByteArray bytes;
    };
    QList<Write> writes;
};

// Connects and splits like the real platform, through the same write plan.
class FakeBluetoothLe final : public BluetoothLe {
public:
    explicit FakeBluetoothLe(std::shared_ptr<BleRadio> radio) : radio_(std::move(radio)) {}

    QCoro::Task<bool> isAdapterOn() override { co_return radio_->adapter; }
    void startScan() override {
        if (!radio_->adapter) throw BluetoothLeError(QStringLiteral("No Bluetooth adapter found"));
        radio_->scanning = true;
    }
    void stopScan() override { radio_->scanning = false; }
    // Replays the prepared lists inside this very call, and only while scanning, so startScan has
    // to come first. An empty listener receives nothing.
    void setDiscoveryListener(DiscoveryListener listener) override {
        if (listener && radio_->scanning)
            for (const auto &devices : radio_->discoveries) listener(devices);
    }
    QCoro::Task<> connect(QString deviceId) override {
        // Counted before the checks, so failed attempts count too. A link is stored only once the
        // adapter, the id and the characteristic have passed.
        ++radio_->connectCalls;
        if (!radio_->adapter) throw BluetoothLeError(QStringLiteral("No Bluetooth adapter found"));
        auto printer = radio_->printers.find(deviceId);
        if (printer == radio_->printers.end()) throw BluetoothLeError(QStringLiteral("Connecting to %1 timed out").arg(deviceId));
        const auto target = chooseBleWriteTarget(printer->second.gatt);
        if (!target) throw BluetoothLeError(QStringLiteral("%1 has no characteristic that takes print data").arg(deviceId));
        radio_->links[deviceId] = *target;
        co_return;
    }
    QCoro::Task<> disconnect(QString deviceId) override {
        radio_->links.erase(deviceId);
        co_return;
    }
    QCoro::Task<> write(QString deviceId, QByteArray bytes, bool longData) override {
        auto link = radio_->links.find(deviceId);
        if (link == radio_->links.end()) throw BluetoothLeError(QStringLiteral("Not connected to ") + deviceId);
        if (radio_->writeFailure) {
            // The link goes before the throw, so the next write is refused until a new connect.
            radio_->links.erase(link);
            throw BluetoothLeError(*radio_->writeFailure);
        }
        BleRadio::Write write{link->second.characteristicUuid, {}, {}};
        for (const QByteArray &piece : planBleWrites(bytes, longData, link->second.mode, radio_->printers[deviceId].mtu)) {
            write.pieces.append(int(piece.size()));
            write.bytes += piece;
        }
        radio_->writes.append(write);
        co_return;
    }

private:
    std::shared_ptr<BleRadio> radio_;
};

PrinterConfig bleConfig(QString id) {
    PrinterConfig config;
    config.connectionType = PrinterConnectionType::bluetooth;
    config.bluetoothDeviceId = std::move(id);
    return config;
}

// The bytes count 0 to 255 over and over, so a lost or swapped piece shows when the joined content
// is compared.
QByteArray stream(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(i % 256);
    return bytes;
}

const QString kPrinter = QStringLiteral("AA:BB:CC:DD:EE:FF");

class PlatformBluetoothLeLinkTest : public ::testing::Test {
protected:
    // Declared first because the link's initialiser uses it and the adapter in turn uses the link;
    // members are built in this order.
    std::shared_ptr<BleRadio> radio = std::make_shared<BleRadio>();
    std::shared_ptr<PlatformBluetoothLeLink> link =
        std::make_shared<PlatformBluetoothLeLink>(std::make_shared<FakeBluetoothLe>(radio));
    BluetoothPrinterAdapter adapter{link};

    // A typical thermal printer: a vendor service listed first, then the printer service whose
    // data characteristic takes acknowledged and unacknowledged writes.
    void addPrinter(int mtu = -1) {
        // The two flags are acknowledged and unacknowledged writes. The first entry is writable
        // too, so simply taking the first match would end at abf1 and not at the expected 2af1.
        radio->printers[kPrinter] = {{{base("0000abf0"), base("0000abf1"), true, false},
                                      {base("000018f0"), base("00002af0"), false, false},
                                      {base("000018f0"), base("00002af1"), true, true}},
                                     mtu};
    }
};

// 512 bytes still go as one piece; one byte more sets the long-data flag and the split begins: 25
// × 20 + 13 = 513.
TEST_F(PlatformBluetoothLeLinkTest, LongDataFlagAbove512BytesReachesTheChunking) {
    addPrinter();
    ASSERT_TRUE(await(adapter.connect(bleConfig(kPrinter))));
    await(adapter.sendBytes(stream(512)));
    await(adapter.sendBytes(stream(513)));

    ASSERT_EQ(radio->writes.size(), 2);
    EXPECT_EQ(radio->writes[0].pieces, QList<int>{512}); // one acknowledged long write
    QList<int> pieces(25, 20);                             // MTU unknown: 20-byte writes
    pieces.append(13);
    EXPECT_EQ(radio->writes[1].pieces, pieces);
    EXPECT_EQ(radio->writes[0].bytes, stream(512));
    EXPECT_EQ(radio->writes[1].bytes, stream(513));
    for (const auto &write : radio->writes) EXPECT_EQ(write.characteristic, base("00002af1"));
}

// An MTU of 185 less the 3-byte ATT write header leaves 182 bytes a piece: 182 + 182 + 148 = 512.
TEST_F(PlatformBluetoothLeLinkTest, UnacknowledgedCharacteristicGetsPiecesThatFitEvenWithoutLongData) {
    radio->printers[kPrinter] = {{{QStringLiteral("49535343-fe7d-4ae5-8fa9-9fafd205e455"),
                                   QStringLiteral("49535343-8841-43f4-a8d4-ecbe34729bb3"), false, true}},
                                 185};
    ASSERT_TRUE(await(adapter.connect(bleConfig(kPrinter))));
    await(adapter.sendBytes(stream(512)));
    ASSERT_EQ(radio->writes.size(), 1);
    EXPECT_EQ(radio->writes[0].pieces, (QList<int>{182, 182, 148}));
    EXPECT_EQ(radio->writes[0].bytes, stream(512));
}

TEST_F(PlatformBluetoothLeLinkTest, PrinterWithoutADataCharacteristicDoesNotConnect) {
    testing_support::LogCapture log;
    // It is writable, yet must not be chosen: being writable alone does not make a characteristic
    // fit for print data.
    radio->printers[kPrinter] = {{{base("00001800"), base("00002a00"), true, false}}, -1}; // only the device name
    EXPECT_FALSE(await(adapter.connect(bleConfig(kPrinter))));
    EXPECT_FALSE(adapter.isConnected());
    EXPECT_TRUE(log.contains(QStringLiteral("[BT] Connection failed: AA:BB:CC:DD:EE:FF has no characteristic that takes print data")));
}

// The first sighting settles the entry: the nameless printer becomes "Unknown" with the first
// eight characters of its id, and "Named later" does not replace that. The entry without an id is
// dropped.
TEST_F(PlatformBluetoothLeLinkTest, ScanListsEachDeviceOnceAsTheGrowingListsArrive) {
    const QString other = QStringLiteral("11:22:33:44:55:66");
    radio->discoveries = {
        {{kPrinter, QString(), -70}},
        {{kPrinter, QString(), -68}, {other, QStringLiteral("Kitchen printer"), -80}},
        {{kPrinter, QStringLiteral("Named later"), -60}, {other, QStringLiteral("Kitchen printer"), -79}, {QString(), QStringLiteral("No id"), -50}},
    };
    // No scan time is needed, as the fake delivers its lists while the listener is being set.
    const auto devices = await(BluetoothPrinterAdapter::scanDevices(link, 0ms));
    EXPECT_EQ(devices, (QList<BluetoothPrinterDevice>{{kPrinter, QStringLiteral("Unknown (AA:BB:CC)"), 0},
                                                     {other, QStringLiteral("Kitchen printer"), 0}}));
    EXPECT_FALSE(radio->scanning);
}

TEST_F(PlatformBluetoothLeLinkTest, MissingAdapterFailsCleanly) {
    testing_support::LogCapture log;
    radio->adapter = false;
    // The scan asks for 10 s but await gets 5 s, so this passes only if a failed start ends the
    // scan at once.
    EXPECT_TRUE(await(BluetoothPrinterAdapter::scanDevices(link, 10s), 5s).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("[BT] Scan error: No Bluetooth adapter found")));
    EXPECT_FALSE(await(adapter.checkReadiness(bleConfig(kPrinter))));
    EXPECT_TRUE(log.contains(QStringLiteral("[BT] Connection failed: No Bluetooth adapter found")));

    // The stand-in of a build without Bluetooth behaves the same way.
    auto unavailable = std::make_shared<PlatformBluetoothLeLink>(std::make_shared<UnavailableBluetoothLe>());
    EXPECT_TRUE(await(BluetoothPrinterAdapter::scanDevices(unavailable, 10s), 5s).isEmpty());
    BluetoothPrinterAdapter unavailableAdapter(unavailable);
    EXPECT_FALSE(await(unavailableAdapter.connect(bleConfig(kPrinter))));
}

TEST_F(PlatformBluetoothLeLinkTest, FailedWriteCarriesThePlatformReasonAndTheNextJobReconnects) {
    addPrinter(185);
    ASSERT_TRUE(await(adapter.connect(bleConfig(kPrinter))));
    radio->writeFailure = QStringLiteral("Writing to AA:BB:CC:DD:EE:FF timed out");
    try {
        await(adapter.sendBytes(stream(600)));
        ADD_FAILURE() << "the send should fail";
    } catch (const PrinterAdapterException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Bluetooth write failed: Writing to AA:BB:CC:DD:EE:FF timed out"));
    }
    EXPECT_FALSE(adapter.isConnected());

    // Without this the fake would refuse the second job as well.
    radio->writeFailure.reset();
    ASSERT_TRUE(await(adapter.checkReadiness(bleConfig(kPrinter))));
    await(adapter.sendBytes(stream(600)));
    // One connect at the start and one by checkReadiness after the lost link. Only the second job
    // is recorded, since the failed write threw before it was stored: 3 × 182 + 54 = 600.
    EXPECT_EQ(radio->connectCalls, 2);
    ASSERT_EQ(radio->writes.size(), 1);
    EXPECT_EQ(radio->writes[0].pieces, (QList<int>{182, 182, 182, 54}));
}

TEST_F(PlatformBluetoothLeLinkTest, OutOfRangeValuesAreRefusedRatherThanPrinted) {
    addPrinter();
    ASSERT_TRUE(await(link->connect({kPrinter, QString(), BlePrinterConnectionType::bluetoothLe})));
    // 27 fits a byte and 256 does not. The good value in front must not go out either, so the list
    // has to be checked before anything is written.
    EXPECT_THROW(await(link->printData({kPrinter, QString(), BlePrinterConnectionType::bluetoothLe}, {27, 256}, false)),
                 std::out_of_range);
    EXPECT_TRUE(radio->writes.isEmpty());
}

} // namespace
} // namespace pos
