// The print label sheet: the quick-print design it forces, the copy count, the variant picker,
// refused barcode types, printing to a loopback printer, and the design it shares with the
// designer page.

#include "core/state/detached.h"
#include "core/utils/json.h"
#include "feature/pos/printing/printing_json.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "feature/product/presentation/label/label_preview_card.h"
#include "feature/product/presentation/label/print_label_sheet.h"
#include "feature/product/presentation/label/printer_status_card.h"
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/presentation/label/product_label_page.h"
#include "feature/product/presentation/label/quantity_stepper.h"
#include "label_screens_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace product;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// The preferences key that holds the label design as JSON text. Tests seed it before opening a
// sheet and read it back through storedDesign(), so it has to be the key the sheet and the
// designer use.
const QString kSheetDesignKey = QStringLiteral("product_label_config_v1");

// The SKU and the barcode differ, so a check on the label text tells which of them was used:
// "COF-12" in the sheet, the 13 digits in the designer. The letters in the SKU also make it unfit
// for the digit-only barcode types.
Product sheetProduct() {
    Product p;
    p.id = QStringLiteral("p-label");
    p.name = QStringLiteral("Iced Coffee");
    p.sku = QStringLiteral("COF-12");
    p.barcode = QStringLiteral("4006381333931");
    p.sellingPrice = 2.5;
    return p;
}

// An unset active flag is different from false: the sheet still offers such a variant, and leaves
// out only one that is explicitly inactive.
ProductVariant sheetVariant(QString id, QString sku, double price, std::optional<bool> active = std::nullopt) {
    ProductVariant v;
    v.id = std::move(id);
    v.sku = std::move(sku);
    v.price = price;
    v.isActive = active;
    return v;
}

struct LabelSheetScreen : label_testing::LabelScreens {
    void SetUp() override {
        // The base set-up comes first. The factory below captures this and reads labelService and
        // preferences only when a cubit is asked for, so both must outlive any sheet or page the
        // test opens.
        label_testing::LabelScreens::SetUp();
        // The module's factory: a new label holder over the label printing service each time.
        sl.registerFactory<ProductLabelCubit>([this] { return std::make_shared<ProductLabelCubit>(labelService, preferences); });
    }

    // Shows the sheet without waiting for its result, then finds it by content name. Returns null
    // when no sheet turns up, so callers assert on the pointer first. A label that never loads is
    // not reported here, as the result of the last wait is dropped.
    PrintLabelSheetBody *open(Product product) {
        detached(PrintLabelSheet::show(host, std::move(product)), "[LabelSheetTest]");
        auto *sheet = testing_support::waitForSheetNamed(host, QString::fromLatin1(PrintLabelSheet::kContentName));
        if (!sheet) return nullptr;
        // Jumping to the end of the opening animation puts the widgets at their final place before
        // a test clicks them or takes a picture.
        sheet->finishAnimationForTesting();
        auto *body = qobject_cast<PrintLabelSheetBody *>(sheet->content());
        // The label data arrives after the sheet does. Tests dereference labelData straight after
        // this call, so the wait has to come before the return.
        waitUntil([&] { return body->labels()->state().labelData.has_value(); });
        return body;
    }

    // Gives a null Json when nothing is stored. Calling value() on null throws, so a test that
    // reads fields this way needs a design stored beforehand.
    Json storedDesign() const {
        const auto text = preferences->getString(kSheetDesignKey);
        return text ? Json::parse(text->toStdString()) : Json();
    }

