#include "feature/pos/printing/esc_pos_driver.h"

#include "core/utils/money_formatter.h"
#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/product_label_config.h"
#include "feature/pos/printing/receipt_texts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace pos {

namespace {

using Type = ReceiptElementType;

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    out.reserve(int(values.size()));
    for (int v : values) out.append(char(v));
    return out;
}

EscPosAlign escPosAlign(TextAlignLabel align) {
    switch (align) {
    case TextAlignLabel::center: return EscPosAlign::center;
    case TextAlignLabel::right: return EscPosAlign::right;
    case TextAlignLabel::left:
    case TextAlignLabel::justify: break;
    }
    return EscPosAlign::left;
}

// Millimetres to dots at the paper's resolution, halves away from zero, at least 1.
int mmToDots(double mm, int paperDots, double paperMm) {
    return std::max(1, int(std::lround(mm * paperDots / paperMm)));
}

double paperMm(PaperWidth width) { return width == PaperWidth::mm80 ? 80.0 : 58.0; }

double imageFontSize(const ReceiptTemplateElement &element, double fallback) {
    return element.fontSize ? std::clamp(*element.fontSize, 12.0, 34.0) : fallback;
}

QString paymentWord(PosPaymentMethod method) {
    switch (method) {
    case PosPaymentMethod::card: return QStringLiteral("CARD");
    case PosPaymentMethod::qr: return QStringLiteral("QR");
    case PosPaymentMethod::split: return QStringLiteral("SPLIT");
    case PosPaymentMethod::cash: break;
    }
    return QStringLiteral("CASH");
}

// A label followed by its value, filling `width` characters. A value too long for its row is cut
// to the row, so the label gives way instead of the receipt failing.
QString metaRow(const QString &label, const QString &value, int width) {
    const QString shown = value.left(width);
    return EscPosDriver::col(label, width - int(shown.size()), true) + shown + QLatin1Char('\n');
}

// Text broken at blanks (a word longer than a line anywhere) into lines of `width` characters,
// each ended by a line feed.
QString wrapped(const QString &text, int width) {
    return fittedTextLines(text, width, std::numeric_limits<int>::max()).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// "<label><value>" within `width` characters; a value too long for the row goes on below,
// indented as far as the label, so an id or a name keeps every character.
QString labelledRows(const QString &label, const QString &value, int width) {
    if (label.size() + value.size() <= width) return label + value + QLatin1Char('\n');
    const int room = width - int(label.size());
    if (room < 8) return wrapped(label.trimmed(), width) + wrapped(value, width);
    const QStringList parts = fittedTextLines(value, room, std::numeric_limits<int>::max());
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i)
        out += (i == 0 ? label : QString(label.size(), QLatin1Char(' '))) + parts[i] + QLatin1Char('\n');
    return out;
}

// A store name in Latin letters: double size (two columns a character) broken at blanks when
// every word fits half the roll, else normal size across the roll.
QByteArray storeNameText(const QString &name, int width, bool doubleSize, bool bold) {
    const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool fits = std::all_of(words.begin(), words.end(), [&](const QString &w) { return w.size() <= width / 2; });
    const bool wide = doubleSize && fits;
    return EscPosDriver::cmdDoubleSize(wide) + EscPosDriver::cmdBold(bold) +
           EscPosDriver::cmdText(wrapped(name, wide ? width / 2 : width));
}

// A name or number printed on one line: no control characters at all, so a line break cannot
// shift the columns.
QString singleLine(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) out.append(c);
    return out;
}

std::optional<QString> singleLine(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    return singleLine(*text);
}

// What one QR symbol (version 40, level M) holds in the densest mode the data allows.
int qrCapacity(const QByteArray &data) {
    const auto numeric = [](char c) { return c >= '0' && c <= '9'; };
    const auto alphanumeric = [&](char c) {
        return numeric(c) || (c >= 'A' && c <= 'Z') || QByteArrayView(" $%*+-./:").contains(c);
    };
    if (std::all_of(data.begin(), data.end(), numeric)) return 5596;
    if (std::all_of(data.begin(), data.end(), alphanumeric)) return 3391;
    return 2331;
}

// The riel amount as single-byte text: the riel sign has no place in the printer's code page.
QString khrForText(double amount) {
    QString text = EscPosDriver::fmtKhr(amount);
    text.replace(QChar(0x17DB), QStringLiteral("KHR "));
    return text;
}

} // namespace

