#pragma once

#include "feature/pos/printing/mono_raster.h"
#include "feature/pos/printing/printer_config.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QPainter;
class QPointF;
class QTextLayout;

namespace pos {

Q_DECLARE_LOGGING_CATEGORY(lcTsc)

// One label line laid out with the Khmer font at twice its size and twice the box width:
// centred, a single line, cut with "..." when it is wider than the box.
class KhmerParagraph {
public:
    KhmerParagraph(std::unique_ptr<QTextLayout> layout, QString shownText);
    KhmerParagraph(KhmerParagraph &&) noexcept;
    KhmerParagraph &operator=(KhmerParagraph &&) noexcept;
    ~KhmerParagraph();

    // In source pixels (twice the printer's dots).
    double height() const;
    // The text as drawn, "..." included when it was cut.
    QString shownText() const { return shownText_; }
    void draw(QPainter &painter, const QPointF &topLeft) const;

private:
    std::unique_ptr<QTextLayout> layout_;
    QString shownText_;
};

// Label printers carry no Khmer font, so a Khmer label line goes to the printer as 1-bit dots,
// drawn at double resolution and reduced 2 x 2; TSPL sends them as a BITMAP, the ZPL and EPL2
// drivers as their own graphic commands. Stateless.
class TscKhmerRaster {
public:
    static constexpr int kScale = 2;
    static constexpr int kDarkBelow = 160;

    // `widthDots` and `fontSize` at printer scale; the paragraph is laid out at kScale times both.
    static KhmerParagraph buildKhmerParagraph(const QString &text, int widthDots, double fontSize);

    // The line centred in a box `widthDots` wide, one line high with its padding. Throws
    // std::exception when the text cannot be laid out or drawn; none when drawing gave no pixels.
    static std::optional<MonoBitmap> rasterizeKhmerLine(const QString &text, int widthDots, double fontSize);

    // One command that draws the text with its top-left corner at (x, y) in a box `widthDots`
    // wide: a BITMAP, or, when drawing fails, a plain TEXT in the printer's font "2". Empty when
    // drawing gave no pixels. TSPL prints a dot for a cleared bit; a printer whose configuration
    // says `invertLabelBitmap` gets set bits for dots.
    static QCoro::Task<QByteArray> renderKhmerAsImage(PrinterConfig config, QString text, int x, int y,
                                                      int widthDots, double fontSize);
    // The same, synchronously.
    static QByteArray renderKhmerCommand(const PrinterConfig &config, const QString &text, int x, int y,
                                         int widthDots, double fontSize);

    // 2 x 2 blocks of packed RGBA pixels (rows of `sourceWidth` pixels) averaged over white
    // paper, dark below 160. Rows of ceil(width / 8) bytes, most significant bit leftmost.
    static QByteArray downsampleToMono(const uchar *rgba, int sourceWidth, int sourceHeight, int width, int height);

    // UTF-8 when the printer's code page is UTF-8 (any case); else one byte per code point below
    // 256 and "?" for the rest.
    static QByteArray encodeCommand(const QString &command, const PrinterConfig &config);
    // A text ready to stand between the double quotes of a command: double quotes become
    // apostrophes, and line breaks and other control characters blanks, so no text can end its
    // command and start another.
    static QString commandText(const QString &text);
};

} // namespace pos
