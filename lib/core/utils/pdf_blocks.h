#pragma once

#include "core/pdf/pdf_document.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

namespace pdf_blocks {

// A laid-out piece of a PDF document (receipts, invoices, reports): its size in points and how to paint it with its
// top-left corner at a given point. Pieces are measured once, before the page exists, so the
// page can be exactly as long as its content.
struct Piece {
    double width = 0;
    double height = 0;
    std::function<void(pdf::Canvas &, QPointF)> paint;

    bool isEmpty() const { return !paint; }
};

// Text set in `font`, broken between words into lines no wider than `maxWidth`, each line
// aligned by `textAlign` inside the piece. With `wrap` false the text stays on one line. A line
// that is still wider (one long word, or an amount) is narrowed to `maxWidth`, never split.
Piece textPiece(const QString &text, const pdf::Font &font, double maxWidth, Qt::Alignment textAlign,
                QColor color = Qt::black, bool wrap = true);
// The same of a text laid out already (it may be shared by many pieces).
Piece layoutPiece(std::shared_ptr<const pdf::TextLayout> layout, double maxWidth, Qt::Alignment textAlign,
                  QColor color = Qt::black);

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

} // namespace pdf_blocks
