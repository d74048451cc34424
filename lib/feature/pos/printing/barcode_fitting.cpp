/*
 * Works out in whole printer dots how large a barcode can be drawn in a given area and where it
 * goes, and cuts text into lines of limited length. The fitting functions turn millimetre limits
 * into dots for the printer's dpi, start from a preferred module size and shrink it until symbol
 * and quiet zone fit, or throw BarcodeRenderException. The adaptive variants try the strict rules
 * first and loosen them only after that exception. For QR codes the data first decides the
 * version, and with it the number of modules per side.
 */
#include "feature/pos/printing/barcode_fitting.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace pos {

namespace {

// Products like 6.35 × 300 / 25.4 land a hair off whole numbers; without the slack a ceiling
// would add a whole dot.
constexpr double kSlack = 1e-9;

// Rounds up so that a minimum size is still met in whole dots: 0.25 mm at 203 dpi is 1.998 and
// becomes 2, and 6.35 mm at 300 dpi is 75 and stays 75.
int ceilDots(double mm, int dpi) { return int(std::ceil(mm * dpi / 25.4 - kSlack)); }

QString typeName(BarcodeLabelType type) { return enumName(type).toUpper(); }

// Counts code points rather than QChars, so a character stored as a surrogate pair counts once.
int characterCount(const QString &data) { return int(data.toUcs4().size()); }

// Total width in dots for a module of n dots, without quiet zones. Ten characters take 11 * 10 +
// 35 = 145 modules in Code 128, and with ratio 3 they take 16 * 12 = 192 in Code 39, where the two
// extra characters are start and stop. EAN-13 and UPC-A are 95 modules wide whatever the length.
int symbolWidth(BarcodeLabelType type, int n, int length, int ratio) {
    switch (type) {
    case BarcodeLabelType::code39: return n * (3 * ratio + 7) * (length + 2);
    case BarcodeLabelType::ean13:
    case BarcodeLabelType::upcA: return 95 * n;
    case BarcodeLabelType::code128:
    case BarcodeLabelType::qrCode: break;
    }
    return n * (11 * length + 35);
}

// Data codewords of QR versions 1 to 40 at levels L, M, Q and H.
constexpr int kQrDataCodewords[40][4] = {
    {19, 16, 13, 9},         {34, 28, 22, 16},        {55, 44, 34, 26},        {80, 64, 48, 36},
    {108, 86, 62, 46},       {136, 108, 76, 60},      {156, 124, 88, 66},      {194, 154, 110, 86},
    {232, 182, 132, 100},    {274, 216, 154, 122},    {324, 254, 180, 140},    {370, 290, 206, 158},
    {428, 334, 244, 180},    {461, 365, 261, 197},    {523, 415, 295, 223},    {589, 453, 325, 253},
    {647, 507, 367, 283},    {721, 563, 397, 313},    {795, 627, 445, 341},    {861, 669, 485, 385},
    {932, 714, 512, 406},    {1006, 782, 568, 442},   {1094, 860, 614, 464},   {1174, 914, 664, 514},
    {1276, 1000, 718, 538},  {1370, 1062, 754, 596},  {1468, 1128, 808, 628},  {1531, 1193, 871, 661},
    {1631, 1267, 911, 701},  {1735, 1373, 985, 745},  {1843, 1455, 1033, 793}, {1955, 1541, 1115, 845},
    {2071, 1631, 1171, 901}, {2191, 1725, 1231, 961}, {2306, 1812, 1286, 986}, {2434, 1914, 1354, 1054},
    {2566, 1992, 1426, 1096}, {2702, 2102, 1502, 1142}, {2812, 2216, 1582, 1222}, {2956, 2334, 1666, 1276},
};

// Ordered from narrowest to widest character set; qrVersionFor() relies on that when it takes the
// larger of two modes.
enum class QrMode { numeric, alphanumeric, byte };

bool isQrAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::string_view(" $%*+-./:").find(c) != std::string_view::npos;
}

