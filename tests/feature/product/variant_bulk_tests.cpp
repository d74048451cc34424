// The variant section's selection bar: one price for the selected rows, SKUs from a prefix, and
// deleting the selected rows, in the section and on the stand-in.

#include "variant_section_fixture.h"

#include "core/errors/error_message.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace variant_bulk_testing {

using namespace product;
using testing_support::waitUntil;
using variant_section_testing::vsRiel;
using variant_section_testing::vsRow;
using variant_section_testing::vsUsd;

// The ways a test can end a price or SKU dialog: a click on Apply, Return in the field, a click on
// Cancel, or Escape sent to the sheet. The first two submit the typed text, the last two must
// leave the rows as they were.
enum class BulkAnswer { apply, enter, cancel, dismiss };

struct VariantBulkHarness : variant_section_testing::VariantSectionHarness {
    // A third saved variant beside the seeded two.
    void addStoredThird() {
        // The whole array is written back with the new entry appended, so the two seeded variants
        // stay in front and storedVariants()[2] is the third.
        Json variants = storedVariants();
        variants.push_back({{"_id", "vs-v3"}, {"price", 3.5}, {"options", {{"size", "L"}}}});
        standin.server().backend().documents().update(QStringLiteral("pos_products"), QStringLiteral("vs-tee"),
                                                      {{"variants", variants}});
    }
    // These rows use the server id as their local id, and vs-v3 has the price and size that
    // addStoredThird() stores, so a test that opens them should call that first.
    static QList<VariantEditModel> threeSaved() {
        return {vsRow("vs-v1", QStringLiteral("vs-v1"), 2.5, {{"size", "S"}}),
                vsRow("vs-v2", QStringLiteral("vs-v2"), 3.0, {{"size", "M"}}),
                vsRow("vs-v3", QStringLiteral("vs-v3"), 3.5, {{"size", "L"}})};
    }

