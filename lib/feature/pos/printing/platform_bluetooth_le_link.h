#pragma once

#include "core/platform/bluetooth_le.h"
#include "feature/pos/printing/bluetooth_printer_adapter.h"

#include <memory>

namespace pos {

// The Bluetooth adapter's library: the platform's Bluetooth LE plug-in.
class PlatformBluetoothLeLink final : public BluetoothLeLink {
public:
    explicit PlatformBluetoothLeLink(std::shared_ptr<BluetoothLe> bluetooth);

    void startScan(BlePrinterConnectionType type) override;
    void stopScan() override;
    void setDiscoveryListener(DiscoveryListener listener) override;
    QCoro::Task<bool> connect(BlePrinterRecord printer) override;
    QCoro::Task<> disconnect(BlePrinterRecord printer) override;
    QCoro::Task<> printData(BlePrinterRecord printer, QList<int> bytes, bool longData) override;

private:
    std::shared_ptr<BluetoothLe> bluetooth_;
};

} // namespace pos
