#pragma once

#include "feature/pos/printing/product_label_config.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace pos {

// A barcode that cannot be placed on the label, or a label that cannot be rendered. The message
// is meant for the user; its text form is the message alone.
class BarcodeRenderException : public std::exception {
public:
    explicit BarcodeRenderException(QString message) : message(std::move(message)), what_(this->message.toUtf8()) {}

    QString toString() const { return message; }
    const char *what() const noexcept override { return what_.constData(); }

    QString message;

private:
    QByteArray what_;
};

// Printing figures of a symbology.
struct BarcodeLimits {
    double minModuleMm = 0.0;
    double recommendedModuleMm = 0.0;
    double minHeightMm = 0.0;
    int quietZoneModules = 0;

    bool operator==(const BarcodeLimits &) const = default;
};

BarcodeLimits barcodeLimits(BarcodeLabelType type);

// Millimetres in printer dots at `dpi`, halves away from zero; the slack keeps an exact half
// that lands a hair low from rounding down.
int roundDots(double mm, int dpi);

// Where and how large a 1-D barcode goes, in printer dots.
struct LinearBarcodeFit {
    int x = 0;      // left edge of the bars
    int y = 0;      // top edge
    int height = 0; // bar height
    int narrow = 0; // narrow module width
    int wide = 0;   // wide element width
    std::optional<QString> warning; // reduced scan quality

    bool operator==(const LinearBarcodeFit &) const = default;
};

// QR error-correction levels, lowest first. A printer draws the level its command names, and the
// level decides how many modules the payload needs.
enum class QrErrorLevel { L, M, Q, H };

// Modules per side of the smallest QR symbol that holds `data` at `level`, encoded in the one mode
// an automatic encoder picks for it (numeric, alphanumeric, or bytes of its UTF-8); 0 when no
// symbol holds it.
int qrModulesFor(const QString &data, QrErrorLevel level);

// Where and how large a QR code goes, in printer dots.
struct QrBarcodeFit {
    int x = 0; // top-left corner of the symbol, quiet zone not included
    int y = 0;
    int cellSize = 0;
    int size = 0;      // symbol side without quiet zone
    int quietZone = 0; // on each side
    int totalSize = 0; // size plus both quiet zones

    bool operator==(const QrBarcodeFit &) const = default;
};

// Chooses module width and position for a 1-D barcode centred in `availableWidthDots` from
// `originX`, keeping a quiet zone on both sides. `relaxModuleWidthToFit` lets the module go down
// to one dot (with a warning). Throws BarcodeRenderException when it cannot fit.
LinearBarcodeFit fitLinearBarcode(int heightDots, const QString &data, int dpi, int originX, int originY,
                                  BarcodeLabelType type, int availableWidthDots, int wideRatio,
                                  bool relaxModuleWidthToFit = false);

// fitLinearBarcode, and once more with relaxed modules when that cannot fit.
LinearBarcodeFit fitLinearBarcodeAdaptive(int heightDots, const QString &data, int dpi, int originX, int originY,
                                          BarcodeLabelType type, int availableWidthDots, int wideRatio);

// Chooses the cell size of a QR code centred in the offered area, for the symbol `level` needs.
// `minQuietZoneMm` (when positive) is the smallest quiet zone; `relaxQuietZone` allows one-dot
// cells and lets the quiet zone shrink to the room left. Throws BarcodeRenderException when it
// cannot fit.
QrBarcodeFit fitQrBarcode(int availableHeightDots, const QString &data, int dpi, int originX,
                          std::optional<double> minQuietZoneMm, int originY, int availableWidthDots,
                          bool relaxQuietZone = false, QrErrorLevel level = QrErrorLevel::M);

// fitQrBarcode with the given minimum, then relaxed without a minimum when that cannot fit.
QrBarcodeFit fitQrBarcodeAdaptive(int availableHeightDots, const QString &data, int dpi, int originX, int originY,
                                  int availableWidthDots, std::optional<double> minQuietZoneMm = std::nullopt,
                                  QrErrorLevel level = QrErrorLevel::M);

// fitQrBarcode with the given minimum, then, for a code that text lines border, a quiet zone of
// four modules however little room is left, on cells no smaller than the QR minimum module to
// the nearest dot. Throws BarcodeRenderException when that cannot fit.
QrBarcodeFit fitQrBarcodeBesideText(int availableHeightDots, const QString &data, int dpi, int originX, int originY,
                                    int availableWidthDots, std::optional<double> minQuietZoneMm = std::nullopt,
                                    QrErrorLevel level = QrErrorLevel::M);

// ---- text lines ----

// Printable ASCII, the one set the label printers' resident bitmap fonts draw in every code
// page; any other character (an en dash, an accented letter, Khmer) goes as a graphic.
bool residentFontDraws(const QString &text);

// At most `maxChars` characters: cut back to a near blank and ended with "...".
QString ellipsized(const QString &text, int maxChars);

// `text` broken at blanks into at most `maxLines` lines of at most `maxChars` characters. A word
// longer than a line is split; what the last line cannot hold is cut with "...".
QStringList fittedTextLines(const QString &text, int maxChars, int maxLines = 1);

} // namespace pos