    // Finds a row's card by its localId property, not by position, so it still works after rows
    // are inserted or removed. The result is null when no card matches, and the callers here use
    // it unchecked, so pass an id that is on show.
    QWidget *cardOf(const QString &localId) const {
        for (QWidget *card : section->findChildren<QWidget *>(QStringLiteral("variantRow")))
            if (card->property("localId").toString() == localId) return card;
        return nullptr;
    }
    // A click toggles the checkbox, so the ids must be unselected beforehand, as they are right
    // after open().
    void select(const QStringList &localIds) {
        for (const QString &id : localIds)
            QTest::mouseClick(cardOf(id)->findChild<QCheckBox *>(QStringLiteral("variantSelect")), Qt::LeftButton);
        // The comparison includes order: selection() reports the ids in the order they were
        // clicked, which decides the order of price saves and deletions. A failed ASSERT leaves
        // this helper but not the test that called it.
        ASSERT_EQ(section->selection(), localIds);
    }
    QPushButton *barButton(const char *name) const {
        return section->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Clicks a button of the selection bar and waits for the sheet whose name is given. Null means
    // that it never appeared, so callers assert on the result before they use it.
    ModalSheet *openDialog(const char *button, const char *dialog) {
        barButton(button)->click();
        ModalSheet *sheet = testing_support::waitForSheetNamed(host, QString::fromLatin1(dialog));
        // Ends the opening animation at once, so the keys and clicks that follow reach a sheet
        // that is fully in place.
        if (sheet) sheet->finishAnimationForTesting();
        return sheet;
    }
    // The price and SKU dialogs give their field the same object name, which lets one helper serve
    // both. The delete dialog is answered by its buttons and does not go through here.
    static QLineEdit *dialogInput(ModalSheet *sheet) {
        return sheet->findChild<CField *>(QStringLiteral("variantBulkInput"))->lineEdit();
    }
    // Opens the price or SKU dialog, types `text` and answers it.
    void answerBulk(const char *button, const char *dialog, const QString &text, BulkAnswer how = BulkAnswer::apply) {
        ModalSheet *sheet = openDialog(button, dialog);
        ASSERT_TRUE(sheet) << dialog;
        QLineEdit *input = dialogInput(sheet);
        EXPECT_TRUE(input->hasFocus()) << "the field takes the keys at once";
        // Keys are sent one at a time, as a seller would type them, so the field's own handling of
        // input takes part. Nothing is cleared first; the text goes into a dialog that was just
        // opened.
        QTest::keyClicks(input, text);
        switch (how) {
        case BulkAnswer::apply: sheet->findChild<QPushButton *>(QStringLiteral("variant_bulk_apply"))->click(); break;
        case BulkAnswer::enter: QTest::keyClick(input, Qt::Key_Return); break;
        case BulkAnswer::cancel: sheet->findChild<QPushButton *>(QStringLiteral("variant_bulk_cancel"))->click(); break;
        // Escape goes to the sheet and not to the input, since it is the sheet that gets
        // dismissed.
        case BulkAnswer::dismiss: QTest::keyClick(sheet, Qt::Key_Escape); break;
        }
        QCoreApplication::processEvents();
    }
    void setPrice(const QString &text, BulkAnswer how = BulkAnswer::apply) {
        answerBulk("variantsBulkPrice", "VariantBulkPriceDialog", text, how);
    }
    void setSkus(const QString &text, BulkAnswer how = BulkAnswer::apply) {
        answerBulk("variantsBulkSku", "VariantBulkSkuDialog", text, how);
    }
    void confirmBulkDelete(bool confirm) {
        ModalSheet *sheet = openDialog("variantsBulkDelete", "VariantBulkDeleteDialog");
        ASSERT_TRUE(sheet);
        sheet->findChild<QPushButton *>(confirm ? QStringLiteral("variant_bulk_delete_confirm")
                                                : QStringLiteral("variant_bulk_delete_cancel"))
            ->click();
        QCoreApplication::processEvents();
    }

    // Lists the SKUs in row order, whatever the selection order. A row without a SKU reads as an
    // empty string, so the list has one entry per row and positions can be compared directly.
    QStringList skus() const {
        QStringList found;
        for (const auto &row : section->rows()) found << row.sku.value_or(QString());
        return found;
    }
    QStringList rowIds() const {
        QStringList found;
        for (const auto &row : section->rows()) found << row.localId;
        return found;
    }
    // Needed between the rounds of a loop: a card left from the previous round would satisfy the
    // next wait for a message at once and spoil the count.
    void clearMessages() {
        for (auto *shown : AppMessageOverlay::of(host)->cards()) delete shown;
    }
    // A sheet on its way out is still a child of the host, so closing ones are skipped. The
    // dialog's name is looked up on the sheet's content, not on the sheet itself.
    bool dialogOpen(const char *name) const {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == QLatin1String(name)) return true;
        return false;
    }
    // What the stand-in's refusal of an update of this variant reads as.
    QString refusalText(const QString &variantId) {
        try {
            VariantChanges changes;
            changes.sku = QStringLiteral("X");
            testing_support::await(repository->updateVariant(QStringLiteral("vs-tee"), variantId, changes));
        } catch (const AppException &e) {
            return errorMessage(e);
        }
        return {};
    }
    // Groups the messages by type and not by time: successes, then errors, then infos. The tests
    // use it to prove that nothing was shown.
    QStringList allMessages() const {
        QStringList found;
        for (auto type : {AppMessageType::success, AppMessageType::error, AppMessageType::info})
            found += messages(type);
        return found;
    }
};

