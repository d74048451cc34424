// The variant manager's sheets as the seller uses them: generating rows from attribute axes,
// adding one variant, editing one, over the stand-in and in both hosts.

#include "variant_section_fixture.h"

#include "core/platform/plugin_registry.h"
#include "core/widgets/modal_sheet.h"
#include "feature/product/presentation/create/pricing_card.h"
#include "feature/product/presentation/edit/edit_inventory_step.h"
#include "feature/product/presentation/widgets/edit_variant_sheet.h"
#include "feature/product/presentation/widgets/variant_axis_sheet.h"
#include "feature/product/product_create_fixture.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "shared/media_picker.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace product;
using testing_support::waitUntil;

namespace variant_generation_section_testing {

using variant_section_testing::vsRiel;
using variant_section_testing::vsRow;
using variant_section_testing::vsUsd;

// Types as a user would, through key events, so the field's own handlers run. The old text is
// selected and removed first, so the result is exactly the new text rather than an addition to a
// prefilled value.
void vgType(CField *field, const QString &text) {
    QLineEdit *edit = field->lineEdit();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The open sheet of this kind that is not on its way out.
template <typename Sheet>
Sheet *vgOpenSheet(QWidget *host) {
    // Polls until a sheet of this type is open and ready, and gives null when the wait runs out.
    // Callers check for null before they type anything.
    Sheet *found = nullptr;
    const bool opened = waitUntil([&] {
        // Runs pending deleteLater() deletions first, so a sheet closed earlier is no longer among
        // the host's children when they are searched.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cleared on each poll, because the sheet found last time may have been deleted since.
        found = nullptr;
        for (Sheet *sheet : host->findChildren<Sheet *>())
            if (ModalSheet *modal = ModalSheet::of(sheet); modal && !modal->isClosing()) found = sheet;
        // Callers type prices straight away, so a sheet counts as open only when its currency has
        // loaded.
        return found && found->currency().isLoaded();
    });
    if (!opened) return nullptr;
    // Ends the opening animation at once, so that callers work with the sheet at rest.
    ModalSheet::of(found)->finishAnimationForTesting();
    return found;
}

// The axis sheet has no `currency()`; it shows its currency through `inputCurrency()`.
VariantAxisSheet *vgOpenAxisSheet(QWidget *host) {
    // Same polling as vgOpenSheet(), with the same null on timeout. It is written out separately
    // because the template calls currency() on the sheet.
    VariantAxisSheet *found = nullptr;
    const bool opened = waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        found = nullptr;
        for (auto *sheet : host->findChildren<VariantAxisSheet *>())
            if (ModalSheet *modal = ModalSheet::of(sheet); modal && !modal->isClosing()) found = sheet;
        return found && found->inputCurrency()->isLoaded();
    });
    if (!opened) return nullptr;
    ModalSheet::of(found)->finishAnimationForTesting();
    return found;
}

// One axis as it is typed into the sheet: a name, and all its values in one comma-separated text.
// {"Size", "S, M"} means one axis with two values.
struct VgAxis {
    const char *name;
    const char *values;
};

// Opens the axis sheet from the section's generate button and fills it in.
VariantAxisSheet *vgFillAxisSheet(QWidget *host, VariantManagementSection *section, std::initializer_list<VgAxis> axes,
                                  const QString &price, const QString &stock) {
    // Gives null if the sheet never gets ready. Otherwise the sheet is returned still open and not
    // submitted, so the caller chooses between generating and cancelling.
    section->findChild<QPushButton *>(QStringLiteral("variantsGenerate"))->click();
    VariantAxisSheet *sheet = vgOpenAxisSheet(host);
    if (!sheet) return nullptr;
    for (const VgAxis &axis : axes) {
        // The axis is added without a name, and axisCount() - 1 then points at it. The axes
        // therefore stand in the order of the list, which also decides the order of the
        // combinations.
        sheet->addAxis(QString());
        vgType(sheet->nameField(sheet->axisCount() - 1), QString::fromUtf8(axis.name));
        vgType(sheet->valuesField(sheet->axisCount() - 1), QString::fromUtf8(axis.values));
    }
    vgType(sheet->priceField(), price);
    vgType(sheet->stockField(), stock);
    return sheet;
}

// Fills the axis sheet and presses generate, without waiting for the result: each test waits for
// the row count or busy state it expects. The return type has to be void for ASSERT_TRUE to
// compile here.
void vgGenerate(QWidget *host, VariantManagementSection *section, std::initializer_list<VgAxis> axes,
                const QString &price = QStringLiteral("12.5"), const QString &stock = QStringLiteral("3")) {
    VariantAxisSheet *sheet = vgFillAxisSheet(host, section, axes, price, stock);
    ASSERT_TRUE(sheet);
    sheet->generateButton()->click();
}

