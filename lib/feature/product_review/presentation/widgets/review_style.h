#pragma once

// The small drawing helpers the inbox's controls share: Material glyphs, fonts, star rows.

#include "core/widgets/icon_font.h"

#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace product_review {

namespace glyph {
inline constexpr QChar star{0xE838};
inline constexpr QChar reply{0xE15E};
inline constexpr QChar edit{0xE3C9};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar send{0xE163};
inline constexpr QChar save{0xE161};
inline constexpr QChar thumbUp{0xE8DC};
inline constexpr QChar image{0xE3F4};
inline constexpr QChar flag{0xE153};
inline constexpr QChar store{0xE8D1};
inline constexpr QChar check{0xE5CA};
inline constexpr QChar chevronRight{0xE5CC};
inline constexpr QChar moreVert{0xE5D4};
inline constexpr QChar tune{0xE429};
inline constexpr QChar search{0xE8B6};
inline constexpr QChar filterOff{0xE152};
inline constexpr QChar reviews{0xE560};
inline constexpr QChar refresh{0xE5D5};
inline constexpr QChar errorOutline{0xE001};
inline constexpr QChar product{0xE54C};
inline constexpr QChar filter{0xE152};
inline constexpr QChar remove{0xE872};
} // namespace glyph

inline const QColor kStarAmber{0xFF, 0xB3, 0x00};

QFont reviewFont(double pixelSize, int weight = 400);
// A label drawing one glyph; an empty label when the icon font is missing.
QLabel *reviewGlyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent);
// Five stars in a row, the first `filled` in `on`, the rest in `off`.
QWidget *reviewStarRow(int filled, int size, const QColor &on, const QColor &off, QWidget *parent);
// A label with the text, font and colour given, transparent background.
QLabel *reviewText(const QString &text, double pixelSize, int weight, const QColor &color, QWidget *parent);

} // namespace product_review