TEST_F(VariantBulkHarness, SkusAreNumberedInListOrderAndSavedRowByRow) {
    addStoredThird();
    // The SKUs the server made are marked as its own until the seller sets them from a prefix.
    QList<VariantEditModel> generated = threeSaved();
    for (auto &row : generated) {
        // Takes the last character of the local id, so vs-v1 gets TEE-V1 and vs-v3 gets TEE-V3.
        row.sku = QStringLiteral("TEE-V") + row.localId.right(1);
        row.skuGenerated = true;
    }
    // With true the section saves to the server; tests of local mode pass false here.
    open(inputsFor(generated, true));
    // The marker must be there at the start, otherwise its absence after the change would prove
    // nothing.
    EXPECT_NE(cardOf(QStringLiteral("vs-v3"))->findChild<QLabel *>(QStringLiteral("variantSkuAuto")), nullptr);
    // Picked out of list order on purpose for the numbering: vs-v3 is clicked first and must still
    // end up as SHIRT-3, because SKUs follow the list and not the clicks.
    select({"vs-v3", "vs-v1", "vs-v2"});

    ModalSheet *sheet = openDialog("variantsBulkSku", "VariantBulkSkuDialog");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->kind(), ModalSheet::Kind::dialog);
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(), "Set the SKUs of 3 variants");
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("cFieldLabel"))->text(), "SKU prefix");
    // A SKU has no currency sign, so this field has no prefix label, unlike the one in the price
    // dialog.
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("cFieldPrefixText")), nullptr);
    EXPECT_EQ(sheet->findChild<QPushButton *>(QStringLiteral("variant_bulk_cancel"))->text(), "Cancel");
    EXPECT_EQ(sheet->findChild<QPushButton *>(QStringLiteral("variant_bulk_apply"))->text(), "Apply");
    // The blanks around the word are trimmed and the letters put in upper case, so " shirt "
    // becomes SHIRT and the first row SHIRT-1.
    QTest::keyClicks(dialogInput(sheet), QStringLiteral(" shirt "));
    QTest::keyClick(dialogInput(sheet), Qt::Key_Return);

    ASSERT_TRUE(waitUntil([this] { return skus() == QStringList{"SHIRT-1", "SHIRT-2", "SHIRT-3"}; }));
    // Guards the back() below, which must not be called on an empty list.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back()[2].sku, "SHIRT-3") << "the host hears at once";
    EXPECT_EQ(cardOf(QStringLiteral("vs-v3"))->findChild<QLabel *>(QStringLiteral("variantSku"))->text(), "SHIRT-3");
    for (const QString &id : {QStringLiteral("vs-v1"), QStringLiteral("vs-v2"), QStringLiteral("vs-v3")})
        EXPECT_EQ(cardOf(id)->findChild<QLabel *>(QStringLiteral("variantSkuAuto")), nullptr) << id.toStdString();
    // The rows change before the saves are finished, so the requests are counted after the success
    // message, not after the SKUs appear.
    ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::success).isEmpty(); }));
    EXPECT_EQ(messages(AppMessageType::success), QStringList{"SKUs of 3 variants updated"});
    EXPECT_FALSE(section->isBusy());

    // Requests also go out in list order here: for i = 0 the path ends in vs-v1 and the body holds
    // SHIRT-1, although vs-v3 was picked first. The body is compared whole, so a save that sent
    // the price along would fail.
    const auto patches = variantCalls(QStringLiteral("PATCH"));
    ASSERT_EQ(patches.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(patches[i].path.endsWith(QStringLiteral("variants/vs-v%1").arg(i + 1))) << patches[i].path.toStdString();
        EXPECT_EQ(json::parse(patches[i].body), Json({{"sku", "SHIRT-" + std::to_string(i + 1)}}));
        EXPECT_EQ(storedVariants()[i].value("sku", ""), "SHIRT-" + std::to_string(i + 1));
    }
    EXPECT_EQ(section->selection(), (QStringList{"vs-v3", "vs-v1", "vs-v2"})) << "the selection stays";
}