QLineEdit *vgField(EditVariantSheet *sheet, const char *name) {
    return sheet->findChild<CField *>(QString::fromLatin1(name))->lineEdit();
}
void vgTypeIn(EditVariantSheet *sheet, const char *name, const QString &text) {
    vgType(sheet->findChild<CField *>(QString::fromLatin1(name)), text);
}
// Adds one attribute pair and fills it. The fields of all pairs share the same two object names,
// so last() is what picks the pair just added; searching by name alone would give the first one.
void vgAttribute(EditVariantSheet *sheet, const QString &key, const QString &value) {
    sheet->addCustom();
    vgType(sheet->findChildren<CField *>(QStringLiteral("edit_variant_attribute_key")).last(), key);
    vgType(sheet->findChildren<CField *>(QStringLiteral("edit_variant_attribute_value")).last(), value);
}
// Closed sheets go on a later turn of the loop.
template <typename Sheet>
bool vgSheetGone(QWidget *host) {
    // Waits until the sheet is destroyed, not merely closing, and gives false on timeout. Tests
    // use it where a submit or cancel changes no row they could wait for.
    return waitUntil([host] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return host->findChild<Sheet *>() == nullptr;
    });
}
void vgSubmit(EditVariantSheet *sheet) {
    sheet->findChild<QPushButton *>(QStringLiteral("edit_variant_submit"))->click();
}

// The one photo a pick gives: a real file on disk.
class VgOnePhotoPicker final : public MediaPicker {
public:
    explicit VgOnePhotoPicker(QString path) : path_(std::move(path)) {}
    // Source and size limit are ignored: each pick answers with the same path. The multi-image and
    // video picks give nothing.
    QCoro::Task<std::optional<PickedFile>> pickImage(PickerSource, int) override { co_return PickedFile::fromPath(path_); }
    QCoro::Task<QList<PickedFile>> pickMultiImage(int, int) override { co_return {}; }
    QCoro::Task<std::optional<PickedFile>> pickVideo(PickerSource) override { co_return std::nullopt; }

private:
    QString path_;
};

// Adds to the section fixture what these tests share: the recorded creations, the attributes of a
// row list, the expected combinations, and the two ways to the edit sheet, from a row's card and
// from the add button.
struct VariantGenerationHarness : variant_section_testing::VariantSectionHarness {
    QList<standin::RecordedRequest> posts() const { return variantCalls(QStringLiteral("POST")); }

    static Json bodyOf(const standin::RecordedRequest &request) { return json::parse(request.body); }

    // A row without attributes gives a JSON null instead of being skipped, so positions in the
    // result match positions in the rows.
    static QList<Json> attributesOf(const QList<VariantEditModel> &rows) {
        QList<Json> out;
        for (const auto &row : rows) out << (row.attributes ? row.attributes->get() : Json());
        return out;
    }

    // Opens the row's edit sheet from its card.
    EditVariantSheet *editRow(int index) {
        card(index)->findChild<QPushButton *>(QStringLiteral("variantEdit"))->click();
        return vgOpenSheet<EditVariantSheet>(host);
    }
    // Adding uses the same sheet type as editing; the sheet tells the two apart through
    // isEditMode().
    EditVariantSheet *addSheet() {
        section->findChild<QPushButton *>(QStringLiteral("variantsAdd"))->click();
        return vgOpenSheet<EditVariantSheet>(host);
    }

    // The first axis changes slowest: S/Red, S/Blue, M/Red, M/Blue. Tests pick from this list by
    // index, so the order matters as much as the content.
    static QList<Json> fourCombinations() {
        return {Json{{"Size", "S"}, {"Color", "Red"}}, Json{{"Size", "S"}, {"Color", "Blue"}},
                Json{{"Size", "M"}, {"Color", "Red"}}, Json{{"Size", "M"}, {"Color", "Blue"}}};
    }
};

// Runs the same generation twice over a product the server knows. The first run sends one POST per
// combination; the second finds all four among the rows and must stay silent.
TEST_F(VariantGenerationHarness, GeneratingOnTheServerCreatesEachNewCombinationInOrderOnce) {
    useInput(vsUsd);
    open(inputsFor({}, true));
    vgGenerate(host, section, {{"Size", "S, M"}, {"Color", "Red, Blue"}});
    // Four rows alone are not enough to wait for: the section must also have left its busy state
    // before the counts are final.
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 4 && !section->isBusy(); }));

    const auto sent = posts();
    ASSERT_EQ(sent.size(), 4);
    const QList<Json> expected = fourCombinations();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(sent[i].path.endsWith(QStringLiteral("products/vs-tee/variants"))) << i;
        // Price and stock travel as text, and the price is brought to two decimals: a typed 12.5
        // is sent as "12.50", while the stock stays "3".
        EXPECT_EQ(bodyOf(sent[i]), Json({{"price", "12.50"}, {"stock", "3"}, {"attributes", expected[i]}})) << i;
    }
    // Each answer became a row as it came, keyed by the server's id.
    EXPECT_EQ(attributesOf(section->rows()), expected);
    ASSERT_EQ(changes.size(), 4u);
    // The host gets the whole list after each created row, so the four hand-overs hold 1, 2, 3 and
    // 4 rows.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(changes[i].size(), qsizetype(i + 1));
    const Json stored = storedVariants();
    ASSERT_EQ(stored.size(), 6u);  // the two seeded ones and these four
    for (int i = 0; i < 4; ++i) {
        const VariantEditModel &row = section->rows()[i];
        // The product already had two variants, so the first created one is at stored index 2 and
        // row i belongs to stored entry 2 + i.
        EXPECT_EQ(row.id.value_or(QString()), json::qstr(stored[2 + i]["_id"].get<std::string>())) << i;
        // With a server id present, the local key is that same id, so the row can be found by
        // either.
        EXPECT_EQ(row.localId, row.id.value_or(QString())) << i;
        EXPECT_DOUBLE_EQ(row.price, 12.5) << i;
        EXPECT_DOUBLE_EQ(row.stock, 3.0) << i;
        EXPECT_TRUE(row.sku && !row.sku->isEmpty()) << "the server's SKU";
    }
    EXPECT_EQ(section->findChildren<QWidget *>(QStringLiteral("variantRow")).size(), 4);

    // Again: nothing is new, so nothing is sent, shown or handed on.
    vgGenerate(host, section, {{"Size", "S, M"}, {"Color", "Red, Blue"}});
    // No row or request will come to wait for. The sheet's end shows that the submit was handled,
    // and the short wait after it gives a stray request time to show up.
    ASSERT_TRUE(vgSheetGone<VariantAxisSheet>(host));
    QTest::qWait(50);
    EXPECT_EQ(posts().size(), 4);
    EXPECT_EQ(section->rows().size(), 4);
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_TRUE(messages(AppMessageType::error).isEmpty());
    EXPECT_TRUE(messages(AppMessageType::info).isEmpty());
    EXPECT_TRUE(messages(AppMessageType::success).isEmpty());
}

