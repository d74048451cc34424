/*
 * Settles which printer configuration a job should use, then passes the job to the printer manager
 * or to the document calls. Receipt, drawer and label jobs first read the default profile from the
 * repository and fall back to config_, the configuration held in memory. config_ starts as the
 * built-in receipt default, so loadConfig has to be awaited before a stored printer takes effect.
 * Changes reach config_ through loadConfig, updateConfig or saveConnection, and storeCurrent
 * writes it to the preferences. Read failures while resolving are logged and the job goes on;
 * write failures reach the caller of the save methods.
 */
#include "feature/pos/printing/thermal_printer_service.h"

#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "feature/pos/printing/print_enum_names.h"
#include "feature/pos/printing/printing_json.h"
#include "feature/pos/printing/receipt_document.h"

#include <QDebug>

#include <nlohmann/json.hpp>

namespace pos {

namespace {

// An entry without a kind suffix. Only a receipt service reads it; loadConfig moves its content
// under the suffixed key and then removes it.
const QString kLegacyReceiptKey = QStringLiteral("printer_config_v1");

// Wraps the two static PDF functions as callables. The constructor uses them to fill whichever
// calls the caller left empty.
ThermalPrinterService::DocumentCalls pdfDocuments() {
    auto print = [](PrinterConfig config, ReceiptData data, std::optional<ReceiptTemplateEntity> receiptTemplate) {
        return PosReceiptPdfService::previewAndPrint(std::move(config), std::move(data), std::move(receiptTemplate));
    };
    auto share = [](PrinterConfig config, ReceiptData data, std::optional<ReceiptTemplateEntity> receiptTemplate) {
        return PosReceiptPdfService::shareReceipt(std::move(config), std::move(data), std::move(receiptTemplate));
    };
    return {.previewAndPrint = print, .share = share};
}

} // namespace

// The repository and the preferences are used without a null check, so both must be given. A null
// manager is replaced by a new one built from the standard parts, which this service then shares
// with nobody.
ThermalPrinterService::ThermalPrinterService(std::shared_ptr<PrinterProfileRepository> repository,
                                             std::shared_ptr<Preferences> preferences, PrinterProfile kind,
                                             std::shared_ptr<PrinterManager> manager, DocumentCalls documents)
    : repository_(std::move(repository)), preferences_(std::move(preferences)), kind_(kind),
      manager_(manager ? std::move(manager)
                       : std::make_shared<PrinterManager>(PrinterManager::standardParts(nullptr))),
      documents_(std::move(documents)) {
    const DocumentCalls fallback = pdfDocuments();
    // Each call is filled on its own, so replacing just one of them leaves the other on the PDF
    // service.
    if (!documents_.previewAndPrint) documents_.previewAndPrint = fallback.previewAndPrint;
    if (!documents_.share) documents_.share = fallback.share;
    // normalizeConfig reads kind_, which the initializer list has already set. This seed keeps
    // config() usable before loadConfig has run.
    config_ = normalizeConfig(PrinterConfig::defaultReceipt());
}

// The enum name is part of the stored key, so renaming it would leave saved configurations
// unreachable under the old key.
QString ThermalPrinterService::preferenceKey(PrinterProfile kind) {
    return QStringLiteral("printer_config_v1_") + enumName(kind);
}

// Whatever is assigned to config_ passes through here first, as do the profile configurations that
// jobs resolve. That keeps the profile field equal to kind_ even when the stored data names
// another kind.
PrinterConfig ThermalPrinterService::normalizeConfig(PrinterConfig config) const {
    config.profile = kind_;
    // Receipts are always ESC/POS, whatever a profile or an imported file says.
    if (kind_ == PrinterProfile::receipt) config.printerLanguage = PrinterLanguage::escPos;
    return config;
}

// Tests only that the field belonging to the chosen connection type is filled. A network printer
// with an IP address but an empty USB path counts as configured; whether the address is valid or
// reachable is not examined.
bool ThermalPrinterService::isConnectionConfigured(const PrinterConfig &config) {
    switch (config.connectionType) {
    case PrinterConnectionType::network: return !config.ipAddress.isEmpty();
    case PrinterConnectionType::usb: return config.usbDevicePath && !config.usbDevicePath->isEmpty();
    case PrinterConnectionType::bluetooth: return config.bluetoothDeviceId && !config.bluetoothDeviceId->isEmpty();
    }
    // Reached only by a value outside the listed cases, which counts as not configured.
    return false;
}

// Turns a refused write into an exception. loadConfig catches it when mirroring a profile, while
// saveConfig and saveConnection let it through.
void ThermalPrinterService::storeCurrent() {
    if (!preferences_->setString(preferenceKey(kind_), QString::fromUtf8(json::dump(toJson(config_)))))
        throw std::runtime_error("the preference store refused the printer configuration");
}

// Tries the default profile, then the preference entry of this kind, then the unsuffixed receipt
// entry. If none of them yields a configuration, config_ stays as it was.
QCoro::Task<> ThermalPrinterService::loadConfig() {
    std::optional<PrinterProfileEntity> profile;
    try {
        auto reading = repository_->getDefaultProfile(kind_);
        profile = co_await std::move(reading);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Printer] Printer profiles unreadable, using the stored configuration:" << e.what();
    }
    if (profile) {
        const PrinterConfig fromProfile = normalizeConfig(profile->config);
        // A profile without a connection is passed over, so the printer stored in the preferences
        // remains in use.
        if (isConnectionConfigured(fromProfile)) {
            config_ = fromProfile;
            try {
                // config_ already holds the profile's configuration here, so a failed mirror costs
                // only the stored copy and does not undo the load.
                storeCurrent();
            } catch (const std::exception &e) {
                qWarning().noquote() << "[Printer] Configuration not mirrored to the preferences:" << e.what();
            }
            co_return;
        }
    }
    try {
        std::optional<QString> text = preferences_->getString(preferenceKey(kind_));
        const bool receipt = kind_ == PrinterProfile::receipt;
        const std::optional<QString> legacy = receipt ? preferences_->getString(kLegacyReceiptKey) : std::nullopt;
        // The suffixed entry wins when both exist. An empty string counts as missing.
        if ((!text || text->isEmpty()) && legacy) text = legacy;
        if (!text || text->isEmpty()) co_return;
        const Json stored = json::parse(text->toUtf8());
        if (!stored.is_object()) throw std::runtime_error("the stored printer configuration is not an object");
        // Parsing and conversion finish before the assignment, so malformed text throws while
        // config_ is still unchanged.
        config_ = normalizeConfig(printerConfigFromJson(stored));
        if (legacy) {
            // Writing comes before removing: if the write throws, the unsuffixed entry survives
            // and the next load can move it again.
            storeCurrent();
            preferences_->remove(kLegacyReceiptKey);
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Printer] Stored printer configuration ignored:" << e.what();
    }
}

