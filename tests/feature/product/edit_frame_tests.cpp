// The edit wizard's frame: the flags it reads from the detail state, its bars and what they
// send, the step area across the width breakpoint, and screenshots over the stand-in.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/overlay_host.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/edit/edit_product_wizard.h"
#include "feature/product/presentation/edit/edit_wizard_bars.h"
#include "feature/product/presentation/edit/media_edit_model.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/product_detail_page.h"
#include "feature/product/presentation/product_detail_state.h"
#include "feature/product/signed_in_standin.h"
#include "seed/pos_seed.h"
#include "support/shipped_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
using testing_support::waitUntil;

namespace {

// One input state for the wizard, in the few fields these tests vary. An empty progress means no
// known fraction: with status saving the bars then show plain "Saving…" instead of a percentage.
struct EditFrameCase {
    const char *name = "";
    int step = 0;
    Json data = Json::object();
    bool changed = false;
    ProductDetailStatus status = ProductDetailStatus::loaded;
    std::optional<double> progress;
};

// Builds a case from positional arguments, so a table row names only what differs from an idle,
// loaded, unchanged edit. The default data is an empty object rather than a JSON null, so it has
// the same shape as the cases that set keys.
EditFrameCase editCase(const char *name, int step, Json data = Json::object(), bool changed = false,
                       ProductDetailStatus status = ProductDetailStatus::loaded,
                       std::optional<double> progress = std::nullopt) {
    EditFrameCase c;
    c.name = name;
    c.step = step;
    c.data = std::move(data);
    c.changed = changed;
    c.status = status;
    c.progress = progress;
    return c;
}

// Turns a case into the state the wizard receives, always in editing mode and with the same
// product. The media model test reads the id "pd-frame" back through the step context, so the two
// must change together.
ProductDetailState editFrameState(const EditFrameCase &c) {
    ProductDetailState state;
    state.status = c.status;
    Product product;
    product.id = QStringLiteral("pd-frame");
    product.name = QStringLiteral("Kettle");
    state.product = product;
    state.isEditing = true;
    state.currentEditStep = c.step;
    state.editData = JsonValue(c.data);
    state.hasUnsavedChanges = c.changed;
    state.uploadProgress = c.progress;
    return state;
}

// Gone, once the deletions the event loop owes have run (outside a running loop they wait).
bool editFrameDeleted(const QPointer<EditStep> &step) {
    // A null receiver covers the pending deletions of all objects, so one call also removes other
    // steps waiting to go. The QPointer then turns null by itself if its step was among them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return step.isNull();
}

// The smallest list that counts as an upload in progress; an empty list under the same key does
// not.
const Json kOneUpload = {{"edit_uploading_paths", Json::array({"/tmp/a.jpg"})}};

// Calls flagsFor on bare states without building a widget, so a failure here points to the flag
// rules and not to the bars that show them.
TEST(EditFrameFlags, SavingLastStepAndUploadingFromTheState) {
    struct Row {
        EditFrameCase state;
        bool saving, last, uploading;
    };
    // Uploading needs a non-empty array of paths or a boolean true. Values of the wrong type, such
    // as the string "true" or a lone path string, must read as not uploading and must not throw.
    // The last step is index 6, since the total is 7.
    const Row rows[] = {
        {editCase("first step, nothing running", 0), false, false, false},
        {editCase("the review", 6), false, true, false},
        {editCase("one path uploading", 2, kOneUpload), false, false, true},
        {editCase("an empty list", 6, {{"edit_uploading_paths", Json::array()}}), false, true, false},
        {editCase("the video uploading", 1, {{"edit_video_uploading", true}}), false, false, true},
        {editCase("the video flag false", 1, {{"edit_video_uploading", false}}), false, false, false},
        {editCase("a flag that is no boolean", 1, {{"edit_video_uploading", "true"}}), false, false, false},
        {editCase("a path that is no list", 1, {{"edit_uploading_paths", "/tmp/a.jpg"}}), false, false, false},
        {editCase("saving", 6, Json::object(), true, ProductDetailStatus::saving, 0.42), true, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.state.name);
        const EditFrameFlags flags = EditProductWizard::flagsFor(editFrameState(row.state));
        EXPECT_EQ(flags.saving, row.saving);
        EXPECT_EQ(flags.lastStep, row.last);
        EXPECT_EQ(flags.uploading, row.uploading);
        EXPECT_EQ(flags.step, row.state.step);
        EXPECT_EQ(flags.total, 7);
    }
}

// The wizard alone in a window, its four actions recorded.
struct EditFrameScreen : ::testing::Test {
    // Owns the wizard through Qt's parent link, so TearDown deletes just the window. A test may
    // delete the wizard earlier, because a destroyed child removes itself from its parent.
    QWidget *window = nullptr;
    EditProductWizard *wizard = nullptr;
    QList<int> steps;
    int saves = 0;
    int closes = 0;
    QList<std::pair<QString, Json>> fields;

