// The creation wizard's inventory, shipping, additional information and review steps: the
// keyword chips and field marks, the review's inclusion rules, every edit reported as one key and
// value, and the steps drawn in a window from the real state holder over the stand-in.

#include "core/theme/app_theme.h"
#include "feature/product/presentation/create/additional_info_step.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/create/review_step.h"
#include "feature/product/presentation/create/shipping_step.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "feature/product/product_screens_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace product;
using testing_support::waitUntil;
namespace pce = product_create_event;

namespace create_steps_testing {

// The confidence is the number that sorts a suggestion into sure or doubtful. In the cases below
// 59 counts as low and 60 as confident, so tests of that border use exactly these two values.
AiTextSuggestion suggestion(const char *text, int confidence) { return {QString::fromUtf8(text), confidence}; }

// One character from the Khmer block, U+1780 to U+17FF, is enough, so mixed text such as a Khmer
// name followed by "Iced Coffee" counts as Khmer. The block lies within 16 bits, so testing QChar
// by QChar needs no care for surrogate pairs. Empty text gives false.
bool hasKhmer(const QString &text) {
    for (const QChar ch : text)
        if (ch.unicode() >= 0x1780 && ch.unicode() <= 0x17FF) return true;
    return false;
}

// One-line fields and text areas name their label differently, so both names are tried and the
// first one found is used. A field with neither gives a null string, which makes the caller's
// comparison fail instead of dereferencing null.
QString labelOf(QWidget *field) {
    for (const char *name : {"cFieldLabel", "cTextAreaLabel"})
        if (auto *label = field->findChild<QLabel *>(QString::fromLatin1(name))) return label->text();
    return {};
}

// Every text a step shows: labels, buttons, inputs' placeholders.
QStringList visibleTexts(QWidget *root) {
    // Visibility is asked relative to root, so a step can still be read when its own page is
    // covered by one opened later. Root itself is not examined, only its descendants, and the
    // placeholder of a multi-line editor is not collected.
    QStringList texts;
    for (auto *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty()) texts << label->text();
    for (auto *button : root->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(root) && !button->text().isEmpty()) texts << button->text();
    for (auto *edit : root->findChildren<QLineEdit *>())
        if (edit->isVisibleTo(root) && !edit->placeholderText().isEmpty()) texts << edit->placeholderText();
    return texts;
}

using ShownGroups = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Flattens the review into plain strings, so one comparison covers titles, labels, values and
// their order. A group whose items are all left out disappears here, which is how the cases
// express that a group is not shown. It relies on shownItems() returning only items that hold a
// value, because the value is dereferenced without a check.
ShownGroups shownGroups(const Json &data) {
    ShownGroups out;
    for (const ReviewGroup &group : reviewGroups(data)) {
        std::vector<std::pair<std::string, std::string>> items;
        for (const ReviewItem &item : group.shownItems()) items.emplace_back(item.labelKey.toStdString(), item.value->toStdString());
        if (!items.empty()) out.emplace_back(group.titleKey.toStdString(), std::move(items));
    }
    return out;
}

// The steps in a window, drawn from a real state holder; every edit is recorded and sent to it
// the way the wizard page does. `shownResult`, when set, is drawn as the state's analysis result.
struct CreateStepsWindow : product_testing::ProductScreens {
    // Made afresh in SetUp for each test, so no form data carries over from one test to the next.
    std::shared_ptr<ProductCreateBloc> bloc;
    // Reported edits in order of arrival, across all steps opened in the test. Values a test
    // stores through update() are not in it, so its size also tells whether a click reported
    // anything.
    std::vector<std::pair<QString, Json>> updates;
    // Laid over the state only while drawing; the bloc never learns of it. It therefore produces
    // suggestions without any field counting as filled by the analysis. Set it before open(),
    // because assigning it does not redraw a step that is already showing.
    std::optional<ProductAnalysisResult> shownResult;
    // Holds the pictures written by jpeg(). The directory is deleted with the fixture, so the
    // paths kept in the form data stay valid for the whole test.
    QTemporaryDir files;

    void SetUp() override {
        // The base fixture is set up first, so that it is in place when the repository is fetched
        // for the bloc.
        ProductScreens::SetUp();
        bloc = std::make_shared<ProductCreateBloc>(sl.get<ProductRepository>());
    }

    void TearDown() override {
        // Reverse order of SetUp: the bloc is closed while the base fixture it was built on still
        // stands.
        bloc->close();
        ProductScreens::TearDown();
    }

    // The argument is a patch: keys it names are replaced and the others keep their values, so
    // storing a title leaves the images alone. Tests read data() directly after this call, without
    // waiting for an event loop.
    void update(Json data) { bloc->add(pce::DataUpdated{JsonValue(std::move(data))}); }
    const Json &data() const { return bloc->state().data(); }
    // With nothing reported yet this gives an empty key and a null value, so a comparison fails
    // cleanly; calling back() on an empty vector would be undefined behaviour.
    std::pair<QString, Json> lastUpdate() const { return updates.empty() ? std::pair<QString, Json>{} : updates.back(); }

    void draw(CreateStep *step, const ProductCreateState &state) {
        // Works on a copy because the state passed in is const and belongs to the bloc. A set
        // shownResult replaces whatever result that state carries.
        ProductCreateState shown = state;
        if (shownResult) shown.analysisResult = shownResult;
        step->render(shown, {});
    }

