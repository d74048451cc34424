#pragma once

#include "feature/pos/printing/printer_language_driver.h"

#include <QByteArray>
#include <QString>

namespace pos {

// Labels, test pages and a fixed receipt for label printers that speak ZPL. The printer is put
// into UTF-8 (^CI28) for the scripts its fonts draw; Khmer label lines go as graphic fields.
// Keeps no state between calls.
class ZplDriver final : public PrinterLanguageDriver {
public:
    QCoro::Task<QByteArray> buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                              std::optional<ReceiptTemplateEntity> receiptTemplate) override;
    // One label format per copy. A barcode that cannot be placed throws BarcodeRenderException.
    QCoro::Task<QByteArray> buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int copies) override;
    QCoro::Task<QByteArray> buildTestPageBytes(PrinterConfig config) override;

    // The same jobs, built synchronously (the asynchronous operations above wrap these).
    QByteArray buildLabel(const ProductLabelConfig &label, const PrinterConfig &config, int copies = 1) const;
    QByteArray buildTestPage(const PrinterConfig &config) const;
    QByteArray buildReceipt(const ReceiptData &receipt, const PrinterConfig &config) const;

    // Printed text without "^" and "~", which would start a command inside the field.
    static QString escZpl(const QString &text);
    // "^FD" and the barcode data, exactly: when the data holds "^", "~" or a control character it
    // goes through ^FH with those (and "_") written as hexadecimal escapes.
    static QString barcodeFieldData(const QString &prefix, const QString &data);
};

} // namespace pos
