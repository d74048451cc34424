// The variant manager's rows, prices, deletion, selection and thumbnails.

#include "core/widgets/number_input.h"
#include "feature/product/presentation/create/create_look.h"
#include "variant_section_fixture.h"
#include "support/readable_controls.h"

#include <QCheckBox>
#include <cstdlib>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace product;
using testing_support::waitUntil;

namespace variant_section_testing {

TEST_F(VariantSectionHarness, RowCardsShowTheirAttributesCodesAndWhoKeepsTheStock) {
    QList<VariantEditModel> rows = teeRows();
    rows[0].barcode = QStringLiteral("8801234567890");
    // Puts a SKU on a saved row and marks it as generated, which is what the AUTO tag in the table
    // below depends on.
    rows[1].sku = QStringLiteral("TEE-V2");  // the server's, made for a variant sent without one
    rows[1].skuGenerated = true;
    open(inputsFor(rows, true));
    ASSERT_EQ(section->findChildren<QWidget *>(QStringLiteral("variantRow")).size(), 3);
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("variantsTitle"))->text(), "Variants (3)");

    struct Case {
        int row;
        QStringList chips;
        const char *sku;   // "" for no SKU line
        bool autoTag;      // "AUTO" after it: a SKU the server made
        bool autoNote;     // "SKU auto-generated on save"
        bool stockReadOnly;
    };
    // The three rows differ in who made the SKU and whether a server id exists. The saved ones
    // have their stock locked; `l-new` has no id, so its stock is open and it carries the note
    // that a SKU will follow.
    for (const auto &c : {Case{0, {"size: S"}, "TEE-S", false, false, true}, Case{1, {"size: M"}, "TEE-V2", true, false, true},
                          Case{2, {"size: L", "colour: Red"}, "", false, true, false}}) {
        QWidget *row = card(c.row);
        QStringList chips;
        for (auto *chip : row->findChildren<QLabel *>(QStringLiteral("variantAttributeChip"))) chips << chip->text();
        EXPECT_EQ(chips, c.chips) << c.row;
        auto *sku = row->findChild<QLabel *>(QStringLiteral("variantSku"));
        EXPECT_EQ(sku ? sku->text() : QString(), QString::fromLatin1(c.sku)) << c.row;
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("variantSkuAuto")) != nullptr, c.autoTag) << c.row;
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("variantSkuNote")) != nullptr, c.autoNote) << c.row;
        EXPECT_EQ(stockEdit(c.row)->isReadOnly(), c.stockReadOnly) << c.row;
        EXPECT_EQ(stockEdit(c.row)->text(), "3") << c.row;
    }
    EXPECT_EQ(card(0)->findChild<QLabel *>(QStringLiteral("variantBarcode"))->toolTip(), "8801234567890");

    // The server keeps a saved variant's stock: touching it says so and changes nothing.
    QTest::mouseClick(stockEdit(0), Qt::LeftButton);
    EXPECT_TRUE(messages(AppMessageType::info).contains(i18n(QStringLiteral("product.edit.variants.stock_managed_info"))));
    EXPECT_TRUE(changes.empty());
    // A row made here takes a typed stock; it is never sent.
    typeInto(stockEdit(2), QStringLiteral("12"));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back()[2].stock, 12.0);
    EXPECT_TRUE(variantCalls(QStringLiteral("PATCH")).isEmpty());

    // Without a product id the same rows are all the seller's to count.
    open(inputsFor(rows, false));
    // The lock needs both a product id and a saved variant: the same row was read-only above and
    // is now editable.
    EXPECT_FALSE(stockEdit(0)->isReadOnly());
    EXPECT_EQ(card(1)->findChild<QLabel *>(QStringLiteral("variantSkuNote")), nullptr);  // it has a server id
    // Null attributes leave the row without chips, and a label takes their place.
    VariantEditModel bare = vsRow("l-bare", std::nullopt, 1.0, nullptr);
    open(inputsFor({bare}, false));
    EXPECT_NE(card(0)->findChild<QLabel *>(QStringLiteral("variantNoAttributes")), nullptr);
    testing_support::saveScreenshot(host, QStringLiteral("variant_section_local.png"));
}