TEST_F(VariantBulkHarness, SkuPrefixesInLocalMode) {
    // One round of the test: which rows are picked, what is typed and how the dialog is answered,
    // with the SKUs of l-a, l-b and l-c expected afterwards.
    struct Case {
        const char *what;
        QStringList selection;
        const char *typed;
        BulkAnswer how;
        QStringList expected;  // the rows' SKUs afterwards; all "" when nothing changes
    };
    const QStringList untouched{"", "", ""};
    // A lone row gets the prefix without a number, so "x" becomes X. With two rows the count
    // covers the selected ones in list order: l-c and l-a are picked, yet l-a gets TEE-1 and l-c
    // TEE-2, and the unselected l-b takes no number. A prefix of blanks changes nothing, even when
    // applied.
    for (const auto &c : {
             Case{"a lone row takes the prefix", {"l-b"}, "x", BulkAnswer::apply, {"", "X", ""}},
             Case{"two rows are numbered", {"l-c", "l-a"}, "tee", BulkAnswer::apply, {"TEE-1", "", "TEE-2"}},
             Case{"a blank prefix", {"l-a", "l-b"}, "   ", BulkAnswer::apply, untouched},
             Case{"cancelled", {"l-a"}, "abc", BulkAnswer::cancel, untouched},
             Case{"dismissed", {"l-a"}, "abc", BulkAnswer::dismiss, untouched},
         }) {
        // Emptied in each round, since the check below reads an empty list as proof that the host
        // was not told of a change.
        changes.clear();
        open(inputsFor({vsRow("l-a", std::nullopt, 1.0, {{"size", "S"}}), vsRow("l-b", std::nullopt, 1.0, {{"size", "M"}}),
                        vsRow("l-c", std::nullopt, 1.0, {{"size", "L"}})},
                       false));
        select(c.selection);
        setSkus(QString::fromLatin1(c.typed), c.how);
        EXPECT_EQ(skus(), c.expected) << c.what;
        // The host must hear of a change exactly when the SKUs differ from the untouched list, so
        // a cancelled dialog may not notify it either.
        EXPECT_EQ(changes.empty(), c.expected == untouched) << c.what;
        EXPECT_TRUE(allMessages().isEmpty()) << c.what << ": no message in local mode";
        EXPECT_EQ(section->selection(), c.selection) << c.what;
    }
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(VariantBulkHarness, OnePriceForTheSelectedRowsInDollarsOrRiel) {
    struct Case {
        const char *what;
        pos::SupportedCurrency input;
        const char *typed;
        BulkAnswer how;
        // An optional keeps "no change" apart from a price of zero, which is a valid input with
        // its own case below.
        std::optional<double> price;  // none: nothing changes
        const char *shown;            // the selected rows' price field afterwards
        QString message = {};         // set: the dialog stays open with it under the field
    };
    // Prices are held in dollars and shown in the input currency. At 4100 riel to the dollar, the
    // starting 4.0 shows as 16400, and a typed 8200 is stored as 2.0. Riel takes whole numbers, so
    // 8200.5 is refused and the row keeps 16400.
    for (const auto &c : {
             Case{"dollars", vsUsd, "12.5", BulkAnswer::apply, 12.5, "12.50"},
             Case{"zero is a price", vsUsd, "0", BulkAnswer::enter, 0.0, "0.00"},
             Case{"a negative price", vsUsd, "-5", BulkAnswer::apply, std::nullopt, "4.00", "Enter 0 or more"},
             Case{"not a number", vsUsd, "abc", BulkAnswer::enter, std::nullopt, "4.00", "Enter a number, like 1,250.50"},
             Case{"riel with a decimal", vsRiel, "8200.5", BulkAnswer::apply, std::nullopt, "16400", "Enter a whole number"},
             Case{"cancelled", vsUsd, "7", BulkAnswer::cancel, std::nullopt, "4.00"},
             Case{"riel at 4100", vsRiel, "8200", BulkAnswer::apply, 2.0, "8200"},
         }) {
        // Set before open(), so the section is built with the currency of this round.
        useInput(c.input);
        changes.clear();
        open(inputsFor({vsRow("l-a", std::nullopt, 4.0, {{"size", "S"}}), vsRow("l-b", std::nullopt, 4.0, {{"size", "M"}}),
                        vsRow("l-c", std::nullopt, 4.0, {{"size", "L"}})},
                       false));
        // Remembered before the change, so the row left out can be compared with its own text in
        // either currency.
        const QString unselectedText = priceEdit(1)->text();
        select({"l-c", "l-a"});
        ModalSheet *sheet = openDialog("variantsBulkPrice", "VariantBulkPriceDialog");
        ASSERT_TRUE(sheet) << c.what;
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(), "Set the price of 2 variants") << c.what;
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("cFieldLabel"))->text(), "New price") << c.what;
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("cFieldPrefixText"))->text(),
                  c.input == vsRiel ? "៛ " : "$ ")
            << c.what;
        // Closes the first dialog without an answer, as it was opened just to read its labels.
        // setPrice() below then opens a fresh one, with an empty field.
        sheet->closeWith();
        QCoreApplication::processEvents();
        setPrice(QString::fromLatin1(c.typed), c.how);
        // A price it cannot take stays as typed with its message; only Cancel closes it then.
        if (!c.message.isEmpty()) {
            // A refused price leaves the sheet open, so this finds the dialog that was just
            // answered and not a new one. It has to be cancelled here, or the check that no dialog
            // is open would fail.
            ModalSheet *kept = testing_support::waitForSheetNamed(host, QStringLiteral("VariantBulkPriceDialog"));
            ASSERT_TRUE(kept) << c.what;
            auto *field = kept->findChild<CField *>(QStringLiteral("variantBulkInput"));
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << c.what;
            EXPECT_EQ(field->validationText(), c.message) << c.what;
            kept->findChild<QPushButton *>(QStringLiteral("variant_bulk_cancel"))->click();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(dialogOpen("VariantBulkPriceDialog")) << c.what;

        // Rows 0 and 2 are l-a and l-c, the selected ones. Both the stored price and the text in
        // the row's field are checked, since the field has to be refreshed along with the value.
        for (int i : {0, 2}) {
            EXPECT_DOUBLE_EQ(section->rows()[i].price, c.price.value_or(4.0)) << c.what;
            EXPECT_EQ(priceEdit(i)->text(), QString::fromUtf8(c.shown)) << c.what;
        }
        EXPECT_DOUBLE_EQ(section->rows()[1].price, 4.0) << c.what;
        EXPECT_EQ(priceEdit(1)->text(), unselectedText) << c.what;
        // Two rows change but the host hears once: the bulk change is passed on as a single list.
        EXPECT_EQ(changes.size(), c.price ? 1u : 0u) << c.what;
        EXPECT_TRUE(allMessages().isEmpty()) << c.what << ": no message in local mode or for a refused input";
    }

    // Nothing selected: the seller is told, and no dialog opens.
    section->findChild<QPushButton *>(QStringLiteral("variantsClearSelection"))->click();
    // The button stays clickable with an empty selection in local mode; the click is answered with
    // an info message in place of the dialog.
    barButton("variantsBulkPrice")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages(AppMessageType::info), QStringList{"Select at least one variant first"});
    EXPECT_FALSE(dialogOpen("VariantBulkPriceDialog"));

    // The last round left the input in riel, so dollars are set again before the picture is taken.
    useInput(vsUsd);
    clearMessages();
    open(inputsFor(teeRows(), true));
    select({"vs-v1", "vs-v2"});
    // The host gets the size that the file name of the screenshot states.
    host->resize(1440, 900);
    ModalSheet *sheet = openDialog("variantsBulkPrice", "VariantBulkPriceDialog");
    ASSERT_TRUE(sheet);
    QTest::keyClicks(dialogInput(sheet), QStringLiteral("9.90"));
    testing_support::saveScreenshot(host, QStringLiteral("variant_bulk_price_dialog_1440x900.png"));
}

