#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class QPainter;
class QPaintDevice;

namespace pdf_blocks {

// A laid-out piece of a PDF document (receipts, invoices, reports): its size in points and how to paint it with its
// top-left corner at a given point. Pieces are measured once, before the page exists, so the
// page can be exactly as long as its content.
struct Piece {
    double width = 0;
    double height = 0;
    std::function<void(QPainter &, QPointF)> paint;

    bool isEmpty() const { return !paint; }
};

// Text set in `font`, broken into lines no wider than `maxWidth`, each line aligned by
// `textAlign` inside the piece. With `wrap` false the text stays on one line and is narrowed
// to `maxWidth` when wider, so an amount is never split across lines.
Piece textPiece(const QString &text, const QFont &font, double maxWidth, Qt::Alignment textAlign,
                const QPaintDevice *device, QColor color = Qt::black, bool wrap = true);

// A picture drawn at `pixelsPerPoint` pixels per point, scaled down (never up) to `maxWidth`.
Piece imagePiece(const QImage &image, double pixelsPerPoint, double maxWidth);

// `inner` placed in a box of `width` by `align`, with space above and below.
Piece alignedPiece(Piece inner, double width, Qt::Alignment align, double above, double below);

// Pieces stacked top to bottom; the widest sets the width.
Piece columnPiece(const QList<Piece> &pieces);

// Cells side by side at fixed widths, each with the given padding on every side; the row is as
// tall as its tallest cell. An empty cell keeps its width.
struct Cell {
    Piece content;
    Qt::Alignment align = Qt::AlignLeft;
    double padLeftRight = 1;
    double padTopBottom = 1;
};
Piece rowPiece(const QList<Cell> &cells, const QList<double> &widths);

// A horizontal rule across `width`, `thickness` thick, with `space` above and below.
Piece rulePiece(double width, double thickness, QColor color, double space);

// Empty space of a given height.
Piece spacePiece(double width, double height);

// Modules of a one-row (Code 128) or square (QR) symbol, drawn black as rectangles.
struct Modules {
    int columns = 0;
    int rows = 0;
    QList<bool> dark; // row by row

    bool at(int x, int y) const { return dark.at(y * columns + x); }
};
// The symbol stretched to `width` × `height` points.
Piece modulesPiece(const Modules &modules, double width, double height);

// Qt's writer rounds the page box to whole points but prints it with six decimals: the
// exact box (`width` x `height` points) has the same length, so no offset of the file moves.
void exactPageBox(QByteArray &pdf, double width, double height);

} // namespace pdf_blocks
