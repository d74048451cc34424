/*
 * Checks how colour text, HSV values and the controls of the picker sheet turn into one another.
 * The conversion functions are tested alone first; the window tests then place a field in an
 * overlay host, open its sheet with a simulated click and compare sheet and field. A colour chosen
 * in the sheet reaches the field through the apply button, while the close button leaves the
 * field's text alone. Opening and closing are waited for, so each test confirms the sheet's state
 * before it goes on.
 */
#include <nlohmann/json.hpp>

#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/app_config/presentation/widgets/color_math.h"
#include "feature/app_config/presentation/widgets/color_picker_field.h"
#include "feature/app_config/presentation/widgets/color_picker_sheet.h"
#include "support/async.h"
#include "support/screen_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace app_config;
using testing_support::waitUntil;

namespace color_picker_test {

TEST(ColorText, ParsesAndWritesHexAndConvertsHsv) {
    struct Case {
        const char *text;
        std::optional<QRgb> rgb;
    };
    // Accepted text is a hash and exactly six hex digits in either case, with surrounding spaces
    // ignored. A missing hash, a short or long form, a colour name and empty text all give no
    // value.
    for (const auto &c : {Case{"#FFB300", 0xFFB300}, Case{" #ffb300 ", 0xFFB300}, Case{"#000000", 0x000000},
                          Case{"FFB300", std::nullopt}, Case{"#FFF", std::nullopt}, Case{"#GG0000", std::nullopt},
                          Case{"orange", std::nullopt}, Case{"#FFB3000", std::nullopt}, Case{"", std::nullopt}}) {
        const auto parsed = parseHexColor(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.rgb.has_value()) << c.text;
        // rgb() carries alpha in its top byte, so 0xFFFFB300 is masked to 0xFFB300 before the
        // comparison.
        if (parsed) EXPECT_EQ(parsed->rgb() & 0xFFFFFF, *c.rgb) << c.text;
    }

    struct HsvCase {
        HsvColor hsv;
        const char *hex;
    };
    // Hue 360 wraps to red like hue 0. Channels are rounded: value 0.5 gives 127.5, so 128 or 80
    // in hex, and hue 42 gives green 0.7 × 255 = 178.5, so 179 or B3. In the last case the lowest
    // channel is 0.5 × (1 − 0.5) = 0.25, which gives 64 or 40 in hex.
    for (const auto &c : {HsvCase{{0, 1, 1}, "#FF0000"}, HsvCase{{360, 1, 1}, "#FF0000"}, HsvCase{{120, 1, 1}, "#00FF00"},
                          HsvCase{{240, 1, 0.5}, "#000080"}, HsvCase{{200, 0, 1}, "#FFFFFF"}, HsvCase{{77, 0.8, 0}, "#000000"},
                          HsvCase{{42.0, 1.0, 1.0}, "#FFB300"}, HsvCase{{300, 0.5, 0.5}, "#804080"}}) {
        EXPECT_EQ(colorToHex(hsvToColor(c.hsv)), QString::fromLatin1(c.hex)) << c.hsv.hue << " " << c.hsv.saturation;
    }
    // Back and forth through HSV keeps every preset's text.
    for (const QColor &preset : ColorPresets::colors())
        EXPECT_EQ(colorToHex(hsvToColor(colorToHsv(preset))), colorToHex(preset));
    // White has no hue; QColor itself reports -1 for that, but the sheet's HSV value must hold 0.
    EXPECT_EQ(colorToHsv(QColor(0xFFFFFF)), (HsvColor{0, 0, 1}));
}

// Gives each test a shown window with one clearable field on its page. The host's height of 1000
// feeds the sheet height check, so changing one means changing the other.
struct ColorSheetWindow : ::testing::Test {
    OverlayHost *host = nullptr;
    ColorPickerField *field = nullptr;
    void SetUp() override {
        host = new OverlayHost;
        auto *page = new QWidget;
        field = new ColorPickerField(QStringLiteral("Gradient Start"), true, page);
        field->setGeometry(10, 10, 400, 58);
        host->setContent(page);
        host->resize(560, 1000);
        host->show();
    }
    void TearDown() override {
        delete host;
        // Handles events still queued after the host is gone, before the next test builds its
        // window.
        QCoreApplication::processEvents();
    }
    // Returns null when no sheet appears or its content is of another type, so callers assert on
    // the result before using it. The animation is finished and events are processed first,
    // because the tests then click at positions that depend on the final layout.
    ColorPickerSheet *open() {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(60, 20));
        ModalSheet *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("colorPickerSheet"));
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        QCoreApplication::processEvents();
        return qobject_cast<ColorPickerSheet *>(sheet->content());
    }
    // A sheet that is closing counts as gone even while it is still a child of the host. With no
    // sheet at all the answer is also true.
    bool sheetGone() const {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return false;
        return true;
    }
};