// Without a product on the server the missing combinations are added in one step. The three
// starting rows test the matching: names ignore case, blanks around values are ignored, values
// keep their case, and the number of attributes must agree.
TEST_F(VariantGenerationHarness, GeneratingLocallyAppendsTheMissingRowsInOneChangeWithTheirOwnKeys) {
    useInput(vsUsd);
    // As the server keeps it: lower-case names, a value with blanks around it.
    const VariantEditModel kept = vsRow("l-old", std::nullopt, 4.0, {{"size", " S "}, {"color", "Red"}});
    // Same names in another case and a third attribute: not the two-axis combination S/Blue.
    const VariantEditModel wider = vsRow("l-wide", std::nullopt, 4.0, {{"Size", "S"}, {"Color", "Blue"}, {"Material", "Silk"}});
    // A value in another case is another value.
    const VariantEditModel lower = vsRow("l-low", std::nullopt, 4.0, {{"Size", "m"}, {"Color", "Red"}});
    open(inputsFor({kept, wider, lower}, false));
    vgGenerate(host, section, {{"Size", "S, M"}, {"Color", "Red, Blue"}});
    // Of the four combinations only S/Red is already there, as " S " and "Red". The other three
    // join the three starting rows, which makes six.
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 6; }));

    ASSERT_EQ(changes.size(), 1u) << "one step, one hand-over";
    EXPECT_EQ(changes[0], section->rows());
    const QList<Json> all = fourCombinations();
    // The starting rows stay in front, so the new ones begin at index 3, in combination order:
    // S/Blue, M/Red, M/Blue.
    EXPECT_EQ(attributesOf(section->rows().mid(3)), (QList<Json>{all[1], all[2], all[3]}));
    // A set drops repeated keys, so it reaches six only if no two rows share one.
    QSet<QString> keys;
    for (const auto &row : section->rows()) keys.insert(row.localId);
    EXPECT_EQ(keys.size(), 6) << "every row keeps a key of its own";
    for (const auto &row : section->rows().mid(3)) {
        EXPECT_FALSE(row.localId.isEmpty());
        // A local row has neither id nor SKU; in the server run above both came with the answer.
        EXPECT_FALSE(row.id.has_value());
        EXPECT_DOUBLE_EQ(row.price, 12.5);
        EXPECT_DOUBLE_EQ(row.stock, 3.0);
        EXPECT_EQ(row.imageIds, QStringList());
        EXPECT_FALSE(row.sku.has_value());
    }
    EXPECT_TRUE(standin.requests().isEmpty()) << "nothing goes to the server without a product";
    // Index 3 is the first generated row. Its card shows the price with two decimals although 12.5
    // was typed.
    EXPECT_EQ(priceEdit(3)->text(), "12.50");
}

// Lets only the second of four creations fail, by removing the product while that request is
// handled. Creations run one after another, so holding an answer stops the run at a known point.
TEST_F(VariantGenerationHarness, AFailedCreationIsShownOnceAndTheOthersAreStillMade) {
    useInput(vsUsd);
    open(inputsFor({}, true));
    auto &documents = standin.server().backend().documents();
    standin.holdAnswers(QStringLiteral("/variants"));
    vgGenerate(host, section, {{"Size", "S, M"}, {"Color", "Red, Blue"}});
    // The first request has been handled and only its answer is held. Removing the product from
    // here on no longer affects that creation, which is why S/Red still becomes a row.
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    // While a run is going, both generating and adding are blocked, so no second run can start
    // over the same rows.
    EXPECT_TRUE(section->isBusy());
    EXPECT_FALSE(section->findChild<QPushButton *>(QStringLiteral("variantsGenerate"))->isEnabled());
    EXPECT_FALSE(section->findChild<QPushButton *>(QStringLiteral("variantsAdd"))->isEnabled());

    // The product goes away for the second creation only.
    const Json product = *documents.get(QStringLiteral("pos_products"), QStringLiteral("vs-tee"));
    documents.remove(QStringLiteral("pos_products"), QStringLiteral("vs-tee"));
    standin.releaseHeldAnswers();
    // Holding is set up again before the next wait, so the second answer is caught too. Without it
    // the run could go on to the third creation while the product is still missing.
    standin.holdAnswers(QStringLiteral("/variants"));
    // Two requests with one answer held means the second was handled without the product. Its
    // failure is settled, so the product can return before the third request is sent.
    ASSERT_TRUE(waitUntil([this] { return posts().size() == 2 && standin.heldAnswerCount() == 1; }));
    documents.insertWithId(QStringLiteral("pos_products"), product);
    standin.releaseHeldAnswers();

    ASSERT_TRUE(waitUntil([this] { return posts().size() == 4 && !section->isBusy(); }));
    const QStringList errors = messages(AppMessageType::error);
    // One message for one failed combination. The run goes on after it, and the message carries no
    // "Exception: " prefix.
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Could not create the variant: "))) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains(QStringLiteral("Exception: ")));
    const QList<Json> all = fourCombinations();
    // S/Blue, at index 1, is missing and the rest keep their order. The failed creation hands
    // nothing to the host, so there are three changes for four requests.
    EXPECT_EQ(attributesOf(section->rows()), (QList<Json>{all[0], all[2], all[3]}));
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_TRUE(section->findChild<QPushButton *>(QStringLiteral("variantsGenerate"))->isEnabled());
}

