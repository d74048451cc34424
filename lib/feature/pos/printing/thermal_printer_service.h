#pragma once

#include "feature/pos/printing/print_result.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/printer_manager.h"
#include "feature/pos/printing/printer_profile_repository.h"
#include "feature/pos/printing/product_label_config.h"
#include "feature/pos/printing/receipt_data.h"
#include "feature/pos/printing/receipt_template_entity.h"
#include "feature/pos/printing/usb_printer_adapter.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Preferences;

namespace pos {

// The printing facade for one kind of printer (receipts or labels): decides which configuration
// a job uses, chooses printer commands or a receipt document, and hands command jobs to its own
// PrinterManager. Print, share, drawer, test-page and label requests never raise.
class ThermalPrinterService {
public:
    // The receipt-document road; the PDF service unless a test replaces it.
    struct DocumentCalls {
        using Call = std::function<QCoro::Task<PrintResult>(PrinterConfig, ReceiptData,
                                                            std::optional<ReceiptTemplateEntity>)>;
        Call previewAndPrint;
        Call share;
    };

    ThermalPrinterService(std::shared_ptr<PrinterProfileRepository> repository, std::shared_ptr<Preferences> preferences,
                          PrinterProfile kind = PrinterProfile::receipt,
                          std::shared_ptr<PrinterManager> manager = nullptr, DocumentCalls documents = {});

    PrinterProfile kind() const { return kind_; }
    const PrinterConfig &config() const { return config_; }
    const std::shared_ptr<PrinterProfileRepository> &repository() const { return repository_; }

    QCoro::Task<> loadConfig();
    // Throws when the preference store refuses the write.
    QCoro::Task<> saveConfig();
    void updateConfig(const PrinterConfig &config);
    // Makes config the printer this service dials: the current configuration, its preference
    // entry, and the connection of the default profile of its kind while that profile has one
    // (which the next job and the next load read before the preference). Throws when a store
    // refuses it.
    QCoro::Task<> saveConnection(PrinterConfig config);
    bool isConnected() const;
    // The printer this service's latest job could not reach (PrinterManager::unreached).
    std::optional<PrinterConfig> unreached() const { return manager_->unreached(); }

    QCoro::Task<PrintResult> printReceipt(ReceiptData data, std::optional<ReceiptOutputMode> mode = std::nullopt);
    QCoro::Task<PrintResult> shareReceiptPdf(ReceiptData data);
    QCoro::Task<PrintResult> openCashDrawer();
    QCoro::Task<PrintResult> printTestPage(PrinterConfig config);
    QCoro::Task<PrintResult> printProductLabel(ProductLabelConfig label);
    // The connection the next job of this service uses: the default profile's when it has one
    // configured, else the current configuration.
    QCoro::Task<PrinterConfig> nextJobConnection();
    // Checks the printer of nextJobConnection.
    QCoro::Task<bool> checkConnectivity();
    QCoro::Task<bool> checkConnectivityFor(PrinterConfig config);
    QCoro::Task<QList<BluetoothPrinterDevice>> scanBluetoothPrinters();
    QCoro::Task<QList<UsbPrinterDevice>> listUsbPrinters();

    // The preference key of a kind's configuration ("printer_config_v1_receipt").
    static QString preferenceKey(PrinterProfile kind);
    static bool isConnectionConfigured(const PrinterConfig &config);
    static bool shouldRetryAsQr(const ProductLabelConfig &label, const PrintResult &first);

private:
    PrinterConfig normalizeConfig(PrinterConfig config) const;
    QCoro::Task<std::pair<PrinterConfig, std::optional<ReceiptTemplateEntity>>> resolveReceiptContext();
    QCoro::Task<PrinterConfig> resolveConnectionConfig();
    void storeCurrent();

    std::shared_ptr<PrinterProfileRepository> repository_;
    std::shared_ptr<Preferences> preferences_;
    PrinterProfile kind_;
    std::shared_ptr<PrinterManager> manager_;
    DocumentCalls documents_;
    PrinterConfig config_;
};

} // namespace pos
