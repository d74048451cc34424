#include "core/widgets/color_extension.h"

#include <algorithm>

QColor shiftLightness(const QColor &color, double amount) {
    const QColor hsl = color.toHsl();
    const double lightness = std::clamp(double(hsl.lightnessF()) + amount, 0.0, 1.0);
    // Achromatic colours report hue -1, which fromHslF accepts as "no hue".
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF());
}
