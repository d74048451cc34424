#include "feature/pos/printing/barcode_fitting.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pos {

namespace {

// Products like 6.35 × 300 / 25.4 land a hair off whole numbers; without the slack a ceiling
// would add a whole dot.
constexpr double kSlack = 1e-9;

int ceilDots(double mm, int dpi) { return int(std::ceil(mm * dpi / 25.4 - kSlack)); }

QString typeName(BarcodeLabelType type) { return enumName(type).toUpper(); }

int characterCount(const QString &data) { return int(data.toUcs4().size()); }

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

// Smallest QR version whose byte-mode capacity at level M holds `bytes`; 0 when none does.
// Sizing a longer payload as a smaller version would print a symbol larger than the room found.
int qrVersionFor(qsizetype bytes) {
    constexpr int capacities[] = {14,   26,   42,   62,   84,   106,  122,  152,  180,  213,  251,  287,  331,  362,
                                  412,  450,  504,  560,  624,  666,  711,  779,  857,  911,  997,  1059, 1125, 1190,
                                  1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331};
    for (int i = 0; i < int(std::size(capacities)); ++i)
        if (bytes <= capacities[i]) return i + 1;
    return 0;
}

} // namespace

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
    const int lowest = relaxModuleWidthToFit ? 1 : minModule;
    const int preferred = std::max(1, roundDots(0.33, dpi));
    int n = std::clamp(std::max(lowest, preferred), 1, 10);

    const auto width = [&](int module) { return symbolWidth(type, module, length, wideRatio); };
    const auto quiet = [&](int module) { return std::max(module * limits.quietZoneModules, minQuiet); };

    while (width(n) + 2 * quiet(n) > W && n > lowest) --n;

    if (width(n) > W)
        throw BarcodeRenderException(QStringLiteral("Label is too small to render a valid ") + name +
                                     QStringLiteral(" barcode. Try a larger label or a shorter barcode value."));
    if (width(n) + 2 * quiet(n) > W)
        throw BarcodeRenderException(QStringLiteral("Label is too small to render a valid ") + name +
                                     QStringLiteral(" barcode with the required quiet zone."));

    const int minHeight = std::max(1, ceilDots(limits.minHeightMm, dpi));
    LinearBarcodeFit fit;
    if (relaxModuleWidthToFit && n < minModule)
        fit.warning = name + QStringLiteral(" module width was reduced below the recommended minimum to fit the "
                                            "label size. Scanning reliability may be lower.");
    else if (heightDots < minHeight)
        fit.warning = name + QStringLiteral(" barcode height was reduced to fit the label and may scan less reliably.");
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
    return fitLinearBarcode(heightDots, data, dpi, originX, originY, type, availableWidthDots, wideRatio, true);
}

QrBarcodeFit fitQrBarcode(int availableHeightDots, const QString &data, int dpi, int originX,
                          std::optional<double> minQuietZoneMm, int originY, int availableWidthDots,
                          bool relaxQuietZone) {
    const int W = availableWidthDots;
    const int H = availableHeightDots;
    const QString tooSmall = QStringLiteral("Label is too small to render a QR code.");
    if (W <= 0 || H <= 0) throw BarcodeRenderException(tooSmall);

    // The printer encodes the UTF-8 bytes, so a Khmer character takes three of them.
    const int version = qrVersionFor(data.toUtf8().size());
    if (version == 0) throw BarcodeRenderException(QStringLiteral("The QR code data is too long."));
    const int modules = 4 * version + 17;
    const int side = std::min(W, H);
    const int largest = side / modules;
    if (largest < 1) throw BarcodeRenderException(tooSmall);

    const BarcodeLimits limits = barcodeLimits(BarcodeLabelType::qrCode);
    const int smallest = relaxQuietZone ? 1 : std::max(1, ceilDots(limits.minModuleMm, dpi));
    const int recommended = ceilDots(limits.recommendedModuleMm, dpi);
    const int start = std::min(std::clamp(std::max(smallest, recommended), 1, 16), largest);
    const int minQuiet = minQuietZoneMm && *minQuietZoneMm > 0 ? std::max(1, ceilDots(*minQuietZoneMm, dpi)) : 0;
    const auto fourModules = [](int cell) { return int(std::lround(4.0 * cell)); };

    std::optional<QrBarcodeFit> found;
    const auto take = [&](int cell, int size, int quiet) {
        found = QrBarcodeFit{originX + std::max(0, (W - size) / 2), originY + std::max(0, (H - size) / 2), cell, size,
                             quiet, size + 2 * quiet};
    };
    for (int cell = start; cell >= smallest && !found; --cell) {
        const int size = modules * cell;
        const int quiet = std::max(fourModules(cell), minQuiet);
        if (size + 2 * quiet <= W && size + 2 * quiet <= H) take(cell, size, quiet);
    }
    // The quiet zone gives way to whatever room is left around the symbol.
    for (int cell = start; relaxQuietZone && cell >= 1 && !found; --cell) {
        const int size = modules * cell;
        if (size > W || size > H) continue;
        const int quiet = std::max(std::min(fourModules(cell), std::max(0, (side - size) / 2)), minQuiet);
        if (size + 2 * quiet <= W && size + 2 * quiet <= H) take(cell, size, quiet);
    }
    if (!found)
        throw BarcodeRenderException(
            QStringLiteral("Label is too small to render a valid QR code with the required quiet zone."));
    return *found;
}

QrBarcodeFit fitQrBarcodeAdaptive(int availableHeightDots, const QString &data, int dpi, int originX, int originY,
                                  int availableWidthDots, std::optional<double> minQuietZoneMm) {
    try {
        return fitQrBarcode(availableHeightDots, data, dpi, originX, minQuietZoneMm, originY, availableWidthDots);
    } catch (const BarcodeRenderException &) {
    }
    return fitQrBarcode(availableHeightDots, data, dpi, originX, std::nullopt, originY, availableWidthDots, true);
}

} // namespace pos
