#pragma once

// A round button that shows one glyph of the Material Icons font and no text. It carries its
// own look: the theme fills every push button with the primary colour and pads it for a text,
// which leaves a coloured circle where a glyph drawn in that colour should be.

#include <QChar>
#include <QColor>

class QPushButton;
class QWidget;

struct GlyphButtonLook {
    QColor face = Qt::transparent;
    QColor border = Qt::transparent;  // a 1 px ring when not transparent
    QColor hover = Qt::transparent;
    QColor pressed;  // invalid: as hovered
};

// `diameter` px across with the glyph 20 px in `ink`; null icon where the icon font is missing.
QPushButton *roundGlyphButton(QChar glyph, const QColor &ink, int diameter, const GlyphButtonLook &look,
                              QWidget *parent);