// Deletes the section while its run waits for an answer. The answer that comes later must not
// reach the deleted widget, add a row or start the next creation.
TEST_F(VariantGenerationHarness, ASectionGoneWhileACreationIsHeldTouchesNothing) {
    useInput(vsUsd);
    open(inputsFor({}, true));
    standin.holdAnswers(QStringLiteral("/variants"));
    vgGenerate(host, section, {{"Size", "S, M"}});
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    delete section;
    // The count of one shows that the run really was still waiting when the section went.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Gives a run that wrongly carried on enough time to send the request for M, which the next
    // check would count.
    QTest::qWait(100);
    EXPECT_EQ(posts().size(), 1) << "the run stops with the section";
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(messages(AppMessageType::error).isEmpty());
}

TEST_F(VariantGenerationHarness, AnAddedVariantIsCreatedAndKeepsWhatTheAnswerLeavesOut) {
    useInput(vsUsd);
    // A server that answers only the new id and price.
    standin.server().router().add(QStringLiteral("POST"), QStringLiteral("products/vs-lean/variants"),
                                  standin::Access::of(standin::Caller::session), [](const standin::Request &) {
                                      // Stock, attributes, SKU and barcode are left out on
                                      // purpose, so the checks below can tell which of them the
                                      // row takes from the sheet.
                                      return standin::envelope({{"_id", "lean-1"}, {"price", 7.5}}, {}, 201);
                                  });
    VariantManagementInputs inputs = inputsFor(teeRows(), true);
    inputs.productId = QStringLiteral("vs-lean");
    open(std::move(inputs));

    EditVariantSheet *sheet = addSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->isEditMode());
    vgAttribute(sheet, QStringLiteral("Size"), QStringLiteral("XL"));
    vgTypeIn(sheet, "edit_variant_sku", QStringLiteral("LEAN-XL"));
    vgTypeIn(sheet, "edit_variant_barcode", QStringLiteral("8800000000017"));
    vgTypeIn(sheet, "edit_variant_price", QStringLiteral("7.5"));
    vgTypeIn(sheet, "edit_variant_stock", QStringLiteral("4"));
    vgSubmit(sheet);
    // The section starts with three rows, so the added one is the fourth and stands at index 3.
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 4 && !section->isAdding(); }));

    ASSERT_EQ(posts().size(), 1);
    // A typed 7.5 goes out as "7.50". The two payment flags are sent although the test never
    // touches them: coin off and cash on.
    EXPECT_EQ(bodyOf(posts()[0]), Json({{"price", "7.50"},
                                        {"stock", "4"},
                                        {"attributes", {{"Size", "XL"}}},
                                        {"sku", "LEAN-XL"},
                                        {"barcode", "8800000000017"},
                                        {"coin_enabled", false},
                                        {"cash_enabled", true}}));
    const VariantEditModel &row = section->rows().last();
    EXPECT_EQ(row.localId, "lean-1");
    EXPECT_EQ(row.id, QStringLiteral("lean-1"));
    EXPECT_DOUBLE_EQ(row.stock, 4.0) << "the answer has no stock: the sheet's";
    // The name was typed as "Size" but the row holds "size": on this path the attribute name is
    // put in lower case.
    EXPECT_EQ(row.attributes->get(), Json({{"size", "XL"}})) << "kept as the server names it";
    EXPECT_EQ(row.barcode, QStringLiteral("8800000000017"));
    // The SKU differs from stock and barcode here: it is taken from the answer alone, so the typed
    // LEAN-XL does not end up in the row.
    EXPECT_FALSE(row.sku.has_value()) << "the answer has none";
    EXPECT_EQ(row.imageIds, QStringList());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].size(), 4);
    EXPECT_TRUE(stockEdit(3)->isReadOnly()) << "the server keeps its stock now";

    // Over the real stand-in the answer names the attribute as sent; the row has it once.
    open(inputsFor({}, true));
    // Opened again with no rows, so the next added variant is the only row.
    sheet = addSheet();
    ASSERT_TRUE(sheet);
    vgAttribute(sheet, QStringLiteral("Size"), QStringLiteral("XL"));
    vgTypeIn(sheet, "edit_variant_price", QStringLiteral("8"));
    vgSubmit(sheet);
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 1 && !section->isAdding(); }));
    // Sheet and answer both name the attribute "Size". The row must end up with one lower-case
    // entry, not with "Size" and "size" side by side.
    EXPECT_EQ(section->rows()[0].attributes->get(), Json({{"size", "XL"}}));
    // Two variants were stored from the start, and this add makes three.
    EXPECT_EQ(storedVariants().size(), 3u);
}

