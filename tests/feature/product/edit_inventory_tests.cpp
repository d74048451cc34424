// The edit wizard's inventory step: the alert level's starting text and what typing writes, the
// switches and what they hide, the variant rows handed to the variant editor and written back,
// and a product's stock settings and variants from the stand-in through the real detail holder.

#include "backend.h"
#include "core/i18n/i18n.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/edit/edit_inventory_step.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/widgets/variant_management_section.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/shipped_texts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using namespace product;
using testing_support::waitUntil;

namespace edit_inventory_testing {

// Loads the shipped English texts and makes English current, so expected strings built with i18n
// resolve to real wording. Localization is one instance shared by the whole process, which is why
// both fixtures put an empty English table back in TearDown.
void inventoryUseShippedEnglish() {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
}

// Replaces the text through key events, so each key is an edit of its own: typing "12" passes
// through "1". For an empty text the backspace deletes the selection; sending no keys at all would
// leave the old text standing.
void inventoryTypeInto(QLineEdit *edit, const QString &text) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    else QTest::keyClicks(edit, text);
}

// The whole text in one edit, as a paste gives it: key by key, "1.5" passes through "1".
void inventoryPasteInto(QLineEdit *edit, const QString &text) {
    edit->setFocus(Qt::OtherFocusReason);
    // Selecting everything makes the insert below replace the old text instead of adding to it.
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    else edit->insert(text);
}

// The two rows spell the same kind of data differently: the second has `_id`, `stockQuantity`,
// `options`, and a price held as the text "14". The tests below expect it to read as localId "v-m"
// and price 14.0, so a change here also changes what VariantEditModel::fromLegacyMap is asked to
// accept.
const Json kInventoryShirtRows = Json::array(
    {{{"id", "v-s"}, {"_localId", "v-s"}, {"sku", "TEE-S"}, {"barcode", nullptr}, {"price", 12.5}, {"stock", 3.0},
      {"attributes", {{"size", "S"}}}, {"imageIds", Json::array()}, {"image", nullptr}, {"isActive", true}},
     {{"_id", "v-m"}, {"sku", "TEE-M"}, {"price", "14"}, {"stockQuantity", 0}, {"options", {{"size", "M"}}},
      {"image_ids", {"img-1"}}}});

// The step alone in a window, driven the way the wizard drives it: every update lands in the
// edit data and the step is drawn again from it.
struct EditInventoryHarness : ::testing::Test {
    // Owns the step and its layout as Qt children: resetting it deletes the step and so clears
    // `step`.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The edit data as the last update left it. The step is drawn from this map, so a test reads
    // here what would be stored.
    Json data = Json::object();
    // Each reported update in order, repeats of a key included, while `data` keeps just the latest
    // value. An unchanged size is how the tests show that nothing was written.
    std::vector<std::pair<QString, Json>> updates;
    // A QPointer because a test may delete the step itself; the callback then finds null and skips
    // the redraw.
    QPointer<InventoryEditStep> step;

    void SetUp() override { inventoryUseShippedEnglish(); }
    // The window goes first, so no step is left on screen when the texts are emptied.
    void TearDown() override {
        window.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Keeps `start` as the edit data, then builds the step and shows it. It puts a layout on
    // `window`, so it can be called once for each window; a test that opens several steps has to
    // replace the window in between.
    InventoryEditStep *open(Json start, std::optional<Product> product = std::nullopt) {
        data = std::move(start);
        EditStepContext context;
        context.product = std::move(product);
        // The value is stored before the redraw, so the step reads its own write back. `step` is
        // still null while the factory runs, so a write made during construction is recorded in
        // `updates` but draws nothing.
        context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
            const Json &value = *shared;
            updates.emplace_back(key, value);
            data[json::str(key)] = value;
            if (step) step->render(data);
        };
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The factory's result is cast down so that the tests can reach the step's own accessors;
        // any other kind of widget gives null and fails the check below.
        step = qobject_cast<InventoryEditStep *>(createInventoryEditStep(std::move(context), data, window.get()));
        EXPECT_TRUE(step);
        column->addWidget(step);
        window->resize(900, 900);
        window->show();
        // Handles the pending show and layout events before a test reads the step or types into
        // it.
        QCoreApplication::processEvents();
        return step;
    }

