// Step 0 of the edit wizard: the status chips and the primary category selector on their own,
// then the step over a real detail state holder against the stand-in: what each action writes,
// the missing-category error of a refused save, the product's saved brand through pick and
// clear, the read-only SKU, the scanner, and the step deleted while a picker is open.

#include "support/showing_camera.h"
#include "core/platform/camera_scanner.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/custom_app_bar.h"
#include "feature/brand/data/brand_json.h"
#include "feature/brand/data/brand_repository_impl.h"
#include "feature/brand/presentation/widgets/brand_selection_sheet.h"
#include "feature/category/data/category_json.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/edit/edit_basic_step.h"
#include "feature/product/presentation/edit/edit_status_chips.h"
#include "feature/product/presentation/primary_category_selector.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/product_screens_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "store/document_store.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
namespace pde = product::product_detail_event;
using testing_support::waitUntil;

namespace {

QString editBasicCss(const QColor &color) { return create_look::css(color); }

// ---- the status chips -----------------------------------------------------------------------------

TEST(EditBasicChips, FourChipsInOrderTheSelectedOneInItsColourAndEveryTapReported) {
    // Filled by the callback, so both the order and the repeats of the taps can be compared
    // further down.
    QList<ProductStatus> reported;
    StatusChipSelector chips(ProductStatus::draft, [&](ProductStatus s) { reported << s; });
    const struct {
        ProductStatus status;
        // Opaque values with the alpha byte first, the same packing that QColor::rgba() returns,
        // so the two compare directly.
        QRgb color;
    } cases[] = {{ProductStatus::active, 0xFF2E7D32},
                 {ProductStatus::inactive, 0xFF616161},
                 {ProductStatus::draft, 0xFFE65100},
                 {ProductStatus::archived, 0xFF4527A0}};
    ASSERT_EQ(StatusChipSelector::choices().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(StatusChipSelector::choices().at(i), c.status);
        EXPECT_EQ(StatusChipSelector::colorOf(c.status).rgba(), c.color) << i;
        QPushButton *chip = chips.chip(c.status);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->text(), i18n(QStringLiteral("product.status.") + codeName(c.status)));
        const bool selected = c.status == ProductStatus::draft;
        EXPECT_EQ(chip->property("selected").toBool(), selected) << i;
        EXPECT_EQ(!chip->icon().isNull(), selected) << i << ": only the selected chip has the check mark";
        // The selected fill is the chip's own colour at 15 percent opacity, turned into text by
        // the same css helper as the product code. Searching the style sheet for that text must
        // succeed on the draft chip and fail on the other three.
        QColor fill(c.color);
        fill.setAlphaF(0.15);
        EXPECT_EQ(chip->styleSheet().contains(editBasicCss(fill)), selected) << i;
        EXPECT_EQ(chip->styleSheet().contains(QStringLiteral("font-weight: 700")), selected) << i;
    }

    // Draft is already selected when it is clicked, and archived is clicked twice. Three entries
    // in the list therefore mean that a report depends on the tap, not on a change of selection.
    chips.chip(ProductStatus::draft)->click();
    chips.chip(ProductStatus::archived)->click();
    chips.chip(ProductStatus::archived)->click();
    EXPECT_EQ(reported, (QList<ProductStatus>{ProductStatus::draft, ProductStatus::archived, ProductStatus::archived}))
        << "the selected chip reports again";
    EXPECT_TRUE(chips.chip(ProductStatus::archived)->property("selected").toBool());

    // A product can have a status that choices() does not offer. The archived selection from the
    // clicks above must then be dropped instead of lingering, and chip() answers null for such a
    // status, so its result needs a check before use.
    chips.setStatus(ProductStatus::pendingReview);
    for (const auto &c : cases) EXPECT_FALSE(chips.chip(c.status)->property("selected").toBool()) << "a status without a chip";
    EXPECT_EQ(chips.chip(ProductStatus::pendingReview), nullptr);
}

// ---- the primary category selector on its own -----------------------------------------------------