    // Reads the cards on the overlay at this moment, without waiting. A card that has no text
    // label is skipped.
    QStringList messages() const {
        QStringList texts;
        for (auto *card : AppMessageOverlay::of(host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();  // the card draws rich text
        return texts;
    }
};

} // namespace

// These rules are static functions, so they are checked without a sheet, a printer or preferences.
TEST(LabelSheetRules, QuickPrintFormAndRecommendedMargins) {
    using pos::LabelSize;
    struct MarginCase {
        LabelSize size;
        double current, expected;
    };
    // The recommended margin acts as a cap, not a fixed value: on 50×80 a margin of 3.0 comes down
    // to 1.0, while 0.8 is already smaller and stays. The four low labels, 25 or 19 mm high, are
    // capped at 0.5.
    const MarginCase margins[] = {
        {LabelSize::size50x80, 3.0, 1.0}, {LabelSize::size50x80, 0.8, 0.8}, {LabelSize::size3x2, 2.0, 1.0},
        {LabelSize::size48x48, 0.2, 0.2}, {LabelSize::size38x25, 3.0, 0.5}, {LabelSize::size32x25, 3.0, 0.5},
        {LabelSize::size50x25, 3.0, 0.5}, {LabelSize::size32x19, 3.0, 0.5},
    };
    for (const auto &c : margins)
        EXPECT_DOUBLE_EQ(PrintLabelSheet::recommendedMarginMm(c.size, c.current), c.expected)
            << pos::labelDisplayText(c.size).toStdString() << " " << c.current;

    struct DotsCase {
        int stored, forced;
    };
    // 120 dots is a floor for the barcode height: 80 and 119 are raised to 120, 120 is kept, and
    // 150 passes unchanged.
    for (const auto &c : {DotsCase{80, 120}, DotsCase{119, 120}, DotsCase{120, 120}, DotsCase{150, 150}}) {
        pos::ProductLabelConfig stored;
        stored.barcodeHeightDots = c.stored;
        // All three parts start switched off, so the check below shows that quick print turns each
        // of them on.
        stored.showBarcode = stored.showPrice = stored.showProductName = false;
        stored.marginMm = 3.0;
        const auto quick = PrintLabelSheet::normalizedQuickPrintConfig(stored);
        EXPECT_EQ(quick.barcodeHeightDots, c.forced) << c.stored;
        EXPECT_TRUE(quick.showBarcode && quick.showPrice && quick.showProductName);
        // The stored size is the default, 50×80, so the margin of 3.0 is capped at 1.0 as in the
        // table above.
        EXPECT_DOUBLE_EQ(quick.marginMm, 1.0);
        // The barcode type is the person's choice and is carried over, unlike the height and the
        // visible parts.
        EXPECT_EQ(quick.barcodeType, stored.barcodeType);
    }
}

TEST_F(LabelSheetScreen, OpeningStoresTheQuickPrintDesignTheDesignerThenShows) {
    // Each stored value differs from what the checks could find by accident: price off and height
    // 80 must be changed by the sheet, while Code 128 is not the default type and must survive.
    pos::ProductLabelConfig stored;
    stored.showPrice = false;
    stored.barcodeHeightDots = 80;
    stored.barcodeType = pos::BarcodeLabelType::code128;
    // Stored before the sheet opens, because the sheet takes its starting design from preferences.
    preferences->setString(kSheetDesignKey, QString::fromStdString(pos::toJson(stored).dump()));

    auto *body = open(sheetProduct());
    ASSERT_NE(body, nullptr);
    // The forced design may be written after the label has loaded, so the stored text is polled
    // until 80 has become 120.
    EXPECT_TRUE(waitUntil([&] { return storedDesign().value("barcodeHeightDots", 0) == 120; }));
    // The fallback is false, so a missing key fails the check instead of passing it.
    EXPECT_EQ(storedDesign().value("showPrice", false), true);
    // Without a variant the SKU is the barcode, whatever the product's own barcode.
    EXPECT_EQ(body->labels()->state().labelData->barcode, "COF-12");
    EXPECT_EQ(body->sizeBox()->currentText(), "50×80 mm");
    EXPECT_EQ(body->barcodeTypeBox()->currentText(), "Code 128");
    EXPECT_FALSE(body->variantCaption()->isVisible()) << "a product without variants has no picker";
    EXPECT_TRUE(body->printButton()->isEnabled());
    EXPECT_EQ(body->printButton()->text(), "Print 1 label");

    QTest::mouseClick(body->designerButton(), Qt::LeftButton);
    ProductLabelPage *page = nullptr;
    // The predicate also assigns page, so the pointer is set as soon as the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<ProductLabelPage *>(navigator->currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return page->labels()->state().labelData.has_value(); }));
    // The seed had the price off and 80 dots. Seeing it on with 120 here means the designer read
    // what the sheet wrote.
    EXPECT_TRUE(page->labels()->state().config.showPrice);
    EXPECT_EQ(page->labels()->state().config.barcodeHeightDots, 120);
    EXPECT_EQ(page->labels()->state().labelData->barcode, "4006381333931") << "the designer loads the product itself";
    // The sheet may be gone already or still on its way out, and both count as closed.
    EXPECT_TRUE(host->findChildren<ModalSheet *>().isEmpty() ||
                host->findChildren<ModalSheet *>().first()->isClosing());

    // A size chosen in the designer is what the next sheet starts from.
    page->sizeBox()->setCurrentIndex(page->sizeBox()->findData(int(pos::LabelSize::size48x48)));
    // Setting the index from code does not emit activated, which Qt sends only for a person's
    // pick, so the test emits it.
    Q_EMIT page->sizeBox()->activated(page->sizeBox()->currentIndex());
    // The size is stored by name. The wait makes sure it has been written before the page is
    // popped and the next sheet reads it.
    EXPECT_TRUE(waitUntil([&] { return storedDesign().value("size", std::string()) == "size48x48"; }));
    navigator->pop();
    auto *again = open(sheetProduct());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->sizeBox()->currentText(), "48×48 mm");
}