TEST_F(VariantSectionHarness, PricesAreTypedAndShownInTheStoredInputCurrency) {
    struct Case {
        pos::SupportedCurrency input;
        double stored;
        const char *shown;
        const char *typed;
        std::optional<double> whileTyping;  // none: the price stays as stored
        const char *afterDone;              // the text once the field is completed
        double kept;
    };
    // Traced at 4100 riel to the dollar: 41000 typed is kept as 10.0, and a comma between
    // thousands is ignored in both currencies. "abc" gives no number, so the text stays as typed
    // and the price stays at 2.5. Dollars are rewritten with two decimals on completion, so 12.5
    // becomes 12.50.
    for (const auto &c : {
             Case{vsUsd, 2.5, "2.50", "1,250", 1250.0, "1250.00", 1250.0},
             Case{vsUsd, 2.5, "2.50", "abc", std::nullopt, "abc", 2.5},
             Case{vsUsd, 0.0, "0.00", "12.5", 12.5, "12.50", 12.5},
             Case{vsRiel, 2.5, "10300", "41000", 10.0, "41000", 10.0},  // 10250 rounds up to 10300
             Case{vsRiel, 0.0, "0", "41,000", 10.0, "41000", 10.0},
         }) {
        // Stored before the section opens, which is when it reads the currency.
        useInput(c.input);
        changes.clear();
        open(inputsFor({vsRow("l-1", std::nullopt, c.stored, {{"size", "S"}})}, false));
        const std::string what = std::string(c.input == vsRiel ? "riel " : "dollars ") + c.typed;
        EXPECT_EQ(priceEdit(0)->text(), QString::fromLatin1(c.shown)) << what;
        EXPECT_EQ(card(0)->findChild<CurrencyPill *>()->symbol(), c.input == vsRiel ? "៛" : "$") << what;
        typeInto(priceEdit(0), QString::fromLatin1(c.typed));
        if (c.whileTyping) {
            // Each key may tell the host, so the last entry is the price after the whole text is
            // in.
            ASSERT_FALSE(changes.empty()) << what;
            EXPECT_DOUBLE_EQ(changes.back()[0].price, *c.whileTyping) << what;
        }
        QTest::keyClick(priceEdit(0), Qt::Key_Return);
        EXPECT_EQ(priceEdit(0)->text(), QString::fromLatin1(c.afterDone)) << what;
        EXPECT_DOUBLE_EQ(section->rows()[0].price, c.kept) << what;
        // Return completes the field and also gives up the focus.
        EXPECT_FALSE(priceEdit(0)->hasFocus()) << what;
    }
    EXPECT_TRUE(variantCalls(QStringLiteral("PATCH")).isEmpty()) << "rows without a server id send nothing";

    // Completing a riel text as it was shown keeps the dollars: 10300 ៛ is not $2.51.
    useInput(vsRiel);
    changes.clear();
    open(inputsFor({vsRow("l-1", std::nullopt, 2.5, nullptr)}, false));
    priceEdit(0)->setFocus();
    QTest::keyClick(priceEdit(0), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(section->rows()[0].price, 2.5);
    // Completing an untouched field is no edit, so the host is not told.
    EXPECT_TRUE(changes.empty());

    // Switching back to dollars rewrites the text from the kept dollars.
    QTest::mouseClick(card(0)->findChild<CurrencyPill *>(), Qt::LeftButton);
    // The switch is saved to the store, so the test waits for the save to end before it reads the
    // setting back.
    ASSERT_TRUE(waitUntil([this] { return !section->priceCurrency()->isSaving(); }));
    EXPECT_EQ(priceEdit(0)->text(), "2.50");
    EXPECT_EQ(testing_support::await(currencies->getSettings()).priceInputCurrency, vsUsd);

    // Riel off: the pill cannot switch to it.
    useInput(vsUsd, false);
    // Opened anew, because the settings are read when a section is made.
    open(inputsFor({vsRow("l-1", std::nullopt, 2.5, nullptr)}, false));
    EXPECT_FALSE(card(0)->findChild<CurrencyPill *>()->isEnabled());
}

TEST_F(VariantSectionHarness, UntilTheSettingsAreReadPricesShowInDollarsAndThePillWaits) {
    useInput(vsRiel);
    auto slow = std::make_shared<product_testing::GatedCurrencyStore>(currencies, true, false);
    // The slow store must take the other's place before the section is made, as that is when it is
    // looked up.
    sl.reset();
    sl.registerSingleton<pos::CurrencyRepository>(slow);
    // Made by hand: `open` waits for the settings to load, and they cannot while the store holds
    // its answer.
    section = new VariantManagementSection(inputsFor({vsRow("l-1", std::nullopt, 2.5, nullptr)}, false));
    host->setContent(section);
    QCoreApplication::processEvents();
    // The stored currency is riel, so the dollar text shows that the settings have not arrived.
    // After `slow->open()` the same price reads 10300.
    EXPECT_EQ(priceEdit(0)->text(), "2.50");
    EXPECT_FALSE(card(0)->findChild<CurrencyPill *>()->isEnabled());
    slow->open();
    ASSERT_TRUE(waitUntil([this] { return section->priceCurrency()->isLoaded(); }));
    EXPECT_EQ(priceEdit(0)->text(), "10300");
    EXPECT_TRUE(card(0)->findChild<CurrencyPill *>()->isEnabled());

    // Gone before the read answers: nothing is touched.
    delete section;
    section = new VariantManagementSection(inputsFor({vsRow("l-1", std::nullopt, 2.5, nullptr)}, false));
    host->setContent(section);
    // Deleted without running the event loop in between, so the section goes before it can take in
    // an answer.
    delete section;
    slow->open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(changes.empty());
}

TEST_F(VariantSectionHarness, ACompletedPriceOfASavedVariantIsSavedAndARefusalNamesTheRow) {
    useInput(vsUsd);
    open(inputsFor(teeRows(), true));
    typeInto(priceEdit(0), QStringLiteral("4.75"));
    EXPECT_TRUE(variantCalls(QStringLiteral("PATCH")).isEmpty()) << "typing sends nothing";
    // Return is what turns the typed price into a request; until then just the row and the host
    // know it.
    QTest::keyClick(priceEdit(0), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return variantCalls(QStringLiteral("PATCH")).size() == 1; }));
    const auto patch = variantCalls(QStringLiteral("PATCH"))[0];
    EXPECT_TRUE(patch.path.endsWith(QStringLiteral("products/vs-tee/variants/vs-v1")));
    // Compares the whole body: the price goes as a string, and no other field of the variant is
    // sent along.
    EXPECT_EQ(json::parse(patch.body), Json({{"price", "4.75"}}));
    ASSERT_TRUE(waitUntil([this] { return storedVariants()[0].value("price", 0.0) == 4.75; }));
    // The progress bar is there while the save runs, so its absence means the section has dealt
    // with the answer. Checking for errors earlier could miss one.
    ASSERT_TRUE(waitUntil([this] { return !card(0)->findChild<QProgressBar *>(QStringLiteral("variantUploadProgress")); }));
    EXPECT_TRUE(messages(AppMessageType::error).isEmpty());

    // A minus is refused where it is typed: the text stays with its message and nothing is sent.
    typeInto(priceEdit(1), QStringLiteral("-1"));
    QTest::keyClick(priceEdit(1), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(priceEdit(1)->text(), QStringLiteral("-1"));
    EXPECT_EQ(NumberInput::of(priceEdit(1))->reading().error, QStringLiteral("Enter 0 or more"));
    // Still the one PATCH of the first price. The row keeps its 3.0 although the field shows -1.
    EXPECT_EQ(variantCalls(QStringLiteral("PATCH")).size(), 1);
    EXPECT_DOUBLE_EQ(section->rows()[1].price, 3.0);

    // The stand-in refuses a price for a variant it no longer has: the row keeps it and the seller
    // learns which one.
    testing_support::await(repository->deleteVariant(QStringLiteral("vs-tee"), QStringLiteral("vs-v2")));
    // The variant was deleted through the repository, behind the section's back, so the row is
    // still here and its save is sent and refused.
    typeInto(priceEdit(1), QStringLiteral("3.5"));
    QTest::keyClick(priceEdit(1), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::error).isEmpty(); }));
    const QString error = messages(AppMessageType::error).join(QLatin1Char('\n'));
    EXPECT_TRUE(error.contains(QStringLiteral("size: M"))) << error.toStdString();
    // A refused save does not roll the row back: it keeps the 3.5, though the server did not take
    // it.
    EXPECT_DOUBLE_EQ(section->rows()[1].price, 3.5);
    EXPECT_TRUE(card(1)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled()) << "no longer busy";

    // A row made here is not on the server yet.
    typeInto(priceEdit(2), QStringLiteral("5"));
    QTest::keyClick(priceEdit(2), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Two in all, for `vs-v1` and the refused `vs-v2`; the unsaved row added none.
    EXPECT_EQ(variantCalls(QStringLiteral("PATCH")).size(), 2);
}

