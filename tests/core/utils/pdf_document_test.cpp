/*
 * Draws small PDFs, saves them in a temporary directory and reads them back with outside tools, so
 * the checks rest on what a reader finds in the finished bytes. Each test adds pages to a
 * pdf::Document, calls finish once the drawing is done, and gives the saved path to pdfinfo,
 * pdftotext or a page image. Between them they cover wrapping, page sizes, document information
 * and painting order.
 */
#include "core/pdf/pdf_document.h"
#include "core/utils/pdf_blocks.h"
#include "support/pdf_readers.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pdf_document_test {

// pdfinfo's value of `field`.
QString infoField(const QString &path, const char *field) {
    const QString out = pdf_readers::run(QStringLiteral("pdfinfo"), {path});
    // The dot does not match a line break, so the capture ends with the field's own line. A field
    // that is not printed gives an empty string, which then fails the comparison. The name goes
    // into the pattern unescaped and so must not hold regular expression characters.
    return QRegularExpression(QStringLiteral("%1:\\s+(.*)").arg(QLatin1String(field))).match(out).captured(1).trimmed();
}

// Text wraps between words only: dates, figures, codes and words each stay whole on a line,
// however narrow the room; a word wider than the room is narrowed, never cut.
TEST(PdfDocumentTest, TextBreaksBetweenWordsNeverInsideANumberDateOrWord) {
    pdf_readers::requireTools();
    QTemporaryDir dir;
    // The tokens hold characters at which a line breaker could split: slash, colon, comma, full
    // stop and hyphen. The Khmer words are there because that script is normally written without
    // spaces between words.
    const QStringList tokens{QStringLiteral("16/12/2026"), QStringLiteral("09:55"), QStringLiteral("1,234.50"),
                             QStringLiteral("SOPP-000321"), QStringLiteral("Terminal"), QStringLiteral("សុខា"),
                             QStringLiteral("ចាន់")};
    const pdf::Font font{pdf::latinFirstFamilies(), 10};
    pdf::Document document(QStringLiteral("Wrapping"));
    pdf::Canvas &canvas = document.newPage(300, 400);
    double y = 10;
    // All tokens are painted once for each of the three widths, which is where the count of 3
    // below comes from. Moving y by the piece's height plus 10 keeps the blocks apart, so their
    // lines do not mix when the text is extracted.
    for (const double room : {30.0, 45.0, 60.0}) {
        const pdf_blocks::Piece piece = pdf_blocks::textPiece(tokens.join(QLatin1Char(' ')), font, room, Qt::AlignLeft);
        EXPECT_LE(piece.width, room + 0.01) << room;
        piece.paint(canvas, QPointF(10, y));
        y += piece.height + 10;
    }
    // This piece and the next are only measured, not painted, so they add nothing to the token
    // counts.
    const pdf_blocks::Piece oneLine =
        pdf_blocks::textPiece(tokens.join(QLatin1Char(' ')), font, 280, Qt::AlignLeft, Qt::black, false);
    const pdf_blocks::Piece wrapped = pdf_blocks::textPiece(tokens.join(QLatin1Char(' ')), font, 45, Qt::AlignLeft);
    EXPECT_GT(wrapped.height, 3 * oneLine.height) << "a narrow room takes several lines";
    const QString path = pdf_readers::save(dir, QStringLiteral("wrapping.pdf"), document.finish());

    const QString text = pdf_readers::text(path);
    // A token split over two lines would have a line break inside it and be found fewer than three
    // times.
    for (const QString &token : tokens) EXPECT_EQ(text.count(token), 3) << token.toStdString() << " in:\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Termin\n"))) << text.toStdString();
}