// ---- commands ----

QByteArray EscPosDriver::cmdInit() { return bytes({0x1B, 0x40}); }
QByteArray EscPosDriver::cmdLineSpacing() { return bytes({0x1B, 0x33, 0x1E}); }
QByteArray EscPosDriver::cmdAlign(EscPosAlign align) { return bytes({0x1B, 0x61, int(align)}); }
QByteArray EscPosDriver::cmdBold(bool on) { return bytes({0x1B, 0x45, on ? 1 : 0}); }
QByteArray EscPosDriver::cmdDoubleHeight(bool on) { return bytes({0x1B, 0x21, on ? 0x10 : 0x00}); }
QByteArray EscPosDriver::cmdDoubleSize(bool on) { return bytes({0x1B, 0x21, on ? 0x30 : 0x00}); }
QByteArray EscPosDriver::cmdFeed(int lines) { return bytes({0x1B, 0x64, lines & 0xFF}); }
QByteArray EscPosDriver::cmdPartialCut() { return bytes({0x1D, 0x56, 0x42, 0x00}); }
QByteArray EscPosDriver::cmdOpenCashDrawer() { return bytes({0x1B, 0x70, 0x00, 0x19, 0xFA}); }

QByteArray EscPosDriver::cmdText(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t cp : text.toUcs4()) {
        // Control bytes in printed text would be read as commands (ESC p opens the drawer,
        // GS V cuts); only the line feed stays.
        if ((cp < 0x20 && cp != U'\n') || cp == 0x7F) continue;
        out.append(cp < 256 ? char(cp) : '?');
    }
    return out;
}

QByteArray EscPosDriver::cmdSeparator(int count, const QString &character) {
    char c = '-';
    if (!character.isEmpty()) {
        const char32_t cp = character.toUcs4().value(0, U'-');
        if (cp >= 0x2550 && cp <= 0x256C) c = '=';
        else if (cp >= 256) c = '-';
        else c = char(cp);
    }
    QByteArray out(std::max(0, count), c);
    out.append('\n');
    return out;
}

QByteArray EscPosDriver::cmdQrCode(const QString &data) {
    const QByteArray d = cmdText(data);
    const int capacity = qrCapacity(d);
    if (d.size() > capacity)
        throw std::runtime_error("QR code data is too long: " + std::to_string(d.size()) + " characters, at most " +
                                 std::to_string(capacity));
    const int n = int(d.size()) + 3;
    QByteArray out = bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
    out += bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06});
    out += bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x31});
    out += bytes({0x1D, 0x28, 0x6B, n % 256, (n / 256) % 256, 0x31, 0x50, 0x30});
    out += d;
    out += bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30, 0x0A});
    return out;
}

QByteArray EscPosDriver::cmdBarcode(const QString &data) {
    const QByteArray t = cmdText(QStringLiteral("{B") + data);
    // The length is one byte: a longer symbol would leave its tail to be read as commands.
    if (t.size() > 255)
        throw std::runtime_error("Barcode data is too long for Code 128: " + std::to_string(t.size() - 2) +
                                 " characters, at most 253");
    QByteArray out = bytes({0x1D, 0x68, 0x50, 0x1D, 0x77, 0x02, 0x1D, 0x48, 0x02, 0x1D, 0x6B, 0x49, int(t.size())});
    out += t;
    out.append('\n');
    return out;
}

// ---- formatting ----

QString EscPosDriver::fmtPrice(double amount) {
    return QLatin1Char('$') + MoneyFormatter::formatNumber(amount, 2).remove(QLatin1Char(','));
}

QString EscPosDriver::fmtKhr(double amount) {
    return QChar(0x17DB) + MoneyFormatter::formatNumber(std::round(amount), 0);
}

QString EscPosDriver::col(const QString &text, int width, bool padRight) {
    if (width <= 0) return {};
    if (text.size() >= width) return text.left(width);
    return padRight ? text.leftJustified(width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char(' '));
}

// ---- jobs ----

QCoro::Task<QByteArray> EscPosDriver::buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                                        std::optional<ReceiptTemplateEntity> receiptTemplate) {
    co_return receiptTemplate ? buildReceiptBytesFromTemplate(receipt, config, *receiptTemplate)
                              : buildReceiptBytesLegacy(receipt, config);
}

QCoro::Task<QByteArray> EscPosDriver::buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int) {
    co_return buildLabel(label, config);
}

