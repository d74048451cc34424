#include "feature/reports/data/services/report_pdf_layout.h"

#include "core/i18n/i18n.h"
#include "core/utils/khmer_normalizer.h"
#include "core/utils/khmer_picture.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPen>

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

// One table row: each cell's content placed by its alignment inside the padding, the cells
// filled when asked and outlined by the table's lines.
Piece tableRow(const QList<Piece> &contents, const QList<double> &widths, const QList<Qt::Alignment> &aligns,
               double padX, double padY, bool centreVertically, std::optional<QColor> fill) {
    Piece row;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        row.height = std::max(row.height, contents.at(i).height + 2 * padY);
        row.width += widths.at(i);
    }
    row.height = std::max(row.height, 2 * padY);
    const double height = row.height;
    row.paint = [contents, widths, aligns, padX, padY, centreVertically, fill, height](QPainter &painter,
                                                                                       QPointF origin) {
        double x = origin.x();
        for (qsizetype i = 0; i < contents.size(); ++i) {
            const QRectF box(x, origin.y(), widths.at(i), height);
            if (fill) painter.fillRect(box, *fill);
            const Piece &content = contents.at(i);
            if (!content.isEmpty()) {
                const double dx = padX + horizontalOffset(aligns.at(i), widths.at(i) - 2 * padX - content.width);
                const double dy = centreVertically ? (height - content.height) / 2 : padY;
                content.paint(painter, QPointF(x + dx, origin.y() + dy));
            }
            x += widths.at(i);
        }
        painter.save();
        painter.setPen(QPen(kLineColour, kLineWidth));
        painter.setBrush(Qt::NoBrush);
        x = origin.x();
        for (qsizetype i = 0; i < contents.size(); ++i) {
            painter.drawRect(QRectF(x, origin.y(), widths.at(i), height));
            x += widths.at(i);
        }
        painter.restore();
    };
    return row;
}

struct PageContent {
    QList<Piece> pieces;
    double used = 0;
};

} // namespace report_pdf_layout_detail

namespace detail = report_pdf_layout_detail;

ReportFont loadFont(const QStringList &candidates, const ReportFont &fallback, QFont::Weight weight) {
    for (const QString &path : candidates) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        if (id < 0) continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) return {families.first(), weight};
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
    : buffer_(std::make_unique<QBuffer>()), base_(baseFont()), bold_(boldFont()) {
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    writer_->setResolution(72);  // painter units are points
    writer_->setTitle(title);
    const bool landscape = orientation == QPageLayout::Landscape;
    pageWidth_ = landscape ? detail::kA4Long : detail::kA4Short;
    pageHeight_ = landscape ? detail::kA4Short : detail::kA4Long;
    contentWidth_ = pageWidth_ - 2 * detail::kMargin;
    if (!writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0))))
        throw std::runtime_error("the PDF writer refused the A4 page");
}

ReportPdfDocument::~ReportPdfDocument() = default;

QFont ReportPdfDocument::font(const TextStyle &style) const {
    const ReportFont &own = style.bold ? bold_ : base_;
    QFont f;
    // The other font of the pair covers what the style's own lacks.
    f.setFamilies({own.family, style.bold ? base_.family : bold_.family});
    f.setPointSizeF(style.size);
    f.setWeight(own.weight);
    return f;
}

pdf_blocks::Piece ReportPdfDocument::text(const QString &value, const TextStyle &style, double maxWidth,
                                          Qt::Alignment align, bool wrap) {
    if (!hasCoeng(value))
        return pdf_blocks::textPiece(normalizeKhmer(value), font(style), maxWidth, align, writer_.get(), style.color,
                                     wrap);
    const double limit = wrap ? maxWidth : 0;
    const QString key = value + QChar(0) + QString::number(style.size) + QChar(style.bold ? 'b' : 'r') +
                        QString::number(limit) + QChar(int(align));
    auto it = pictures_.find(key);
    if (it == pictures_.end())
        it = pictures_.insert(key, khmer_picture::rasterize(value, style.size, style.bold, align, limit));
    return pdf_blocks::imagePiece(*it, khmer_picture::kPixelsPerPoint, maxWidth);
}

