#include "feature/pos/printing/zpl_driver.h"

#include "core/utils/money_formatter.h"
#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/epl2_driver.h"
#include "feature/pos/printing/product_label_config.h"
#include "feature/pos/printing/receipt_texts.h"
#include "feature/pos/printing/tspl_driver.h"
#include "feature/pos/printing/tspl_khmer_raster.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace pos {

namespace {

struct Figures {
    int nameFont;
    int priceFont;
    int nameAdvance;
    int priceAdvance;
};

constexpr Figures kSmall{25, 30, 30, 35};
constexpr Figures kRegular{30, 40, 35, 45};

QChar alignCode(LabelTextAlign align) {
    switch (align) {
    case LabelTextAlign::center: return QLatin1Char('C');
    case LabelTextAlign::right: return QLatin1Char('R');
    case LabelTextAlign::left: break;
    }
    return QLatin1Char('L');
}

bool needsHex(QChar c) {
    return c == QLatin1Char('^') || c == QLatin1Char('~') || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// A line in a script the printer's fonts do not draw, as dots in a box `width` wide; none when
// the drawing gave no dots. A failed drawing fails the label: the printer would print boxes.
std::optional<MonoBitmap> graphicLine(const QString &text, int width, int fontSize) {
    if (!TscDriver::hasKhmerChars(text)) return std::nullopt;
    return TscKhmerRaster::rasterizeKhmerLine(text, width, fontSize);
}

// "^FO<x>,<y>^GFA,..." with the dots as hexadecimal: ZPL prints a dot for every set bit.
QString graphicField(int x, int y, const MonoBitmap &bitmap) {
    const int bytes = int(bitmap.bits.size());
    return QStringLiteral("^FO%1,%2^GFA,%3,%3,%4,").arg(x).arg(y).arg(bytes).arg(bitmap.rowBytes) +
           QString::fromLatin1(bitmap.bits.toHex().toUpper()) + QStringLiteral("^FS");
}

QByteArray encode(const QStringList &lines) {
    QString text = lines.join(QLatin1Char('\n'));
    text.append(QLatin1Char('\n'));
    return text.toUtf8();
}

} // namespace

QString ZplDriver::escZpl(const QString &text) {
    QString out = text;
    out.remove(QLatin1Char('^'));
    out.remove(QLatin1Char('~'));
    return out;
}

QString ZplDriver::barcodeFieldData(const QString &prefix, const QString &data) {
    if (std::none_of(data.begin(), data.end(), needsHex)) return QStringLiteral("^FD") + prefix + data;
    QString out = QStringLiteral("^FH^FD") + prefix;
    for (const QChar c : data) {
        if (needsHex(c) || c == QLatin1Char('_'))
            out += QStringLiteral("_%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QCoro::Task<QByteArray> ZplDriver::buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                                     std::optional<ReceiptTemplateEntity>) {
    co_return buildReceipt(receipt, config);
}

QCoro::Task<QByteArray> ZplDriver::buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int copies) {
    co_return buildLabel(label, config, copies);
}

QCoro::Task<QByteArray> ZplDriver::buildTestPageBytes(PrinterConfig config) { co_return buildTestPage(config); }

QByteArray ZplDriver::buildLabel(const ProductLabelConfig &label, const PrinterConfig &config, int copies) const {
    const auto dots = [&config](double mm) { return EplDriver::mmToDots(config, mm); };
    const int W = dots(labelWidthMm(label.size));
    const int H = dots(labelHeightMm(label.size));
    const int e = dots(effectiveMarginMm(label.size, label.marginMm));
    const int CW = W - 2 * e;
    const int CH = H - 2 * e;
    const Figures f = labelHeightMm(label.size) < 30 ? kSmall : kRegular;
    const int dpi = config.labelDpi;

    const QString data = label.barcodeData.value_or(QStringLiteral("00000000"));
    const QString price = escZpl(label.priceText.value_or(QStringLiteral("$0.00")));
    const QString name = escZpl(label.productName.value_or(QStringLiteral("Product")));

    const std::optional<MonoBitmap> nameGraphic =
        label.showProductName ? graphicLine(name, CW, f.nameFont) : std::nullopt;
    const std::optional<MonoBitmap> priceGraphic = label.showPrice ? graphicLine(price, CW, f.priceFont) : std::nullopt;
    const int nameAdvance = nameGraphic ? std::max(f.nameAdvance, nameGraphic->rows) : f.nameAdvance;
    const int priceAdvance = priceGraphic ? std::max(f.priceAdvance, priceGraphic->rows) : f.priceAdvance;

    // A drawn line takes the whole content width, so it never shares its row.
    const bool sameRow =
        label.showProductName && label.showPrice && CW >= dots(38) && !nameGraphic && !priceGraphic;
    int budget = CH;
    if (label.showProductName) budget -= nameAdvance;
    if (label.showPrice && !sameRow) budget -= priceAdvance;
    if (label.showBarcodeText) budget -= 20;
    budget = std::clamp(budget, 1, std::max(CH, 1));
    const QString flag = label.showBarcodeText ? QStringLiteral("Y") : QStringLiteral("N");

    QStringList lines;
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        lines << QStringLiteral("^XA") << QStringLiteral("^PW%1").arg(W) << QStringLiteral("^LL%1").arg(H)
              << QStringLiteral("^PR2") << QStringLiteral("^MD10") << QStringLiteral("^CI28");

        int G = e;
        if (label.showProductName && nameGraphic) {
            lines << graphicField(e, e, *nameGraphic);
            G = e + nameAdvance;
        } else if (label.showProductName) {
            if (sameRow) {
                // The name keeps to the room the price leaves, by a generous width of font 0 (0.6 of
                // its height a character): its field block stops the printer running it on.
                const auto width = [](qsizetype characters, int font) { return int(characters) * font * 3 / 5; };
                const int room = std::max(1, CW - width(price.size(), f.priceFont) - f.nameFont / 2);
                lines << QStringLiteral("^FO%1,%1^CF0,%2^FB%3,1,,L^FD").arg(e).arg(f.nameFont).arg(room) +
                             ellipsized(name, room / std::max(1, width(1, f.nameFont))) + QStringLiteral("^FS");
            } else {
                lines << QStringLiteral("^FO%1,%1^CF0,%2^FB%3,1,,%4^FD").arg(e).arg(f.nameFont).arg(CW).arg(
                             alignCode(label.nameTextAlign)) +
                             name + QStringLiteral("^FS");
                G = e + f.nameAdvance;
            }
        }
        if (label.showPrice && sameRow) {
            lines << QStringLiteral("^FO%1,%2^CF0,%3^FB%4,1,,R^FD").arg(e).arg(G).arg(f.priceFont).arg(CW) + price +
                         QStringLiteral("^FS");
            G += std::max(f.nameFont, f.priceFont) + 5;
        }

        if (label.showBarcode) {
            if (label.barcodeType == BarcodeLabelType::qrCode) {
                const bool besideText = label.showProductName || label.showPrice || label.showBarcodeText;
                const QrBarcodeFit fit = besideText
                                             ? fitQrBarcodeBesideText(budget, data, dpi, e, G, CW, 6.35, QrErrorLevel::H)
                                             : fitQrBarcodeAdaptive(budget, data, dpi, e, G, CW, 6.35, QrErrorLevel::H);
                const int S = fit.size;
                // The field data selects the level as its first letter (then automatic input).
                lines << QStringLiteral("^FO%1,%2^BQN,2,%3,H").arg(fit.x).arg(fit.y).arg(fit.cellSize) +
                             barcodeFieldData(QStringLiteral("HA,"), data) + QStringLiteral("^FS");
                // A white box in the middle carries the name and price. It spans whole modules and
                // at most 28 % of the side, which level H reads through. It is drawn only when each
                // text it carries fits whole: a box with a cut name or without the price would hide
                // modules for nothing and show the paper something other than the label's texts.
                const bool nameInBox = label.showProductName && !nameGraphic && !name.isEmpty();
                const bool priceInBox = label.showPrice && !priceGraphic && !price.isEmpty();
                const int cell = std::max(1, fit.cellSize);
                const int modules = S / cell;
                const int boxModules = modules * 28 / 100;
                const int M = boxModules * cell;
                const int o = (modules - boxModules) / 2 * cell;
                constexpr int kLine = 15;
                const int chars = M / 8;
                const int boxLines = int(nameInBox) + int(priceInBox);
                const bool boxHoldsAll = (!nameInBox || name.size() <= chars) && (!priceInBox || price.size() <= chars) &&
                                         2 + boxLines * kLine <= M;
                const bool nameFits = boxHoldsAll && nameInBox;
                const int priceTop = nameFits ? 17 : 2;
                const bool priceFits = boxHoldsAll && priceInBox;
                if (nameFits || priceFits) {
                    lines << QStringLiteral("^FO%1,%2^GB%3,%3,%3,W,0^FS").arg(fit.x + o).arg(fit.y + o).arg(M);
                    const auto centreLine = [&](int y, const QString &text) {
                        lines << QStringLiteral("^FO%1,%2^CF0,%3^FB%4,1,,C^FD").arg(fit.x + o).arg(y).arg(kLine).arg(M) +
                                     text + QStringLiteral("^FS");
                    };
                    if (nameFits) centreLine(fit.y + o + 2, name);
                    if (priceFits) centreLine(fit.y + o + priceTop, price);
                }
                if (label.showBarcodeText)
                    lines << QStringLiteral("^FO%1,%2^CF0,20^FB%3,1,,C^FD").arg(e).arg(fit.y + S + fit.quietZone + 4).arg(CW) +
                                 escZpl(data) + QStringLiteral("^FS");
                // The caption has its own 20 dots below the code's room, as under a linear code.
                G += budget + (label.showBarcodeText ? 20 : 0) + 5;
            } else {
                LinearBarcodeFit fit;
                QString command;
                switch (label.barcodeType) {
                case BarcodeLabelType::code39:
                    fit = fitLinearBarcode(budget, data, dpi, e, G, label.barcodeType, CW, 3);
                    command = QStringLiteral("^B3N,N,%1,%2,N").arg(fit.height).arg(flag);
                    break;
                case BarcodeLabelType::ean13:
                    fit = fitLinearBarcode(budget, data, dpi, e, G, label.barcodeType, CW, 1);
                    command = QStringLiteral("^BEN,%1,%2,N").arg(fit.height).arg(flag);
                    break;
                case BarcodeLabelType::upcA:
                    fit = fitLinearBarcode(budget, data, dpi, e, G, label.barcodeType, CW, 1);
                    command = QStringLiteral("^BUN,%1,%2,N").arg(fit.height).arg(flag);
                    break;
                case BarcodeLabelType::code128:
                case BarcodeLabelType::qrCode:
                    fit = fitLinearBarcodeAdaptive(budget, data, dpi, e, G, label.barcodeType, CW, 1);
                    command = QStringLiteral("^BCN,%1,%2,N,N").arg(fit.height).arg(flag);
                    break;
                }
                if (fit.warning) qWarning().noquote() << "[ZPL] Barcode Warning:" << *fit.warning;
                lines << QStringLiteral("^BY%1,3,%2").arg(fit.narrow).arg(fit.height);
                lines << QStringLiteral("^FO%1,%2").arg(fit.x).arg(fit.y) + command + barcodeFieldData({}, data) +
                             QStringLiteral("^FS");
                G += budget + (label.showBarcodeText ? 20 : 0) + 5;
            }
        }

        if (label.showPrice && !sameRow && priceGraphic)
            lines << graphicField(e, G, *priceGraphic);
        else if (label.showPrice && !sameRow)
            lines << QStringLiteral("^FO%1,%2^CF0,%3^FB%4,1,,%5^FD").arg(e).arg(G).arg(f.priceFont).arg(CW).arg(
                         alignCode(label.priceTextAlign)) +
                         price + QStringLiteral("^FS");
        lines << QStringLiteral("^XZ");
    }
    return encode(lines);
}

QByteArray ZplDriver::buildTestPage(const PrinterConfig &config) const {
    const int D = EplDriver::mmToDots(config, config.paperWidth == PaperWidth::mm80 ? 80 : 58);
    const auto rule = [D](int y) { return QStringLiteral("^FO0,%1^GB%2,2,2^FS").arg(y).arg(D); };
    const QStringList lines{
        QStringLiteral("^XA"),
        QStringLiteral("^CI28"),
        QStringLiteral("^PW%1").arg(D),
        QStringLiteral("^LL400"),
        QStringLiteral("^FO0,10^CF0,40^FB%1,1,,C^FD=== ZPL TEST PAGE ===^FS").arg(D),
        rule(60),
        QStringLiteral("^FO10,70^CF0,25^FDPrinter: ") + escZpl(config.name) + QStringLiteral("^FS"),
        QStringLiteral("^FO10,100^CF0,25^FDPaper: %1 (%2 dots)^FS").arg(enumName(config.paperWidth)).arg(D),
        QStringLiteral("^FO10,130^CF0,25^FDIP: ") + escZpl(config.ipAddress) + QStringLiteral(":%1^FS").arg(config.port),
        rule(165),
        QStringLiteral("^FO10,175^CF0,20^FDFont: ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz^FS"),
        QStringLiteral("^FO10,200^CF0,20^FD") + escZpl(QStringLiteral("0123456789 !@#$%^&*()")) + QStringLiteral("^FS"),
        rule(230),
        QStringLiteral("^FO10,250^BY2^BCN,80,Y,N,N^FD12345678^FS"),
        QStringLiteral("^FO280,250^BQN,2,4,M^FDMA,QR123456^FS"),
        rule(360),
        QStringLiteral("^FO0,370^CF0,25^FB%1,1,,C^FDTEST COMPLETE^FS").arg(D),
        QStringLiteral("^XZ"),
    };
    return encode(lines);
}

QByteArray ZplDriver::buildReceipt(const ReceiptData &r, const PrinterConfig &config) const {
    const int D = EplDriver::mmToDots(config, config.paperWidth == PaperWidth::mm80 ? 80 : 58);
    const int qtyX = D * 50 / 100;
    const int priceX = D * 62 / 100;
    const int totalX = D * 80 / 100;
    QStringList body;
    int y = 10;
    const auto at = [&](int x, int font, const QString &text) {
        body << QStringLiteral("^FO%1,%2^CF0,%3^FD").arg(x).arg(y).arg(font) + escZpl(text) + QStringLiteral("^FS");
    };
    const auto row = [&](const QString &text, int font = 22) {
        at(10, font, text);
        y += font + 8;
    };
    const auto rule = [&] {
        body << QStringLiteral("^FO0,%1^GB%2,2,2^FS").arg(y).arg(D);
        y += 10;
    };
    const auto money = [](double amount) { return MoneyFormatter::formatUsd(amount); };

    body << QStringLiteral("^FO0,%1^CF0,35^FB%2,1,,C^FD").arg(y).arg(D) + escZpl(config.name) + QStringLiteral("^FS");
    y += 45;
    row(QStringLiteral("Receipt#: ") + r.receiptNumber);
    row(QStringLiteral("Date: ") + r.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    if (r.cashierName) row(QStringLiteral("Cashier: ") + *r.cashierName);
    rule();
    at(10, 22, QStringLiteral("Item"));
    at(qtyX, 22, QStringLiteral("Qty"));
    at(priceX, 22, QStringLiteral("Price"));
    at(totalX, 22, QStringLiteral("Total"));
    y += 30;
    for (const auto &item : r.items) {
        // The name keeps to its column, one line.
        body << QStringLiteral("^FO10,%1^CF0,22^FB%2,1,,L^FD").arg(y).arg(qtyX - 20) + escZpl(item.name) +
                    QStringLiteral("^FS");
        at(qtyX, 22, QString::number(item.qty));
        at(priceX, 22, money(item.unitPrice));
        at(totalX, 22, money(item.lineTotal));
        y += 30;
    }
    rule();
    if (r.discountTotal > 0) row(QStringLiteral("Discount: -") + money(r.discountTotal));
    if (r.taxTotal > 0) row(QStringLiteral("Tax: ") + money(r.taxTotal));
    row(QStringLiteral("TOTAL: ") + money(r.total), 30);
    row(QStringLiteral("Payment: ") + receiptPaymentName(r.paymentMethod));
    if (r.cashReceived) row(QStringLiteral("Cash: ") + money(*r.cashReceived));
    if (r.changeGiven) row(QStringLiteral("Change: ") + money(*r.changeGiven));
    rule();
    body << QStringLiteral("^FO0,%1^CF0,22^FB%2,1,,C^FDThank you for your purchase!^FS").arg(y).arg(D);
    y += 40;

    QStringList lines{QStringLiteral("^XA"), QStringLiteral("^CI28"), QStringLiteral("^PW%1").arg(D),
                      QStringLiteral("^LL%1").arg(y)};
    lines << body << QStringLiteral("^XZ");
    return encode(lines);
}

} // namespace pos