// The copy count is typed like every number: what is typed stays, a count the sheet cannot print
// says so under the field and holds the print back, never becoming 1 or 99 behind the person's back.
TEST_F(LabelSheetScreen, CopyCountTypedKeyByKeyIsTakenOrRefusedInWordsAndEveryCopyIsPrinted) {
    // Saved before the sheet opens, so the print at the end of the test has the loopback printer
    // to go to.
    saveLoopbackConnection();
    auto *body = open(sheetProduct());
    ASSERT_NE(body, nullptr);
    QuantityStepper *stepper = body->quantityStepper();
    QLineEdit *field = stepper->field();
    // The count starts at 1, the lowest allowed, so there is nothing to step down to.
    EXPECT_FALSE(stepper->minusButton()->isEnabled());

    struct Case {
        const char *typed;
        const char *message;  // empty: the count is taken
    };
    // The order matters at the end: 99 comes last, so it is the count in force when the loop is
    // over and the checks after it rely on that. "2.5" and "1x" get different words, as the first
    // is a number but not a whole one and the second is no number at all.
    const Case cases[] = {
        {"0", "Enter 1 or more"},        {"-3", "Enter 1 or more"},
        {"100", "Enter 99 or less"},     {"2.5", "Enter a whole number"},
        {"1x", "Enter a number, like 1,250.50"}, {"12", ""},
        {"99", ""},
    };
    // Typing is tried with the window active and not active, since focus handling can differ
    // between the two and the count must come out the same.
    for (const bool active : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, host, field));
            testing_support::retypeKeyByKey(field, QString::fromLatin1(c.typed));
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << "nothing is taken out while typing";
            // The message is checked before Return, so it has to follow the typing and not wait
            // for the commit.
            EXPECT_EQ(stepper->messageLabel()->text(), QString::fromLatin1(c.message));
            QTest::keyClick(field, Qt::Key_Return);
            // An empty message string marks an accepted count. For a refused one, Return must
            // change neither the text nor the message.
            if (*c.message) {
                EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << "a refused count stays to be mended";
                EXPECT_EQ(stepper->messageLabel()->text(), QString::fromLatin1(c.message));
                EXPECT_FALSE(body->printButton()->isEnabled());
            } else {
                EXPECT_EQ(body->quantity(), QString::fromLatin1(c.typed).toInt());
                EXPECT_TRUE(body->printButton()->isEnabled());
            }
        }
    }
    EXPECT_FALSE(stepper->plusButton()->isEnabled()) << "99 is the most";
    EXPECT_EQ(body->printButton()->text(), "Print 99 labels");

    // Mended key by key: a third digit typed too many is taken back.
    testing_support::retypeKeyByKey(field, QStringLiteral("250"));
    EXPECT_FALSE(body->printButton()->isEnabled());
    // End puts the cursor behind the last digit, so Backspace removes the 0 and "250" becomes
    // "25". No Return follows: the count is taken as soon as the text is valid.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "25");
    EXPECT_EQ(stepper->messageLabel()->text(), QString());
    EXPECT_EQ(body->quantity(), 25);
    EXPECT_EQ(body->printButton()->text(), "Print 25 labels");

    // An emptied field gets the count in force back; the buttons step from it.
    testing_support::retypeKeyByKey(field, QString());
    // Return on an empty field is no refusal: the last accepted count, 25, is written back.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "25");
    // The typed 2 is in force without Return, so plus gives 3. Had the button stepped from the
    // earlier count it would give 26.
    testing_support::retypeKeyByKey(field, QStringLiteral("2"));
    QTest::mouseClick(stepper->plusButton(), Qt::LeftButton);
    EXPECT_EQ(body->quantity(), 3);
    EXPECT_EQ(field->text(), "3");
    EXPECT_TRUE(body->printButton()->isEnabled());

    QTest::mouseClick(body->printButton(), Qt::LeftButton);
    // A count of 3 is sent as three separate jobs, not one job with a copy number.
    ASSERT_TRUE(waitUntil([&] { return jobs().size() == 3; }));
    EXPECT_TRUE(waitUntil([&] { return host->findChildren<ModalSheet *>().isEmpty(); })) << "a print closes the sheet";
    // The message is still there after the sheet has gone, because it is shown on the host's
    // overlay.
    EXPECT_TRUE(messages().contains("3 labels printed"));
    for (const QByteArray &job : jobs()) {
        EXPECT_TRUE(job.contains("COF-12")) << job.left(200).toStdString();
        EXPECT_TRUE(job.contains("PRINT 1")) << "one TSPL label per copy";
    }
}

