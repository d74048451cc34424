#pragma once

#include "core/platform/bluetooth_le.h"

#include <QBluetoothDeviceInfo>
#include <QList>
#include <QObject>

#include <chrono>
#include <map>
#include <memory>

class QBluetoothDeviceDiscoveryAgent;

// Bluetooth LE printers over Qt Bluetooth (BlueZ on Linux), on the UI thread. Without an adapter
// every operation fails at once with "No Bluetooth adapter found". Owned by a shared_ptr: its
// operations keep it alive while they wait.
class QtBluetoothLe final : public BluetoothLe, public std::enable_shared_from_this<QtBluetoothLe> {
public:
    struct Options {
        std::chrono::milliseconds connectTimeout;
        std::chrono::milliseconds discoveryTimeout;   // the services, then each service's details
        std::chrono::milliseconds writeTimeout;       // one acknowledged write
        std::chrono::milliseconds unacknowledgedPause; // after each unacknowledged write
    };
    static Options defaultOptions();

    QtBluetoothLe();
    explicit QtBluetoothLe(Options options);
    ~QtBluetoothLe() override;

    // Whether Qt finds a local Bluetooth adapter.
    static bool hasAdapter();

    QCoro::Task<bool> isAdapterOn() override;
    void startScan() override;
    void stopScan() override;
    void setDiscoveryListener(DiscoveryListener listener) override;
    QCoro::Task<> connect(QString deviceId) override;
    QCoro::Task<> disconnect(QString deviceId) override;
    QCoro::Task<> write(QString deviceId, QByteArray bytes, bool longData) override;

private:
    struct Connection;

    static QString idOf(const QBluetoothDeviceInfo &device);
    void onDeviceFound(const QBluetoothDeviceInfo &device);
    void notifyListener();
    QBluetoothDeviceInfo deviceInfoFor(const QString &deviceId) const;
    void drop(const QString &deviceId);
    // Registers a new connection record and starts connecting.
    std::shared_ptr<Connection> startConnection(const QString &deviceId, const QBluetoothDeviceInfo &device);
    // A short discovery until the device shows; false when it does not.
    QCoro::Task<bool> rediscover(QString deviceId);

    Options options_;
    QObject context_; // receiver of the discovery signals
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> agent_;
    QList<QBluetoothDeviceInfo> found_; // this scan's devices in the order found
    QList<QBluetoothDeviceInfo> known_; // every device seen, so a connect can use what the scan learnt
    DiscoveryListener listener_;
    std::map<QString, std::shared_ptr<Connection>> connections_;
};
