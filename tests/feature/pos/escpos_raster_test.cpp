/*
 * Checks the ESC/POS driver's Khmer text rasters, mono reductions and image file handling at the
 * level of single dots. Rendered text goes through parse into a Raster, whose dot and inkColumns
 * then answer questions about margins and placement. The two mono conversions need no parsing:
 * they get hand-made RGBA pixels and their packed bits are compared directly. Ink depends on an
 * installed Khmer font, so ink checks are skipped without one while the size checks still run.
 */
#include "feature/pos/printing/esc_pos_driver.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <vector>

using namespace pos;

namespace {

struct Raster {
    int rowBytes = 0;
    int rows = 0;
    QByteArray bits;

    bool dot(int row, int column) const {
        // Rows are packed with the leftmost dot in the highest bit: column 9 is byte 1 of its row,
        // mask 0x40.
        return uchar(bits.at(row * rowBytes + column / 8)) & (0x80 >> (column % 8));
    }
    // Leftmost and rightmost inked columns; -1 when blank.
    std::pair<int, int> inkColumns() const {
        int first = -1, last = -1;
        for (int c = 0; c < rowBytes * 8; ++c)
            for (int r = 0; r < rows; ++r)
                if (dot(r, c)) {
                    // Columns are visited left to right and one inked row settles a column, so
                    // first is set once and last ends on the rightmost.
                    if (first < 0) first = c;
                    last = c;
                    break;
                }
        return {first, last};
    }
};

Raster parse(const QByteArray &command) {
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Reading therefore goes on after a mismatch, and the command must hold at least the eight
    // header bytes.
    EXPECT_TRUE(command.startsWith(QByteArray::fromHex("1D763000")));
    Raster r;
    // Both sizes are little-endian and the width counts bytes, not dots: 0x30 0x00 is 48 bytes, or
    // 384 dots.
    r.rowBytes = uchar(command.at(4)) + 256 * uchar(command.at(5));
    r.rows = uchar(command.at(6)) + 256 * uchar(command.at(7));
    r.bits = command.mid(8);
    EXPECT_EQ(r.bits.size(), qsizetype(r.rowBytes) * r.rows);
    return r;
}

bool khmerFontInstalled() { return !QFontDatabase::families(QFontDatabase::Khmer).isEmpty(); }

PrinterConfig mm58() { return PrinterConfig{}.copyWith({.paperWidth = PaperWidth::mm58}); }

const QString kKhmerLine = QStringLiteral("\u179F\u17BC\u1798\u17A2\u179A\u1782\u17BB\u178E"); // thank you

TEST(EscPosKhmerDetection, KhmerBlockOnly) {
    EXPECT_TRUE(EscPosDriver::hasKhmerChars(QStringLiteral("\u17DB")));
    EXPECT_TRUE(EscPosDriver::hasKhmerChars(QStringLiteral("Total ") + kKhmerLine));
    EXPECT_FALSE(EscPosDriver::hasKhmerChars(QStringLiteral("Coffee 12.50")));
    // The Khmer Symbols block, U+19E0 to U+19FF, is separate from the main block at U+1780 and
    // must not count.
    EXPECT_FALSE(EscPosDriver::hasKhmerChars(QStringLiteral("\u19E0\u19FF")));
}

TEST(EscPosKhmerRaster, OneLineAtSize18On58mmHasThePaperWidthAndInk) {
    const Raster r = parse(EscPosDriver{}.renderKhmerAsImage(mm58(), kKhmerLine, 18));
    EXPECT_EQ(r.rowBytes, 48);
    // 11 dots of top margin and 15 of bottom at four times the size, plus one line of text.
    EXPECT_GT(r.rows, (11 + 15 + 72 / 2) / 4);
    // With integer division the two bounds are 15 and 43, so 16 to 42 rows pass. The range is wide
    // because line height depends on the font.
    EXPECT_LT(r.rows, (11 + 15 + 72 * 2) / 4 + 1);
    // The size checks stand above this line so that they also run on a machine without the font.
    if (!khmerFontInstalled())
        GTEST_SKIP() << "No Khmer font installed (install fonts-noto-core or fonts-khmeros); ink not checked";
    int ink = 0;
    // Without the cast a signed char 0x80 would widen to a negative int and count 25 bits instead
    // of 1.
    for (const char byte : r.bits) ink += __builtin_popcount(uchar(byte));
    EXPECT_GT(ink, 100);
    // The margins stay white: the first two rows carry no ink.
    for (int c = 0; c < 384; ++c) EXPECT_FALSE(r.dot(0, c) || r.dot(1, c));
}

TEST(EscPosKhmerRaster, AlignmentIsAcrossTheWholePaper) {
    if (!khmerFontInstalled())
        GTEST_SKIP() << "No Khmer font installed (install fonts-noto-core or fonts-khmeros); ink not checked";
    const EscPosDriver driver;
    const auto [cl, cr] = parse(driver.renderKhmerAsImage(mm58(), kKhmerLine, 18, EscPosAlign::center)).inkColumns();
    ASSERT_GE(cl, 0);
    // Compares the left margin with the right one: ink from 100 to 283 leaves 100 dots on both
    // sides.
    EXPECT_NEAR(cl, 383 - cr, 6);
    const auto [rl, rr] = parse(driver.renderKhmerAsImage(mm58(), kKhmerLine, 18, EscPosAlign::right)).inkColumns();
    EXPECT_GE(rr, 384 - 8);
    const auto [ll, lr] = parse(driver.renderKhmerAsImage(mm58(), kKhmerLine, 18)).inkColumns();
    // A blank raster would pass here with -1, so the width comparison below is what ties the
    // result to real ink.
    EXPECT_LE(ll, 8);
    EXPECT_NEAR(lr - ll, rr - rl, 2); // sub-dot placement may differ by a dot
}

TEST(EscPosKhmerRaster, LineBreakAddsALine) {
    const EscPosDriver driver;
    const Raster one = parse(driver.renderKhmerAsImage(mm58(), kKhmerLine, 22));
    const Raster two = parse(driver.renderKhmerAsImage(mm58(), kKhmerLine + QLatin1Char('\n') + kKhmerLine, 22));
    // Only the growth is checked, since the exact line height varies by font; this holds without a
    // Khmer font too.
    EXPECT_GT(two.rows, one.rows + 10);
}

std::vector<uchar> pixels(int count, uchar grey, uchar alpha = 255) {
    std::vector<uchar> out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), {grey, grey, grey, alpha});
    return out;
}