// With the default label profile onboarding makes (port 9100), a port typed in the sheet's printer
// card is the one tested, printed to and shown again by the next sheet.
TEST_F(LabelSheetScreen, APortTypedInThePrinterCardIsTheOneDialledAndKept) {
    // The profile has the loopback printer's address but the default port, so only the typed port
    // can make the connection work. A single retry keeps a failed dial short.
    pos::PrinterConfig onboarded = pos::PrinterConfig::defaultLabel();
    onboarded.ipAddress = printer.host();
    onboarded.maxRetries = 1;
    // The rest of the test tells the typed port from 9100, so it stops here if the default ever
    // changes.
    ASSERT_EQ(onboarded.port, 9100);
    await(profiles->ensureDefaultProfileExists(onboarded, QStringLiteral("Default Label Printer")));
    const QString typedLine = QStringLiteral("Network · %1:%2").arg(printer.host()).arg(printer.port());

    auto *body = open(sheetProduct());
    ASSERT_NE(body, nullptr);
    PrinterStatusCard *card = body->printerCard();
    // The card shows the profile once it has loaded. Opening the editor earlier could fill the
    // port field from something other than the saved 9100.
    ASSERT_TRUE(waitUntil([&] { return card->typeLine()->text().endsWith(QStringLiteral(":9100")); }));
    QTest::mouseClick(card->configureButton(), Qt::LeftButton);
    ASSERT_EQ(card->portField()->text(), "9100");
    testing_support::retypeKeyByKey(card->portField(), QString::number(printer.port()));
    ASSERT_TRUE(card->saveButton()->isEnabled());
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    // Saving finishes later, and the card leaves edit mode only then.
    ASSERT_TRUE(waitUntil([&] { return !card->isEditing(); }));
    EXPECT_EQ(card->typeLine()->text(), typedLine);
    EXPECT_TRUE(waitUntil([&] { return card->chipText()->text() == "Connected"; })) << card->errorLabel()->text().toStdString();
    // Counted before anything is printed, so the connection comes from the card's own test. More
    // than one is allowed.
    EXPECT_GE(printer.connectionCount(), 1) << "the test dials the typed port";

    QTest::mouseClick(body->printButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return jobs().size() == 1; })) << "the label goes to the typed port";
    // The first sheet must be gone before open() runs again, or the search by name could find the
    // old one.
    EXPECT_TRUE(waitUntil([&] { return host->findChildren<ModalSheet *>().isEmpty(); }));

    auto *again = open(sheetProduct());
    ASSERT_NE(again, nullptr);
    card = again->printerCard();
    EXPECT_TRUE(waitUntil([&] { return card->typeLine()->text() == typedLine; })) << card->typeLine()->text().toStdString();
    QTest::mouseClick(card->configureButton(), Qt::LeftButton);
    EXPECT_EQ(card->portField()->text(), QString::number(printer.port()));
    // Read from the profile store and not from the card, so a port kept only in the card would
    // fail here.
    const auto profile = await(profiles->getDefaultProfile(pos::PrinterProfile::label));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->config.port, printer.port()) << "the profile that decides the connection holds it";
}

