// The edit wizard's shipping, additional information and review steps: starting texts, what each
// edit writes, the width bands of the shipping card, the feature list, the review's rows, and the
// edits of both editing steps saved through the real detail holder to the stand-in.

#include "backend.h"
#include "core/i18n/i18n.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/detail/product_detail_format.h"
#include "feature/product/presentation/edit/edit_additional_step.h"
#include "feature/product/presentation/edit/edit_review_step.h"
#include "feature/product/presentation/edit/edit_shipping_step.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/shipped_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace product;
using testing_support::waitUntil;

namespace edit_steps_testing {

// Installs the shipped English texts in the process-wide Localization and makes English current.
// The tests compare against real messages, and since the instance outlives a test, whoever calls
// this empties the texts again afterwards.
void useShippedEnglish() {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
}

// Replaces the whole text through real key events, so the field reports as it does for a user:
// once per key, not once per text. That is why the tests look at the last update instead of
// counting them.
void typeInto(QLineEdit *edit, const QString &text) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    // Typing an empty string would send no key at all, so clearing needs a Backspace on the
    // selection.
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    else QTest::keyClicks(edit, text);
}

// A step alone in a window, driven the way the wizard drives it: every update lands in the edit
// data and the step is drawn again from it.
struct EditStepsHarness : ::testing::Test {
    // Parent of the opened step, so resetting it destroys the step as well.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Plays the wizard's edit data: it holds the start values plus every update written since.
    Json data = Json::object();
    // Every reported edit in order, with its own copy of the value, so later changes to `data` do
    // not alter what was recorded.
    std::vector<std::pair<QString, Json>> updates;
    // Stays null until the create function has returned; an update reported during construction is
    // recorded but draws nothing.
    EditStep *step = nullptr;

    void SetUp() override { useShippedEnglish(); }
    // The widgets go while the texts are still in place; only then are the English texts emptied
    // for the next test.
    void TearDown() override {
        window.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Builds a step from `start` through its create function, places it in the shown window and
    // returns it as its concrete type. The margins are zero, so the step gets the full `width`.
    template <class Step>
    Step *open(EditStep *(*create)(EditStepContext, const Json &, QWidget *), Json start, int width = 900) {
        data = std::move(start);
        EditStepContext context;
        // Runs inside the step's own signal handling, so each edit also checks that the step can
        // bear being redrawn while it is still reporting.
        context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
            const Json &value = *shared;
            updates.emplace_back(key, value);
            data[json::str(key)] = value;
            if (step) step->render(data);
        };
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        step = create(std::move(context), data, window.get());
        column->addWidget(step);
        window->resize(width, 900);
        window->show();
        // Lets the show and layout events run, so sizes and focus are settled before the test
        // starts typing.
        QCoreApplication::processEvents();
        auto *typed = qobject_cast<Step *>(step);
        EXPECT_TRUE(typed);
        return typed;
    }

    // Gives an empty key and a null value when nothing was written, so a comparison fails cleanly
    // instead of reading the back of an empty vector.
    std::pair<QString, Json> last() const { return updates.empty() ? std::pair<QString, Json>{} : updates.back(); }
};

// The rows the summary keeps under the group titled `titleKey`; none when the group is not there.
std::optional<std::vector<std::pair<QString, QString>>> reviewRowsOf(const Json &data, const char *titleKey) {
    for (const ReviewGroup &group : editReviewGroups(data)) {
        if (group.titleKey != QLatin1String(titleKey)) continue;
        std::vector<std::pair<QString, QString>> rows;
        // The value is dereferenced unchecked, which relies on shownItems() leaving out every item
        // that has none.
        for (const ReviewItem &item : group.shownItems()) rows.emplace_back(item.labelKey, *item.value);
        return rows;
    }
    // No group at all is kept apart from a group without rows, which would come back as an empty
    // list.
    return std::nullopt;
}

// Looks one row up by its label key. No value comes back both when the group is missing and when
// the group lacks that row.
std::optional<QString> reviewValueOf(const Json &data, const char *titleKey, const char *labelKey) {
    const auto rows = reviewRowsOf(data, titleKey);
    if (!rows) return std::nullopt;
    for (const auto &[label, value] : *rows)
        if (label == QLatin1String(labelKey)) return value;
    return std::nullopt;
}

} // namespace edit_steps_testing

using namespace edit_steps_testing;

// --- Shipping ---

