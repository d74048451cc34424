#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/presentation/selling/cart_state.h"
#include "feature/pos/presentation/selling/payment_state.h"
#include "feature/pos/presentation/printer_settings/printer_state.h"
#include "feature/pos/printing/receipt_data.h"
#include "feature/pos/printing/thermal_printer_service.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pos {

// The state holder screens print through: receipts after a sale and for reprints, receipt
// documents, connection tests, test pages, device discovery and the saved configuration.
// Nothing here raises to the caller except updateConfig.
class PrinterCubit final : public Cubit<PrinterState> {
public:
    explicit PrinterCubit(std::shared_ptr<ThermalPrinterService> service);

    const std::shared_ptr<ThermalPrinterService> service;

    // The receipt of a completed payment; none while the payment has no completed sale.
    static std::optional<ReceiptData> receiptFromPayment(const CartState &cart, std::optional<QString> cashierName,
                                                         const CurrencySettingsEntity &currency,
                                                         const PaymentState &payment);
    static QString connectionErrorMessage(const PrinterConfig &config);

    QCoro::Task<> initialize();
    // Throws when the preference store refuses the configuration.
    QCoro::Task<> updateConfig(PrinterConfig config);
    // As updateConfig, and the default profile of the service's kind takes the connection too
    // (ThermalPrinterService::saveConnection), so what was saved is what the next job dials.
    QCoro::Task<> saveConnection(PrinterConfig config);
    QCoro::Task<> printFromPayment(CartState cart, std::optional<QString> cashierName, CurrencySettingsEntity currency,
                                   PaymentState payment);
    QCoro::Task<> printReceipt(ReceiptData data);
    QCoro::Task<> printReceiptWithMode(ReceiptData data, ReceiptOutputMode mode);
    QCoro::Task<PrintResult> shareReceiptPdf(ReceiptData data);
    QCoro::Task<PrintResult> openCashDrawer();
    QCoro::Task<> printTestPage(PrinterConfig config);
    QCoro::Task<> checkConnectionFor(PrinterConfig config);
    QCoro::Task<> checkConnection();
    // Whether the printer of `config` answers, as checkConnection says it; prints nothing.
    QCoro::Task<> checkReachable(PrinterConfig config);
    QCoro::Task<> listUsbPrinters();
    QCoro::Task<> scanBluetoothPrinters();
    void resetStatus();

private:
    QCoro::Task<> print(ReceiptData data, std::optional<ReceiptOutputMode> mode);
    void publishTestPage(const PrintResult &result);
    void publishSavedConfig();
    QCoro::Task<> reachability(std::optional<PrinterConfig> config);
    bool replaced(RequestGeneration::Ticket ticket) const { return isClosed() || !jobs_.isCurrent(ticket); }

    // Every request that shows its progress in `status`: an answer to one that a newer request
    // replaced is dropped, so it cannot end the newer one's printing mark.
    RequestGeneration jobs_;
};

} // namespace pos