TEST_F(LabelSheetScreen, InvalidBarcodeTypeIsRefusedAndVariantsAreLabelled) {
    Product product = sheetProduct();
    product.hasVariants = true;
    // The variants cover three active flags: unset, true and false. The second SKU is a real
    // UPC-A: 3 × (0+2+4+6+8+0) + (1+3+5+7+9) = 85, and the check digit 5 brings it to 90.
    product.variants = QList<ProductVariant>{sheetVariant(QStringLiteral("v1"), QStringLiteral("COF-L"), 3.25),
                                             sheetVariant(QStringLiteral("v2"), QStringLiteral("012345678905"), 3.5, true),
                                             sheetVariant(QStringLiteral("v3"), QStringLiteral("OLD"), 1, false)};
    auto *body = open(product);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->variantChips().size(), 2) << "inactive variants are not offered";
    EXPECT_TRUE(body->variantCaption()->isVisible());

    // "COF-12" has letters: EAN-13 is refused and the design stays.
    const auto before = body->labels()->state().config;
    body->barcodeTypeBox()->setCurrentIndex(body->barcodeTypeBox()->findData(int(pos::BarcodeLabelType::ean13)));
    // The box already stands on EAN-13, so the signal only reports the pick, as a person's click
    // would.
    Q_EMIT body->barcodeTypeBox()->activated(body->barcodeTypeBox()->currentIndex());
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("product.label.invalid_barcode"))));
    EXPECT_EQ(body->labels()->state().config, before);
    // The test itself moved the box to EAN-13. Showing "QR Code" again means the sheet put it back
    // after the refusal.
    EXPECT_EQ(body->barcodeTypeBox()->currentText(), "QR Code");

    // The variant's SKU is valid as UPC-A: accepted, with the quick-print parts kept.
    QTest::mouseClick(body->variantChips().at(1), Qt::LeftButton);
    // Chip 1 is v2, as the chips keep the order of the offered variants. Its SKU and price replace
    // the product's, and the name gains a suffix.
    const auto &data = *body->labels()->state().labelData;
    EXPECT_EQ(data.barcode, "012345678905");
    EXPECT_EQ(data.price, 3.5);
    EXPECT_TRUE(data.name.startsWith(QStringLiteral("Iced Coffee – ")));
    body->chooseBarcodeType(pos::BarcodeLabelType::upcA);
    EXPECT_EQ(body->labels()->state().config.barcodeType, pos::BarcodeLabelType::upcA);
    EXPECT_FALSE(body->barcodeWarning()->isVisible());

    // Back to a variant whose SKU is no UPC-A: the warning names the type and printing is off.
    QTest::mouseClick(body->variantChips().at(0), Qt::LeftButton);
    // Choosing another variant does not change the type: UPC-A stays, "COF-L" does not fit it, and
    // so the sheet warns instead of switching silently.
    EXPECT_EQ(body->selectedVariantId(), QStringLiteral("v1"));
    EXPECT_EQ(body->barcodeWarning()->text(), i18n(QStringLiteral("product.label.invalid_sku"), {{"type", "UPC-A"}}));
    EXPECT_FALSE(body->printButton()->isEnabled());
    // A new size falls back to QR when the text is not valid for the linear type.
    body->chooseSize(pos::LabelSize::size32x19);
    EXPECT_EQ(body->labels()->state().config.barcodeType, pos::BarcodeLabelType::qrCode);
    // 32×19 is one of the low labels, so the margin is the 0.5 from the rules test.
    EXPECT_DOUBLE_EQ(body->labels()->state().config.marginMm, 0.5);
    EXPECT_TRUE(body->printButton()->isEnabled());
}