TEST(EditStepsNumberText, ShortestExactTextWithAPointZeroForWholeNumbers) {
    // 2.0 and the integer 2 must read alike, 0.1 must not show binary rounding digits, and 1e21 is
    // written out without an exponent. Null gives an empty text, and a stored string passes
    // through unchanged.
    const std::vector<std::pair<Json, QString>> cases = {
        {2.0, "2.0"}, {Json(2), "2.0"}, {12.75, "12.75"}, {0.1, "0.1"}, {1e21, "1000000000000000000000.0"},
        {Json(nullptr), ""}, {"1.5 kg", "1.5 kg"}};
    for (const auto &[value, text] : cases) EXPECT_EQ(editNumberText(value), text) << value.dump();
}

TEST_F(EditStepsHarness, ShippingStartsFromTheStoredValuesAndWritesEveryEdit) {
    // The start data mixes the forms a stored value can take: a whole-number integer (12 shows as
    // "12.0"), an explicit null and absent keys. The last two both give an empty field or a switch
    // that is off.
    auto *shipping = open<ShippingEditStep>(createShippingEditStep,
                                            {{"weight", 2.0}, {"weight_unit", "g"}, {"dim_length", 12}, {"dim_width", nullptr},
                                             {"dim_unit", "in"}, {"is_fragile", true}});
    EXPECT_EQ(shipping->weightField()->text(), "2.0");
    EXPECT_EQ(shipping->lengthField()->text(), "12.0");
    EXPECT_EQ(shipping->widthField()->text(), "");
    EXPECT_EQ(shipping->heightField()->text(), "");  // absent
    EXPECT_EQ(shipping->weightUnitList()->currentText(), "g");
    EXPECT_EQ(shipping->dimensionUnitList()->currentText(), "in");
    EXPECT_TRUE(shipping->fragileRow()->isChecked());
    EXPECT_FALSE(shipping->signatureRow()->isChecked());
    EXPECT_EQ(shipping->findChild<QWidget *>("edit_shipping_dim_height"), shipping->heightField());
    // The switch's object name sits on the checkbox inside the row, not on the row itself.
    EXPECT_EQ(shipping->findChild<QCheckBox *>("edit_shipping_requires_signature_switch"), shipping->signatureRow()->toggle());

    // Typed text as a number; what is no measure stays with its message and writes nothing, so
    // the last measure stands; an empty field writes null.
    const QString invalid = QStringLiteral("Enter a number, like 1,250.50");
    // The rows are typed one after another into the same field, so their order matters: " 1.25"
    // writes 1.25, then "-5" and "abc" are refused and 1.25 is still the last update, then ""
    // writes null and "7" writes 7.0.
    const struct {
        const char *typed;
        Json value;
        QString message;
    } typed[] = {{"3.5", 3.5, {}},           {" 1.25", 1.25, {}}, {"-5", 1.25, "Enter 0 or more"},
                 {"abc", 1.25, invalid},     {"", nullptr, {}},   {"7", 7.0, {}}};
    for (CField *field : {shipping->weightField(), shipping->lengthField(), shipping->heightField()})
        for (const auto &c : typed) {
            SCOPED_TRACE(field->objectName().toStdString() + " " + c.typed);
            typeInto(field->lineEdit(), QString::fromLatin1(c.typed));
            // The text stays as typed even though every key caused a redraw; "3.5" must not turn
            // into "3.0.5" by being reformatted after its first digit.
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(field->validationText(), c.message);
            // The object name without its prefix is the key in the edit data:
            // "edit_shipping_dim_length" writes "dim_length".
            EXPECT_EQ(last().first, field->objectName().mid(int(qstrlen("edit_shipping_"))));
            EXPECT_EQ(last().second, c.value);
        }

    shipping->dimensionUnitList()->setFocus();
    // Down on the closed list picks the next unit, here from "in" to "ft", and reports it like a
    // choice by hand.
    QTest::keyClick(shipping->dimensionUnitList(), Qt::Key_Down);
    EXPECT_EQ(last(), std::make_pair(QStringLiteral("dim_unit"), Json("ft")));
    shipping->signatureRow()->toggle()->click();
    EXPECT_EQ(last(), std::make_pair(QStringLiteral("requires_signature"), Json(true)));

    // Units and switches follow the edit data; typed texts stay as typed.
    const auto count = updates.size();
    // A changed copy is drawn directly, without passing through the update callback, so any new
    // entry in `updates` could only come from the drawing itself.
    Json later = data;
    later["weight"] = 9.0;
    later["weight_unit"] = "oz";
    later["is_fragile"] = false;
    shipping->render(later);
    EXPECT_EQ(updates.size(), count);  // drawing reports nothing
    EXPECT_EQ(shipping->weightUnitList()->currentText(), "oz");
    EXPECT_FALSE(shipping->fragileRow()->isChecked());
    // The drawn data says 9.0, yet the field keeps the "7" typed last. Overwriting it would
    // disturb a user in the middle of typing.
    EXPECT_EQ(shipping->weightField()->text(), "7");
}