// Bits of the one segment holding `count` characters in `mode`, for a symbol of `version`.
int segmentBits(QrMode mode, qsizetype count, int version) {
    // The character count field grows at versions 10 and 27, so the same data can need more bits
    // in a larger symbol and must be measured again for each version.
    const int band = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    const qsizetype n = count;
    switch (mode) {
    case QrMode::numeric: {
        constexpr int countBits[] = {10, 12, 14};
        // Three digits share 10 bits, and a rest of two or one takes 7 or 4. Eight digits in
        // version 1 need 4 + 10 + 20 + 7 = 41 bits.
        return int(4 + countBits[band] + 10 * (n / 3) + (n % 3 == 2 ? 7 : n % 3 == 1 ? 4 : 0));
    }
    case QrMode::alphanumeric: {
        constexpr int countBits[] = {9, 11, 13};
        // Two characters share 11 bits and a single one left over takes 6, so five characters in
        // version 1 need 4 + 9 + 22 + 6 = 41 bits.
        return int(4 + countBits[band] + 11 * (n / 2) + 6 * (n % 2));
    }
    case QrMode::byte: break;
    }
    constexpr int countBits[] = {8, 16, 16};
    return int(4 + countBits[band] + 8 * n);
}

// Smallest QR version that holds `data` at `level`; 0 when none does. The printer encodes the
// UTF-8 bytes, so a Khmer character takes three of them.
int qrVersionFor(const QString &data, QrErrorLevel level) {
    const QByteArray bytes = data.toUtf8();
    QrMode mode = QrMode::numeric;
    for (const char c : bytes) {
        if (c >= '0' && c <= '9') continue;
        // Taking the larger mode means a later letter cannot pull the data back from byte mode,
        // which one unsuitable byte has already forced.
        if (isQrAlphanumeric(c)) mode = std::max(mode, QrMode::alphanumeric);
        else mode = QrMode::byte;
    }
    // Compares bits with bits, at eight per codeword, and the level indexes the table columns, so
    // its values must run L, M, Q, H. Twenty bytes at M need 172 bits: version 1 holds 128,
    // version 2 holds 224, so the answer is 2.
    for (int version = 1; version <= 40; ++version)
        if (segmentBits(mode, bytes.size(), version) <= 8 * kQrDataCodewords[version - 1][int(level)]) return version;
    return 0;
}

} // namespace

// Modules along one side: version 2 gives 25. Zero means the data fits no version, and callers
// must check for it before dividing.
int qrModulesFor(const QString &data, QrErrorLevel level) {
    const int version = qrVersionFor(data, level);
    return version == 0 ? 0 : 4 * version + 17;
}

int roundDots(double mm, int dpi) {
    const double v = mm * dpi / 25.4;
    const double r = std::floor(std::abs(v) + 0.5 + kSlack);
    return int(v < 0 ? -r : r);
}

BarcodeLimits barcodeLimits(BarcodeLabelType type) {
    switch (type) {
    case BarcodeLabelType::ean13:
    case BarcodeLabelType::upcA: return {0.25, 0.33, 18.0, 7};
    case BarcodeLabelType::code128:
    case BarcodeLabelType::code39: return {0.25, 0.33, 12.7, 10};
    case BarcodeLabelType::qrCode: break;
    }
    return {0.38, 0.5, 0.0, 4};
}

