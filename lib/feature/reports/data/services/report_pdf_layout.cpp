#include "feature/reports/data/services/report_pdf_layout.h"

#include "core/i18n/i18n.h"
#include "core/utils/khmer_normalizer.h"
#include "feature/reports/data/services/export_worker.h"

#include <QFile>
#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <stdexcept>

namespace reports::report_pdf {

namespace report_pdf_layout_detail {

using pdf_blocks::Piece;

constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr double kMargin = 2 * kPointsPerCm;
constexpr double kA4Short = 21.0 * kPointsPerCm;
constexpr double kA4Long = 29.7 * kPointsPerCm;
constexpr double kLineWidth = 0.5;

const QColor kLineColour(0xE0, 0xE0, 0xE0);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
const QColor kShade(0xF5, 0xF5, 0xF5);

// Where the Part's asset candidates are missing, the installed Noto Sans Khmer stands in.
const QString kInstalledNoto = QStringLiteral("/usr/share/fonts/truetype/noto/");

QStringList assetCandidates(const QStringList &names, const QString &installed) {
    QStringList paths;
    for (const QString &name : names) paths << assetsDirectory() + QLatin1Char('/') + name;
    paths << kInstalledNoto + installed;
    return paths;
}

double horizontalOffset(Qt::Alignment align, double room) {
    room = std::max(0.0, room);
    if (align & Qt::AlignHCenter) return room / 2;
    if (align & Qt::AlignRight) return room;
    return 0;
}

// One table row's cells, each content placed by its alignment inside the padding; the table's
// fills and lines are drawn once for all its rows on a page (paintTable).
Piece cellsRow(const QList<Piece> &contents, const QList<double> &widths, const QList<Qt::Alignment> &aligns,
               double padX, double padY, bool centreVertically) {
    Piece row;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        row.height = std::max(row.height, contents.at(i).height + 2 * padY);
        row.width += widths.at(i);
    }
    row.height = std::max(row.height, 2 * padY);
    const double height = row.height;
    row.paint = [contents, widths, aligns, padX, padY, centreVertically, height](pdf::Canvas &canvas, QPointF origin) {
        double x = origin.x();
        for (qsizetype i = 0; i < contents.size(); ++i) {
            const Piece &content = contents.at(i);
            if (!content.isEmpty()) {
                const double dx = padX + horizontalOffset(aligns.at(i), widths.at(i) - 2 * padX - content.width);
                const double dy = centreVertically ? (height - content.height) / 2 : padY;
                content.paint(canvas, QPointF(x + dx, origin.y() + dy));
            }
            x += widths.at(i);
        }
    };
    return row;
}

// A cell's line in its box, as a piece of the layout (pdf_blocks::layoutPiece) would place it:
// narrowed to the room inside the padding when wider.
void drawCell(pdf::Canvas &canvas, const pdf::TextLayout &layout, const QRectF &box, Qt::Alignment align, QColor color,
              double padX, double padY, bool centreVertically) {
    const double room = std::max(1.0, box.width() - 2 * padX);
    const double scale = layout.width() > room ? room / layout.width() : 1.0;
    const double dx = padX + horizontalOffset(align, box.width() - 2 * padX - layout.width() * scale);
    const double dy = centreVertically ? (box.height() - layout.height()) / 2 : padY;
    layout.draw(canvas, QPointF(box.x() + dx, box.y() + dy), align, color, scale);
}

// A piece of a page and, for a table's row, the table it belongs to and the row's fill.
struct Placed {
    Piece piece;
    qsizetype table = -1;
    std::optional<QColor> fill;
};

struct PageContent {
    QList<Placed> pieces;
    double used = 0;
};

// The rows of one table on a page from `origin` down: the fills of each colour as one shape,
// the cells, then the lines of every row and column as one outline.
void paintTable(pdf::Canvas &canvas, const Placed *rows, qsizetype count, const QList<double> &widths, QPointF origin) {
    double tableWidth = 0;
    for (double w : widths) tableWidth += w;
    QList<std::pair<QColor, QList<QRectF>>> fills;
    QList<QRectF> lines;
    double y = origin.y();
    for (qsizetype r = 0; r < count; ++r) {
        const QRectF box(origin.x(), y, tableWidth, rows[r].piece.height);
        lines << box;
        if (const auto &fill = rows[r].fill) {
            auto same = std::find_if(fills.begin(), fills.end(), [&](const auto &f) { return f.first == *fill; });
            if (same == fills.end()) fills.append({*fill, {box}});
            else same->second << box;
        }
        y += box.height();
    }
    for (const auto &[colour, boxes] : fills) canvas.fillRects(boxes, colour);
    double x = origin.x();
    for (double w : widths) {
        lines << QRectF(x, origin.y(), w, y - origin.y());
        x += w;
    }
    y = origin.y();
    for (qsizetype r = 0; r < count; ++r) {
        rows[r].piece.paint(canvas, QPointF(origin.x(), y));
        y += rows[r].piece.height;
    }
    canvas.strokeRects(lines, kLineColour, kLineWidth);
}

} // namespace report_pdf_layout_detail

