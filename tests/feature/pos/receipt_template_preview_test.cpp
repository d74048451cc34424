// The template editor's preview: box geometry, colour texts, text row styles, sample texts and
// which elements it draws.

#include "feature/pos/presentation/printer_settings/receipt_template_preview.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace pos;
using namespace pos::template_preview;

namespace {

// Starts from the defaults of the type and lays only the named changes over them, so a test states
// just the fields it is about and the rest stay as a new element has them.
ReceiptTemplateElement rtpElement(ReceiptElementType type, ReceiptTemplateElement::Changes changes = {}) {
    return ReceiptTemplateElement(type).copyWith(changes);
}

// Reduces the drawn elements to their type names in drawing order, so one list comparison checks
// both which elements are kept and where they stand.
QStringList rtpDrawnTypes(const QList<ReceiptTemplateElement> &elements, bool showLogo) {
    QStringList types;
    for (const auto &element : drawnElements(elements, showLogo)) types << enumName(element.type);
    return types;
}

TEST(ReceiptTemplatePreviewGeometry, BoxesScaleFromMillimetresWithinTheirLimits) {
    // The expected heights fit 1.6 px per millimetre, held between 18 and 90: 20 mm gives 32, 10
    // mm would give 16 and is raised to 18, 60 mm would give 96 and is cut to 90.
    for (const auto &[mm, px] : std::initializer_list<std::pair<double, int>>{{10.0, 18}, {20.0, 32}, {50.0, 80}, {60.0, 90}, {5.0, 18}})
        EXPECT_EQ(logoBoxHeight(mm), px) << "logo " << mm;
    // The QR side uses the same scale, but 60 mm keeps its full 96 px here, where the logo height
    // stops at 90.
    for (const auto &[mm, px] : std::initializer_list<std::pair<double, int>>{{15.0, 24}, {25.0, 40}, {60.0, 96}})
        EXPECT_EQ(qrSquareSide(mm), px) << "qr " << mm;
    // Both sides are limited separately: 160 x 80 mm would be 256 x 128 px and becomes 180 x 80,
    // while 10 x 5 mm would be 16 x 8 and is raised to 20 x 10. Without measures the box falls
    // back to 96 x 36.
    EXPECT_EQ(imageBoxSize(160.0, 80.0), QSize(180, 80));
    EXPECT_EQ(imageBoxSize(std::nullopt, std::nullopt), QSize(96, 36));
    EXPECT_EQ(imageBoxSize(10.0, 5.0), QSize(20, 10));
}

TEST(ReceiptTemplatePreviewColor, ReadsSixHexDigitsWithOrWithoutHashOnly) {
    struct Case {
        std::optional<QString> text;
        std::optional<QColor> color;
    };
    const QColor darkGrey(0x44, 0x44, 0x44);
    // Hashes are dropped wherever they stand, so "##44#4444" still reads as 444444, and exactly
    // six hex digits must remain. "+44444" and "0x4444" are six characters long and would pass a
    // plain base 16 number conversion, so checking the length and converting is not enough.
    for (const Case &c : {Case{QStringLiteral("#444444"), darkGrey}, Case{QStringLiteral("444444"), darkGrey},
                          Case{QStringLiteral("##44#4444"), darkGrey}, Case{QStringLiteral("#a0B1c2"), QColor(0xA0, 0xB1, 0xC2)},
                          Case{QStringLiteral("#4444"), std::nullopt}, Case{QStringLiteral("#44444G"), std::nullopt},
                          Case{QStringLiteral("+44444"), std::nullopt}, Case{QStringLiteral("0x4444"), std::nullopt},
                          Case{QString(), std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        const auto color = parseColor(c.text);
        EXPECT_EQ(color, c.color) << c.text.value_or(QStringLiteral("<none>")).toStdString();
        if (color) {
            EXPECT_EQ(color->alpha(), 255);
        }
    }
}

TEST(ReceiptTemplatePreviewText, RowStyleFollowsTheElement) {
    const auto total = rtpElement(ReceiptElementType::totalLine, {.doubleHeight = true});
    const auto sample = sampleText(total);
    ASSERT_TRUE(sample);
    // Without a font size of its own the element takes the base size handed in, here 12 from the
    // sample. A set font size replaces it, as the 16 below shows, and double height raises the
    // line height from 1.3 to 1.8.
    TextRowStyle style = textRowStyle(total, sample->baseSize);
    EXPECT_EQ(style.size, 12);
    EXPECT_EQ(style.lineHeight, 1.8);
    EXPECT_EQ(textRowStyle(total.copyWith({.fontSize = 16.0}), sample->baseSize).size, 16);
    EXPECT_EQ(textRowStyle(rtpElement(ReceiptElementType::subtotal), 9).lineHeight, 1.3);

    using Spacing = std::pair<std::optional<double>, double>;
    // Half of the line spacing goes to each side of the row, so 4.0 gives 2.0. A missing spacing
    // acts like 2.0 and gives 1.0.
    for (const auto &[spacing, around] : std::initializer_list<Spacing>{{4.0, 2.0}, {0.5, 0.25}, {std::nullopt, 1.0}})
        EXPECT_EQ(textRowStyle(rtpElement(ReceiptElementType::footer, {.lineSpacing = spacing}), 9).spaceAround, around);

    using Family = std::pair<std::optional<QString>, bool>;
    // The family name is matched with its case: "Serif" switches the serif face on, "serif" does
    // not.
    for (const auto &[family, serif] :
         std::initializer_list<Family>{{QStringLiteral("Serif"), true}, {QStringLiteral("Monospace"), false},
                                       {QStringLiteral("serif"), false}, {std::nullopt, false}})
        EXPECT_EQ(textRowStyle(rtpElement(ReceiptElementType::footer, {.fontFamily = family}), 9).serif, serif);

    style = textRowStyle(rtpElement(ReceiptElementType::footer,
                                    {.bold = true, .fontColor = QStringLiteral("#444444"), .letterSpacing = 1.5}),
                         9);
    EXPECT_EQ(style.weight, 700);
    EXPECT_EQ(style.color, QColor(0x44, 0x44, 0x44));
    EXPECT_EQ(style.letterSpacing, 1.5);
    // A colour text that cannot be read leaves the style's colour empty instead of failing the
    // row.
    EXPECT_FALSE(textRowStyle(rtpElement(ReceiptElementType::footer, {.fontColor = QStringLiteral("#4444")}), 9).color);
}

TEST(ReceiptTemplatePreviewText, SampleTextsFillValuesAndPlaceholders) {
    using T = ReceiptElementType;
    struct Case {
        ReceiptTemplateElement element;
        QString shown;
    };
    // An empty phone value counts as missing and shows the placeholder, but an empty custom text
    // stays an empty row. Only a custom text that was not set at all gets its placeholder, so the
    // two empty states must not be merged.
    const Case cases[] = {
        {rtpElement(T::phone, {.inputValue = QStringLiteral("012 345 678")}), QStringLiteral("Tel: 012 345 678")},
        {rtpElement(T::phone), QStringLiteral("[ Phone ]")},
        {rtpElement(T::phone, {.inputValue = QString()}), QStringLiteral("[ Phone ]")},
        {rtpElement(T::taxId, {.inputValue = QStringLiteral("K001")}), QStringLiteral("VAT: K001")},
        {rtpElement(T::customText, {.customText = QString()}), QString()},
        {rtpElement(T::customText), QStringLiteral("[ Custom Text ]")},
        {rtpElement(T::khrTotalLine), QStringLiteral("Total Riels:    ៛15,785")},
    };
    for (const Case &c : cases) {
        const auto sample = sampleText(c.element);
        ASSERT_TRUE(sample) << enumName(c.element.type).toStdString();
        EXPECT_EQ(sample->rows, QStringList{c.shown});
    }
    // Amounts end in one column in a fixed-width font.
    for (T type : {T::subtotal, T::discountLine, T::taxLine, T::totalLine, T::paymentMethodLine, T::cashReceivedLine,
                   T::changeLine})
        EXPECT_EQ(sampleText(rtpElement(type))->rows.first().size(), 24) << enumName(type).toStdString();
    EXPECT_EQ(sampleText(rtpElement(T::itemsList))->rows.size(), 2);
    EXPECT_EQ(sampleText(rtpElement(T::storeName, {.doubleHeight = true}))->baseSize, 13);
    // A QR code has no text sample, so callers must check the result before using it.
    EXPECT_FALSE(sampleText(rtpElement(T::qrCode)));
}

TEST(ReceiptTemplatePreviewOrder, DrawsVisibleElementsAndTheFirstLogoOnTopWhenSwitchedOn) {
    using T = ReceiptElementType;
    // The first logo is hidden and the second visible. The logo switch decides alone: switched on,
    // the hidden first one is drawn and moves to the top; switched off, even the visible one is
    // left out.
    const QList<ReceiptTemplateElement> elements{
        rtpElement(T::storeName), rtpElement(T::logo, {.visible = false, .imagePath = QStringLiteral("first")}),
        rtpElement(T::phone, {.visible = false}), rtpElement(T::footer), rtpElement(T::logo)};
    EXPECT_EQ(rtpDrawnTypes(elements, true), (QStringList{"logo", "storeName", "footer"}));
    // Both logos have the same type name, so only the image path tells which one was picked.
    EXPECT_EQ(drawnElements(elements, true).first().imagePath, QStringLiteral("first"));
    EXPECT_EQ(rtpDrawnTypes(elements, false), (QStringList{"storeName", "footer"}));
    EXPECT_EQ(rtpDrawnTypes({rtpElement(T::storeName)}, true), QStringList{"storeName"});
}

TEST(ReceiptTemplatePreviewPane, BuildsOneRowPerDrawnElementWithItsBoxSize) {
    using T = ReceiptElementType;
    ReceiptTemplatePreview preview;
    // The QR code is listed before the logo, so the row order checked below also proves that the
    // logo is moved up. The image file does not exist, which leaves that box at its fallback size.
    preview.setTemplate({rtpElement(T::qrCode, {.qrSizeMm = 15.0}), rtpElement(T::logo),
                         rtpElement(T::customImage, {.imagePath = QStringLiteral("/no/such/file.png")})},
                        true, 20.0);
    QStringList rows;
    // Only direct children count, and they come in child order rather than by screen position. The
    // name prefix keeps other widgets on the sheet out of the list.
    for (auto *row : preview.sheet()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (row->objectName().startsWith(QLatin1String("preview_"))) rows << row->objectName();
    EXPECT_EQ(rows, (QStringList{"preview_logo", "preview_qrCode", "preview_customImage"}));
    auto box = [&](const char *row) {
        return preview.sheet()->findChild<QWidget *>(QLatin1String(row))->findChild<QLabel *>(QStringLiteral("previewBox"));
    };
    // The 20 mm logo height passed to setTemplate gives 20 x 1.6 = 32 px.
    EXPECT_EQ(box("preview_logo")->size(), QSize(180, 32));
    EXPECT_EQ(box("preview_logo")->text(), QStringLiteral("[ Logo ]"));
    EXPECT_EQ(box("preview_qrCode")->size(), QSize(24, 24));
    EXPECT_EQ(box("preview_customImage")->size(), QSize(96, 36));
    EXPECT_EQ(preview.sheet()->findChild<QLabel *>(QStringLiteral("previewCaption"))->text(), QStringLiteral("Txn ID"));
    EXPECT_EQ(preview.sheet()->width(), 200);
}

} // namespace
