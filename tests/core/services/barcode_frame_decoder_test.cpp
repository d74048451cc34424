#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "core/services/barcode_frame_decoder.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The symbol drawn black on white at `scale` pixels a module, inside a larger camera-like frame.
QImage frameWith(ZXing::BarcodeFormat format, const std::string &text, int width, int height,
                 QImage::Format pixelFormat = QImage::Format_RGB32) {
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).setEncoding(ZXing::CharacterSet::UTF8).encode(text, width, height);
    QImage symbol(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) symbol.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));

    QImage frame(symbol.width() + 200, symbol.height() + 160, QImage::Format_RGB32);
    frame.fill(qRgb(235, 235, 228));
    QPainter painter(&frame);
    painter.drawImage(100, 80, symbol);
    painter.end();
    return frame.convertToFormat(pixelFormat);
}

struct Symbol {
    const char *name;
    ZXing::BarcodeFormat format;
    const char *text;
    int width, height;
};

class BarcodeFrameDecoderReads : public ::testing::TestWithParam<Symbol> {};

TEST_P(BarcodeFrameDecoderReads, TheEncodedText) {
    const auto &s = GetParam();
    for (auto pixelFormat : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        const QImage frame = frameWith(s.format, s.text, s.width, s.height, pixelFormat);
        EXPECT_EQ(BarcodeFrameDecoder().decode(frame), QStringList{QString::fromUtf8(s.text)}) << pixelFormat;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BarcodeFrameDecoderReads,
                         ::testing::Values(Symbol{"Ean13", ZXing::BarcodeFormat::EAN13, "8851234567898", 380, 120},
                                           Symbol{"Code128", ZXing::BarcodeFormat::Code128, "SKU-0042/b", 400, 110},
                                           Symbol{"QrCode", ZXing::BarcodeFormat::QRCode, "https://orvane.test/p/42?v=ចាន", 260, 260}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BarcodeFrameDecoder, ReadsARotatedCodeAndSeveralInOneFrame) {
    QImage turned = frameWith(ZXing::BarcodeFormat::Code128, "ROT-90", 360, 100).transformed(QTransform().rotate(90));
    EXPECT_EQ(BarcodeFrameDecoder().decode(turned), QStringList{"ROT-90"});

    const QImage a = frameWith(ZXing::BarcodeFormat::QRCode, "first", 200, 200);
    const QImage b = frameWith(ZXing::BarcodeFormat::QRCode, "second", 200, 200);
    QImage both(a.width() + b.width(), a.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width(), 0, b);
    painter.end();
    QStringList texts = BarcodeFrameDecoder().decode(both);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"first", "second"}));
}

TEST(BarcodeFrameDecoder, GivesNothingForBlankOrNullFrames) {
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(qRgb(128, 128, 128));
    EXPECT_TRUE(BarcodeFrameDecoder().decode(blank).isEmpty());
    EXPECT_TRUE(BarcodeFrameDecoder().decode(QImage()).isEmpty());
}

} // namespace