TEST_F(VariantBulkHarness, ApiPricesAreSavedRowByRowAndEachRowIsBusyMeanwhile) {
    open(inputsFor(teeRows(), true));
    // The row l-new has no server id. It stands between two saved rows, so the test also shows
    // that leaving it out does not stop the row after it.
    select({"vs-v2", "l-new", "vs-v1"});
    // Holding the answer for vs-v2, the first row picked, freezes the save halfway. The checks
    // below can then look at the section in the middle of its work.
    standin.holdAnswers(QStringLiteral("variants/vs-v2"));
    setPrice(QStringLiteral("6"));
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    // Selection order; one request at a time.
    EXPECT_EQ(variantCalls(QStringLiteral("PATCH")).size(), 1);
    // The row whose save is under way cannot be edited until its answer arrives.
    EXPECT_FALSE(cardOf(QStringLiteral("vs-v2"))->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled());
    // The section waits for the save: no second bulk action can overlap it.
    EXPECT_TRUE(section->isBusy());
    for (const char *button : {"variantsBulkPrice", "variantsBulkSku", "variantsBulkDelete"})
        EXPECT_FALSE(barButton(button)->isEnabled()) << button;
    // A disabled Qt button ignores click(), so no dialog may appear.
    barButton("variantsBulkPrice")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogOpen("VariantBulkPriceDialog"));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::success).isEmpty(); }));
    EXPECT_EQ(messages(AppMessageType::success), QStringList{"Prices updated"});
    EXPECT_TRUE(messages(AppMessageType::error).isEmpty());

    const auto patches = variantCalls(QStringLiteral("PATCH"));
    ASSERT_EQ(patches.size(), 2) << "the row the server lacks an id for is not sent";
    EXPECT_TRUE(patches[0].path.endsWith(QStringLiteral("variants/vs-v2")));
    // Prices go out in the order of the clicks, so vs-v2 comes before vs-v1. SKUs differ in this:
    // they are sent in list order.
    EXPECT_TRUE(patches[1].path.endsWith(QStringLiteral("variants/vs-v1")));
    EXPECT_EQ(json::parse(patches[1].body), Json({{"price", "6.00"}}));
    EXPECT_EQ(storedVariants()[0].value("price", 0.0), 6.0);
    EXPECT_EQ(storedVariants()[1].value("price", 0.0), 6.0);
    EXPECT_TRUE(cardOf(QStringLiteral("vs-v2"))->findChild<QPushButton *>(QStringLiteral("variantEdit"))->isEnabled());
    EXPECT_FALSE(section->isBusy());
    // The bar must come back once the last answer is in, or no further bulk action could be
    // started.
    EXPECT_TRUE(barButton("variantsBulkPrice")->isEnabled());
}

