#include "feature/pos/printing/epl2_driver.h"

#include "core/utils/money_formatter.h"
#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/product_label_config.h"
#include "feature/pos/printing/receipt_texts.h"
#include "feature/pos/printing/tspl_driver.h"
#include "feature/pos/printing/tspl_khmer_raster.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pos {

namespace {

struct EplFigures {
    int nameFont;
    int priceFont;
    int nameAdvance;
    int priceAdvance;
};

constexpr EplFigures kEplSmall{2, 3, 25, 35};
constexpr EplFigures kEplRegular{3, 4, 35, 45};

// Dots from one character of a resident font to the next (its cell and the 2-dot gap): fonts 1
// to 5 are 8, 10, 12, 14 and 32 dots wide at 203 dpi, 12, 16, 20, 24 and 48 at 300 dpi.
int fontPitch(int font, int dpi) {
    static constexpr int k203[] = {10, 12, 14, 16, 34};
    static constexpr int k300[] = {14, 18, 22, 26, 50};
    const int i = std::clamp(font, 1, 5) - 1;
    if (dpi >= 300) return int(std::lround(double(k300[i]) * dpi / 300));
    return int(std::lround(double(k203[i]) * dpi / 203));
}

// A line of text in `font` within `room` dots: one font smaller when that holds it whole, else
// cut with "...".
std::pair<int, QString> fittedLine(const QString &text, int font, int room, int dpi) {
    if (int(text.size()) * fontPitch(font, dpi) > room && font > 1 &&
        int(text.size()) * fontPitch(font - 1, dpi) <= room)
        return {font - 1, text};
    return {font, ellipsized(text, std::max(0, room) / fontPitch(font, dpi))};
}

QString eplQuoted(const QString &text) { return QLatin1Char('"') + EplDriver::escEpl(text) + QLatin1Char('"'); }

// "A<x>,<y>,0,<font>,1,1,N,"<text>"": one line of text, unrotated, unscaled.
QString textCommand(int x, int y, int font, const QString &text) {
    return QStringLiteral("A%1,%2,0,%3,1,1,N,").arg(x).arg(y).arg(font) + eplQuoted(text);
}

// The symbol must encode exactly what the product carries, so barcode data is neither
// transliterated nor has its quotes swapped: quotes and backslashes take the printer's own
// escape. Data the stream cannot carry (beyond Latin-1, or a control character that would end
// the command line) fails the label instead of printing a wrong code.
QString barcodeField(const QString &data) {
    QString out;
    out.reserve(data.size() + 2);
    out.append(QLatin1Char('"'));
    for (const char32_t cp : data.toUcs4()) {
        if (cp > 0xFF || cp < 0x20 || cp == 0x7F)
            throw BarcodeRenderException(QStringLiteral("Barcode data holds characters an EPL2 printer cannot encode."));
        if (cp == U'"' || cp == U'\\') out.append(QLatin1Char('\\'));
        out.append(QChar(char16_t(cp)));
    }
    out.append(QLatin1Char('"'));
    return out;
}

QByteArray eplEncode(const QStringList &lines) {
    QString text = lines.join(QLatin1Char('\n'));
    text.append(QLatin1Char('\n'));
    // Every field went through latin1Text or barcodeField, so nothing is lost here.
    return text.toLatin1();
}

// Khmer lines are drawn at the size the TSPL labels use.
constexpr double kKhmerFontSize = 24;

// A line in a script the printer's fonts do not draw, as dots in a box `width` wide; none when
// the drawing gave no dots. A failed drawing fails the label: the printer would print "?".
std::optional<MonoBitmap> graphicLine(const QString &text, int width) {
    if (!TscDriver::hasKhmerChars(text)) return std::nullopt;
    return TscKhmerRaster::rasterizeKhmerLine(text, width, kKhmerFontSize);
}

// A label job: Latin-1 command lines, and direct graphics whose binary data follows the command.
class LabelJob {
public:
    void line(const QString &command) {
        bytes_ += command.toLatin1();
        bytes_ += '\n';
    }
    // "GW<x>,<y>,<bytes per row>,<rows>," and the dots: EPL2 prints a dot for every cleared bit.
    void graphic(int x, int y, const MonoBitmap &bitmap) {
        bytes_ += QStringLiteral("GW%1,%2,%3,%4,").arg(x).arg(y).arg(bitmap.rowBytes).arg(bitmap.rows).toLatin1();
        bytes_ += invertedBits(bitmap.bits);
        bytes_ += '\n';
    }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

void logWarning(const LinearBarcodeFit &fit) {
    if (fit.warning) qWarning().noquote() << "[EPL] Barcode Warning:" << *fit.warning;
}

} // namespace

int EplDriver::mmToDots(const PrinterConfig &config, double mm) { return roundDots(mm, config.labelDpi); }

QString EplDriver::escEpl(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) out.append(QLatin1Char('\''));
        else if (c == QLatin1Char('\\')) out.append(QStringLiteral("\\\\"));
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F) out.append(QLatin1Char(' '));
        else out.append(c);
    }
    return out;
}

