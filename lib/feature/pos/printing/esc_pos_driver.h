#pragma once

#include "feature/pos/printing/printer_language_driver.h"

#include <QByteArray>
#include <QString>

namespace pos {

enum class EscPosAlign { left = 0, center = 1, right = 2 };

// Receipts, test pages, plain labels and the drawer pulse for ESC/POS receipt printers. Thermal
// text is single-byte, so Khmer text (and the riel sign) reach the paper as raster bit images.
// Keeps no state between calls.
class EscPosDriver final : public PrinterLanguageDriver {
public:
    QCoro::Task<QByteArray> buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                              std::optional<ReceiptTemplateEntity> receiptTemplate) override;
    QCoro::Task<QByteArray> buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int copies) override;
    QCoro::Task<QByteArray> buildTestPageBytes(PrinterConfig config) override;

    // The same jobs, built synchronously (the asynchronous operations above wrap these).
    QByteArray buildReceiptBytesFromTemplate(const ReceiptData &receipt, const PrinterConfig &config,
                                             const ReceiptTemplateEntity &receiptTemplate) const;
    QByteArray buildReceiptBytesLegacy(const ReceiptData &receipt, const PrinterConfig &config) const;
    QByteArray buildTestBytes(const PrinterConfig &config) const;
    // One label; all plain text, a Khmer line as a raster.
    QByteArray buildLabel(const ProductLabelConfig &label, const PrinterConfig &config) const;
    // One template element: alignment, bold and double height around its body.
    QByteArray buildElementFromTemplate(const ReceiptTemplateElement &element, const ReceiptData &receipt,
                                        const PrinterConfig &config, const ReceiptTemplateEntity &receiptTemplate) const;
    QByteArray buildItemLine(const ReceiptLineItem &item, int lineWidth, const PrinterConfig &config) const;
    // Blank text gives nothing; Latin text prints as text, Khmer text as a raster.
    QByteArray renderTextSmart(const PrinterConfig &config, const QString &text, const ReceiptTemplateElement &element,
                               double defaultFontSize = 18) const;

    // Commands.
    static QByteArray cmdInit();
    static QByteArray cmdLineSpacing();
    static QByteArray cmdAlign(EscPosAlign align);
    static QByteArray cmdBold(bool on);
    static QByteArray cmdDoubleHeight(bool on);
    static QByteArray cmdDoubleSize(bool on);
    static QByteArray cmdFeed(int lines);
    static QByteArray cmdPartialCut();
    static QByteArray cmdOpenCashDrawer();
    // One byte per code point; anything from U+0100 up becomes "?". Control characters other
    // than the line feed are dropped, so text can never act as a printer command.
    static QByteArray cmdText(const QString &text);
    static QByteArray cmdSeparator(int count, const QString &character = QStringLiteral("-"));
    // Both throw std::runtime_error when the data is longer than the symbol holds.
    static QByteArray cmdQrCode(const QString &data);
    static QByteArray cmdBarcode(const QString &data);
    // GS v 0 around rows of packed bits (most significant bit leftmost, set bit black).
    static QByteArray cmdRasterImage(const QByteArray &bits, int bytesPerRow, int rows);

    // Formatting.
    static QString fmtPrice(double amount);
    static QString fmtKhr(double amount);
    // Cut to `width` UTF-16 units, or padded with spaces (before the text unless padRight).
    // A width below 0 counts as 0.
    static QString col(const QString &text, int width, bool padRight = false);

    // Raster half.
    // True for any code point from U+1780 to U+17FF.
    static bool hasKhmerChars(const QString &text);
    // The text laid out four times larger with the Khmer font, reduced to paper dots. A failure
    // falls back to the single-byte text and a line feed.
    QByteArray renderKhmerAsImage(const PrinterConfig &config, const QString &text, double fontSize,
                                  EscPosAlign align = EscPosAlign::left, bool bold = false) const;
    // 4 x 4 blocks of RGBA pixels averaged over white paper; black below 160.
    static QByteArray downsampleToMono(const uchar *rgba, int sourceWidth, int sourceHeight, int width, int height);
    // An image file decoded to exactly the target size; empty when there is nothing to print.
    QByteArray renderImagePathAsRaster(const std::optional<QString> &path, int targetHeight, int targetWidth) const;
    // Black where alpha is at least 16 and luminance at most 128.
    static QByteArray convertRgbaToMono(const uchar *rgba, int width, int height);

private:
    // A line of text as text, or as a raster when it holds Khmer.
    QByteArray textLine(const PrinterConfig &config, const QString &line, double fontSize = 18) const;
};

} // namespace pos
