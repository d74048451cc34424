#pragma once

#include "feature/pos/printing/printer_language_driver.h"
#include "feature/pos/printing/product_label_config.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// Figures of the TSPL label layout, in dots unless said otherwise.
struct TscLayoutConfig {
    double qrWidthShare = 0.85; // of the content width
    QString textFont = QStringLiteral("1");
    int charWidth = 8;  // font "1" is 8 x 12 dots
    int lineHeight = 12;
    int blockGap = 12; // between the text block and the barcode block
    int qrCaptionCharWidth = 8;
    int textRightPadding = 3;
    int lineGap = 4;
    int barcodeTextHeight = 16; // human-readable line under a barcode
    int qrTextIndent = 70;
    double qrHeightShare = 0.6; // of the content height
    int minBarHeight = 24;
    double khmerFontSize = 24;
    double graphicTextFontSize = 16; // other lines font "1" cannot draw
};

// Label printers that speak TSPL. The label centres its whole content block, draws Khmer lines
// as bitmaps, and walks fallback plans (smaller margins, then a QR code of the same data for Code
// 128) when the content does not fit. Keeps no state between calls.
class TscDriver final : public PrinterLanguageDriver {
public:
    // One attempt at a label.
    struct LabelPlan {
        QString planName; // for the logs, e.g. "margin_3.0"
        double marginMm = 0.0;
        std::optional<BarcodeLabelType> barcodeTypeOverride;
        std::optional<QString> barcodeDataOverride;

        bool operator==(const LabelPlan &) const = default;
    };

    QCoro::Task<QByteArray> buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                              std::optional<ReceiptTemplateEntity> receiptTemplate) override;
    // One label ("PRINT 1,1") whatever `copies` says. Throws BarcodeRenderException when no plan
    // renders.
    QCoro::Task<QByteArray> buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int copies) override;
    QCoro::Task<QByteArray> buildTestPageBytes(PrinterConfig config) override;

    QCoro::Task<QByteArray> buildNativeLabel(ProductLabelConfig label, PrinterConfig config) const;
    // The body of one plan's label (between CLS and PRINT) on a W x H dot label.
    QCoro::Task<QByteArray> renderPerfectlyCentered(ProductLabelConfig label, PrinterConfig config, int labelWidthDots,
                                                    int labelHeightDots) const;

    // The same jobs, built synchronously.
    QByteArray buildTestPage(const PrinterConfig &config) const;
    QByteArray buildReceipt(const ReceiptData &receipt, const PrinterConfig &config) const;

    // SIZE ... CODEPAGE, one command a line.
    static QString writeHeader(const ProductLabelConfig &label, const PrinterConfig &config);
    static QList<LabelPlan> labelPlans(const ProductLabelConfig &label);
    // At most n characters, cut back to a blank where one is near and ended with ".".
    static QString truncateSmart(const QString &text, int n);
    // Any code point from U+1780 to U+17FF.
    static bool hasKhmerChars(const QString &text);
    static QByteArray encodeCommand(const QString &command, const PrinterConfig &config);
    // round(mm x labelDpi / 25.4), halves away from zero.
    static int mmToDots(double mm, const PrinterConfig &config);

    const TscLayoutConfig layoutConfig{};
};

} // namespace pos
