#include "feature/pos/printing/tspl_khmer_raster.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pos;
using testing_support::await;

namespace {

const QString kKhmer = QStringLiteral("\u179F\u17BC\u1798\u17A2\u179A\u1782\u17BB\u178E"); // thank you

bool khmerFontInstalled() { return !QFontDatabase::families(QFontDatabase::Khmer).isEmpty(); }

PrinterConfig charset(const QString &name) { return PrinterConfig::defaultLabel().copyWith({.fallbackCharset = name}); }

// A TSPL bitmap prints a dot for every cleared bit; set bits are paper.
struct Bitmap {
    int x = 0, y = 0, rowBytes = 0, rows = 0;
    QByteArray bits;

    bool dot(int row, int column) const {
        return !(uchar(bits.at(qsizetype(row) * rowBytes + column / 8)) & (0x80 >> (column % 8)));
    }
    int ink() const {
        int count = 0;
        for (const char byte : bits) count += 8 - __builtin_popcount(uchar(byte));
        return count;
    }
    // Leftmost and rightmost inked columns; -1 when blank.
    std::pair<int, int> inkColumns() const {
        int first = -1, last = -1;
        for (int c = 0; c < rowBytes * 8; ++c)
            for (int r = 0; r < rows; ++r)
                if (dot(r, c)) {
                    if (first < 0) first = c;
                    last = c;
                    break;
                }
        return {first, last};
    }
};

// "BITMAP x,y,bytes,rows,0," + bits + CR LF.
Bitmap parse(const QByteArray &command) {
    Bitmap b;
    EXPECT_TRUE(command.startsWith("BITMAP ")) << command.left(40).toStdString();
    qsizetype at = 7;
    int fields[5] = {};
    for (int &field : fields) {
        const qsizetype comma = command.indexOf(',', at);
        field = command.mid(at, comma - at).toInt();
        at = comma + 1;
    }
    b.x = fields[0];
    b.y = fields[1];
    b.rowBytes = fields[2];
    b.rows = fields[3];
    EXPECT_EQ(fields[4], 0); // overwrite mode
    b.bits = command.mid(at, qsizetype(b.rowBytes) * b.rows);
    EXPECT_EQ(command.size(), at + b.bits.size() + 2);
    EXPECT_TRUE(command.endsWith("\r\n"));
    return b;
}

// Output rows for a paragraph laid out at font size 24: padding 8 above and 20 below at scale 2.
int expectedRows(const QString &text, int width) {
    const int h2 = std::max(1, int(std::ceil(TscKhmerRaster::buildKhmerParagraph(text, width, 24).height())));
    return (h2 + 8 + 20 + 1) / 2;
}

TEST(TscKhmerRaster, LineIsABitmapOfTheBoxWidthAndOneLineHigh) {
    const QByteArray command = TscKhmerRaster::renderKhmerCommand(charset("UTF-8"), kKhmer, 16, 40, 368, 24);
    const Bitmap b = parse(command);
    EXPECT_EQ(b.x, 16);
    EXPECT_EQ(b.y, 40);
    EXPECT_EQ(b.rowBytes, 46);
    EXPECT_EQ(b.rows, expectedRows(kKhmer, 368));
    // One line of 48-pixel text: somewhere between 48 and 120 source pixels tall.
    EXPECT_GE(b.rows, (48 + 28) / 2);
    EXPECT_LE(b.rows, (120 + 28) / 2);
    // The asynchronous form gives the same bytes.
    EXPECT_EQ(await(TscKhmerRaster::renderKhmerAsImage(charset("UTF-8"), kKhmer, 16, 40, 368, 24)), command);
    if (!khmerFontInstalled()) GTEST_SKIP() << "No Khmer font installed (fonts-noto-core, fonts-khmeros): ink not checked";
    EXPECT_GT(b.ink(), 150);
    // The 8-pixel top padding is 4 white rows; the text is centred in the box.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 368; ++c) ASSERT_FALSE(b.dot(r, c)) << r << "," << c;
    const auto [left, right] = b.inkColumns();
    EXPECT_NEAR(left, 367 - right, 4);
}

TEST(TscKhmerRaster, NarrowBoxPadsRowsToWholeBytesOfPaper) {
    const Bitmap b = parse(TscKhmerRaster::renderKhmerCommand(charset("UTF-8"), kKhmer, 0, 0, 250, 24));
    EXPECT_EQ(b.rowBytes, 32);
    for (int r = 0; r < b.rows; ++r) EXPECT_EQ(uchar(b.bits.at(qsizetype(r) * 32 + 31)) & 0x3F, 0x3F) << "row " << r;
}

TEST(TscKhmerRaster, BitmapPrintsDarkTextOnWhiteUnlessThePrinterIsInverted) {
    if (!khmerFontInstalled()) GTEST_SKIP() << "No Khmer font installed: ink not checked";
    const Bitmap plain = parse(TscKhmerRaster::renderKhmerCommand(charset("UTF-8"), kKhmer, 0, 0, 368, 24));
    // Text is a small part of its box: most bits are paper, set.
    EXPECT_GT(plain.ink(), 150);
    EXPECT_LT(plain.ink(), plain.rowBytes * 8 * plain.rows / 3);
    for (int c = 0; c < plain.rowBytes; ++c) EXPECT_EQ(uchar(plain.bits.at(c)), 0xFF) << c; // top padding
    // A printer stored as inverted gets every bit flipped.
    PrinterConfig inverted = charset("UTF-8");
    inverted.invertLabelBitmap = true;
    const Bitmap flipped = parse(TscKhmerRaster::renderKhmerCommand(inverted, kKhmer, 0, 0, 368, 24));
    ASSERT_EQ(flipped.bits.size(), plain.bits.size());
    for (qsizetype i = 0; i < plain.bits.size(); ++i) ASSERT_EQ(uchar(flipped.bits.at(i)), uchar(~plain.bits.at(i))) << i;
}

TEST(TscKhmerRaster, TooLongTextEndsInDotsOnOneLine) {
    QString longText;
    for (int i = 0; i < 12; ++i) longText += kKhmer + QLatin1Char(' ');
    const KhmerParagraph shortLine = TscKhmerRaster::buildKhmerParagraph(kKhmer, 200, 24);
    const KhmerParagraph longLine = TscKhmerRaster::buildKhmerParagraph(longText, 200, 24);
    EXPECT_EQ(shortLine.shownText(), kKhmer);
    EXPECT_TRUE(longLine.shownText().endsWith(QStringLiteral("...")));
    EXPECT_LT(longLine.shownText().size(), longText.size());
    EXPECT_DOUBLE_EQ(longLine.height(), shortLine.height()); // never a second line

    const Bitmap b = parse(TscKhmerRaster::renderKhmerCommand(charset("UTF-8"), longText, 0, 0, 200, 24));
    EXPECT_EQ(b.rows, expectedRows(kKhmer, 200));
    if (!khmerFontInstalled()) GTEST_SKIP() << "No Khmer font installed: ink not checked";
    // The cut line fills most of the box and stays inside it.
    const auto [left, right] = b.inkColumns();
    EXPECT_LT(left, 40);
    EXPECT_GT(right, 160);
}

TEST(TscKhmerRaster, FailedDrawingFallsBackToPlainTextInFontTwo) {
    testing_support::LogCapture log;
    // No width leaves no bitmap to draw.
    EXPECT_EQ(TscKhmerRaster::renderKhmerCommand(charset("UTF-8"), kKhmer + QStringLiteral(" \"A\""), 12, 30, 0, 24),
              QByteArray("TEXT 12,30,\"2\",0,1,1,\"") + kKhmer.toUtf8() + QByteArray(" 'A'\"\r\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("[TSC] Khmer rendering failed: ")));
    // In a single-byte code page every Khmer character is a question mark.
    EXPECT_EQ(TscKhmerRaster::renderKhmerCommand(charset("CP1252"), QStringLiteral("\u1780\u1781 x"), 1, 2, -5, 24),
              QByteArray("TEXT 1,2,\"2\",0,1,1,\"?? x\"\r\n"));
}

std::vector<uchar> pixels(std::initializer_list<std::array<uchar, 4>> list) {
    std::vector<uchar> out;
    for (const auto &p : list) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(TscKhmerRaster, ReductionAveragesTwoByTwoOverWhite) {
    struct Case {
        const char *what;
        std::vector<uchar> block; // 2 x 2 RGBA
        bool dark;
    };
    const std::array<uchar, 4> white{255, 255, 255, 255}, black{0, 0, 0, 255};
    const std::array<uchar, 4> grey159{159, 159, 159, 255}, grey160{160, 160, 160, 255};
    // 0.299·2 + 0.587·254 + 0.114·86 = 159.5 rounds to 160, away from zero.
    const std::array<uchar, 4> half{2, 254, 86, 255};
    const Case cases[] = {
        {"four samples of 159", pixels({grey159, grey159, grey159, grey159}), true},
        {"four samples of 160", pixels({grey160, grey160, grey160, grey160}), false},
        {"one black and three white average 191", pixels({black, white, white, white}), false},
        {"two black and two white average 127", pixels({black, black, white, white}), true},
        {"transparent black is white paper", pixels({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}), false},
        // (0·128 + 255·127) / 255 = 127
        {"half-transparent black", pixels({{0, 0, 0, 128}, {0, 0, 0, 128}, {0, 0, 0, 128}, {0, 0, 0, 128}}), true},
        {"luminance 159.5 rounds up to white", pixels({half, half, half, half}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TscKhmerRaster::downsampleToMono(c.block.data(), 2, 2, 1, 1), QByteArray(1, c.dark ? char(0x80) : 0))
            << c.what;
}

TEST(TscKhmerRaster, ReductionPacksRowsAndAveragesOnlySamplesInside) {
    // 500 x 3 black: 250 dots a row in 32 bytes with the last 6 bits clear; the second output
    // row has only the one source row 2 inside the picture.
    std::vector<uchar> black(500 * 3 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    const QByteArray bits = TscKhmerRaster::downsampleToMono(black.data(), 500, 3, 250, 2);
    ASSERT_EQ(bits.size(), 64);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 31; ++i) EXPECT_EQ(uchar(bits.at(row * 32 + i)), 0xFF);
        EXPECT_EQ(uchar(bits.at(row * 32 + 31)), 0xC0);
    }
    // Dot 9 of a 10-dot row, most significant bit first.
    std::vector<uchar> row(20 * 2 * 4, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 18; x < 20; ++x) std::fill_n(row.begin() + (y * 20 + x) * 4, 3, uchar(0));
    EXPECT_EQ(TscKhmerRaster::downsampleToMono(row.data(), 20, 2, 10, 1), QByteArray::fromHex("0040"));
}

TEST(TscKhmerRaster, CommandEncodingFollowsTheCodePage) {
    const QString text = QStringLiteral("Caf\u00e9 \u1780 \U0001F600");
    EXPECT_EQ(TscKhmerRaster::encodeCommand(text, charset("utf-8")), text.toUtf8());
    EXPECT_EQ(TscKhmerRaster::encodeCommand(text, charset("CP1252")), QByteArray("Caf\xe9 ? ?"));
}

TEST(TscKhmerRaster, CommandTextCannotEndItsCommand) {
    EXPECT_EQ(TscKhmerRaster::commandText(QStringLiteral("12\" Pizza\r\nPRINT 99\t")),
              QStringLiteral("12' Pizza  PRINT 99 "));
}

} // namespace
