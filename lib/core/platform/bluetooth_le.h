#pragma once

#include "core/platform/platform_unavailable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

struct BleDevice {
    QString id;  // address or system identifier, as `write` takes it
    QString name;
    int rssi = 0;
    bool operator==(const BleDevice &) const = default;
};

// Bluetooth LE: discovery and writes to a device's writable characteristic.
class BluetoothLe {
public:
    virtual ~BluetoothLe() = default;
    virtual QCoro::Task<bool> isAdapterOn() = 0;
    virtual QCoro::Task<QList<BleDevice>> scan(std::chrono::milliseconds duration) = 0;
    // Throws when the device cannot be reached or written.
    virtual QCoro::Task<> write(QString deviceId, QByteArray bytes) = 0;
};

class UnavailableBluetoothLe final : public BluetoothLe {
public:
    QCoro::Task<bool> isAdapterOn() override { co_return false; }
    QCoro::Task<QList<BleDevice>> scan(std::chrono::milliseconds) override {
        throw PlatformUnavailable(QStringLiteral("Bluetooth LE"));
        co_return {};
    }
    QCoro::Task<> write(QString, QByteArray) override {
        throw PlatformUnavailable(QStringLiteral("Bluetooth LE"));
        co_return;
    }
};