// A refusal thrown by storeCurrent is kept in the task and surfaces when the caller awaits it.
QCoro::Task<> ThermalPrinterService::saveConfig() {
    storeCurrent();
    co_return;
}

// Changes memory only; saveConfig must follow for the change to outlast this object.
void ThermalPrinterService::updateConfig(const PrinterConfig &config) { config_ = normalizeConfig(config); }

// The repository is written first, then config_, then the preferences. If reading or saving the
// profile throws, the other two still hold the previous printer.
QCoro::Task<> ThermalPrinterService::saveConnection(PrinterConfig config) {
    const PrinterConfig next = normalizeConfig(std::move(config));
    auto reading = repository_->getDefaultProfile(kind_);
    const std::optional<PrinterProfileEntity> profile = co_await std::move(reading);
    // The same test the resolve methods apply. A profile that fails it is left unwritten, because
    // jobs then take their connection from config_ anyway.
    if (profile && isConnectionConfigured(normalizeConfig(profile->config))) {
        // Only the printer's own fields: the rest of the profile may have changed meanwhile.
        const PrinterConfig dialled = profile->config.copyWith({
            .name = next.name,
            .connectionType = next.connectionType,
            .printerLanguage = next.printerLanguage,
            .ipAddress = next.ipAddress,
            .port = next.port,
            .bluetoothDeviceId = std::optional(next.bluetoothDeviceId),
            .bluetoothDeviceName = std::optional(next.bluetoothDeviceName),
            .usbDevicePath = std::optional(next.usbDevicePath),
        });
        auto saving = repository_->saveProfile(profile->copyWith({.config = dialled}));
        co_await std::move(saving);
    }
    config_ = next;
    storeCurrent();
}