TEST(PdfDocumentTest, PagesKeepTheirOwnSizeAndTheInformationItIsGiven) {
    pdf_readers::requireTools();
    QTemporaryDir dir;
    // withDocumentInfo gives another title below, and pdfinfo must report that one instead of
    // this.
    pdf::Document document(QStringLiteral("ignored"));
    // Sizes are in points: 283.46 x 425.2 is 100 x 150 mm, and 841.89 x 595.28 is A4 lying on its
    // side. Two different shapes show that a later page does not change an earlier one.
    document.newPage(283.46, 425.2);
    document.newPage(841.89, 595.28);
    const QString title = QStringLiteral("វិក្កយបត្រ SO-1");
    const QString path = pdf_readers::save(
        dir, QStringLiteral("info.pdf"),
        pdf::withDocumentInfo(document.finish(), title, QStringLiteral("ហាង Shop"), QStringLiteral("Vetralo Online Shop")));
    EXPECT_EQ(infoField(path, "Title"), title);
    EXPECT_EQ(infoField(path, "Creator"), QStringLiteral("ហាង Shop"));
    EXPECT_EQ(infoField(path, "Producer"), QStringLiteral("Vetralo Online Shop"));
    EXPECT_EQ(infoField(path, "Pages"), QStringLiteral("2"));
    // pdfinfo lists a size for each page only when it is given a page range; without one it prints
    // a single size line.
    const QString sizes = pdf_readers::run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                      QStringLiteral("-l"), QStringLiteral("2"), path});
    EXPECT_TRUE(sizes.contains(QRegularExpression(QStringLiteral(R"(Page\s+1 size:\s+283.46 x 425.2)")))) << sizes.toStdString();
    EXPECT_TRUE(sizes.contains(QRegularExpression(QStringLiteral(R"(Page\s+2 size:\s+841.89 x 595.28)")))) << sizes.toStdString();
    // A file that is not a PDF is refused in words, not patched.
    EXPECT_THROW(pdf::withDocumentInfo(QByteArray("not a pdf"), title, title, title), std::runtime_error);
}

// Texts wait to be drawn together; what is painted after one still covers it, and each stays on
// the page it was drawn on.
TEST(PdfDocumentTest, TextStaysUnderWhatIsDrawnAfterItAndOnItsOwnPage) {
    pdf_readers::requireTools();
    QTemporaryDir dir;
    const pdf::Font font{pdf::latinFirstFamilies(), 40};
    pdf::Document document(QStringLiteral("Order"));
    pdf::Canvas &first = document.newPage(300, 200);
    pdf::TextLayout(QStringLiteral("Covered"), font).draw(first, QPointF(10, 10), Qt::AlignLeft, Qt::black);
    // The box spans y from 0 to 100 and so lies over "Covered", drawn at y = 10, while "Shown"
    // starts below it at 110.
    first.fillRect(QRectF(0, 0, 300, 100), Qt::white);
    pdf::TextLayout(QStringLiteral("Shown"), font).draw(first, QPointF(10, 110), Qt::AlignLeft, Qt::black);
    pdf::Canvas &second = document.newPage(300, 200);
    pdf::TextLayout(QStringLiteral("Second"), font).draw(second, QPointF(10, 10), Qt::AlignLeft, Qt::black);
    const QString path = pdf_readers::save(dir, QStringLiteral("order.pdf"), document.finish());

    // The same number as first and last page limits pdftotext to one page, and the final "-" sends
    // the text to standard output.
    const auto pageText = [&path](int number) {
        return pdf_readers::run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(number), QStringLiteral("-l"),
                                                              QString::number(number), path, QStringLiteral("-")});
    };
    // Text extraction finds characters even under a filled shape, so this proves only that the
    // text is on the page. Whether the box hides it has to be read from the pixels below.
    EXPECT_TRUE(pageText(1).contains(QStringLiteral("Covered")));
    EXPECT_TRUE(pageText(1).contains(QStringLiteral("Shown")));
    EXPECT_FALSE(pageText(1).contains(QStringLiteral("Second")));
    EXPECT_TRUE(pageText(2).contains(QStringLiteral("Second")));
    // At 72 dpi a pixel is a point, after the reader's 200-pixel border.
    const QImage page = pdf_readers::page(dir, path, 1, 72);
    // Counts pixels darker than middle grey in a band of the page, given in points from its top.
    // The columns 200 to 499 are the page's full width of 300 points after the border.
    const auto darkIn = [&page](int top, int bottom) {
        int dark = 0;
        for (int y = 200 + top; y < 200 + bottom; ++y)
            for (int x = 200; x < 500; ++x) dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_EQ(darkIn(0, 100), 0) << "the text under the white box shows";
    // The lower half must hold some ink, or a blank image would satisfy the check above.
    EXPECT_GT(darkIn(100, 200), 50);
}

} // namespace pdf_document_test