QCoro::Task<QByteArray> EscPosDriver::buildTestPageBytes(PrinterConfig config) { co_return buildTestBytes(config); }

QByteArray EscPosDriver::textLine(const PrinterConfig &config, const QString &line, double fontSize) const {
    if (!hasKhmerChars(line)) return cmdText(line);
    QString text = line;
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return renderKhmerAsImage(config, text, fontSize);
}

QByteArray EscPosDriver::buildReceiptBytesFromTemplate(const ReceiptData &receipt, const PrinterConfig &config,
                                                       const ReceiptTemplateEntity &receiptTemplate) const {
    QByteArray out = cmdInit() + cmdLineSpacing();
    const ReceiptTemplateEntity t = receiptTemplate.withMandatoryMetaHeaders();
    QList<ReceiptTemplateElement> sorted = t.elements;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.order < b.order; });
    for (const auto &element : sorted) {
        const bool build = element.type == Type::logo ? t.showLogo : element.visible;
        if (build) out += buildElementFromTemplate(element, receipt, config, t);
    }
    out += cmdFeed(4) + cmdPartialCut();
    return out;
}

QByteArray EscPosDriver::buildElementFromTemplate(const ReceiptTemplateElement &element, const ReceiptData &receipt,
                                                  const PrinterConfig &config,
                                                  const ReceiptTemplateEntity &receiptTemplate) const {
    const int C = charsPerLine(config.paperWidth);
    const int W = printableDots(config.paperWidth);
    const double P = paperMm(config.paperWidth);
    const QString input = element.inputValue.value_or(QString());
    const auto moneyRow = [C](const QString &label, double amount) {
        return cmdText(col(label, C - 9, true) + col(fmtPrice(amount), 9) + QLatin1Char('\n'));
    };
    const auto smart = [&](const QString &text, double size) { return renderTextSmart(config, text, element, size); };

    QByteArray body;
    switch (element.type) {
    case Type::logo: {
        body = renderImagePathAsRaster(element.imagePath, mmToDots(receiptTemplate.logoHeightMm, W, P), W);
        if (!body.isEmpty()) body.append('\n');
        break;
    }
    case Type::storeName: {
        const QString name = singleLine(input);
        if (name.isEmpty()) break;
        if (hasKhmerChars(name))
            body = renderKhmerAsImage(config, name, imageFontSize(element, 26), escPosAlign(element.alignment),
                                      element.bold);
        else
            body = storeNameText(name, C, element.doubleHeight, element.bold) + cmdDoubleSize(false);
        break;
    }
    case Type::storeNameKhmer:
        if (!input.isEmpty()) body = smart(input, 26);
        break;
    case Type::address:
    case Type::addressKhmer:
    case Type::footer:
        if (!input.isEmpty()) body = smart(input, 18);
        break;
    case Type::phone:
        if (!input.isEmpty()) body = smart(QStringLiteral("Tel: ") + input, 18);
        break;
    case Type::taxId:
        if (!input.isEmpty()) body = smart(QStringLiteral("VAT: ") + input, 18);
        break;
    case Type::divider:
        body = cmdSeparator(C, element.lineStyle == LineStyle::bold ? QStringLiteral("\u2550") : QStringLiteral("\u2500"));
        break;
    case Type::itemsList:
        body = cmdText(col(QStringLiteral("Item"), C - 26, true) + col(QStringLiteral("Qty"), 4) +
                       col(QStringLiteral("Price"), 9) + col(QStringLiteral("Total"), 9) + QLatin1Char('\n'));
        for (const auto &item : receipt.items) body += buildItemLine(item, C, config);
        break;
    case Type::subtotal: body = moneyRow(QStringLiteral("Subtotal"), receipt.subtotal); break;
    case Type::discountLine: body = moneyRow(QStringLiteral("Discount"), receipt.discountTotal); break;
    case Type::taxLine: body = moneyRow(QStringLiteral("Tax"), receipt.taxTotal); break;
    case Type::totalLine:
        body = cmdDoubleHeight(true) + cmdBold(true) + moneyRow(QStringLiteral("Total"), receipt.total) +
               cmdDoubleHeight(false) + cmdBold(element.bold);
        break;
    case Type::khrTotalLine: {
        if (!receipt.khrTotal) break;
        const QString k = khrForText(*receipt.khrTotal);
        if (element.doubleHeight) body += cmdDoubleHeight(true);
        if (element.bold) body += cmdBold(true);
        body += cmdText(col(QStringLiteral("Total Riels"), C - int(k.size()), true) + k + QLatin1Char('\n'));
        if (element.doubleHeight) body += cmdDoubleHeight(false);
        if (element.bold) body += cmdBold(false);
        break;
    }
    case Type::paymentMethodLine:
        body = cmdText(QStringLiteral("Payment: ") + paymentWord(receipt.paymentMethod) + QLatin1Char('\n'));
        break;
    case Type::cashReceivedLine:
        if (receipt.cashReceived)
            body = cmdText(QStringLiteral("Received: ") + fmtPrice(*receipt.cashReceived) + QLatin1Char('\n'));
        break;
    case Type::changeLine:
        if (receipt.changeGiven)
            body = cmdText(QStringLiteral("Change: ") + fmtPrice(*receipt.changeGiven) + QLatin1Char('\n'));
        break;
    case Type::loyaltyInfo: {
        QStringList parts;
        if (receipt.loyaltyPointsUsed) parts << QStringLiteral("Used: ") + QString::number(*receipt.loyaltyPointsUsed);
        if (receipt.coinsEarned) parts << QStringLiteral("Earned: ") + QString::number(*receipt.coinsEarned);
        if (!parts.isEmpty())
            body = cmdText(QStringLiteral("Loyalty: ") + parts.join(QStringLiteral(" | ")) + QLatin1Char('\n'));
        break;
    }
    case Type::barcode:
        body = cmdAlign(EscPosAlign::center) + cmdBarcode(input.isEmpty() ? receipt.receiptNumber : input);
        break;
    case Type::qrCode:
        body = cmdAlign(EscPosAlign::center) + cmdQrCode(input.isEmpty() ? receipt.saleId : input);
        break;
    case Type::customImage: {
        int width = mmToDots(element.imageWidthMm.value_or(80.0), W, P);
        int height = mmToDots(element.imageHeightMm.value_or(30.0), W, P);
        // The head prints W dots; a wider image is scaled down to the paper, keeping its shape.
        if (width > W) {
            height = std::max(1, int(std::lround(double(height) * W / width)));
            width = W;
        }
        body = renderImagePathAsRaster(element.imagePath, height, width);
        body.append('\n');
        break;
    }
    case Type::customText:
        if (!element.customText.value_or(QString()).trimmed().isEmpty()) body = smart(*element.customText, 18);
        break;
    case Type::blankLine: body = cmdFeed(1); break;
    case Type::receiptNumber:
        body = cmdAlign(EscPosAlign::left) +
               textLine(config, metaRow(QStringLiteral("Receipt#"), singleLine(receipt.receiptNumber), C - 1));
        break;
    case Type::transactionDate:
        body = cmdAlign(EscPosAlign::left) +
               cmdText(metaRow(QStringLiteral("Date"), receipt.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")), C));
        break;
    case Type::transactionId:
        body = cmdAlign(EscPosAlign::left) + textLine(config, metaRow(QStringLiteral("Txn ID"), singleLine(receipt.saleId), C));
        break;
    case Type::cashierName: {
        const QString cashier = singleLine(receipt.cashierName.value_or(QString()));
        if (!cashier.isEmpty())
            body = cmdAlign(EscPosAlign::left) + textLine(config, metaRow(QStringLiteral("Cashier"), cashier, C));
        break;
    }
    }

    // ESC ! resets emphasis on common printers, so the print mode always goes before ESC E.
    return cmdAlign(escPosAlign(element.alignment)) + cmdDoubleHeight(element.doubleHeight) + cmdBold(element.bold) +
           body + cmdDoubleHeight(false) + cmdBold(false) + cmdAlign(EscPosAlign::left);
}

QByteArray EscPosDriver::renderTextSmart(const PrinterConfig &config, const QString &text,
                                         const ReceiptTemplateElement &element, double defaultFontSize) const {
    if (text.trimmed().isEmpty()) return {};
    if (!hasKhmerChars(text)) return cmdText(text + QLatin1Char('\n'));
    return renderKhmerAsImage(config, text, imageFontSize(element, defaultFontSize), escPosAlign(element.alignment),
                              element.bold);
}

QByteArray EscPosDriver::buildItemLine(const ReceiptLineItem &item, int lineWidth, const PrinterConfig &config) const {
    const int nameWidth = lineWidth - 26;
    const int rowWidth = lineWidth - 4;
    const QString itemName = singleLine(item.name);
    QByteArray out;
    QString nameColumn(std::max(0, nameWidth), QLatin1Char(' '));
    QStringList below;
    if (hasKhmerChars(itemName)) {
        out += renderKhmerAsImage(config, itemName, 16);
    } else if (!itemName.isEmpty()) {
        // Every character of the name and its variant is printed, for a refund or an exchange:
        // on further lines of its column, or, where the column is too narrow to read (58 mm),
        // across the whole row above the figures.
        constexpr int kReadableColumn = 12;
        if (itemName.size() <= nameWidth) {
            nameColumn = col(itemName, nameWidth, true);
        } else if (nameWidth < kReadableColumn) {
            out += cmdText(wrapped(itemName, rowWidth));
        } else {
            below = fittedTextLines(itemName, nameWidth, std::numeric_limits<int>::max());
            if (!below.isEmpty()) nameColumn = col(below.takeFirst(), nameWidth, true);
        }
    }
    out += cmdText(nameColumn + col(QString::number(item.qty), 4) + col(fmtPrice(item.unitPrice), 9) +
                   col(fmtPrice(item.lineTotal), 9) + QLatin1Char('\n'));
    for (const QString &line : below) out += cmdText(line + QLatin1Char('\n'));
    if (item.itemDiscountPct && *item.itemDiscountPct > 0)
        out += cmdText(QStringLiteral("  Discount: ") + QString::number(std::llround(*item.itemDiscountPct)) +
                       QStringLiteral("%\n"));
    return out;
}

QByteArray EscPosDriver::buildReceiptBytesLegacy(const ReceiptData &data, const PrinterConfig &config) const {
    ReceiptData r = data;
    r.receiptNumber = singleLine(r.receiptNumber);
    r.saleId = singleLine(r.saleId);
    r.cashierName = singleLine(r.cashierName);
    r.customerName = singleLine(r.customerName);
    r.couponCode = singleLine(r.couponCode);
    const QString storeName = singleLine(config.name);
    const int C = charsPerLine(config.paperWidth);
    const int L = C - 12;
    const auto row = [L](const QString &label, const QString &value) {
        return cmdText(col(label, L, true) + col(value, 12) + QLatin1Char('\n'));
    };
    const QByteArray thin = cmdSeparator(C, QStringLiteral("\u2500"));
    const QByteArray thick = cmdSeparator(C, QStringLiteral("\u2550"));

    QByteArray out = cmdInit() + cmdLineSpacing();
    // Header
    out += cmdAlign(EscPosAlign::center);
    out += hasKhmerChars(storeName) ? cmdDoubleSize(true) + cmdBold(true) +
                                          renderKhmerAsImage(config, storeName, 26, EscPosAlign::center, true)
                                    : storeNameText(storeName, C, true, true);
    out += cmdDoubleSize(false) + cmdBold(false) + thick + cmdAlign(EscPosAlign::left);
    // Meta
    // A labelled row holding Khmer is drawn as a raster, which keeps to the paper by itself.
    const auto meta = [&](const QString &label, const QString &value) {
        return hasKhmerChars(value) ? textLine(config, label + value + QLatin1Char('\n'))
                                    : cmdText(labelledRows(label, value, C));
    };
    out += meta(QStringLiteral("Receipt#: "), r.receiptNumber);
    out += cmdText(QStringLiteral("Date    : ") + r.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                   QLatin1Char('\n'));
    out += meta(QStringLiteral("Txn ID  : "), r.saleId);
    if (r.cashierName) out += meta(QStringLiteral("Cashier : "), *r.cashierName);
    // Items
    out += thin;
    out += cmdText(col(QStringLiteral("Item"), C - 26, true) + col(QStringLiteral("Qty"), 4) +
                   col(QStringLiteral("Price"), 9) + col(QStringLiteral("Total"), 9) + QLatin1Char('\n'));
    out += thin;
    for (const auto &item : r.items) out += buildItemLine(item, C, config);
    out += thin;
    // Totals
    out += row(QStringLiteral("Subtotal:"), fmtPrice(r.subtotal));
    if (r.discountTotal > 0) out += row(QStringLiteral("Discount:"), QLatin1Char('-') + fmtPrice(r.discountTotal));
    if (r.couponCode) out += meta(QStringLiteral("  Coupon: "), *r.couponCode);
    if (r.taxTotal > 0) out += row(QStringLiteral("Tax:"), fmtPrice(r.taxTotal));
    out += cmdDoubleHeight(true) + cmdBold(true) + row(QStringLiteral("TOTAL:"), fmtPrice(r.total)) +
           cmdDoubleHeight(false) + cmdBold(false);
    out += thick;
    // Payment
    out += row(QStringLiteral("Payment:"), receiptPaymentName(r.paymentMethod));
    if (r.cashReceived) out += row(QStringLiteral("Received:"), fmtPrice(*r.cashReceived));
    if (r.changeGiven) out += row(QStringLiteral("Change:"), fmtPrice(*r.changeGiven));
    // Customer
    if (r.customerName || r.loyaltyPointsUsed || r.coinsEarned) {
        out += thin;
        if (r.customerName) out += meta(QStringLiteral("Customer: "), *r.customerName);
        if (r.loyaltyPointsUsed && *r.loyaltyPointsUsed > 0)
            out += cmdText(QStringLiteral("Points Used  : %1 pts\n").arg(*r.loyaltyPointsUsed));
        if (r.coinsEarned && *r.coinsEarned > 0)
            out += cmdText(QStringLiteral("Points Earned: +%1 pts\n").arg(*r.coinsEarned));
    }
    // Footer
    out += thin + cmdAlign(EscPosAlign::center) + cmdText(QStringLiteral("Thank you for your purchase!\n")) +
           cmdAlign(EscPosAlign::left);
    out += cmdFeed(4) + cmdPartialCut();
    return out;
}

QByteArray EscPosDriver::buildTestBytes(const PrinterConfig &config) const {
    const int C = charsPerLine(config.paperWidth);
    const auto line = [](const QString &text) { return cmdText(text + QLatin1Char('\n')); };
    QByteArray out = cmdInit() + cmdAlign(EscPosAlign::center) + cmdBold(true) +
                     line(QStringLiteral("=== PRINTER TEST PAGE ===")) + cmdBold(false);
    out += textLine(config, QStringLiteral("Printer: ") + singleLine(config.name) + QLatin1Char('\n'));
    out += line(QStringLiteral("Paper: %1 (%2 chars)").arg(enumName(config.paperWidth)).arg(C));
    QString connection;
    switch (config.connectionType) {
    case PrinterConnectionType::bluetooth:
        connection = QStringLiteral("BT: ") +
                     config.bluetoothDeviceName.value_or(config.bluetoothDeviceId.value_or(QStringLiteral("unknown")));
        break;
    case PrinterConnectionType::usb:
        connection = QStringLiteral("USB: ") + config.usbDevicePath.value_or(QStringLiteral("auto-detect"));
        break;
    case PrinterConnectionType::network:
        connection = QStringLiteral("IP: %1:%2").arg(config.ipAddress).arg(config.port);
        break;
    }
    out += textLine(config, connection + QLatin1Char('\n'));
    out += cmdSeparator(C) + cmdAlign(EscPosAlign::left) + line(QStringLiteral("ASCII Test:")) +
           line(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) + line(QStringLiteral("abcdefghijklmnopqrstuvwxyz")) +
           line(QStringLiteral("0123456789 !@#$%^&*()")) + cmdSeparator(C);
    out += cmdAlign(EscPosAlign::center) + line(QStringLiteral("Khmer Test:"));
    out += renderKhmerAsImage(config,
                              QStringLiteral("សូមស្វាគមន៍មកកាន់\nOrvane Inventory ហាង"),
                              22);
    out += cmdSeparator(C) + cmdAlign(EscPosAlign::center) + line(QStringLiteral("TEST COMPLETE")) + cmdFeed(3) +
           cmdPartialCut();
    return out;
}

QByteArray EscPosDriver::buildLabel(const ProductLabelConfig &label, const PrinterConfig &roll) const {
    QByteArray out = cmdInit() + cmdAlign(EscPosAlign::center) + cmdDoubleHeight(true) + cmdBold(true);
    out += textLine(roll, singleLine(label.productName.value_or(QStringLiteral("Product"))) + QLatin1Char('\n'));
    out += cmdBold(false) + cmdDoubleHeight(false);
    if (label.priceText) out += textLine(roll, singleLine(*label.priceText) + QLatin1Char('\n'));
    if (label.barcodeData)
        out += textLine(roll, QStringLiteral("Barcode: ") + singleLine(*label.barcodeData) + QLatin1Char('\n'));
    out += cmdFeed(3) + cmdPartialCut();
    return out;
}

} // namespace pos
