/*
 * Converts colours between "#RRGGBB" text, QColor and HSV, and judges whether one is dark. The
 * functions are independent and keep no state beyond a compiled pattern. Alpha is ignored
 * throughout.
 */
#include "feature/app_config/presentation/widgets/color_math.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace app_config {

std::optional<QColor> parseHexColor(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) return std::nullopt;
    // The pattern guarantees six hex digits, so the conversion cannot fail: "#FFB300" gives 255,
    // 179, 0.
    const uint rgb = trimmed.mid(1).toUInt(nullptr, 16);
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QString colorToHex(const QColor &color) {
    const auto channel = [](float value) {
        // Rounds, since truncating could lose a step when a float channel falls just below its
        // byte.
        const int byte = std::clamp(int(std::lround(double(value) * 255.0)), 0, 255);
        return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    };
    return QStringLiteral("#") + channel(color.redF()) + channel(color.greenF()) + channel(color.blueF());
}

QColor hsvToColor(const HsvColor &hsv) {
    // A hue of 360 wraps to 0, keeping the sector below 6.
    const double h = std::fmod(std::clamp(hsv.hue, 0.0, 360.0), 360.0) / 60.0;
    const double s = std::clamp(hsv.saturation, 0.0, 1.0);
    const double v = std::clamp(hsv.value, 0.0, 1.0);
    const double chroma = v * s;
    const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    const double m = v - chroma;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    default: r = chroma; b = x; break;
    }
    return QColor::fromRgbF(float(r + m), float(g + m), float(b + m));
}

HsvColor colorToHsv(const QColor &color) {
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    HsvColor hsv;
    hsv.value = max;
    hsv.saturation = max > 0 ? delta / max : 0.0;
    // A grey has no hue, so the struct's initial one stays.
    if (delta > 0) {
        double hue = 0;
        if (max == r) hue = std::fmod((g - b) / delta, 6.0);
        else if (max == g) hue = (b - r) / delta + 2.0;
        else hue = (r - g) / delta + 4.0;
        hue *= 60.0;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, which becomes 330.
        if (hue < 0) hue += 360.0;
        hsv.hue = hue;
    }
    return hsv;
}

bool isDarkColor(const QColor &color) {
    // Green weighs most: pure green scores 0.7152 and is light, pure red 0.2126 and dark.
    const double luminance = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    return luminance < 0.5;
}

} // namespace app_config