// The product id exists nowhere, so the server refuses the creation. The typed variant must leave
// no row and no hand-over, and the add button must work again.
TEST_F(VariantGenerationHarness, AFailedAddShowsTheErrorAndAddsNoRow) {
    useInput(vsUsd);
    VariantManagementInputs inputs = inputsFor(teeRows(), true);
    inputs.productId = QStringLiteral("vs-nowhere");  // no such product
    open(std::move(inputs));
    EditVariantSheet *sheet = addSheet();
    ASSERT_TRUE(sheet);
    vgTypeIn(sheet, "edit_variant_price", QStringLiteral("5"));
    vgSubmit(sheet);
    // Waits for the end of the add as well as for the message, since the button's state is checked
    // below.
    ASSERT_TRUE(waitUntil([this] { return !messages(AppMessageType::error).isEmpty() && !section->isAdding(); }));
    EXPECT_TRUE(messages(AppMessageType::error)[0].startsWith(QStringLiteral("Could not create the variant: ")));
    // One request only: a failed add is not tried again.
    EXPECT_EQ(posts().size(), 1);
    EXPECT_EQ(section->rows().size(), 3);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(section->findChild<QPushButton *>(QStringLiteral("variantsAdd"))->isEnabled());
}

// A local row has no server id to upload a photo to, so the section passes the file to the host
// with the row's local key and leaves the row's image ids empty.
TEST_F(VariantGenerationHarness, ALocalAddHandsItsPhotoToTheHostUnderTheNewKey) {
    useInput(vsUsd);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("red.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    std::vector<std::pair<QString, PickedFile>> photos;
    VariantManagementInputs inputs = inputsFor(teeRows(), false);
    inputs.onPhoto = [&photos](QString localId, PickedFile file) { photos.emplace_back(localId, file); };
    open(std::move(inputs));
    // The picker is set before the sheet opens, because the pick made in the sheet goes through
    // it.
    section->setServices({std::make_shared<VgOnePhotoPicker>(path), {}});

    EditVariantSheet *sheet = addSheet();
    ASSERT_TRUE(sheet);
    testing_support::await(sheet->pickImage(PickerSource::gallery));
    // Makes sure the sheet holds the photo before the submit; otherwise a missing hand-over later
    // could simply mean that nothing was picked.
    ASSERT_TRUE(sheet->pickedImage());
    vgAttribute(sheet, QStringLiteral("Color"), QStringLiteral("Red"));
    vgTypeIn(sheet, "edit_variant_price", QStringLiteral("6"));
    vgTypeIn(sheet, "edit_variant_stock", QStringLiteral("2"));
    vgSubmit(sheet);
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 4; }));

    const VariantEditModel &row = section->rows().last();
    EXPECT_FALSE(row.localId.isEmpty());
    for (int i = 0; i < 3; ++i) EXPECT_NE(row.localId, section->rows()[i].localId);
    EXPECT_FALSE(row.id.has_value());
    EXPECT_EQ(row.attributes->get(), Json({{"Color", "Red"}})) << "kept as typed without a server";
    EXPECT_DOUBLE_EQ(row.price, 6.0);
    EXPECT_DOUBLE_EQ(row.stock, 2.0);
    EXPECT_EQ(row.imageIds, QStringList());
    ASSERT_EQ(photos.size(), 1u);
    // The key given with the photo must be the one the row carries, as the host has nothing else
    // to match the two by.
    EXPECT_EQ(photos[0].first, row.localId);
    EXPECT_EQ(photos[0].second.path, path);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], section->rows());
    EXPECT_TRUE(standin.requests().isEmpty());
}