TEST_F(VariantSectionHarness, RowAndBarButtonsShowTheirIconOnTheCardNotOnAFilledCircle) {
    // Has to live until the end of the test, as the look goes with the scope.
    const testing_support::AppLookScope look;  // the window's own style sheet, as the seller sees it
    open(inputsFor(teeRows(), true));
    // The bar with the bulk buttons shows only while something is selected, and the loop needs its
    // buttons visible.
    QTest::mouseClick(card(0)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
    const QColor filled = create_look::colors().primary;
    for (const char *name : {"variantEdit", "variantDelete", "variantsBulkDelete", "variantsClearSelection"}) {
        auto *button = section->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_TRUE(button && button->isVisible()) << name;
        const QImage image = button->grab().toImage();
        // Taken 4 pixels from the left edge at half height, beside the icon. A button filled with
        // the primary colour would have that colour here.
        const QColor ground = image.pixelColor(4, image.height() / 2);
        EXPECT_NE(ground.rgb(), filled.rgb()) << name << " sits on a filled circle";
        int marks = 0;
        // Leaves a margin of 6 pixels on each side, so that the button's outline is not counted as
        // part of the icon.
        for (int y = 6; y < image.height() - 6; ++y)
            for (int x = 6; x < image.width() - 6; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Adds up the differences of the four channels. A grey shift of 60 in red, green
                // and blue gives 180 and counts, while a shift of 40 gives 120 and does not, so
                // faint smoothing is not taken for an icon.
                const int distance = std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green()) +
                                     std::abs(pixel.blue() - ground.blue()) + std::abs(pixel.alpha() - ground.alpha());
                if (distance > 150) ++marks;
            }
        // More than a dozen clear pixels are asked for, so that a few stray ones do not pass for
        // an icon.
        EXPECT_GT(marks, 12) << name << " shows no clear icon";
    }
}