TEST_F(ColorSheetWindow, TheFieldOpensOnItsColourOrTheDefaultAndTakesOnlyAnAppliedColour) {
    // Text that is no colour is kept as it is: the label shows it in capitals, there is no swatch,
    // and the sheet falls back to #FFB300.
    field->setText(QStringLiteral("orange"));
    EXPECT_FALSE(field->showsSwatch());
    EXPECT_EQ(field->valueLabel()->text(), QStringLiteral("ORANGE"));
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    // The sheet takes 87 percent of the host's height, here 870 of 1000.
    EXPECT_EQ(sheet->height(), qRound(1000 * 0.87));
    EXPECT_EQ(colorToHex(sheet->currentColor()), QStringLiteral("#FFB300"));
    // Colours chosen, then the close button: the field keeps its text.
    QTest::mouseClick(sheet->presets(), Qt::LeftButton, {}, sheet->presets()->swatchRect(3).center());
    EXPECT_EQ(sheet->hexEdit()->text(), QStringLiteral("#D50000"));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheetGone(); }));
    EXPECT_EQ(field->text(), QStringLiteral("orange"));

    field->setText(QStringLiteral("#ffb300"));
    EXPECT_TRUE(field->showsSwatch());
    EXPECT_EQ(field->valueLabel()->text(), QStringLiteral("#FFB300"));
    // Only the label is put in capitals; the stored text keeps the case it was given.
    EXPECT_EQ(field->text(), QStringLiteral("#ffb300"));
    sheet = open();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->presets(), Qt::LeftButton, {}, sheet->presets()->swatchRect(8).center());
    EXPECT_EQ(sheet->applyButton()->text(), QStringLiteral("Apply  #2196F3"));
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    // The field is polled because the colour need not have arrived by the time the click returns.
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("#2196F3"); }));

    ASSERT_TRUE(field->clearButton());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(field->valueLabel()->text(), QStringLiteral("Tap to pick a color"));
    EXPECT_FALSE(field->clearButton()->isVisible());
    // A field built with false has no clear button at all, so the pointer is null. The one above
    // keeps its button and merely hides it when empty.
    EXPECT_FALSE(ColorPickerField(QStringLiteral("Primary Color"), false).clearButton());
}

TEST_F(ColorSheetWindow, HexEntryAreaStripAndPresetsSetTheColour) {
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    auto *entry = sheet->hexEdit();
    // Seven characters are a hash and six digits.
    EXPECT_EQ(entry->maxLength(), 7);
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(sheet->isEditingHex());
    entry->clear();
    // The entry takes digits without the hash, a form that parseHexColor itself refuses.
    QTest::keyClicks(entry, QStringLiteral("ff0000"));
    EXPECT_EQ(colorToHex(sheet->currentColor()), QStringLiteral("#FF0000"));
    EXPECT_EQ(entry->text(), QStringLiteral("ff0000"));  // the entry is not rewritten
    entry->clear();
    // Three digits are not yet a colour, so the sheet stays on the red typed before.
    QTest::keyClicks(entry, QStringLiteral("abc"));
    EXPECT_EQ(colorToHex(sheet->currentColor()), QStringLiteral("#FF0000"));
    // While typing, the presets leave the entry alone; after submitting they write it again.
    QTest::mouseClick(sheet->presets(), Qt::LeftButton, {}, sheet->presets()->swatchRect(20).center());
    EXPECT_EQ(entry->text(), QStringLiteral("abc"));
    // Return ends the editing state, and from then on the sheet may write the entry again.
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_FALSE(sheet->isEditingHex());
    QTest::mouseClick(sheet->presets(), Qt::LeftButton, {}, sheet->presets()->swatchRect(21).center());
    EXPECT_EQ(entry->text(), QStringLiteral("#000000"));

    // White is marked whatever hue the sheet holds; black stays black whatever the strip says.
    QTest::mouseClick(sheet->presets(), Qt::LeftButton, {}, sheet->presets()->swatchRect(20).center());
    auto *hue = sheet->hueSlider();
    // A third of the strip is about hue 120, but white has saturation 0, so the new hue changes
    // neither the colour nor the marked preset.
    QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width() / 3, 16));
    EXPECT_EQ(sheet->presets()->markedIndex(), 20);
    EXPECT_EQ(colorToHex(sheet->currentColor()), QStringLiteral("#FFFFFF"));

    // The area's far corner is full saturation and value; the strip's far right is hue 360, red.
    auto *area = sheet->svPicker();
    // The x here is the full width, one past the last pixel column, so the share of the width is
    // exactly 1. The strip click below does the same, which is how the hue comes out at exactly
    // 360.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width(), 0));
    QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width(), 16));
    EXPECT_DOUBLE_EQ(sheet->hsv().hue, 360.0);
    EXPECT_EQ(colorToHex(sheet->currentColor()), QStringLiteral("#FF0000"));
    EXPECT_EQ(area->thumbRect().topLeft(), QPoint(area->width() - 20, -4));
    EXPECT_EQ(hue->thumbRect().topLeft(), QPoint(hue->width() - 20, 4));
    // Value 0 is black whatever the hue.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height()));
    QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width() / 2, 16));
    EXPECT_EQ(colorToHex(sheet->currentColor()), QStringLiteral("#000000"));
    EXPECT_EQ(sheet->hexCaption()->text(), colorToHex(sheet->currentColor()));
    // Multiplying before the integer division loses less: a width of 500 gives 4500 / 16 = 281,
    // rounded down.
    EXPECT_EQ(area->height(), area->width() * 9 / 16);
}

TEST_F(ColorSheetWindow, Screenshots) {
    field->setText(QStringLiteral("#E91E63"));
    auto *sheet = open();
    ASSERT_TRUE(sheet);
    for (const char *language : {"en", "km"})
        testing_support::saveScreenshot(host, QStringLiteral("color_picker_sheet_%1_560x1000.png").arg(QString::fromLatin1(language)));
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // The first sheet must be on its way out before the host is resized, so that open() builds a
    // new one for the wide window. The old pointer is not used after this.
    ASSERT_TRUE(waitUntil([&] { return sheetGone(); }));
    host->resize(1440, 900);
    sheet = open();
    ASSERT_TRUE(sheet);
    testing_support::saveScreenshot(host, QStringLiteral("color_picker_sheet_en_1440x900.png"));
}

} // namespace color_picker_test