    // Pushes a step as a page and closes the loop an edit travels: the control reports key and
    // value, the callback records them and hands a patch to the bloc, and the listener draws the
    // step again from the new state.
    template <class Step>
    Step *open() {
        CreateStepCallbacks callbacks;
        callbacks.onUpdate = [this](const QString &key, const Json &value) {
            // Recorded before the bloc hears of it. The redraw happens because of the update, so
            // an edit reported during that redraw would land after this one and the list keeps its
            // true order.
            updates.emplace_back(key, value);
            Json patch = Json::object();
            // One edit becomes an object with one key; choosing "g" as weight unit gives
            // {"weight_unit": "g"}. The other form values are not resent.
            patch[json::str(key)] = value;
            update(std::move(patch));
        };
        // Filled in by the page builder below, which captures it by reference. This works only
        // because push() runs the builder before it returns: the pointer is used on the very next
        // lines, and the reference dies with this function.
        Step *step = nullptr;
        navigator->push(PageRoute{{QStringLiteral("/create-step"), {}}, [&](QWidget *parent) {
                                      step = new Step(callbacks, parent);
                                      return step;
                                  }});
        bloc->listen(step, [this, step](const auto &, const auto &now) { draw(step, now); });
        // Draws once by hand so the step starts from what is already stored, without depending on
        // a later change to trigger the first draw.
        draw(step, bloc->state());
        // Typing and focus need an active window. Running the pending events lets the page be
        // shown and laid out before a test clicks on it or measures it.
        host->activateWindow();
        QCoreApplication::processEvents();
        return step;
    }

    // Writes a one-colour 640 by 480 picture and returns it as a picked file. The save is checked
    // with EXPECT because ASSERT cannot be used in a function that returns a value; if the file
    // cannot be read back, the caller gets an empty PickedFile.
    PickedFile jpeg(const QString &name, QColor color) {
        QImage image(640, 480, QImage::Format_RGB888);
        image.fill(color);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG"));
        return PickedFile::fromPath(path).value_or(PickedFile{});
    }

    // Types at the cursor and does not replace what is there: "x" typed into "30" gives "30x". The
    // focus reason matters, since a line edit selects its whole text when focused by Tab and the
    // first key would then overwrite it. Call clear() first to replace the text.
    static void typeInto(QLineEdit *edit, const QString &text) {
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, text);
    }
    // Empties the field by a key press, as a user would. QLineEdit::clear() changes the text from
    // code and does not emit textEdited, so a step listening to that signal would miss it. In an
    // empty field the key does nothing.
    static void clear(QLineEdit *edit) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
};

} // namespace create_steps_testing

using namespace create_steps_testing;

// --- Keyword chips, marks and the summary: the rules alone ---

TEST(CreateStepsKeywordRules, ATappedChipJoinsTheKeywordsOnceEach) {
    // The text is split at commas, the parts are trimmed, empty parts and repeats that differ only
    // in case are dropped, and the chip goes through the same rules at the end. "usb,, lamp ,"
    // becomes usb and lamp, then "desk" joins them as "usb, lamp, desk". Existing text is tidied
    // too, even where the chip adds nothing new.
    const struct {
        const char *text;
        const char *chip;
        const char *expected;
    } cases[] = {
        {"usb,, lamp ,", "desk", "usb, lamp, desk"},
        {"usb, USB", "lamp", "usb, lamp"},  // the later duplicate goes
        {"", " desk ", "desk"},
        {" , ,", "desk", "desk"},
        {"Lamp", "lamp", "Lamp"},  // the first spelling stays
    };
    for (const auto &c : cases)
        EXPECT_EQ(keywordsWithChip(QString::fromUtf8(c.text), QString::fromUtf8(c.chip)).toStdString(), c.expected) << c.text;

    // The list keeps the spelling typed by the seller, while the look of a chip is found by
    // comparing trimmed text without regard to case.
    const QStringList present = presentKeywords(QStringLiteral("usb, Cable"));
    EXPECT_EQ(present, (QStringList{QStringLiteral("usb"), QStringLiteral("Cable")}));
    EXPECT_EQ(keywordChipLook(suggestion("cable", 90), present), KeywordChipLook::taken);
    // Being taken outranks low confidence: at 20 this chip would look low if its keyword were not
    // already in the text.
    EXPECT_EQ(keywordChipLook(suggestion(" CABLE ", 20), present), KeywordChipLook::taken);
    EXPECT_EQ(keywordChipLook(suggestion("desk", 59), present), KeywordChipLook::low);
    // The border belongs to the upper side: 60 is normal, one less is low.
    EXPECT_EQ(keywordChipLook(suggestion("desk", 60), present), KeywordChipLook::normal);
}

