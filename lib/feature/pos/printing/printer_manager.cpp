#include "feature/pos/printing/printer_manager.h"

#include "feature/pos/printing/epl2_driver.h"
#include "feature/pos/printing/esc_pos_driver.h"
#include "feature/pos/printing/network_printer_adapter.h"
#include "feature/pos/printing/print_enum_names.h"
#include "feature/pos/printing/printer_adapter_exception.h"
#include "feature/pos/printing/tspl_driver.h"
#include "feature/pos/printing/usb_printer_adapter.h"
#include "feature/pos/printing/zpl_driver.h"

#include <QDebug>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace pos {

namespace {

QString textOf(const std::exception &e) {
    if (const auto *adapter = dynamic_cast<const PrinterAdapterException *>(&e)) return adapter->message;
    return QString::fromUtf8(e.what());
}

} // namespace

PrinterManager::Parts PrinterManager::standardParts(std::shared_ptr<BluetoothLeLink> bluetoothLink) {
    Parts parts;
    parts.bluetoothLink = bluetoothLink ? std::move(bluetoothLink) : std::make_shared<UnavailableBluetoothLeLink>();
    parts.adapters[PrinterConnectionType::network] = std::make_shared<NetworkPrinterAdapter>();
    parts.adapters[PrinterConnectionType::bluetooth] = std::make_shared<BluetoothPrinterAdapter>(parts.bluetoothLink);
    parts.adapters[PrinterConnectionType::usb] = std::make_shared<UsbPrinterAdapter>();
    parts.drivers[PrinterLanguage::escPos] = std::make_shared<EscPosDriver>();
    parts.drivers[PrinterLanguage::zpl] = std::make_shared<ZplDriver>();
    parts.drivers[PrinterLanguage::epl] = std::make_shared<EplDriver>();
    parts.drivers[PrinterLanguage::tsc] = std::make_shared<TscDriver>();
    return parts;
}

PrinterManager::PrinterManager(Parts parts)
    : adapters_(std::move(parts.adapters)), drivers_(std::move(parts.drivers)),
      bluetoothLink_(parts.bluetoothLink ? std::move(parts.bluetoothLink)
                                         : std::make_shared<UnavailableBluetoothLeLink>()),
      pause_(std::move(parts.pause)) {}

std::shared_ptr<PrinterConnectionAdapter> PrinterManager::adapterFor(const PrinterConfig &config) const {
    auto it = adapters_.find(config.connectionType);
    return it == adapters_.end() ? nullptr : it->second;
}

std::shared_ptr<PrinterLanguageDriver> PrinterManager::driverFor(const PrinterConfig &config) const {
    auto it = drivers_.find(config.printerLanguage);
    return it == drivers_.end() ? nullptr : it->second;
}

QCoro::Task<> PrinterManager::wait(std::chrono::milliseconds pause) {
    if (pause_) {
        auto waiting = pause_(pause);
        co_await std::move(waiting);
    } else {
        co_await QCoro::sleepFor(pause);
    }
}

QCoro::Task<PrintResult> PrinterManager::buildAndSend(PrinterConfig config, QString failurePrefix, Build build) {
    QByteArray bytes;
    std::optional<QString> failure;
    try {
        auto driver = driverFor(config);
        if (!driver)
            throw std::runtime_error(
                (QStringLiteral("Unsupported printer language: ") + enumName(config.printerLanguage)).toStdString());
        auto building = build(*driver);
        bytes = co_await std::move(building);
    } catch (const std::exception &e) {
        failure = textOf(e);
    }
    if (failure) {
        qWarning().noquote() << "[Manager]" << failurePrefix + *failure;
        co_return PrintResult{.success = false, .errorMessage = failurePrefix + *failure, .attempts = 0};
    }
    auto sending = executeSendWithRetry(std::move(config), std::move(bytes));
    co_return co_await std::move(sending);
}

QCoro::Task<PrintResult> PrinterManager::printReceipt(ReceiptData data, PrinterConfig config,
                                                      std::optional<ReceiptTemplateEntity> receiptTemplate) {
    Build build = [data = std::move(data), config, receiptTemplate = std::move(receiptTemplate)](
                      PrinterLanguageDriver &driver) { return driver.buildReceiptBytes(data, config, receiptTemplate); };
    auto running = buildAndSend(std::move(config), QStringLiteral("Failed to build receipt: "), std::move(build));
    co_return co_await std::move(running);
}

