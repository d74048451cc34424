#pragma once

#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/receipt_data.h"
#include "feature/pos/printing/receipt_template_entity.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

struct ProductLabelConfig;

// One printer command language. Each operation gives the complete byte stream of one job and
// reports failure by throwing.
class PrinterLanguageDriver {
public:
    virtual ~PrinterLanguageDriver() = default;

    // With no template the driver prints its fixed receipt.
    virtual QCoro::Task<QByteArray> buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                                      std::optional<ReceiptTemplateEntity> receiptTemplate) = 0;
    virtual QCoro::Task<QByteArray> buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int copies) = 0;
    virtual QCoro::Task<QByteArray> buildTestPageBytes(PrinterConfig config) = 0;
};

} // namespace pos