TEST(EditBasicSelector, LabelClearLinkBoxAndErrorRowFollowTheCategoryAndTheError) {
    category::CategoryModel withIcon;
    withIcon.id = QStringLiteral("c1");
    withIcon.name = QStringLiteral("Tea");
    // A loopback address keeps the test off outside hosts. The cases below only ask whether a
    // picture widget exists and how large it is; none waits for the image to load.
    withIcon.iconUrl = QStringLiteral("http://127.0.0.1:9/tea.png");
    category::CategoryModel emptyIcon = withIcon;
    emptyIcon.iconUrl = QString();
    // An empty address and an absent one are different values of the optional, and both must end
    // in the plain mark. Testing only whether the optional holds something would let the empty one
    // through.
    category::CategoryModel noIcon = withIcon;
    noIcon.iconUrl = std::nullopt;
    const AppColorScheme c = AppColorScheme::light();
    const struct {
        const char *label;
        std::optional<category::CategoryModel> category;
        std::optional<QString> error;
        bool picture;  // the category's own picture, else the plain mark
    } cases[] = {
        {"nothing", std::nullopt, std::nullopt, false},
        {"with an icon", withIcon, std::nullopt, true},
        {"an empty icon address", emptyIcon, std::nullopt, false},
        {"no icon address, with an error", noIcon, QStringLiteral("Choose one"), false},
        {"an error and a category", withIcon, QStringLiteral("Choose one"), true},
        {"an error and none", std::nullopt, QStringLiteral("Choose one"), false},
    };
    // Counts the callback over the whole test. setValue runs seven times below, once for each of
    // the six cases and once more before the clear, and none of these may raise it, so the final 1
    // belongs to the click alone.
    int changes = 0;
    PrimaryCategorySelector selector(std::nullopt, [&](auto) { ++changes; }, {.fieldKey = QStringLiteral("f"), .clearKey = QStringLiteral("x")});
    selector.resize(500, 160);
    selector.show();
    EXPECT_EQ(selector.labelText(), i18n(QStringLiteral("product.edit.basic.primary_category_field_label")) + " *")
        << "the marker is always shown";
    auto *marker = selector.findChild<QLabel *>(QStringLiteral("primary_category_required_marker"));
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->styleSheet().contains(c.error.name()));
    EXPECT_TRUE(marker->styleSheet().contains(QStringLiteral("700")));
    // One selector goes through all the cases, so each also checks that the state before it was
    // undone. From the fifth to the sixth, for example, the category and its picture must go while
    // the error stays.
    for (const auto &k : cases) {
        selector.setValue(k.category);
        selector.setErrorText(k.error);
        // isVisibleTo asks whether the button would show if the selector did, so the answer does
        // not depend on the state of the window.
        EXPECT_EQ(selector.clearButton()->isVisibleTo(&selector), k.category.has_value()) << k.label;
        EXPECT_EQ(selector.boxText(), k.category ? k.category->name : i18n(QStringLiteral("product.edit.basic.primary_category_tap_hint")))
            << k.label;
        // No events run between two cases. A former picture that was only scheduled for deletion
        // and still sat in the box would be found here, so it has to leave the box before the
        // setters return.
        auto *picture = selector.box()->findChild<AppNetworkImage *>();
        EXPECT_EQ(picture != nullptr, k.picture) << k.label;
        if (picture) {
            EXPECT_EQ(picture->size(), QSize(24, 24)) << k.label;
        }
        // Fill, outline and width depend on the error alone: with both an error and a category
        // set, the box still takes the error look.
        const QString box = selector.box()->styleSheet();
        const QColor fill = k.error ? create_look::tint(c.errorContainer, 0.12) : create_look::tint(c.surfaceContainerHighest, 0.35);
        const QColor outline = k.error ? c.error : create_look::tint(c.outlineVariant, 0.65);
        EXPECT_TRUE(box.contains(editBasicCss(fill))) << k.label << ": " << box.toStdString();
        EXPECT_TRUE(box.contains(editBasicCss(outline))) << k.label;
        // The text "1.5px" does not contain "1px", so the width of the error outline cannot
        // satisfy the check for the plain one.
        EXPECT_TRUE(box.contains(k.error ? QStringLiteral("1.5px") : QStringLiteral("1px"))) << k.label;
        auto *errorText = selector.findChild<QLabel *>(QStringLiteral("primary_category_error"));
        EXPECT_EQ(errorText->isVisibleTo(&selector), k.error.has_value()) << k.label;
        EXPECT_EQ(selector.findChild<QLabel *>(QStringLiteral("primary_category_error_icon"))->isVisibleTo(&selector), k.error.has_value())
            << k.label;
        if (k.error) {
            EXPECT_EQ(errorText->text(), *k.error) << k.label;
        }
    }

    selector.setValue(withIcon);
    // The selector empties its own value on this click; nobody calls setValue for it. The callback
    // and the hidden button must follow from the same click.
    selector.clearButton()->click();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(selector.value());
    EXPECT_FALSE(selector.isOpening()) << "clear opens no picker";
    EXPECT_FALSE(selector.clearButton()->isVisibleTo(&selector));
}