LinearBarcodeFit fitLinearBarcode(int heightDots, const QString &data, int dpi, int originX, int originY,
                                  BarcodeLabelType type, int availableWidthDots, int wideRatio,
                                  bool relaxModuleWidthToFit) {
    const QString name = typeName(type);
    const int W = availableWidthDots;
    if (W < 1 || heightDots < 1)
        throw BarcodeRenderException(QStringLiteral("Label is too small to render a ") + name +
                                     QStringLiteral(" barcode."));

    const BarcodeLimits limits = barcodeLimits(type);
    const int length = characterCount(data);
    const int minQuiet = std::max(1, ceilDots(6.35, dpi));
    const int minModule = std::max(1, ceilDots(limits.minModuleMm, dpi));
    // The strict fit stops at the smallest recommended module; the relaxed one may go down to a
    // single dot. At 203 dpi the search starts at 3 dots and ends at 2 or 1.
    const int lowest = relaxModuleWidthToFit ? 1 : minModule;
    const int preferred = std::max(1, roundDots(0.33, dpi));
    int n = std::clamp(std::max(lowest, preferred), 1, 10);

    const auto width = [&](int module) { return symbolWidth(type, module, length, wideRatio); };
    // The larger of two demands on each side. At 203 dpi, 6.35 mm is 51 dots, which outweighs 10
    // modules of 3 dots.
    const auto quiet = [&](int module) { return std::max(module * limits.quietZoneModules, minQuiet); };

    while (width(n) + 2 * quiet(n) > W && n > lowest) --n;

    // Tells apart bars that are too wide by themselves from bars that fit but leave too little
    // blank space, as the two get different messages.
    if (width(n) > W)
        throw BarcodeRenderException(QStringLiteral("Label is too small to render a valid ") + name +
                                     QStringLiteral(" barcode. Try a larger label or a shorter barcode value."));
    if (width(n) + 2 * quiet(n) > W)
        throw BarcodeRenderException(QStringLiteral("Label is too small to render a valid ") + name +
                                     QStringLiteral(" barcode with the required quiet zone."));

    const int minHeight = std::max(1, ceilDots(limits.minHeightMm, dpi));
    LinearBarcodeFit fit;
    // There is room for one warning, and a reduced module width takes precedence over a reduced
    // height.
    if (relaxModuleWidthToFit && n < minModule)
        fit.warning = name + QStringLiteral(" module width was reduced below the recommended minimum to fit the "
                                            "label size. Scanning reliability may be lower.");
    else if (heightDots < minHeight)
        fit.warning = name + QStringLiteral(" barcode height was reduced to fit the label and may scan less reliably.");
    // Centres the bars in the width. A ten-character Code 128 at 203 dpi in 400 dots: a 3-dot
    // module needs 435 + 102, a 2-dot module 290 + 102 = 392, so n is 2 and the bars start 55 dots
    // in.
    fit.x = originX + (W - width(n)) / 2;
    fit.y = originY;
    fit.height = heightDots;
    fit.narrow = n;
    fit.wide = std::clamp(wideRatio * n, 1, 30);
    return fit;
}

LinearBarcodeFit fitLinearBarcodeAdaptive(int heightDots, const QString &data, int dpi, int originX, int originY,
                                          BarcodeLabelType type, int availableWidthDots, int wideRatio) {
    try {
        return fitLinearBarcode(heightDots, data, dpi, originX, originY, type, availableWidthDots, wideRatio);
    } catch (const BarcodeRenderException &) {
    }
    // Reached only when the strict fit threw. If the relaxed one throws as well, that exception
    // goes to the caller.
    return fitLinearBarcode(heightDots, data, dpi, originX, originY, type, availableWidthDots, wideRatio, true);
}