// The summary is translated text, so the shipped English texts are loaded first and emptied again
// at the end, to keep them from leaking into other tests.
TEST(CreateStepsKeywordRules, MarksAndTheSummaryFollowTheSuggestions) {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    ProductAnalysisResult result;
    result.seoSuggestions.metaTitle = suggestion("Desk lamp", 80);
    result.seoSuggestions.metaDescription = suggestion("A lamp", 55);
    result.seoSuggestions.keywords = {suggestion("lamp", 90), suggestion("light", 40)};
    result.seoSuggestions.tags = {suggestion("home", 10)};  // tags are not counted

    // The title at 80 and "lamp" at 90 are confident; the description at 55 and "light" at 40 need
    // a check. The tag at 10 would make it three to check if tags counted.
    EXPECT_EQ(seoConfidenceCount(result.seoSuggestions), (SeoConfidenceCount{2, 2}));
    EXPECT_EQ(seoSummaryText(result.seoSuggestions).toStdString(), "Photo analysis has suggestions: 2 confident, 2 to check.");
    // Both doubtful suggestions are lifted, one exactly to the border of 60. With nothing left to
    // check the summary drops its numbers and uses the shorter sentence.
    result.seoSuggestions.metaDescription->confidence = 60;
    result.seoSuggestions.keywords[1].confidence = 100;
    EXPECT_EQ(seoSummaryText(result.seoSuggestions).toStdString(), "Photo analysis has suggestions for the search texts.");

    // Being filled by the analysis wins over having a suggestion, and it holds even when no result
    // is present. The remaining fields are marked only if the result has a suggestion for them,
    // which is why the alt text, left unset here, gets no mark.
    const QSet<QString> filled{QStringLiteral("seo_title")};
    const struct {
        const char *key;
        bool withResult;
        SeoFieldMark expected;
    } marks[] = {
        {"seo_title", true, SeoFieldMark::filled},
        {"seo_description", true, SeoFieldMark::suggested},
        {"seo_keywords", true, SeoFieldMark::suggested},
        {"seo_alt_text", true, SeoFieldMark::none},
        {"seo_description", false, SeoFieldMark::none},
        {"seo_title", false, SeoFieldMark::filled},
    };
    for (const auto &m : marks)
        EXPECT_EQ(seoFieldMark(QString::fromLatin1(m.key), m.withResult ? std::optional(result) : std::nullopt, filled),
                  m.expected)
            << m.key << " " << m.withResult;
    // The mark is appended to the label after a space, a check mark for filled and a star for
    // suggested. Without a mark the label comes back unchanged, with no trailing space.
    EXPECT_EQ(seoFieldLabel(QStringLiteral("Meta title"), SeoFieldMark::filled), QStringLiteral("Meta title \u2713"));
    EXPECT_EQ(seoFieldLabel(QStringLiteral("Keywords"), SeoFieldMark::suggested), QStringLiteral("Keywords \u2726"));
    EXPECT_EQ(seoFieldLabel(QStringLiteral("Keywords"), SeoFieldMark::none), QStringLiteral("Keywords"));
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

// --- The review's inclusion rules ---

TEST(CreateStepsReviewRules, GroupsShowOnlyTheItemsTheirRulesKeep) {
    // Group titles and item labels are compared as keys, but values such as "Yes" or "3 variants"
    // are already translated, so the English texts must be in place before the groups are built.
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    // What an empty form shows. The switches have a value even when nothing is stored: stock is
    // tracked, and backorders, fragile and signature are off. The other groups have no item to
    // show and are left out entirely.
    const ShownGroups defaults{{"product.edit.steps.inventory",
                                {{"product.create.review.track_stock", "Yes"},
                                 {"product.edit.inventory.allow_backorders_title", "No"}}},
                               {"product.edit.steps.shipping",
                                {{"product.edit.review.fragile", "No"}, {"product.edit.review.signature_required", "No"}}}};
    // Takes the defaults by value, so each case gets its own copy with one group added. Position 0
    // puts the group before inventory, position 2 after shipping, which also fixes the order of
    // the groups.
    const auto withGroup = [&](ShownGroups groups, std::size_t at, ShownGroups::value_type group) {
        groups.insert(groups.begin() + std::ptrdiff_t(at), std::move(group));
        return groups;
    };
    // Each case states the complete list, so a group or item that should be absent fails as surely
    // as a missing one. Empty strings and a null threshold leave their item out. With hasVariants
    // set, a type and a count replace the prices even if a selling price is stored, and variants
    // that are not an array count as 0.
    const struct {
        const char *name;
        Json data;
        ShownGroups expected;
    } cases[] = {
        {"a brand-new form", Json::object(), defaults},
        {"no sku and no unit", {{"name", "Lamp"}, {"barcode", ""}, {"hs_code", ""}},
         withGroup(defaults, 0, {"product.edit.steps.basic_info", {{"product.edit.review.name", "Lamp"}}})},
        {"every basic value", {{"name", "Lamp"}, {"sku", "L-1"}, {"unit_id", "pcs"}, {"barcode", "885"}, {"hs_code", "9405"}},
         withGroup(defaults, 0,
              {"product.edit.steps.basic_info",
               {{"product.edit.review.name", "Lamp"},
                {"product.edit.review.sku", "L-1"},
                {"product.create.review.unit", "pcs"},
                {"product.edit.review.barcode", "885"},
                {"product.edit.review.hs_code", "9405"}}})},
        {"variants instead of prices",
         {{"hasVariants", true}, {"variants", Json::array({Json::object(), Json::object(), Json::object()})},
          {"selling_price", 10}, {"coin_config", {{"coin_enabled", true}}}},
         withGroup(defaults, 0,
              {"product.create.pricing.title",
               {{"product.create.review.type", i18n(QStringLiteral("product.create.pricing.has_variants_title")).toStdString()},
                {"product.create.review.count", "3 variants"}}})},
        {"variants that are no list", {{"hasVariants", true}, {"variants", "x"}},
         withGroup(defaults, 0,
              {"product.create.pricing.title",
               {{"product.create.review.type", i18n(QStringLiteral("product.create.pricing.has_variants_title")).toStdString()},
                {"product.create.review.count", "0 variants"}}})},
        {"prices in the one formatter, coins off",
         {{"selling_price", 1234.5}, {"cost_price", 4}, {"coin_config", {{"coin_enabled", false}}}},
         withGroup(defaults, 0,
              {"product.edit.steps.pricing",
               {{"product.edit.review.selling_price", "$1,234.50"},
                {"product.edit.review.cost_price", "$4.00"},
                {"product.edit.pricing.coin_payment_title", "Disabled"},
                {"product.create.review.earn_coins", "Earn 10 coins"}}})},
        {"coins on, no earning on cash",
         {{"compare_at_price", 20.0}, {"coin_config", {{"coin_enabled", true}, {"coin_price", 500}, {"earn_coins_on_cash", false}}}},
         withGroup(defaults, 0,
              {"product.edit.steps.pricing",
               {{"product.edit.review.compare_at", "$20.00"},
                {"product.edit.pricing.coin_payment_title", "Enabled"},
                {"product.edit.pricing.coin_price_label", "\xF0\x9F\xAA\x99 500"},
                {"product.create.review.earn_coins", "Disabled"}}})},
        {"coins on without a price, an earn rate",
         {{"coin_config", {{"coin_enabled", true}, {"earn_rate", 2.5}}}},
         withGroup(defaults, 0,
              {"product.edit.steps.pricing",
               {{"product.edit.pricing.coin_payment_title", "Enabled"},
                {"product.edit.pricing.coin_price_label", "\xF0\x9F\xAA\x99 0"},
                {"product.create.review.earn_coins", "Earn 2.5 coins"}}})},
        {"inventory and shipping values",
         {{"trackStock", false}, {"allow_backorder", true}, {"low_stock_threshold", 5}, {"weight", 1.5},
          {"is_fragile", true}, {"requires_signature", false}},
         {{"product.edit.steps.inventory",
           {{"product.create.review.track_stock", "No"},
            {"product.edit.inventory.allow_backorders_title", "Yes"},
            {"product.create.review.low_stock_alert", "At 5 units"}}},
          {"product.edit.steps.shipping",
           {{"product.edit.review.weight", "1.5 kg"},
            {"product.edit.review.fragile", "Yes"},
            {"product.edit.review.signature_required", "No"}}}}},
        {"a cleared threshold and a weight unit", {{"low_stock_threshold", nullptr}, {"weight", 2.0}, {"weight_unit", "lb"}},
         {defaults[0],
          {"product.edit.steps.shipping",
           {{"product.edit.review.weight", "2.0 lb"},
            {"product.edit.review.fragile", "No"},
            {"product.edit.review.signature_required", "No"}}}}},
        {"a meta description without a title", {{"seo_title", ""}, {"seo_description", "Warm light"}},
         withGroup(defaults, 2,
              {"product.edit.additional.seo_section_title", {{"product.create.seo.meta_description_label", "Warm light"}}})},
    };
    // Some values come from fallbacks. A coin_config without an earn rate reads as 10 coins,
    // enabled coins without a price show 0, and a weight without a unit is shown in kg. The coin
    // price appears only while coins are enabled, and earn_coins_on_cash set to false turns the
    // earning line to "Disabled" instead of removing it.
    for (const auto &c : cases) EXPECT_EQ(shownGroups(c.data), c.expected) << c.name;

    const Json picked = toJson(PickedFile{QStringLiteral("/tmp/a.jpg"), QStringLiteral("a.jpg"), 3});
    // Of these six entries two survive: the picked file and the address. The blank string, the
    // number, the null and the object that is not a picked file are dropped. The spaces around the
    // address are kept, so blankness is judged on trimmed text but the entry itself is passed on
    // untouched.
    const Json raw = Json::array({" ", picked, " https://cdn.test/b.jpg ", 7, nullptr, Json::object({{"url", "x"}})});
    EXPECT_EQ(reviewImages(raw), Json::array({picked, " https://cdn.test/b.jpg "}));
    // Anything other than an array counts as no images, and the result is still an array, so
    // callers can loop over it without a check.
    EXPECT_EQ(reviewImages(Json("not a list")), Json::array());
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

// --- Steps 1 and 2 ---

TEST_F(CreateStepsWindow, EditsAreReportedAsKeyAndValueAndTextThatIsNoMeasureSaysSo) {
    auto *inventory = open<InventoryStep>();
    // On a new form tracking is on although nothing is stored, and the threshold stays empty
    // instead of showing a number the seller never gave.
    EXPECT_TRUE(inventory->trackStockRow()->isChecked());
    EXPECT_FALSE(inventory->backorderRow()->isChecked());
    EXPECT_TRUE(inventory->thresholdField()->isVisibleTo(inventory));
    EXPECT_EQ(inventory->thresholdField()->text(), QString());
    QLineEdit *threshold = inventory->thresholdField()->lineEdit();
    typeInto(threshold, QStringLiteral("7"));
    // The text is reported as a number, not as a string. The JSON library treats 7.0 and 7 as
    // equal, so this checks the value and not whether it is stored as an integer or a float.
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("low_stock_threshold"), Json(7.0)));

    auto *shipping = open<ShippingStep>();
    EXPECT_EQ(shipping->weightUnitList()->currentText(), QStringLiteral("kg"));
    EXPECT_EQ(shipping->dimensionUnitList()->currentText(), QStringLiteral("cm"));
    EXPECT_FALSE(shipping->fragileRow()->isChecked());
    EXPECT_FALSE(shipping->signatureRow()->isChecked());
    // What is no measure stays as typed with its message, and the last measure stands.
    const QString invalid = QStringLiteral("Enter a number, like 1,250.50");
    // The order of the cases matters, because fields are used more than once. The weight first
    // becomes 12.5, then clearing it writes null, and "-2" writes nothing, so null is what
    // remains. Spaces around " 4.25 " are ignored for the value but stay on screen. "inf" is
    // listed because common number parsers accept it, while here it must be refused like "abc".
    const struct {
        QLineEdit *field;
        const char *typed;
        const char *key;
        Json expected;
        QString message;
    } cases[] = {
        {shipping->weightField(), "12.5", "weight", 12.5, {}},
        {shipping->weightField(), "-2", "weight", Json(), "Enter 0 or more"},  // emptied first
        {shipping->lengthField(), "30", "length", 30.0, {}},
        {shipping->widthField(), " 4.25 ", "width", 4.25, {}},
        {shipping->heightField(), "abc", "height", Json(), invalid},
        {shipping->heightField(), "inf", "height", Json(), invalid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        clear(c.field);
        typeInto(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.typed));
        // The message label is found by the field's object name plus "Message" among the children
        // of its box. It has to exist even when there is nothing to say, since valid input is
        // checked as an empty text on that same label.
        EXPECT_EQ(c.field->parentWidget()->findChild<QLabel *>(c.field->objectName() + "Message")->text(), c.message);
        // Reading with a null default makes a key never written and a key cleared to null look the
        // same. The height, which never held a number, and the emptied weight can therefore share
        // one expectation.
        EXPECT_EQ(data().value(c.key, Json()), c.expected);
    }
    // A letter typed after a measure: the measure stands, nothing else is written.
    typeInto(shipping->lengthField(), QStringLiteral("x"));
    EXPECT_EQ(shipping->lengthField()->text(), QStringLiteral("30x"));
    EXPECT_EQ(data().at("length"), 30.0);
    clear(shipping->lengthField());
    // Emptying a field is reported as an explicit null. Since updates are merged into the form,
    // leaving the key out would keep the 30 stored earlier.
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("length"), Json(nullptr)));

    // The list needs the focus before it receives the arrow key, which moves it from "kg" to the
    // next entry.
    shipping->weightUnitList()->setFocus();
    QTest::keyClick(shipping->weightUnitList(), Qt::Key_Down);  // "g"
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("weight_unit"), Json("g")));
    QTest::mouseClick(shipping->fragileRow()->toggle(), Qt::LeftButton);
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("is_fragile"), Json(true)));
    QTest::mouseClick(shipping->signatureRow()->toggle(), Qt::LeftButton);
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("requires_signature"), Json(true)));
    // Reads the values back from the bloc, to show that the edits were merged and that the later
    // switches did not disturb the unit.
    EXPECT_EQ(data().at("weight_unit"), "g");
    EXPECT_EQ(data().at("is_fragile"), true);
}