// ---- the step over a real detail state holder -------------------------------------------------------

using EditBasicCamera = testing_support::ShowingCamera;

// A product of PP01 with a brand and a primary category, opened for editing in a real detail
// state holder; step 0 sits on a page of its own, wired as the wizard wires it, and every
// update it reports is kept.
struct EditBasicScreen : product_testing::ProductScreens {
    std::shared_ptr<ProductDetailBloc> bloc;
    // SetUp registers this same object as the scanner plugin. Holding on to it lets a test wait
    // for onBarcodes to be set and then call it as if codes had come into view.
    std::shared_ptr<EditBasicCamera> camera = std::make_shared<EditBasicCamera>();
    // page and step point at the same widget, once for comparing with the navigator's current page
    // and once for reaching the step's fields. Both are QPointers, so they turn null when the
    // widget is deleted, which several tests bring about on purpose.
    QPointer<QWidget> page;
    QPointer<BasicInfoEditStep> step;
    // Key and value of each report in the order it came. Tests clear the list before an action so
    // that it holds that action's writes alone.
    std::vector<std::pair<QString, Json>> updates;
    brand::Brand savedBrand;

    // The base goes first because the session and the api used here belong to it. The brand is
    // fetched through that api before any product is stored, since editProduct copies its id, name
    // and logo into the document.
    void SetUp() override {
        ProductScreens::SetUp();
        sl.registerSingleton<AuthService>(session);
        PluginRegistry::instance().set<CameraScanner>(camera);
        savedBrand = firstListedBrand();
        bloc = std::make_shared<ProductDetailBloc>(std::make_shared<ProductRepositoryImpl>(api));
    }
    // The state holder reaches the server through the base's api, so it is closed before the base
    // takes its own things down.
    void TearDown() override {
        bloc->close();
        ProductScreens::TearDown();
    }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    // The brands of the picker's first page, as the client reads them.
    QList<brand::Brand> listedBrands() {
        brand::BrandRepositoryImpl repository(api);
        return testing_support::await(repository.getBrands(brand::BrandListQuery{})).brands;
    }
    // A gtest ASSERT needs a function that returns void. An empty list is therefore recorded as a
    // failure and answered with an empty brand, which also avoids calling first() on nothing.
    brand::Brand firstListedBrand() {
        const auto brands = listedBrands();
        EXPECT_FALSE(brands.isEmpty());
        return brands.isEmpty() ? brand::Brand{} : brands.first();
    }
    // Asks the server again, so the expected brand is read independently of the object the sheet
    // handed to the step. Only the first page is searched; an id beyond it counts as a failure.
    brand::Brand listedBrand(const QString &id) {
        for (const auto &b : listedBrands())
            if (b.id == id) return b;
        ADD_FAILURE() << "no listed brand " << id.toStdString();
        return {};
    }

