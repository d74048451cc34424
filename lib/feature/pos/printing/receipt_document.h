#pragma once

#include "feature/pos/printing/print_result.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/receipt_data.h"
#include "feature/pos/printing/receipt_template_entity.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PrintDialog;

namespace pos {

// A receipt as a one-page PDF shaped like the till roll: printed through the system print
// dialog or handed to the share facility. Class-level operations only; no instance state.
class PosReceiptPdfService {
public:
    PosReceiptPdfService() = delete;

    // Page width in points: 80 mm paper gets an 80 mm page, 58 mm paper a 57 mm page.
    static double pageWidthPoints(PaperWidth paper);

    // The document's bytes; throws whatever rendering throws (no Khmer font installed, a
    // barcode value Code 128 cannot carry).
    static QCoro::Task<QByteArray> buildPdf(PrinterConfig config, ReceiptData data,
                                            std::optional<ReceiptTemplateEntity> receiptTemplate);
    // The same, synchronously.
    static QByteArray renderPdf(const PrinterConfig &config, const ReceiptData &data,
                                const std::optional<ReceiptTemplateEntity> &receiptTemplate);

    // Builds the document and opens the print dialog (the window's plug-in when `dialog` is
    // none). Never throws: every failure ends in a failed result with 1 attempt.
    static QCoro::Task<PrintResult> previewAndPrint(PrinterConfig config, ReceiptData data,
                                                    std::optional<ReceiptTemplateEntity> receiptTemplate,
                                                    std::shared_ptr<PrintDialog> dialog = nullptr);
    // Builds the document and offers it to the share facility as "Receipt-<number>.pdf".
    static QCoro::Task<PrintResult> shareReceipt(PrinterConfig config, ReceiptData data,
                                                 std::optional<ReceiptTemplateEntity> receiptTemplate,
                                                 std::shared_ptr<PrintDialog> dialog = nullptr);

    // "Receipt-" and the receipt number.
    static QString jobName(const ReceiptData &data);
    // The job name with ".pdf"; characters that would make the receipt number a path (slashes,
    // backslashes, control characters) become "_".
    static QString shareFileName(const ReceiptData &data);

    // The installed family that gives Khmer characters their glyphs; throws when there is none.
    static QString khmerFontFamily();
};

} // namespace pos