TEST_F(VariantBulkHarness, UpdatesTheServerRefusesNameTheirRowsAndShowNoSuccess) {
    // Runs the same selection as a price change and then as a SKU change, because the two send
    // their rows in a different order and so name the refused ones differently.
    for (const bool prices : {true, false}) {
        QList<VariantEditModel> rows = teeRows();
        rows.append(vsRow("vs-gone", QStringLiteral("vs-gone"), 1.0, {{"size", "XL"}}));  // not on the server
        rows.append(vsRow("vs-lost", QStringLiteral("vs-lost"), 1.0, {{"size", "XXL"}}));
        open(inputsFor(rows, true));
        select({"vs-lost", "vs-v1", "vs-gone"});
        if (prices) setPrice(QStringLiteral("5"));
        else setSkus(QStringLiteral("tee"));
        ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::error).isEmpty(); })) << prices;
        // Gives a second error message time to show up, so that the count of one below means
        // something.
        QTest::qWait(20);
        const QStringList errors = messages(AppMessageType::error);
        ASSERT_EQ(errors.size(), 1) << prices;
        // Named in the order they were sent, with the first refusal's text.
        const QString first = refusalText(prices ? QStringLiteral("vs-lost") : QStringLiteral("vs-gone"));
        ASSERT_FALSE(first.isEmpty());
        // Prices follow the clicks, vs-lost before vs-gone, which gives XXL and then XL. SKUs
        // follow the list, where vs-gone comes first, which gives XL and then XXL. The two
        // refusals share one message, and it ends with the text of the first.
        EXPECT_EQ(errors[0], (prices ? QStringLiteral("These prices were not saved: size: XXL, size: XL. ")
                                     : QStringLiteral("These SKUs were not saved: size: XL, size: XXL. ")) +
                                 first);
        EXPECT_TRUE(messages(AppMessageType::success).isEmpty()) << prices;
        // The rows keep what the seller set, and the one the server has is saved.
        if (prices) {
            // Row 3 is vs-gone: its refused price is not rolled back to 1.0.
            EXPECT_DOUBLE_EQ(section->rows()[3].price, 5.0);
            EXPECT_EQ(storedVariants()[0].value("price", 0.0), 5.0);
        } else {
            // The three selected rows stand at positions 0, 3 and 4 and are numbered 1 to 3 in
            // that order. The numbers do not close up when a row is refused.
            EXPECT_EQ(skus(), (QStringList{"TEE-1", "", "", "TEE-2", "TEE-3"}));
            EXPECT_EQ(storedVariants()[0].value("sku", ""), "TEE-1");
            EXPECT_FALSE(section->isBusy());
        }
        clearMessages();
    }
}

