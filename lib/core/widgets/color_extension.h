#pragma once

#include <QColor>

// The colour with `amount` added to its HSL lightness, clamped to 0..1; hue, saturation and
// opacity are kept. Negative amounts darken.
QColor shiftLightness(const QColor &color, double amount);

struct ColorExtension {
    static QColor shift(const QColor &color, double amount) { return shiftLightness(color, amount); }
};
