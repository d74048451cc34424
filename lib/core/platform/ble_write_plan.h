#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How print data reaches a Bluetooth LE printer: which characteristic takes it, and in which pieces.
// Pure logic, so it is tested without a radio; the Qt Bluetooth layer in host/ applies it.

enum class BleWriteMode { withResponse, withoutResponse };

struct BleCharacteristicInfo {
    QString serviceUuid;
    QString uuid;
    bool canWrite = false;                // acknowledged writes
    bool canWriteWithoutResponse = false; // unacknowledged writes
};

struct BleWriteTarget {
    QString serviceUuid; // normalised, see normalizedBleUuid
    QString characteristicUuid;
    BleWriteMode mode = BleWriteMode::withResponse;

    bool operator==(const BleWriteTarget &) const = default;
};

// Lower-case 128-bit text without braces; 16- and 32-bit short forms are expanded onto the
// Bluetooth base UUID. Empty for text that is no UUID.
QString normalizedBleUuid(const QString &uuid);

// The device's services in the order to look for a print characteristic: known printer services
// first, then the others as the device listed them. Standard services of the Bluetooth SIG
// (0x1800-0x18FF: generic access, device information, battery, ...) are left out, since a writable
// characteristic there (the device name, say) is no place for print data. Normalised UUIDs.
QStringList bleServiceSearchOrder(const QStringList &serviceUuids);

// The characteristic that takes print data: from the first service in search order that has a
// writable one; there the service's known data characteristic, else the first writable one listed.
// Acknowledged writes where the characteristic offers them, so a lost piece is noticed.
std::optional<BleWriteTarget> chooseBleWriteTarget(const QList<BleCharacteristicInfo> &characteristics);

// Payload of one write: the ATT MTU less its 3-byte header; 20 bytes while the MTU is unknown
// (below the 23-byte minimum); never above the 512-byte limit of an attribute value.
int blePayloadSize(int mtu);

// The writes that carry `bytes`, in order. Without longData the stream goes as one write when the
// link can take it as one: up to 512 bytes acknowledged (the stack sends a long write), up to one
// payload unacknowledged. Anything else is split into payload-sized pieces.
QList<QByteArray> planBleWrites(const QByteArray &bytes, bool longData, BleWriteMode mode, int mtu);
