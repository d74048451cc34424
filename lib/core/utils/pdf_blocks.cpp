/*
 * Builds measured blocks for PDF pages and the closures that paint them. Each builder works out
 * width and height at once and stores a paint closure that draws later at whatever origin it is
 * given, so sizes can be added up before a canvas exists. Columns, rows and aligned boxes keep
 * their children's closures and call them with a shifted origin. The closures capture by value, so
 * they do not depend on the arguments of the builder call. A piece without a closure counts as
 * empty, and containers do not try to paint it.
 */
#include "core/utils/pdf_blocks.h"


#include <algorithm>
#include <cmath>
#include <memory>

namespace pdf_blocks {

namespace pdf_blocks_detail {

// Distance from the left edge for content with `room` spare points: with 10 spare, 5 when centred,
// 10 when right-aligned, else 0. Negative room counts as zero, so content wider than its box
// starts at the left edge instead of moving out past it.
double offsetFor(Qt::Alignment align, double room) {
    room = std::max(0.0, room);
    if (align & Qt::AlignHCenter) return room / 2;
    if (align & Qt::AlignRight) return room;
    return 0;
}

} // namespace pdf_blocks_detail

using pdf_blocks_detail::offsetFor;

Piece textPiece(const QString &text, const pdf::Font &font, double maxWidth, Qt::Alignment textAlign, QColor color,
                bool wrap) {
    if (text.isEmpty()) return {};
    // The wrapping limit is kept at 1 or more because 0 is what unwrapped text passes; a
    // `maxWidth` of 0 would otherwise look the same as no wrapping.
    return layoutPiece(std::make_shared<const pdf::TextLayout>(text, font, wrap ? std::max(1.0, maxWidth) : 0.0), maxWidth,
                       textAlign, color);
}

Piece layoutPiece(std::shared_ptr<const pdf::TextLayout> layout, double maxWidth, Qt::Alignment textAlign, QColor color) {
    const double natural = layout->width();
    // Only shrinks: a natural width of 200 against a `maxWidth` of 150 gives 0.75 and a piece 150
    // wide. A `maxWidth` of 0 or less sets no limit. The height below is left unscaled, since only
    // the width is narrowed.
    const double scale = natural > maxWidth && maxWidth > 0 ? maxWidth / natural : 1.0;
    Piece piece;
    piece.width = natural * scale;
    piece.height = layout->height();
    piece.paint = [layout, color, scale, textAlign](pdf::Canvas &canvas, QPointF origin) {
        layout->draw(canvas, origin, textAlign, color, scale);
    };
    return piece;
}

Piece imagePiece(const QImage &image, double pixelsPerPoint, double maxWidth) {
    if (image.isNull() || pixelsPerPoint <= 0) return {};
    double width = image.width() / pixelsPerPoint;
    double height = image.height() / pixelsPerPoint;
    if (width > maxWidth && maxWidth > 0) {
        // The height goes first, while `width` still holds the old value. An image of 400 by 200
        // pixels at 2 pixels per point is 200 by 100 points; a `maxWidth` of 100 makes it 100 by
        // 50.
        height *= maxWidth / width;
        width = maxWidth;
    }
    Piece piece;
    piece.width = width;
    piece.height = height;
    piece.paint = [image, width, height](pdf::Canvas &canvas, QPointF origin) {
        canvas.drawImage(QRectF(origin, QSizeF(width, height)), image);
    };
    return piece;
}

Piece alignedPiece(Piece inner, double width, Qt::Alignment align, double above, double below) {
    // An empty inner piece drops the space above and below as well.
    if (inner.isEmpty()) return {};
    Piece piece;
    piece.width = width;
    piece.height = above + inner.height + below;
    // Worked out before `inner` is moved into the closure, because its width is needed here.
    const QPointF shift(offsetFor(align, width - inner.width), above);
    piece.paint = [inner = std::move(inner), shift](pdf::Canvas &canvas, QPointF origin) {
        inner.paint(canvas, origin + shift);
    };
    return piece;
}

Piece columnPiece(const QList<Piece> &pieces) {
    Piece column;
    QList<Piece> kept;
    for (const Piece &p : pieces) {
        if (p.isEmpty()) continue;
        column.width = std::max(column.width, p.width);
        column.height += p.height;
        kept.append(p);
    }
    // Set even when nothing was kept, so such a column has no size yet does not count as empty.
    column.paint = [kept](pdf::Canvas &canvas, QPointF origin) {
        double y = 0;
        for (const Piece &p : kept) {
            p.paint(canvas, origin + QPointF(0, y));
            y += p.height;
        }
    };
    return column;
}

Piece rowPiece(const QList<Cell> &cells, const QList<double> &widths) {
    Piece row;
    struct Placed {
        Piece content;
        QPointF at;
    };
    QList<Placed> placed;
    double x = 0;
    // Stops at the shorter list: cells without a width, or widths without a cell, add nothing to
    // the row.
    for (int i = 0; i < cells.size() && i < widths.size(); ++i) {
        const Cell &cell = cells.at(i);
        if (!cell.content.isEmpty()) {
            // Alignment works inside the padding. A cell 100 wide with padding 1 and right-aligned
            // content of 40 has room 98, so the content starts at 1 + 58 = 59 and ends at 99.
            const double room = widths.at(i) - 2 * cell.padLeftRight;
            const double dx = cell.padLeftRight + offsetFor(cell.align, room - cell.content.width);
            placed.append({cell.content, QPointF(x + dx, cell.padTopBottom)});
            row.height = std::max(row.height, cell.content.height + 2 * cell.padTopBottom);
        } else {
            // An empty cell still counts its vertical padding towards the row height, and its
            // width moves the next cell along.
            row.height = std::max(row.height, 2 * cell.padTopBottom);
        }
        x += widths.at(i);
    }
    row.width = x;
    row.paint = [placed](pdf::Canvas &canvas, QPointF origin) {
        for (const Placed &p : placed) p.content.paint(canvas, origin + p.at);
    };
    return row;
}

Piece rulePiece(double width, double thickness, QColor color, double space) {
    Piece piece;
    piece.width = width;
    piece.height = space + thickness + space;
    piece.paint = [width, thickness, color, space](pdf::Canvas &canvas, QPointF origin) {
        canvas.fillRect(QRectF(origin.x(), origin.y() + space, width, thickness), color);
    };
    return piece;
}

Piece spacePiece(double width, double height) {
    Piece piece;
    piece.width = width;
    piece.height = height;
    // A painter that does nothing keeps the piece from counting as empty; without it a column
    // would skip the space.
    piece.paint = [](pdf::Canvas &, QPointF) {};
    return piece;
}

Piece modulesPiece(const Modules &modules, double width, double height) {
    // Also keeps the divisions below from dividing by zero.
    if (modules.columns <= 0 || modules.rows <= 0) return {};
    const double moduleWidth = width / modules.columns;
    const double moduleHeight = height / modules.rows;
    // One path of horizontal runs: neighbouring modules share edges, so no seams show between them.
    QList<QRectF> runs;
    for (int y = 0; y < modules.rows; ++y) {
        for (int x = 0; x < modules.columns;) {
            if (!modules.at(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < modules.columns && modules.at(end, y)) ++end;
            // With modules 2 points wide, a row of dark, dark, light, dark gives one rectangle at
            // 0 of width 4 and one at 6 of width 2.
            runs.append(QRectF(x * moduleWidth, y * moduleHeight, (end - x) * moduleWidth, moduleHeight));
            x = end;
        }
    }
    Piece piece;
    piece.width = width;
    piece.height = height;
    piece.paint = [runs](pdf::Canvas &canvas, QPointF origin) {
        // The runs are relative to the symbol's own corner, so the canvas is moved to the origin;
        // save and restore keep that move from shifting whatever is painted next.
        canvas.save();
        canvas.translate(origin);
        canvas.fillRects(runs, Qt::black);
        canvas.restore();
    };
    return piece;
}

} // namespace pdf_blocks
