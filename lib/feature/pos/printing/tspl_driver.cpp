/*
 * Builds TSPL command bytes for product labels, receipts and a test page, with positions counted
 * in printer dots. A label goes through buildNativeLabel, which tries the layouts from labelPlans
 * in order and wraps the first one that renders in a header, CLS and PRINT.
 * renderPerfectlyCentered first measures text and barcode, then places them, and a
 * BarcodeRenderException from it moves the label on to the next plan. Receipts and the test page
 * skip the plans and are written as one string from top to bottom. Names and codes pass through
 * TscKhmerRaster::commandText before they are put between quotes.
 */
#include "feature/pos/printing/tspl_driver.h"

#include "core/utils/money_formatter.h"
#include "feature/pos/printing/barcode_fitting.h"
#include "feature/pos/printing/receipt_texts.h"
#include "feature/pos/printing/tspl_khmer_raster.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <exception>

namespace pos {

namespace {

QString num(int value) { return QString::number(value); }

// v limited to lo … hi; lo wins when the range is empty.
int bounded(int value, int lo, int hi) { return std::max(lo, std::min(value, hi)); }

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Negative manual offsets
// therefore round like positive ones.
int roundHalfAway(double value) { return int(std::lround(value)); }

// Writes unrotated text at single size. The text is placed between the quotes unchanged, so the
// caller must already have dealt with quotes and line breaks, which would end the command early.
QString textCommand(int x, int y, const QString &font, const QString &text) {
    return QStringLiteral("TEXT ") + num(x) + QLatin1Char(',') + num(y) + QStringLiteral(",\"") + font +
           QStringLiteral("\",0,1,1,\"") + text + QStringLiteral("\"\n");
}

// Text made only of spaces counts as absent, so it takes no line and no gap in the layout.
bool isBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// QR labels are printed with the QRCODE command and do not get here; the shared break only keeps
// the switch complete.
QString barcodeCode(BarcodeLabelType type) {
    switch (type) {
    case BarcodeLabelType::code39: return QStringLiteral("39");
    case BarcodeLabelType::ean13: return QStringLiteral("EAN13");
    case BarcodeLabelType::upcA: return QStringLiteral("UPCA");
    case BarcodeLabelType::code128:
    case BarcodeLabelType::qrCode: break;
    }
    return QStringLiteral("128");
}

// Share of the content height the bars may take, by label stock.
double barHeightShare(LabelSize size) {
    const double h = labelHeightMm(size);
    if (h <= 19) return 0.85;
    // Low stock gives the bars a larger share. A label 25 mm high gets 0.8 when it is at most 32
    // mm wide and 0.75 when wider; one 30 mm high gets 0.65.
    if (h <= 25) return labelWidthMm(size) <= 32 ? 0.8 : 0.75;
    return 0.65;
}

// Only Code 128 takes the adaptive fit. Layout and placement both call this function, so the size
// that was measured and the size that is printed follow the same rule.
LinearBarcodeFit fitLinear(int height, const QString &data, int dpi, int x, int y, BarcodeLabelType type, int width,
                           int ratio) {
    if (type == BarcodeLabelType::code128) return fitLinearBarcodeAdaptive(height, data, dpi, x, y, type, width, ratio);
    return fitLinearBarcode(height, data, dpi, x, y, type, width, ratio);
}

// QString::number ignores the locale, so the decimal separator in the SIZE command is a point
// everywhere.
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

// One entry of the text block. The height is fixed while measuring and used again while drawing,
// so both steps agree on where the next line starts.
struct TextLine {
    QString text;
    bool graphic = false; // drawn as a bitmap: Khmer, or characters font "1" lacks
    int height = 0;
    double fontSize = 0; // of a graphic line
};

} // namespace

// ---- helpers ----

bool TscDriver::hasKhmerChars(const QString &text) {
    // U+1780 to U+17FF is the Khmer block. It lies in the basic plane, so looking at single UTF-16
    // units is enough.
    for (const QChar ch : text)
        if (ch.unicode() >= 0x1780 && ch.unicode() <= 0x17FF) return true;
    return false;
}

QByteArray TscDriver::encodeCommand(const QString &command, const PrinterConfig &config) {
    return TscKhmerRaster::encodeCommand(command, config);
}

// At 203 dpi, 40 mm is 319.7 dots and becomes 320.
int TscDriver::mmToDots(double mm, const PrinterConfig &config) { return roundHalfAway(mm * config.labelDpi / 25.4); }

// Shortens to at most n characters, the closing point included, preferably at a word end. "Jasmine
// rice 5kg" with n = 12 is first cut to "Jasmine ric", then at the blank at index 7, giving
// "Jasmine.".
QString TscDriver::truncateSmart(const QString &text, int n) {
    if (n < 1) return {};
    const QString t = text.trimmed();
    if (t.size() <= n) return t;
    if (n == 1) return QStringLiteral(".");
    QString cut = t.left(n - 1);
    const qsizetype blank = cut.lastIndexOf(QLatin1Char(' '));
    // An early blank is ignored, since cutting there would lose most of the text: "Iced coffee
    // large" with n = 8 becomes "Iced co.", not "Iced.".
    if (blank > 5) cut.truncate(blank);
    while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
    return cut + QLatin1Char('.');
}

// Describes the stock itself, so the margin has no influence on SIZE. Each command ends with a
// line break, which lets the caller append CLS directly.
QString TscDriver::writeHeader(const ProductLabelConfig &label, const PrinterConfig &config) {
    return QStringLiteral("SIZE ") + oneDecimal(labelWidthMm(label.size)) + QStringLiteral(" mm, ") +
           oneDecimal(labelHeightMm(label.size)) + QStringLiteral(" mm\n") +
           QStringLiteral("GAP 2 mm, 0 mm\nDIRECTION 0\nREFERENCE 0, 0\nDENSITY 8\nSPEED 3\n") +
           QStringLiteral("CODEPAGE ") + TscKhmerRaster::commandText(config.fallbackCharset) + QLatin1Char('\n');
}

// Lists the layouts to try, widest margin first. A margin of 2 mm gives 2, 1 and 0.5; 0.8 mm gives
// 0.8 and 0.5, since the repeated value is dropped. Below 0.5 mm no candidate remains and the list
// is empty, which buildNativeLabel reports as an error.
QList<TscDriver::LabelPlan> TscDriver::labelPlans(const ProductLabelConfig &label) {
    const double m = label.marginMm;
    QList<double> margins;
    for (const double candidate : {m, std::min(m, 1.0), std::min(m, 0.5)})
        if (candidate >= 0.5 && !margins.contains(candidate)) margins.append(candidate);

    QList<LabelPlan> plans;
    const auto addForEachMargin = [&](const QString &prefix, std::optional<BarcodeLabelType> type,
                                      std::optional<QString> data) {
        for (const double margin : margins) plans.append({prefix + oneDecimal(margin), margin, type, data});
    };
    // The two empty optionals mean that the label's own barcode type and data are kept.
    addForEachMargin(QStringLiteral("margin_"), std::nullopt, std::nullopt);
    if (label.barcodeType != BarcodeLabelType::code128) return plans;

    // The fallback carries the product's code as it is: a cleaned-up Code 128 would scan as some
    // other code.
    addForEachMargin(QStringLiteral("qr_fallback_margin_"), BarcodeLabelType::qrCode, std::nullopt);
    return plans;
}

// ---- label ----

QCoro::Task<QByteArray> TscDriver::buildLabelBytes(ProductLabelConfig label, PrinterConfig config, int) {
    auto job = buildNativeLabel(std::move(label), std::move(config));
    co_return co_await std::move(job);
}

// Returns the bytes of the first plan that renders. Only a BarcodeRenderException leads to another
// attempt; other exceptions end the job at once.
QCoro::Task<QByteArray> TscDriver::buildNativeLabel(ProductLabelConfig label, PrinterConfig config) const {
    // W and H cover the whole label. They are the same for each plan, because only the margin
    // inside them changes.
    const int W = mmToDots(labelWidthMm(label.size), config);
    const int H = mmToDots(labelHeightMm(label.size), config);
    const QList<LabelPlan> plans = labelPlans(label);
    if (plans.isEmpty())
        throw BarcodeRenderException(QStringLiteral("Label render failed for type=") + enumName(label.barcodeType) +
                                     QStringLiteral(" data=\"") + label.barcodeData.value_or(QString()) +
                                     QStringLiteral("\" size=") + enumName(label.size) + QStringLiteral(" (") + num(W) +
                                     QLatin1Char('x') + num(H) + QStringLiteral(" dots)."));

    std::optional<BarcodeRenderException> lastFailure;
    for (const LabelPlan &plan : plans) {
        // A QR code where Code 128 was asked would print another symbol than the one chosen, with
        // nothing to tell the user: the Code 128 that cannot fit is refused instead.
        if (plan.barcodeTypeOverride && *plan.barcodeTypeOverride != label.barcodeType && lastFailure)
            throw *lastFailure;
        // Each attempt starts from the caller's label, so nothing carries over from a plan that
        // failed.
        ProductLabelConfig attempt = label;
        if (plan.barcodeTypeOverride) attempt.barcodeType = *plan.barcodeTypeOverride;
        if (plan.barcodeDataOverride) attempt.barcodeData = *plan.barcodeDataOverride;
        attempt.marginMm = plan.marginMm;
        try {
            auto body = renderPerfectlyCentered(attempt, config, W, H);
            const QByteArray bodyBytes = co_await std::move(body);
            // The body is complete before anything is joined, so a failed plan leaves no bytes
            // behind. CLS has to follow the size settings and precede the drawing commands,
            // because it clears the image buffer they draw into.
            co_return encodeCommand(writeHeader(attempt, config) + QStringLiteral("CLS\n"), config) + bodyBytes +
                encodeCommand(QStringLiteral("PRINT 1,1\n"), config);
        } catch (const BarcodeRenderException &e) {
            qCWarning(lcTsc).noquote() << QStringLiteral("[TSC] ") + plan.planName + QStringLiteral(" failed: ") +
                                              e.message + QStringLiteral(" (type=") + enumName(attempt.barcodeType) +
                                              QStringLiteral(" data=\"") + attempt.barcodeData.value_or(QString()) +
                                              QStringLiteral("\")");
            // Later failures replace earlier ones, so the error finally thrown belongs to the last
            // plan that was tried.
            lastFailure = e;
        }
    }
    // The list was not empty and each pass that neither returned nor threw has set lastFailure, so
    // it holds a value here.
    throw *lastFailure;
}

// Measures the text and barcode blocks, centres them vertically as one unit and then writes the
// commands. For a 40 x 30 mm label at 203 dpi with a 2 mm margin, W is 320, H 240 and e 16,
// leaving a content area of CW 288 by CH 208 dots.
QCoro::Task<QByteArray> TscDriver::renderPerfectlyCentered(ProductLabelConfig label, PrinterConfig config, int W,
                                                           int H) const {
    const TscLayoutConfig &L = layoutConfig;
    const int dpi = config.labelDpi;
    const int e = mmToDots(label.marginMm, config);
    const int CW = W - 2 * e;
    const int CH = H - 2 * e;
    // Manual offsets are added after centring and may be negative. The bounded calls further down
    // keep the shifted positions on the label.
    const int mx = label.useManualAlignment ? mmToDots(label.manualHorizontalOffsetMm, config) : 0;
    const int my = label.useManualAlignment ? mmToDots(label.manualVerticalOffsetMm, config) : 0;

    // The blank checks also guard the optionals that are dereferenced below.
    const bool showName = label.showProductName && !isBlank(label.productName);
    const bool showPrice = label.showPrice && !isBlank(label.priceText);
    const bool showBarcode = label.showBarcode && !isBlank(label.barcodeData);
    // Cleaned before fitting, so the barcode is measured with exactly the characters that are sent
    // to the printer.
    const QString data = TscKhmerRaster::commandText(label.barcodeData.value_or(QString()));
    const BarcodeLabelType type = label.barcodeType;

    // Text block: name, then price.
    QList<TextLine> lines;
    // A line font "1" can draw wraps and is cut to the content width; any other line is a bitmap
    // as wide as the content, which ellipsises what it cannot hold.
    const auto addLines = [&](const QString &text, int maxLines) {
        if (residentFontDraws(text)) {
            // CW / L.charWidth is the number of whole characters that fit in one line.
            for (const QString &line : fittedTextLines(text, CW / L.charWidth, maxLines))
                lines.append({line, false, L.lineHeight, 0});
            return;
        }
        // maxLines does not apply from here on: the text becomes a single bitmap entry.
        const double size = hasKhmerChars(text) ? L.khmerFontSize : L.graphicTextFontSize;
        int height = L.lineHeight; // the line falls back to plain text when it is drawn
        try {
            // The height is needed before drawing, because the barcode's room and the vertical
            // centring depend on it. If measuring throws, the plain line height set above stays.
            height = std::max(1, int(std::ceil(TscKhmerRaster::buildKhmerParagraph(text, CW, size).height())));
        } catch (const std::exception &) {
        }
        lines.append({text.simplified(), true, height, size});
    };
    // A limit of zero or less still gives the name one line.
    if (showName) addLines(TscKhmerRaster::commandText(*label.productName), std::max(1, label.nameMaxLines));
    if (showPrice) addLines(TscKhmerRaster::commandText(*label.priceText), 1);
    int textBlock = 0;
    for (const TextLine &line : lines) textBlock += line.height;
    // Gaps lie between lines only: three lines have two.
    if (!lines.isEmpty()) textBlock += L.lineGap * int(lines.size() - 1);

    // Barcode block: what the text block and the gap leave of the content height, so nothing is
    // placed below the label. A barcode without that room fails the plan.
    const int captionHeight = label.showBarcodeText ? L.barcodeTextHeight : 0;
    // With CH 208, a text block of 60, a gap of 8 and a caption of 20, the bars are left 120 dots.
    const int room = CH - textBlock - (textBlock > 0 ? L.blockGap : 0) - captionHeight;
    int barcodeBlock = 0;
    int ratio = 1;
    QrBarcodeFit qr;
    LinearBarcodeFit linear;
    QString caption;
    if (showBarcode) {
        if (type == BarcodeLabelType::qrCode) {
            // Sized for the symbol the printer draws at the level the command names.
            const int side = std::min({roundHalfAway(L.qrWidthShare * CW), roundHalfAway(L.qrHeightShare * CH), room});
            qr = fitQrBarcodeAdaptive(side, data, dpi, 0, 0, side, std::nullopt, QrErrorLevel::H);
            if (label.showBarcodeText) caption = truncateSmart(data, CW / L.qrCaptionCharWidth);
            barcodeBlock = qr.size + captionHeight;
        } else {
            // Code 39 is made of narrow and wide elements, here with a ratio of 3. The value is
            // kept for the second fit below.
            ratio = type == BarcodeLabelType::code39 ? 3 : 1;
            // A content height below the smallest bar gives the bars all of it.
            const int share = std::min(std::max(roundHalfAway(barHeightShare(label.size) * CH), L.minBarHeight), CH);
            // On stock 30 mm high with CH 208 the share is 0.65 * 208, rounded to 135; if only 120
            // dots of room are left, the bars are offered 120.
            linear = fitLinear(std::min(share, room), data, dpi, 0, 0, type, CW, ratio);
            barcodeBlock = linear.height + captionHeight;
        }
    }

    int total = textBlock + barcodeBlock;
    if (textBlock > 0 && barcodeBlock > 0) total += L.blockGap;
    const int half = (CH - total) / 2;
    // With H 240, CH 208, e 16 and a total of 168, half is 20 and the block starts at 36. A manual
    // offset of 50 would make that 86, which is limited to 240 - 168 = 72 so the block still ends
    // on the label. Content taller than CH starts at the margin.
    const int y0 = bounded((half > 0 ? e + half : e) + my, 0, std::max(0, H - total));

    QByteArray out;
    QString pending;
    // Text commands gather in pending and finished bytes in out. Moving pending across before a
    // bitmap is appended keeps the commands in drawing order.
    const auto flush = [&] {
        out += encodeCommand(pending, config);
        pending.clear();
    };
    // Lines from `cursor` down; plain lines start at plainX(characters).
    const auto writeLines = [&](int cursor, auto plainX) -> QCoro::Task<int> {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const TextLine &line = lines[i];
            const bool more = i + 1 < lines.size();
            if (line.graphic) {
                flush();
                const int x = bounded(e + mx, 0, W - 1);
                // The width is cut to what remains right of x: with W 320, CW 288 and x shifted to
                // 56, the bitmap is 264 dots wide.
                auto bitmap = TscKhmerRaster::renderKhmerAsImage(config, line.text, x, cursor, std::min(CW, W - x),
                                                                 line.fontSize);
                out += co_await std::move(bitmap);
                // Advances by the height measured earlier, which is the one the centring counted
                // on.
                cursor += line.height + (more ? L.lineGap : 0);
            } else {
                pending += textCommand(plainX(int(line.text.size())), cursor, L.textFont, line.text);
                cursor += more ? L.lineHeight + L.lineGap : L.lineHeight;
            }
        }
        co_return cursor;
    };

