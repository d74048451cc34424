// The label designer page: its zoom, its settings written to the stored design, one label
// printed to a loopback printer, and its layout on wide and narrow windows.

#include "core/widgets/app_message.h"
#include "feature/pos/printing/printing_json.h"
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/presentation/label/product_label_page.h"
#include "label_screens_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace product;
using testing_support::waitUntil;

namespace {

// The barcode has letters and a dash, so it cannot be printed as EAN-13; the failure test relies
// on that.
pos::ProductLabelData designerSample() {
    pos::ProductLabelData data;
    data.name = QStringLiteral("Sample Tea");
    data.price = 12.5;
    data.barcode = QStringLiteral("TEA-001");
    data.sku = QStringLiteral("TEA-001");
    return data;
}

// Adds the designer's cubit to the label screens and opens the page on sample content, with no
// product behind it.
struct LabelDesignerScreen : label_testing::LabelScreens {
    void SetUp() override {
        label_testing::LabelScreens::SetUp();
        // Registered after the base SetUp, which creates the service and preferences used here.
        // Each lookup makes a new cubit over those same two objects.
        sl.registerFactory<ProductLabelCubit>([this] { return std::make_shared<ProductLabelCubit>(labelService, preferences); });
    }

    ProductLabelPage *openSample(pos::ProductLabelData data = designerSample()) {
        auto *page = ProductLabelPage::showData(host, std::move(data));
        // The label content may arrive after the page is returned, so wait for it before a test
        // reads the state.
        if (page) waitUntil([&] { return page->labels()->state().labelData.has_value(); });
        return page;
    }

    // Reads the design back from the preferences and not from the cubit, so a test sees what was
    // really written. With nothing stored it gives the default design.
    pos::ProductLabelConfig storedDesign() const {
        const auto text = preferences->getString(QStringLiteral("product_label_config_v1"));
        return text ? pos::productLabelConfigFromJson(Json::parse(text->toStdString())) : pos::ProductLabelConfig{};
    }

    int messageCount() const { return int(AppMessageOverlay::of(host)->cards().size()); }
};

// Setting the index from code does not emit activated, the signal Qt sends for a user's choice, so
// it is emitted by hand.
void designerChoose(QComboBox *box, int data) {
    box->setCurrentIndex(box->findData(data));
    Q_EMIT box->activated(box->currentIndex());
}

} // namespace

TEST(LabelDesignerZoom, ActualSizeCentresAndFitLeavesAir) {
    const QSizeF label(189, 302);  // 50 × 80 mm at 96 dpi, rounded
    const auto actual = ProductLabelPage::zoomFor({800, 600}, label, true);
    ASSERT_TRUE(actual);
    EXPECT_DOUBLE_EQ(actual->m11(), 1.0);
    // The label counts with 40 px on each side: 189 + 80 = 269 wide and 302 + 80 = 382 high. At
    // scale 1 the offsets are 265.5 and 109.
    EXPECT_DOUBLE_EQ(actual->dx(), (800 - 269) / 2.0);
    EXPECT_DOUBLE_EQ(actual->dy(), (600 - 382) / 2.0);

    const auto fit = ProductLabelPage::zoomFor({800, 600}, label, false);
    ASSERT_TRUE(fit);
    // Height allows 540 / 382, about 1.41, while width would allow 740 / 269, about 2.75; the
    // smaller scale wins.
    const double scale = (600 - 60) / 382.0;  // the height limits it
    EXPECT_DOUBLE_EQ(fit->m11(), scale);
    EXPECT_DOUBLE_EQ(fit->m22(), scale);
    EXPECT_NEAR(fit->dy(), 30.0, 1e-9) << "30 px of air above and below";
    EXPECT_DOUBLE_EQ(fit->dx(), (800 - 269 * scale) / 2);

    EXPECT_DOUBLE_EQ(ProductLabelPage::zoomFor({20000, 20000}, {10, 10}, false)->m11(), 5.0);
    EXPECT_DOUBLE_EQ(ProductLabelPage::zoomFor({61, 61}, label, false)->m11(), 0.1);
    // A view without width has no zoom at all, so callers must check the result before using it.
    EXPECT_FALSE(ProductLabelPage::zoomFor({0, 600}, label, false));
}