TEST_F(EditStepsHarness, AnUnknownStoredUnitIsShownFirstAsItIs) {
    auto *shipping = open<ShippingEditStep>(createShippingEditStep, {{"weight_unit", "stone"}});
    QStringList items;
    for (int i = 0; i < shipping->weightUnitList()->count(); ++i) items << shipping->weightUnitList()->itemText(i);
    // The unknown unit is put in front of the four known ones, so the stored value stays visible
    // and selectable instead of being silently replaced.
    EXPECT_EQ(items, QStringList({"stone", "kg", "g", "lb", "oz"}));
    EXPECT_EQ(shipping->weightUnitList()->currentText(), "stone");
    EXPECT_EQ(shipping->dimensionUnitList()->currentText(), "cm");  // absent
    // Showing an unknown unit, or "cm" for an absent one, is display only. Writing it back would
    // change a product nobody has edited.
    EXPECT_TRUE(updates.empty());

    shipping->weightUnitList()->setFocus();
    // Moves from "stone" to "kg". The harness redraws from the new value while the list is still
    // reporting, so the list is refilled inside its own signal and "stone" drops out.
    QTest::keyClick(shipping->weightUnitList(), Qt::Key_Down);
    EXPECT_EQ(last(), std::make_pair(QStringLiteral("weight_unit"), Json("kg")));
    EXPECT_EQ(shipping->weightUnitList()->count(), 4);  // the known unit's list again
    EXPECT_EQ(shipping->weightUnitList()->currentText(), "kg");
}

TEST_F(EditStepsHarness, ShippingRowsFollowTheCardsWidthAcrossBothLines) {
    auto *shipping = open<ShippingEditStep>(createShippingEditStep, {{"weight", 1.0}});
    QWidget *weightRow = shipping->weightRow();
    // Brings the weight row to an exact width by resizing the window by the difference. If the row
    // is 840 wide in a window of 900 and 480 is wanted, the window becomes 540, which keeps the 60
    // taken up around the row.
    const auto settle = [&](int rowWidth) {
        // A scroll bar may come or go with the new height: measure again until the row has the width.
        for (int attempt = 0; attempt < 4 && weightRow->width() != rowWidth; ++attempt) {
            window->resize(window->width() - weightRow->width() + rowWidth, 900);
            waitUntil([&] { return weightRow->width() == rowWidth; }, std::chrono::milliseconds(300));
        }
        QCoreApplication::processEvents();
        // Both rows must have the wanted width, because each band's expectations cover the weight
        // row and the dimension row together.
        return weightRow->width() == rowWidth && shipping->dimensionRow()->width() == rowWidth;
    };
    // Maps to the step's coordinates, since the compared widgets may have different parents and
    // their own positions would not be comparable.
    const auto box = [&](QWidget *widget) { return QRect(widget->mapTo(shipping, QPoint(0, 0)), widget->size()); };
    // QRect::bottom() is top + height - 1, so an upper box at 0 with height 40 ends at 39 and a
    // lower box starting at 40 counts as below. Boxes side by side in one line do not.
    const auto below = [&](QWidget *lower, QWidget *upper) { return box(lower).top() >= box(upper).bottom(); };

    // The widths sit on both sides of each limit. At 419 everything is stacked, from 420 the
    // weight stands beside its unit, and from 480 the dimensions also share one line; 479 and 420
    // lie in the middle band.
    struct Band {
        int width;
        bool weightBesideUnit;
        bool dimensionsInOneRow;
    };
    // Down and up again: the layout follows every resize.
    for (const Band band : {Band{480, true, true}, Band{419, false, false}, Band{479, true, false}, Band{420, true, false},
                            Band{600, true, true}, Band{419, false, false}}) {
        // Stops the test when the width is not reached, because the checks below would then
        // measure another band.
        ASSERT_TRUE(settle(band.width)) << band.width;
        QWidget *weightUnit = shipping->weightUnitList()->parentWidget();
        QWidget *dimensionUnit = shipping->dimensionUnitList()->parentWidget();
        // Compares for equality with the negated flag, so both a missing and an unwanted line
        // break fail.
        EXPECT_EQ(below(weightUnit, shipping->weightField()), !band.weightBesideUnit) << band.width;
        EXPECT_EQ(below(shipping->heightField(), shipping->lengthField()), !band.dimensionsInOneRow) << band.width;
        // Holds in every band: when the dimensions wrap, they do so in pairs, length with width
        // and height with its unit, never one per line.
        EXPECT_FALSE(below(shipping->widthField(), shipping->lengthField())) << band.width;
        EXPECT_FALSE(below(dimensionUnit, shipping->heightField())) << band.width;
        if (band.dimensionsInOneRow) {
            // The unit has a fixed width only when all four share a line; in the wrapped layout
            // its width is left unchecked.
            EXPECT_EQ(dimensionUnit->width(), 72) << band.width;
        }
        if (band.weightBesideUnit) {
            EXPECT_GT(shipping->weightField()->width(), weightUnit->width()) << band.width;
        }
    }
}