TEST_F(VariantSectionHarness, DeletingAsksFirstAndKeepsARowTheServerDidNotDelete) {
    QList<VariantEditModel> rows = teeRows();
    rows.append(vsRow("vs-gone", QStringLiteral("vs-gone"), 1.0, {{"size", "XL"}}));  // not on the server
    // Four rows here but two variants on the server, so deleting index 3 is sent and refused.
    open(inputsFor(rows, true));

    // Cancelled: nothing sent, nothing changed.
    deleteRow(0, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(variantCalls(QStringLiteral("DELETE")).isEmpty());
    EXPECT_EQ(section->rows().size(), 4);

    // Refused: the row stays, selected as before, and the failure is shown.
    QTest::mouseClick(card(3)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
    ASSERT_EQ(section->selection(), QStringList{"vs-gone"});
    deleteRow(3, true);
    ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::error).isEmpty(); }));
    EXPECT_TRUE(messages(AppMessageType::error)[0].startsWith(QStringLiteral("Could not delete the variant: ")))
        << messages(AppMessageType::error)[0].toStdString();
    // The row is removed after the server agrees and not before, so a refusal has nothing to undo.
    EXPECT_EQ(section->rows().size(), 4);
    EXPECT_EQ(section->selection(), QStringList{"vs-gone"});
    EXPECT_TRUE(changes.empty());

    // Confirmed: the server drops it, then the row and its selection go, and the host hears.
    QTest::mouseClick(card(0)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
    // Both `vs-v1` and `vs-gone` are selected now. The deletion must take the first out of the
    // selection and leave the second.
    deleteRow(0, true);
    ASSERT_TRUE(waitUntil([this] { return !changes.empty(); }));
    EXPECT_TRUE(variantCalls(QStringLiteral("DELETE")).last().path.endsWith(QStringLiteral("products/vs-tee/variants/vs-v1")));
    EXPECT_EQ(storedVariants().size(), 1u);
    ASSERT_EQ(changes.back().size(), 3);
    EXPECT_EQ(changes.back()[0].localId, "vs-v2");
    EXPECT_EQ(section->selection(), QStringList{"vs-gone"});
    EXPECT_EQ(section->findChildren<QWidget *>(QStringLiteral("variantRow")).size(), 3);

    // A row never saved goes without a request.
    const auto before = variantCalls(QStringLiteral("DELETE")).size();
    // The rows are now `vs-v2`, `l-new` and `vs-gone`, so index 1 is the unsaved one.
    deleteRow(1, true);
    ASSERT_TRUE(waitUntil([this] { return changes.back().size() == 2; }));
    // The count is the same as before: without a server id the row is dropped here alone.
    EXPECT_EQ(variantCalls(QStringLiteral("DELETE")).size(), before);
}