// With no variant chosen the label says what the variants sell at, never the base price.
TEST_F(LabelSheetScreen, WithoutAChosenVariantTheLabelShowsTheVariantsPrice) {
    struct Case {
        const char *what;
        double first, second;
        QString price;
    };
    // The range case lists the dearer variant first, so the text must be sorted from low to high
    // and not follow the list. A whole amount is written without decimals, as in "$18".
    for (const Case &c : {Case{"one price", 16.25, 16.25, QStringLiteral("$16.25")},
                          Case{"a range", 18, 16.25, QStringLiteral("$16.25 - $18")}}) {
        SCOPED_TRACE(c.what);
        Product product = sheetProduct();
        // 15 is below both variant prices, so a label that used the base price would show a figure
        // found in neither expected text.
        product.sellingPrice = 15;
        product.hasVariants = true;
        product.variants = QList<ProductVariant>{sheetVariant(QStringLiteral("v1"), QStringLiteral("SH-M"), c.first),
                                                 sheetVariant(QStringLiteral("v2"), QStringLiteral("SH-L"), c.second)};
        auto *body = open(product);
        ASSERT_NE(body, nullptr);
        // Having variants does not select one; the shared price text applies only in this state.
        ASSERT_FALSE(body->selectedVariantId());
        const auto &data = *body->labels()->state().labelData;
        EXPECT_EQ(labelPriceText(data), c.price);
        // The printed text is built separately from the label data, so both are checked against
        // the same words.
        EXPECT_EQ(body->labels()->buildPrintConfig().priceText, c.price);
        ModalSheet *sheet = ModalSheet::of(body);
        // Closed before the next round, which opens a sheet with the same name.
        sheet->closeWith();
        ASSERT_TRUE(sheet->isClosing());
    }
}

TEST_F(LabelSheetScreen, Screenshots) {
    Product product = sheetProduct();
    product.hasVariants = true;
    product.variants = QList<ProductVariant>{sheetVariant(QStringLiteral("v1"), QStringLiteral("COF-S"), 2.5),
                                             sheetVariant(QStringLiteral("v2"), QStringLiteral("COF-L"), 3.25)};
    auto *body = open(product);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->previewCard()->isStacked());
    screenshot(QStringLiteral("print_label_sheet_1280x800.png"));
    // Its top corners are rounded at 20: 6 px in from the corner the sheet is already drawn.
    ModalSheet *sheet = host->findChildren<ModalSheet *>().first();
    // The points below come from widget geometry, so they match the image only at a device pixel
    // ratio of 1.
    const QImage drawn = sheet->grab().toImage();
    const QRect panel = sheet->panel()->geometry();
    // With a radius of 20 the arc's centre is at (20, 20). The point (6, 6) is about 19.8 away and
    // lies inside the sheet; (1, 1) is about 26.9 away and lies outside.
    EXPECT_EQ(drawn.pixelColor(panel.left() + 6, panel.top() + 6), drawn.pixelColor(panel.center().x(), panel.top() + 6));
    EXPECT_NE(drawn.pixelColor(panel.left() + 1, panel.top() + 1), drawn.pixelColor(panel.center().x(), panel.top() + 6));
    sheet->closeWith();
    // Runs the pending deletion now, so the old sheet is out of the way before the narrow one is
    // opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a closed sheet goes later
    ASSERT_TRUE(host->findChildren<ModalSheet *>().isEmpty());

    // At 420 wide the preview card has to stack its parts, which it must not do at the first size.
    host->resize(420, 900);
    body = open(product);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->previewCard()->isStacked());
    // A printer card that is not compact is accepted only if it has at least 360 px to itself.
    EXPECT_TRUE(body->printerCard()->isCompactLayout() || body->printerCard()->width() >= 360);
    screenshot(QStringLiteral("print_label_sheet_420x900.png"));
}