    // Stores the product (with the first listed brand unless `withBrand` is false), loads it,
    // enters edit mode and opens step 0.
    void editProduct(bool withBrand = true) {
        // The texts here are the starting points the tests build on: typing one X after barcode
        // "111" has to give "111X". The category cat-1 exists only inside this document, so the
        // picker does not offer it.
        Json doc = {{"_id", "eb-1"},
                    {"store_id", standin::seed::kStorePhnomPenhId},
                    {"name", "Rice Basket"},
                    {"slug", "rice-basket"},
                    {"sku", "RB-1"},
                    {"status", "active"},
                    {"barcode", "111"},
                    {"hs_code", "1006"},
                    {"short_description", "Woven"},
                    {"description", "A basket for rice"},
                    {"selling_price", 12.5},
                    {"primary_category_id", "cat-1"},
                    {"primary_category", {{"_id", "cat-1"}, {"name", "Baskets"}, {"slug", "baskets"}}},
                    {"has_variants", false},
                    {"images", Json::array()},
                    {"variants", Json::array()},
                    {"inventories", Json::array()}};
        // For a product without a brand both keys stay out of the document altogether, rather than
        // being stored as null.
        if (withBrand) {
            doc["brand_id"] = savedBrand.id.toStdString();
            doc["brand"] = {{"_id", savedBrand.id.toStdString()}, {"name", savedBrand.name.toStdString()},
                            {"logo", json::orNull(savedBrand.logoUrl)}};
        }
        // A test may call this twice with the same id, so the earlier document is removed before
        // the new one goes in.
        documents().remove(QStringLiteral("pos_products"), QStringLiteral("eb-1"));
        documents().insertWithId(QStringLiteral("pos_products"), doc);
        bloc->add(pde::Load{{QStringLiteral("eb-1"), std::nullopt}});
        // On a second call the state may still be the loaded one from before. Checking whether a
        // brand is present tells the newly stored product from the old one, as the calls differ in
        // withBrand.
        ASSERT_TRUE(waitUntil([this, withBrand] {
            const auto &state = bloc->state();
            return state.status == ProductDetailStatus::loaded && state.product && state.product->brand.has_value() == withBrand;
        }));
        bloc->add(pde::EditToggled{});
        // openStep dereferences editData, so it may run only once the state is in edit mode.
        ASSERT_TRUE(waitUntil([this] { return bloc->state().isEditing; }));
        openStep();
    }
    void openStep() {
        navigator->push(PageRoute{{QStringLiteral("/products/edit"), {}}, [this](QWidget *parent) {
                                      EditStepContext context;
                                      context.product = bloc->state().product;
                                      // Stands in for the wizard's own wiring. The value is copied
                                      // into updates before the event goes out, so the record
                                      // holds what the step reported, whatever the state holder
                                      // makes of it.
                                      context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
                                          const Json &value = *shared;
                                          updates.emplace_back(key, value);
                                          bloc->add(pde::FieldUpdated{key, shared});
                                      };
                                      step = new BasicInfoEditStep(std::move(context), *bloc->state().editData, parent);
                                      page = step;
                                      return step.data();
                                  }});
        // The push must have built the page by the time it returns; everything after this line
        // uses step.
        ASSERT_TRUE(step);
        // Closes the circle: each new state is drawn into the step, including those caused by the
        // step's own reports. The check on step covers a state that arrives after the page was
        // deleted, when the QPointer is null.
        bloc->listen(step, [this](const auto &, const auto &now) {
            if (step) step->render(*now.editData);
        });
        QTest::qWait(30);
    }
    void leaveStep() {
        // Waits for the widget to be destroyed, not merely to leave the navigator, because callers
        // go on to test what happens without it. Deferred deletions are sent by hand since a plain
        // processEvents() does not deliver them.
        QPointer<BasicInfoEditStep> gone = step;
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return gone.isNull();
        }));
    }
    // Valid only in edit mode, as it dereferences editData. It reads the current state at each
    // call, so calling it again inside a wait sees later changes.
    const Json &data() const { return *bloc->state().editData; }
    QString dataText(const char *key) const { return json::string(data(), key); }

    template <class Content>
    Content *sheetContent(const QString &name) {
        // Ending the opening animation at once puts the rows in their final place, so a mouse
        // click lands on the intended one. The result is null when no such sheet opened or when
        // its content is of another type.
        ModalSheet *sheet = openSheetNamed(name);
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        return qobject_cast<Content *>(sheet->content());
    }
    // Opens the brand sheet from the step and taps the listed brand at `row`; its id.
    QString pickBrandRow(int row) {
        step->brandField()->click();
        auto *sheet = sheetContent<brand::BrandSelectionSheet>(QStringLiteral("BrandSelectionSheet"));
        if (!sheet) return {};
        // The rows arrive with the server's answer, so the wait asks for more than `row` of them:
        // row 1 needs at least two. The id is then read before the click, since the click may
        // close the sheet and take the row with it. An empty id means the pick failed.
        if (!waitUntil([&] { return sheet->bodyMode() == QLatin1String("list") && sheet->rows().size() > row; })) return {};
        const QString id = sheet->rows().at(row)->property("brandId").toString();
        QTest::mouseClick(sheet->rows().at(row), Qt::LeftButton);
        return id;
    }
    // Opens the category sheet from the step and taps the first listed category.
    std::optional<category::CategoryModel> pickFirstCategory() {
        step->categorySelector()->box()->click();
        auto *sheet = sheetContent<category::CategorySelectionSheet>(QStringLiteral("CategorySelectionSheet"));
        if (!sheet) return std::nullopt;
        if (!waitUntil([&] { return sheet->bodyMode() == QLatin1String("list") && !sheet->rows().isEmpty(); })) return std::nullopt;
        // offered() and rows() run in the same order, so the first of one belongs to the first of
        // the other. The category is copied before the click because the sheet may be gone
        // afterwards.
        const category::CategoryModel picked = sheet->offered().first();
        QWidget *row = sheet->rows().first();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        return picked;
    }
    // Opens the scanner from the step and shows the camera `codes`; none: leaves it without a scan.
    void scan(std::optional<QStringList> codes) {
        QTest::mouseClick(step->scanButton(), Qt::LeftButton);
        // The page alone is not enough: codes can be reported only once a handler has been set on
        // the camera.
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<BarcodeScannerPage *>(navigator->currentPage()) && camera->onBarcodes; }));
        if (codes) {
            // Calling a copy keeps the function alive while it runs, even if the scanner page
            // drops the camera's handler in the middle of the call.
            auto report = camera->onBarcodes;
            report(*codes);
        } else {
            qobject_cast<BarcodeScannerPage *>(navigator->currentPage())->appBar()->backButton()->click();
        }
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
        QTest::qWait(20);
    }
};