// The values are entered while tracking is on, then tracking is switched off and on again. Hiding
// the controls must not write to their keys, or the seller would lose the settings by trying out
// the switch.
TEST_F(CreateStepsWindow, TrackingOffHidesItsPartAndKeepsItsValues) {
    auto *step = open<InventoryStep>();
    QTest::mouseClick(step->backorderRow()->toggle(), Qt::LeftButton);
    typeInto(step->thresholdField()->lineEdit(), QStringLiteral("4"));
    QTest::mouseClick(step->trackStockRow()->toggle(), Qt::LeftButton);
    // This key is written in camel case, unlike its neighbours such as allow_backorder. Both the
    // step and the review read it in this spelling.
    EXPECT_EQ(data().at("trackStock"), false);
    EXPECT_FALSE(step->backorderRow()->isVisibleTo(step));
    EXPECT_FALSE(step->thresholdField()->isVisibleTo(step));
    EXPECT_EQ(data().at("allow_backorder"), true);
    EXPECT_EQ(data().at("low_stock_threshold"), 4.0);

    QTest::mouseClick(step->trackStockRow()->toggle(), Qt::LeftButton);
    // The controls return with their old contents: the switch is still on and the field still
    // reads "4", without anything being entered again.
    EXPECT_TRUE(step->backorderRow()->isVisibleTo(step));
    EXPECT_TRUE(step->backorderRow()->isChecked());
    EXPECT_EQ(step->thresholdField()->text(), QStringLiteral("4"));
}

