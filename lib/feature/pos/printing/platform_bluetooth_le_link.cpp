#include "feature/pos/printing/platform_bluetooth_le_link.h"

#include <stdexcept>

namespace pos {

PlatformBluetoothLeLink::PlatformBluetoothLeLink(std::shared_ptr<BluetoothLe> bluetooth)
    : bluetooth_(std::move(bluetooth)) {}

void PlatformBluetoothLeLink::startScan(BlePrinterConnectionType type) {
    if (type != BlePrinterConnectionType::bluetoothLe)
        throw BluetoothLeError(QStringLiteral("Only Bluetooth LE printers can be discovered"));
    bluetooth_->startScan();
}

void PlatformBluetoothLeLink::stopScan() { bluetooth_->stopScan(); }

void PlatformBluetoothLeLink::setDiscoveryListener(DiscoveryListener listener) {
    if (!listener) {
        bluetooth_->setDiscoveryListener({});
        return;
    }
    bluetooth_->setDiscoveryListener([listener = std::move(listener)](const QList<BleDevice> &devices) {
        QList<BlePrinterRecord> printers;
        printers.reserve(devices.size());
        for (const BleDevice &device : devices)
            printers.append({device.id, device.name, BlePrinterConnectionType::bluetoothLe});
        listener(printers);
    });
}

QCoro::Task<bool> PlatformBluetoothLeLink::connect(BlePrinterRecord printer) {
    auto call = bluetooth_->connect(printer.address);
    co_await std::move(call);
    co_return true;
}

QCoro::Task<> PlatformBluetoothLeLink::disconnect(BlePrinterRecord printer) {
    auto call = bluetooth_->disconnect(printer.address);
    co_await std::move(call);
}

QCoro::Task<> PlatformBluetoothLeLink::printData(BlePrinterRecord printer, QList<int> bytes, bool longData) {
    QByteArray data;
    data.reserve(bytes.size());
    for (int value : std::as_const(bytes)) {
        // A value outside a byte would print something else than was meant.
        if (value < 0 || value > 255) throw std::out_of_range("print data holds a value outside 0-255");
        data.append(char(static_cast<unsigned char>(value)));
    }
    auto call = bluetooth_->write(printer.address, std::move(data), longData);
    co_await std::move(call);
}

} // namespace pos