TEST(EscPosMono, ReductionAveragesFourByFourBlocksOverWhite) {
    // 159 prints and 160 stays white, which pins the cut between the two averages.
    EXPECT_EQ(EscPosDriver::downsampleToMono(pixels(16, 159).data(), 4, 4, 1, 1), QByteArray(1, char(0x80)));
    EXPECT_EQ(EscPosDriver::downsampleToMono(pixels(16, 160).data(), 4, 4, 1, 1), QByteArray(1, 0));
    // Transparent black is white paper.
    EXPECT_EQ(EscPosDriver::downsampleToMono(pixels(16, 0, 0).data(), 4, 4, 1, 1), QByteArray(1, 0));
    // 4 x 5 source: the second output row averages the one source row inside it.
    std::vector<uchar> source = pixels(16, 255);
    const auto lastRow = pixels(4, 0);
    source.insert(source.end(), lastRow.begin(), lastRow.end());
    // Counting the three absent rows as white would average 191 and leave the second dot blank.
    EXPECT_EQ(EscPosDriver::downsampleToMono(source.data(), 4, 5, 1, 2), QByteArray::fromHex("0080"));
    // Bits go most significant first, rows padded to whole bytes: dot 9 of a 10-dot row.
    std::vector<uchar> wide = pixels(40 * 4, 255);
    // Source columns 36 to 39 reduce to dot 9, which is mask 0x40 in the second byte. Alpha, at
    // offset 3, stays 255.
    for (int y = 0; y < 4; ++y)
        for (int x = 36; x < 40; ++x) wide[(y * 40 + x) * 4] = wide[(y * 40 + x) * 4 + 1] = wide[(y * 40 + x) * 4 + 2] = 0;
    EXPECT_EQ(EscPosDriver::downsampleToMono(wide.data(), 40, 4, 10, 1), QByteArray::fromHex("0040"));
}

TEST(EscPosMono, ImageThresholdNeedsAlpha16AndLuminanceAtMost128) {
    // Alpha is a gate here, not a blend: black at alpha 16 over white would come to about 239 and
    // not print.
    EXPECT_EQ(EscPosDriver::convertRgbaToMono(pixels(1, 0, 15).data(), 1, 1), QByteArray(1, 0));
    EXPECT_EQ(EscPosDriver::convertRgbaToMono(pixels(1, 0, 16).data(), 1, 1), QByteArray(1, char(0x80)));
    EXPECT_EQ(EscPosDriver::convertRgbaToMono(pixels(1, 128).data(), 1, 1), QByteArray(1, char(0x80)));
    EXPECT_EQ(EscPosDriver::convertRgbaToMono(pixels(1, 129).data(), 1, 1), QByteArray(1, 0));
}

TEST(EscPosImageFile, MissingOrBlankPathsGiveNothing) {
    const EscPosDriver driver;
    // Empty means not even the eight-byte raster header comes back.
    EXPECT_TRUE(driver.renderImagePathAsRaster(std::nullopt, 10, 10).isEmpty());
    EXPECT_TRUE(driver.renderImagePathAsRaster(QStringLiteral("  "), 10, 10).isEmpty());
    EXPECT_TRUE(driver.renderImagePathAsRaster(QStringLiteral("/nonexistent/logo.png"), 10, 10).isEmpty());
    // A file that is no image is a failure: logged, and the receipt goes on without it.
    EXPECT_TRUE(driver.renderImagePathAsRaster(QStringLiteral(__FILE__), 10, 10).isEmpty());
}

} // namespace
