#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

// The documents' PDF writer: cairo's PDF surface with Pango setting the text (the documents
// module, core/pdf/document_engine.h). Every text stays text, and cairo stores the characters
// behind each shaped cluster, so readers get back the letters in their written order (Khmer
// vowels drawn before their consonant included).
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

// Drawing on the current page, in points from its top-left corner.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(QPointF by) = 0;
    virtual void clip(const QRectF &box) = 0;
    void fillRect(const QRectF &box, QColor color) { fillRects({box}, color); }
    // Boxes filled as one shape, so neighbours show no seam between them.
    virtual void fillRects(const QList<QRectF> &boxes, QColor color) = 0;
    void strokeRect(const QRectF &box, QColor color, double lineWidth) { strokeRects({box}, color, lineWidth); }
    // Outlines of boxes drawn as one shape (a table row's cells).
    virtual void strokeRects(const QList<QRectF> &boxes, QColor color, double lineWidth) = 0;
    virtual void strokeRoundedRect(const QRectF &box, double radius, QColor color, double lineWidth) = 0;
    virtual void drawImage(const QRectF &box, const QImage &image) = 0;
};

// A text shaped by the engine, kept as the glyphs drawing needs.
class ShapedText {
public:
    virtual ~ShapedText() = default;
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual void draw(Canvas &canvas, QPointF origin, Qt::Alignment align, QColor color, double scaleX) const = 0;
};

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

private:
    std::unique_ptr<const ShapedText> shaped_;
    double width_ = 0;
    double height_ = 0;
};

// The pages of one PDF file being written.
class PageWriter {
public:
    virtual ~PageWriter() = default;
    virtual Canvas &newPage(double width, double height) = 0;
    virtual QByteArray finish() = 0;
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
    std::unique_ptr<PageWriter> writer_;
};

// The file with its document information (title, creator, producer) replaced by an appended
// update: cairo names itself as producer and has no setting for it.
QByteArray withDocumentInfo(QByteArray pdf, const QString &title, const QString &creator, const QString &producer);

} // namespace pdf
