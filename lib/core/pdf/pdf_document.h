#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFont PangoFont;

// The documents' PDF writer: cairo's PDF surface with Pango setting the text. Every text stays
// text, and cairo stores the characters behind each shaped cluster, so readers get back the
// letters in their written order (Khmer vowels drawn before their consonant included).
namespace pdf {

// A font as Pango resolves it: `families` is a comma-separated list, later ones covering the
// characters earlier ones lack.
struct Font {
    QString families;
    double size = 9; // points
    bool bold = false;
    double letterSpacing = 0; // points between characters
};

// The installed family that gives Khmer characters their glyphs; throws when there is none.
QString khmerFamily();
// "<Latin family>, <Khmer family>" and the other way round.
QString latinFirstFamilies();
QString khmerFirstFamilies();

class Canvas;

// A paragraph laid out by Pango, broken only where a line may break (between words, never
// inside a word, number or date) into lines no wider than `wrapWidth`; 0 keeps each paragraph
// on one line. It keeps only what drawing needs (the shaped glyphs, their clusters and fonts),
// so a measured text is drawn as it was measured, without being shaped again.
class TextLayout {
public:
    TextLayout(const QString &text, const Font &font, double wrapWidth = 0);
    ~TextLayout();
    TextLayout(const TextLayout &) = delete;
    TextLayout &operator=(const TextLayout &) = delete;

    double width() const { return width_; } // the widest line
    double height() const { return height_; }

    // Lines aligned by `align` inside width(), the top-left corner at `origin`, stretched
    // horizontally by `scaleX`.
    void draw(Canvas &canvas, QPointF origin, Qt::Alignment align, QColor color, double scaleX = 1.0) const;

    // One glyph, from its line's start and its baseline.
    struct Glyph {
        unsigned int index;
        float x;
        float y;
    };
    // The characters of `bytes` bytes that `glyphs` glyphs stand for.
    struct Cluster {
        int bytes;
        int glyphs;
    };
    // Glyphs of one font over a stretch of the text.
    struct Run {
        PangoFont *font;
        int textOffset;
        int textLength;
        int firstGlyph;
        int glyphCount;
        int firstCluster;
        int clusterCount;
    };
    struct Line {
        float width;
        float baseline;
        int firstRun;
        int runCount;
    };

private:
    QByteArray text_;
    std::vector<Line> lines_;
    std::vector<Run> runs_;
    std::vector<Glyph> glyphs_;
    std::vector<Cluster> clusters_;
    double width_ = 0;
    double height_ = 0;
};

// Drawing on the current page, in points from its top-left corner.
class Canvas {
public:
    explicit Canvas(cairo_t *cr) : cr_(cr) {}

    void save();
    void restore();
    void translate(QPointF by);
    void clip(const QRectF &box);
    void fillRect(const QRectF &box, QColor color);
    // Boxes filled as one shape, so neighbours show no seam between them.
    void fillRects(const QList<QRectF> &boxes, QColor color);
    void strokeRect(const QRectF &box, QColor color, double lineWidth);
    // Outlines of boxes drawn as one shape (a table row's cells).
    void strokeRects(const QList<QRectF> &boxes, QColor color, double lineWidth);
    void strokeRoundedRect(const QRectF &box, double radius, QColor color, double lineWidth);
    void drawImage(const QRectF &box, const QImage &image);

    cairo_t *cairo() const { return cr_; }

private:
    cairo_t *cr_;
};

// One PDF file in memory; pages may differ in size.
class Document {
public:
    explicit Document(const QString &title, const QString &creator = QString());
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Ends the page being drawn, if any, and starts one of `width` x `height` points.
    Canvas &newPage(double width, double height);
    // The file's bytes; throws when cairo failed on the way.
    QByteArray finish();

private:
    struct Output;
    std::unique_ptr<Output> output_;
    cairo_surface_t *surface_ = nullptr;
    cairo_t *cr_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
    bool pageOpen_ = false;
};

// The file with its document information (title, creator, producer) replaced by an appended
// update: cairo names itself as producer and has no setting for it.
QByteArray withDocumentInfo(QByteArray pdf, const QString &title, const QString &creator, const QString &producer);

} // namespace pdf