    void SetUp() override {
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        window = new QWidget;
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        window->resize(1280, 800);
        wizard = new EditProductWizard(editFrameState(editCase("start", 0)), actions(), window);
        column->addWidget(wizard);
        window->show();
        // Delivers the events still queued after show, so that tests read the geometry of a window
        // already laid out.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        delete window;
        // The localization object is shared by the whole process, so the English table is emptied
        // again and a later test cannot lean on these texts by accident.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // The callbacks capture the fixture and write into its fields, so the wizard must not outlive
    // it; TearDown deletes the window before the fixture goes. They record and do nothing else: a
    // click on Next adds a number to steps, but the wizard stays where it is until a test calls
    // show.
    EditProductWizard::Actions actions() {
        EditProductWizard::Actions a;
        // Unwraps the JsonValue, so the tests can compare plain Json.
        a.fieldChanged = [this](QString key, JsonValue value) { fields.append({key, *value}); };
        a.stepChanged = [this](int step) { steps << step; };
        a.save = [this] { ++saves; };
        a.close = [this] { ++closes; };
        return a;
    }
    // Plays the part of the state's owner: it hands the existing wizard a new state rather than
    // building a new wizard, which is what makes switches and redraws observable.
    void show(const EditFrameCase &c) { wizard->setState(editFrameState(c)); }
    void resizeTo(int width) {
        window->resize(width, 800);
        QCoreApplication::processEvents();
    }
    // Clears the recorded steps, saves and closes between table rows or widths. The fields list is
    // left alone, so a test that counts fields starts from the fixture's empty list.
    void forget() {
        steps.clear();
        saves = closes = 0;
    }
};

TEST_F(EditFrameScreen, BarsFollowTheStateAndSendTheirActions) {
    struct Row {
        EditFrameCase state;
        bool closes;          // leading control and left button close (step 0)
        const char *left, *right;
        bool rightEnabled, spinner;
        // Visibility and enabling are separate expectations: on step 0 the bar's save is hidden
        // yet still enabled, while an upload leaves it visible but disabled.
        bool barSave, barSaveEnabled;
        const char *indicator;  // null when hidden
        const char *title, *counter;
    };
    // The bar's save appears with unsaved changes, except while saving. An upload blocks what
    // saves, not what moves: on step 2 the right button still leads to Inventory, but on the
    // review the same button saves and is therefore disabled.
    const Row rows[] = {
        {editCase("step 0", 0), true, "Discard", "Next: Media", true, false, false, true, nullptr,
         "Edit product · Basic info", "Step 1 of 7"},
        {editCase("step 6 unchanged", 6), false, "Back", "Save all changes", true, false, false, true, nullptr,
         "Edit product · Review", "Step 7 of 7"},
        {editCase("step 6 changed", 6, Json::object(), true), false, "Back", "Save all changes", true, false, true, true,
         nullptr, "Edit product · Review", "Step 7 of 7"},
        {editCase("uploading on step 2", 2, kOneUpload, true), false, "Back", "Next: Inventory", true, false, true, false,
         nullptr, "Edit product · Pricing", "Step 3 of 7"},
        {editCase("uploading on the review", 6, kOneUpload, true), false, "Back", "Save all changes", false, false, true,
         false, nullptr, "Edit product · Review", "Step 7 of 7"},
        {editCase("empty list, no video flag", 6, {{"edit_uploading_paths", Json::array()}}, true), false, "Back",
         "Save all changes", true, false, true, true, nullptr, "Edit product · Review", "Step 7 of 7"},
        {editCase("saving at 42 %", 3, Json::object(), true, ProductDetailStatus::saving, 0.42), false, "Back",
         "Uploading 42%", false, true, false, true, "Saving… 42%", "Edit product · Inventory", "Step 4 of 7"},
        {editCase("saving without progress", 6, Json::object(), true, ProductDetailStatus::saving), false, "Back", "Saving…",
         false, true, false, true, "Saving…", "Edit product · Review", "Step 7 of 7"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.state.name);
        show(row.state);
        EditNavBar *nav = wizard->navBar();
        EditWizardAppBar *bar = wizard->appBar();
        EXPECT_EQ(bar->leadingCloses(), row.closes);
        EXPECT_EQ(nav->leftText(), QString::fromUtf8(row.left));
        EXPECT_EQ(nav->rightText(), QString::fromUtf8(row.right));
        EXPECT_EQ(nav->rightButton()->isEnabled(), row.rightEnabled);
        EXPECT_EQ(nav->rightShowsSpinner(), row.spinner);
        // isVisibleTo asks whether the button would show if the bar did, so the answer depends on
        // the bar's own hiding and not on the state of the window.
        EXPECT_EQ(bar->saveAction()->isVisibleTo(bar), row.barSave);
        EXPECT_EQ(bar->saveAction()->isEnabled(), row.barSaveEnabled);
        EXPECT_EQ(bar->savingIndicator()->isVisibleTo(bar), row.indicator != nullptr);
        if (row.indicator) {
            EXPECT_EQ(bar->savingIndicator()->text(), QString::fromUtf8(row.indicator));
            // The indicator is determinate just when the state carries a fraction: 0.42 gives
            // "Saving… 42%", and no progress gives "Saving…" without a measured amount.
            EXPECT_EQ(bar->savingIndicator()->isDeterminate(), row.state.progress.has_value());
        }
        EXPECT_EQ(bar->title(), QString::fromUtf8(row.title));
        EXPECT_EQ(bar->counter(), QString::fromUtf8(row.counter));
        // Whatever runs, the left button, the leading control and the badges stay available.
        EXPECT_TRUE(nav->leftButton()->isEnabled());
        EXPECT_TRUE(bar->leadingButton()->isEnabled() && bar->leadingButton()->isVisibleTo(bar));

        // What each control sends from this state.
        forget();
        // The click order matters, because steps is compared as an ordered list: leading control,
        // left button, right button, then the badge. Disabled buttons are clicked too, to show
        // that they send nothing.
        QTest::mouseClick(bar->leadingButton(), Qt::LeftButton);
        QTest::mouseClick(nav->leftButton(), Qt::LeftButton);
        QTest::mouseClick(nav->rightButton(), Qt::LeftButton);
        // A hidden save is skipped, but a visible disabled one is clicked and must add nothing to
        // saves.
        if (bar->saveAction()->isVisibleTo(bar)) QTest::mouseClick(bar->saveAction(), Qt::LeftButton);
        QTest::mouseClick(wizard->rail()->row(4), Qt::LeftButton);
        // For the upload on step 2 the list is 1, 1, 3, 4: two steps back, one forward, then the
        // badge. For saving on step 3 it is 2, 2, 4, since the right button is disabled. The
        // repeated number shows that a click alone does not move the wizard.
        QList<int> expectedSteps;
        if (!row.closes) expectedSteps << row.state.step - 1 << row.state.step - 1;
        const bool saveStep = row.state.step == 6;
        if (row.rightEnabled && !saveStep) expectedSteps << row.state.step + 1;
        expectedSteps << 4;
        EXPECT_EQ(steps, expectedSteps);
        // On step 0 the leading control and the left button both close, hence two closes from two
        // clicks.
        EXPECT_EQ(closes, row.closes ? 2 : 0);
        // Two controls can save. The changed review gives 2, the unchanged review gives 1 because
        // its right button stays enabled, and the review during an upload gives 0.
        EXPECT_EQ(saves, int(row.rightEnabled && saveStep) + int(row.barSave && row.barSaveEnabled));
    }
}

TEST_F(EditFrameScreen, FifthBadgeFromStepZeroJumpsToShipping) {
    // One width on each side of the breakpoint at 900, so the same jump is made once from the rail
    // and once from the progress bar.
    for (const int width : {1280, 800}) {
        SCOPED_TRACE(width);
        resizeTo(width);
        show(editCase("step 0", 0));
        forget();
        QWidget *badge = wizard->isWide() ? wizard->rail()->row(4) : wizard->progressBar()->item(4);
        ASSERT_TRUE(badge->isVisible());
        QTest::mouseClick(badge, Qt::LeftButton);
        EXPECT_EQ(steps, QList<int>{4});
        // The click was merely recorded, so the test now supplies the state that would answer it.
        show(editCase("shipping", 4));
        ASSERT_NE(wizard->currentStep(), nullptr);
        EXPECT_EQ(wizard->currentStep()->objectName(), QStringLiteral("step_4"));
        EXPECT_EQ(wizard->appBar()->title(), QStringLiteral("Edit product · Shipping"));
        // Rail and progress bar are both checked at both widths: the hidden one must follow the
        // step as well, or it would show an old step after a resize. Step index 4 is the fifth of
        // seven, hence the fraction 5/7.
        EXPECT_EQ(wizard->rail()->currentStep(), 4);
        EXPECT_EQ(wizard->progressBar()->currentStep(), 4);
        EXPECT_DOUBLE_EQ(wizard->progressBar()->targetFraction(), 5.0 / 7.0);
    }
}

TEST_F(EditFrameScreen, SameStepKeepsItsFormAcrossRedrawsAndTheWidthBreakpoint) {
    show(editCase("step 0", 0));
    // A QPointer, so that a rebuilt form shows up as null or as a different address instead of
    // leaving a dangling pointer.
    QPointer<EditStep> first = wizard->currentStep();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("step_0"));
    // Stands for a field the seller typed into.
    auto *typed = new QLineEdit(first);
    typed->setText(QStringLiteral("Typed name"));

