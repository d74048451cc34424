#include "core/utils/pdf_blocks.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pdf_blocks {

namespace pdf_blocks_detail {

double offsetFor(Qt::Alignment align, double room) {
    room = std::max(0.0, room);
    if (align & Qt::AlignHCenter) return room / 2;
    if (align & Qt::AlignRight) return room;
    return 0;
}

} // namespace pdf_blocks_detail

using pdf_blocks_detail::offsetFor;

Piece textPiece(const QString &text, const QFont &font, double maxWidth, Qt::Alignment textAlign,
                const QPaintDevice *device, QColor color, bool wrap) {
    if (text.isEmpty()) return {};
    QString paragraph = text;
    paragraph.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(paragraph, font, device);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);

    QList<QTextLine> lines;
    double height = 0;
    double natural = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(wrap ? std::max(1.0, maxWidth) : 100000.0);
        line.setPosition(QPointF(0, height));
        height += line.height();
        natural = std::max(natural, line.naturalTextWidth());
        lines.append(line);
    }
    layout->endLayout();
    // Lines are aligned inside the text's own width; the caller places that box.
    for (QTextLine &line : lines)
        line.setPosition(QPointF(offsetFor(textAlign, natural - line.naturalTextWidth()), line.position().y()));

    const double scale = natural > maxWidth && maxWidth > 0 ? maxWidth / natural : 1.0;
    Piece piece;
    piece.width = natural * scale;
    piece.height = height;
    piece.paint = [layout, color, scale](QPainter &painter, QPointF origin) {
        painter.save();
        painter.translate(origin);
        if (scale < 1.0) painter.scale(scale, 1.0);
        painter.setPen(color);
        layout->draw(&painter, QPointF(0, 0));
        painter.restore();
    };
    return piece;
}

Piece imagePiece(const QImage &image, double pixelsPerPoint, double maxWidth) {
    if (image.isNull() || pixelsPerPoint <= 0) return {};
    double width = image.width() / pixelsPerPoint;
    double height = image.height() / pixelsPerPoint;
    if (width > maxWidth && maxWidth > 0) {
        height *= maxWidth / width;
        width = maxWidth;
    }
    Piece piece;
    piece.width = width;
    piece.height = height;
    piece.paint = [image, width, height](QPainter &painter, QPointF origin) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(origin, QSizeF(width, height)), image);
        painter.restore();
    };
    return piece;
}

Piece alignedPiece(Piece inner, double width, Qt::Alignment align, double above, double below) {
    if (inner.isEmpty()) return {};
    Piece piece;
    piece.width = width;
    piece.height = above + inner.height + below;
    const QPointF shift(offsetFor(align, width - inner.width), above);
    piece.paint = [inner = std::move(inner), shift](QPainter &painter, QPointF origin) {
        inner.paint(painter, origin + shift);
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
    column.paint = [kept](QPainter &painter, QPointF origin) {
        double y = 0;
        for (const Piece &p : kept) {
            p.paint(painter, origin + QPointF(0, y));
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
    for (int i = 0; i < cells.size() && i < widths.size(); ++i) {
        const Cell &cell = cells.at(i);
        if (!cell.content.isEmpty()) {
            const double room = widths.at(i) - 2 * cell.padLeftRight;
            const double dx = cell.padLeftRight + offsetFor(cell.align, room - cell.content.width);
            placed.append({cell.content, QPointF(x + dx, cell.padTopBottom)});
            row.height = std::max(row.height, cell.content.height + 2 * cell.padTopBottom);
        } else {
            row.height = std::max(row.height, 2 * cell.padTopBottom);
        }
        x += widths.at(i);
    }
    row.width = x;
    row.paint = [placed](QPainter &painter, QPointF origin) {
        for (const Placed &p : placed) p.content.paint(painter, origin + p.at);
    };
    return row;
}

Piece rulePiece(double width, double thickness, QColor color, double space) {
    Piece piece;
    piece.width = width;
    piece.height = space + thickness + space;
    piece.paint = [width, thickness, color, space](QPainter &painter, QPointF origin) {
        painter.fillRect(QRectF(origin.x(), origin.y() + space, width, thickness), color);
    };
    return piece;
}

Piece spacePiece(double width, double height) {
    Piece piece;
    piece.width = width;
    piece.height = height;
    piece.paint = [](QPainter &, QPointF) {};
    return piece;
}

Piece modulesPiece(const Modules &modules, double width, double height) {
    if (modules.columns <= 0 || modules.rows <= 0) return {};
    const double moduleWidth = width / modules.columns;
    const double moduleHeight = height / modules.rows;
    // One path of horizontal runs: neighbouring modules share edges, so no seams show between them.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < modules.rows; ++y) {
        for (int x = 0; x < modules.columns;) {
            if (!modules.at(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < modules.columns && modules.at(end, y)) ++end;
            path.addRect(QRectF(x * moduleWidth, y * moduleHeight, (end - x) * moduleWidth, moduleHeight));
            x = end;
        }
    }
    Piece piece;
    piece.width = width;
    piece.height = height;
    piece.paint = [path](QPainter &painter, QPointF origin) {
        painter.save();
        painter.translate(origin);
        painter.fillPath(path, Qt::black);
        painter.restore();
    };
    return piece;
}

void exactPageBox(QByteArray &pdf, double width, double height) {
    const auto box = [](double w, double h) {
        return "/MediaBox [0 0 " + QByteArray::number(w, 'f', 6) + ' ' + QByteArray::number(h, 'f', 6) + ']';
    };
    const QByteArray exact = box(width, height);
    // Whole points either way: down, or to the nearest (A4's 841.89 comes out as 842).
    for (const QByteArray &rounded : {box(std::floor(width), std::floor(height)), box(std::round(width), std::round(height))})
        if (rounded.size() == exact.size()) pdf.replace(rounded, exact);
}

} // namespace pdf_blocks
