#pragma once

#include "feature/pos/printing/printer_connection_adapter.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pos {

// A printer found by a Bluetooth scan.
struct BluetoothPrinterDevice {
    QString address; // what a profile stores as bluetoothDeviceId
    QString name;
    int rssi = 0;    // the scan does not measure it

    bool operator==(const BluetoothPrinterDevice &) const = default;
};

enum class BlePrinterConnectionType { bluetoothLe, other };

// The Bluetooth LE library's record of one printer.
struct BlePrinterRecord {
    QString address;
    QString name;
    BlePrinterConnectionType connectionType = BlePrinterConnectionType::bluetoothLe;

    bool operator==(const BlePrinterRecord &) const = default;
};

// The operations the Bluetooth adapter needs of a Bluetooth LE printing library. Failures are
// thrown as std::exception.
class BluetoothLeLink {
public:
    using DiscoveryListener = std::function<void(const QList<BlePrinterRecord> &)>;

    virtual ~BluetoothLeLink() = default;
    virtual void startScan(BlePrinterConnectionType type) = 0;
    virtual void stopScan() = 0;
    // Receives every list of discovered printers; an empty function ends the subscription.
    virtual void setDiscoveryListener(DiscoveryListener listener) = 0;
    virtual QCoro::Task<bool> connect(BlePrinterRecord printer) = 0;
    virtual QCoro::Task<> disconnect(BlePrinterRecord printer) = 0;
    // With longData the library splits the stream into writes that fit the link.
    virtual QCoro::Task<> printData(BlePrinterRecord printer, QList<int> bytes, bool longData) = 0;
};

// Stands in where no Bluetooth LE library is built in: every operation fails.
class UnavailableBluetoothLeLink final : public BluetoothLeLink {
public:
    void startScan(BlePrinterConnectionType) override;
    void stopScan() override {}
    void setDiscoveryListener(DiscoveryListener) override {}
    QCoro::Task<bool> connect(BlePrinterRecord) override;
    QCoro::Task<> disconnect(BlePrinterRecord) override;
    QCoro::Task<> printData(BlePrinterRecord, QList<int>, bool) override;
};

// Bluetooth LE printing. A connection stays open for later jobs until a send or connect fails or
// the configuration names another device.
class BluetoothPrinterAdapter final : public PrinterConnectionAdapter {
public:
    explicit BluetoothPrinterAdapter(std::shared_ptr<BluetoothLeLink> link);

    // Scans for the given time (10 s in use) and gives the printers in the order found; never throws.
    static QCoro::Task<QList<BluetoothPrinterDevice>> scanDevices(
        std::shared_ptr<BluetoothLeLink> link, std::chrono::milliseconds duration = std::chrono::seconds(10));

    QCoro::Task<bool> connect(PrinterConfig config) override;
    bool isConnected() const override { return connected_ && printer_.has_value(); }
    QCoro::Task<> sendBytes(QByteArray bytes) override;
    QCoro::Task<bool> checkReadiness(PrinterConfig config) override;
    QCoro::Task<bool> checkConnectivity(PrinterConfig config) override;

private:
    static void safeStopScan(BluetoothLeLink &link);
    void forget();

    std::shared_ptr<BluetoothLeLink> link_;
    std::optional<BlePrinterRecord> printer_;
    bool connected_ = false;
};

} // namespace pos
