// The raster half of EscPosDriver: Khmer text and image files as GS v 0 bit images.

#include "feature/pos/printing/esc_pos_driver.h"

#include "core/theme/app_theme.h"
#include "feature/pos/printing/mono_raster.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace pos {

namespace {

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcEscPos, "orvane.printer.escpos", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcEscPos, "orvane.printer.escpos", QtDebugMsg)
#endif

constexpr int kScale = 4;

Qt::Alignment qtAlignment(EscPosAlign align) {
    switch (align) {
    case EscPosAlign::center: return Qt::AlignHCenter;
    case EscPosAlign::right: return Qt::AlignRight;
    case EscPosAlign::left: break;
    }
    return Qt::AlignLeft;
}

} // namespace

bool EscPosDriver::hasKhmerChars(const QString &text) {
    for (const QChar ch : text)
        if (ch.unicode() >= 0x1780 && ch.unicode() <= 0x17FF) return true;
    return false;
}

QByteArray EscPosDriver::cmdRasterImage(const QByteArray &bits, int bytesPerRow, int rows) {
    QByteArray out;
    out.reserve(8 + bits.size());
    out.append("\x1D\x76\x30\x00", 4);
    out.append(char(bytesPerRow & 0xFF)).append(char((bytesPerRow >> 8) & 0xFF));
    out.append(char(rows & 0xFF)).append(char((rows >> 8) & 0xFF));
    out.append(bits);
    return out;
}

QByteArray EscPosDriver::downsampleToMono(const uchar *rgba, int sourceWidth, int sourceHeight, int width,
                                          int height) {
    return downsampleRgbaToMono(rgba, sourceWidth, sourceHeight, width, height, kScale, 160);
}

QByteArray EscPosDriver::convertRgbaToMono(const uchar *rgba, int width, int height) {
    const int rowBytes = (width + 7) / 8;
    QByteArray bits(rowBytes * height, '\0');
    uchar *out = reinterpret_cast<uchar *>(bits.data());
    for (int y = 0; y < height; ++y) {
        const uchar *p = rgba + qsizetype(y) * width * 4;
        for (int x = 0; x < width; ++x, p += 4)
            if (p[3] >= 16 && luminance(p[0], p[1], p[2]) <= 128) out[y * rowBytes + x / 8] |= uchar(0x80 >> (x % 8));
    }
    return bits;
}

QByteArray EscPosDriver::renderKhmerAsImage(const PrinterConfig &config, const QString &text, double fontSize,
                                            EscPosAlign align, bool bold) const {
    try {
        const int paperDots = printableDots(config.paperWidth);
        const double sourceSize = kScale * fontSize;
        const int top = int(std::ceil(0.15 * sourceSize));
        const int bottom = int(std::ceil(0.2 * sourceSize));
        const int sourceWidth = kScale * paperDots;

        QFont font;
        font.setFamilies(AppTheme::fontFamilies());
        font.setPixelSize(std::max(1, int(std::lround(sourceSize))));
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        font.setKerning(true);

        QString paragraph = text;
        paragraph.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextOption option(qtAlignment(align));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LeftToRight);
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(sourceWidth);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();

        const int sourceHeight = top + std::max(int(std::ceil(height)), 1) + bottom;
        QImage picture(sourceWidth, sourceHeight, QImage::Format_RGBA8888);
        if (picture.isNull()) return {};
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            if (!painter.isActive()) throw std::runtime_error("cannot paint the text picture");
            painter.setPen(Qt::black);
            layout.draw(&painter, QPointF(0, top));
        }
        const int rows = (sourceHeight + kScale - 1) / kScale;
        const int rowBytes = (paperDots + 7) / 8;
        const QByteArray bits = downsampleToMono(picture.constBits(), sourceWidth, sourceHeight, paperDots, rows);
        QByteArray command = cmdRasterImage(bits, rowBytes, rows);
        qCDebug(lcEscPos).noquote() << "[EscPos] Khmer rendered: " << text << paperDots << "x" << rows << "from"
                                    << sourceWidth << "x" << sourceHeight << "scale" << kScale << command.size()
                                    << "bytes";
        return command;
    } catch (const std::exception &e) {
        qCWarning(lcEscPos).noquote() << "[EscPos] Khmer rendering failed: " + QString::fromUtf8(e.what()) +
                                             QStringLiteral(" — falling back to ASCII");
    }
    return cmdText(text + QLatin1Char('\n'));
}

QByteArray EscPosDriver::renderImagePathAsRaster(const std::optional<QString> &path, int targetHeight,
                                                 int targetWidth) const {
    if (!path || path->trimmed().isEmpty()) return {};
    if (!QFileInfo::exists(*path)) return {};
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        QImageReader reader(&file);
        reader.setScaledSize(QSize(targetWidth, targetHeight));
        QImage image = reader.read();
        if (image.isNull()) throw std::runtime_error(reader.errorString().toStdString());
        // Decoders may ignore the requested size; the raster must have it.
        if (image.size() != QSize(targetWidth, targetHeight))
            image = image.scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull() || image.width() == 0 || image.height() == 0) return {};
        const int w = image.width();
        const int h = image.height();
        // Rows of a QImage may be padded; the threshold wants them packed.
        QByteArray packed;
        const uchar *pixels = image.constBits();
        if (image.bytesPerLine() != qsizetype(w) * 4) {
            packed.resize(qsizetype(w) * 4 * h);
            for (int y = 0; y < h; ++y) memcpy(packed.data() + qsizetype(y) * w * 4, image.constScanLine(y), size_t(w) * 4);
            pixels = reinterpret_cast<const uchar *>(packed.constData());
        }
        return cmdRasterImage(convertRgbaToMono(pixels, w, h), (w + 7) / 8, h);
    } catch (const std::exception &e) {
        qCWarning(lcEscPos).noquote() << "[EscPos] Failed to render image: " + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace pos
