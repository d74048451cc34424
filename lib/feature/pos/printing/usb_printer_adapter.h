#pragma once

#include "feature/pos/printing/printer_connection_adapter.h"
#include "feature/pos/printing/usb_system.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// A USB printer offered by the set-up screens.
struct UsbPrinterDevice {
    QString path; // what a profile stores as usbDevicePath: a device file, or "cups:" and a queue
    QString name;
    QString description;
    int vendorId = 0; // the listing does not read the ids
    int productId = 0;

    bool operator==(const UsbPrinterDevice &other) const {
        return path == other.path && vendorId == other.vendorId && productId == other.productId;
    }
};

// USB printing on Linux: a printer-class or serial character device under /dev is written to
// directly, or a print queue ("cups:" and its name) takes the stream as a raw job through lp.
// Every send ends the connection, so each job connects again.
class UsbPrinterAdapter final : public PrinterConnectionAdapter {
public:
    UsbPrinterAdapter() : UsbPrinterAdapter(UsbSystem{}) {}
    explicit UsbPrinterAdapter(UsbSystem system);

    // Device files first (/dev/usb/lp*, then /dev/ttyUSB* and /dev/ttyACM*), then the print queues
    // attached over USB; never throws.
    static QCoro::Task<QList<UsbPrinterDevice>> listDevices(UsbSystem system = UsbSystem{});

    QCoro::Task<bool> connect(PrinterConfig config) override;
    bool isConnected() const override { return connected_ && (devicePath_ || queueName_); }
    QCoro::Task<> sendBytes(QByteArray bytes) override;
    QCoro::Task<bool> checkReadiness(PrinterConfig config) override;
    QCoro::Task<bool> checkConnectivity(PrinterConfig config) override;

    // The first 16 bytes as upper-case hexadecimal pairs separated by spaces.
    static QString hexDump(const QByteArray &bytes);

private:
    QCoro::Task<> writeToDevice(QByteArray bytes);
    QCoro::Task<> sendViaCups(QByteArray bytes);
    QCoro::Task<bool> checkQueue(QString queue);
    QString connectedPath() const; // the usbDevicePath the open connection was made for
    void forget();

    UsbSystem system_;
    bool connected_ = false;
    std::optional<QString> devicePath_; // as configured
    QString resolvedDevicePath_;        // the character device actually opened
    std::optional<QString> queueName_;
};

} // namespace pos