double ReportPdfDocument::naturalWidth(const QString &value, const TextStyle &style) {
    if (value.isEmpty()) return 0;
    if (hasCoeng(value)) return text(value, style, 0, Qt::AlignLeft, false).width;
    double widest = 0;
    const QFontMetricsF metrics(font(style), writer_.get());
    for (const QString &line : normalizeKhmer(value).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QList<double> ReportPdfDocument::columnWidths(const QStringList &headers, const QList<QStringList> &rows,
                                              const TableStyle &style) {
    const TextStyle head{style.headerSize, true};
    const TextStyle cell{style.cellSize, false};
    // Natural: the widest text of a column, its title included; least: its widest cell or title
    // word, so that figures and words never break while titles may wrap between words.
    QList<double> natural, least;
    double naturalSum = 0, leastSum = 0;
    for (qsizetype c = 0; c < headers.size(); ++c) {
        double widestCell = 0;
        for (const QStringList &row : rows)
            if (c < row.size()) widestCell = std::max(widestCell, naturalWidth(row.at(c), cell));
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
    } else if (leastSum >= contentWidth_) {
        // Too wide even at their widest cells: the narrow columns (figures, dates) keep theirs and
        // only the widest are capped at one width, where their texts wrap.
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
    if (!piece.isEmpty()) blocks_ << Block{std::move(piece), std::nullopt, {}};
}

void ReportPdfDocument::addSpace(double height) { addBlock(pdf_blocks::spacePiece(contentWidth_, height)); }

void ReportPdfDocument::addTable(const QStringList &headers, const QList<QStringList> &rows, const TableStyle &style) {
    if (headers.isEmpty()) return;
    const QList<double> widths = columnWidths(headers, rows, style);
    const TextStyle head{style.headerSize, true};
    const TextStyle cell{style.cellSize, false};
    QList<Qt::Alignment> headerAligns, cellAligns;
    for (qsizetype c = 0; c < headers.size(); ++c) {
        const std::optional<Qt::Alignment> own = c < style.columnAligns.size() ? style.columnAligns.at(c) : std::nullopt;
        headerAligns << own.value_or(Qt::AlignHCenter);
        cellAligns << own.value_or(style.defaultCellAlign);
    }
    const auto contents = [this, widths, count = headers.size(), padX = style.padLeftRight](
                              const QStringList &texts, const TextStyle &textStyle, const QList<Qt::Alignment> &aligns) {
        QList<pdf_blocks::Piece> pieces;
        for (qsizetype c = 0; c < count; ++c) {
            const QString value = c < texts.size() ? texts.at(c) : QString();
            pieces << text(value, textStyle, std::max(1.0, widths.at(c) - 2 * padX), aligns.at(c));
        }
        return pieces;
    };
    Block block;
    block.tableHeader = detail::tableRow(contents(headers, head, headerAligns), widths, headerAligns,
                                         style.padLeftRight, style.padTopBottom, true, detail::kHeaderFill);
    // A row keeps its texts and height only and is laid out again when its page is painted: the
    // laid-out text of a long report would not fit in memory (50,000 rows took over a gigabyte).
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const std::optional<QColor> fill = style.shaded && r % 2 == 1 ? std::optional(detail::kShade) : std::nullopt;
        const auto rowOf = [contents, texts = rows.at(r), cell, cellAligns, widths, fill, padX = style.padLeftRight,
                            padY = style.padTopBottom, centre = style.cellsCentredVertically] {
            return detail::tableRow(contents(texts, cell, cellAligns), widths, cellAligns, padX, padY, centre, fill);
        };
        const pdf_blocks::Piece measured = rowOf();
        pdf_blocks::Piece row;
        row.width = measured.width;
        row.height = measured.height;
        row.paint = [rowOf](QPainter &painter, QPointF origin) { rowOf().paint(painter, origin); };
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
    const auto place = [&](const Piece &piece) {
        pages.last().pieces << piece;
        pages.last().used += piece.height;
    };
    const auto tooTall = [] { return std::runtime_error("a block of the report is taller than a page"); };
    for (const Block &block : blocks_) {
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
            place(head);
            continue;
        }
        bool headerOnPage = false;
        for (const Piece &row : block.tableRows) {
            const double need = row.height + (headerOnPage ? 0 : head.height);
            if (pages.last().used + need > room(pages.size() - 1) && !pages.last().pieces.isEmpty()) {
                pages << detail::PageContent{};
                headerOnPage = false;
            }
            if (row.height + head.height > room(pages.size() - 1)) throw tooTall();
            if (!headerOnPage) {
                place(head);
                headerOnPage = true;
            }
            place(row);
        }
    }

    QPainter painter;
    if (!painter.begin(writer_.get())) throw std::runtime_error("cannot start the PDF document");
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = int(pages.size());
    for (int p = 0; p < count; ++p) {
        if (p > 0 && !writer_->newPage()) throw std::runtime_error("cannot add a PDF page");
        double y = detail::kMargin;
        if (p > 0 && !header.isEmpty()) {
            header.paint(painter, QPointF(detail::kMargin, y));
            y += header.height;
        }
        for (const Piece &piece : pages.at(p).pieces) {
            piece.paint(painter, QPointF(detail::kMargin, y));
            y += piece.height;
        }
        const Piece foot = footer(p + 1, count);
        foot.paint(painter, QPointF(detail::kMargin, pageHeight_ - detail::kMargin - foot.height));
    }
    if (!painter.end()) throw std::runtime_error("cannot finish the PDF document");
    QByteArray pdf = buffer_->data();
    pdf_blocks::exactPageBox(pdf, pageWidth_, pageHeight_);
    return pdf;
}

} // namespace reports::report_pdf
