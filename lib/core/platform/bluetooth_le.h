#pragma once

#include "core/platform/platform_unavailable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

struct BleDevice {
    QString id;  // address or system identifier, as `connect` and `write` take it
    QString name;
    int rssi = 0;
    bool operator==(const BleDevice &) const = default;
};

// A Bluetooth LE operation that failed; the text says why ("No Bluetooth adapter found", ...).
class BluetoothLeError : public std::runtime_error {
public:
    explicit BluetoothLeError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Bluetooth LE printers: discovery, connection and writes to the printer's data characteristic.
// One discovery at a time; connections are kept per device until `disconnect` or a failed write.
class BluetoothLe {
public:
    using DiscoveryListener = std::function<void(const QList<BleDevice> &)>;

    virtual ~BluetoothLe() = default;
    virtual QCoro::Task<bool> isAdapterOn() = 0;
    // Starts discovering LE devices; throws when discovery cannot start (no adapter, powered off).
    virtual void startScan() = 0;
    virtual void stopScan() = 0;
    // Receives every device found since `startScan`, each time the list grows or a name arrives;
    // an empty function ends the subscription.
    virtual void setDiscoveryListener(DiscoveryListener listener) = 0;
    // Connects and finds the characteristic that takes print data; true at once when already
    // connected. Throws BluetoothLeError saying why it failed.
    virtual QCoro::Task<> connect(QString deviceId) = 0;
    virtual QCoro::Task<> disconnect(QString deviceId) = 0;
    // Writes the stream to a connected device, split into writes that fit the link when longData
    // is set (and whenever one write could not carry it). Throws BluetoothLeError; a failed write
    // also ends the connection.
    virtual QCoro::Task<> write(QString deviceId, QByteArray bytes, bool longData) = 0;
};

class UnavailableBluetoothLe final : public BluetoothLe {
public:
    QCoro::Task<bool> isAdapterOn() override { co_return false; }
    void startScan() override { throw PlatformUnavailable(QStringLiteral("platform_unavailable.bluetooth_le")); }
    void stopScan() override {}
    void setDiscoveryListener(DiscoveryListener) override {}
    QCoro::Task<> connect(QString) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.bluetooth_le"));
        co_return;
    }
    QCoro::Task<> disconnect(QString) override { co_return; }
    QCoro::Task<> write(QString, QByteArray, bool) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.bluetooth_le"));
        co_return;
    }
};