TEST_F(VariantSectionHarness, DeletingAVariantThatHoldsStockNamesItAndWritesItOff) {
    auto &documents = standin.server().backend().documents();
    // One stock row holds 16 units and the other none, to compare a deletion that writes stock off
    // with one that does not.
    const Json held = Json::array({{{"_id", "vs-row-1"}, {"warehouse_id", "w-main"}, {"variant_id", "vs-v1"}, {"quantity", 16}},
                                   {{"_id", "vs-row-2"}, {"warehouse_id", "w-main"}, {"variant_id", "vs-v2"}, {"quantity", 0}}});
    documents.update(QStringLiteral("pos_products"), QStringLiteral("vs-tee"), {{"inventories", held}});
    QList<VariantEditModel> rows = teeRows();
    // The rows would otherwise carry the 3 that `vsRow` gives them and disagree with the stock
    // just stored on the server.
    rows[0].stock = 16;
    rows[1].stock = 0;
    open(inputsFor(rows, true));

    // Reads the dialog's labels and then confirms, since the dialog may be gone after the click.
    // As it returns a text it cannot use ASSERT; without a dialog it returns an empty one, and the
    // check on the wording fails.
    const auto dialogText = [this](int index) {
        QTest::mouseClick(card(index)->findChild<QPushButton *>(QStringLiteral("variantDelete")), Qt::LeftButton);
        ModalSheet *dialog = testing_support::waitForSheetNamed(host, QStringLiteral("VariantDeleteDialog"));
        QStringList texts;
        if (!dialog) return QString();
        dialog->finishAnimationForTesting();
        for (auto *label : dialog->findChildren<QLabel *>()) texts << label->text();
        dialog->findChild<QPushButton *>(QStringLiteral("variant_delete_confirm"))->click();
        return texts.join(u'\n');
    };
    EXPECT_TRUE(dialogText(0).contains(
        QStringLiteral("The variant \"size: S\" will be deleted. Its 16 units in stock are written off as a stock movement.")));
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 2; }));
    // Index 0 again, but a different row: `vs-v1` has gone and `vs-v2` moved up.
    const QString second = dialogText(0);
    EXPECT_TRUE(second.contains(QStringLiteral("The variant \"size: M\" will be deleted."))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("written off"))) << "nothing held, nothing named";
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 1; }));

    const auto movements = documents.findBy(QStringLiteral("inventory_transactions"), QStringLiteral("product_id"), "vs-tee");
    ASSERT_EQ(movements.size(), 1u) << "an empty row moves nothing";
    EXPECT_EQ(movements[0].value("variant_id", Json()), "vs-v1");
    EXPECT_EQ(movements[0].value("variant_sku", Json()), "TEE-S");
    EXPECT_EQ(movements[0].value("transaction_type", Json()), "ADJUST");
    // Negative, because the movement takes the 16 units out of stock.
    EXPECT_EQ(movements[0].value("quantity", Json()), -16);
    // Both stock rows went with their variants, the empty one included.
    EXPECT_EQ(documents.get(QStringLiteral("pos_products"), QStringLiteral("vs-tee"))->value("inventories", Json()), Json::array());
}

TEST_F(VariantSectionHarness, ASectionGoneWhileItsRequestRunsTouchesNothing) {
    // The deletion comes first, so in the second round `vs-v2` no longer exists on the server and
    // the held answer to the price is a refusal. With the section gone, that must not show as an
    // error either.
    for (const bool deleting : {true, false}) {
        changes.clear();
        open(inputsFor(teeRows(), true));
        standin.holdAnswers(QStringLiteral("variants/vs-v2"));
        if (deleting) {
            deleteRow(1, true);
        } else {
            typeInto(priceEdit(1), QStringLiteral("2"));
            QTest::keyClick(priceEdit(1), Qt::Key_Return);
            // Typing already told the host of the new price. Cleared here, the list shows only
            // what comes after the section is gone.
            changes.clear();
        }
        ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; })) << deleting;
        // The row's edit button is locked while its request is open, which confirms that the
        // section goes in the middle of one.
        EXPECT_FALSE(card(1)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled()) << "busy";
        delete section;
        standin.releaseHeldAnswers();
        // A fixed pause, as there is nothing to wait for when nothing is supposed to happen.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        EXPECT_TRUE(changes.empty()) << deleting;
        EXPECT_TRUE(messages(AppMessageType::error).isEmpty()) << deleting;
    }
    EXPECT_EQ(storedVariants().size(), 1u);  // the deletion still reached the server
}

