#include "feature/pos/printing/printer_config.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_config.h"


namespace pos {

namespace {

std::optional<QString> &addressOverride() {
    static std::optional<QString> address;
    return address;
}

std::optional<QString> text(const Json &object, const char *key) { return json::optString(object, key); }
std::optional<int> integer(const Json &object, const char *key) {
    const auto value = json::optInteger(object, key);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}
std::optional<bool> flag(const Json &object, const char *key) { return json::optBool(object, key); }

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

PrinterConfig PrinterConfig::fromJson(const Json &json) {
    if (!json.is_object()) throw JsonReadError(QStringLiteral("printer configuration: expected an object"));
    PrinterConfig c;
    keepOr(c.name, text(json, "name"));
    keepOr(c.profile, enumFromJson<PrinterProfile>(json, "profile"));
    keepOr(c.paperWidth, enumFromJson<PaperWidth>(json, "paperWidth"));
    keepOr(c.connectionType, enumFromJson<PrinterConnectionType>(json, "connectionType"));
    keepOr(c.printerLanguage, enumFromJson<PrinterLanguage>(json, "printerLanguage"));
    keepOr(c.labelDpi, integer(json, "labelDpi"));
    keepOr(c.ipAddress, text(json, "ipAddress"));
    keepOr(c.port, integer(json, "port"));
    c.bluetoothDeviceId = text(json, "bluetoothDeviceId");
    c.bluetoothDeviceName = text(json, "bluetoothDeviceName");
    c.bluetoothServiceUuid = text(json, "bluetoothServiceUuid");
    c.bluetoothCharacteristicUuid = text(json, "bluetoothCharacteristicUuid");
    c.usbDevicePath = text(json, "usbDevicePath");
    keepOr(c.fallbackCharset, text(json, "fallbackCharset"));
    keepOr(c.autoPrintOnPayment, flag(json, "autoPrintOnPayment"));
    keepOr(c.invertLabelBitmap, flag(json, "invertLabelBitmap"));
    keepOr(c.maxRetries, integer(json, "maxRetries"));
    keepOr(c.retryDelayMs, integer(json, "retryDelayMs"));
    keepOr(c.receiptOutputMode, enumFromJson<ReceiptOutputMode>(json, "receiptOutputMode"));
    return c;
}

Json PrinterConfig::toJson() const {
    Json j = Json::object();
    j["name"] = json::str(name);
    j["profile"] = json::str(enumName(profile));
    j["paperWidth"] = json::str(enumName(paperWidth));
    j["connectionType"] = json::str(enumName(connectionType));
    j["printerLanguage"] = json::str(enumName(printerLanguage));
    j["labelDpi"] = labelDpi;
    j["ipAddress"] = json::str(ipAddress);
    j["port"] = port;
    const auto optional = [&j](const char *key, const std::optional<QString> &value) {
        if (value) j[key] = json::str(*value);
    };
    optional("bluetoothDeviceId", bluetoothDeviceId);
    optional("bluetoothDeviceName", bluetoothDeviceName);
    optional("bluetoothServiceUuid", bluetoothServiceUuid);
    optional("bluetoothCharacteristicUuid", bluetoothCharacteristicUuid);
    optional("usbDevicePath", usbDevicePath);
    j["fallbackCharset"] = json::str(fallbackCharset);
    j["autoPrintOnPayment"] = autoPrintOnPayment;
    j["invertLabelBitmap"] = invertLabelBitmap;
    j["maxRetries"] = maxRetries;
    j["retryDelayMs"] = retryDelayMs;
    j["receiptOutputMode"] = json::str(enumName(receiptOutputMode));
    return j;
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
