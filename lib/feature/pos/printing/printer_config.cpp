#include "feature/pos/printing/printer_config.h"

#include "core/utils/app_config.h"

namespace pos {

namespace {

std::optional<QString> &addressOverride() {
    static std::optional<QString> address;
    return address;
}

template <class T>
void keepOr(T &field, const std::optional<T> &given) {
    if (given) field = *given;
}

} // namespace

QString defaultPrinterAddress() {
    if (addressOverride()) return *addressOverride();
    static const QString fromSettings = AppConfig::load().defaultPrinterAddress;
    return fromSettings;
}

void setDefaultPrinterAddress(const QString &address) { addressOverride() = address; }

PrinterConfig PrinterConfig::defaultReceipt() { return PrinterConfig{}; }

PrinterConfig PrinterConfig::defaultLabel() {
    PrinterConfig config;
    config.profile = PrinterProfile::label;
    config.printerLanguage = PrinterLanguage::tsc;
    return config;
}

PrinterConfig PrinterConfig::copyWith(const Changes &x) const {
    PrinterConfig c = *this;
    keepOr(c.name, x.name);
    keepOr(c.profile, x.profile);
    keepOr(c.paperWidth, x.paperWidth);
    keepOr(c.connectionType, x.connectionType);
    keepOr(c.printerLanguage, x.printerLanguage);
    keepOr(c.labelDpi, x.labelDpi);
    keepOr(c.ipAddress, x.ipAddress);
    keepOr(c.port, x.port);
    if (x.bluetoothDeviceId) c.bluetoothDeviceId = *x.bluetoothDeviceId;
    if (x.bluetoothDeviceName) c.bluetoothDeviceName = *x.bluetoothDeviceName;
    if (x.bluetoothServiceUuid) c.bluetoothServiceUuid = x.bluetoothServiceUuid;
    if (x.bluetoothCharacteristicUuid) c.bluetoothCharacteristicUuid = x.bluetoothCharacteristicUuid;
    if (x.usbDevicePath) c.usbDevicePath = *x.usbDevicePath;
    keepOr(c.fallbackCharset, x.fallbackCharset);
    keepOr(c.autoPrintOnPayment, x.autoPrintOnPayment);
    keepOr(c.invertLabelBitmap, x.invertLabelBitmap);
    keepOr(c.maxRetries, x.maxRetries);
    keepOr(c.retryDelayMs, x.retryDelayMs);
    keepOr(c.receiptOutputMode, x.receiptOutputMode);
    return c;
}

} // namespace pos