namespace detail = report_pdf_layout_detail;

namespace {
namespace report_pdf_layout_cells {
// A cell that is a little too wide for its column is narrowed, not wrapped: names, dates and
// figures stay on one line, where a reader finds them whole. Beyond this it wraps between words.
constexpr double kLeastNarrowing = 0.6;
} // namespace report_pdf_layout_cells
} // namespace

bool fitsNarrowed(double naturalWidth, double room) {
    return naturalWidth * report_pdf_layout_cells::kLeastNarrowing <= room;
}

ReportFont loadFont(const QStringList &candidates, const ReportFont &fallback, QFont::Weight weight) {
    for (const QString &path : candidates) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        if (id < 0) continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) continue;
        // Pango finds its fonts through fontconfig: a file of the assets must be known there too.
        FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8 *>(path.toUtf8().constData()));
        return {families.first(), weight};
    }
    return fallback;
}

ReportFont baseFont() {
    static std::optional<ReportFont> slot;
    if (!slot)
        slot = loadFont(detail::assetCandidates({QStringLiteral("fonts/KantumruyPro-Regular.ttf"),
                                                 QStringLiteral("fonts/NotoSansKhmer-Regular.ttf"),
                                                 QStringLiteral("fonts/Hanuman-SemiBold.ttf")},
                                                QStringLiteral("NotoSansKhmer-Regular.ttf")),
                        {QStringLiteral("Helvetica"), QFont::Normal}, QFont::Normal);
    return *slot;
}

ReportFont boldFont() {
    static std::optional<ReportFont> slot;
    if (!slot)
        slot = loadFont(detail::assetCandidates({QStringLiteral("fonts/KantumruyPro-Bold.ttf"),
                                                 QStringLiteral("fonts/Hanuman-ExtraBold.ttf"),
                                                 QStringLiteral("fonts/NotoSansKhmer-Regular.ttf")},
                                                QStringLiteral("NotoSansKhmer-Bold.ttf")),
                        {QStringLiteral("Helvetica"), QFont::Bold}, QFont::Bold);
    return *slot;
}

bool containsKhmer(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x1780 && c.unicode() <= 0x17FF) return true;
    return false;
}

TableTextSize genericTableTextSize(const QStringList &headers, const QList<QStringList> &rows) {
    bool khmer = std::any_of(headers.begin(), headers.end(), containsKhmer);
    for (qsizetype r = 0; !khmer && r < rows.size(); ++r)
        khmer = std::any_of(rows.at(r).begin(), rows.at(r).end(), containsKhmer);
    return khmer ? TableTextSize{10, 4, 6} : TableTextSize{9, 4, 4};
}

ReportPdfDocument::ReportPdfDocument(QPageLayout::Orientation orientation, const QString &title)
    : title_(title), base_(baseFont()), bold_(boldFont()) {
    const bool landscape = orientation == QPageLayout::Landscape;
    pageWidth_ = landscape ? detail::kA4Long : detail::kA4Short;
    pageHeight_ = landscape ? detail::kA4Short : detail::kA4Long;
    contentWidth_ = pageWidth_ - 2 * detail::kMargin;
}

ReportPdfDocument::~ReportPdfDocument() = default;

pdf::Font ReportPdfDocument::font(const TextStyle &style) const {
    const ReportFont &own = style.bold ? bold_ : base_;
    // Latin text and figures are set in the Latin family, Khmer in the style's own font, then the
    // other of the pair. With the Khmer font first, a cell of letters and digits switched fonts
    // between them (that font has digits but no letters), and the switches made most of the file.
    const QString other = style.bold ? base_.family : bold_.family;
    return pdf::Font{QStringLiteral("Noto Sans, ") + own.family + QStringLiteral(", ") + other, style.size,
                     own.weight >= QFont::DemiBold};
}