QCoro::Task<PrintResult> PrinterManager::printLabel(ProductLabelConfig label, PrinterConfig config) {
    Build build = [label = std::move(label), config](PrinterLanguageDriver &driver) {
        return driver.buildLabelBytes(label, config, 1);
    };
    auto running = buildAndSend(std::move(config), QStringLiteral("Failed to build label: "), std::move(build));
    co_return co_await std::move(running);
}

QCoro::Task<PrintResult> PrinterManager::printTestPage(PrinterConfig config) {
    Build build = [config](PrinterLanguageDriver &driver) { return driver.buildTestPageBytes(config); };
    auto running = buildAndSend(std::move(config), QStringLiteral("Failed to build test page: "), std::move(build));
    co_return co_await std::move(running);
}

QCoro::Task<PrintResult> PrinterManager::openCashDrawer(PrinterConfig config) {
    if (config.printerLanguage != PrinterLanguage::escPos)
        co_return PrintResult{.success = false,
                              .errorMessage = QStringLiteral("Cash drawer is only supported for ESC/POS printers"),
                              .attempts = 0};
    auto sending = executeSendWithRetry(std::move(config), EscPosDriver::cmdOpenCashDrawer());
    co_return co_await std::move(sending);
}

QCoro::Task<PrintResult> PrinterManager::executeSendWithRetry(PrinterConfig config, QByteArray bytes) {
    const int attempts = std::max(1, config.maxRetries);
    const auto pause = std::chrono::milliseconds(std::max(0, config.retryDelayMs));
    const QString via = enumName(config.connectionType);
    auto adapter = adapterFor(config);
    QString lastError;
    unreached_.reset();
    for (int k = 1; k <= attempts; ++k) {
        const bool last = k == attempts;
        bool failed = false;
        bool stopped = false;
        try {
            if (!adapter) throw std::runtime_error(("No adapter for " + via).toStdString());
            auto checking = adapter->checkReadiness(config);
            const bool ready = co_await std::move(checking);
            if (!ready) {
                unreached_ = config;
                qInfo().noquote() << "[Manager] Attempt" << k << "of" << attempts << ": printer not ready on" << via;
                if (last)
                    co_return PrintResult{.success = false,
                                          .errorMessage = QStringLiteral("Printer is offline or not ready on ") + via,
                                          .attempts = k};
                failed = true;
            } else {
                // Always with this job's configuration: an adapter left open by an earlier check or
                // job may lead to another printer. The same printer answers at once.
                auto connecting = adapter->connect(config);
                const bool connected = co_await std::move(connecting);
                if (!connected) {
                    unreached_ = config;
                    qInfo().noquote() << "[Manager] Attempt" << k << "of" << attempts << ": cannot connect via" << via;
                    if (last)
                        co_return PrintResult{.success = false,
                                              .errorMessage = QStringLiteral("Cannot connect via ") + via,
                                              .attempts = k};
                    failed = true;
                } else {
                    unreached_.reset();
                    auto sending = adapter->sendBytes(bytes);
                    co_await std::move(sending);
                    qInfo().noquote() << "[Manager] Sent" << bytes.size() << "bytes via" << via << "on attempt" << k;
                    co_return PrintResult{.success = true, .errorMessage = std::nullopt, .attempts = k};
                }
            }
        } catch (const std::exception &e) {
            lastError = textOf(e);
            qWarning().noquote() << "[Manager] Attempt" << k << "of" << attempts << "failed:" << lastError;
            failed = true;
            const auto *adapterError = dynamic_cast<const PrinterAdapterException *>(&e);
            stopped = adapterError && adapterError->mayStillPrint;
        }
        // The job may still come out of the printer: sending it again could print it twice.
        if (stopped) {
            qWarning().noquote() << "[Manager] Not retrying: the job may still print";
            co_return PrintResult{.success = false, .errorMessage = lastError, .attempts = k};
        }
        if (failed && !last) {
            auto waiting = wait(pause);
            co_await std::move(waiting);
        }
    }
    co_return PrintResult{.success = false, .errorMessage = lastError, .attempts = attempts};
}

QCoro::Task<bool> PrinterManager::checkConnectivity(PrinterConfig config) {
    auto adapter = adapterFor(config);
    if (!adapter) co_return false;
    auto checking = adapter->checkConnectivity(std::move(config));
    co_return co_await std::move(checking);
}

bool PrinterManager::isConnectedFor(const PrinterConfig &config) const {
    auto adapter = adapterFor(config);
    return adapter && adapter->isConnected();
}

QCoro::Task<QList<BluetoothPrinterDevice>> PrinterManager::scanBluetoothDevices() {
    auto scanning = BluetoothPrinterAdapter::scanDevices(bluetoothLink_);
    co_return co_await std::move(scanning);
}

} // namespace pos