QString EplDriver::latin1Text(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t cp : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (cp < 0x100) {
            out.append(QChar(char16_t(cp)));
            continue;
        }
        switch (cp) {
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
            out.append(QLatin1Char('-'));
            continue;
        case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
            out.append(QLatin1Char('\''));
            continue;
        case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
            out.append(QLatin1Char('"'));
            continue;
        case 0x2026: out.append(QStringLiteral("...")); continue;
        case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF: continue;
        default: break;
        }
        const QChar::Category category = QChar::category(cp);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        if (category == QChar::Separator_Space) {
            out.append(QLatin1Char(' '));
            continue;
        }
        // Compatibility forms and accented letters: keep what Latin-1 has of the decomposition.
        QString kept;
        for (const char32_t part : QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD).toUcs4()) {
            if (part < 0x100) kept.append(QChar(char16_t(part)));
            else if (QChar::category(part) != QChar::Mark_NonSpacing) {
                kept.clear();
                break;
            }
        }
        out.append(kept.isEmpty() ? QStringLiteral("?") : kept);
    }
    return out;
}

QCoro::Task<QByteArray> EplDriver::buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                                     std::optional<ReceiptTemplateEntity>) {
    co_return buildReceipt(receipt, config);
}

QCoro::Task<QByteArray> EplDriver::buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int) {
    co_return buildLabel(label, config);
}

QCoro::Task<QByteArray> EplDriver::buildTestPageBytes(PrinterConfig config) { co_return buildTestPage(config); }