using EditBasicWrites = std::vector<std::pair<QString, Json>>;

TEST_F(EditBasicScreen, EachActionWritesItsKeysInOrder) {
    // A failed ASSERT inside a helper leaves only that helper. This wrapper ends the test as well,
    // so it does not go on with a null step.
    ASSERT_NO_FATAL_FAILURE(editProduct());
    // The cursor is moved to the end because focus alone does not fix where typing starts. A
    // single character makes a single edit, so one write is expected; two characters would report
    // an intermediate text too.
    const auto typeAtEnd = [](QWidget *editor) {
        editor->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(editor)) line->end(false);
        if (auto *area = qobject_cast<QPlainTextEdit *>(editor)) area->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral("X"));
    };
    // The two picks are filled in by act and read by expected. That is why expected is a function
    // called after the action and not a value built with the table.
    std::optional<category::CategoryModel> picked;
    QString pickedBrand;
    const struct {
        const char *label;
        std::function<void()> act;
        std::function<EditBasicWrites()> expected;
    } cases[] = {
        {"name", [&] { typeAtEnd(step->nameField()->lineEdit()); }, [] { return EditBasicWrites{{"name", "Rice BasketX"}}; }},
        {"barcode", [&] { typeAtEnd(step->barcodeField()->lineEdit()); }, [] { return EditBasicWrites{{"barcode", "111X"}}; }},
        {"HS code", [&] { typeAtEnd(step->hsCodeField()->lineEdit()); }, [] { return EditBasicWrites{{"hs_code", "1006X"}}; }},
        {"short description", [&] { typeAtEnd(step->shortDescriptionField()->editor()); },
         [] { return EditBasicWrites{{"short_description", "WovenX"}}; }},
        {"description", [&] { typeAtEnd(step->descriptionField()->editor()); },
         [] { return EditBasicWrites{{"description", "A basket for riceX"}}; }},
        {"the selected status chip", [&] { step->statusChips()->chip(ProductStatus::active)->click(); },
         [] { return EditBasicWrites{{"status", "active"}}; }},
        {"another status chip", [&] { step->statusChips()->chip(ProductStatus::archived)->click(); },
         [] { return EditBasicWrites{{"status", "archived"}}; }},
        {"a scan with blanks", [&] { scan(QStringList{QStringLiteral("  8851234567890 ")}); },
         [] { return EditBasicWrites{{"barcode", "8851234567890"}}; }},
        {"a cancelled scan", [&] { scan(std::nullopt); }, [] { return EditBasicWrites{}; }},
        {"a category pick", [&] { picked = pickFirstCategory(); },
         [&] {
             // If nothing was picked, a write that no step reports is expected, so the case fails
             // instead of passing on an empty list.
             return picked ? EditBasicWrites{{"selected_primary_category", category::toJson(*picked)},
                                             {"primary_category_id", picked->id.toStdString()}}
                           : EditBasicWrites{{"no category", nullptr}};
         }},
        {"the category clear", [&] { step->categorySelector()->clearButton()->click(); },
         [] { return EditBasicWrites{{"selected_primary_category", nullptr}, {"primary_category_id", nullptr}}; }},
        {"a brand pick", [&] { pickedBrand = pickBrandRow(1); },
         [&] { return EditBasicWrites{{"selected_brand", brand::toJson(listedBrand(pickedBrand))}, {"brand_id", pickedBrand.toStdString()}}; }},
        {"the brand clear", [&] { step->brandClear()->click(); },
         [&] { return EditBasicWrites{{"selected_brand", nullptr}, {"brand_id", savedBrand.id.toStdString()}}; }},
    };
    // The cases share one product and build on each other, so their order counts. The scan
    // replaces the "111X" typed earlier, each clear needs the pick before it, and clearing the
    // brand must bring back the saved id and not a null.
    for (const auto &c : cases) {
        updates.clear();
        c.act();
        QTest::qWait(30);
        const EditBasicWrites expected = c.expected();
        // Waiting for at least the expected number and then a little longer gives a surplus write
        // time to arrive, and the comparison then catches it. For the cancelled scan the expected
        // number is 0, so this wait ends at once and the pauses around it do the work.
        ASSERT_TRUE(waitUntil([&] { return updates.size() >= expected.size(); })) << c.label;
        QTest::qWait(20);
        EXPECT_EQ(updates, expected) << c.label;
        // The list shows what the step reported; this shows that the state holder stored the same
        // values under the same keys.
        for (const auto &[key, value] : expected) EXPECT_EQ(data().at(key.toStdString()), value) << c.label << ": " << key.toStdString();
    }
    // The scan delivered 16 characters, two blanks before the 13 digits and one after. The field
    // must hold the 13 digits alone, with nothing left of the text typed before.
    EXPECT_EQ(step->barcodeField()->text(), QStringLiteral("8851234567890"));
    EXPECT_EQ(step->barcodeField()->lineEdit()->cursorPosition(), 13) << "the cursor at the end of the scanned code";
    EXPECT_TRUE(step->statusChips()->chip(ProductStatus::archived)->property("selected").toBool());
    EXPECT_TRUE(bloc->state().hasUnsavedChanges);
}