TEST_F(VariantSectionHarness, ARequestFindsItsRowByIdAfterAnEarlierRowWent) {
    QList<VariantEditModel> rows = teeRows();
    // Put in front, so the order is `l-first`, `vs-v1`, `vs-v2`, `l-new`, and the row under test
    // has index 2.
    rows.prepend(vsRow("l-first", std::nullopt, 1.0, {{"size", "XS"}}));
    open(inputsFor(rows, true));
    // Gone from the stand-in, vs-v2's price is refused once answered.
    testing_support::await(repository->deleteVariant(QStringLiteral("vs-tee"), QStringLiteral("vs-v2")));
    // Also drops the DELETE the repository has just sent; the check at the end of the test expects
    // none.
    standin.clearRequests();
    standin.holdAnswers(QStringLiteral("variants/vs-v2"));
    typeInto(priceEdit(2), QStringLiteral("3.5"));
    QTest::keyClick(priceEdit(2), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    // `l-first` was never saved, so it can go at once, without an answer of its own while the
    // other is held.
    deleteRow(0, true);  // a row before it goes while the save waits
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 3; }));
    // `vs-v2` has moved from index 2 to 1. Were the request tied to the index, the answer would
    // now go to `l-new`, and the busy state would sit on the wrong row.
    ASSERT_EQ(section->rows()[1].localId, "vs-v2");
    EXPECT_FALSE(card(1)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled()) << "still busy";
    EXPECT_TRUE(card(0)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::error).isEmpty(); }));
    EXPECT_TRUE(messages(AppMessageType::error)[0].contains(QStringLiteral("size: M")));
    EXPECT_TRUE(card(1)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled());
    EXPECT_DOUBLE_EQ(section->rows()[1].price, 3.5);
    // The row beside it keeps its own price and did not get the 3.5.
    EXPECT_DOUBLE_EQ(section->rows()[0].price, 2.5);

    // A dialog left open when the section goes answers nothing and deletes nothing.
    QTest::mouseClick(card(0)->findChild<QPushButton *>(QStringLiteral("variantDelete")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitForSheetNamed(host, QStringLiteral("VariantDeleteDialog")));
    changes.clear();
    // The dialog lives on the host and not in the section, so it can outlast the row it asks
    // about.
    delete section;
    QCoreApplication::processEvents();
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(variantCalls(QStringLiteral("DELETE")).isEmpty());
}

TEST_F(VariantSectionHarness, TheCoinBadgeFollowsTheRowOrTheProductsCoinPrices) {
    // 500 coins for $4 make 125 coins to the dollar, the rate behind the numbers in this test.
    ProductCoinConfig rate;
    rate.coinEnabled = true;
    rate.cashPrice = 4.0;
    rate.coinPrice = 500.0;
    Product coins = tee();
    coins.coinConfig = std::make_shared<const ProductCoinConfig>(rate);
    Product offersNoCoins = tee();
    // A default configuration does not offer coins, so this differs from a product without any
    // configuration.
    offersNoCoins.coinConfig = std::make_shared<const ProductCoinConfig>(ProductCoinConfig());
    struct Case {
        const char *what;
        std::optional<Product> product;
        std::optional<bool> rowCoinEnabled;
        std::optional<double> rowCoinPrice;
        std::optional<QString> shown;  // none: no badge
    };
    // At a price of $3 the product's rate gives 3 * 125 = 375. The row's own coin price comes
    // before the rate and loses its fraction, 120.9 to 120. Switching the row off beats the
    // product, and a row switched on without a product shows 300, which is 100 to the dollar.
    for (const auto &c : {
             Case{"the product's rate", coins, std::nullopt, std::nullopt, QStringLiteral("375")},
             Case{"the row's own coin price", coins, std::nullopt, 120.9, QStringLiteral("120")},
             Case{"a row switched off", coins, false, std::nullopt, std::nullopt},
             Case{"a row switched on without a product", std::nullopt, true, std::nullopt, QStringLiteral("300")},
             Case{"a product that takes no coins", offersNoCoins, std::nullopt, std::nullopt, std::nullopt},
         }) {
        VariantEditModel row = vsRow("l-1", std::nullopt, 3.0, nullptr);
        row.coinEnabled = c.rowCoinEnabled;
        row.coinPrice = c.rowCoinPrice;
        open(inputsFor({row}, false, c.product));
        auto *badge = card(0)->findChild<QWidget *>(QStringLiteral("variantCoinBadge"));
        // The badge is built in each case and only hidden, so its visibility is checked and not
        // its presence.
        EXPECT_EQ(badge->isVisible(), c.shown.has_value()) << c.what;
        if (c.shown) {
            EXPECT_EQ(badge->findChild<QLabel *>(QStringLiteral("variantCoinAmount"))->text(), *c.shown) << c.what;
        }
    }
    // It follows a typed price at once.
    open(inputsFor({vsRow("l-1", std::nullopt, 3.0, nullptr)}, false, coins));
    typeInto(priceEdit(0), QStringLiteral("8"));
    // 8 * 125 = 1000, shown while typing: Return has not been pressed.
    EXPECT_EQ(card(0)->findChild<QLabel *>(QStringLiteral("variantCoinAmount"))->text(), "1000");
}

