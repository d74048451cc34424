/*
 * Pins down how a barcode is fitted to a label: which module size is chosen, where the symbol
 * lands, how much quiet zone is kept, and which warning or error comes out. Two tables compare
 * exact results for linear and QR codes, with errors caught and compared as texts. Further tests
 * tie the dot figures to the printer resolution, compare the reserved widths with those ZXing
 * draws, and check the digit appended to EAN-13 and UPC-A. A change to rounding, centring or
 * message wording in the fitting shows up here as a changed number or text.
 */
#include "feature/pos/printing/barcode_fitting.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/GTIN.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

using namespace pos;

namespace {

using FittingType = BarcodeLabelType;

// Complete with its check digit: 590123412345 gives 17 + 3 x 22 = 83, and 7 brings that to 90.
const QString kEan = QStringLiteral("5901234123457");

// Expected when the area has no width or no height. The adaptive variant gives up here too.
QString tooSmall(const char *type) {
    return QStringLiteral("Label is too small to render a %1 barcode.").arg(QLatin1String(type));
}
// Expected when the bars alone are wider than the label at the smallest module. Twenty Code 128
// characters take 11 x 22 + 13 = 255 modules, which is 510 dots at 2 dots each, against 384
// offered.
QString tooLong(const char *type) {
    return QStringLiteral("Label is too small to render a valid %1 barcode. Try a larger label or a shorter barcode "
                          "value.")
        .arg(QLatin1String(type));
}
// Expected when the bars would fit but not together with their margins. An EAN-13 at 2 dots is 190
// wide and needs 190 + 2 x 51 = 292, so 248 dots are not enough.
QString noQuietZone(const char *type) {
    return QStringLiteral("Label is too small to render a valid %1 barcode with the required quiet zone.")
        .arg(QLatin1String(type));
}
// A warning travels with a successful fit, whereas the texts above come with an exception. This
// one appears when the adaptive variant had to go below the minimum module.
QString moduleWarning(const char *type) {
    return QLatin1String(type) + QStringLiteral(" module width was reduced below the recommended minimum to fit the "
                                                "label size. Scanning reliability may be lower.");
}
// Expected when the height is under the symbology's minimum. At 203 dpi, 18 mm is 143.9 dots, so
// an EAN-13 of 143 gets the warning and one of 144 would not. The bars are still printed.
QString heightWarning(const char *type) {
    return QLatin1String(type) + QStringLiteral(" barcode height was reduced to fit the label and may scan less reliably.");
}
// For an area with less than one dot per module: the smallest QR code has 21 modules a side, so 20
// dots cannot hold it.
const QString kQrTooSmall = QStringLiteral("Label is too small to render a QR code.");
// For a code that fits by itself but not with its margins: 116 dots fit in 200, yet 116 + 2 x 51 =
// 218 do not.
const QString kQrNoQuietZone = QStringLiteral("Label is too small to render a valid QR code with the required quiet zone.");

using LinearOutcome = std::variant<LinearBarcodeFit, QString>;

// One row of the linear table. The expected value holds either the fit or the exact text of the
// exception.
struct LinearCase {
    const char *what;
    FittingType type;
    QString data;
    int dpi;
    // The whole width offered in dots, with the quiet zones still to come out of it.
    int width;
    // Wide element over narrow one. It changes the width of Code 39 only: at 3 a character takes 6
    // + 3 x 3 + 1 = 16 modules, at 5 it takes 22.
    int ratio;
    int height;
    // Selects the variant that may go below the minimum module instead of failing.
    bool adaptive;
    LinearOutcome expected;
};

// Origin (8, 40) throughout, so x shows the centring inside the offered width.
TEST(BarcodeFitting, LinearFitsTable) {
    // A fit lists x, y, height, narrow, wide and warning. The preferred module is tried first: an
    // EAN-13 at 3 dots needs 285 + 2 x 51 = 387, more than 384, so it drops to 2 dots, or 190, and
    // starts at 8 + (384 - 190) / 2 = 105. In the 30-dot row the preferred module at 600 dpi is 8,
    // so a wide element would be 40 but stops at 30; three characters of 22 modules take 528 dots
    // and leave 236 on each side.
    const std::vector<LinearCase> cases = {
        {"ean13 on 50 mm falls back from 3-dot to 2-dot modules", FittingType::ean13, kEan, 203, 384, 2, 150, false,
         LinearBarcodeFit{8 + 97, 40, 150, 2, 4, std::nullopt}},
        {"ean13 on 32 mm keeps 2-dot modules and loses its quiet zone", FittingType::ean13, kEan, 203, 248, 2, 150, false,
         noQuietZone("EAN13")},
        {"upcA at 300 dpi keeps its preferred 4-dot module", FittingType::upcA, QStringLiteral("036000291452"), 300, 600, 2,
         220, false, LinearBarcodeFit{8 + 110, 40, 220, 4, 8, std::nullopt}},
        {"code39 of 8 characters at 2-dot modules needs exactly 320 + 2 x 51", FittingType::code39,
         QStringLiteral("ABC-1234"), 203, 422, 3, 110, false, LinearBarcodeFit{8 + 51, 40, 110, 2, 6, std::nullopt}},
        {"code39 one dot short of its quiet zones", FittingType::code39, QStringLiteral("ABC-1234"), 203, 421, 3, 110, false,
         noQuietZone("CODE39")},
        {"code128 too long for the smallest module", FittingType::code128, QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 203, 384, 1,
         110, false, tooLong("CODE128")},
        {"code128 too long fits adaptively at 1-dot modules with a warning", FittingType::code128,
         QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 203, 384, 1, 110, true,
         LinearBarcodeFit{8 + 64, 40, 110, 1, 1, moduleWarning("CODE128")}},
        {"code128 adaptive that fits first time carries no module warning", FittingType::code128, QStringLiteral("ABC"), 203,
         384, 2, 110, true, LinearBarcodeFit{8 + (384 - 3 * 68) / 2, 40, 110, 3, 6, std::nullopt}},
        {"bars below 12.7 mm (102 dots) print with the height warning", FittingType::code128, QStringLiteral("ABC"), 203, 384,
         1, 101, false, LinearBarcodeFit{8 + 90, 40, 101, 3, 3, heightWarning("CODE128")}},
        {"ean13 below 18 mm (144 dots) prints with the height warning", FittingType::ean13, kEan, 203, 384, 2, 143, false,
         LinearBarcodeFit{8 + 97, 40, 143, 2, 4, heightWarning("EAN13")}},
        {"wide elements stop at 30 dots", FittingType::code39, QStringLiteral("A"), 600, 1000, 5, 400, false,
         LinearBarcodeFit{8 + (1000 - 8 * 22 * 3) / 2, 40, 400, 8, 30, std::nullopt}},
        {"no width at all", FittingType::code128, QStringLiteral("ABC"), 203, 0, 1, 100, false, tooSmall("CODE128")},
        {"no height at all", FittingType::upcA, QStringLiteral("036000291452"), 203, 384, 1, 0, true, tooSmall("UPCA")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LinearOutcome got;
        try {
            got = c.adaptive ? fitLinearBarcodeAdaptive(c.height, c.data, c.dpi, 8, 40, c.type, c.width, c.ratio)
                             : fitLinearBarcode(c.height, c.data, c.dpi, 8, 40, c.type, c.width, c.ratio);
        } catch (const BarcodeRenderException &e) {
            // The exception becomes its text, so success and failure are compared through the same
            // variant.
            got = e.toString();
        }
        if (std::holds_alternative<QString>(c.expected)) {
            // std::get throws on the wrong alternative, so the kind of outcome is asserted before
            // it is opened.
            ASSERT_TRUE(std::holds_alternative<QString>(got));
            EXPECT_EQ(std::get<QString>(got), std::get<QString>(c.expected));
        } else {
            // When a fit was expected, the message that came instead is printed with the failure.
            ASSERT_TRUE(std::holds_alternative<LinearBarcodeFit>(got)) << std::get<QString>(got).toStdString();
            const auto &g = std::get<LinearBarcodeFit>(got);
            const auto &e = std::get<LinearBarcodeFit>(c.expected);
            EXPECT_EQ(g.x, e.x);
            EXPECT_EQ(g.y, e.y);
            EXPECT_EQ(g.height, e.height);
            EXPECT_EQ(g.narrow, e.narrow);
            EXPECT_EQ(g.wide, e.wide);
            EXPECT_EQ(g.warning, e.warning);
        }
    }
}

TEST(BarcodeFitting, MinimumFiguresFollowTheResolution) {
    // 203 dpi: quiet zone 51, minimum module 2, preferred module 3; 300 dpi: 75, 3 and 4. An EAN-13
    // offered exactly 95 n + 2 q fits at the preferred module, one dot less drops to the minimum.
    struct Row {
        int dpi, quiet, minModule, preferred;
    };
    for (const Row r : {Row{203, 51, 2, 3}, Row{300, 75, 3, 4}}) {
        SCOPED_TRACE(r.dpi);
        // The quiet zone is the larger of 7 modules and a quarter inch. At 203 dpi that is max(21,
        // 51), so exact is 285 + 102 = 387; at 300 dpi it is 380 + 150 = 530.
        const int exact = 95 * r.preferred + 2 * std::max(7 * r.preferred, r.quiet);
        EXPECT_EQ(fitLinearBarcode(200, kEan, r.dpi, 0, 0, FittingType::ean13, exact, 1).narrow, r.preferred);
        EXPECT_EQ(fitLinearBarcode(200, kEan, r.dpi, 0, 0, FittingType::ean13, exact - 1, 1).narrow, r.minModule);
        // At 203 dpi this is 190 + 102 = 292 and at 300 dpi 285 + 150 = 435. One dot less must
        // throw, because the plain variant does not go below the minimum module.
        const int atMinimum = 95 * r.minModule + 2 * r.quiet;
        EXPECT_THROW(fitLinearBarcode(200, kEan, r.dpi, 0, 0, FittingType::ean13, atMinimum - 1, 1), BarcodeRenderException);
    }
}

TEST(BarcodeFitting, SpecsPerSymbology) {
    // In order: smallest module, preferred module and smallest height in millimetres, then the
    // quiet zone in modules. At 203 dpi 0.25 mm is just under 2 dots and 0.33 mm is 2.6, which
    // become the modules 2 and 3 of the test above.
    EXPECT_EQ(barcodeLimits(FittingType::ean13), (BarcodeLimits{0.25, 0.33, 18.0, 7}));
    EXPECT_EQ(barcodeLimits(FittingType::upcA), (BarcodeLimits{0.25, 0.33, 18.0, 7}));
    EXPECT_EQ(barcodeLimits(FittingType::code128), (BarcodeLimits{0.25, 0.33, 12.7, 10}));
    EXPECT_EQ(barcodeLimits(FittingType::code39), (BarcodeLimits{0.25, 0.33, 12.7, 10}));
    // At 203 dpi 0.38 mm is 3.04 dots and is rounded up, so 4 is already the smallest unrelaxed
    // cell. The height limit of 0 leaves a QR code without a height warning.
    EXPECT_EQ(barcodeLimits(FittingType::qrCode), (BarcodeLimits{0.38, 0.5, 0.0, 4}));
}

using QrOutcome = std::variant<QrBarcodeFit, QString>;

// One row of the QR table, with the same fit-or-text outcome as the linear rows.
struct QrCase {
    const char *what;
    int length;
    int width;
    int height;
    // A smallest quiet zone in millimetres on top of the four cells. Without it the four cells
    // alone decide.
    std::optional<double> minQuietMm;
    bool adaptive;
    QrOutcome expected;
};

// 203 dpi and origin (10, 20) throughout; the data is `length` lower-case letters.
TEST(BarcodeFitting, QrFitsTable) {
    // A fit lists x, y, cell, size, quiet zone and total side. Thirty letters need 29 modules: 4 x
    // 29 = 116, plus 2 x 16 gives 148, centred at (200 - 116) / 2 = 42. The cell starts at the
    // preferred 4 and does not grow, although 5 would fit there with 145 + 40 = 185. Relaxed in 90
    // dots, cell 3 gives 63 + 24 = 87. In 30 x 22 dots cell 1 leaves (22 - 21) / 2 = 0 for the
    // quiet zone.
    const std::vector<QrCase> cases = {
        {"30 characters (29 modules) at cell 4 without a minimum", 30, 200, 200, std::nullopt, false,
         QrBarcodeFit{10 + 42, 20 + 42, 4, 116, 16, 148}},
        {"a quarter-inch minimum needs 218 dots", 30, 200, 200, 6.35, false, kQrNoQuietZone},
        {"the adaptive retry drops the minimum and keeps cell 4", 30, 200, 200, 6.35, true,
         QrBarcodeFit{10 + 42, 20 + 42, 4, 116, 16, 148}},
        {"centred in a wide area", 10, 300, 150, std::nullopt, false, QrBarcodeFit{10 + 108, 20 + 33, 4, 84, 16, 116}},
        {"cell 4 is the smallest unrelaxed cell", 10, 90, 90, std::nullopt, false, kQrNoQuietZone},
        {"relaxed, the cell shrinks to 3", 10, 90, 90, std::nullopt, true, QrBarcodeFit{10 + 13, 20 + 13, 3, 63, 12, 87}},
        {"relaxed, the quiet zone shrinks to the room left", 10, 30, 22, std::nullopt, true,
         QrBarcodeFit{10 + 4, 20, 1, 21, 0, 21}},
        {"an area below 21 dots fails even relaxed", 10, 200, 20, std::nullopt, true, kQrTooSmall},
        {"no area", 10, 0, 200, std::nullopt, true, kQrTooSmall},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString data(c.length, QLatin1Char('q'));
        QrOutcome got;
        try {
            // The two functions take the same values in a different order: the plain one has the
            // minimum quiet zone before the top and the width, the adaptive one has it last.
            got = c.adaptive ? fitQrBarcodeAdaptive(c.height, data, 203, 10, 20, c.width, c.minQuietMm)
                             : fitQrBarcode(c.height, data, 203, 10, c.minQuietMm, 20, c.width);
        } catch (const BarcodeRenderException &e) {
            got = e.toString();
        }
        if (std::holds_alternative<QString>(c.expected)) {
            ASSERT_TRUE(std::holds_alternative<QString>(got));
            EXPECT_EQ(std::get<QString>(got), std::get<QString>(c.expected));
        } else {
            ASSERT_TRUE(std::holds_alternative<QrBarcodeFit>(got)) << std::get<QString>(got).toStdString();
            EXPECT_EQ(std::get<QrBarcodeFit>(got), std::get<QrBarcodeFit>(c.expected));
        }
    }
}

// The widths the fitting reserves hold what a real encoder draws: Code 128 in code set B and
// EAN-13 exactly, Code 39 (2:1) within one module, QR sides for byte data at level M exactly.
TEST(BarcodeFitting, ReservedWidthsMatchAnEncoder) {
    // Asking for a size of 0 with no margin makes ZXing draw one pixel per module, so the image
    // width is the number of modules. A negative ecc leaves the writer's own level, which is what
    // the linear formats use.
    const auto modulesOf = [](ZXing::BarcodeFormat format, const std::string &text, int ecc = -1) {
        ZXing::MultiFormatWriter writer(format);
        writer.setMargin(0);
        if (ecc >= 0) writer.setEccLevel(ecc);
        return writer.encode(text, 0, 0).width();
    };
    // With the symbol exactly as wide as the area less the quarter-inch zones it fits at 1-dot modules.
    const auto reserved = [](FittingType type, const QString &data, int ratio) {
        // Widens the area dot by dot until the fit stops throwing; the first width accepted is the
        // symbol's width in modules. The loop has no upper end, so the data must be something the
        // symbology can encode.
        for (int width = 1;; ++width) {
            try {
                // The final true lifts the minimum module so that 1 dot is allowed. At that size
                // ten modules are less than 51 dots, so 51 is the zone on each side.
                fitLinearBarcode(100, data, 203, 0, 0, type, width + 2 * 51, ratio, true);
                return width;
            } catch (const BarcodeRenderException &) {
            }
        }
    };
    for (const std::string text : {"a", "Ab-9", "hello world 42"}) {
        SCOPED_TRACE(text);
        const QString data = QString::fromStdString(text);
        EXPECT_EQ(reserved(FittingType::code128, data, 1), modulesOf(ZXing::BarcodeFormat::Code128, text));
        // The fitting also counts the gap after the stop character, which the encoder does not
        // draw: "A" at 2:1 reserves 3 x 13 = 39 modules against 38 drawn. Code 39 has no
        // lower-case letters, hence toUpper.
        EXPECT_EQ(reserved(FittingType::code39, data.toUpper(), 2) - 1,
                  modulesOf(ZXing::BarcodeFormat::Code39, data.toUpper().toStdString()));
    }
    EXPECT_EQ(reserved(FittingType::ean13, kEan, 1), modulesOf(ZXing::BarcodeFormat::EAN13, kEan.toStdString()));
    EXPECT_EQ(reserved(FittingType::upcA, QStringLiteral("036000291452"), 1),
              modulesOf(ZXing::BarcodeFormat::UPCA, "036000291452"));

    // Most of these lengths come in pairs around a capacity step at level M: 14 bytes still fit
    // the 21-module code, while 15 need 25 modules. 2331 bytes is the most that the largest code
    // holds at this level.
    for (const int length : {1, 14, 15, 26, 27, 42, 43, 62, 63, 84, 85, 106, 107, 122, 123, 300, 1000, 2331}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'q');
        const auto fit = fitQrBarcode(2000, QString::fromStdString(text), 203, 0, std::nullopt, 0, 2000, true);
        // Size over cell size gives back the module count, whatever cell was chosen.
        EXPECT_EQ(fit.size / fit.cellSize, modulesOf(ZXing::BarcodeFormat::QRCode, text, 4));
    }
    // At every level, in the mode an encoder picks for digits, upper-case codes and other text.
    const std::pair<QrErrorLevel, int> levels[] = {
        {QrErrorLevel::L, 2}, {QrErrorLevel::M, 4}, {QrErrorLevel::Q, 6}, {QrErrorLevel::H, 8}};
    for (const auto &[level, ecc] : levels) {
        for (const std::string alphabet : {"0123456789", "PRD-CF-0016 $%*+./:", "prd-cf-0016"}) {
            // Every length up to 60, then steps of 37 up to 1170. That stays below the 1273 bytes
            // the largest code holds at level H, so no combination runs out of room.
            for (int length = 1; length <= 1200; length += length < 60 ? 1 : 37) {
                std::string text;
                // Steps of 7 visit every character, because 7 shares no factor with the alphabet
                // lengths 10, 19 and 11. The text soon holds the characters that decide the mode.
                for (int i = 0; i < length; ++i) text += alphabet[size_t(i * 7) % alphabet.size()];
                SCOPED_TRACE(std::to_string(ecc) + " " + text);
                // An ASSERT, so the first mismatch ends the test instead of repeating through the
                // remaining lengths.
                ASSERT_EQ(qrModulesFor(QString::fromStdString(text), level),
                          modulesOf(ZXing::BarcodeFormat::QRCode, text, ecc));
                const auto fit = fitQrBarcode(2000, QString::fromStdString(text), 203, 0, std::nullopt, 0, 2000, true,
                                              level);
                EXPECT_EQ(fit.size / fit.cellSize, qrModulesFor(QString::fromStdString(text), level));
            }
        }
    }
    // Khmer is sized by its UTF-8 bytes: 40 characters are 120 bytes, version 7.
    const QString khmer = QString(40, QChar(0x1780));
    // Version 7 has 17 + 4 x 7 = 45 modules a side. Counting the 40 characters instead of their
    // bytes would give version 3 with 29, too small for the data.
    const auto khmerFit = fitQrBarcode(2000, khmer, 203, 0, std::nullopt, 0, 2000, true);
    EXPECT_EQ(khmerFit.size / khmerFit.cellSize, 45);
    // Past the largest symbol there is nothing to print.
    EXPECT_THROW(fitQrBarcode(20000, QString(2332, QLatin1Char('q')), 203, 0, std::nullopt, 0, 20000, true),
                 BarcodeRenderException);
}

// No expected value means that the text gives no printable barcode of this type.
struct CheckDigitCase {
    FittingType type;
    const char *raw;
    std::optional<const char *> expected;
};

// Effective barcode text of EAN-13 and UPC-A, with every appended or accepted check digit also
// confirmed by the GS1 digit of an independent implementation.
TEST(BarcodeFitting, CheckDigitsTable) {
    // One digit short gets the check digit appended, full length has it verified, and any other
    // length gives nothing. Dashes and spaces are dropped before counting: "590-1234 12345" has 12
    // digits and gains the 7. For UPC-A 03600029145 the sum is 3 x 14 + 16 = 58, so the digit is
    // 2, and the same number ending in 3 is refused.
    const std::vector<CheckDigitCase> cases = {
        {FittingType::ean13, "590123412345", "5901234123457"},
        {FittingType::ean13, "5901234123457", "5901234123457"},
        {FittingType::ean13, "5901234123458", std::nullopt},
        {FittingType::ean13, "590-1234 12345", "5901234123457"},
        {FittingType::ean13, "400638133393", "4006381333931"},
        {FittingType::ean13, "000000000000", "0000000000000"},
        {FittingType::ean13, "59012341234", std::nullopt},
        {FittingType::ean13, "59012341234570", std::nullopt},
        {FittingType::ean13, "", std::nullopt},
        {FittingType::upcA, "03600029145", "036000291452"},
        {FittingType::upcA, "036000291452", "036000291452"},
        {FittingType::upcA, "036000291453", std::nullopt},
        {FittingType::upcA, "0-36000-29145", "036000291452"},
        {FittingType::upcA, "7270000000", std::nullopt},
        {FittingType::upcA, "0360002914520", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(enumName(c.type).toStdString()) + " " + c.raw);
        ProductLabelData data;
        data.barcode = QString::fromLatin1(c.raw);
        const auto got = data.effectiveBarcodeData(c.type);
        if (!c.expected) {
            EXPECT_EQ(got, std::nullopt);
            // There are no digits to confirm for a refused text.
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, QLatin1String(*c.expected));
        const std::string digits = got->toStdString();
        EXPECT_TRUE(ZXing::GTIN::IsCheckDigitValid(digits));
        const auto format = c.type == FittingType::ean13 ? ZXing::BarcodeFormat::EAN13 : ZXing::BarcodeFormat::UPCA;
        // The encoder has to accept the full text as well, not just its last digit.
        EXPECT_NO_THROW(ZXing::MultiFormatWriter(format).encode(digits, 0, 0));
    }
}

} // namespace