    // Asks whether the widget would be visible if the window were, so a hidden parent counts as
    // hidden and the answer does not depend on the window really being on screen. Null counts as
    // not shown, which lets a test pass an accessor's result straight in.
    bool shown(QWidget *widget) const { return widget && widget->isVisibleTo(window.get()); }
};

} // namespace edit_inventory_testing

using namespace edit_inventory_testing;

// The field shows the stored number rounded to a whole one: 12.0 reads "12", 7.6 reads "8", and
// -0.4 reads "0" with no minus sign. An absent or null key reads "5". Showing such a text is not
// an edit, so 7.6 stays 7.6 in the data until someone types.
TEST_F(EditInventoryHarness, TheAlertLevelStartsAsAWholeNumberAndWritesNothingUntilEdited) {
    struct Start {
        Json data;
        QString text;
    };
    for (const auto &[start, text] : {Start{Json::object(), "5"}, Start{{{"low_stock_threshold", 12.0}}, "12"},
                                      Start{{{"low_stock_threshold", 7.6}}, "8"}, Start{{{"low_stock_threshold", 3}}, "3"},
                                      Start{{{"low_stock_threshold", nullptr}}, "5"}, Start{{{"low_stock_threshold", -0.4}}, "0"}}) {
        // The previous window already holds a layout and a step; replacing it deletes both and
        // lets `open` start afresh.
        window = std::make_unique<QWidget>();
        auto *inventory = open(start);
        EXPECT_EQ(inventory->thresholdField()->text(), text) << start.dump();
        EXPECT_TRUE(updates.empty()) << start.dump();
        EXPECT_EQ(data, start);
    }
    // `step` is now the one from the last case, still alive because its window is.
    EXPECT_EQ(step->findChild<QWidget *>("edit_inventory_low_stock_threshold"), step->thresholdField());
    EXPECT_EQ(step->stockBanner()->text(), i18n("product.edit.inventory.stock_info_banner"));
    // The check above would also pass if both sides gave the bare key, so this one asks for a real
    // text.
    EXPECT_NE(step->stockBanner()->text(), "product.edit.inventory.stock_info_banner");
}

// The cases run in order on one field, so a refused text has to leave the value of the last
// accepted one: "1.5" after "12" leaves 12.0, and "3e2" after " 0 " leaves 0.0. Spaces around the
// number and leading zeros are accepted; a decimal point, a comma or an exponent is not, and an
// empty field does not clear the key.
TEST_F(EditInventoryHarness, OnlyAWholeNumberIsWrittenAndAsADecimal) {
    auto *inventory = open(Json::object());
    struct Typed {
        QString text;
        Json stored;  // "low_stock_threshold" afterwards; null: never written
        bool writes;
    };
    const std::vector<Typed> typed = {
        {"12", 12.0, true},  {"", 12.0, false},     {"1.5", 12.0, false}, {"abc", 12.0, false}, {"7", 7.0, true},
        {"1,5", 7.0, false}, {" 0 ", 0.0, true},    {"3e2", 0.0, false},  {"007", 7.0, true}};
    for (const auto &[text, stored, writes] : typed) {
        const auto before = updates.size();
        inventoryPasteInto(inventory->thresholdField()->lineEdit(), text);
        EXPECT_EQ(updates.size() > before, writes) << text.toStdString();
        EXPECT_EQ(data["low_stock_threshold"], stored) << text.toStdString();
        // Json compares 12 and 12.0 as equal, so the line above cannot tell an integer from a
        // decimal. The type needs its own check.
        EXPECT_TRUE(data["low_stock_threshold"].is_number_float()) << text.toStdString();
        // An accepted text is followed by a redraw, which must not turn "007" into "7" or " 0 "
        // into "0" under the user's cursor.
        EXPECT_EQ(inventory->thresholdField()->text(), text);  // kept as typed
    }
    // The printed form shows the decimal point; an integer would print as "7".
    EXPECT_EQ(data["low_stock_threshold"].dump(), "7.0");
    for (const auto &[key, value] : updates) EXPECT_EQ(key, "low_stock_threshold");
}

