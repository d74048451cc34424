#pragma once

#include "feature/pos/printing/bluetooth_printer_adapter.h"
#include "feature/pos/printing/print_result.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/printer_connection_adapter.h"
#include "feature/pos/printing/printer_language_driver.h"
#include "feature/pos/printing/product_label_config.h"

#include <QByteArray>
#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pos {

// Builds a job's bytes with the driver of the printer's language and sends them over the
// adapter of its connection type, with a bounded number of attempts. Never raises to the caller:
// every outcome is a PrintResult.
class PrinterManager {
public:
    using Adapters = std::map<PrinterConnectionType, std::shared_ptr<PrinterConnectionAdapter>>;
    using Drivers = std::map<PrinterLanguage, std::shared_ptr<PrinterLanguageDriver>>;
    // The pause between attempts; replaced in tests so no real time passes.
    using Pause = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    struct Parts {
        Adapters adapters;
        Drivers drivers;
        std::shared_ptr<BluetoothLeLink> bluetoothLink; // what Bluetooth scans go through
        Pause pause;                                    // a real timer when empty
    };

    // The adapters and drivers every printing service uses, over the given Bluetooth link.
    static Parts standardParts(std::shared_ptr<BluetoothLeLink> bluetoothLink);

    explicit PrinterManager(Parts parts);

    QCoro::Task<PrintResult> printReceipt(ReceiptData data, PrinterConfig config,
                                          std::optional<ReceiptTemplateEntity> receiptTemplate);
    QCoro::Task<PrintResult> printLabel(ProductLabelConfig label, PrinterConfig config);
    QCoro::Task<PrintResult> printTestPage(PrinterConfig config);
    QCoro::Task<PrintResult> openCashDrawer(PrinterConfig config);

    QCoro::Task<bool> checkConnectivity(PrinterConfig config);
    bool isConnectedFor(const PrinterConfig &config) const;
    // The printer that the latest attempt of the latest job could not reach or found not ready;
    // none once a job starts or reaches its printer. Read while a job still retries, it says why.
    const std::optional<PrinterConfig> &unreached() const { return unreached_; }
    QCoro::Task<QList<BluetoothPrinterDevice>> scanBluetoothDevices();

private:
    using Build = std::function<QCoro::Task<QByteArray>(PrinterLanguageDriver &)>;

    std::shared_ptr<PrinterConnectionAdapter> adapterFor(const PrinterConfig &config) const;
    std::shared_ptr<PrinterLanguageDriver> driverFor(const PrinterConfig &config) const;
    QCoro::Task<PrintResult> buildAndSend(PrinterConfig config, QString failurePrefix, Build build);
    QCoro::Task<PrintResult> executeSendWithRetry(PrinterConfig config, QByteArray bytes);
    QCoro::Task<> wait(std::chrono::milliseconds pause);

    const Adapters adapters_;
    const Drivers drivers_;
    std::shared_ptr<BluetoothLeLink> bluetoothLink_;
    Pause pause_;
    std::optional<PrinterConfig> unreached_;
};

} // namespace pos