QByteArray EplDriver::buildLabel(const ProductLabelConfig &label, const PrinterConfig &config) const {
    const int W = mmToDots(config, labelWidthMm(label.size));
    const int H = mmToDots(config, labelHeightMm(label.size));
    const int e = mmToDots(config, effectiveMarginMm(label.size, label.marginMm));
    const int CW = W - 2 * e;
    const int CH = H - 2 * e;
    const EplFigures f = labelHeightMm(label.size) < 30 ? kEplSmall : kEplRegular;
    const int dpi = config.labelDpi;

    LabelJob job;
    job.line(QStringLiteral("N"));
    job.line(QStringLiteral("q%1").arg(W));
    job.line(QStringLiteral("Q%1,24").arg(H + 24));

    const QString data = label.barcodeData.value_or(QStringLiteral("00000000"));
    const QString priceText = label.priceText.value_or(QStringLiteral("$0.00"));
    const QString nameText = label.productName.value_or(QStringLiteral("Product"));
    const QString price = latin1Text(priceText);
    const QString name = latin1Text(nameText);
    const std::optional<MonoBitmap> nameGraphic = label.showProductName ? graphicLine(nameText, CW) : std::nullopt;
    const std::optional<MonoBitmap> priceGraphic = label.showPrice ? graphicLine(priceText, CW) : std::nullopt;
    const int nameAdvance = nameGraphic ? std::max(f.nameAdvance, nameGraphic->rows) : f.nameAdvance;
    const int priceAdvance = priceGraphic ? std::max(f.priceAdvance, priceGraphic->rows) : f.priceAdvance;

    // A drawn line takes the whole content width, so it never shares its row.
    const bool sameRow = label.showProductName && label.showPrice && CW >= mmToDots(config, 38) && !nameGraphic &&
                         !priceGraphic;
    int budget = CH;
    if (label.showProductName) budget -= nameAdvance;
    if (label.showPrice && !sameRow) budget -= priceAdvance;
    if (label.showBarcodeText) budget -= 20;
    budget = std::clamp(budget, 1, std::max(CH, 1));

    // Texts keep to the content width; a same-row name stops short of the price.
    const auto [priceFont, priceLine] = fittedLine(price, f.priceFont, sameRow ? CW / 2 : CW, dpi);
    const int priceX = W - e - int(priceLine.size()) * fontPitch(priceFont, dpi);
    const int nameRoom = sameRow ? priceX - e - fontPitch(f.nameFont, dpi) : CW;
    const auto [nameFont, nameLine] = fittedLine(name, f.nameFont, nameRoom, dpi);

    int m = e;
    if (label.showProductName) {
        if (nameGraphic) job.graphic(e, e, *nameGraphic);
        else job.line(textCommand(e, e, nameFont, nameLine));
        if (!sameRow) m = e + nameAdvance;
    }
    if (label.showPrice && sameRow) {
        job.line(textCommand(priceX, m, priceFont, priceLine));
        m += f.priceAdvance;
    }

    if (label.showBarcode) {
        if (label.barcodeType == BarcodeLabelType::qrCode) {
            const QrBarcodeFit fit = fitQrBarcodeAdaptive(budget, data, dpi, e, m, CW, 6.35, QrErrorLevel::H);
            // Model 2, the cell as scale factor (1 to 99), error correction H.
            const int scale = std::clamp(fit.cellSize, 1, 99);
            job.line(QStringLiteral("b%1,%2,Q,m2,s%3,eH,").arg(fit.x).arg(fit.y).arg(scale) + barcodeField(data));
            if (label.showBarcodeText) {
                const int pitch = fontPitch(2, dpi);
                const QString caption = latin1Text(data).left(std::max(0, CW / pitch));
                const int xc = std::max(e, e + (CW - pitch * int(caption.size())) / 2);
                job.line(textCommand(xc, fit.y + fit.size + fit.quietZone + 4, 2, caption));
            }
            m += budget + (label.showBarcodeText ? 20 : 0) + 5;
        } else {
            LinearBarcodeFit fit;
            QString selection;
            switch (label.barcodeType) {
            case BarcodeLabelType::code39:
                fit = fitLinearBarcode(budget, data, dpi, e, m, label.barcodeType, CW, 3);
                selection = QStringLiteral("3");
                break;
            case BarcodeLabelType::ean13:
            case BarcodeLabelType::upcA:
                fit = fitLinearBarcode(budget, data, dpi, e, m, label.barcodeType, CW, 2);
                selection = label.barcodeType == BarcodeLabelType::ean13 ? QStringLiteral("E30") : QStringLiteral("UA0");
                break;
            case BarcodeLabelType::code128:
            case BarcodeLabelType::qrCode:
                fit = fitLinearBarcodeAdaptive(budget, data, dpi, e, m, label.barcodeType, CW, 2);
                selection = QStringLiteral("1");
                break;
            }
            logWarning(fit);
            job.line(QStringLiteral("B%1,%2,0,%3,%4,%5,%6,%7,")
                             .arg(fit.x)
                             .arg(fit.y)
                             .arg(selection)
                             .arg(fit.narrow)
                             .arg(fit.wide)
                             .arg(fit.height)
                             .arg(label.showBarcodeText ? QStringLiteral("B") : QStringLiteral("N")) +
                         barcodeField(data));
            m += budget + (label.showBarcodeText ? 20 : 0) + 5;
        }
    }

    if (label.showPrice && !sameRow) {
        if (priceGraphic) job.graphic(e, m, *priceGraphic);
        else job.line(textCommand(e, m, priceFont, priceLine));
    }
    job.line(QStringLiteral("P1"));
    return job.bytes();
}