    if (type == BarcodeLabelType::qrCode) {
        // Text above, code below.
        const int S = showBarcode ? qr.size : 0;
        int cursor = y0;
        if (!lines.isEmpty()) {
            // Text starts a third of the way into the space the code leaves free: W 320 and a code
            // of 120 dots give 66, while the code itself starts at 100.
            const int anchor = bounded(std::max((W - S) / 3, e) + mx, 0, W - 1);
            const auto plainX = [&](int characters) {
                // A long line is moved left until it ends before the right margin and padding, but
                // not beyond the left margin e.
                return bounded(anchor + L.qrTextIndent, e,
                               std::max(e, W - L.charWidth * characters - e - L.textRightPadding));
            };
            auto written = writeLines(cursor, plainX);
            cursor = co_await std::move(written);
            // Added only when there is text; otherwise the code starts at y0.
            cursor += L.blockGap;
        }
        if (showBarcode) {
            const int x = bounded(std::max((W - S) / 2, e) + mx, 0, std::max(0, W - S));
            // The H here must match the QrErrorLevel::H given to the fit. Another level can need a
            // larger symbol, and the position and size computed from qr.size would no longer hold.
            pending += QStringLiteral("QRCODE ") + num(x) + QLatin1Char(',') + num(cursor) + QStringLiteral(",H,") +
                       num(qr.cellSize) + QStringLiteral(",A,0,\"") + data + QStringLiteral("\"\n");
            if (label.showBarcodeText) {
                // The caption starts at the left edge of the code and moves left only when it
                // would run past the right margin.
                const int xc = bounded(
                    x, e, std::max(e, W - L.qrCaptionCharWidth * int(caption.size()) - e - L.textRightPadding));
                // The 4 dots of space and the caption itself must both fit in L.barcodeTextHeight,
                // which is all the layout reserved for them.
                pending += textCommand(xc, cursor + S + 4, L.textFont, caption);
            }
        }
    } else {
        // Code above, text below.
        int cursor = y0;
        if (showBarcode) {
            // The second fit uses the settled height and the real origin, so placed.x is a
            // position on the label.
            const LinearBarcodeFit placed = fitLinear(linear.height, data, dpi, e, y0, type, CW, ratio);
            // The bars are at most as wide as the offered width less the margins either side.
            const int bars = CW - 2 * (placed.x - e);
            const int x = bounded(placed.x + mx, 0, std::max(0, W - bars));
            // The 1 or 0 after the height makes the printer write the readable text under the bars
            // itself, so no TEXT command follows. Its height is already part of barcodeBlock.
            pending += QStringLiteral("BARCODE ") + num(x) + QLatin1Char(',') + num(y0) + QStringLiteral(",\"") +
                       barcodeCode(type) + QStringLiteral("\",") + num(placed.height) + QLatin1Char(',') +
                       (label.showBarcodeText ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(",0,") +
                       num(placed.narrow) + QLatin1Char(',') + num(placed.wide) + QStringLiteral(",\"") + data +
                       QStringLiteral("\"\n");
            if (placed.warning) qCWarning(lcTsc).noquote() << QStringLiteral("[TSC] Barcode Warning: ") + *placed.warning;
            // Without a barcode this step is skipped and the text starts at y0.
            cursor = y0 + barcodeBlock + L.blockGap;
        }
        const auto plainX = [&](int characters) {
            // Each line is centred by its own length: 80 dots of text on a label 320 wide start at
            // 120. The upper limit keeps a shifted line from running off the right edge.
            return bounded(std::max(e, (W - L.charWidth * characters) / 2) + mx, 0,
                           std::max(0, W - L.charWidth * characters));
        };
        auto written = writeLines(cursor, plainX);
        co_await std::move(written);
    }
    // Sends the commands written since the last bitmap. A label without graphic lines is still
    // entirely in pending at this point.
    flush();
    co_return out;
}

// ---- test page ----

QCoro::Task<QByteArray> TscDriver::buildTestPageBytes(PrinterConfig config) { co_return buildTestPage(config); }

// Uses fixed rows in dots; only the length of the rules follows the paper width and the
// resolution. A row that is moved or enlarged needs the ones below it adjusted by hand.
QByteArray TscDriver::buildTestPage(const PrinterConfig &config) const {
    const int P = config.paperWidth == PaperWidth::mm80 ? 80 : 58;
    const int D = mmToDots(P, config);
    // The %1 stays open for the y position, which each rule.arg call fills in.
    const QString rule = QStringLiteral("BAR 0,%1,") + num(D) + QStringLiteral(",2\n");
    QString page = QStringLiteral("SIZE ") + num(P) + QStringLiteral(" mm, 80 mm\n");
    page += QStringLiteral("GAP 2 mm, 0 mm\nDIRECTION 0\nREFERENCE 0, 0\nDENSITY 8\nSPEED 3\nCLS\n");
    page += textCommand(D / 2, 10, QStringLiteral("3"), QStringLiteral("=TSPL TEST PAGE="));
    page += rule.arg(45);
    page += textCommand(10, 50, QStringLiteral("2"), QStringLiteral("Printer: ") + TscKhmerRaster::commandText(config.name));
    page += textCommand(10, 72, QStringLiteral("2"),
                        QStringLiteral("Paper: ") + enumName(config.paperWidth) + QStringLiteral(" (") + num(P) +
                            QStringLiteral("mm)"));
    page += textCommand(10, 94, QStringLiteral("2"),
                        QStringLiteral("IP: ") + TscKhmerRaster::commandText(config.ipAddress) + QLatin1Char(':') +
                            num(config.port));
    page += rule.arg(118);
    page += textCommand(10, 124, QStringLiteral("2"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    page += textCommand(10, 146, QStringLiteral("2"), QStringLiteral("0123456789 !@#$%^&*()"));
    page += rule.arg(170);
    page += QStringLiteral("BARCODE 10,178,\"128\",60,1,0,2,2,\"12345678\"\n");
    // Eight characters at level M need 21 modules; at 4 dots each that is 84, so the code ends at
    // 262, above the rule at 283.
    page += QStringLiteral("QRCODE 280,178,\"M\",4,A,0,\"QR123456\"\n");
    page += rule.arg(283);
    page += textCommand(D / 2, 288, QStringLiteral("3"), QStringLiteral("TEST COMPLETE"));
    page += QStringLiteral("PRINT 1,1\n");
    return encodeCommand(page, config);
}

// ---- receipt ----

QCoro::Task<QByteArray> TscDriver::buildReceiptBytes(ReceiptData receipt, PrinterConfig config,
                                                     std::optional<ReceiptTemplateEntity>) {
    // The layout is fixed, so the template argument is not used.
    co_return buildReceipt(receipt, config);
}

// Writes the rows into body first while y counts the dots used, because the SIZE command at the
// start of the page needs the final length.
QByteArray TscDriver::buildReceipt(const ReceiptData &receipt, const PrinterConfig &config) const {
    constexpr int kRow = 24; // font "2" is 20 dots tall
    const int P = config.paperWidth == PaperWidth::mm80 ? 80 : 58;
    const int D = mmToDots(P, config);
    const auto safe = [](const QString &text) { return TscKhmerRaster::commandText(text); };
    QString body;
    int y = 10;
    // Moves y on by 24 dots, or 32 for the larger font "3", so the next row is always placed below
    // the one just written.
    const auto row = [&](const QString &text, const QString &font = QStringLiteral("2")) {
        body += textCommand(10, y, font, text);
        y += font == QLatin1String("3") ? kRow + 8 : kRow;
    };
    const auto rule = [&] {
        // The bar lies 4 dots below the current position and the rule takes 12 in all, which
        // separates it from the rows on both sides.
        body += QStringLiteral("BAR 0,") + num(y + 4) + QLatin1Char(',') + num(D) + QStringLiteral(",2\n");
        y += 12;
    };
    const auto money = [](double amount) { return MoneyFormatter::formatUsd(amount); };

    row(safe(config.name), QStringLiteral("3"));
    row(QStringLiteral("Receipt: ") + safe(receipt.receiptNumber));
    row(QStringLiteral("Date: ") + receipt.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    if (receipt.cashierName) row(QStringLiteral("Cashier: ") + safe(*receipt.cashierName));
    rule();
    for (const ReceiptLineItem &item : receipt.items) {
        // A name of 23 or more characters becomes its first 21 and a point, 22 in total; one of
        // exactly 22 is left whole.
        const QString name = item.name.size() > 22 ? item.name.left(21) + QLatin1Char('.') : item.name;
        row(safe(name));
        row(QStringLiteral("  ") + QString::number(item.qty) + QStringLiteral(" x ") + money(item.unitPrice) +
            QStringLiteral("  ") + money(item.lineTotal));
        if (item.itemDiscountPct)
            row(QStringLiteral("  Discount ") + MoneyFormatter::formatNumber(*item.itemDiscountPct, 0) +
                QLatin1Char('%'));
    }
    rule();
    // Discount and tax rows are left out when the amount is zero or negative.
    if (receipt.discountTotal > 0) row(QStringLiteral("Discount: -") + money(receipt.discountTotal));
    if (receipt.taxTotal > 0) row(QStringLiteral("Tax: ") + money(receipt.taxTotal));
    row(QStringLiteral("TOTAL: ") + money(receipt.total), QStringLiteral("3"));
    row(QStringLiteral("Payment: ") + receiptPaymentName(receipt.paymentMethod));
    if (receipt.cashReceived) row(QStringLiteral("Cash: ") + money(*receipt.cashReceived));
    // Depends on the value being present, not on its amount, so a change of zero is still printed.
    if (receipt.changeGiven) row(QStringLiteral("Change: ") + money(*receipt.changeGiven));
    rule();
    row(QStringLiteral("Thank you for your purchase!"));

    // Converts the used dots plus a foot of 20 to whole millimetres, rounded up so the last row is
    // not cut off. With y at 500 and 203 dpi, 520 dots are 65.06 mm and give 66. The lower limit
    // of 1 prevents a division by zero.
    const int lengthMm = int(std::ceil((y + 20) * 25.4 / std::max(1, config.labelDpi)));
    QString page = QStringLiteral("SIZE ") + num(P) + QStringLiteral(" mm, ") + num(lengthMm) + QStringLiteral(" mm\n");
    page += QStringLiteral("GAP 2 mm, 0 mm\nDIRECTION 0\nREFERENCE 0, 0\nDENSITY 8\nSPEED 3\nCLS\n");
    page += body + QStringLiteral("PRINT 1,1\n");
    return encodeCommand(page, config);
}

} // namespace pos