TEST_F(EditInventoryHarness, EachSwitchWritesItsKeyAndFollowsTheEditData) {
    auto *inventory = open(Json::object());
    // Absent keys: tracking on, back-orders and variants off.
    EXPECT_TRUE(inventory->trackingRow()->isChecked());
    EXPECT_FALSE(inventory->backorderRow()->isChecked());
    EXPECT_FALSE(inventory->variantsRow()->isChecked());
    struct Switch {
        const char *name;
        const char *key;
        bool after;
    };
    // The switches keep their state from case to case, so `after` is the opposite of what the
    // cases before it left. Tracking goes off and on again, variants on and off again; reordering
    // the cases means working these values out anew.
    for (const auto &[name, key, after] : {Switch{"edit_inventory_allow_backorder_switch", "allow_backorder", true},
                                           Switch{"edit_inventory_has_variants_switch", "has_variants", true},
                                           Switch{"edit_inventory_track_inventory_switch", "track_inventory", false},
                                           Switch{"edit_inventory_track_inventory_switch", "track_inventory", true},
                                           Switch{"edit_inventory_has_variants_switch", "has_variants", false}}) {
        auto *toggle = inventory->findChild<QCheckBox *>(QString::fromLatin1(name));
        ASSERT_TRUE(toggle) << name;
        toggle->click();
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates.back(), std::make_pair(QString::fromLatin1(key), Json(after))) << name;
        EXPECT_EQ(toggle->isChecked(), after) << name;
    }

    // Drawn again from the edit data, reporting nothing.
    const auto count = updates.size();
    // Each value is the opposite of what the clicks left, so all three rows have to move. Setting
    // a switch from code must not count as a click, or a redraw would write to the edit data and
    // cause the next redraw.
    inventory->render({{"track_inventory", false}, {"allow_backorder", false}, {"has_variants", true}});
    EXPECT_EQ(updates.size(), count);
    EXPECT_FALSE(inventory->trackingRow()->isChecked());
    EXPECT_FALSE(inventory->backorderRow()->isChecked());
    EXPECT_TRUE(inventory->variantsRow()->isChecked());
}

TEST_F(EditInventoryHarness, TrackingOffHidesTheStockPartAndOnAgainShowsTheEarlierThreshold) {
    // The start value 4.0 differs from the 9 typed below, so a "9" after the switch is on again
    // can only be the edited value.
    auto *inventory = open({{"low_stock_threshold", 4.0}, {"allow_backorder", true}});
    ASSERT_TRUE(shown(inventory->thresholdField()));
    inventoryTypeInto(inventory->thresholdField()->lineEdit(), "9");
    // Switching tracking off writes its own key and hides the rows that depend on it. It leaves
    // their keys alone, and that is what lets switching on restore them.
    inventory->trackingRow()->toggle()->click();
    EXPECT_FALSE(shown(inventory->thresholdField()));
    EXPECT_FALSE(shown(inventory->backorderRow()));
    EXPECT_EQ(data["low_stock_threshold"], 9.0);  // the values stay
    EXPECT_EQ(data["allow_backorder"], true);

    inventory->trackingRow()->toggle()->click();
    EXPECT_TRUE(shown(inventory->thresholdField()));
    EXPECT_TRUE(shown(inventory->backorderRow()));
    EXPECT_EQ(inventory->thresholdField()->text(), "9");
    EXPECT_TRUE(inventory->backorderRow()->isChecked());
}

