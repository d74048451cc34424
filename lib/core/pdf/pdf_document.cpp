/*
 * Connects the document classes to the engine that the documents module provides, chooses the
 * Khmer font and renames a finished PDF's title, creator and producer. Layouts and documents own
 * an object made by the engine and pass calls on to it, so a layout must be drawn on a canvas from
 * the same engine. The renaming works on bytes alone, after finish().
 */
#include "core/pdf/pdf_document.h"

#include "core/pdf/document_engine.h"

#include <QRegularExpression>

#include <stdexcept>

namespace pdf {

namespace pdf_document_detail {

// A PDF text string that holds any character: UTF-16BE in hex with its byte-order mark.
QByteArray pdfText(const QString &text) {
    // Each UTF-16 unit takes exactly four digits: "A" becomes <FEFF0041>, and a character outside
    // the basic plane becomes its two surrogates.
    QByteArray out = "<FEFF";
    for (const QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

} // namespace pdf_document_detail

QString khmerFamily() {
    // Remembered once found; a failed search throws and is made again at the next call.
    static QString resolved;
    if (!resolved.isEmpty()) return resolved;
    const QStringList installed = documentEngine().fontFamilies();
    static const QStringList preferred{QStringLiteral("Noto Sans Khmer"), QStringLiteral("Kantumruy Pro"),
                                       QStringLiteral("Khmer OS System"), QStringLiteral("Khmer OS")};
    for (const QString &family : preferred)
        if (installed.contains(family, Qt::CaseInsensitive)) return resolved = family;
    throw std::runtime_error("no Khmer font is installed (Noto Sans Khmer or Khmer OS)");
}

// The order decides which family draws the characters that both contain.
QString latinFirstFamilies() { return QStringLiteral("Noto Sans, ") + khmerFamily(); }
QString khmerFirstFamilies() { return khmerFamily() + QStringLiteral(", Noto Sans"); }

TextLayout::TextLayout(const QString &text, const Font &font, double wrapWidth)
    : shaped_(documentEngine().shape(text, font, wrapWidth)), width_(shaped_->width()), height_(shaped_->height()) {}

TextLayout::~TextLayout() = default;

void TextLayout::draw(Canvas &canvas, QPointF origin, Qt::Alignment align, QColor color, double scaleX) const {
    shaped_->draw(canvas, origin, align, color, scaleX);
}

Document::Document(const QString &title, const QString &creator) : writer_(documentEngine().openPdf(title, creator)) {}

Document::~Document() = default;

Canvas &Document::newPage(double width, double height) { return writer_->newPage(width, height); }

QByteArray Document::finish() { return writer_->finish(); }

QByteArray withDocumentInfo(QByteArray pdf, const QString &title, const QString &creator, const QString &producer) {
    // The last trailer is the one in force, so the search runs from the end.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (startxref < 0 || trailer < 0 || trailer > startxref) throw std::runtime_error("the PDF file has no trailer");
    // Latin-1 turns each byte into one character, whatever the bytes are.
    const QString tail = QString::fromLatin1(pdf.mid(trailer));
    const auto size = QRegularExpression(QStringLiteral(R"(/Size\s+(\d+))")).match(tail);
    const auto root = QRegularExpression(QStringLiteral(R"(/Root\s+(\d+\s+\d+\s+R))")).match(tail);
    const auto previous = QRegularExpression(QStringLiteral(R"(startxref\s+(\d+))")).match(tail);
    if (!size.hasMatch() || !root.hasMatch() || !previous.hasMatch())
        throw std::runtime_error("the PDF file's trailer cannot be read");
    // /Size is one above the highest object number, hence the first free one: with 12, the new
    // object is 12 and the new size 13.
    const int object = size.captured(1).toInt();
    if (!pdf.endsWith('\n')) pdf += '\n';
    // Offsets count from the file's first byte, so each is taken just before its part is appended.
    const qsizetype objectAt = pdf.size();
    pdf += QByteArray::number(object) + " 0 obj\n<<\n/Title " + pdf_document_detail::pdfText(title) + "\n/Creator " +
           pdf_document_detail::pdfText(creator) + "\n/Producer " + pdf_document_detail::pdfText(producer) + "\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    // A table entry must be exactly 20 bytes, so offset 1234 is written 0000001234.
    pdf += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
           " 00000 n \n";
    // /Prev leads readers to the older table for all other objects.
    pdf += "trailer\n<< /Size " + QByteArray::number(object + 1) + " /Root " + root.captured(1).toLatin1() + " /Info " +
           QByteArray::number(object) + " 0 R /Prev " + previous.captured(1).toLatin1() + " >>\n";
    pdf += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

} // namespace pdf