// Creating the variant and uploading its photo are two steps of one add. The row appears after the
// first, and the add ends after the second, whether the upload works or not.
TEST_F(VariantGenerationHarness, AnAddedVariantsPhotoGoesUpToItWhileTheAddStillRuns) {
    useInput(vsUsd);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("blue.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path));
    open(inputsFor({}, true));
    section->setServices({std::make_shared<VgOnePhotoPicker>(path), {}});

    // Both rounds use the same section, and the order counts: the file is deleted in the second
    // round, the row count goes from 1 to 2, and the error list is expected empty first and with
    // one entry afterwards.
    for (const bool readable : {true, false}) {
        EditVariantSheet *sheet = addSheet();
        ASSERT_TRUE(sheet);
        testing_support::await(sheet->pickImage(PickerSource::gallery));
        ASSERT_TRUE(sheet->pickedImage());
        vgAttribute(sheet, QStringLiteral("Color"), readable ? QStringLiteral("Blue") : QStringLiteral("Green"));
        vgTypeIn(sheet, "edit_variant_price", QStringLiteral("6"));
        // Stops the upload at its completing request, so the state between the created row and the
        // finished photo can be looked at.
        if (readable) standin.holdAnswers(QStringLiteral("uploads/complete"));
        else ASSERT_TRUE(QFile::remove(path));  // gone between the pick and the save
        vgSubmit(sheet);
        const int count = readable ? 1 : 2;
        // The row is there before its photo is: in the first round the upload's answer is still
        // being held at this point.
        ASSERT_TRUE(waitUntil([this, count] { return section->rows().size() == count; })) << readable;
        if (readable) {
            ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
            EXPECT_TRUE(section->isAdding()) << "the add lasts until its photo is up";
            EXPECT_FALSE(section->findChild<QPushButton *>(QStringLiteral("variantsAdd"))->isEnabled());
            standin.releaseHeldAnswers();
        }
        ASSERT_TRUE(waitUntil([this] { return !section->isAdding(); })) << readable;
        // Looked up only after the add has ended, because the image id joins the row after the
        // upload.
        const VariantEditModel &row = section->rows().last();
        ASSERT_TRUE(row.id.has_value()) << "the variant is saved either way";
        if (readable) {
            ASSERT_TRUE(row.imageIds && row.imageIds->size() == 1);
            // Row and server must agree on the image: the newest stored variant lists exactly the
            // one id that the row holds.
            EXPECT_EQ(storedVariants().back().value("image_ids", Json::array()), Json::array({json::str(row.imageIds->first())}));
            EXPECT_TRUE(messages(AppMessageType::error).isEmpty());
        } else {
            EXPECT_EQ(row.imageIds, QStringList());
            ASSERT_EQ(messages(AppMessageType::error).size(), 1);
            // A failed upload is reported with the same opening words as a failed creation,
            // although here the variant exists and keeps its row.
            EXPECT_TRUE(messages(AppMessageType::error)[0].startsWith(QStringLiteral("Could not create the variant: ")));
        }
        EXPECT_TRUE(section->findChild<QPushButton *>(QStringLiteral("variantsAdd"))->isEnabled());
    }
}

// The seller types in riel while rows and requests hold dollars. At the rate used here, 4100 riel
// to the dollar, 41000 becomes 10.00 on the way out and is shown as 41000 again.
TEST_F(VariantGenerationHarness, AnEditedServerVariantIsMergedAndItsPriceStaysInRiel) {
    useInput(vsRiel);
    open(inputsFor(teeRows(), true));
    EXPECT_EQ(priceEdit(0)->text(), "10300");
    EditVariantSheet *sheet = editRow(0);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isServerVariant());
    vgTypeIn(sheet, "edit_variant_price", QStringLiteral("41000"));
    vgTypeIn(sheet, "edit_variant_hs_code", QStringLiteral("6109.10"));
    vgSubmit(sheet);
    // The hand-over comes with the merge, so it also tells that the save has been answered.
    ASSERT_TRUE(waitUntil([this] { return !changes.empty(); }));

    // The sheet saved it; the section only merged the answer.
    const auto patches = variantCalls(QStringLiteral("PATCH"));
    // Exactly one PATCH: a second one would mean that the section saved again what the sheet had
    // already saved.
    ASSERT_EQ(patches.size(), 1);
    EXPECT_TRUE(patches[0].path.endsWith(QStringLiteral("variants/vs-v1")));
    EXPECT_EQ(bodyOf(patches[0]).value("price", std::string()), "10.00");
    EXPECT_TRUE(posts().isEmpty());
    const VariantEditModel &row = section->rows()[0];
    EXPECT_EQ(row.localId, "vs-v1");
    EXPECT_EQ(row.id, QStringLiteral("vs-v1"));
    EXPECT_DOUBLE_EQ(row.price, 10.0);
    EXPECT_EQ(row.hsCode, QStringLiteral("6109.10"));
    EXPECT_EQ(row.attributes->get(), Json({{"size", "S"}}));
    EXPECT_EQ(priceEdit(0)->text(), "41000") << "still typed in riel";
    // The stock was not edited, so the merge must leave the card's value alone.
    EXPECT_EQ(stockEdit(0)->text(), "3");
    EXPECT_EQ(changes.back(), section->rows());
    // The neighbouring row must come through the merge unchanged in every compared field.
    EXPECT_EQ(section->rows()[1], teeRows()[1]);
}

