#include "qt_bluetooth_le.h"

#include "feature/pos/printing/bluetooth_printer_adapter.h"
#include "feature/pos/printing/platform_bluetooth_le_link.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using testing_support::await;

namespace {

using namespace std::chrono_literals;

QString failureOf(QCoro::Task<> task) {
    try {
        await(std::move(task), 5s);
    } catch (const BluetoothLeError &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

// Build machines have no radio; there every operation must fail at once with a reason.
TEST(QtBluetoothLeTest, WithoutAnAdapterEverythingFailsAtOnceWithAReason) {
    if (QtBluetoothLe::hasAdapter()) GTEST_SKIP() << "this machine has a Bluetooth adapter";
    auto bluetooth = std::make_shared<QtBluetoothLe>();
    EXPECT_FALSE(await(bluetooth->isAdapterOn(), 5s));
    try {
        bluetooth->startScan();
        ADD_FAILURE() << "the scan should not start";
    } catch (const BluetoothLeError &e) {
        EXPECT_STREQ(e.what(), "No Bluetooth adapter found");
    }
    bluetooth->stopScan();
    EXPECT_EQ(failureOf(bluetooth->connect(QStringLiteral("AA:BB:CC:DD:EE:FF"))), QStringLiteral("No Bluetooth adapter found"));
    EXPECT_EQ(failureOf(bluetooth->write(QStringLiteral("AA:BB:CC:DD:EE:FF"), "x", false)),
              QStringLiteral("Not connected to AA:BB:CC:DD:EE:FF"));
    await(bluetooth->disconnect(QStringLiteral("AA:BB:CC:DD:EE:FF")), 5s);

    // Through the printer adapter: an empty scan without the ten-second wait, and no connection.
    testing_support::LogCapture log;
    auto link = std::make_shared<pos::PlatformBluetoothLeLink>(bluetooth);
    EXPECT_TRUE(await(pos::BluetoothPrinterAdapter::scanDevices(link), 5s).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("[BT] Scan error: No Bluetooth adapter found")));
    pos::BluetoothPrinterAdapter adapter(link);
    pos::PrinterConfig config;
    config.bluetoothDeviceId = QStringLiteral("AA:BB:CC:DD:EE:FF");
    EXPECT_FALSE(await(adapter.checkConnectivity(config), 5s));
    EXPECT_FALSE(adapter.isConnected());
}

} // namespace
