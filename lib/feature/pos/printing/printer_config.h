#pragma once

#include "feature/pos/printing/printer_enums.h"

#include <QString>

#include <optional>

namespace pos {

// The printer address used where none is stored: the installation's setting (AppConfig), read once.
QString defaultPrinterAddress();
// Replaces the installation's address for the rest of the process (start-up and tests).
void setDefaultPrinterAddress(const QString &address);

// One printer set-up: stored in every profile, cached by the printing services, read by every
// driver and transport. An immutable value; change it through copyWith.
struct PrinterConfig {
    QString name = QStringLiteral("Default Printer");
    PrinterProfile profile = PrinterProfile::receipt;
    PaperWidth paperWidth = PaperWidth::mm80;
    PrinterConnectionType connectionType = PrinterConnectionType::network;
    PrinterLanguage printerLanguage = PrinterLanguage::escPos;
    int labelDpi = 300;
    QString ipAddress = defaultPrinterAddress();
    int port = 9100;
    std::optional<QString> bluetoothDeviceId;
    std::optional<QString> bluetoothDeviceName;
    std::optional<QString> bluetoothServiceUuid;        // stored and exported only
    std::optional<QString> bluetoothCharacteristicUuid; // stored and exported only
    std::optional<QString> usbDevicePath;               // a device path, or "cups:" and a queue name
    QString fallbackCharset = QStringLiteral("UTF-8");
    bool autoPrintOnPayment = true;
    bool invertLabelBitmap = false;
    int maxRetries = 3;
    int retryDelayMs = 2000;
    ReceiptOutputMode receiptOutputMode = ReceiptOutputMode::thermalCommand;

    // Every field at its default.
    static PrinterConfig defaultReceipt();
    // The default receipt configuration with kind label and language tsc (its name stays "Default Printer").
    static PrinterConfig defaultLabel();

    struct Changes {
        std::optional<QString> name{};
        std::optional<PrinterProfile> profile{};
        std::optional<PaperWidth> paperWidth{};
        std::optional<PrinterConnectionType> connectionType{};
        std::optional<PrinterLanguage> printerLanguage{};
        std::optional<int> labelDpi{};
        std::optional<QString> ipAddress{};
        std::optional<int> port{};
        // Outer none keeps the value; an inner none clears it.
        std::optional<std::optional<QString>> bluetoothDeviceId{};
        std::optional<std::optional<QString>> bluetoothDeviceName{};
        std::optional<QString> bluetoothServiceUuid{};
        std::optional<QString> bluetoothCharacteristicUuid{};
        std::optional<std::optional<QString>> usbDevicePath{};
        std::optional<QString> fallbackCharset{};
        std::optional<bool> autoPrintOnPayment{};
        std::optional<bool> invertLabelBitmap{};
        std::optional<int> maxRetries{};
        std::optional<int> retryDelayMs{};
        std::optional<ReceiptOutputMode> receiptOutputMode{};
    };
    PrinterConfig copyWith(const Changes &changes) const;

    bool operator==(const PrinterConfig &) const = default;
};

} // namespace pos
