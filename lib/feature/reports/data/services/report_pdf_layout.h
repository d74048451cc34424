#pragma once

// The page machinery of the report PDF documents: the two process-wide fonts, text and table
// pieces, and a flow of blocks laid out first, paginated, then painted.

#include "core/utils/pdf_blocks.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace reports::report_pdf {

// A font of the documents: a family and the weight to ask it for.
struct ReportFont {
    QString family;
    QFont::Weight weight = QFont::Normal;
    bool operator==(const ReportFont &) const = default;
};

// The first candidate font file that loads (as `weight`), else `fallback`; failures are silent.
ReportFont loadFont(const QStringList &candidates, const ReportFont &fallback, QFont::Weight weight);
// The process-wide pair, loaded at the first call and kept, the fallback included.
ReportFont baseFont();
ReportFont boldFont();

// True when the text holds a character of the Khmer block (U+1780..U+17FF).
bool containsKhmer(const QString &text);

// True when a cell of `naturalWidth` stays on one line in `room`, narrowed when wider.
bool fitsNarrowed(double naturalWidth, double room);

// Text size and cell padding of a generic table: larger with any Khmer in its titles or cells.
struct TableTextSize {
    double pointSize = 9;
    double padLeftRight = 4;
    double padTopBottom = 4;
    bool operator==(const TableTextSize &) const = default;
};
TableTextSize genericTableTextSize(const QStringList &headers, const QList<QStringList> &rows);

struct TextStyle {
    double size = 9;
    bool bold = false;
    QColor color = Qt::black;
};

// How a table draws: sizes, padding, shading and each column's alignments.
struct TableStyle {
    double headerSize = 9;
    double cellSize = 9;
    double padLeftRight = 4;
    double padTopBottom = 4;
    bool shaded = false;
    bool cellsCentredVertically = false;
    // Per column; a column without an entry takes `defaultCellAlign` for its cells and a
    // centred header.
    QList<std::optional<Qt::Alignment>> columnAligns;
    Qt::Alignment defaultCellAlign = Qt::AlignLeft;
};

// One report document over A4 pages with 2 cm margins.
class ReportPdfDocument {
public:
    ReportPdfDocument(QPageLayout::Orientation orientation, const QString &title);
    ~ReportPdfDocument();
    ReportPdfDocument(const ReportPdfDocument &) = delete;
    ReportPdfDocument &operator=(const ReportPdfDocument &) = delete;

    double contentWidth() const { return contentWidth_; }

    // Text as PDF text, Khmer and Latin alike, broken between words to fit `maxWidth`.
    pdf_blocks::Piece text(const QString &value, const TextStyle &style, double maxWidth,
                           Qt::Alignment align = Qt::AlignLeft, bool wrap = true) const;
    // A table cell: on one line, narrowed to `maxWidth` when a little wider, else wrapped.
    pdf_blocks::Piece cellText(const QString &value, const TextStyle &style, double maxWidth, Qt::Alignment align) const;
    // The natural width of one unwrapped line of the text.
    double naturalWidth(const QString &value, const TextStyle &style) const;

    // Blocks in reading order: a piece moves whole to the next page when it does not fit.
    void addBlock(pdf_blocks::Piece piece);
    void addSpace(double height);
    // A table spanning the content width, its header row repeated on every page it reaches.
    void addTable(const QStringList &headers, const QList<QStringList> &rows, const TableStyle &style);

    // The pages after the first carry `title` at their top right.
    void setPageHeader(const QString &title);
    void setFooter(const TextStyle &style);

    // Paginates, paints and returns the file; throws when a block is taller than a page.
    QByteArray finish();

private:
    // The size of a text set on one line per paragraph.
    struct Extent {
        double width = 0;
        double height = 0;
    };

    pdf::Font font(const TextStyle &style) const;
    // The text on one line per paragraph, shared while the same text and style come again.
    std::shared_ptr<const pdf::TextLayout> unwrapped(const QString &value, const TextStyle &style) const;
    // What a cell of `maxWidth` draws: its line (narrowed when a little wider), else the text
    // wrapped between words.
    std::shared_ptr<const pdf::TextLayout> cellLayout(const QString &value, const TextStyle &style, double maxWidth) const;
    Extent extent(const QString &value, const TextStyle &style) const;
    // `widestCells`: per column, the natural width of its widest cell.
    QList<double> columnWidths(const QStringList &headers, const QList<double> &widestCells, const TableStyle &style) const;

    struct Block {
        pdf_blocks::Piece whole;
        std::optional<pdf_blocks::Piece> tableHeader;
        QList<pdf_blocks::Piece> tableRows;
        // A table's: its column widths and each row's fill, drawn with the lines once a page.
        QList<double> columnWidths;
        QList<std::optional<QColor>> rowFills;
    };

    QString title_;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double contentWidth_ = 0;
    ReportFont base_;
    ReportFont bold_;
    QList<Block> blocks_;
    std::optional<QString> pageHeader_;
    TextStyle footerStyle_{8, false, Qt::black};
    // Reports repeat most of their cells (amounts, dates, statuses): each is laid out once, and
    // drawn from the layout it was measured with.
    // Keyed by the text within each size and weight, so a lookup builds no key.
    mutable QHash<std::pair<double, bool>, QHash<QString, std::shared_ptr<const pdf::TextLayout>>> layouts_;
};

} // namespace reports::report_pdf