TEST_F(LabelDesignerScreen, SettingsAreStoredAndShownFromTheDesign) {
    pos::ProductLabelConfig stored;
    stored.useManualAlignment = true;
    stored.manualHorizontalOffsetMm = 25;
    stored.manualVerticalOffsetMm = -3.5;
    // Stored before the page opens, so the page has to pick the design up from the preferences.
    preferences->setString(QStringLiteral("product_label_config_v1"), QString::fromStdString(pos::toJson(stored).dump()));
    host->resize(1440, 900);
    auto *page = openSample();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->labels()->state().labelData->name, "Sample Tea") << "sample content is shown as given";
    EXPECT_EQ(page->previewTitle()->text(), "50×80 mm (50x80mm)");
    EXPECT_FALSE(page->noProductText()->isVisible());

    // A stored offset beyond the slider sits at its end but is written as stored.
    EXPECT_EQ(page->horizontalOffsetSlider()->value(), 20);
    EXPECT_EQ(page->horizontalOffsetText()->text(), "25.0");
    EXPECT_EQ(page->verticalOffsetText()->text(), "-3.5");
    // Manual offsets and the alignment boxes exclude each other: the box is hidden here and
    // appears once the switch is off.
    EXPECT_FALSE(page->horizontalAlignBox()->isVisible());
    page->verticalOffsetSlider()->setValue(4);
    // The write may follow the slider later, so the stored design is polled.
    EXPECT_TRUE(waitUntil([&] { return storedDesign().manualVerticalOffsetMm == 4.0; }));
    page->manualSwitch()->setChecked(false);
    EXPECT_TRUE(page->horizontalAlignBox()->isVisible());
    // Checked in the last wait of this test, to show that later choices do not overwrite it.
    designerChoose(page->verticalAlignBox(), int(pos::LabelVerticalAlign::bottom));

    struct SizeCase {
        pos::LabelSize size;
        double margin;
        const char *title;
    };
    // Choosing a size also sets its margin: 0.5 mm for 38×25 and 1 mm for the other two. 50×80
    // comes last because the final check expects that size to be stored.
    for (const auto &c : {SizeCase{pos::LabelSize::size38x25, 0.5, "38×25 mm (38x25mm)"},
                          SizeCase{pos::LabelSize::size3x2, 1.0, "3×2 in (76×51 mm) (76x50mm)"},
                          SizeCase{pos::LabelSize::size50x80, 1.0, "50×80 mm (50x80mm)"}}) {
        designerChoose(page->sizeBox(), int(c.size));
        EXPECT_DOUBLE_EQ(page->labels()->state().config.marginMm, c.margin) << c.title;
        EXPECT_EQ(page->previewTitle()->text(), QString::fromUtf8(c.title));
    }
    // The type is not checked against the content here.
    designerChoose(page->barcodeTypeBox(), int(pos::BarcodeLabelType::ean13));
    page->showPriceSwitch()->setChecked(false);
    // All the changes must stand together in one stored design, not just the latest one.
    EXPECT_TRUE(waitUntil([&] {
        const auto design = storedDesign();
        return design.barcodeType == pos::BarcodeLabelType::ean13 && !design.showPrice && design.size == pos::LabelSize::size50x80 &&
               design.globalVerticalAlign == pos::LabelVerticalAlign::bottom && !design.useManualAlignment;
    }));
}

TEST_F(LabelDesignerScreen, ZoomModesAndNarrowLayout) {
    host->resize(1440, 900);
    auto *page = openSample();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isWide());
    auto *zoom = page->zoomArea();
    // The same rounding to whole pixels as in the zoom test: 50 × 80 mm becomes 189 × 302.
    const QSizeF labelPx(std::lround(50 * ProductLabelPage::kPxPerMm), std::lround(80 * ProductLabelPage::kPxPerMm));
    // The view may take its zoom after the resize, so the transformation is polled.
    EXPECT_TRUE(waitUntil([&] { return zoom->transformation() == *ProductLabelPage::zoomFor(zoom->size(), labelPx, false); }));
    QTest::mouseClick(page->actualSizeButton(), Qt::LeftButton);
    EXPECT_TRUE(page->isActualSize());
    EXPECT_TRUE(waitUntil([&] { return zoom->transformation().m11() == 1.0; }));
    // The 80 is the 40 px margin on both sides of the label, which keeps it centred at actual
    // size.
    EXPECT_DOUBLE_EQ(zoom->transformation().dx(), (zoom->width() - (labelPx.width() + 80)) / 2);
    screenshot(QStringLiteral("label_designer_1440x900.png"));

    host->resize(560, 900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isWide());
    // The two widgets may have different parents, so both positions are mapped to the page before
    // they are compared.
    EXPECT_LT(page->zoomArea()->mapTo(page, QPoint(0, 0)).y(), page->sizeBox()->mapTo(page, QPoint(0, 0)).y())
        << "the preview stands above the settings";
}

TEST_F(LabelDesignerScreen, PrintsOneLabelAndReportsAFailureOnce) {
    // The connection is saved before the page opens, so the print goes to the loopback printer.
    saveLoopbackConnection();
    auto *page = openSample();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return page->labels()->state().isPrintSuccess; }));
    EXPECT_EQ(jobs().size(), 1);
    // The count includes the cards already shown: one for the success here, two after the first
    // failure, and still two after the repeat.
    EXPECT_EQ(messageCount(), 1);

    // Content whose barcode cannot be printed as EAN-13: the same failure twice shows once.
    designerChoose(page->barcodeTypeBox(), int(pos::BarcodeLabelType::ean13));
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return page->labels()->state().status == ProductLabelStatus::error; }));
    EXPECT_EQ(messageCount(), 2);
    QTest::mouseClick(page->printButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(messageCount(), 2);
    // The refused label sent no bytes, so the first job is still the only one.
    EXPECT_EQ(jobs().size(), 1);
}