// Asks about config_ without reading the default profile, so it can concern another printer than
// the one nextJobConnection returns.
bool ThermalPrinterService::isConnected() const { return manager_->isConnectedFor(config_); }

// Returns the configuration and the template for a receipt. An unreadable or absent profile gives
// config_ and no template; a profile with a connection gives its own configuration and template;
// one without a connection gives a mixture of both sources.
QCoro::Task<std::pair<PrinterConfig, std::optional<ReceiptTemplateEntity>>>
ThermalPrinterService::resolveReceiptContext() {
    std::optional<PrinterProfileEntity> profile;
    try {
        auto reading = repository_->getDefaultProfile(PrinterProfile::receipt);
        profile = co_await std::move(reading);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Printer] Printer profiles unreadable, printing with the current configuration:"
                             << e.what();
        co_return std::pair{config_, std::optional<ReceiptTemplateEntity>{}};
    }
    if (!profile) co_return std::pair{config_, std::optional<ReceiptTemplateEntity>{}};
    const PrinterConfig fromProfile = normalizeConfig(profile->config);
    if (isConnectionConfigured(fromProfile))
        co_return std::pair{fromProfile, std::optional<ReceiptTemplateEntity>{profile->receiptTemplate}};
    qWarning().noquote() << "[Printer] Receipt profile" << profile->name
                         << "has no printer connection; configure the receipt printer in the connection tab of the "
                            "printer settings";
    // The connection comes from config_, the paper width and output mode from the profile. If
    // config_ dials a network printer and the profile asks for 80 mm paper and PDF output, the job
    // gets that printer's address with 80 mm and PDF.
    PrinterConfig mixed = config_;
    mixed.paperWidth = profile->config.paperWidth;
    mixed.receiptOutputMode = profile->config.receiptOutputMode;
    co_return std::pair{mixed, std::optional<ReceiptTemplateEntity>{profile->receiptTemplate}};
}

// Never fails because of the profile store: a read error is logged and the current configuration
// is returned, just as for a missing or unconnected profile.
QCoro::Task<PrinterConfig> ThermalPrinterService::resolveConnectionConfig() {
    try {
        auto reading = repository_->getDefaultProfile(kind_);
        const auto profile = co_await std::move(reading);
        if (profile) {
            PrinterConfig fromProfile = normalizeConfig(profile->config);
            if (isConnectionConfigured(fromProfile)) co_return fromProfile;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Printer] Printer profiles unreadable, using the current configuration:" << e.what();
    }
    // A copy: the task moves from an lvalue it is handed, which would empty config_.
    co_return PrinterConfig(config_);
}

QCoro::Task<PrintResult> ThermalPrinterService::printReceipt(ReceiptData data, std::optional<ReceiptOutputMode> mode) {
    auto resolving = resolveReceiptContext();
    auto [config, receiptTemplate] = co_await std::move(resolving);
    // A mode passed by the caller beats the configured one, for this job only.
    const ReceiptOutputMode output = mode.value_or(config.receiptOutputMode);
    if (output == ReceiptOutputMode::pdf) {
        auto printing = documents_.previewAndPrint(config, std::move(data), receiptTemplate);
        co_return co_await std::move(printing);
    }
    auto printing = manager_->printReceipt(std::move(data), config, receiptTemplate);
    co_return co_await std::move(printing);
}

// Goes to the document call whatever output mode is configured, with the same configuration and
// template that printReceipt would use.
QCoro::Task<PrintResult> ThermalPrinterService::shareReceiptPdf(ReceiptData data) {
    auto resolving = resolveReceiptContext();
    auto [config, receiptTemplate] = co_await std::move(resolving);
    auto sharing = documents_.share(config, std::move(data), receiptTemplate);
    co_return co_await std::move(sharing);
}