TEST_F(CreateStepsWindow, AVisitStartsFromTheStoredValuesAndTypedTextStaysOnScreen) {
    // Stored before any step is open, so these values can reach the fields only through the first
    // draw.
    update({{"low_stock_threshold", 5}, {"trackStock", true}, {"weight", 2.5}, {"weight_unit", "oz"}, {"height", 10.0},
            {"dimension_unit", "in"}, {"requires_signature", true}});
    auto *inventory = open<InventoryStep>();
    EXPECT_EQ(inventory->thresholdField()->text(), QStringLiteral("5"));
    auto *shipping = open<ShippingStep>();
    EXPECT_EQ(shipping->weightField()->text(), QStringLiteral("2.5"));
    // A stored number is shown according to its JSON type: the integer 5 above becomes "5", while
    // the float 10.0 keeps its decimal and becomes "10.0".
    EXPECT_EQ(shipping->heightField()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(shipping->weightUnitList()->currentText(), QStringLiteral("oz"));
    EXPECT_EQ(shipping->dimensionUnitList()->currentText(), QStringLiteral("in"));
    EXPECT_TRUE(shipping->signatureRow()->isChecked());

    // A value arriving from elsewhere leaves the text on screen; switches and units follow.
    update({{"weight", 9}, {"weight_unit", "lb"}, {"requires_signature", false}});
    // A redraw does not overwrite the text of a number field. Each key press causes a redraw, so
    // writing the stored value back would disturb text that is still being typed, such as "12." on
    // the way to "12.5". Switches and lists have no half-entered state and can follow at once.
    EXPECT_EQ(shipping->weightField()->text(), QStringLiteral("2.5"));
    EXPECT_EQ(shipping->weightUnitList()->currentText(), QStringLiteral("lb"));
    EXPECT_FALSE(shipping->signatureRow()->isChecked());
    // A unit the lists do not offer shows as stored.
    update({{"weight_unit", "KG"}});
    // The match with the offered units is exact, so "KG" is not taken for "kg". Showing it as
    // stored keeps the list from displaying a unit that differs from the data.
    EXPECT_EQ(shipping->weightUnitList()->currentText(), QStringLiteral("KG"));
}

TEST_F(CreateStepsWindow, TheShippingRowsFollowTheWidthAvailable) {
    auto *step = open<ShippingStep>();
    auto *weightRow = step->findChild<QWidget *>(QStringLiteral("weightRow"));
    auto *dimensionRow = step->findChild<QWidget *>(QStringLiteral("dimensionRow"));
    // Both rows are dereferenced in the helpers below, so the test stops here if either name is
    // not found.
    ASSERT_TRUE(weightRow && dimensionRow);
    // Brings the row, not the window, to the wanted width, because the layout depends on the room
    // the row has. The final ASSERT leaves only this lambda: a miss is recorded as a failure, but
    // the test continues with its comparisons.
    const auto settle = [&](int rowWidth) {
        // A scroll bar may come or go with the new height: measure again until the row has the width.
        for (int attempt = 0; attempt < 4 && weightRow->width() != rowWidth; ++attempt) {
            // Everything the window has beyond the row. With a window of 1000 and a row of 900
            // this is 100, so a wanted row of 450 needs a window of 550. It is computed anew in
            // each round, because a scroll bar changes it.
            const int outside = host->width() - weightRow->width();
            host->resize(rowWidth + outside, 800);
            waitUntil([&] { return weightRow->width() == rowWidth; }, std::chrono::milliseconds(300));
        }
        // Reaching the width does not mean the fields inside have been placed; the pending layout
        // events run before any position is read.
        QCoreApplication::processEvents();
        ASSERT_EQ(weightRow->width(), rowWidth);
    };
    // The boxes around the inputs: a list and a line edit differ in height inside equal boxes.
    const auto top = [&](QWidget *field) { return field->parentWidget()->mapTo(step, QPoint(0, 0)).y(); };

    // At this width both rows are stacked. The tested widths only bracket the switching points:
    // the weight row changes between 400 and 450, the dimension row somewhere between 450 and 600.
    settle(400);
    EXPECT_GT(top(step->weightUnitList()), top(step->weightField()));
    EXPECT_GT(top(step->heightField()), top(step->lengthField()));

    settle(450);  // the weight beside its unit, the dimensions in two rows
    // Side by side the weight gets more room than its unit. The four dimension controls form
    // pairs, length with width and height with unit, so none of them is left alone in a line.
    EXPECT_EQ(top(step->weightUnitList()), top(step->weightField()));
    EXPECT_GT(step->weightField()->width(), step->weightUnitList()->width());
    EXPECT_EQ(top(step->widthField()), top(step->lengthField()));
    EXPECT_GT(top(step->heightField()), top(step->lengthField()));
    EXPECT_EQ(top(step->dimensionUnitList()), top(step->heightField()));

    // With enough room all four dimension controls share one line, so their boxes start at the
    // same height.
    settle(600);
    EXPECT_EQ(top(step->heightField()), top(step->lengthField()));
    EXPECT_EQ(top(step->dimensionUnitList()), top(step->lengthField()));
}

// --- Step 3 ---

TEST_F(CreateStepsWindow, FeatureRowsEditRemoveAndAppendInPlace) {
    update({{"features", {"Bright", "Dimmable", "USB powered"}}});
    auto *step = open<AdditionalInfoStep>();
    ASSERT_EQ(step->featureInputs().size(), 3);
    // The middle row is removed on purpose: it shows that the entry goes by its position and that
    // the rows after it move up with their texts intact.
    QTest::mouseClick(step->featureRemoveButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(data().at("features"), Json::array({"Bright", "USB powered"}));
    // The removed row may leave the step only once events have run, so the count is waited for.
    // The result of the wait is not used, because the ASSERT below reports a row that stayed.
    waitUntil([&] { return step->featureInputs().size() == 2; }, std::chrono::milliseconds(500));
    ASSERT_EQ(step->featureInputs().size(), 2);
    EXPECT_EQ(step->featureInputs().at(0)->text(), QStringLiteral("Bright"));
    EXPECT_EQ(step->featureInputs().at(1)->text(), QStringLiteral("USB powered"));

    QTest::mouseClick(step->addFeatureButton(), Qt::LeftButton);
    // A new row is stored at once as an empty string. That gives it an index of its own, and
    // typing then changes the entry at that index instead of adding another.
    EXPECT_EQ(data().at("features"), Json::array({"Bright", "USB powered", ""}));
    ASSERT_EQ(step->featureInputs().size(), 3);
    typeInto(step->featureInputs().at(2), QStringLiteral("Warm"));
    EXPECT_EQ(data().at("features"), Json::array({"Bright", "USB powered", "Warm"}));
    typeInto(step->featureInputs().at(0), QStringLiteral("!"));
    // An edit in any row reports the whole list under one key, not only the changed entry. Typing
    // into the first row after the third shows that each input is still tied to its own position
    // after the removal and the addition.
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("features"), Json::array({"Bright!", "USB powered", "Warm"})));
}