TEST_F(VariantSectionHarness, TheListSelectionAndHostListsBehaveAsTheSellerSeesThem) {
    // Empty: the empty panel, no select-all, the header buttons usable.
    open(inputsFor({}, true));
    EXPECT_TRUE(section->findChild<QWidget *>(QStringLiteral("variantsEmpty"))->isVisible());
    EXPECT_FALSE(section->findChild<QCheckBox *>(QStringLiteral("variantsSelectAll"))->isVisible());
    EXPECT_TRUE(section->findChild<QPushButton *>(QStringLiteral("variantsGenerate"))->isEnabled());
    EXPECT_TRUE(section->findChild<QPushButton *>(QStringLiteral("variantsAdd"))->isEnabled());

    // The host's rows arrive later and are taken while the section holds none.
    section->setInputs(inputsFor(teeRows(), true));
    EXPECT_EQ(section->rows(), teeRows());
    EXPECT_FALSE(section->findChild<QWidget *>(QStringLiteral("variantsEmpty"))->isVisible());
    // A later list does not replace what the section shows.
    section->setInputs(inputsFor({vsRow("other", std::nullopt, 1.0, nullptr)}, true));
    EXPECT_EQ(section->rows(), teeRows());
    // Clicks go to a position inside a widget, so the new cards need their layout first.
    QCoreApplication::processEvents();  // laid out with its rows

    // Selection: select-all takes every row; unticking one leaves the rest; the bar counts them.
    auto *selectAll = section->findChild<QCheckBox *>(QStringLiteral("variantsSelectAll"));
    auto *bar = section->findChild<QWidget *>(QStringLiteral("variantsSelectionBar"));
    EXPECT_FALSE(bar->isVisible());
    QTest::mouseClick(selectAll, Qt::LeftButton);
    // Holds local ids in row order, which lets the unsaved row be selected as well.
    EXPECT_EQ(section->selection(), (QStringList{"vs-v1", "vs-v2", "l-new"}));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("variantsSelectedCount"))->text(), "3 selected");
    host->resize(1440, 900);
    testing_support::saveScreenshot(host, QStringLiteral("variant_section_selection_1440x900.png"));
    QTest::mouseClick(card(1)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
    // Taking one row out also clears the select-all box, and the next click on it therefore
    // selects again instead of clearing.
    EXPECT_FALSE(selectAll->isChecked());
    QTest::mouseClick(selectAll, Qt::LeftButton);  // not all: all again
    EXPECT_EQ(section->selection().size(), 3);
    QTest::mouseClick(selectAll, Qt::LeftButton);  // all: none
    EXPECT_TRUE(section->selection().isEmpty());
    EXPECT_FALSE(bar->isVisible());
    QTest::mouseClick(card(2)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
    // The bar's own button empties the selection from a single row too, not just from a full one.
    QTest::mouseClick(section->findChild<QPushButton *>(QStringLiteral("variantsClearSelection")), Qt::LeftButton);
    EXPECT_TRUE(section->selection().isEmpty());
    EXPECT_TRUE(changes.empty()) << "selecting changes no row";
}

TEST_F(VariantSectionHarness, TheThumbnailShowsTheRowsImageAndTheUploadState) {
    Product withImages = tee();
    ImageEmbed stored;
    stored.imageId = QStringLiteral("img-1");
    stored.url = QStringLiteral("http://127.0.0.1:9/one.jpg");
    withImages.images = {stored};
    QList<VariantEditModel> rows = {vsRow("l-a", std::nullopt, 1.0, nullptr), vsRow("l-b", std::nullopt, 1.0, nullptr),
                                    vsRow("l-c", std::nullopt, 1.0, nullptr)};
    // The ids are looked up among the product's images. The blank one is passed over and `img-1`
    // leads to the first address.
    rows[0].imageIds = QStringList{QStringLiteral(" "), QStringLiteral("img-1")};
    // This row has no ids; its image is an address held as a JSON string and is shown directly.
    rows[1].image = JsonValue(Json("http://127.0.0.1:9/two.jpg"));
    VariantManagementInputs inputs = inputsFor(rows, false, withImages);
    // The three maps are keyed by local id, so the host can report on rows the server does not
    // know yet.
    inputs.uploading = {{QStringLiteral("l-b"), true}};
    inputs.uploadProgress = {{QStringLiteral("l-b"), 0.4}};
    inputs.uploadFailed = {{QStringLiteral("l-c"), true}};
    open(std::move(inputs));
    EXPECT_EQ(card(0)->findChild<QWidget *>(QStringLiteral("variantThumbImage"))->property("url").toString(),
              "http://127.0.0.1:9/one.jpg");
    EXPECT_EQ(card(1)->findChild<QWidget *>(QStringLiteral("variantThumbImage"))->property("url").toString(),
              "http://127.0.0.1:9/two.jpg");
    EXPECT_NE(card(2)->findChild<QWidget *>(QStringLiteral("variantThumbPlaceholder")), nullptr);
    EXPECT_NE(card(0)->findChild<QWidget *>(QStringLiteral("variantThumbCamera")), nullptr);
    EXPECT_NE(card(1)->findChild<QWidget *>(QStringLiteral("variantThumbBusy")), nullptr);
    // A progress of 0.4 is shown as 40 on a bar that counts in percent.
    EXPECT_EQ(card(1)->findChild<QProgressBar *>(QStringLiteral("variantUploadProgress"))->value(), 40);
    // An upload run by the host locks the row's edit button just as the section's own requests do.
    EXPECT_FALSE(card(1)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled());
    EXPECT_NE(card(2)->findChild<QWidget *>(QStringLiteral("variantThumbRetry")), nullptr);
    EXPECT_EQ(card(2)->findChild<QLabel *>(QStringLiteral("variantUploadFailed"))->text(),
              QStringLiteral("Image upload failed — tap image to retry"));

    // The host's upload finishing redraws the veil away.
    VariantManagementInputs done = inputsFor(rows, false, withImages);
    // The new inputs carry no upload maps, which clears the state although the section already has
    // rows. Only the row list is left alone on a later `setInputs`.
    section->setInputs(std::move(done));
    EXPECT_EQ(card(1)->findChild<QWidget *>(QStringLiteral("variantThumbBusy")), nullptr);
    EXPECT_TRUE(card(1)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled());
}

TEST_F(VariantSectionHarness, TheSectionSpeaksKhmerAndFitsANarrowWindow) {
    // The Khmer texts are loaded before the switch, so the section is built with them in place.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    host->resize(800, 1000);
    open(inputsFor(teeRows(), true));
    // Brings up the selection bar, so that its texts are among those collected below.
    QTest::mouseClick(card(0)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
    QStringList texts;
    for (auto *label : section->findChildren<QLabel *>()) texts << label->text();
    // Buttons showing just an icon carry their words in the tooltip, so both are collected.
    for (auto *button : section->findChildren<QAbstractButton *>()) texts << button->text() << button->toolTip();
    EXPECT_TRUE(texts.contains(i18n(QStringLiteral("product.edit.variants.select_all"))));
    // A text without a translation would show as its key, and keys start with these prefixes, so
    // such a start means that a Khmer text is lacking.
    for (const QString &text : texts)
        EXPECT_FALSE(text.startsWith(QLatin1String("product.")) || text.startsWith(QLatin1String("common.")))
            << text.toStdString();
    testing_support::saveScreenshot(host, QStringLiteral("variant_section_selection_800x1000_km.png"));
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    // Back to English by hand: `TearDown` empties the English texts but does not change the
    // language, which would carry over into the next test.
    Localization::instance().setLanguage(QStringLiteral("en"));
}

} // namespace variant_section_testing