    // Same step number with different data: the wizard must keep the form object, or each edit
    // would cost the seller the focus and the text in progress.
    show(editCase("a change", 0, {{"name", "Typed name"}}, true));
    EXPECT_EQ(wizard->currentStep(), first.data());

    struct Width {
        int window;
        bool wide;
    };
    // Crosses the breakpoint three times, in both directions. The pair 899 and 900 pins it to the
    // pixel: 900 already counts as wide.
    for (const Width w : {Width{1280, true}, Width{899, false}, Width{900, true}, Width{800, false}}) {
        SCOPED_TRACE(w.window);
        resizeTo(w.window);
        EXPECT_EQ(wizard->isWide(), w.wide);
        EXPECT_EQ(wizard->rail()->isVisible(), w.wide);
        EXPECT_EQ(wizard->progressBar()->isVisible(), !w.wide);
        EXPECT_EQ(wizard->currentStep(), first.data());
        EXPECT_EQ(typed->text(), QStringLiteral("Typed name"));
        // Wide: at most 920, centred in the step area; narrow: all of it.
        QWidget *area = first->parentWidget();
        // Wide does not imply the cap is reached. In a 900 pixel window the area is narrower than
        // 920, so the step fills it and the centring offset below comes out as 0.
        const int expected = w.wide ? std::min(area->width(), EditProductWizard::kMaxStepWidth) : area->width();
        EXPECT_EQ(first->width(), expected);
        EXPECT_EQ(first->x(), (area->width() - expected) / 2);
        // The nav bar's content too; its right button takes what Back leaves.
        EditNavBar *nav = wizard->navBar();
        const int room = nav->width() - 2 * EditNavBar::kSideMargin;
        EXPECT_EQ(nav->content()->width(), w.wide ? std::min(room, EditNavBar::kMaxContentWidth) : room);
        // QRect::right is left plus width minus 1, so a button that ends flush with its container
        // has its right edge at width minus 1.
        EXPECT_EQ(nav->rightButton()->geometry().right(), nav->content()->width() - 1);
        EXPECT_GT(nav->rightButton()->width(), nav->leftButton()->width());
        EXPECT_EQ(wizard->rail()->width(), DesktopStepRail::kWidth);
    }
}

TEST_F(EditFrameScreen, AnotherStepComesInFreshAndTheOldOneLeavesAfterTheFade) {
    show(editCase("step 0", 0));
    // Both steps are held by QPointer, because the switch deletes the old one later, from the
    // event loop, and the test waits for exactly that.
    QPointer<EditStep> basic = wizard->currentStep();
    show(editCase("media", 1));
    QPointer<EditStep> media = wizard->currentStep();
    ASSERT_TRUE(media);
    EXPECT_NE(media.data(), basic.data());
    EXPECT_EQ(media->objectName(), QStringLiteral("step_1"));
    // Mid-switch both are there; the new one starts to the right of its place.
    EXPECT_TRUE(basic);
    EXPECT_GT(media->x(), basic->x());
    // Each poll also runs the deferred deletions; without that the old step could stay alive for
    // the whole wait.
    ASSERT_TRUE(waitUntil([&] { return editFrameDeleted(basic); }, std::chrono::seconds(2)));
    EXPECT_EQ(media->x(), (media->parentWidget()->width() - media->width()) / 2);
    // The fade's effect has to be taken off at the end. settledOn relies on this too, reading a
    // step without an effect as one that has arrived.
    EXPECT_EQ(media->graphicsEffect(), nullptr);

    // A switch started while one runs drops the step the first was bringing in.
    show(editCase("pricing", 2));
    QPointer<EditStep> pricing = wizard->currentStep();
    // Follows at once, with no event processing in between, so the switch to pricing is still
    // running. Step 0 is built anew here, since the first one was already deleted above.
    show(editCase("back to basic", 0));
    EXPECT_EQ(wizard->currentStep()->objectName(), QStringLiteral("step_0"));
    ASSERT_TRUE(waitUntil([&] { return editFrameDeleted(media) && editFrameDeleted(pricing); }, std::chrono::seconds(2)));
    // The search is recursive, so a step left behind anywhere inside the wizard would be counted.
    EXPECT_EQ(wizard->findChildren<EditStep *>().size(), 1);
}

TEST_F(EditFrameScreen, StepsShareTheWizardsMediaModelAndReportThroughIt) {
    const ProductDetailState state = editFrameState(editCase("media", 1));
    show(editCase("media", 1));
    ASSERT_NE(wizard->mediaModel(), nullptr);
    // Kept as a local copy, so that its callback and media pointer can still be tried after the
    // wizard is deleted below.
    EditStepContext context = wizard->stepContext(state);
    EXPECT_EQ(context.media.data(), wizard->mediaModel());
    ASSERT_TRUE(context.product.has_value());
    EXPECT_EQ(context.product->id, QStringLiteral("pd-frame"));
    context.onFieldUpdated(QStringLiteral("seo_title"), Json("Kettle, steel"));
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].first, QStringLiteral("seo_title"));
    EXPECT_EQ(fields[0].second, Json("Kettle, steel"));

    // The same model through every visit of every step.
    MediaEditModel *model = wizard->mediaModel();
    // Leaves the media step and returns to it, with other steps between, because a model owned by
    // the step would be replaced on the way.
    for (int step : {2, 1, 6, 1}) show(editCase("walk", step));
    EXPECT_EQ(wizard->mediaModel(), model);
    EXPECT_EQ(wizard->stepContext(state).media.data(), model);

    // An upload that reports after the wizard is gone reaches no one.
    delete wizard;
    // Keeps the fixture from holding a dangling pointer. The window has already dropped the
    // deleted child, so TearDown does not delete it twice.
    wizard = nullptr;
    // The callback outlives the wizard, so calling it must be harmless: the count stays at 1, and
    // the media pointer has turned null along with the model.
    context.onFieldUpdated(QStringLiteral("edit_media_items"), Json::array());
    EXPECT_EQ(fields.size(), 1);
    EXPECT_TRUE(context.media.isNull());
}