QrBarcodeFit fitQrBarcode(int availableHeightDots, const QString &data, int dpi, int originX,
                          std::optional<double> minQuietZoneMm, int originY, int availableWidthDots,
                          bool relaxQuietZone, QrErrorLevel level) {
    const int W = availableWidthDots;
    const int H = availableHeightDots;
    const QString tooSmall = QStringLiteral("Label is too small to render a QR code.");
    if (W <= 0 || H <= 0) throw BarcodeRenderException(tooSmall);

    const int modules = qrModulesFor(data, level);
    if (modules == 0) throw BarcodeRenderException(QStringLiteral("The QR code data is too long."));
    const int side = std::min(W, H);
    // The largest cell that fits the shorter side even with no quiet zone; below one dot nothing
    // can be drawn in either mode.
    const int largest = side / modules;
    if (largest < 1) throw BarcodeRenderException(tooSmall);

    const BarcodeLimits limits = barcodeLimits(BarcodeLabelType::qrCode);
    const int smallest = relaxQuietZone ? 1 : std::max(1, ceilDots(limits.minModuleMm, dpi));
    const int recommended = ceilDots(limits.recommendedModuleMm, dpi);
    // May come out below smallest in a tight area. The strict loop then does not run at all and
    // the function ends in the exception.
    const int start = std::min(std::clamp(std::max(smallest, recommended), 1, 16), largest);
    // A missing, zero or negative minimum adds no demand beyond the four modules.
    const int minQuiet = minQuietZoneMm && *minQuietZoneMm > 0 ? std::max(1, ceilDots(*minQuietZoneMm, dpi)) : 0;
    const auto fourModules = [](int cell) { return int(std::lround(4.0 * cell)); };

    std::optional<QrBarcodeFit> found;
    const auto take = [&](int cell, int size, int quiet) {
        found = QrBarcodeFit{originX + std::max(0, (W - size) / 2), originY + std::max(0, (H - size) / 2), cell, size,
                             quiet, size + 2 * quiet};
    };
    // Takes the largest cell with a full quiet zone. At 203 dpi smallest and recommended are both
    // 4 dots, so 25 modules need 100 + 2 * 16 = 132 dots. In a 120-dot square the strict fit
    // fails, while the relaxed one goes on to 3 dots and 75 + 24 = 99.
    for (int cell = start; cell >= smallest && !found; --cell) {
        const int size = modules * cell;
        const int quiet = std::max(fourModules(cell), minQuiet);
        if (size + 2 * quiet <= W && size + 2 * quiet <= H) take(cell, size, quiet);
    }
    // The quiet zone gives way to whatever room is left around the symbol.
    for (int cell = start; relaxQuietZone && cell >= 1 && !found; --cell) {
        const int size = modules * cell;
        if (size > W || size > H) continue;
        // With 25 modules in 30 dots, even a 1-dot cell lacks room for four modules around it; the
        // quiet zone shrinks to (30 - 25) / 2 = 2 and 29 dots fit. The caller's minimum still
        // holds if it is larger.
        const int quiet = std::max(std::min(fourModules(cell), std::max(0, (side - size) / 2)), minQuiet);
        if (size + 2 * quiet <= W && size + 2 * quiet <= H) take(cell, size, quiet);
    }
    if (!found)
        throw BarcodeRenderException(
            QStringLiteral("Label is too small to render a valid QR code with the required quiet zone."));
    return *found;
}

QrBarcodeFit fitQrBarcodeAdaptive(int availableHeightDots, const QString &data, int dpi, int originX, int originY,
                                  int availableWidthDots, std::optional<double> minQuietZoneMm, QrErrorLevel level) {
    try {
        return fitQrBarcode(availableHeightDots, data, dpi, originX, minQuietZoneMm, originY, availableWidthDots, false,
                            level);
    } catch (const BarcodeRenderException &) {
    }
    // The second attempt also drops the caller's minimum quiet zone, which could otherwise make it
    // fail for the same reason.
    return fitQrBarcode(availableHeightDots, data, dpi, originX, std::nullopt, originY, availableWidthDots, true, level);
}

