#pragma once

#include "feature/pos/printing/printer_language_driver.h"

#include <QByteArray>
#include <QString>

namespace pos {

// Labels, test pages and a fixed receipt for label printers that speak EPL2. EPL2 takes 8-bit
// text, so the command lines are Latin-1; Khmer label lines go as direct graphics. Keeps no
// state between calls.
class EplDriver final : public PrinterLanguageDriver {
public:
    QCoro::Task<QByteArray> buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                              std::optional<ReceiptTemplateEntity> receiptTemplate) override;
    // One label ("P1") whatever the copy count. A barcode that cannot be placed throws
    // BarcodeRenderException.
    QCoro::Task<QByteArray> buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int copies) override;
    QCoro::Task<QByteArray> buildTestPageBytes(PrinterConfig config) override;

    // The same jobs, built synchronously (the asynchronous operations above wrap these).
    QByteArray buildLabel(const ProductLabelConfig &label, const PrinterConfig &config) const;
    QByteArray buildTestPage(const PrinterConfig &config) const;
    QByteArray buildReceipt(const ReceiptData &receipt, const PrinterConfig &config) const;

    // Millimetres to dots at the printer's labelDpi, halves away from zero. Shared by the label drivers.
    static int mmToDots(const PrinterConfig &config, double mm);
    // Text for a quoted command field: double quotes become apostrophes, a backslash is doubled
    // (the printer reads it as an escape) and control characters become blanks, so no text can
    // close the field or start a new command line.
    static QString escEpl(const QString &text);
    // Text the Latin-1 stream can carry: dashes, quotes and similar punctuation become their
    // ASCII look-alikes, accented letters lose their accents, other combining marks are dropped
    // and anything else becomes "?".
    static QString latin1Text(const QString &text);
};

} // namespace pos