// --- screenshots over the stand-in ---

struct EditFrameShots : product_testing::SignedInStandin {
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    QString previousSheet;
    QPalette previousPalette;

    void SetUp() override {
        // Runs before the base SetUp, so the reset cannot remove anything that set-up registers.
        // The repository comes after it, because it is built on the api the base provides.
        sl.reset();
        SignedInStandin::SetUp();
        sl.registerSingleton<ProductRepository>(std::make_shared<ProductRepositoryImpl>(api));
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        // Style sheet and palette belong to the whole application, so they are saved before the
        // theme is applied and put back in TearDown; otherwise the theme would carry over into
        // later tests.
        previousSheet = qApp->styleSheet();
        previousPalette = QApplication::palette();
        AppTheme::light().apply(*qApp);
        host = new OverlayHost;
        navigator = new Navigator;
        host->setContent(navigator);
        // A plain page at the bottom of the stack, so the detail page is pushed over another page.
        navigator->push(PageRoute{{QStringLiteral("/products"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        host->resize(1440, 900);
        host->show();
    }
    void TearDown() override {
        // The widgets go first, while the services registered in the locator still exist; the
        // locator is reset after that.
        delete host;
        QCoreApplication::processEvents();
        sl.reset();
        qApp->setStyleSheet(previousSheet);
        QApplication::setPalette(previousPalette);
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }

    // Opens a seeded product and brings it into edit mode. The checks are EXPECT because gtest's
    // ASSERT macros need a function returning void, so on a timeout the page is returned anyway
    // and callers must check the wizard themselves.
    ProductDetailPage *openEditing() {
        const QString id = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 2);
        // The cast is unchecked and rests on the builder just below, which creates a
        // ProductDetailPage. The builder captures the id by value, so it does not depend on this
        // function's locals.
        auto *page = static_cast<ProductDetailPage *>(navigator->push(PageRoute{
            {QStringLiteral("/product-detail"), id},
            [id](QWidget *parent) { return new ProductDetailPage(id, QStringLiteral("product_image_") + id, parent); }}));
        EXPECT_TRUE(waitUntil([page] { return page->mode() == QLatin1String("view"); }));
        // Sent once the page has reached view mode, so the toggle acts on a loaded product.
        page->bloc()->add(product_detail_event::EditToggled{});
        EXPECT_TRUE(waitUntil([page] { return page->mode() == QLatin1String("edit") && page->wizard(); }));
        return page;
    }
    // Waits until the wanted step is shown and neither it nor the wizard carries a graphics
    // effect, which would mean a fade is still running. The wizard is looked up again at each
    // poll, since the page may not have one yet.
    bool settledOn(ProductDetailPage *page, int step) {
        return waitUntil([page, step] {
            EditStep *shown = page->wizard() ? page->wizard()->currentStep() : nullptr;
            return shown && shown->objectName() == QStringLiteral("step_%1").arg(step) && !shown->graphicsEffect() &&
                   !page->wizard()->graphicsEffect();
        });
    }
    void shoot(const QString &name) {
        QTest::qWait(EditProductWizard::kSwitchMs + 100);  // the step's fade, the page's swap
        // Handles pending layout requests before the grab, so the picture does not show geometry
        // from before the last change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        const QImage shot = host->grab().toImage();
        // Ends just this helper when it fails; the calling test carries on with its next picture.
        ASSERT_FALSE(shot.isNull());
        // QImage picks the format from the file suffix, so names passed in must end in a known one
        // such as .png. An existing picture of that name is overwritten.
        EXPECT_TRUE(shot.save(QDir(folder).absoluteFilePath(name))) << name.toStdString();
    }
};

TEST_F(EditFrameShots, EveryStepWideTheMediaStepNarrowAndStepZeroInKhmer) {
    ProductDetailPage *page = openEditing();
    ASSERT_NE(page->wizard(), nullptr);
    for (int step = 0; step < 7; ++step) {
        SCOPED_TRACE(step);
        page->bloc()->add(product_detail_event::StepChanged{step});
        ASSERT_TRUE(settledOn(page, step));
        EXPECT_TRUE(page->wizard()->isWide());
        shoot(QStringLiteral("edit_step_%1_1440x900.png").arg(step));
    }
    host->resize(800, 1000);
    // The loop ended on step 6, so this is a real switch, made after the resize to a width below
    // the breakpoint.
    page->bloc()->add(product_detail_event::StepChanged{1});
    ASSERT_TRUE(settledOn(page, 1));
    EXPECT_FALSE(page->wizard()->isWide());
    shoot(QStringLiteral("edit_media_800x1000.png"));

    // Khmer from the start of an edit, as a seller who works in Khmer sees it.
    page->bloc()->add(product_detail_event::Discarded{});
    // The language changes only once the page is back in view mode, so the next edit starts with
    // Khmer already set.
    ASSERT_TRUE(waitUntil([page] { return page->mode() == QLatin1String("view"); }));
    Localization::instance().setLanguage(QStringLiteral("km"));
    host->resize(1440, 900);
    page->bloc()->add(product_detail_event::EditToggled{});
    ASSERT_TRUE(waitUntil([page] { return page->mode() == QLatin1String("edit") && page->wizard(); }));
    ASSERT_TRUE(settledOn(page, 0));
    EXPECT_EQ(page->wizard()->navBar()->leftText(), i18n(QStringLiteral("product.edit.discard")));
    // A text that was not found would show up as its key, such as product.edit.discard, so no
    // label may contain that prefix.
    EXPECT_FALSE(page->wizard()->appBar()->title().contains(QLatin1String("product.")));
    EXPECT_FALSE(page->wizard()->navBar()->rightText().contains(QLatin1String("product.")));
    shoot(QStringLiteral("edit_step0_km_1440x900.png"));
}

} // namespace