// Follows the rows both ways. The maps in the edit data are read into VariantEditModel rows for
// the editor; a change comes back through onChanged, is written with toLegacyMap and is read once
// more on the redraw. The rows must equal what the editor sent, so the two conversions have to
// agree.
TEST_F(EditInventoryHarness, VariantRowsReachTheEditorAsRowsAndComeBackAsTheyWere) {
    Product shirt;
    shirt.id = QStringLiteral("p-shirt");
    shirt.name = QStringLiteral("Shirt");
    auto *inventory = open({{"has_variants", false}, {"variants", kInventoryShirtRows}}, shirt);
    EXPECT_FALSE(shown(inventory->variantSection()));  // off: no editor

    inventory->variantsRow()->toggle()->click();
    VariantManagementSection *section = inventory->variantSection();
    ASSERT_TRUE(shown(section));
    EXPECT_EQ(inventory->findChild<VariantManagementSection *>("edit_inventory_variants"), section);
    const QList<VariantEditModel> expected = {VariantEditModel::fromLegacyMap(kInventoryShirtRows[0]),
                                              VariantEditModel::fromLegacyMap(kInventoryShirtRows[1])};
    // Ends the test on a mismatch, since the lines after it index into the rows.
    ASSERT_EQ(section->inputs().rows, expected);
    EXPECT_EQ(section->inputs().rows[1].localId, "v-m");
    EXPECT_EQ(section->inputs().rows[1].price, 14.0);
    EXPECT_EQ(section->inputs().productId, "p-shirt");
    ASSERT_TRUE(section->inputs().draftProduct);
    EXPECT_EQ(section->inputs().draftProduct->name, "Shirt");
    // No photo handling reaches the editor from this step: the upload collections are empty and
    // onPhoto is unset.
    EXPECT_TRUE(section->inputs().uploadProgress.isEmpty());
    EXPECT_TRUE(section->inputs().uploading.isEmpty());
    EXPECT_TRUE(section->inputs().uploadFailed.isEmpty());
    EXPECT_FALSE(section->inputs().onPhoto);

    // A change of the editor writes the written rows; they reach it again as the same rows.
    QList<VariantEditModel> changed = expected;
    // One price changes and the other row goes, so the written list differs from the first in
    // content and in length.
    changed[0].price = 13.0;
    changed.removeAt(1);
    // Called as the editor would call it. The step writes "variants", the fixture stores it and
    // draws the step again, all before the call returns, so the inputs can be read straight away.
    section->inputs().onChanged(changed);
    ASSERT_EQ(updates.back().first, "variants");
    EXPECT_EQ(data["variants"], Json::array({changed[0].toLegacyMap()}));
    EXPECT_EQ(section->inputs().rows, changed);

    // Off hides the editor and keeps the rows; on again shows them.
    inventory->variantsRow()->toggle()->click();
    EXPECT_FALSE(shown(section));
    EXPECT_EQ(data["variants"], Json::array({changed[0].toLegacyMap()}));
    inventory->variantsRow()->toggle()->click();
    EXPECT_TRUE(shown(section));
    // The switch hides the editor and shows it again without building a new one, so a pointer
    // taken earlier stays good.
    EXPECT_EQ(inventory->variantSection(), section);
    EXPECT_EQ(section->inputs().rows, changed);
}

// The edit data decides which rows are shown, whoever wrote them. A step that held on to the rows
// of its own last write would show old variants once the list is changed from another place.
TEST_F(EditInventoryHarness, AfterAnEditorWriteTheRowsStillFollowAListWrittenElsewhere) {
    auto *inventory = open({{"has_variants", true}, {"variants", kInventoryShirtRows}});
    VariantManagementSection *section = inventory->variantSection();
    ASSERT_TRUE(section);
    const QList<VariantEditModel> shirt = section->inputs().rows;
    QList<VariantEditModel> changed = shirt;
    changed[1].price = 15.0;
    section->inputs().onChanged(changed);
    ASSERT_EQ(section->inputs().rows, changed);

    // The same list back, then lists the editor did not write: each is read as it stands.
    const Json other = Json::array({kInventoryShirtRows[1]});
    // All cases run on one step, so each also shows that no rows of the case before it linger.
    for (const auto &[what, variants, rows] :
         {std::tuple{"the written list", data["variants"], changed},
          std::tuple{"the list before the change", kInventoryShirtRows, shirt},
          std::tuple{"another list", other, QList<VariantEditModel>{VariantEditModel::fromLegacyMap(other[0])}},
          std::tuple{"no list", Json(), QList<VariantEditModel>{}}}) {
        // `render` does not write, so `data` still holds the editor's list here and each case
        // changes nothing but "variants". The last one erases the key instead of storing null.
        Json next = data;
        if (variants.is_null()) next.erase("variants");
        else next["variants"] = variants;
        inventory->render(next);
        EXPECT_EQ(section->inputs().rows, rows) << what;
    }
}

