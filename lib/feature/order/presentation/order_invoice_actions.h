#pragma once

#include "feature/order/data/services/order_invoice_pdf_service.h"
#include "feature/order/domain/entities/sale_order_entity.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class FileDialogs;
class ModalSheet;
class PrintDialog;
class QWidget;

namespace order {

class OrderRepository;

// What printing and saving an invoice use; the screens take the locator's. Without a repository
// the actions only say that orders are not available.
struct InvoiceActionServices {
    std::shared_ptr<OrderRepository> repository;
    InvoiceSender sender;
    std::shared_ptr<PrintDialog> printDialog;  // none: the window's plug-in
    std::shared_ptr<FileDialogs> fileDialogs;  // none: the window's plug-in

    static InvoiceActionServices fromLocator();
};

// Printing or saving one order's invoice from a screen: asks before printing, fetches the
// order's lines when they are missing, marks a reported print on the server and tells the user
// the outcome. Messages show only while `context` is still there.
class OrderInvoiceActions {
public:
    OrderInvoiceActions() = delete;

    static QCoro::Task<> printInvoice(QWidget *context, SaleOrderEntity order, std::function<void()> onPrinted = {},
                                      InvoiceActionServices services = InvoiceActionServices::fromLocator());
    static QCoro::Task<> savePdf(QWidget *context, SaleOrderEntity order,
                                 InvoiceActionServices services = InvoiceActionServices::fromLocator());

    // The confirmation before printing (reprint wording once printed); for tests to find it.
    static ModalSheet *showConfirmPrint(QWidget *context, const SaleOrderEntity &order);

private:
    static QCoro::Task<> run(QWidget *context, SaleOrderEntity order, bool save, std::function<void()> onPrinted,
                             InvoiceActionServices services);
    static QCoro::Task<bool> confirmPrint(QWidget *context, SaleOrderEntity order);
};

} // namespace order
