#pragma once

#include <QChar>
#include <QColor>
#include <QIcon>
#include <QString>

// The application's icon font "FA" (FontAwesome 4.7) and the Material Icons font, each loaded
// once on first use. Both answer an empty family when the font file is missing, so callers can
// draw a plain fallback instead of a box.
QString iconFontFamily();
QString materialIconFontFamily();

// One glyph of the Material Icons font drawn `size` px square in `color`, sharp at twice the
// density; an empty icon where the font is missing or the glyph is null.
QIcon materialGlyphIcon(QChar glyph, const QColor &color, int size = 20);
// The same glyph's contour alone, thinly stroked: the outlined look of a glyph the font has only
// filled.
QIcon materialGlyphOutlineIcon(QChar glyph, const QColor &color, int size = 20);

namespace icon_glyph {
// "FA"
inline constexpr QChar chevronLeft{0xF053};
inline constexpr QChar picture{0xF03E};
// Material Icons
inline constexpr QChar errorOutline{0xE001};
inline constexpr QChar inbox{0xE156};
inline constexpr QChar search{0xE8B6};
inline constexpr QChar clear{0xE14C};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar scanFrame{0xE3C2};  // crop_free
inline constexpr QChar camera{0xE3AF};
} // namespace icon_glyph