TEST_F(VariantBulkHarness, DeletingRemovesUnsavedRowsAtOnceAndSavedOnesAfterTheirDelete) {
    QList<VariantEditModel> rows{vsRow("vs-v1", QStringLiteral("vs-v1"), 2.5, {{"size", "S"}}),
                                 vsRow("l-a", std::nullopt, 1.0, {{"size", "XS"}}),
                                 vsRow("vs-v2", QStringLiteral("vs-v2"), 3.0, {{"size", "M"}}),
                                 vsRow("l-b", std::nullopt, 1.0, {{"size", "XL"}})};
    open(inputsFor(rows, true));
    // Saved and unsaved rows are mixed in the selection, so the test can tell the two groups
    // apart: l-a and l-b go first, then vs-v2 and vs-v1 in the order of the clicks.
    select({"l-b", "vs-v2", "l-a", "vs-v1"});

    // The dialog asks first; cancelling keeps everything.
    ModalSheet *sheet = openDialog("variantsBulkDelete", "VariantBulkDeleteDialog");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("title"))->text(), "Delete variants?");
    // The two saved rows hold 3 units each: the question names what goes with them.
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("message"))->text(),
              "4 selected variants will be deleted. Their 6 units in stock are written off as a stock movement.");
    EXPECT_EQ(sheet->findChild<QPushButton *>(QStringLiteral("variant_bulk_delete_confirm"))->text(), "Delete all");
    sheet->findChild<QPushButton *>(QStringLiteral("variant_bulk_delete_cancel"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(section->rows().size(), 4);
    // Neither the question nor Cancel may tell the host of a change.
    EXPECT_TRUE(changes.empty());

    // With the answer for vs-v2 held, the unsaved rows are already gone while no saved row has
    // left the list yet.
    standin.holdAnswers(QStringLiteral("variants/vs-v2"));
    confirmBulkDelete(true);
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    // The unsaved rows went at once and the host heard; the saved ones wait for the server, in
    // the order they were picked, one at a time.
    ASSERT_EQ(changes.size(), 1u);
    // Both unsaved rows leave in a single notification, whose list holds the two saved rows.
    EXPECT_EQ(changes[0].size(), 2);
    EXPECT_EQ(rowIds(), (QStringList{"vs-v1", "vs-v2"}));
    // The removed rows drop out of the selection and the rest keep the order of their clicks.
    EXPECT_EQ(section->selection(), (QStringList{"vs-v2", "vs-v1"}));
    EXPECT_EQ(variantCalls(QStringLiteral("DELETE")).size(), 1);
    EXPECT_TRUE(section->isBusy());
    EXPECT_FALSE(barButton("variantsBulkPrice")->isEnabled());
    // Adding a row is blocked as well, not just the buttons of the selection bar.
    EXPECT_FALSE(section->findChild<QPushButton *>(QStringLiteral("variantsAdd"))->isEnabled());

    standin.releaseHeldAnswers();
    // Waits for both conditions, so the checks run after the last row has left and the section has
    // finished its work.
    ASSERT_TRUE(waitUntil([this] { return section->rows().isEmpty() && !section->isBusy(); }));
    const auto deletes = variantCalls(QStringLiteral("DELETE"));
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_TRUE(deletes[0].path.endsWith(QStringLiteral("variants/vs-v2")));
    EXPECT_TRUE(deletes[1].path.endsWith(QStringLiteral("variants/vs-v1")));
    EXPECT_EQ(storedVariants().size(), 0u);
    // The host's last news is an empty list of rows, which is not the same as no news.
    EXPECT_TRUE(changes.back().isEmpty());
    EXPECT_TRUE(section->selection().isEmpty());
    EXPECT_TRUE(allMessages().isEmpty());
}

TEST_F(VariantBulkHarness, AFailedServerDeletionKeepsItsRowSelectedAndTheOthersGoOn) {
    QList<VariantEditModel> rows = teeRows();
    rows.insert(1, vsRow("vs-gone", QStringLiteral("vs-gone"), 1.0, {{"size", "XL"}}));  // not on the server
    open(inputsFor(rows, true));
    // The row that fails is picked first, so the deletions of vs-v1 and vs-v2 can succeed only if
    // the section carries on after the refusal.
    select({"vs-gone", "vs-v1", "l-new", "vs-v2"});
    confirmBulkDelete(true);
    ASSERT_TRUE(waitUntil([this] { return !section->isBusy() && section->rows().size() == 1; }));
    EXPECT_EQ(rowIds(), QStringList{"vs-gone"});
    EXPECT_EQ(section->selection(), QStringList{"vs-gone"});
    // Four rows were selected but three requests are sent, as l-new has no server id and is
    // removed locally.
    EXPECT_EQ(variantCalls(QStringLiteral("DELETE")).size(), 3);
    EXPECT_EQ(storedVariants().size(), 0u);
    const QStringList errors = messages(AppMessageType::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("A variant could not be deleted: "))) << errors[0].toStdString();
    // The seller reads the message alone, without the prefix of an exception's text.
    EXPECT_FALSE(errors[0].contains(QStringLiteral("Exception: ")));
    // The host is left with one row, the refused vs-gone, in line with what the section shows.
    EXPECT_EQ(changes.back().size(), 1);
}