// The texts stored here come from the form and not from an analysis, so the labels carry neither
// mark even though the fields have content.
TEST_F(CreateStepsWindow, WithoutAnAnalysisNothingIsSuggested) {
    update({{"seo_title", "Desk lamp"}, {"seo_keywords", "lamp"}});
    auto *step = open<AdditionalInfoStep>();
    // The banner and the suggestion row are absent, not merely hidden: the accessors return null,
    // so callers have to check before using them.
    EXPECT_EQ(step->summaryBanner(), nullptr);
    EXPECT_EQ(step->altSuggestionRow(), nullptr);
    EXPECT_TRUE(step->keywordChips().isEmpty());
    EXPECT_EQ(labelOf(step->metaTitleField()), QStringLiteral("Meta title"));
    EXPECT_EQ(labelOf(step->metaDescriptionField()), QStringLiteral("Meta description"));
    EXPECT_EQ(step->metaTitleField()->text(), QStringLiteral("Desk lamp"));
    EXPECT_EQ(step->keywordsField()->text(), QStringLiteral("lamp"));
    typeInto(step->altTextField()->lineEdit(), QStringLiteral("A lamp"));
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("seo_alt_text"), Json("A lamp")));
    // The description is a multi-line editor, which typeInto() cannot take, so focus and keys go
    // to it directly.
    step->metaDescriptionField()->editor()->setFocus();
    QTest::keyClicks(step->metaDescriptionField()->editor(), QStringLiteral("Warm"));
    EXPECT_EQ(data().at("seo_description"), "Warm");
}

