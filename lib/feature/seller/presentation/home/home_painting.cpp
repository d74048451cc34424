/*
 * Drawing helpers that paint a blurred shadow and a single icon mark with a caller's QPainter,
 * each leaving the painter's state as it found it.
 */
#include "feature/seller/presentation/home/home_painting.h"

#include "core/widgets/icon_font.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace seller::home_paint {

void softShadow(QPainter &painter, const QRectF &shape, qreal radius, QColor color, qreal offsetY, qreal blur) {
    if (blur <= 0 || color.alphaF() <= 0) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const int rings = qMax(4, int(blur));
    const qreal total = color.alphaF();
    const QRectF base = shape.translated(0, offsetY);
    // Each ring adds a thin layer; the overlap makes the centre darkest.
    for (int i = rings; i >= 1; --i) {
        // With blur 8 there are 8 rings, and the spread runs from 4 outside the shape (i = 8) to 3
        // inside it (i = 1).
        const qreal spread = blur * qreal(i) / rings - blur / 2;
        QColor c = color;
        // Outer rings are the faintest: with 8 rings the outermost gets 1/32 of the colour's alpha
        // and the innermost 1/4.
        c.setAlphaF(total * 2.0 / rings * (1.0 - qreal(i - 1) / rings));
        painter.setBrush(c);
        const QRectF r = base.adjusted(-spread, -spread, spread, spread);
        painter.drawRoundedRect(r, qMax<qreal>(0, radius + spread), qMax<qreal>(0, radius + spread));
    }
    painter.restore();
}

void glyph(QPainter &painter, const QRectF &box, QChar mark, int pixelSize, const QColor &color, bool fontAwesome) {
    const QString family = fontAwesome ? iconFontFamily() : materialIconFontFamily();
    if (family.isEmpty()) return;
    painter.save();
    QFont font(family);
    font.setPixelSize(pixelSize);
    // Without merging, Qt does not borrow a missing mark from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(mark));
    painter.restore();
}

} // namespace seller::home_paint