QCoro::Task<PrintResult> ThermalPrinterService::openCashDrawer() {
    auto resolving = resolveConnectionConfig();
    PrinterConfig config = co_await std::move(resolving);
    auto opening = manager_->openCashDrawer(std::move(config));
    co_return co_await std::move(opening);
}

// Uses the configuration exactly as passed, without the profile lookup or normalizeConfig, so
// settings that were never saved can be tried.
QCoro::Task<PrintResult> ThermalPrinterService::printTestPage(PrinterConfig config) {
    auto printing = manager_->printTestPage(std::move(config));
    co_return co_await std::move(printing);
}

// Recognises the failure by its wording: both phrases must occur in the message, in any letter
// case. Rewording that error where it is raised would silently end the retry.
bool ThermalPrinterService::shouldRetryAsQr(const ProductLabelConfig &label, const PrintResult &first) {
    if (!first.errorMessage) return false;
    if (label.barcodeType == BarcodeLabelType::qrCode || !label.showBarcode) return false;
    if (!label.barcodeData || label.barcodeData->isEmpty()) return false;
    // EAN-13 and UPC-A labels are not retried; only Code 128 and Code 39 can be replaced by a QR
    // code.
    if (label.barcodeType != BarcodeLabelType::code128 && label.barcodeType != BarcodeLabelType::code39) return false;
    const QString text = first.errorMessage->toLower();
    return text.contains(QStringLiteral("too small to render")) && text.contains(QStringLiteral("quiet zone"));
}

QCoro::Task<PrintResult> ThermalPrinterService::printProductLabel(ProductLabelConfig label) {
    auto resolving = resolveConnectionConfig();
    const PrinterConfig config = co_await std::move(resolving);
    if (!isConnectionConfigured(config))
        qWarning().noquote() << "[Printer] The label printer has no connection configured; trying anyway";
    // The label is passed as a copy because the retry below still needs it.
    auto first = manager_->printLabel(label, config);
    const PrintResult r1 = co_await std::move(first);
    if (r1.success || !shouldRetryAsQr(label, r1)) co_return r1;
    qInfo().noquote() << "[Printer] Barcode too narrow for the label, printing it as a QR code";
    // Dropping the caption leaves more of the label's height to the QR code.
    auto asQr = label.copyWith({.barcodeType = BarcodeLabelType::qrCode, .showBarcodeText = false});
    auto second = manager_->printLabel(std::move(asQr), config);
    const PrintResult r2 = co_await std::move(second);
    // Attempts of both jobs are added: 3 for the bars and 1 for the QR code are reported as 4.
    if (r2.success) co_return PrintResult{.success = true, .errorMessage = std::nullopt, .attempts = r1.attempts + r2.attempts};
    // A retry that fails without saying why leaves the first attempt's reason.
    co_return r2.errorMessage && !r2.errorMessage->isEmpty() ? r2 : r1;
}

QCoro::Task<PrinterConfig> ThermalPrinterService::nextJobConnection() {
    auto resolving = resolveConnectionConfig();
    co_return co_await std::move(resolving);
}

QCoro::Task<bool> ThermalPrinterService::checkConnectivity() {
    // The printer the next job goes to, which a default profile may name instead of config_.
    auto resolving = resolveConnectionConfig();
    PrinterConfig config = co_await std::move(resolving);
    auto checking = manager_->checkConnectivity(std::move(config));
    co_return co_await std::move(checking);
}

// Checks the given configuration itself, so a printer can be tested before saveConnection makes it
// the current one.
QCoro::Task<bool> ThermalPrinterService::checkConnectivityFor(PrinterConfig config) {
    auto checking = manager_->checkConnectivity(std::move(config));
    co_return co_await std::move(checking);
}

QCoro::Task<QList<BluetoothPrinterDevice>> ThermalPrinterService::scanBluetoothPrinters() {
    auto scanning = manager_->scanBluetoothDevices();
    co_return co_await std::move(scanning);
}

// Asks the USB adapter directly; manager_ and config_ have no part in the list.
QCoro::Task<QList<UsbPrinterDevice>> ThermalPrinterService::listUsbPrinters() {
    auto listing = UsbPrinterAdapter::listDevices();
    co_return co_await std::move(listing);
}

} // namespace pos