// Rows can be deleted while an edit sheet is open, which moves the others to new indexes. The
// section must find the edited row by its local key, because an index kept from opening could
// point at another row.
TEST_F(VariantGenerationHarness, AnOpenEditSheetFollowsItsRowByKeyWhenRowsGo) {
    useInput(vsUsd);
    // No row has a server id, so edits and deletions stay local and the keys are the only identity
    // the rows have.
    QList<VariantEditModel> rows = {vsRow("l-a", std::nullopt, 1.0, {{"size", "S"}}),
                                    vsRow("l-b", std::nullopt, 2.0, {{"size", "M"}}),
                                    vsRow("l-c", std::nullopt, 3.0, {{"size", "L"}})};
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("blue.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path));
    std::vector<QString> photoKeys;
    VariantManagementInputs inputs = inputsFor(rows, false);
    inputs.onPhoto = [&photoKeys](QString localId, PickedFile) { photoKeys.push_back(localId); };
    open(std::move(inputs));
    section->setServices({std::make_shared<VgOnePhotoPicker>(path), {}});

    // An earlier row goes while the last row's sheet is open: the edit lands on the last row.
    EditVariantSheet *sheet = editRow(2);
    ASSERT_TRUE(sheet);
    // Removes l-a, so l-c, whose sheet is open, moves from index 2 to index 1.
    deleteRow(0, true);
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 2; }));
    testing_support::await(sheet->pickImage(PickerSource::gallery));
    vgTypeIn(sheet, "edit_variant_price", QStringLiteral("9"));
    vgTypeIn(sheet, "edit_variant_stock", QStringLiteral("7"));
    vgSubmit(sheet);
    // The edit is expected at index 1, where l-c is now; the old index 2 no longer exists.
    ASSERT_TRUE(waitUntil([this] { return section->rows()[1].price == 9.0; }));
    EXPECT_EQ(section->rows()[1].localId, "l-c");
    EXPECT_DOUBLE_EQ(section->rows()[1].stock, 7.0);
    EXPECT_EQ(section->rows()[1].attributes->get(), Json({{"size", "L"}}));
    EXPECT_EQ(section->rows()[0], rows[1]) << "the row now in its old place is untouched";
    EXPECT_EQ(priceEdit(1)->text(), "9.00");
    EXPECT_EQ(stockEdit(1)->text(), "7");
    EXPECT_EQ(priceEdit(0)->text(), "2.00");
    EXPECT_EQ(photoKeys, std::vector<QString>{"l-c"});

    // The sheet's own row goes while it is open: the edit takes nothing.
    sheet = editRow(0);
    ASSERT_TRUE(sheet);
    // A photo is picked as well, so the check covers both things an edit could hand over: the
    // changed row and the file.
    testing_support::await(sheet->pickImage(PickerSource::gallery));
    // Removes l-b, the very row being edited, and leaves only l-c.
    deleteRow(0, true);
    ASSERT_TRUE(waitUntil([this] { return section->rows().size() == 1; }));
    // Rows and hand-over count are noted after the deletion, which is a change of its own, so that
    // only effects of the late submit would show.
    const QList<VariantEditModel> left = section->rows();
    const size_t handed = changes.size();
    vgTypeIn(sheet, "edit_variant_price", QStringLiteral("5"));
    vgSubmit(sheet);
    // The submit still closes the sheet even though its row is gone.
    ASSERT_TRUE(vgSheetGone<EditVariantSheet>(host));
    QCoreApplication::processEvents();
    EXPECT_EQ(section->rows(), left);
    EXPECT_EQ(changes.size(), handed);
    // Still the single key from the first edit: the photo for the deleted row was not passed on.
    EXPECT_EQ(photoKeys.size(), 1u);
}

// Closes the loop the wizard normally runs: a change in the section updates the wizard's data, and
// that data is rendered back into the step while the generation may still be going.
TEST_F(VariantGenerationHarness, TheEditWizardsInventoryStepGeneratesIntoTheProduct) {
    useInput(vsUsd);
    Json data = {{"has_variants", true}, {"variants", Json::array()}};
    // The callback is set up before the step exists and sees it by reference. Until the step is
    // assigned the pointer is null, so an early update only writes the data.
    QPointer<InventoryEditStep> step;
    EditStepContext context;
    context.product = tee();
    context.repository = repository;
    context.onFieldUpdated = [&data, &step](const QString &key, JsonValue shared) {
        const Json &value = *shared;
        data[json::str(key)] = value;
        // Renders after each update, so every created row passes through the data and back into
        // the section before the run ends.
        if (step) step->render(data);
    };
    step = qobject_cast<InventoryEditStep *>(createInventoryEditStep(std::move(context), data, nullptr));
    ASSERT_TRUE(step);
    host->setContent(step);
    VariantManagementSection *inStep = step->variantSection();
    ASSERT_TRUE(inStep);
    ASSERT_TRUE(waitUntil([&] { return inStep->priceCurrency()->isLoaded(); }));

    vgGenerate(host, inStep, {{"Size", "L, XL"}}, QStringLiteral("9"), QStringLiteral("2"));
    // The data fills up row by row, so the size is checked together with the end of the run.
    ASSERT_TRUE(waitUntil([&] { return data["variants"].size() == 2 && !inStep->isBusy(); }));
    ASSERT_EQ(posts().size(), 2);
    const Json stored = storedVariants();
    ASSERT_EQ(stored.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        // The wizard's data holds rows in their map form, so they are read back through the model
        // before they are compared.
        const VariantEditModel row = VariantEditModel::fromLegacyMap(data["variants"][i]);
        EXPECT_EQ(row.id.value_or(QString()), json::qstr(stored[2 + i]["_id"].get<std::string>())) << i;
        // Generated rows keep the name as it was typed, "Size", whereas a variant added singly to
        // a server product gets "size".
        EXPECT_EQ(row.attributes->get(), Json({{"Size", i == 0 ? "L" : "XL"}}));
        EXPECT_DOUBLE_EQ(row.price, 9.0);
        EXPECT_DOUBLE_EQ(row.stock, 2.0);
    }
}

// The creation wizard's pricing card over the real creation state holder and its draft.
struct VariantGenerationInDraft : product_testing::ProductCreateFixture {
    // Declared before the currencies, which take it in their initialiser: members are initialised
    // in the order of declaration.
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<pos::CurrencyRepositoryImpl> currencies =
        std::make_shared<pos::CurrencyRepositoryImpl>(nullptr, nullptr, preferences);
    OverlayHost *host = nullptr;