// Entries that cannot be read as rows are dropped one by one: of "v-s", 3 and a shirt row, one
// remains, and a row whose sku is the number 5 goes without taking its neighbour along. A map in
// place of the list gives no rows at all.
TEST_F(EditInventoryHarness, VariantEntriesThatAreNoRowsAreLeftOut) {
    struct Case {
        const char *what;
        // Braces around a pair that begins with a text make a JSON object, so the "no list" case
        // is a map keyed by id. The real lists are spelled with Json::array to avoid that.
        Json variants;
        qsizetype rows;
    };
    for (const auto &[what, variants, rows] :
         {Case{"absent", nullptr, 0}, Case{"no list", {{"v-s", kInventoryShirtRows[0]}}, 0},
          Case{"a text and a number", Json::array({"v-s", 3, kInventoryShirtRows[1]}), 1},
          Case{"an unreadable row", Json::array({{{"_localId", "x"}, {"sku", 5}}, kInventoryShirtRows[0]}), 1}}) {
        Json start = {{"has_variants", true}};
        // Null in the table means that the key is left out, not that null is stored under it.
        if (!variants.is_null()) start["variants"] = variants;
        EXPECT_EQ(editVariantRows(start).size(), rows) << what;
    }
    // Without a product the editor keeps the rows on the screen.
    auto *inventory = open({{"has_variants", true}, {"variants", kInventoryShirtRows}});
    ASSERT_TRUE(inventory->variantSection());
    EXPECT_EQ(inventory->variantSection()->inputs().productId, "");
    EXPECT_FALSE(inventory->variantSection()->inputs().draftProduct);
    EXPECT_TRUE(updates.empty());
}

TEST_F(EditInventoryHarness, AnEditorReportAfterTheStepIsGoneWritesNothing) {
    auto *inventory = open({{"has_variants", true}, {"variants", kInventoryShirtRows}});
    // The callback and the rows are copied out, because the editor that holds them lies inside the
    // step and is deleted with it.
    const auto report = inventory->variantSection()->inputs().onChanged;
    const auto rows = inventory->variantSection()->inputs().rows;
    delete inventory;  // the wizard moved on while a variant request ran
    // The copy outlives the step, so it has to notice that the step is gone before it touches it
    // or reports an update.
    report(rows);
    EXPECT_TRUE(updates.empty());
}

TEST_F(EditInventoryHarness, TheStepSpeaksKhmerWithoutABareKey) {
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    auto *inventory = open({{"has_variants", true}, {"variants", kInventoryShirtRows}});
    QStringList texts;
    for (auto *label : inventory->findChildren<QLabel *>()) texts << label->text();
    for (auto *edit : inventory->findChildren<QLineEdit *>()) texts << edit->placeholderText();
    // This also shows that labels were collected; with an empty list the loop below would pass
    // without checking anything.
    EXPECT_TRUE(texts.contains(i18n("product.edit.inventory.has_variants_title")));
    for (const QString &text : texts)
        EXPECT_FALSE(text.startsWith(QLatin1String("product.")) || text.startsWith(QLatin1String("common."))) << text.toStdString();
    // TearDown empties the English table alone, so the Khmer one is emptied here and the language
    // set back for the tests that follow.
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    Localization::instance().setLanguage(QStringLiteral("en"));
}

// --- Through the real holder, from and to the stand-in ---