QByteArray EplDriver::buildTestPage(const PrinterConfig &config) const {
    const int P = config.paperWidth == PaperWidth::mm80 ? 80 : 58;
    const int D = mmToDots(config, P);
    const auto rule = [D](int y) { return QStringLiteral("LO0,%1,%2,2").arg(y).arg(D); };
    const QStringList lines{
        QStringLiteral("N"),
        QStringLiteral("q%1").arg(D),
        QStringLiteral("Q300,24"),
        QStringLiteral("A10,10,0,4,2,2,N,\"=EPL2 TEST PAGE=\""),
        rule(50),
        textCommand(10, 55, 2, QStringLiteral("Printer: ") + latin1Text(config.name)),
        textCommand(10, 75, 2, QStringLiteral("Paper: %1 (%2mm)").arg(enumName(config.paperWidth)).arg(P)),
        QStringLiteral("A10,95,0,2,1,1,N,\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\""),
        QStringLiteral("A10,115,0,2,1,1,N,\"0123456789 !@#$%^&*()\""),
        rule(140),
        QStringLiteral("B10,145,0,1,3,6,80,B,\"12345678\""),
        QStringLiteral("b280,145,Q,m2,s4,eM,\"QR123456\""),
        rule(240),
        QStringLiteral("A10,245,0,3,1,1,N,\"TEST COMPLETE\""),
        QStringLiteral("P1"),
    };
    return eplEncode(lines);
}

QByteArray EplDriver::buildReceipt(const ReceiptData &r, const PrinterConfig &config) const {
    const int D = mmToDots(config, config.paperWidth == PaperWidth::mm80 ? 80 : 58);
    const int qtyX = D * 55 / 100;
    const int totalX = D * 72 / 100;
    QStringList lines{QStringLiteral("N"), QStringLiteral("q%1").arg(D)};
    int y = 10;
    const auto text = [&](const QString &value, int font = 2, int x = 10) {
        lines << textCommand(x, y, font, latin1Text(value));
    };
    const auto row = [&](const QString &value, int font = 2) {
        text(value, font);
        y += font >= 3 ? 30 : 22;
    };
    const auto rule = [&] {
        lines << QStringLiteral("LO0,%1,%2,2").arg(y).arg(D);
        y += 8;
    };

    row(config.name, 4);
    y += 10;
    row(QStringLiteral("Receipt#: ") + r.receiptNumber);
    row(QStringLiteral("Date: ") + r.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    if (r.cashierName) row(QStringLiteral("Cashier: ") + *r.cashierName);
    rule();
    for (const auto &item : r.items) {
        const QString name = item.name.size() > 20 ? item.name.left(19) + QLatin1Char('.') : item.name;
        text(name);
        text(QStringLiteral("x%1").arg(item.qty), 2, qtyX);
        text(MoneyFormatter::formatUsd(item.lineTotal), 2, totalX);
        y += 22;
    }
    rule();
    row(QStringLiteral("Subtotal: ") + MoneyFormatter::formatUsd(r.subtotal));
    if (r.discountTotal > 0) row(QStringLiteral("Discount: -") + MoneyFormatter::formatUsd(r.discountTotal));
    if (r.taxTotal > 0) row(QStringLiteral("Tax: ") + MoneyFormatter::formatUsd(r.taxTotal));
    row(QStringLiteral("TOTAL: ") + MoneyFormatter::formatUsd(r.total), 3);
    row(QStringLiteral("Payment: ") + receiptPaymentName(r.paymentMethod));
    if (r.cashReceived) row(QStringLiteral("Cash: ") + MoneyFormatter::formatUsd(*r.cashReceived));
    if (r.changeGiven) row(QStringLiteral("Change: ") + MoneyFormatter::formatUsd(*r.changeGiven));
    rule();
    row(QStringLiteral("Thank you for your purchase!"));
    lines << QStringLiteral("Q%1,24").arg(y + 20) << QStringLiteral("P1");
    return eplEncode(lines);
}

} // namespace pos