TEST_F(CreateStepsWindow, SuggestionsOfferChipsAndTheAltTextToCopy) {
    ProductAnalysisResult result;
    result.seoSuggestions.metaTitle = suggestion("Desk lamp", 80);
    result.seoSuggestions.metaDescription = suggestion("A warm lamp", 55);
    result.seoSuggestions.altText = suggestion("A brass desk lamp", 59);
    result.seoSuggestions.keywords = {suggestion("desk", 90), suggestion("Lamp", 70), suggestion("cable", 40)};
    // Set before the step opens, so the first draw already includes it. The bloc knows nothing of
    // this result and so has no field recorded as filled, which is why all four labels below get
    // the star and not the check mark.
    shownResult = result;
    update({{"seo_title", "My lamp"}, {"seo_keywords", "usb,, lamp ,"}});
    auto *step = open<AdditionalInfoStep>();

    EXPECT_EQ(labelOf(step->metaTitleField()), QStringLiteral("Meta title \u2726"));
    EXPECT_EQ(labelOf(step->metaDescriptionField()), QStringLiteral("Meta description \u2726"));
    EXPECT_EQ(labelOf(step->keywordsField()), QStringLiteral("Keywords \u2726"));
    EXPECT_EQ(labelOf(step->altTextField()), QStringLiteral("Image alt text \u2726"));
    ASSERT_NE(step->summaryBanner(), nullptr);
    // Confident are the title at 80, "desk" at 90 and "Lamp" at 70. To check are the description
    // at 55, the alt text at 59 and "cable" at 40; unlike tags, the alt text does count.
    EXPECT_EQ(step->summaryBanner()->findChild<QLabel *>(QStringLiteral("seoSummaryText"))->text(),
              QStringLiteral("Photo analysis has suggestions: 3 confident, 3 to check."));

    QList<QPushButton *> chips = step->keywordChips();
    // Chips keep the order of the suggested keywords, so positions 0, 1 and 2 stand for "desk",
    // "Lamp" and "cable". "Lamp" is taken because the stored text already contains "lamp".
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips.at(0)->property("look").toString(), QStringLiteral("normal"));
    EXPECT_EQ(chips.at(1)->property("look").toString(), QStringLiteral("taken"));
    EXPECT_FALSE(chips.at(1)->isEnabled());
    EXPECT_EQ(chips.at(2)->property("look").toString(), QStringLiteral("low"));
    auto *lowPill = chips.at(2)->findChild<QLabel *>(QStringLiteral("confidencePill"));
    ASSERT_NE(lowPill, nullptr);
    EXPECT_TRUE(lowPill->property("low").toBool());

    // The field is given the focus first to show that a chip replaces its text even while the
    // seller is in it, unlike a value that arrives from elsewhere.
    step->keywordsField()->lineEdit()->setFocus();
    QTest::mouseClick(chips.at(0), Qt::LeftButton);
    EXPECT_EQ(lastUpdate(), std::make_pair(QStringLiteral("seo_keywords"), Json("usb, lamp, desk")));
    EXPECT_EQ(step->keywordsField()->text(), QStringLiteral("usb, lamp, desk"));
    // After the events have run the chips are fetched again, since the earlier pointers may belong
    // to buttons that have been replaced by the redraw.
    QCoreApplication::processEvents();
    chips = step->keywordChips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips.at(0)->property("look").toString(), QStringLiteral("taken"));
    // Compares the number of reports and not the last one, because reporting the same keywords a
    // second time would leave the last update looking unchanged.
    const std::size_t before = updates.size();
    QTest::mouseClick(chips.at(1), Qt::LeftButton);  // taken: nothing happens
    EXPECT_EQ(updates.size(), before);

    QWidget *alt = step->altSuggestionRow();
    ASSERT_NE(alt, nullptr);
    // At 59 the alt suggestion is just below the border, so the row, its pill and the warning icon
    // all have to show the doubt.
    EXPECT_TRUE(alt->property("low").toBool());
    EXPECT_NE(alt->findChild<QLabel *>(QStringLiteral("suggestionWarningIcon")), nullptr);
    auto *altPill = alt->findChild<QLabel *>(QStringLiteral("confidencePill"));
    ASSERT_NE(altPill, nullptr);
    EXPECT_TRUE(altPill->property("low").toBool());
    auto *use = alt->findChild<QPushButton *>(QStringLiteral("useAltSuggestionButton"));
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->text(), QStringLiteral("Use"));
    // Some text is typed first, so the check can tell replacing from appending: a copy that
    // appended would give the old text followed by the suggestion.
    typeInto(step->altTextField()->lineEdit(), QStringLiteral("old"));
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(data().at("seo_alt_text"), "A brass desk lamp");
    EXPECT_EQ(step->altTextField()->text(), QStringLiteral("A brass desk lamp"));
}

TEST_F(CreateStepsWindow, AnAnalysedPhotoMarksTheFieldsItFilled) {
    // Here the result comes from the bloc itself and shownResult stays unset. Only this route lets
    // the bloc know which fields the analysis filled, and that decides between the check mark and
    // the star.
    bloc->add(pce::AnalyzeImageRequested{jpeg(QStringLiteral("coffee.jpg"), QColor(0x6f4e37))});
    // The analysis runs asynchronously, so the test waits until a result is there and the running
    // flag has been cleared. Opening the step earlier would start its fields from the form as it
    // was before the analysis filled it.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().analysisResult && !bloc->state().isAnalyzing; }));
    auto *step = open<AdditionalInfoStep>();
    EXPECT_EQ(step->metaTitleField()->text(), QString::fromUtf8("កាហ្វេទឹកកក Iced Coffee"));
    EXPECT_EQ(step->keywordsField()->text(), QStringLiteral("coffee, iced, drink"));
    EXPECT_EQ(labelOf(step->metaTitleField()), QStringLiteral("Meta title \u2713"));
    EXPECT_EQ(labelOf(step->keywordsField()), QStringLiteral("Keywords \u2713"));
    // No suggestion came for the description or the alt text, so their labels stay plain even
    // though a result is present.
    EXPECT_EQ(labelOf(step->metaDescriptionField()), QStringLiteral("Meta description"));
    EXPECT_EQ(labelOf(step->altTextField()), QStringLiteral("Image alt text"));
    ASSERT_NE(step->summaryBanner(), nullptr);
    EXPECT_EQ(step->summaryBanner()->findChild<QLabel *>(QStringLiteral("seoSummaryText"))->text(),
              QStringLiteral("Photo analysis has suggestions for the search texts."));
    const QList<QPushButton *> chips = step->keywordChips();
    ASSERT_EQ(chips.size(), 3);
    // The analysis put its three keywords into the field, so each of its chips is already taken
    // and cannot be pressed.
    for (auto *chip : chips) EXPECT_FALSE(chip->isEnabled()) << chip->property("keyword").toString().toStdString();

    // The seller's own title is no longer the analysis's: its mark says a suggestion exists.
    typeInto(step->metaTitleField()->lineEdit(), QStringLiteral("!"));
    // One typed character is enough to lose the check mark. The suggestion itself is still there,
    // so the label falls back to the star instead of losing its mark.
    EXPECT_EQ(labelOf(step->metaTitleField()), QStringLiteral("Meta title \u2726"));
    EXPECT_EQ(step->metaTitleField()->text(), QString::fromUtf8("កាហ្វេទឹកកក Iced Coffee!"));
}

// --- Step 4 ---