TEST_F(EditBasicScreen, ARefusedSaveShowsTheCategoryErrorUntilAPickClearsIt) {
    ASSERT_NO_FATAL_FAILURE(editProduct());
    EXPECT_EQ(step->categorySelector()->boxText(), QStringLiteral("Baskets")) << "the saved category to begin with";
    EXPECT_FALSE(step->categorySelector()->errorText());
    step->categorySelector()->clearButton()->click();
    ASSERT_TRUE(waitUntil([&] { return data().at("primary_category_id").is_null(); }));
    EXPECT_EQ(step->categorySelector()->boxText(), i18n(QStringLiteral("product.edit.basic.primary_category_tap_hint")))
        << "cleared: the field shows no category the save would not find";
    EXPECT_FALSE(step->categorySelector()->clearButton()->isVisibleTo(step));

    bloc->add(pde::Saved{});
    // The flag may be missing from the edit data until a save is refused, so it is read with a
    // default. The wait after it is separate because the step shows the error only when that state
    // has been rendered.
    ASSERT_TRUE(waitUntil([&] { return data().value("primary_category_missing", Json(false)) == Json(true); }));
    const QString required = i18n(QStringLiteral("product.edit.validation.primary_category_required"));
    ASSERT_TRUE(waitUntil([&] { return step->categorySelector()->errorText() == required; }));
    EXPECT_TRUE(step->categorySelector()->box()->styleSheet().contains(editBasicCss(AppColorScheme::light().error)));
    EXPECT_EQ(bloc->state().errorMessage, required);

    updates.clear();
    const auto picked = pickFirstCategory();
    ASSERT_TRUE(picked);
    // The pick writes its usual two keys first and resets the flag as the third. The reset stores
    // a null under the key and does not remove it, which is why at() can still read it below.
    ASSERT_TRUE(waitUntil([&] { return updates.size() == 3; }));
    EXPECT_EQ(updates[2], (std::pair<QString, Json>{"primary_category_missing", nullptr}));
    EXPECT_TRUE(data().at("primary_category_missing").is_null());
    EXPECT_FALSE(step->categorySelector()->errorText());
    EXPECT_EQ(step->categorySelector()->boxText(), picked->name);

    // A pick without the flag set writes only the two keys.
    updates.clear();
    ASSERT_TRUE(pickFirstCategory());
    ASSERT_TRUE(waitUntil([&] { return updates.size() >= 2; }));
    QTest::qWait(20);
    EXPECT_EQ(updates.size(), 2u);
}