std::shared_ptr<const pdf::TextLayout> ReportPdfDocument::unwrapped(const QString &value, const TextStyle &style) const {
    auto &ofStyle = layouts_[{style.size, style.bold}];
    if (const auto found = ofStyle.constFind(value); found != ofStyle.constEnd()) return *found;
    auto layout = std::make_shared<const pdf::TextLayout>(normalizeKhmer(value), font(style));
    ofStyle.insert(value, layout);
    return layout;
}

pdf_blocks::Piece ReportPdfDocument::text(const QString &value, const TextStyle &style, double maxWidth,
                                          Qt::Alignment align, bool wrap) const {
    if (value.isEmpty()) return {};
    auto line = unwrapped(value, style);
    if (!wrap || line->width() <= maxWidth) return pdf_blocks::layoutPiece(std::move(line), maxWidth, align, style.color);
    return pdf_blocks::textPiece(normalizeKhmer(value), font(style), maxWidth, align, style.color, wrap);
}

std::shared_ptr<const pdf::TextLayout> ReportPdfDocument::cellLayout(const QString &value, const TextStyle &style,
                                                                    double maxWidth) const {
    auto line = unwrapped(value, style);
    if (fitsNarrowed(line->width(), maxWidth)) return line;
    return std::make_shared<const pdf::TextLayout>(normalizeKhmer(value), font(style), std::max(1.0, maxWidth));
}

pdf_blocks::Piece ReportPdfDocument::cellText(const QString &value, const TextStyle &style, double maxWidth,
                                              Qt::Alignment align) const {
    if (value.isEmpty()) return {};
    return pdf_blocks::layoutPiece(cellLayout(value, style, maxWidth), maxWidth, align, style.color);
}

ReportPdfDocument::Extent ReportPdfDocument::extent(const QString &value, const TextStyle &style) const {
    if (value.isEmpty()) return {};
    const auto layout = unwrapped(value, style);
    return {layout->width(), layout->height()};
}

double ReportPdfDocument::naturalWidth(const QString &value, const TextStyle &style) const {
    return extent(value, style).width;
}