// --- Additional information ---

TEST_F(EditStepsHarness, ListFieldsStartJoinedAndWriteTheirTrimmedPieces) {
    auto *additional = open<AdditionalEditStep>(createAdditionalEditStep,
                                                {{"tags", {"eco", "gift"}}, {"seo_title", "Rice basket"},
                                                 {"seo_description", "Woven by hand"}, {"seo_keywords", {"rice"}}});
    EXPECT_EQ(additional->tagsField()->text(), "eco, gift");
    EXPECT_EQ(additional->seoTitleField()->text(), "Rice basket");
    EXPECT_EQ(additional->seoDescriptionField()->text(), "Woven by hand");
    EXPECT_EQ(additional->seoKeywordsField()->text(), "rice");

    // The text is split at commas, each piece is trimmed and empty pieces are dropped, while order
    // and repeats stay: "a,,b, a" gives a, b, a. Text made only of commas and blanks writes an
    // empty list, not null.
    const std::vector<std::pair<QString, Json>> typed = {
        {", ,  ,", Json::array()}, {"red, blue,", Json{"red", "blue"}}, {" red ,blue", Json{"red", "blue"}},
        {"a,,b, a", Json{"a", "b", "a"}}};
    for (CField *field : {additional->tagsField(), additional->seoKeywordsField()})
        for (const auto &[text, list] : typed) {
            // Each key writes a list and triggers a redraw. Typing "red," writes only "red", so a
            // redraw that put the joined list back would swallow the comma and a second entry
            // could never be typed.
            typeInto(field->lineEdit(), text);
            EXPECT_EQ(last().first, field == additional->tagsField() ? "tags" : "seo_keywords");
            EXPECT_EQ(last().second, list) << text.toStdString();
            EXPECT_EQ(field->text(), text);  // kept as typed
        }

    // Unlike the list fields, the title is written exactly as typed, with its outer blanks.
    typeInto(additional->seoTitleField()->lineEdit(), " Basket ");
    EXPECT_EQ(last(), std::make_pair(QStringLiteral("seo_title"), Json(" Basket ")));
    additional->seoDescriptionField()->editor()->setFocus();
    // The description is a multi-line editor that typeInto does not take, so the cursor goes to
    // the end with Ctrl+End and a character is appended to the stored text.
    QTest::keyClick(additional->seoDescriptionField()->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(additional->seoDescriptionField()->editor(), "!");
    EXPECT_EQ(last(), std::make_pair(QStringLiteral("seo_description"), Json("Woven by hand!")));
}

TEST_F(EditStepsHarness, FeaturesAreAddedTrimmedAndRemovedByPosition) {
    auto *additional = open<AdditionalEditStep>(createAdditionalEditStep, {{"tags", Json::array()}});
    EXPECT_TRUE(additional->shownFeatures().isEmpty());  // only the add row
    EXPECT_TRUE(additional->featureRemoveButtons().isEmpty());
    EXPECT_EQ(additional->tagsField()->text(), "");

    // A blank feature adds nothing and keeps its text.
    typeInto(additional->newFeatureField()->lineEdit(), "   ");
    // The field holds only blanks, which trim to nothing, so the press must neither write a list
    // nor clear the field.
    additional->addFeatureButton()->click();
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(additional->newFeatureField()->text(), "   ");

    for (const char *typed : {" USB powered ", "Dimmable"}) {
        typeInto(additional->newFeatureField()->lineEdit(), typed);
        additional->addFeatureButton()->click();
    }
    // The second feature is appended to the list that already holds the first, which works because
    // the first update was stored and drawn before the next press.
    EXPECT_EQ(data["key_features"], Json({"USB powered", "Dimmable"}));
    EXPECT_EQ(additional->newFeatureField()->text(), "");
    EXPECT_EQ(additional->shownFeatures(), QStringList({"USB powered", "Dimmable"}));
    ASSERT_EQ(additional->featureRemoveButtons().size(), 2);

    // A start list, the position whose remove button is pressed, and the list that must be
    // written.
    struct Removal {
        Json features;
        int index;
        Json left;
    };
    // Two equal features show that removal goes by position: removing by value would take both and
    // leave an empty list. The other rows press a middle and a first button.
    for (const auto &[features, index, left] :
         {Removal{{"Same", "Same"}, 1, {"Same"}}, Removal{{"A", "B", "C"}, 1, {"A", "C"}}, Removal{{"A", "B"}, 0, {"B"}}}) {
        // Set directly instead of through an update, so each round starts from its own list and
        // not from what the previous one left.
        data["key_features"] = features;
        additional->render(data);  // the list follows the edit data
        // Must hold before the next line indexes the buttons.
        ASSERT_EQ(additional->featureRemoveButtons().size(), qsizetype(features.size()));
        additional->featureRemoveButtons().at(index)->click();
        EXPECT_EQ(last(), std::make_pair(QStringLiteral("key_features"), left));
        // Checked right after the press: the step must already report only its current rows, even
        // if the widget of the pressed row has not been destroyed yet.
        EXPECT_EQ(additional->featureRemoveButtons().size(), qsizetype(left.size()));
    }
    // Widgets given to deleteLater() are destroyed only when this event is delivered, so it is
    // forced here. Otherwise findChildren below would still count the old rows beside the one left
    // from the last round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the pressed rows go
    EXPECT_EQ(additional->findChildren<QWidget *>("editFeatureRow").size(), 1);
}

// --- Review ---

TEST(EditStepsReviewRows, EachRowFollowsItsRule) {
    // This test has no fixture, so it loads the texts itself and empties them at its end.
    useShippedEnglish();
    const QString yes = i18n("common.yes");
    const QString no = i18n("common.no");
    // The text shown for a row that is always present but has no value, such as name, SKU or
    // selling price. Optional rows such as barcode, cost and weight disappear instead.
    const QString dash = QStringLiteral("\u2013");
    // One review row looked up in one set of edit data; group and label are translation keys, the
    // value is the finished text.
    struct Case {
        const char *what;
        Json data;
        const char *group;
        const char *label;
        std::optional<QString> value;  // none: no such row
    };
    // Margin is (selling - cost) / selling: 10 and 7.5 give 25.0%, 10 and 12 give -20.0%, 3 and 1
    // give 66.7%. A cost of 0 keeps its own row but yields no margin. With variants on, prices of
    // 18 and 16.25 become an ordered range, and equal ones a single price.
    const std::vector<Case> cases = {
        {"selling", {{"selling_price", 10}, {"cost_price", 7.5}}, "product.edit.steps.pricing", "product.edit.review.selling_price", "$10.00"},
        {"cost", {{"selling_price", 10}, {"cost_price", 7.5}}, "product.edit.steps.pricing", "product.edit.review.cost_price", "$7.50"},
        {"margin", {{"selling_price", 10}, {"cost_price", 7.5}}, "product.edit.steps.pricing", "product.edit.review.margin", "25.0%"},
        {"margin below cost", {{"selling_price", 10}, {"cost_price", 12}}, "product.edit.steps.pricing", "product.edit.review.margin", "-20.0%"},
        {"margin rounds", {{"selling_price", 3}, {"cost_price", 1}}, "product.edit.steps.pricing", "product.edit.review.margin", "66.7%"},
        {"no margin for cost 0", {{"selling_price", 10}, {"cost_price", 0}}, "product.edit.steps.pricing", "product.edit.review.margin", std::nullopt},
        {"cost 0 shown", {{"selling_price", 10}, {"cost_price", 0}}, "product.edit.steps.pricing", "product.edit.review.cost_price", "$0.00"},
        {"no selling", {{"cost_price", 5}}, "product.edit.steps.pricing", "product.edit.review.selling_price", dash},
        {"no margin without selling", {{"cost_price", 5}}, "product.edit.steps.pricing", "product.edit.review.margin", std::nullopt},
        {"no cost row", {{"selling_price", 10}, {"cost_price", nullptr}}, "product.edit.steps.pricing", "product.edit.review.cost_price", std::nullopt},
        {"compare-at", {{"compare_at_price", 12.5}}, "product.edit.steps.pricing", "product.edit.review.compare_at", "$12.50"},
        // Sold in variants: the variants' price or range, never the base price, and no margin on it.
        {"variants' one price", {{"selling_price", 15}, {"cost_price", 7}, {"has_variants", true},
                                 {"variants", {{{"price", 16.25}}, {{"price", 16.25}}}}},
         "product.edit.steps.pricing", "product.edit.review.selling_price", "$16.25"},
        {"variants' range", {{"selling_price", 15}, {"has_variants", true}, {"variants", {{{"price", 18}}, {{"price", 16.25}}}}},
         "product.edit.steps.pricing", "product.edit.review.selling_price", "$16.25 - $18.00"},
        {"no margin on a base price", {{"selling_price", 15}, {"cost_price", 7}, {"has_variants", true},
                                       {"variants", {{{"price", 16.25}}}}},
         "product.edit.steps.pricing", "product.edit.review.margin", std::nullopt},
        {"variants off", {{"selling_price", 15}, {"has_variants", false}, {"variants", {{{"price", 16.25}}}}},
         "product.edit.steps.pricing", "product.edit.review.selling_price", "$15.00"},
        {"absent tracking", Json::object(), "product.edit.steps.inventory", "product.edit.review.track_inventory", yes},
        {"tracking off", {{"track_inventory", false}}, "product.edit.steps.inventory", "product.edit.review.track_inventory", no},
        {"absent backorder", Json::object(), "product.edit.steps.inventory", "product.edit.review.allow_backorder", no},
        {"absent variants", Json::object(), "product.edit.steps.inventory", "product.edit.review.has_variants", no},
        {"variants", {{"has_variants", true}}, "product.edit.steps.inventory", "product.edit.review.has_variants", yes},
        {"empty barcode", {{"barcode", ""}}, "product.edit.steps.basic_info", "product.edit.review.barcode", std::nullopt},
        {"barcode", {{"barcode", "8850001"}}, "product.edit.steps.basic_info", "product.edit.review.barcode", "8850001"},
        {"empty hs code", {{"hs_code", ""}}, "product.edit.steps.basic_info", "product.edit.review.hs_code", std::nullopt},
        {"no name", {{"name", ""}}, "product.edit.steps.basic_info", "product.edit.review.name", dash},
        {"no sku", Json::object(), "product.edit.steps.basic_info", "product.edit.review.sku", dash},
        {"absent status", Json::object(), "product.edit.steps.basic_info", "product.edit.review.status", statusLabel(ProductStatus::draft)},
        {"status wire text", {{"status", "pending_review"}}, "product.edit.steps.basic_info", "product.edit.review.status",
         statusLabel(ProductStatus::pendingReview)},
        {"weight", {{"weight", 2.0}}, "product.edit.steps.shipping", "product.edit.review.weight", "2.0 kg"},
        {"weight with unit", {{"weight", 250}, {"weight_unit", "g"}}, "product.edit.steps.shipping", "product.edit.review.weight", "250.0 g"},
        {"no weight", {{"weight", nullptr}}, "product.edit.steps.shipping", "product.edit.review.weight", std::nullopt},
        {"absent fragile", Json::object(), "product.edit.steps.shipping", "product.edit.review.fragile", no},
        {"tags", {{"tags", {"eco", "gift"}}}, "product.edit.review.tags_section", "product.edit.review.tags", "eco, gift"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reviewValueOf(c.data, c.group, c.label), c.value) << c.what;
    // The table takes its expected status texts from statusLabel itself, so this ties that
    // function to the translation. The wire text is "pending_review" while the translation key
    // ends in "pendingReview".
    EXPECT_EQ(statusLabel(ProductStatus::pendingReview), i18n("product.status.pendingReview"));

    // Groups: no tags group for an empty list.
    for (const Json &tags : {Json::array(), Json(nullptr)})
        EXPECT_FALSE(reviewRowsOf({{"tags", tags}}, "product.edit.review.tags_section")) << tags.dump();
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

TEST_F(EditStepsHarness, TheReviewIsDrawnAgainFromEveryRender) {
    auto *review = open<ReviewEditStep>(createReviewEditStep, {{"name", "Rice Basket"}, {"tags", {"eco"}}});
    // Reads the title keys from a property, so the order of the groups can be checked
    // independently of the language.
    const auto titles = [&] {
        QStringList shown;
        for (QWidget *box : review->groupBoxes()) shown << box->property("titleKey").toString();
        return shown;
    };
    const auto values = [&] {
        QStringList shown;
        for (auto *label : review->findChildren<QLabel *>("reviewValue")) shown << label->text();
        return shown;
    };
    EXPECT_EQ(titles(), QStringList({"product.edit.steps.basic_info", "product.edit.steps.pricing", "product.edit.steps.inventory",
                                     "product.edit.steps.shipping", "product.edit.review.tags_section"}));
    EXPECT_TRUE(values().contains("Rice Basket"));

    // Passed straight to render, so the review must take everything from this argument. Inventory
    // and shipping have no data here but keep their groups; only the empty tag list removes one.
    review->render({{"name", "Rice Basket XL"}, {"tags", Json::array()}, {"selling_price", 4}});
    EXPECT_EQ(titles().size(), 4);
    EXPECT_TRUE(values().contains("Rice Basket XL"));
    // QStringList::contains compares whole entries, so "Rice Basket XL" does not count as a match.
    // The old label must be out of reach as soon as render returns, without any event processing.
    EXPECT_FALSE(values().contains("Rice Basket"));
    EXPECT_TRUE(values().contains("$4.00"));
    EXPECT_TRUE(updates.empty());
}

TEST_F(EditStepsHarness, EveryStepSpeaksKhmerWithoutABareKey) {
    // Replaces the English that the fixture's SetUp made current.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Fills the optional values too, since rows like barcode, HS code, cost and compare-at price
    // are not drawn without them and their labels would go unchecked.
    const Json data = {{"weight", 1.0}, {"tags", {"eco"}}, {"key_features", {"Woven"}}, {"selling_price", 4},
                       {"cost_price", 3}, {"barcode", "885"}, {"hs_code", "4602"}, {"compare_at_price", 5}};
    for (auto create : {createShippingEditStep, createAdditionalEditStep, createReviewEditStep}) {
        // Created without a parent, so the unique_ptr is the sole owner. The context has no update
        // callback, which is enough because nothing is edited here.
        std::unique_ptr<QWidget> shown(create(EditStepContext{}, data, nullptr));
        QStringList texts;
        for (auto *label : shown->findChildren<QLabel *>()) texts << label->text();
        for (auto *button : shown->findChildren<QPushButton *>()) texts << button->text() << button->toolTip();
        for (auto *edit : shown->findChildren<QLineEdit *>()) texts << edit->placeholderText();
        for (auto *edit : shown->findChildren<QPlainTextEdit *>()) texts << edit->placeholderText();
        // The check relies on an untranslated text appearing as its own key, so anything shown
        // that starts with a key prefix has no Khmer text.
        for (const QString &text : texts)
            EXPECT_FALSE(text.startsWith(QLatin1String("product.")) || text.startsWith(QLatin1String("common.")))
                << text.toStdString();
    }
    // TearDown empties only the English texts, so the Khmer ones and the current language are put
    // back here.
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    Localization::instance().setLanguage(QStringLiteral("en"));
}

// --- Both editing steps through the real holder, saved to the stand-in ---

struct EditStepsSaved : product_testing::SignedInStandin {
    // The real state holder: it keeps the edit data that the harness above keeps by hand, and
    // saves through the repository.
    std::shared_ptr<ProductDetailBloc> bloc;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    void SetUp() override {
        SignedInStandin::SetUp();
        useShippedEnglish();
        bloc = std::make_shared<ProductDetailBloc>(std::make_shared<ProductRepositoryImpl>(api));
    }
    void TearDown() override {
        // The steps listen to the bloc, so they are destroyed before it is closed.
        window.reset();
        bloc->close();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Creates a step wired to the bloc: edits go in as FieldUpdated events and come back as state
    // changes that redraw the step. Editing must already be on, because the edit data is
    // dereferenced here.
    template <class Step>
    Step *show(EditStep *(*create)(EditStepContext, const Json &, QWidget *)) {
        EditStepContext context;
        context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
            bloc->add(product_detail_event::FieldUpdated{key, shared});
        };
        auto *step = create(std::move(context), *bloc->state().editData, window.get());
        // The callback holds a bare pointer to the step, and the test deletes its first step while
        // the bloc goes on changing. Listening therefore has to end with the step passed as the
        // first argument.
        bloc->listen(step, [step](const auto &, const auto &now) { step->render(*now.editData); });
        window->resize(900, 900);
        window->show();
        // The window has no layout, so the step is sized by hand. It is also shown explicitly,
        // because a child added to an already visible window stays hidden; that is the case for
        // the second step.
        step->resize(900, 900);
        step->show();
        QCoreApplication::processEvents();
        return qobject_cast<Step *>(step);
    }
};

TEST_F(EditStepsSaved, ShippingAndAdditionalEditsReachTheServer) {
    // Put directly into the server's store. The product has no weight unit and no dimensions, so
    // what is stored for them later must come from the edits and the step's defaults.
    standin.server().backend().documents().insertWithId(
        QStringLiteral("pos_products"),
        {{"_id", "es-basket"}, {"store_id", standin::seed::kStorePhnomPenhId}, {"name", "Rice Basket"}, {"slug", "rice-basket"},
         {"sku", "RB-1"}, {"status", "active"}, {"selling_price", 12.5}, {"primary_category_id", "cat-1"},
         {"weight", 2.0}, {"key_features", {"Woven"}}, {"images", Json::array()}, {"variants", Json::array()},
         {"inventories", Json::array()}});
    bloc->add(product_detail_event::Load{{QStringLiteral("es-basket"), std::nullopt}});
    // The load goes through the repository and finishes later, whereas the switch to editing below
    // is expected to take effect at once.
    ASSERT_TRUE(waitUntil([this] { return bloc->state().status == ProductDetailStatus::loaded; }));
    bloc->add(product_detail_event::EditToggled{});
    ASSERT_TRUE(bloc->state().isEditing);

    auto *shipping = show<ShippingEditStep>(createShippingEditStep);
    ASSERT_TRUE(shipping);
    EXPECT_EQ(shipping->weightField()->text(), "2.0");
    typeInto(shipping->weightField()->lineEdit(), "2.5");
    typeInto(shipping->lengthField()->lineEdit(), "30");
    shipping->weightUnitList()->setFocus();
    // The absent unit is shown as "kg", so one step down gives "g".
    QTest::keyClick(shipping->weightUnitList(), Qt::Key_Down);
    shipping->fragileRow()->toggle()->click();
    EXPECT_EQ(shipping->weightUnitList()->currentText(), "g");
    delete shipping;  // the wizard goes on to the next step

    // Built from the bloc's edit data, not from the first step, so the shipping edits survive only
    // because the bloc has them.
    auto *additional = show<AdditionalEditStep>(createAdditionalEditStep);
    ASSERT_TRUE(additional);
    EXPECT_EQ(additional->shownFeatures(), QStringList({"Woven"}));
    typeInto(additional->tagsField()->lineEdit(), "eco, gift,");
    typeInto(additional->seoKeywordsField()->lineEdit(), "rice, basket");
    typeInto(additional->newFeatureField()->lineEdit(), "Solar dried");
    additional->addFeatureButton()->click();
    EXPECT_EQ(additional->shownFeatures(), QStringList({"Woven", "Solar dried"}));

    bloc->add(product_detail_event::Saved{});
    // Both conditions are needed: right after the event the status may not be "saving" yet, but
    // editing is still on, so the wait cannot end early. If editing never ends, it runs out after
    // ten seconds and prints the bloc's error.
    ASSERT_TRUE(waitUntil([this] { return bloc->state().status != ProductDetailStatus::saving && !bloc->state().isEditing; },
                          std::chrono::seconds(10)))
        << bloc->state().errorMessage.value_or(QString()).toStdString();
    const auto found = standin.server().backend().documents().get(QStringLiteral("pos_products"), QStringLiteral("es-basket"));
    ASSERT_TRUE(found);
    const Json &stored = *found;
    EXPECT_EQ(stored["weight"], 2.5);
    EXPECT_EQ(stored["weight_unit"], "g");
    EXPECT_EQ(stored["is_fragile"], true);
    // The flat edit keys are stored nested: "dim_length" ends up as dimensions.length and
    // "seo_keywords" as seo.keywords. The unit was never touched, so "cm" is the default saved
    // along with the typed length.
    EXPECT_EQ(stored["dimensions"]["length"], 30.0);
    EXPECT_EQ(stored["dimensions"]["unit"], "cm");
    EXPECT_EQ(stored["tags"], Json({"eco", "gift"}));
    EXPECT_EQ(stored["key_features"], Json({"Woven", "Solar dried"}));
    EXPECT_EQ(stored["seo"]["keywords"], Json({"rice", "basket"}));
}