struct EditInventorySaved : product_testing::SignedInStandin {
    // Keeps the loaded product and its edit data. The step is drawn from it and the save goes out
    // from it.
    std::shared_ptr<ProductDetailBloc> bloc;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    void SetUp() override {
        // The base comes first, since the repository below is built on its `api`.
        SignedInStandin::SetUp();
        inventoryUseShippedEnglish();
        bloc = std::make_shared<ProductDetailBloc>(std::make_shared<ProductRepositoryImpl>(api));
    }
    void TearDown() override {
        // The step goes with its window before the holder closes.
        window.reset();
        bloc->close();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // The stored product `id` loaded and edited, its inventory step shown over the holder.
    InventoryEditStep *openEditor(const QString &id) {
        bloc->add(product_detail_event::Load{{id, std::nullopt}});
        // Loading goes over the network, so the state has to be waited for; editing can start only
        // on a loaded product.
        EXPECT_TRUE(waitUntil([this] { return bloc->state().status == ProductDetailStatus::loaded; }));
        // Handled before `add` returns, as the check on the next line reads the state without
        // waiting.
        bloc->add(product_detail_event::EditToggled{});
        EXPECT_TRUE(bloc->state().isEditing);
        EditStepContext context;
        context.product = bloc->state().product;
        context.repository = std::make_shared<ProductRepositoryImpl>(api);
        // Writes go to the holder as events, and its new state draws the step again through the
        // listener below. This is the same round that EditInventoryHarness makes with a plain map.
        context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
            bloc->add(product_detail_event::FieldUpdated{key, shared});
        };
        auto *inventory =
            qobject_cast<InventoryEditStep *>(createInventoryEditStep(std::move(context), *bloc->state().editData, window.get()));
        if (!inventory) return nullptr;
        bloc->listen(inventory, [inventory](const auto &, const auto &now) { inventory->render(*now.editData); });
        window->resize(900, 900);
        window->show();
        QCoreApplication::processEvents();
        return inventory;
    }
};

// The figures come from the product's `inventories` rows, matched by variant id. The variants
// carry no stock of their own, apart from ei-m with 0, and yet the fields must read 16, 3 and 10;
// the 3 shows that the warehouse row wins over the variant's own number.
TEST_F(EditInventorySaved, VariantsShowTheStockTheirRowsHoldAndCannotTakeAnother) {
    const Json row = {{"warehouse_id", "w-main"}, {"warehouse", {{"_id", "w-main"}, {"name", "Main warehouse"}}}};
    Json rows = Json::array();
    for (const auto &[variant, quantity] : {std::pair{"ei-s", 16}, {"ei-m", 3}, {"ei-l", 10}}) {
        Json held = row;
        held["variant_id"] = variant;
        held["quantity"] = quantity;
        rows.push_back(held);
    }
    standin.server().backend().documents().insertWithId(
        QStringLiteral("pos_products"),
        {{"_id", "ei-held"}, {"store_id", standin::seed::kStorePhnomPenhId}, {"name", "Shirt"}, {"slug", "shirt"},
         {"sku", "SH"}, {"status", "active"}, {"selling_price", 9.0}, {"primary_category_id", "cat-1"},
         {"has_variants", true}, {"images", Json::array()}, {"inventories", rows},
         {"variants", Json::array({{{"_id", "ei-s"}, {"sku", "SH-S"}, {"price", 9.0}, {"options", {{"size", "S"}}}},
                                   {{"_id", "ei-m"}, {"sku", "SH-M"}, {"price", 9.0}, {"stock_quantity", 0}, {"options", {{"size", "M"}}}},
                                   {{"_id", "ei-l"}, {"sku", "SH-L"}, {"price", 9.0}, {"options", {{"size", "L"}}}}})}});
    InventoryEditStep *inventory = openEditor(QStringLiteral("ei-held"));
    ASSERT_TRUE(inventory);
    VariantManagementSection *section = inventory->variantSection();
    ASSERT_TRUE(section);
    const auto edits = section->findChildren<CField *>(QStringLiteral("variantStock"));
    QStringList shown;
    // The outer loop follows the editor's row order and the inner one finds the card with the same
    // localId, so the figures come out in row order however findChildren lists the cards.
    for (const auto &variant : section->rows()) {
        for (auto *card : section->findChildren<QWidget *>(QStringLiteral("variantRow"))) {
            if (card->property("localId").toString() != variant.localId) continue;
            QLineEdit *edit = card->findChild<CField *>(QStringLiteral("variantStock"))->lineEdit();
            shown << edit->text();
            EXPECT_TRUE(edit->isReadOnly()) << variant.localId.toStdString();
            EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus) << "a figure to read, not a field to type in";
        }
    }
    // Counted over the whole section, so a stock field outside the matched cards would show up
    // here.
    EXPECT_EQ(edits.size(), 3);
    EXPECT_EQ(shown, (QStringList{"16", "3", "10"}));
}

