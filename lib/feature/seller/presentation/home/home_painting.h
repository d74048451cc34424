#pragma once

#include <QChar>
#include <QColor>
#include <QRectF>

class QPainter;

namespace seller::home_paint {

// A soft shadow under a rounded rectangle, drawn as rings of fading colour; `blur` is how far it
// spreads past the shape. Callers leave room for it inside their widget.
void softShadow(QPainter &painter, const QRectF &shape, qreal radius, QColor color, qreal offsetY, qreal blur);

// One icon mark centred in `box`; Material Icons unless `fontAwesome`. Draws nothing when the
// font is missing.
void glyph(QPainter &painter, const QRectF &box, QChar mark, int pixelSize, const QColor &color,
           bool fontAwesome = false);

} // namespace seller::home_paint
