/*
 * Carries printer work between the screens and the thermal printer service: a print request emits
 * a busy state, awaits the service and emits the outcome. Printing, sharing, test pages and
 * connection checks share the status field and take tickets from jobs_, so only the newest of them
 * publishes its answer. Device discovery uses the separate isScanning flag and no ticket, and the
 * cash drawer touches no state. Saving goes through the service first, whose configuration is then
 * copied into the state.
 */
#include "feature/pos/presentation/printer_settings/printer_cubit.h"

#include "core/errors/error_message.h"
#include "core/utils/money_formatter.h"

#include <QDebug>

#include <algorithm>

namespace pos {

// The service must not be null, since its configuration is read here. The lambda sees the
// parameter, not the member of the same name; the base class is initialised before the members, so
// the pointer is moved away only afterwards.
PrinterCubit::PrinterCubit(std::shared_ptr<ThermalPrinterService> service)
    : Cubit([&] {
          PrinterState initial;
          initial.config = service->config();
          return initial;
      }()),
      service(std::move(service)) {}

// Number, id, time and payment method come from the completed sale, but lines, totals, customer
// and coupon come from the cart, so the caller must pass the cart as it was sold, before clearing
// it.
std::optional<ReceiptData> PrinterCubit::receiptFromPayment(const CartState &cart, std::optional<QString> cashierName,
                                                            const CurrencySettingsEntity &currency,
                                                            const PaymentState &payment) {
    if (!payment.completedSale) return std::nullopt;
    const PosSaleEntity &sale = *payment.completedSale;
    ReceiptData receipt;
    receipt.receiptNumber = sale.receiptNumber;
    receipt.saleId = sale.saleId;
    receipt.createdAt = sale.createdAt;
    receipt.paymentMethod = sale.paymentMethod;
    for (const auto &line : cart.items) {
        ReceiptLineItem item;
        // A variant is joined without a space: "Latte" with the variant "Large" becomes
        // "Latte(Large)".
        item.name = line.variantName ? line.name + QLatin1Char('(') + *line.variantName + QLatin1Char(')') : line.name;
        item.qty = line.qty;
        item.unitPrice = line.unitPrice;
        item.lineTotal = line.lineTotal;
        // A line without a discount leaves the field unset instead of holding 0.
        if (line.discountPct > 0) item.itemDiscountPct = line.discountPct;
        receipt.items.append(item);
    }
    receipt.subtotal = cart.subtotal;
    receipt.discountTotal = cart.discountAmount;
    receipt.taxTotal = cart.taxAmount;
    receipt.total = cart.total;
    // Cash fields follow the sale's own method: a method switched on the payment screen after
    // the sale was made must not print cash that was never taken.
    if (sale.paymentMethod == PosPaymentMethod::cash) {
        receipt.cashReceived = payment.cashReceived;
        // Receiving 10.00 for a total of 7.25 gives 2.75 in change; 5.00 for the same total is
        // held at 0 rather than going negative. With nothing received, changeGiven stays unset.
        if (payment.cashReceived > 0)
            receipt.changeGiven = MoneyFormatter::roundToCents(std::max(0.0, payment.cashReceived - cart.total));
    }
    if (cart.customer) receipt.customerName = cart.customer->name;
    receipt.cashierName = std::move(cashierName);
    receipt.couponCode = cart.couponCode;
    if (cart.loyaltyPointsUsed > 0) receipt.loyaltyPointsUsed = cart.loyaltyPointsUsed;
    if (sale.coinsEarned >= 1) receipt.coinsEarned = sale.coinsEarned;
    receipt.khrTotal = currency.khrTotalForUsd(cart.total);
    return receipt;
}

QString PrinterCubit::connectionErrorMessage(const PrinterConfig &config) {
    switch (config.connectionType) {
    case PrinterConnectionType::network:
        return QStringLiteral("Cannot reach printer at ") + config.ipAddress + QLatin1Char(':') + QString::number(config.port);
    case PrinterConnectionType::usb:
        return QStringLiteral("Cannot open USB printer (device: ") +
               (config.usbDevicePath ? *config.usbDevicePath : QStringLiteral("not set")) + QLatin1Char(')');
    case PrinterConnectionType::bluetooth: {
        // The device name is preferred, then the device id. An empty string counts as missing, so
        // the quotes in the message never enclose nothing.
        QString name = QStringLiteral("unknown");
        if (config.bluetoothDeviceName && !config.bluetoothDeviceName->isEmpty()) name = *config.bluetoothDeviceName;
        else if (config.bluetoothDeviceId && !config.bluetoothDeviceId->isEmpty()) name = *config.bluetoothDeviceId;
        return QStringLiteral("Cannot connect to Bluetooth printer \"") + name + QLatin1Char('"');
    }
    }
    return QString();
}

QCoro::Task<> PrinterCubit::initialize() {
    // Held in the coroutine frame so that the cubit outlives the await even if its last outside
    // owner lets go meanwhile.
    auto self = keepAlive();
    auto loading = service->loadConfig();
    co_await std::move(loading);
    // The state is copied after the await, not before it, so that changes emitted by other
    // requests in the meantime are not overwritten with old values.
    auto next = state();
    next.config = service->config();
    emit(next);
}

// Last step of both save paths. isConnected is cleared because the earlier answer may concern
// another printer than the one now configured.
void PrinterCubit::publishSavedConfig() {
    emit(with(state(), [this](auto &s) {
        s.config = service->config();
        s.isConnected = false;
    }));
}

QCoro::Task<> PrinterCubit::updateConfig(PrinterConfig config) {
    auto self = keepAlive();
    service->updateConfig(config);
    // saveConfig takes no argument and relies on the configuration handed to the service just
    // before. If it throws, the exception leaves through the await and nothing is published.
    auto saving = service->saveConfig();
    co_await std::move(saving);
    publishSavedConfig();
}

QCoro::Task<> PrinterCubit::saveConnection(PrinterConfig config) {
    auto self = keepAlive();
    auto saving = service->saveConnection(std::move(config));
    co_await std::move(saving);
    publishSavedConfig();
}

QCoro::Task<> PrinterCubit::printFromPayment(CartState cart, std::optional<QString> cashierName,
                                             CurrencySettingsEntity currency, PaymentState payment) {
    auto self = keepAlive();
    auto receipt = receiptFromPayment(cart, std::move(cashierName), currency, payment);
    // Without a completed sale this ends before a ticket is taken, so the status and any running
    // job stay as they are.
    if (!receipt) co_return;
    auto printing = print(std::move(*receipt), std::nullopt);
    co_await std::move(printing);
}

QCoro::Task<> PrinterCubit::print(ReceiptData data, std::optional<ReceiptOutputMode> mode) {
    auto self = keepAlive();
    // Makes older tickets stale. If job A is waiting when job B starts, A is not cancelled; only
    // its answer is dropped.
    const auto ticket = jobs_.next();
    auto starting = state();
    starting.status = PrinterJobStatus::printing;
    starting.errorMessage.reset();
    emit(starting);
    auto printing = service->printReceipt(std::move(data), mode);
    const PrintResult result = co_await std::move(printing);
    if (replaced(ticket)) co_return;
    // A failed job can still end with isConnected true, when the service reports that the
    // connection stands.
    auto next = state();
    next.status = result.success ? PrinterJobStatus::success : PrinterJobStatus::error;
    next.lastResult = result;
    next.errorMessage = result.success ? std::nullopt : result.errorMessage;
    // A document says nothing about the printer's reachability.
    if (mode != ReceiptOutputMode::pdf) next.isConnected = result.success || service->isConnected();
    emit(next);
}

QCoro::Task<> PrinterCubit::printReceipt(ReceiptData data) {
    auto printing = print(std::move(data), std::nullopt);
    co_await std::move(printing);
}

QCoro::Task<> PrinterCubit::printReceiptWithMode(ReceiptData data, ReceiptOutputMode mode) {
    auto printing = print(std::move(data), mode);
    co_await std::move(printing);
}

// Shares ticket and status with printing but leaves isConnected alone. A failure ends in idle, not
// error, with the message set.
QCoro::Task<PrintResult> PrinterCubit::shareReceiptPdf(ReceiptData data) {
    auto self = keepAlive();
    const auto ticket = jobs_.next();
    auto starting = state();
    starting.status = PrinterJobStatus::printing;
    starting.errorMessage.reset();
    emit(starting);
    auto sharing = service->shareReceiptPdf(std::move(data));
    const PrintResult result = co_await std::move(sharing);
    // The caller still gets the result of its own request; only the state is left to the newer
    // one.
    if (replaced(ticket)) co_return result;
    auto next = state();
    next.status = result.success ? PrinterJobStatus::success : PrinterJobStatus::idle;
    next.errorMessage = result.success ? std::nullopt : result.errorMessage;
    next.lastResult = result;
    emit(next);
    co_return result;
}

// A failure here does not disturb the job shown in status: the caller learns of it from the
// result, and the log keeps the attempts and the message.
QCoro::Task<PrintResult> PrinterCubit::openCashDrawer() {
    auto self = keepAlive();
    auto opening = service->openCashDrawer();
    const PrintResult result = co_await std::move(opening);
    if (!result.success)
        qWarning().noquote() << "[PrinterCubit] Cash drawer failed after" << result.attempts
                             << "attempts:" << result.errorMessage.value_or(QString());
    co_return result;
}

// Unlike a receipt, a test page sets isConnected from its own success alone.
void PrinterCubit::publishTestPage(const PrintResult &result) {
    auto next = state();
    next.status = result.success ? PrinterJobStatus::success : PrinterJobStatus::error;
    next.isConnected = result.success;
    next.lastResult = result;
    next.errorMessage = result.errorMessage;
    emit(next);
}

QCoro::Task<> PrinterCubit::printTestPage(PrinterConfig config) {
    auto self = keepAlive();
    const auto ticket = jobs_.next();
    auto starting = state();
    starting.status = PrinterJobStatus::printing;
    starting.errorMessage.reset();
    emit(starting);
    auto printing = service->printTestPage(std::move(config));
    const PrintResult result = co_await std::move(printing);
    if (replaced(ticket)) co_return;
    publishTestPage(result);
}

// Runs a connectivity check and then a test page under one ticket. The status goes from connecting
// to printing and then to success or error; an unreachable printer goes straight from connecting
// to error and prints nothing.
QCoro::Task<> PrinterCubit::checkConnectionFor(PrinterConfig config) {
    auto self = keepAlive();
    const auto ticket = jobs_.next();
    auto connecting = state();
    connecting.status = PrinterJobStatus::connecting;
    emit(connecting);
    // Not moved, because the failure message and the test page below still need the configuration.
    auto checking = service->checkConnectivityFor(config);
    const bool reachable = co_await std::move(checking);
    if (replaced(ticket)) co_return;
    if (!reachable) {
        auto next = state();
        next.status = PrinterJobStatus::error;
        next.isConnected = false;
        next.errorMessage = connectionErrorMessage(config);
        emit(next);
        co_return;
    }
    auto printingState = state();
    printingState.status = PrinterJobStatus::printing;
    printingState.isConnected = true;
    printingState.errorMessage.reset();
    emit(printingState);
    auto printing = service->printTestPage(std::move(config));
    const PrintResult result = co_await std::move(printing);
    if (replaced(ticket)) co_return;
    publishTestPage(result);
}

QCoro::Task<> PrinterCubit::checkConnection() {
    auto checking = reachability(std::nullopt);
    co_await std::move(checking);
}

QCoro::Task<> PrinterCubit::checkReachable(PrinterConfig config) {
    auto checking = reachability(std::move(config));
    co_await std::move(checking);
}

// Without a configuration: the printer the next job goes to, which is the one the answer should be about.
QCoro::Task<> PrinterCubit::reachability(std::optional<PrinterConfig> config) {
    auto self = keepAlive();
    const auto ticket = jobs_.next();
    auto connecting = state();
    connecting.status = PrinterJobStatus::connecting;
    emit(connecting);
    if (!config) {
        auto resolving = service->nextJobConnection();
        config = co_await std::move(resolving);
    }
    const PrinterConfig checked = *config;
    auto checking = service->checkConnectivityFor(checked);
    const bool reachable = co_await std::move(checking);
    if (replaced(ticket)) co_return;
    auto next = state();
    // An unreachable printer ends in idle with a message, whereas checkConnectionFor ends in
    // error.
    next.status = PrinterJobStatus::idle;
    next.isConnected = reachable;
    // The optional type is spelled out because nullopt and a plain QString have no common type for
    // the conditional.
    next.errorMessage = reachable ? std::nullopt : std::optional<QString>(connectionErrorMessage(checked));
    emit(next);
}

// Takes no ticket, so a discovery neither replaces a running print job nor is replaced by one.
QCoro::Task<> PrinterCubit::listUsbPrinters() {
    auto self = keepAlive();
    auto scanning = state();
    scanning.isScanning = true;
    scanning.errorMessage.reset();
    emit(scanning);
    std::optional<QList<UsbPrinterDevice>> devices;
    std::optional<QString> failure;
    // A std::exception becomes a message, and isScanning is cleared afterwards either way. A
    // failed listing keeps the earlier devices, while a successful empty one replaces them.
    try {
        auto listing = service->listUsbPrinters();
        devices = co_await std::move(listing);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    auto next = state();
    next.isScanning = false;
    if (devices) next.usbDevices = std::move(*devices);
    else next.errorMessage = failure;
    emit(next);
}

// Follows the same steps as listUsbPrinters and shares its isScanning flag, so whichever discovery
// ends first clears the mark.
QCoro::Task<> PrinterCubit::scanBluetoothPrinters() {
    auto self = keepAlive();
    auto scanning = state();
    scanning.isScanning = true;
    scanning.errorMessage.reset();
    emit(scanning);
    std::optional<QList<BluetoothPrinterDevice>> devices;
    std::optional<QString> failure;
    try {
        auto scan = service->scanBluetoothPrinters();
        devices = co_await std::move(scan);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    auto next = state();
    next.isScanning = false;
    if (devices) next.bluetoothDevices = std::move(*devices);
    else next.errorMessage = failure;
    emit(next);
}

// lastResult and isConnected stay. No ticket is taken, so a job still running publishes its
// outcome afterwards.
void PrinterCubit::resetStatus() {
    auto next = state();
    next.status = PrinterJobStatus::idle;
    next.errorMessage.reset();
    emit(next);
}

} // namespace pos