TEST_F(EditBasicScreen, TheCategoryPickerMarksTheCategoryTheSelectorHolds) {
    ASSERT_NO_FATAL_FAILURE(editProduct());
    // The rows the open picker marks as current, by id; the picker is closed again.
    const auto markedRows = [&] {
        QStringList marked;
        step->categorySelector()->box()->click();
        QPointer<ModalSheet> sheet = openSheetNamed(QStringLiteral("CategorySelectionSheet"));
        // The first and last checks expect an empty list. A picker that failed to open, or had no
        // rows, must not look the same as one with nothing marked, so it returns a text that no
        // check expects.
        if (!sheet) return QStringList{QStringLiteral("no picker")};
        sheet->finishAnimationForTesting();
        auto *content = qobject_cast<category::CategorySelectionSheet *>(sheet->content());
        if (!waitUntil([&] { return content->bodyMode() == QLatin1String("list") && content->rows().size() > 1; }))
            return QStringList{QStringLiteral("no rows")};
        // Rows and offered categories share their index, which gives the id of a marked row. The
        // mark label and the "current" property have to agree on every row.
        for (qsizetype i = 0; i < content->rows().size(); ++i) {
            QWidget *row = content->rows().at(i);
            const bool current = row->property("current").toBool();
            EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("category_current_mark")) != nullptr, current);
            if (current) marked << content->offered().at(i).id;
        }
        content->closeButton()->click();
        EXPECT_TRUE(waitUntil([&] { return !step->categorySelector()->isOpening(); })) << "the box opens again";
        return marked;
    };
    EXPECT_EQ(markedRows(), QStringList{}) << "the saved category is not among the active leaves offered";
    const auto picked = pickFirstCategory();
    ASSERT_TRUE(picked);
    // The selector must have finished with its first picker before markedRows clicks the box
    // again, so the wait covers isOpening() as well as the name.
    ASSERT_TRUE(waitUntil([&] { return step->categorySelector()->boxText() == picked->name && !step->categorySelector()->isOpening(); }));
    EXPECT_EQ(markedRows(), QStringList{picked->id}) << "the picked category, and only it";
    step->categorySelector()->clearButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !step->categorySelector()->value(); }));
    EXPECT_EQ(markedRows(), QStringList{}) << "cleared: nothing marked";
}

TEST_F(EditBasicScreen, TheSavedBrandIsShownThenAPickThenClearPutsTheSavedOneBack) {
    ASSERT_NO_FATAL_FAILURE(editProduct());
    // Nothing has been picked, so the edit data has no brand of its own and the name shown has to
    // come from the loaded product.
    EXPECT_FALSE(data().contains("selected_brand"));
    EXPECT_EQ(step->brandText(), savedBrand.name) << "the product's brand before anything is picked";
    ASSERT_TRUE(savedBrand.logoUrl && !savedBrand.logoUrl->isEmpty()) << "the seeded brand has a logo";
    ASSERT_TRUE(step->brandLogo()) << "and the step shows it";
    EXPECT_EQ(step->brandLogo()->size(), QSize(28, 28));
    ASSERT_TRUE(step->shownBrand());
    // The brand embedded in the stored document carries only its id, name and logo. The status and
    // the store checked here must therefore be filled in on the way to the step.
    EXPECT_EQ(step->shownBrand()->verificationStatus, BrandVerificationStatus::verified);
    EXPECT_EQ(step->shownBrand()->storeId, QString::fromLatin1(standin::seed::kStorePhnomPenhId));
    EXPECT_TRUE(step->brandClear()->isVisibleTo(step));

    // The sheet opens with the shown brand marked.
    step->brandField()->click();
    auto *sheet = sheetContent<brand::BrandSelectionSheet>(QStringLiteral("BrandSelectionSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->selection());
    EXPECT_EQ(sheet->selection()->id, savedBrand.id);
    ASSERT_TRUE(waitUntil([&] { return sheet->bodyMode() == QLatin1String("list") && sheet->rows().size() >= 2; }));
    QWidget *other = nullptr;
    for (QWidget *row : sheet->rows())
        if (row->property("brandId").toString() != savedBrand.id) other = row;
    ASSERT_TRUE(other);
    const QString otherId = other->property("brandId").toString();
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dataText("brand_id") == otherId; }));
    const QString otherName = json::string(data().at("selected_brand"), "name");
    EXPECT_EQ(step->brandText(), otherName);

    // Clear undoes the pick; it does not take the brand off the product. selected_brand becomes
    // null while brand_id goes back to the saved id.
    step->brandClear()->click();
    ASSERT_TRUE(waitUntil([&] { return dataText("brand_id") == savedBrand.id; }));
    EXPECT_TRUE(data().at("selected_brand").is_null());
    EXPECT_EQ(step->brandText(), savedBrand.name) << "the saved brand again, the one a save keeps";

    // Without a brand: the tap hint and no Clear.
    ASSERT_NO_FATAL_FAILURE(leaveStep());
    bloc->add(pde::Discarded{});
    ASSERT_NO_FATAL_FAILURE(editProduct(false));
    EXPECT_EQ(step->brandText(), i18n(QStringLiteral("product.edit.basic.brand_tap_hint")));
    EXPECT_FALSE(step->brandClear()->isVisibleTo(step));
    EXPECT_FALSE(step->brandLogo());
}

