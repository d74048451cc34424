#pragma once

#include "core/platform/platform_unavailable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

enum class PrinterTransportKind { usb, bluetooth };

struct DiscoveredPrinter {
    PrinterTransportKind kind = PrinterTransportKind::usb;
    QString name;
    QString address;  // device path or Bluetooth address, as `send` takes it
    bool operator==(const DiscoveredPrinter &) const = default;
};

// Thermal printers attached over USB or Bluetooth: discovery and raw bytes.
class PrinterTransports {
public:
    virtual ~PrinterTransports() = default;
    virtual QCoro::Task<QList<DiscoveredPrinter>> discover(PrinterTransportKind kind,
                                                           std::chrono::milliseconds timeout) = 0;
    // Writes the bytes as they are; throws when the device cannot be reached or written.
    virtual QCoro::Task<> send(PrinterTransportKind kind, QString address, QByteArray bytes) = 0;
};

class UnavailablePrinterTransports final : public PrinterTransports {
public:
    QCoro::Task<QList<DiscoveredPrinter>> discover(PrinterTransportKind, std::chrono::milliseconds) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.usb_bluetooth_printing"));
        co_return {};
    }
    QCoro::Task<> send(PrinterTransportKind, QString, QByteArray) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.usb_bluetooth_printing"));
        co_return;
    }
};
