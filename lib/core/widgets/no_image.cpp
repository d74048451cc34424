/*
 * Paints a fixed-size grey square with a picture mark in its middle. The mark is a glyph when an
 * icon font family is available, and otherwise a few shapes drawn to the same size.
 */
#include "core/widgets/no_image.h"

#include "core/widgets/icon_font.h"

#include <QFont>
#include <QPainter>

namespace {
const QColor kGrey200(0xEE, 0xEE, 0xEE);
const QColor kNoImageGrey(0x9E, 0x9E, 0x9E);
} // namespace

NoImage::NoImage(int size, int markSize, QWidget *parent) : QWidget(parent), markSize_(markSize) {
    setFixedSize(size, size);
}

void NoImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kGrey200);
    const QString family = iconFontFamily();
    const QRectF mark(QPointF((width() - markSize_) / 2.0, (height() - markSize_) / 2.0), QSizeF(markSize_, markSize_));
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(markSize_);
        p.setFont(font);
        p.setPen(kNoImageGrey);
        p.drawText(mark, Qt::AlignCenter, QString(icon_glyph::picture));
        return;
    }
    // Without the icon font: a framed landscape.
    const double u = markSize_ / 24.0;
    // u is one step of a 24 by 24 grid over the mark: 1 px for a mark of 24, 2 px for 48, where
    // this pen becomes 4 px wide.
    p.setPen(QPen(kNoImageGrey, 2 * u));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(mark.adjusted(2 * u, 4 * u, -2 * u, -4 * u), 2 * u, 2 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(kNoImageGrey);
    const QPointF o = mark.topLeft();
    // Two peaks, at (10, 11) and (16, 10) on that grid, standing on a base line at 17, inside the
    // frame that spans 4 to 20 in height.
    p.drawPolygon(QPolygonF({o + QPointF(5 * u, 17 * u), o + QPointF(10 * u, 11 * u), o + QPointF(13 * u, 14 * u),
                             o + QPointF(16 * u, 10 * u), o + QPointF(19 * u, 17 * u)}));
    p.drawEllipse(o + QPointF(8 * u, 8.5 * u), 1.5 * u, 1.5 * u);
}

#include "moc_no_image.cpp"
