#include "feature/pos/printing/bluetooth_printer_adapter.h"

#include "core/platform/platform_unavailable.h"
#include "feature/pos/printing/printer_adapter_exception.h"

#include <QDebug>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <exception>

namespace pos {

namespace {

constexpr int kLongDataThreshold = 512;

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PrinterAdapterException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString unavailable() { return QStringLiteral("platform_unavailable.bluetooth_le_printing"); }

} // namespace

void UnavailableBluetoothLeLink::startScan(BlePrinterConnectionType) { throw PlatformUnavailable(unavailable()); }

QCoro::Task<bool> UnavailableBluetoothLeLink::connect(BlePrinterRecord) {
    throw PlatformUnavailable(unavailable());
    co_return false;
}

QCoro::Task<> UnavailableBluetoothLeLink::disconnect(BlePrinterRecord) { co_return; }

QCoro::Task<> UnavailableBluetoothLeLink::printData(BlePrinterRecord, QList<int>, bool) {
    throw PlatformUnavailable(unavailable());
    co_return;
}

BluetoothPrinterAdapter::BluetoothPrinterAdapter(std::shared_ptr<BluetoothLeLink> link) : link_(std::move(link)) {}

void BluetoothPrinterAdapter::safeStopScan(BluetoothLeLink &link) {
    try {
        link.stopScan();
    } catch (...) {
        qInfo().noquote() << "[BT] stopScan ignored:" << errorText(std::current_exception());
    }
}

QCoro::Task<QList<BluetoothPrinterDevice>> BluetoothPrinterAdapter::scanDevices(std::shared_ptr<BluetoothLeLink> link,
                                                                                std::chrono::milliseconds duration) {
    // Shared with the listener, which the link may call until the subscription ends.
    auto devices = std::make_shared<QList<BluetoothPrinterDevice>>();
    auto seen = std::make_shared<QSet<QString>>();
    bool failed = false;
    try {
        link->startScan(BlePrinterConnectionType::bluetoothLe);
        link->setDiscoveryListener([devices, seen](const QList<BlePrinterRecord> &found) {
            for (const BlePrinterRecord &entry : found) {
                if (entry.connectionType != BlePrinterConnectionType::bluetoothLe) continue;
                if (entry.address.isEmpty() || seen->contains(entry.address)) continue;
                seen->insert(entry.address);
                const QString name = entry.name.isEmpty()
                                         ? QStringLiteral("Unknown (") + entry.address.left(8) + QLatin1Char(')')
                                         : entry.name;
                devices->append({entry.address, name, 0});
            }
        });
    } catch (...) {
        qInfo().noquote() << "[BT] Scan error:" << errorText(std::current_exception());
        failed = true;
    }
    if (!failed) {
        co_await QCoro::sleepFor(duration);
        safeStopScan(*link);
    }
    link->setDiscoveryListener({});
    qInfo().noquote() << "[BT] Scan complete — found" << devices->size() << "devices";
    co_return *devices;
}

void BluetoothPrinterAdapter::forget() {
    connected_ = false;
    printer_.reset();
}

QCoro::Task<bool> BluetoothPrinterAdapter::connect(PrinterConfig config) {
    if (isConnected()) {
        if (config.bluetoothDeviceId && printer_->address == *config.bluetoothDeviceId) co_return true;
        // The profile now names another device (or none): leave the old one.
        qInfo().noquote() << "[BT] Printer changed, leaving device" << printer_->address;
        const BlePrinterRecord old = *printer_;
        forget();
        try {
            auto call = link_->disconnect(old);
            co_await std::move(call);
        } catch (...) {
            qInfo().noquote() << "[BT] Disconnect ignored:" << errorText(std::current_exception());
        }
    }
    if (!config.bluetoothDeviceId || config.bluetoothDeviceId->isEmpty())
        throw PrinterAdapterException(QStringLiteral("No Bluetooth device ID in printer config"));
    const QString id = *config.bluetoothDeviceId;
    qInfo().noquote() << "[BT] Connecting to device" << id;
    std::exception_ptr error;
    try {
        printer_ = BlePrinterRecord{id, config.bluetoothDeviceName.value_or(id), BlePrinterConnectionType::bluetoothLe};
        auto call = link_->connect(*printer_);
        const bool ok = co_await std::move(call);
        if (!ok) {
            forget();
            co_return false;
        }
        connected_ = true;
        qInfo().noquote() << "[BT] Connected to" << printer_->name;
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }
    qInfo().noquote() << "[BT] Connection failed:" << errorText(error);
    forget();
    try {
        std::rethrow_exception(error);
    } catch (const PrinterAdapterException &) {
        throw;
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<> BluetoothPrinterAdapter::sendBytes(QByteArray bytes) {
    if (!isConnected()) throw PrinterAdapterException(QStringLiteral("Bluetooth printer not connected"));
    qInfo().noquote() << "[BT] Sending" << bytes.size() << "bytes";
    QList<int> values;
    values.reserve(bytes.size());
    for (char byte : std::as_const(bytes)) values.append(int(static_cast<unsigned char>(byte)));
    std::exception_ptr error;
    try {
        auto call = link_->printData(*printer_, std::move(values), bytes.size() > kLongDataThreshold);
        co_await std::move(call);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    const QString text = errorText(error);
    qInfo().noquote() << "[BT] Failed to send bytes:" << text;
    forget();
    throw PrinterAdapterException(QStringLiteral("Bluetooth write failed: ") + text);
}

QCoro::Task<bool> BluetoothPrinterAdapter::checkReadiness(PrinterConfig config) {
    auto call = checkConnectivity(std::move(config));
    const bool ready = co_await std::move(call);
    qInfo().noquote() << "[BT] Ready:" << ready;
    co_return ready;
}

QCoro::Task<bool> BluetoothPrinterAdapter::checkConnectivity(PrinterConfig config) {
    try {
        auto call = connect(std::move(config));
        co_return co_await std::move(call);
    } catch (...) {
        co_return false;
    }
}

} // namespace pos