TEST_F(EditBasicScreen, TheSkuIsShownOnlyAndABlankNameInformsWithoutBlocking) {
    ASSERT_NO_FATAL_FAILURE(editProduct());
    QLineEdit *sku = step->skuField()->lineEdit();
    EXPECT_TRUE(sku->isReadOnly());
    EXPECT_EQ(sku->text(), QStringLiteral("RB-1"));
    // It looks like what it is: a click or Tab never lands in it, and its box draws no border.
    QTest::mouseClick(sku, Qt::LeftButton);
    EXPECT_FALSE(sku->hasFocus());
    step->nameField()->lineEdit()->setFocus();
    QTest::keyClick(step->nameField()->lineEdit(), Qt::Key_Tab);
    EXPECT_FALSE(sku->hasFocus());
    // Compares a pixel on the left edge with one six pixels further in, halfway down and so clear
    // of the corners. A border shows as a difference between the two. The parent is grabbed
    // because it draws the box around the line edit.
    const auto edgeAndInside = [](QLineEdit *edit) {
        const QImage box = edit->parentWidget()->grab().toImage();
        const int middle = box.height() / 2;
        return std::pair{box.pixelColor(0, middle), box.pixelColor(6, middle)};
    };
    const auto [skuEdge, skuInside] = edgeAndInside(sku);
    const auto [nameEdge, nameInside] = edgeAndInside(step->nameField()->lineEdit());
    EXPECT_NE(nameEdge, nameInside) << "an editable field has a border";
    EXPECT_EQ(skuEdge, skuInside) << "the read-only one has none";
    EXPECT_NE(skuInside, nameInside) << "and another fill";
    // Focus is forced from code this time, so it is the read-only state that has to turn the key
    // away, not the lack of focus.
    sku->setFocus();
    QTest::keyClicks(sku, QStringLiteral("9"));
    QTest::qWait(20);
    EXPECT_TRUE(updates.empty());
    // Goes straight to the state holder and not through the step, so the new text can reach the
    // field only by way of render.
    bloc->add(pde::FieldUpdated{QStringLiteral("sku"), JsonValue(Json("RB-2"))});
    ASSERT_TRUE(waitUntil([&] { return sku->text() == QStringLiteral("RB-2"); })) << "every state's SKU, focused or not";

    QLineEdit *name = step->nameField()->lineEdit();
    name->setFocus();
    // With the old name selected, the first blank replaces it and the second is added. The wait
    // therefore looks for both, not for the single blank in between.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("  "));
    ASSERT_TRUE(waitUntil([&] { return dataText("name") == QStringLiteral("  "); }));
    EXPECT_EQ(step->nameField()->validationText(), i18n(QStringLiteral("common.required")));
    EXPECT_EQ(dataText("name"), QStringLiteral("  ")) << "stored as typed; the message blocks nothing";
}

TEST_F(EditBasicScreen, AStepGoneWhileAPickerIsOpenWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(editProduct());
    // Holding back the brand answers keeps the sheet without its rows until the step has been
    // deleted, so the tap can only come after that.
    standin.holdAnswers(QStringLiteral("brands"));
    step->brandField()->click();
    QPointer<brand::BrandSelectionSheet> sheet = sheetContent<brand::BrandSelectionSheet>(QStringLiteral("BrandSelectionSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_NO_FATAL_FAILURE(leaveStep());
    standin.releaseHeldAnswers();
    // The sheet lives in the window's overlay; a brand tapped now answers a step that is gone.
    if (sheet && waitUntil([&] { return !sheet || !sheet->rows().isEmpty(); }) && sheet)
        QTest::mouseClick(sheet->rows().first(), Qt::LeftButton);
    // Proving that nothing was written needs time in which a late write could have arrived.
    QTest::qWait(50);
    EXPECT_TRUE(updates.empty());

    // The scanner the same way: the step goes while the scanner page is open.
    ASSERT_NO_FATAL_FAILURE(openStep());
    QTest::mouseClick(step->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<BarcodeScannerPage *>(navigator->currentPage()) && camera->onBarcodes; }));
    QPointer<BasicInfoEditStep> gone = step;
    // The scanner page lies on top, so a pop would take that one away. Removing the step's page by
    // name leaves the scanner open above nothing it can answer.
    ASSERT_TRUE(navigator->removePage(page));
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    // The camera's handler outlives the step, so a code can still come in. It must neither reach
    // the list of updates nor change the stored barcode, which stays at the "111" the product was
    // loaded with.
    auto report = camera->onBarcodes;
    report({QStringLiteral("8851234567890")});
    QTest::qWait(50);
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(dataText("barcode"), QStringLiteral("111"));
}

} // namespace