    // The base comes first because it provides the repository registered here. The services are
    // registered before any widget is made, so the widgets can look them up.
    void SetUp() override {
        ProductCreateFixture::SetUp();
        sl.reset();
        sl.registerSingleton<pos::CurrencyRepository>(currencies);
        // Registered under the interface type, since a look-up by ProductRepository would not find
        // the concrete type.
        sl.registerSingleton<ProductRepository>(std::static_pointer_cast<ProductRepository>(repo));
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        host = new OverlayHost;
        host->resize(900, 1000);
        host->show();
        QApplication::setActiveWindow(host);
        // Focus set on a field takes effect only in the active window, so the tests start once the
        // host has become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }
    void TearDown() override {
        // Widgets go before the services they may still use: first the host, then the events left
        // behind, then the registrations, and the base last.
        delete host;
        QCoreApplication::processEvents();
        sl.reset();
        // The texts live in a process-wide singleton, so they are emptied again for the tests that
        // follow.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        ProductCreateFixture::TearDown();
    }
};

// Follows generated rows into two places: the draft product on the server and the creation state's
// own data. Both must list the same variants in the same order.
TEST_F(VariantGenerationInDraft, ThePricingCardGeneratesIntoTheDraft) {
    const QString draftId = openDraft();
    ASSERT_FALSE(draftId.isEmpty());
    update(Json{{"hasVariants", true}});
    // The card shows the variant section for a product with variants, so the flag must have
    // reached the state before the card is drawn.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("hasVariants", false); }));
    CreateStepCallbacks callbacks;
    // Wraps each changed field in an object with that single key, so an update touches nothing
    // else in the draft.
    callbacks.onUpdate = [this](const QString &key, const Json &value) { update(Json{{json::str(key), value}}); };
    auto *card = new PricingCard(std::move(callbacks));
    host->setContent(card);
    // Draws the card again at each state change. The card is passed as the listener's owner, and
    // the render() below draws the state already reached.
    bloc->listen(card, [card](const auto &, const auto &now) { card->render(now, {}); });
    card->render(bloc->state(), {});
    auto *inCard = card->findChild<VariantManagementSection *>();
    ASSERT_TRUE(inCard);
    // The section works against the draft's own id, so generation creates the variants on the
    // server although the product is not finished.
    ASSERT_EQ(inCard->inputs().productId, draftId);
    ASSERT_TRUE(waitUntil([&] { return inCard->priceCurrency()->isLoaded(); }));
    // Drops the requests made while opening and updating the draft, so the list starts fresh for
    // the generation.
    standin.clearRequests();

    vgGenerate(host, inCard, {{"Size", "S, M"}}, QStringLiteral("9.5"), QStringLiteral("2"));
    ASSERT_TRUE(waitFor([](const auto &s) {
        const auto it = s.data().find("variants");
        return it != s.data().end() && it->size() == 2;
    }));
    ASSERT_TRUE(waitUntil([&] { return !inCard->isBusy(); }));
    const auto sent = testing_support::requestsTo(standin, QStringLiteral("POST"),
                                                  QStringLiteral("/products/") + draftId + QStringLiteral("/variants"));
    ASSERT_EQ(sent.size(), 2);
    // Reads the draft back from the server, so the check does not rest on the local state alone.
    const Product draft = testing_support::await(repo->getProductById(ProductDetailQuery{draftId, std::nullopt}));
    ASSERT_TRUE(draft.variants);
    ASSERT_EQ(draft.variants->size(), 2);
    const Json &rows = data().at("variants");
    for (int i = 0; i < 2; ++i) {
        const VariantEditModel row = VariantEditModel::fromLegacyMap(rows[i]);
        // Ids are compared position by position, so a row joined to the wrong server variant would
        // fail here.
        EXPECT_EQ(row.id.value_or(QString()), draft.variants->at(i).id) << i;
        EXPECT_EQ(row.attributes->get(), Json({{"Size", i == 0 ? "S" : "M"}}));
        EXPECT_DOUBLE_EQ(row.price, 9.5);
        EXPECT_DOUBLE_EQ(row.stock, 2.0);
    }
}

// Takes pictures of both sheets at a wide and a narrow window size, then checks that opening,
// filling and cancelling them saved nothing.
TEST_F(VariantGenerationHarness, Screenshots) {
    useInput(vsRiel);
    open(inputsFor(teeRows(), true));
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        host->resize(size);
        // Lets the layout follow the new size before a sheet is opened over it.
        QCoreApplication::processEvents();
        const QString suffix = QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height());

        // Filled in but never generated; the price is typed with a thousands separator.
        VariantAxisSheet *axes = vgFillAxisSheet(host, section, {{"Size", "S, M, L"}, {"Color", "Red, Blue"}},
                                                 QStringLiteral("41,000"), QStringLiteral("3"));
        ASSERT_TRUE(axes);
        ModalSheet::of(axes)->finishAnimationForTesting();
        testing_support::saveScreenshot(host, QStringLiteral("variant_axis_sheet_") + suffix);
        axes->cancelButton()->click();

        EditVariantSheet *edit = editRow(0);
        ASSERT_TRUE(edit);
        ModalSheet::of(edit)->finishAnimationForTesting();
        testing_support::saveScreenshot(host, QStringLiteral("variant_edit_sheet_") + suffix);
        edit->findChild<QPushButton *>(QStringLiteral("edit_variant_cancel"))->click();
        // Waits until the sheet is destroyed, so that the next size starts without it.
        ASSERT_TRUE(vgSheetGone<EditVariantSheet>(host));
    }
    EXPECT_TRUE(posts().isEmpty());
    EXPECT_TRUE(variantCalls(QStringLiteral("PATCH")).isEmpty());
    EXPECT_TRUE(changes.empty());
}

} // namespace variant_generation_section_testing