TEST_F(CreateStepsWindow, TheReviewShowsItsImagesOnceWithTheCoverFirst) {
    const Json picked = toJson(jpeg(QStringLiteral("front.jpg"), Qt::darkCyan));
    // The blank entry comes first on purpose: it must be dropped before the cover is chosen, so
    // the picked file in second place becomes the cover and the heading counts 2 and not 3.
    update({{"images", Json::array({"  ", picked, standin.baseUrl().toString().toStdString() + "/missing.jpg"})},
            {"name", "Desk lamp"},
            {"selling_price", 12.5}});
    auto *step = open<ReviewStep>();
    EXPECT_EQ(step->imagesHeading()->text(), QStringLiteral("Images (2)"));
    const QList<QWidget *> tiles = step->imageTiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles.at(0)->property("source").toString(), QStringLiteral("file"));
    EXPECT_EQ(tiles.at(1)->property("source").toString(), QStringLiteral("url"));
    EXPECT_EQ(tiles.at(0)->findChild<QLabel *>(QStringLiteral("coverBadge"))->text(), QStringLiteral("Cover"));
    // Only the first tile carries a badge. On the others the label does not exist at all, so
    // looking it up gives null.
    EXPECT_EQ(tiles.at(1)->findChild<QLabel *>(QStringLiteral("coverBadge")), nullptr);
    EXPECT_EQ(tiles.at(0)->size(), QSize(80, 80));

    QStringList values;
    for (auto *value : step->findChildren<QLabel *>(QStringLiteral("reviewValue"))) values << value->text();
    EXPECT_TRUE(values.contains(QStringLiteral("Desk lamp")));
    EXPECT_TRUE(values.contains(QStringLiteral("$12.50")));

    // Other changes of the state leave the tiles (and their decoded pictures) as they are.
    update({{"seo_title", "Lamp"}});
    // Compares widget pointers, so it proves that the very same tiles are still in place and not
    // equal-looking new ones.
    EXPECT_EQ(step->imageTiles(), tiles);
    update({{"images", Json::array()}});
    // An empty list removes the tiles and hides the heading, so no "Images (0)" is left standing.
    EXPECT_TRUE(step->imageTiles().isEmpty());
    EXPECT_FALSE(step->imagesHeading()->isVisibleTo(step));
}

// --- Khmer and pictures ---

TEST_F(CreateStepsWindow, EveryStepSpeaksKhmerWithoutABareKey) {
    // The language is chosen before the steps are opened, so their texts are Khmer from the first
    // draw.
    useLanguage(QStringLiteral("km"));
    update({{"name", "Lamp"}, {"features", {"x"}}, {"weight", 1}, {"coin_config", {{"coin_enabled", true}}}});
    // Braced lists are evaluated from left to right, so the pages open in this order, each over
    // the one before. The pointers are used after all four are open, which relies on covered pages
    // staying alive.
    const std::vector<std::pair<const char *, QWidget *>> steps{{"inventory", open<InventoryStep>()},
                                                                {"shipping", open<ShippingStep>()},
                                                                {"additional", open<AdditionalInfoStep>()},
                                                                {"review", open<ReviewStep>()}};
    for (const auto &[name, step] : steps) {
        int khmer = 0;
        for (const QString &text : visibleTexts(step)) {
            // Text that still begins with a key prefix is a key that found no translation and was
            // shown as it is.
            EXPECT_FALSE(text.startsWith(QLatin1String("product.")) || text.startsWith(QLatin1String("common.")))
                << name << ": " << text.toStdString();
            if (hasKhmer(text)) ++khmer;
        }
        // A lower bound is used because not every text is translated: entered values such as
        // "Lamp" and units stay in Latin letters.
        EXPECT_GE(khmer, 4) << name;
    }
    // The cast holds because the review is the last pair in the list above; a step added behind it
    // would make this wrong.
    auto *review = static_cast<ReviewStep *>(steps.back().second);
    QStringList values;
    for (auto *value : review->findChildren<QLabel *>(QStringLiteral("reviewValue"))) values << value->text();
    // The Khmer word for "No", shown by the switches that are off by default. The weight next to
    // it was stored as an integer, so it reads "1 kg" and not "1.0 kg".
    EXPECT_TRUE(values.contains(QString::fromUtf8("ទេ"))) << values.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(values.contains(QString::fromUtf8("1 kg")));
}

TEST_F(CreateStepsWindow, PicturesOfStepsOneToFour) {
    // Style sheet and palette belong to the whole application, so they are kept here and put back
    // at the end; otherwise later tests would be drawn and measured in this theme.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    host->resize(1280, 800);
    update({{"name", "Brass desk lamp"},
            {"sku", "LAMP-01"},
            {"unit_id", "pcs"},
            {"selling_price", 24.9},
            {"cost_price", 11},
            {"images", Json::array({toJson(jpeg(QStringLiteral("a.jpg"), QColor(0xC9A227))),
                                    toJson(jpeg(QStringLiteral("b.jpg"), QColor(0x2E6F95)))})},
            {"low_stock_threshold", 5},
            {"weight", 1.2},
            {"length", 30},
            {"width", 18},
            {"height", 45},
            {"is_fragile", true},
            {"features", {"Dimmable warm light", "USB-C powered"}},
            {"seo_title", "Brass desk lamp with warm light"},
            {"seo_keywords", "lamp, desk"}});
    // Chosen so that one picture shows the three chip looks: "lamp" is taken by the stored
    // keywords, "brass" at 75 is normal and "reading light" at 45 is low.
    ProductAnalysisResult result;
    result.seoSuggestions.metaTitle = suggestion("Brass desk lamp", 88);
    result.seoSuggestions.altText = suggestion("A brass desk lamp on a wooden table", 72);
    result.seoSuggestions.keywords = {suggestion("lamp", 90), suggestion("brass", 75), suggestion("reading light", 45)};
    shownResult = result;
    // Each picture is taken right after its step opens, while that page is on top. The test
    // compares nothing itself; the pictures are there to be looked at.
    open<InventoryStep>();
    screenshot(QStringLiteral("create_step_1.png"));
    open<ShippingStep>();
    screenshot(QStringLiteral("create_step_2.png"));
    open<AdditionalInfoStep>();
    screenshot(QStringLiteral("create_step_3.png"));
    open<ReviewStep>();
    screenshot(QStringLiteral("create_step_4.png"));
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}
