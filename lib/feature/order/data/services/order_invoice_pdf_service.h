#pragma once

#include "core/state/off_window_thread.h"
#include "feature/order/domain/entities/sale_order_entity.h"

#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

struct AppConfig;
class FileDialogs;
class PrintDialog;

namespace order {

// Who the invoices come from: the From block and the documents' producer.
struct InvoiceSender {
    QString name = QStringLiteral("Vetralo Online Shop");
    QString phones;

    static InvoiceSender fromConfig(const AppConfig &config);
    bool operator==(const InvoiceSender &) const = default;
};

// Invoices of sale orders as PDF documents of 100 x 150 mm pages: one section per order, its
// header and footer on each of its pages, the footer counting pages over the whole document.
// Every text, Khmer and Latin alike, is PDF text.
// Class-level operations only; no instance state.
class OrderInvoicePdfService {
public:
    OrderInvoicePdfService() = delete;

    static QPageSize pageFormat();

    // The document's bytes; throws what laying out throws (no Khmer font installed). `prepared`
    // hears how many invoices are done; run off the window's thread, a cancel stops it between
    // invoices and pages.
    static QByteArray renderDocument(const QList<SaleOrderEntity> &orders, const QString &title,
                                     const InvoiceSender &sender, const std::function<void(int)> &prepared = {});
    static QCoro::Task<QByteArray> buildPdf(SaleOrderEntity order, InvoiceSender sender);
    // Laid out and written on a worker thread while the window keeps answering; `prepared` counts
    // the invoices done so far. A set `cancel` ends it with WorkCancelled.
    static QCoro::Task<QByteArray> buildBatchPdf(QList<SaleOrderEntity> orders, InvoiceSender sender,
                                                 CancelFlag cancel = {},
                                                 std::shared_ptr<std::atomic<int>> prepared = {});

    // Builds first, then hands the bytes to the print dialog (the window's plug-in when `dialog`
    // is none). True when it printed, false when the user cancelled; an empty batch is false
    // without a dialog.
    static QCoro::Task<bool> previewAndPrint(SaleOrderEntity order, InvoiceSender sender,
                                             std::shared_ptr<PrintDialog> dialog = nullptr);
    static QCoro::Task<bool> previewAndPrintBatch(QList<SaleOrderEntity> orders, InvoiceSender sender,
                                                  std::shared_ptr<PrintDialog> dialog = nullptr);
    // Hands built bytes to the print dialog (the window's plug-in when `dialog` is none).
    static QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName, std::shared_ptr<PrintDialog> dialog = nullptr);
    // Builds first, then asks where to save (the window's plug-in when `dialogs` is none); the
    // path written, with ".pdf" added when it has no such ending; none when the user cancelled.
    static QCoro::Task<std::optional<QString>> saveToPickedLocation(SaleOrderEntity order, InvoiceSender sender,
                                                                    std::shared_ptr<FileDialogs> dialogs = nullptr);

    static QString documentTitle(const SaleOrderEntity &order);  // "Invoice <number>"
    static QString batchTitle(int count);                        // "Invoices (<n>)"
    static QString jobName(const SaleOrderEntity &order);        // "Invoice-<number>"
    static QString batchJobName(int count);                      // "Invoices-<n>"
    // "Invoice-<number>.pdf"; characters that would make the number a path become "_".
    static QString suggestedFileName(const SaleOrderEntity &order);

    // The address as printed: from the village ("ភូមិ") on when the line names one.
    static QString invoiceAddressLine(const std::optional<OrderAddress> &address);
    // HS code, product name (30 at most) and variant label joined by " · ", 55 at most.
    static QString itemDescriptionLabel(const OrderLineItem &line);
    // At most `n` code points; a longer text keeps n - 1 and "…".
    static QString truncate(const QString &text, int n);
    static int totalItemQuantity(const SaleOrderEntity &order);
};

} // namespace order
