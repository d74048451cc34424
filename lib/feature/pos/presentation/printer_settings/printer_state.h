#pragma once

#include "feature/pos/printing/bluetooth_printer_adapter.h"
#include "feature/pos/printing/print_result.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/usb_printer_adapter.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// What the printing state holder is doing or last did, for the screens that print.
struct PrinterState {
    PrinterJobStatus status = PrinterJobStatus::idle;
    bool isConnected = false; // last known reachability
    PrinterConfig config;
    std::optional<PrintResult> lastResult;
    std::optional<QString> errorMessage;
    QList<BluetoothPrinterDevice> bluetoothDevices;
    QList<UsbPrinterDevice> usbDevices;
    bool isScanning = false;

    bool operator==(const PrinterState &) const = default;
};

} // namespace pos