TEST_F(VariantBulkHarness, ARowDeletedWhileABulkSaveWaitsIsSkipped) {
    for (const bool prices : {true, false}) {
        changes.clear();
        open(inputsFor(teeRows(), true));
        // The second round counts its own PATCH requests, so those of the first have to be
        // dropped.
        standin.clearRequests();
        select({"vs-v1", "vs-v2"});
        // The first save hangs, which keeps vs-v2 waiting its turn and leaves time to delete it.
        standin.holdAnswers(QStringLiteral("variants/vs-v1"));
        if (prices) setPrice(QStringLiteral("8"));
        else setSkus(QStringLiteral("p"));
        ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; })) << prices;
        deleteRow(1, true);  // vs-v2 goes on its own while the first save waits
        ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 2; })) << prices;
        standin.releaseHeldAnswers();
        ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::success).isEmpty(); })) << prices;
        // One PATCH, the one for vs-v1: the section looks again whether a row is still there
        // before it sends the next save.
        EXPECT_EQ(variantCalls(QStringLiteral("PATCH")).size(), 1) << prices;
        EXPECT_EQ(rowIds(), (QStringList{"vs-v1", "l-new"})) << prices;
        // The SKU is P-1 and not P, because two rows were selected when the prefix was applied.
        // The later deletion does not renumber the row that stays.
        if (prices) EXPECT_DOUBLE_EQ(section->rows()[0].price, 8.0);
        else EXPECT_EQ(section->rows()[0].sku, "P-1");
        // A skipped row counts neither as a refusal nor as a reason to withhold the success
        // message.
        EXPECT_TRUE(messages(AppMessageType::error).isEmpty()) << prices;
        clearMessages();
        // Put vs-v2 back for the next round.
        standin.server().backend().documents().update(
            QStringLiteral("pos_products"), QStringLiteral("vs-tee"),
            {{"variants", Json::array({storedVariants()[0], {{"_id", "vs-v2"}, {"price", 3.0}, {"options", {{"size", "M"}}}}})}});
    }
}

TEST_F(VariantBulkHarness, ASectionGoneWhileABulkRequestIsHeldTouchesNothing) {
    enum class Op { price, sku, remove };
    for (const Op op : {Op::price, Op::sku, Op::remove}) {
        open(inputsFor(teeRows(), true));
        select({"vs-v2", "l-new"});
        standin.holdAnswers(QStringLiteral("variants/vs-v2"));
        switch (op) {
        case Op::price: setPrice(QStringLiteral("7")); break;
        case Op::sku: setSkus(QStringLiteral("gone")); break;
        case Op::remove: confirmBulkDelete(true); break;
        }
        ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; })) << int(op);
        // Applying the action has already told the host of a change. Clearing here, with the
        // answer still held, leaves just what might arrive after the section is deleted.
        changes.clear();
        delete section;
        standin.releaseHeldAnswers();
        // Gives the released answer time to come in, so that code running after it would have its
        // chance to touch the deleted section.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        EXPECT_TRUE(changes.empty()) << int(op);
        EXPECT_TRUE(allMessages().isEmpty()) << int(op);
    }
    EXPECT_EQ(storedVariants().size(), 1u) << "the deletion still reached the server";

    // A dialog still open when the section goes answers nothing.
    open(inputsFor(teeRows(), true));
    select({"vs-v1"});
    ModalSheet *sheet = openDialog("variantsBulkPrice", "VariantBulkPriceDialog");
    ASSERT_TRUE(sheet);
    // The price is typed but not applied, so closing the dialog along with the section must not
    // count as an answer.
    QTest::keyClicks(dialogInput(sheet), QStringLiteral("4"));
    standin.clearRequests();
    changes.clear();
    delete section;
    QTest::qWait(20);
    EXPECT_FALSE(dialogOpen("VariantBulkPriceDialog"));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(standin.requests().isEmpty());
}

} // namespace variant_bulk_testing
