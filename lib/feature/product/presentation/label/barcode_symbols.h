#pragma once

#include "feature/pos/printing/product_label_config.h"

#include <QString>

#include <optional>
#include <vector>

namespace product {

// One piece of a linear symbol laid out in a given width and height (logical pixels).
struct BarcodeElement {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool dark = true;      // bars only
    QString text;          // set on the human-readable line, which is never a bar
    bool isText() const { return !text.isEmpty(); }
};

// A linear symbol's modules, encoded once; `elements` spreads them over any width.
class LinearBarcodeEncoder {
public:
    // None when the text is not valid for the type (or the type is not linear).
    static std::optional<LinearBarcodeEncoder> create(pos::BarcodeLabelType type, const QString &data);

    // Bars (and the text line when asked for) stretched over exactly `width` × `height`.
    std::vector<BarcodeElement> elements(double width, double height, bool withText) const;
    int moduleCount() const { return static_cast<int>(modules_.size()); }
    const QString &humanText() const { return humanText_; }

private:
    std::vector<bool> modules_;
    QString humanText_;
};

// The modules of a QR code at error-correction level H (row-major, side × side); none when the
// text cannot be encoded.
struct QrModules {
    int side = 0;
    std::vector<bool> dark;
};
std::optional<QrModules> encodeQr(const QString &data);

} // namespace product