QrBarcodeFit fitQrBarcodeBesideText(int availableHeightDots, const QString &data, int dpi, int originX, int originY,
                                    int availableWidthDots, std::optional<double> minQuietZoneMm, QrErrorLevel level) {
    try {
        return fitQrBarcode(availableHeightDots, data, dpi, originX, minQuietZoneMm, originY, availableWidthDots, false,
                            level);
    } catch (const BarcodeRenderException &e) {
        // Smaller cells cannot help data that fits no version, so this error is passed on. The
        // text must match the one thrown by fitQrBarcode(); past this point modules is not zero.
        if (e.message == QLatin1String("The QR code data is too long.")) throw;
    }
    // Text right against the symbol hides its finder patterns from a reader.
    const int W = availableWidthDots;
    const int H = availableHeightDots;
    const int modules = qrModulesFor(data, level);
    // Rounds where the strict fit rounds up: 0.38 mm at 203 dpi is 3.04 dots, so 3 is allowed here
    // instead of 4. The cell gives way and the four modules of quiet zone stay.
    const int smallest = std::max(1, roundDots(barcodeLimits(BarcodeLabelType::qrCode).minModuleMm, dpi));
    const int recommended = ceilDots(barcodeLimits(BarcodeLabelType::qrCode).recommendedModuleMm, dpi);
    // The eight extra modules are the quiet zones of both sides. For 25 modules in a 120-dot
    // square that is 120 / 33 = 3 dots.
    const int start = std::min(std::clamp(recommended, 1, 16), std::min(W, H) / std::max(1, modules + 8));
    for (int cell = start; cell >= smallest; --cell) {
        const int size = modules * cell;
        const int quiet = 4 * cell;
        if (size + 2 * quiet <= W && size + 2 * quiet <= H)
            return {originX + (W - size) / 2, originY + (H - size) / 2, cell, size, quiet, size + 2 * quiet};
    }
    throw BarcodeRenderException(
        QStringLiteral("Label is too small to render a valid QR code with the required quiet zone."));
}

// ---- text lines ----

namespace {

const QString kTextEllipsis = QStringLiteral("...");

QString trimmedRight(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

} // namespace

// True when all characters are printable ASCII, from the space to the tilde; an empty text passes
// too.
bool residentFontDraws(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

QString ellipsized(const QString &text, int maxChars) {
    const QString t = text.trimmed();
    if (t.size() <= maxChars) return t;
    // With no room for text beside the dots, only as many dots as fit are returned, and none for a
    // limit of zero or less.
    if (maxChars <= kTextEllipsis.size()) return kTextEllipsis.left(std::max(0, maxChars));
    QString cut = t.left(maxChars - kTextEllipsis.size());
    // Back to the last whole word, unless the cut ends one already; a blank near the start would
    // leave too little of the text.
    const qsizetype blank = cut.lastIndexOf(QLatin1Char(' '));
    // With a limit of 16, "Green apple juice" is first cut to "Green apple j" and then to "Green
    // apple...". With 14 the cut already ends at a word and stays. Reading the character after the
    // cut is in range because t is longer than the limit.
    if (t.at(cut.size()) != QLatin1Char(' ') && blank > 5) cut.truncate(blank);
    return trimmedRight(cut) + kTextEllipsis;
}

// Breaks text into at most maxLines lines of at most maxChars characters; a limit below one or a
// blank text gives no lines.
QStringList fittedTextLines(const QString &text, int maxChars, int maxLines) {
    QStringList lines;
    if (maxChars < 1 || maxLines < 1) return lines;
    QString rest = text.simplified();
    while (!rest.isEmpty()) {
        // The last permitted line receives all that is left, so text that does not fit ends in
        // dots instead of vanishing unnoticed.
        if (lines.size() + 1 == maxLines || rest.size() <= maxChars) {
            lines << ellipsized(rest, maxChars);
            break;
        }
        // The last blank that keeps the line within bounds; a longer word is split.
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), maxChars);
        // A blank at index maxChars itself counts, as it is not printed: with a limit of 5, "Green
        // apple" becomes "Green" and "apple". Without a blank the word is split at the limit, so
        // each pass removes at least one character and the loop ends.
        if (cut <= 0) cut = maxChars;
        lines << trimmedRight(rest.left(cut));
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

} // namespace pos