QList<double> ReportPdfDocument::columnWidths(const QStringList &headers, const QList<double> &widestCells,
                                              const TableStyle &style) const {
    const TextStyle head{style.headerSize, true};
    // Natural: the widest text of a column, its title included; least: its widest cell or title
    // word, so that figures and words never break while titles may wrap between words.
    QList<double> natural, least;
    double naturalSum = 0, leastSum = 0;
    for (qsizetype c = 0; c < headers.size(); ++c) {
        const double widestCell = widestCells.value(c);
        double widestWord = 0;
        for (const QString &word : headers.at(c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widestWord = std::max(widestWord, naturalWidth(word, head));
        // A point to spare: the measured advance and the laid-out line may differ by rounding.
        const double pad = 2 * style.padLeftRight + 1;
        least << std::max(widestCell, widestWord) + pad;
        natural << std::max(widestCell, naturalWidth(headers.at(c), head)) + pad;
        naturalSum += natural.last();
        leastSum += least.last();
    }
    QList<double> widths = natural;
    if (naturalSum <= 0) {
        for (double &w : widths) w = contentWidth_ / double(headers.size());
    } else if (naturalSum <= contentWidth_) {
        // In proportion to their contents, together as wide as the page's content.
        for (qsizetype c = 0; c < widths.size(); ++c) widths[c] = natural.at(c) * contentWidth_ / naturalSum;
    } else if (leastSum >= contentWidth_ && fitsNarrowed(leastSum, contentWidth_)) {
        // A little too wide at their widest cells: every column in proportion, each text narrowed
        // alike, none wrapped.
        for (qsizetype c = 0; c < widths.size(); ++c) widths[c] = least.at(c) * contentWidth_ / leastSum;
    } else if (leastSum >= contentWidth_) {
        // Far too wide: the narrow columns (figures, dates) keep theirs and only the widest are
        // capped at one width, where their cells are narrowed or wrap (see cellText).
        QList<double> sorted = least;
        std::sort(sorted.begin(), sorted.end());
        double cap = contentWidth_ / double(sorted.size());
        double below = 0;
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            const double level = (contentWidth_ - below) / double(sorted.size() - i);
            if (sorted.at(i) > level) {
                cap = level;
                break;
            }
            below += sorted.at(i);
            cap = sorted.at(i);
        }
        for (qsizetype c = 0; c < widths.size(); ++c) widths[c] = std::min(least.at(c), cap);
    } else {
        // Every column gets its widest cell; the rest of the room goes by what its title needs more.
        const double spare = contentWidth_ - leastSum;
        const double wanted = naturalSum - leastSum;
        for (qsizetype c = 0; c < widths.size(); ++c)
            widths[c] = least.at(c) + spare * (natural.at(c) - least.at(c)) / wanted;
    }
    return widths;
}

void ReportPdfDocument::addBlock(pdf_blocks::Piece piece) {
    if (!piece.isEmpty()) blocks_ << Block{std::move(piece), std::nullopt, {}, {}, {}};
}

void ReportPdfDocument::addSpace(double height) { addBlock(pdf_blocks::spacePiece(contentWidth_, height)); }

void ReportPdfDocument::addTable(const QStringList &headers, const QList<QStringList> &rows, const TableStyle &style) {
    if (headers.isEmpty()) return;
    const TextStyle head{style.headerSize, true};
    const TextStyle cell{style.cellSize, false};
    // Each cell is laid out once on one line: that gives the column widths, the row's height, and
    // what the row draws (cells too wide for their column are laid out again, wrapped).
    using Layout = std::shared_ptr<const pdf::TextLayout>;
    QList<QList<Layout>> layouts;
    layouts.reserve(rows.size());
    QList<double> widest(headers.size(), 0.0);
    for (const QStringList &row : rows) {
        throwIfExportCancelled();
        QList<Layout> measured;
        measured.reserve(headers.size());
        for (qsizetype c = 0; c < headers.size(); ++c) {
            const QString value = c < row.size() ? row.at(c) : QString();
            Layout line = value.isEmpty() ? nullptr : unwrapped(value, cell);
            if (line) widest[c] = std::max(widest.at(c), line->width());
            measured << std::move(line);
        }
        layouts << std::move(measured);
    }
    const QList<double> widths = columnWidths(headers, widest, style);
    QList<Qt::Alignment> headerAligns, cellAligns;
    for (qsizetype c = 0; c < headers.size(); ++c) {
        const std::optional<Qt::Alignment> own = c < style.columnAligns.size() ? style.columnAligns.at(c) : std::nullopt;
        headerAligns << own.value_or(Qt::AlignHCenter);
        cellAligns << own.value_or(style.defaultCellAlign);
    }
    const auto roomOf = [&widths, padX = style.padLeftRight](qsizetype c) { return std::max(1.0, widths.at(c) - 2 * padX); };
    // Titles wrap between words.
    QList<pdf_blocks::Piece> titles;
    for (qsizetype c = 0; c < headers.size(); ++c) titles << text(headers.at(c), head, roomOf(c), headerAligns.at(c));
    Block block;
    block.tableHeader = detail::cellsRow(titles, widths, headerAligns, style.padLeftRight, style.padTopBottom, true);
    block.columnWidths = widths;
    // A row keeps the layouts it was measured with; its pieces are made when its page is painted.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<Layout> cells = std::move(layouts[r]);
        double height = 2 * style.padTopBottom;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!cells.at(c)) continue;
            if (!fitsNarrowed(cells.at(c)->width(), roomOf(c))) cells[c] = cellLayout(rows.at(r).at(c), cell, roomOf(c));
            height = std::max(height, cells.at(c)->height() + 2 * style.padTopBottom);
        }
        pdf_blocks::Piece row;
        row.width = contentWidth_;
        row.height = height;
        row.paint = [cells = std::move(cells), cellAligns, widths, height, color = cell.color, padX = style.padLeftRight,
                     padY = style.padTopBottom, centre = style.cellsCentredVertically](pdf::Canvas &canvas, QPointF origin) {
            double x = origin.x();
            for (qsizetype c = 0; c < cells.size(); ++c) {
                if (cells.at(c))
                    detail::drawCell(canvas, *cells.at(c), QRectF(x, origin.y(), widths.at(c), height), cellAligns.at(c),
                                     color, padX, padY, centre);
                x += widths.at(c);
            }
        };
        block.rowFills << (style.shaded && r % 2 == 1 ? std::optional(detail::kShade) : std::nullopt);
        block.tableRows << std::move(row);
    }
    blocks_ << std::move(block);
}