// Runs from stored document to stored document: load, edit, save, then read what the server holds.
// It shows that the holder carries the step's writes into the save.
TEST_F(EditInventorySaved, StockSettingsAreSavedAndTheProductsVariantsReachTheEditor) {
    // No low_stock_threshold is stored, so the field starts at "5" and a saved 12.0 can only come
    // from the typing below.
    standin.server().backend().documents().insertWithId(
        QStringLiteral("pos_products"),
        {{"_id", "ei-tee"}, {"store_id", standin::seed::kStorePhnomPenhId}, {"name", "Tee"}, {"slug", "tee"}, {"sku", "TEE"},
         {"status", "active"}, {"selling_price", 12.5}, {"primary_category_id", "cat-1"}, {"has_variants", true},
         {"track_inventory", true}, {"allow_backorder", false}, {"images", Json::array()}, {"inventories", Json::array()},
         {"variants", Json::array({{{"_id", "ei-v1"}, {"sku", "TEE-S"}, {"price", 12.5}, {"stock_quantity", 3},
                                    {"options", {{"size", "S"}}}},
                                   {{"_id", "ei-v2"}, {"sku", "TEE-M"}, {"price", 13.0}, {"options", {{"size", "M"}}}}})}});
    InventoryEditStep *inventory = openEditor(QStringLiteral("ei-tee"));
    ASSERT_TRUE(inventory);

    // The holder's variant maps reach the editor as the product's rows, in API mode.
    VariantManagementSection *section = inventory->variantSection();
    ASSERT_TRUE(section);
    ASSERT_EQ(section->inputs().rows.size(), 2);
    EXPECT_EQ(section->inputs().rows[0].id.value_or(QString()), "ei-v1");
    EXPECT_EQ(section->inputs().rows[0].localId, "ei-v1");
    // `inventories` is empty for this product, so the variant's own stock_quantity of 3 is what
    // the row shows.
    EXPECT_EQ(section->inputs().rows[0].stock, 3.0);
    EXPECT_EQ(section->inputs().rows[1].sku.value_or(QString()), "TEE-M");
    // The stored `options` arrive in the row as `attributes`.
    EXPECT_EQ(section->inputs().rows[1].attributes.value_or(JsonValue(Json())).get(), Json({{"size", "M"}}));
    EXPECT_EQ(section->inputs().productId, "ei-tee");
    EXPECT_TRUE(section->inputs().repository);
    EXPECT_EQ(inventory->thresholdField()->text(), "5");  // the product has none

    inventoryTypeInto(inventory->thresholdField()->lineEdit(), "12");
    // The field now reads "1.5" while the edit data keeps 12.0. The save has to send the stored
    // value, not the text on the screen.
    inventoryPasteInto(inventory->thresholdField()->lineEdit(), "1.5");  // nothing written
    inventory->backorderRow()->toggle()->click();
    EXPECT_EQ((*bloc->state().editData)["low_stock_threshold"], 12.0);

    bloc->add(product_detail_event::Saved{});
    // Waits for both signs, the save being over and editing having ended. If editing does not end,
    // the wait runs out and the holder's error text is printed.
    ASSERT_TRUE(waitUntil([this] { return bloc->state().status != ProductDetailStatus::saving && !bloc->state().isEditing; },
                          std::chrono::seconds(10)))
        << bloc->state().errorMessage.value_or(QString()).toStdString();
    const auto found = standin.server().backend().documents().get(QStringLiteral("pos_products"), QStringLiteral("ei-tee"));
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)["low_stock_threshold"], 12.0);
    EXPECT_EQ((*found)["allow_backorder"], true);
    // This key and the two below were not edited, so they have to come through the save as they
    // were.
    EXPECT_EQ((*found)["track_inventory"], true);
    EXPECT_EQ((*found)["has_variants"], true);
    EXPECT_EQ((*found)["variants"].size(), 2u);
}
