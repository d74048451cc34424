#include "feature/pos/printing/tspl_khmer_raster.h"

#include "core/theme/app_theme.h"
#include "feature/pos/printing/mono_raster.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace pos {

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcTsc, "orvane.printer.tsc", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcTsc, "orvane.printer.tsc", QtDebugMsg)
#endif

namespace {

const QString kEllipsis = QStringLiteral("...");

QFont khmerFont(double pixelSize) {
    QFont font;
    font.setFamilies(AppTheme::fontFamilies());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return font;
}

std::unique_ptr<QTextLayout> layOut(const QString &text, const QFont &font, double width) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (!line.isValid()) {
        layout->endLayout();
        throw std::runtime_error("the text engine gave no line");
    }
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

double naturalWidth(const QString &text, const QFont &font) {
    const auto layout = layOut(text, font, 1.0);
    return layout->lineAt(0).naturalTextWidth();
}

// The longest start of `text`, cut between grapheme clusters (a Khmer cluster never splits),
// that fits `width` with "..." after it.
QString elided(const QString &text, const QFont &font, double width) {
    QList<qsizetype> cuts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        cuts.append(at);
    const auto candidate = [&](qsizetype length) {
        QString head = text.left(length);
        while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
        return head + kEllipsis;
    };
    // Widths grow with the length of the start; find the last cut that still fits.
    qsizetype lo = 0, hi = cuts.size() - 1, best = -1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (naturalWidth(candidate(cuts[mid]), font) <= width) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best < 0 ? kEllipsis : candidate(cuts[best]);
}

} // namespace

KhmerParagraph::KhmerParagraph(std::unique_ptr<QTextLayout> layout, QString shownText)
    : layout_(std::move(layout)), shownText_(std::move(shownText)) {}
KhmerParagraph::KhmerParagraph(KhmerParagraph &&) noexcept = default;
KhmerParagraph &KhmerParagraph::operator=(KhmerParagraph &&) noexcept = default;
KhmerParagraph::~KhmerParagraph() = default;

double KhmerParagraph::height() const { return layout_->boundingRect().height(); }

void KhmerParagraph::draw(QPainter &painter, const QPointF &topLeft) const { layout_->draw(&painter, topLeft); }

KhmerParagraph TscKhmerRaster::buildKhmerParagraph(const QString &text, int widthDots, double fontSize) {
    const QFont font = khmerFont(kScale * fontSize);
    const double width = double(std::max(kScale * widthDots, 1));
    const QString shown = naturalWidth(text, font) <= width ? text : elided(text, font, width);
    return KhmerParagraph(layOut(shown, font, width), shown);
}

QByteArray TscKhmerRaster::downsampleToMono(const uchar *rgba, int sourceWidth, int sourceHeight, int width,
                                            int height) {
    return downsampleRgbaToMono(rgba, sourceWidth, sourceHeight, width, height, kScale, kDarkBelow);
}

QByteArray TscKhmerRaster::encodeCommand(const QString &command, const PrinterConfig &config) {
    if (config.fallbackCharset.toUpper() == QLatin1String("UTF-8")) return command.toUtf8();
    const QList<uint> codePoints = command.toUcs4();
    QByteArray out;
    out.reserve(codePoints.size());
    for (const uint cp : codePoints) out.append(cp < 256 ? char(cp) : '?');
    return out;
}

QString TscKhmerRaster::commandText(const QString &text) {
    QString out = text;
    for (QChar &ch : out) {
        if (ch == QLatin1Char('"')) ch = QLatin1Char('\'');
        else if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) ch = QLatin1Char(' ');
    }
    return out;
}

std::optional<MonoBitmap> TscKhmerRaster::rasterizeKhmerLine(const QString &text, int widthDots, double fontSize) {
    // A bitmap row of no bytes is no command a printer can take.
    if (widthDots < 1) throw std::invalid_argument("no room for a bitmap (width " + std::to_string(widthDots) + ")");
    const double sourceSize = kScale * fontSize;
    const int top = int(std::ceil(0.15 * sourceSize));
    const int bottom = int(std::ceil(0.4 * sourceSize));
    const KhmerParagraph paragraph = buildKhmerParagraph(text, widthDots, fontSize);
    const int textHeight = int(std::ceil(paragraph.height()));
    const int sourceHeight = std::max(textHeight, 1) + top + bottom;
    const int sourceWidth = std::max(kScale * widthDots, 1);
    const int rows = (sourceHeight + kScale - 1) / kScale;

    QImage picture(sourceWidth, sourceHeight, QImage::Format_RGBA8888);
    if (picture.isNull()) return std::nullopt;
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        if (!painter.isActive()) throw std::runtime_error("cannot paint the text picture");
        painter.setPen(Qt::black);
        paragraph.draw(painter, QPointF(0, top));
    }
    if (!picture.constBits()) return std::nullopt;
    MonoBitmap bitmap{widthDots, (widthDots + 7) / 8, rows,
                      downsampleToMono(picture.constBits(), sourceWidth, sourceHeight, widthDots, rows)};
    qCDebug(lcTsc).noquote() << "[TSC] Khmer rendered:" << text << "as" << widthDots << "x" << rows << "dots from"
                             << sourceWidth << "x" << sourceHeight << "pixels," << bitmap.bits.size() << "bytes";
    return bitmap;
}

QByteArray TscKhmerRaster::renderKhmerCommand(const PrinterConfig &config, const QString &text, int x, int y,
                                              int widthDots, double fontSize) {
    try {
        const std::optional<MonoBitmap> bitmap = rasterizeKhmerLine(text, widthDots, fontSize);
        if (!bitmap) return {};
        QByteArray command = encodeCommand(QStringLiteral("BITMAP ") + QString::number(x) + QLatin1Char(',') +
                                               QString::number(y) + QLatin1Char(',') +
                                               QString::number(bitmap->rowBytes) + QLatin1Char(',') +
                                               QString::number(bitmap->rows) + QStringLiteral(",0,"),
                                           config);
        command += config.invertLabelBitmap ? bitmap->bits : invertedBits(bitmap->bits);
        command += encodeCommand(QStringLiteral("\r\n"), config);
        return command;
    } catch (const std::exception &e) {
        qCWarning(lcTsc).noquote() << "[TSC] Khmer rendering failed: " + QString::fromUtf8(e.what());
    }
    return encodeCommand(QStringLiteral("TEXT ") + QString::number(x) + QLatin1Char(',') + QString::number(y) +
                             QStringLiteral(",\"2\",0,1,1,\"") + commandText(text) + QStringLiteral("\"\r\n"),
                         config);
}

QCoro::Task<QByteArray> TscKhmerRaster::renderKhmerAsImage(PrinterConfig config, QString text, int x, int y,
                                                           int widthDots, double fontSize) {
    co_return renderKhmerCommand(config, text, x, y, widthDots, fontSize);
}

} // namespace pos