void ReportPdfDocument::setPageHeader(const QString &title) { pageHeader_ = title; }

void ReportPdfDocument::setFooter(const TextStyle &style) { footerStyle_ = style; }

QByteArray ReportPdfDocument::finish() {
    using pdf_blocks::Piece;
    const auto footer = [this](int page, int pages) {
        const QString label = QStringLiteral("Page %1 / %2").arg(page).arg(pages);
        return pdf_blocks::alignedPiece(text(label, footerStyle_, contentWidth_, Qt::AlignRight, false), contentWidth_,
                                        Qt::AlignRight, 8, 0);
    };
    const Piece header = pageHeader_ ? pdf_blocks::alignedPiece(
                                           text(*pageHeader_, {9, false, QColor(0x75, 0x75, 0x75)}, contentWidth_,
                                                Qt::AlignRight, false),
                                           contentWidth_, Qt::AlignRight, 0, 8)
                                     : Piece{};
    const double footerHeight = footer(1, 1).height;
    const double bodyHeight = pageHeight_ - 2 * detail::kMargin - footerHeight;
    const auto room = [&](qsizetype page) { return bodyHeight - (page > 0 ? header.height : 0); };

    QList<detail::PageContent> pages{detail::PageContent{}};
    const auto place = [&](const Piece &piece, qsizetype table = -1, std::optional<QColor> fill = std::nullopt) {
        pages.last().pieces << detail::Placed{piece, table, fill};
        pages.last().used += piece.height;
    };
    const auto tooTall = [] { return std::runtime_error("a block of the report is taller than a page"); };
    for (qsizetype b = 0; b < blocks_.size(); ++b) {
        const Block &block = blocks_.at(b);
        if (!block.tableHeader) {
            if (pages.last().used + block.whole.height > room(pages.size() - 1) && !pages.last().pieces.isEmpty())
                pages << detail::PageContent{};
            if (block.whole.height > room(pages.size() - 1)) throw tooTall();
            place(block.whole);
            continue;
        }
        const Piece &head = *block.tableHeader;
        if (block.tableRows.isEmpty()) {
            if (pages.last().used + head.height > room(pages.size() - 1) && !pages.last().pieces.isEmpty())
                pages << detail::PageContent{};
            place(head, b, detail::kHeaderFill);
            continue;
        }
        bool headerOnPage = false;
        for (qsizetype r = 0; r < block.tableRows.size(); ++r) {
            const Piece &row = block.tableRows.at(r);
            const double need = row.height + (headerOnPage ? 0 : head.height);
            if (pages.last().used + need > room(pages.size() - 1) && !pages.last().pieces.isEmpty()) {
                pages << detail::PageContent{};
                headerOnPage = false;
            }
            if (row.height + head.height > room(pages.size() - 1)) throw tooTall();
            if (!headerOnPage) {
                place(head, b, detail::kHeaderFill);
                headerOnPage = true;
            }
            place(row, b, block.rowFills.at(r));
        }
    }

    pdf::Document document(title_);
    const int count = int(pages.size());
    for (int p = 0; p < count; ++p) {
        throwIfExportCancelled();
        pdf::Canvas &canvas = document.newPage(pageWidth_, pageHeight_);
        double y = detail::kMargin;
        if (p > 0 && !header.isEmpty()) {
            header.paint(canvas, QPointF(detail::kMargin, y));
            y += header.height;
        }
        const QList<detail::Placed> &placed = pages.at(p).pieces;
        for (qsizetype i = 0; i < placed.size();) {
            const qsizetype table = placed.at(i).table;
            if (table < 0) {
                placed.at(i).piece.paint(canvas, QPointF(detail::kMargin, y));
                y += placed.at(i++).piece.height;
                continue;
            }
            const qsizetype first = i;
            double height = 0;
            for (; i < placed.size() && placed.at(i).table == table; ++i) height += placed.at(i).piece.height;
            detail::paintTable(canvas, placed.constData() + first, i - first, blocks_.at(table).columnWidths,
                               QPointF(detail::kMargin, y));
            y += height;
        }
        const Piece foot = footer(p + 1, count);
        foot.paint(canvas, QPointF(detail::kMargin, pageHeight_ - detail::kMargin - foot.height));
    }
    return document.finish();
}

} // namespace reports::report_pdf
