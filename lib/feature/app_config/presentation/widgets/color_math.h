#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace app_config {

// Hue in degrees 0..360, saturation and value 0..1; always opaque.
struct HsvColor {
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;
    bool operator==(const HsvColor &) const = default;
};

// "#RRGGBB" in either case after trimming; anything else gives none.
std::optional<QColor> parseHexColor(const QString &text);
// "#" and six upper-case hex digits, each channel rounded to the nearest of 0..255.
QString colorToHex(const QColor &color);
QColor hsvToColor(const HsvColor &hsv);
HsvColor colorToHsv(const QColor &color);
// Whether a label on `color` should be white rather than near-black.
bool isDarkColor(const QColor &color);

} // namespace app_config
