// The creation wizard's frame: step 0's checks and marks, the save action, the labels of Next,
// the bar that goes back only, the messages of the state holder, and the screen's lifetime,
// against the stand-in.

#include <nlohmann/json.hpp>  // first: the screens fixture reads JSON

#include "core/services/device_id_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/category/presentation/widgets/category_selection_sheet.h"
#include "feature/product/presentation/create/basic_info_step.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_wizard_bars.h"
#include "feature/product/presentation/create/pricing_card.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "feature/product/presentation/primary_category_selector.h"
#include "feature/product/presentation/product_list_bloc.h"
#include "feature/product/presentation/product_list_page.h"
#include "feature/product/presentation/widgets/product_cards.h"
#include "feature/product/presentation/create/product_create_page.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "product_screens_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"
#include "shared/lazy_card_list.h"
#include "support/in_memory_preferences.h"
#include "support/screen_window.h"
#include "support/wheel_scroll.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTest>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace product;
using testing_support::await;
using testing_support::waitUntil;

namespace {

namespace pce = product::product_create_event;

// --- the rules, on their own ---

ProductCreateState wizardStateWith(const char *data) {
    ProductCreateState state;
    state.productData = JsonValue(Json::parse(data));
    return state;
}

TEST(CreateWizardRules, Step0ChecksInOrderMarkEveryFailureAndDecideTheSave) {
    const QString name = QStringLiteral("product.create.validation.name_required");
    const QString images = QStringLiteral("product.create.validation.images_required");
    const QString price = QStringLiteral("product.create.validation.selling_price_gt0");
    const QString category = QStringLiteral("product.create.validation.primary_category_required");
    const QString picked = R"({"local_path": "/tmp/a.jpg", "name": "a.jpg", "length": 10})";
    struct Case {
        const char *label;
        QString data;
        std::optional<QString> message;
        QStringList tags;
        bool canCreate;
    };
    const QString base = R"("name": "Lamp", "images": ["https://cdn.test/a.jpg"], "primary_category_id": "c1")";
    const Case cases[] = {
        {"nothing", "{}", name, {"name", "images", "price", "category"}, false},
        {"a name of spaces", R"({"name": "   "})", name, {"name", "images", "price", "category"}, false},
        {"name only", R"({"name": "Lamp"})", images, {"images", "price", "category"}, false},
        {"an empty image list", R"({"name": "Lamp", "images": []})", images, {"images", "price", "category"}, false},
        {"the analysis photo is an image",
         R"({"name": "Lamp", "analysis_image_file": )" + picked + "}",
         price,
         {"price", "category"},
         false},
        {"a picked product image",
         R"({"name": "Lamp", "images": [)" + picked + "]}",
         price,
         {"price", "category"},
         false},
        {"a price of 0", "{" + base + R"(, "selling_price": 0})", price, {"price"}, false},
        {"a negative price", "{" + base + R"(, "selling_price": -1})", price, {"price"}, false},
        {"a price set to none", "{" + base + R"(, "selling_price": null})", price, {"price"}, false},
        {"variants need no price", "{" + base + R"(, "hasVariants": true})", std::nullopt, {}, true},
        {"variants off need one", "{" + base + R"(, "hasVariants": false})", price, {"price"}, false},
        {"a blank category id",
         R"({"name": "Lamp", "images": ["u"], "selling_price": 3, "primary_category_id": " "})",
         category,
         {"category"},
         false},
        {"a chosen category record",
         R"({"name": "Lamp", "images": ["u"], "selling_price": 3,
            "selected_primary_category": {"_id": "c1", "name": "Lamps"}})",
         std::nullopt,
         {},
         true},
        {"everything", "{" + base + R"(, "selling_price": 10.5})", std::nullopt, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ProductCreateState state = wizardStateWith(c.data.toUtf8().constData());
        EXPECT_EQ(ProductCreateContent::validateStep(0, state.data(), state.images()), c.message);
        EXPECT_EQ(ProductCreateContent::step0FieldErrors(state), CreateFieldErrors(c.tags.begin(), c.tags.end()));
        EXPECT_EQ(ProductCreateContent::canCreateNow(state), c.canCreate);
        for (int later = 1; later < ProductCreateContent::kStepCount; ++later)
            EXPECT_EQ(ProductCreateContent::validateStep(later, state.data(), state.images()), std::nullopt);
    }
}

TEST(CreateWizardRules, NextNamesTheNextStepOrTheRunningSave) {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    struct Case {
        int step;
        bool busy;
        std::optional<double> progress;
        const char *label;
    };
    const Case cases[] = {
        {0, false, std::nullopt, "Next: Inventory"},
        {3, false, std::nullopt, "Next: Review"},
        {4, false, std::nullopt, "Add product"},
        {4, false, 0.5, "Add product"},
        {4, true, std::nullopt, "Creating…"},
        {2, true, 0.424, "Uploading 42%"},
        {4, true, 1.37, "Uploading 100%"},
        {4, true, 0.0, "Uploading 0%"},
        {4, true, -0.2, "Uploading 0%"},
        {4, true, 0.995, "Uploading 100%"},
    };
    const QStringList keys = ProductCreateContent::stepTitleKeys();
    for (const Case &c : cases)
        EXPECT_EQ(CreateNavBar::nextLabel(keys, c.step, c.busy, c.progress), QString::fromUtf8(c.label))
            << c.step << " " << c.busy << " " << c.progress.value_or(-9);
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

// --- the screen over the stand-in ---

// The product screens' window with the wizard's services as the application registers them,
// the installation id started, and the closings of the pushed wizard recorded.
struct CreateWizardScreen : product_testing::ProductScreens {
    QTemporaryDir files;
    QPointer<ProductCreatePage> page;
    QList<QVariant> closings;
    QObject closingListener;

    void SetUp() override {
        ProductScreens::SetUp();
        DeviceIdService::resetForTests();
        await(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()));
        sl.registerSingleton<AuthService>(session);
        sl.registerFactory<ProductCreateBloc>(
            [] { return std::make_shared<ProductCreateBloc>(sl.get<ProductRepository>()); });
    }

    void TearDown() override {
        cardWatch.stop();
        ProductScreens::TearDown();
        DeviceIdService::resetForTests();
    }

    void openWizard() {
        navigator->push(PageRoute{{QStringLiteral("/products/create"), {}},
                                  [](QWidget *parent) { return new ProductCreatePage(parent); }});
        page = qobject_cast<ProductCreatePage *>(navigator->currentPage());
        ASSERT_TRUE(page && page->content());
        QObject::connect(page, &ProductCreatePage::closedWith, &closingListener,
                         [this](const QVariant &result) { closings << result; });
        watchCards();
    }

    // Opens the wizard and waits for the installation's draft.
    void openWithDraft() {
        openWizard();
        ASSERT_TRUE(waitUntil([&] { return state().draftId.has_value() && !state().isDraftLoading; }));
    }

    ProductCreateContent *content() const { return page->content(); }
    const ProductCreateState &state() const { return page->bloc()->state(); }
    const Json &data() const { return state().data(); }
    CreateNavBar *nav() const { return content()->navBar(); }
    CreateStepCallbacks step0() const { return content()->stepCallbacks(0); }
    // A lamp with everything step 0 asks for; the image is a made-up address unless `images` names
    // pictures uploaded to the draft, which a save needs.
    void fillStepZero(const Json &images = Json::array({"https://cdn.test/lamp.jpg"})) const {
        const CreateStepCallbacks first = step0();
        first.onUpdate(QStringLiteral("name"), Json("Desk lamp"));
        first.onUpdate(QStringLiteral("selling_price"), Json(19.9));
        first.onUpdate(QStringLiteral("images"), images);
        first.onUpdate(QStringLiteral("primary_category_id"), Json("cat-lamps"));
    }

    bool waitFor(const std::function<bool(const ProductCreateState &)> &done) {
        return waitUntil([&] { return page && done(state()); });
    }

    void clickNext() { QTest::mouseClick(nav()->nextButton(), Qt::LeftButton); }

    // Every message card shown since the wizard opened, with its kind: looked at every few
    // milliseconds, as at most three stay on screen.
    struct ShownCard {
        QPointer<AppMessageCard> card;
        AppMessageType type;
        QString text;
    };
    QList<ShownCard> shown;
    QTimer cardWatch;

    void watchCards() {
        QObject::connect(&cardWatch, &QTimer::timeout, &closingListener, [this] { lookAtCards(); });
        cardWatch.start(2);
    }
    void lookAtCards() {
        for (AppMessageCard *card : AppMessageOverlay::of(host)->cards()) {
            const bool known =
                std::any_of(shown.begin(), shown.end(), [card](const ShownCard &s) { return s.card == card; });
            auto *text = card->findChild<QLabel *>(QStringLiteral("AppMessageText"));
            if (!known && text)
                shown.append({card, card->type(), QTextDocumentFragment::fromHtml(text->text()).toPlainText()});
        }
    }
    int shownCount(const QString &text) {
        lookAtCards();
        return int(std::count_if(shown.begin(), shown.end(), [&](const ShownCard &s) { return s.text == text; }));
    }
    std::optional<AppMessageType> shownKind(const QString &text) {
        for (const ShownCard &s : shown)
            if (s.text == text) return s.type;
        return std::nullopt;
    }

    PickedFile writePicked(const QString &name, const QByteArray &bytes) {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        return PickedFile::fromPath(path).value_or(PickedFile{});
    }

    // Chooses the gallery in the image source panel the wizard opened.
    void chooseGallery() {
        SourcePickerSheet *panel = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (SourcePickerSheet *open : host->findChildren<SourcePickerSheet *>())
                if (open->isVisible() && !open->tileWidgets().isEmpty()) panel = open;
            return panel != nullptr;
        }));
        QTest::mouseClick(panel->tileWidgets().first(), Qt::LeftButton);
    }

    // One picture picked through the images card of step 0, which uploads it to the draft; the
    // wizard's images once they hold its stored address.
    Json uploadOnePicture(const QString &name) {
        auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
        EXPECT_TRUE(basic);
        if (!basic) return Json::array();
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x2e, 0x7d, 0x32));
        const QString path = files.filePath(name);
        EXPECT_TRUE(picture.save(path, "JPG"));
        picker->batches = {{path}};
        QTest::mouseClick(basic->imagesCard()->emptyArea(), Qt::LeftButton);
        chooseGallery();
        EXPECT_TRUE(waitFor([](const auto &s) {
            const Json images = s.imagesRaw();
            return images.size() == 1 && images.front().is_string();
        }));
        return state().imagesRaw();
    }

    void failNextUpload(Json what) {
        RequestArgs args;
        args.data = JsonValue(std::move(what));
        ASSERT_TRUE(await(api->post(QStringLiteral("test/uploads/fail"), std::move(args))).success);
    }

    // Pages that left the navigator go with the next deferred deletions.
    bool pageGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }

    // The list's first-page loads logged from request `from` on.
    int firstPagesSince(int from) const {
        const auto log = standin.requests();
        int count = 0;
        for (int i = from; i < log.size(); ++i)
            count += log[i].method == QLatin1String("GET") && log[i].path.endsWith(QLatin1String("/products")) &&
                     log[i].query.queryItemValue(QStringLiteral("page")) == QLatin1String("1");
        return count;
    }

    int requestsEndingWith(const QString &suffix) const {
        int count = 0;
        for (const auto &request : standin.requests())
            count += request.path.endsWith(suffix) ? 1 : 0;
        return count;
    }
};

CreateFieldErrors wizardTags(std::initializer_list<const char *> tags) {
    CreateFieldErrors out;
    for (const char *tag : tags)
        out.insert(QString::fromLatin1(tag));
    return out;
}

TEST_F(CreateWizardScreen, StepZeroGuardsNextAndTheFrameFollowsTheSteps) {
    host->resize(1280, 800);
    openWithDraft();
    ProductCreateContent *c = content();
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "Add product");
    EXPECT_EQ(c->stepCounter()->text(), "Step 1 of 5");
    EXPECT_EQ(nav()->backText(), "Cancel");
    EXPECT_EQ(nav()->nextText(), "Next: Inventory");
    EXPECT_FALSE(c->saveButton()->isVisible());
    EXPECT_FALSE(c->errorBanner()->isVisible());
    EXPECT_EQ(c->currentStepWidget()->objectName(), "create_step_0");

    // All four rules fail: the banner names the first, every field is marked; the form stays
    // where it was under the pointer.
    const QPoint formAt = c->currentStepWidget()->mapTo(c, QPoint(0, 0));
    clickNext();
    EXPECT_EQ(state().currentStep, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(c->currentStepWidget()->mapTo(c, QPoint(0, 0)), formAt) << "the banner moves nothing";
    EXPECT_EQ(c->stepError(), QStringLiteral("product.create.validation.name_required"));
    EXPECT_TRUE(c->errorBanner()->isVisible());
    EXPECT_EQ(c->errorBanner()->message(), "Enter the product name.");
    EXPECT_EQ(c->fieldErrors(), wizardTags({"name", "images", "price", "category"}));

    // Any edit takes the banner away; a mark goes only with a value that satisfies it.
    const CreateStepCallbacks first = step0();
    first.onUpdate(QStringLiteral("name"), Json("   "));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("name", Json()) == Json("   "); }));
    EXPECT_FALSE(c->errorBanner()->isVisible());
    EXPECT_TRUE(c->fieldErrors().contains(QStringLiteral("name")));
    first.onUpdate(QStringLiteral("name"), Json("Desk lamp"));
    first.onUpdate(QStringLiteral("selling_price"), Json(0));
    first.onUpdate(QStringLiteral("primary_category_id"), Json(" "));
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images", "price", "category"}));
    first.onUpdate(QStringLiteral("selling_price"), Json(12.5));
    first.onUpdate(QStringLiteral("primary_category_id"), Json("cat-lamps"));
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images"}));
    ASSERT_TRUE(
        waitFor([](const auto &s) { return s.data().value("primary_category_id", Json()) == Json("cat-lamps"); }));
    EXPECT_FALSE(c->saveButton()->isVisible()) << "no image yet";

    clickNext();
    EXPECT_EQ(c->errorBanner()->message(), "Add at least one product image.");
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images"}));
    first.onUpdate(QStringLiteral("analysis_image_file"), toJson(writePicked(QStringLiteral("photo.jpg"), "jpeg")));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().contains("analysis_image_file"); }));
    EXPECT_TRUE(c->saveButton()->isVisible());
    EXPECT_EQ(c->saveButton()->findChild<QLabel *>(QStringLiteral("create_save_label"))->text(), "Save");
    testing_support::saveScreenshot(host, QStringLiteral("create_frame_1280x800.png"));

    // Forward through the steps; the save stays offered on each.
    clickNext();
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 1; }));
    EXPECT_FALSE(c->errorBanner()->isVisible());
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "Add product · Inventory");
    EXPECT_EQ(c->stepCounter()->text(), "Step 2 of 5");
    EXPECT_EQ(nav()->backText(), "Back");
    EXPECT_EQ(nav()->nextText(), "Next: Shipping");
    EXPECT_DOUBLE_EQ(c->progressBar()->targetFraction(), 0.4);
    EXPECT_TRUE(c->saveButton()->isVisible());
    EXPECT_EQ(c->currentStepWidget()->objectName(), "create_step_1");
    for (int step = 2; step <= 4; ++step) {
        clickNext();
        ASSERT_TRUE(waitFor([step](const auto &s) { return s.currentStep == step; }));
    }
    EXPECT_EQ(nav()->nextText(), "Add product");
    EXPECT_EQ(c->stepCounter()->text(), "Step 5 of 5");
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "Add product · Review");
    EXPECT_DOUBLE_EQ(c->progressBar()->targetFraction(), 1.0);

    // The bar goes back only.
    QTest::mouseClick(c->progressBar()->item(4), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(state().currentStep, 4);
    QTest::mouseClick(c->progressBar()->item(2), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 2; }));
    QTest::mouseClick(c->progressBar()->item(3), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(state().currentStep, 2);

    // Back, the title bar's arrow and the back key go one step back; at the first step the back
    // key asks before it drops what was entered, then leaves without a result.
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 1; }));
    QTest::mouseClick(c->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 0; }));
    EXPECT_EQ(nav()->backText(), "Cancel");
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, false).isEmpty());  // keep editing
    QCoreApplication::processEvents();
    EXPECT_FALSE(pageGone());
    EXPECT_EQ(data().value("name", Json()), Json("Desk lamp"));
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    EXPECT_FALSE(closings.first().isValid());
}

TEST_F(CreateWizardScreen, LeavingWithTypedTextAsksAndAnUntouchedWizardLeavesAtOnce) {
    openWithDraft();
    // Nothing entered since the draft came back: Cancel leaves without a question.
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    EXPECT_TRUE(host->findChildren<ModalSheet *>().isEmpty());
    closings.clear();

    openWithDraft();
    auto *field = content()->currentStepWidget()->findChild<QWidget *>(QStringLiteral("create_basic_name"));
    ASSERT_TRUE(field);
    auto *name = field->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Tea cup"));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("name", Json()) == Json("Tea cup"); }));
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.contains(i18n(QStringLiteral("product.detail.discard.title")))) << question.toStdString();
    QCoreApplication::processEvents();
    ASSERT_FALSE(pageGone());
    EXPECT_EQ(name->text(), QStringLiteral("Tea cup"));
    QTest::mouseClick(content()->appBar()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    EXPECT_FALSE(closings.first().isValid());
}

// Discard keeps its word: the pictures and the video already uploaded leave the draft too, so the
// next wizard starts without them; a draft that cannot let go of them keeps the wizard open.
TEST_F(CreateWizardScreen, DiscardTakesTheUploadedPicturesAndVideoOffTheDraft) {
    openWithDraft();
    const QString draftId = *state().draftId;
    ASSERT_EQ(uploadOnePicture(QStringLiteral("lamp.jpg")).size(), 1u);
    page->bloc()->add(pce::MediaChunkedUploadRequested{writePicked(QStringLiteral("clip.mp4"), QByteArray(2048, 'v')),
                                                       QStringLiteral("video"), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitFor([](const auto &s) { return !json::string(s.data(), "video_url").isEmpty(); }));
    const auto stored = [&] {
        return standin.server().backend().documents().get(QStringLiteral("pos_products"), draftId).value_or(Json::object());
    };
    ASSERT_EQ(stored().at("images").size(), 1u);

    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    EXPECT_TRUE(testing_support::answerActionQuestion(host, true).contains(i18n(QStringLiteral("product.detail.discard.title"))));
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    EXPECT_TRUE(stored().at("images").empty()) << stored().dump();
    EXPECT_EQ(stored().value("video_url", Json()), "");
    EXPECT_TRUE(stored().value("image", Json()).is_null());

    openWithDraft();
    EXPECT_EQ(*state().draftId, draftId);
    EXPECT_TRUE(state().imagesRaw().empty()) << data().dump();
    EXPECT_FALSE(data().contains("video_url")) << data().dump();

    // A draft gone meanwhile cannot be cleared: the seller is told and stays in the wizard.
    ASSERT_EQ(uploadOnePicture(QStringLiteral("second.jpg")).size(), 1u);
    standin.server().backend().documents().remove(QStringLiteral("pos_products"), draftId);
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitFor([](const auto &s) { return s.discard == DraftDiscard::failed; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(pageGone());
    const auto told = [&]() -> std::optional<AppMessageType> {
        lookAtCards();
        for (const ShownCard &card : shown)
            if (card.text.startsWith(QStringLiteral("The draft could not let go of its pictures and video: "))) return card.type;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return told().has_value(); }));
    EXPECT_EQ(told(), AppMessageType::error);
}

TEST_F(CreateWizardScreen, TheSaveRunsWhileBackStillWorksAndClosesWithYes) {
    openWithDraft();
    const QString draftId = *state().draftId;
    fillStepZero(uploadOnePicture(QStringLiteral("lamp.jpg")));
    for (int step = 1; step <= 2; ++step) {
        clickNext();
        ASSERT_TRUE(waitFor([step](const auto &s) { return s.currentStep == step; }));
    }
    standin.holdAnswers(QStringLiteral("products/") + draftId);
    QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_EQ(state().status, ProductCreateStatus::loading);
    EXPECT_FALSE(nav()->nextButton()->isEnabled());
    EXPECT_TRUE(nav()->nextShowsSpinner());
    EXPECT_EQ(nav()->nextText(), state().uploadProgress ? QStringLiteral("Uploading 0%") : QStringLiteral("Creating…"));
    EXPECT_FALSE(content()->saveButton()->isEnabled());
    EXPECT_TRUE(content()->saveButton()->findChild<QWidget *>(QStringLiteral("create_save_spinner"))->isVisible());
    const int creates = requestsEndingWith(QStringLiteral("products/") + draftId);
    QTest::mouseClick(nav()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/") + draftId), creates) << "nothing is sent twice";

    EXPECT_TRUE(nav()->backButton()->isEnabled());
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 1; }));

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    ASSERT_EQ(closings.first().metaType(), QMetaType::fromType<Product>()) << "the wizard hands back what it created";
    EXPECT_EQ(closings.first().value<Product>().id, draftId);
    EXPECT_EQ(shownCount(QStringLiteral("Product created")), 1);
    EXPECT_EQ(shownKind(QStringLiteral("Product created")), AppMessageType::success);
}

// A picture the draft no longer holds (taken off it from another device) is refused by name: the
// words show as an error, the wizard keeps what was typed and the picture, and nothing is stored.
TEST_F(CreateWizardScreen, ASaveNamingAPictureTheDraftDoesNotHoldSaysSoAndLosesNothing) {
    host->resize(1280, 800);
    openWithDraft();
    const QString draftId = *state().draftId;
    const Json images = uploadOnePicture(QStringLiteral("shelf.jpg"));
    ASSERT_EQ(images.size(), 1u);
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    QLineEdit *name = basic->nameField()->lineEdit();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Desk lamps"));
    QTest::keyClick(name, Qt::Key_Backspace);
    QLineEdit *price = basic->pricingCard()->findChild<CField *>(QStringLiteral("selling_price_field"))->lineEdit();
    price->setFocus();
    QTest::keyClicks(price, QStringLiteral("19.9"));
    step0().onUpdate(QStringLiteral("primary_category_id"), Json("cat-lamps"));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("selling_price", Json()) == Json(19.9); }));

    auto &documents = standin.server().backend().documents();
    documents.update(QStringLiteral("pos_products"), draftId, {{"images", Json::array()}});
    const Json before = *documents.get(QStringLiteral("pos_products"), draftId);
    const QString gone = json::qstr(images[0].get<std::string>()).remove(standin.baseUrl().toString());
    ASSERT_TRUE(content()->saveButton()->isVisible());
    QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status == ProductCreateStatus::failure; }));

    const QString words = QStringLiteral("images names %1, which was not uploaded to this draft").arg(gone);
    EXPECT_EQ(state().errorMessage, words);
    ASSERT_TRUE(waitUntil([&] { return shownCount(words) == 1; }));
    EXPECT_EQ(shownKind(words), AppMessageType::error);
    ASSERT_TRUE(page) << "a refused save keeps the wizard open";
    EXPECT_EQ(name->text(), QStringLiteral("Desk lamp"));
    EXPECT_EQ(price->text(), QStringLiteral("19.90"));
    EXPECT_EQ(state().imagesRaw(), images);
    EXPECT_EQ(basic->imagesCard()->tiles().size(), 1);
    EXPECT_EQ(*documents.get(QStringLiteral("pos_products"), draftId), before);
}

TEST_F(CreateWizardScreen, ACompareAtOrCostThatIsNoNumberKeepsItsTextAndBlocksTheSave) {
    openWithDraft();
    const QString draftId = *state().draftId;
    fillStepZero();
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    for (const bool active : {true, false}) {
        for (const char *key : {"compare_at_price_field", "cost_price_field"}) {
            for (const char *typed : {"12abc", "-3", "1.2.3"}) {
                SCOPED_TRACE(std::string(active ? "active " : "not active ") + key + " " + typed);
                auto *field = basic->pricingCard()->findChild<CField *>(QString::fromLatin1(key));
                ASSERT_TRUE(field);
                testing_support::TypingWindow typing;
                ASSERT_TRUE(typing.enter(active, content()->window(), field->lineEdit()));
                testing_support::retypeKeyByKey(field->lineEdit(), QString::fromLatin1(typed));
                ASSERT_TRUE(content()->saveButton()->isVisible());
                QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
                QTest::mouseClick(nav()->nextButton(), Qt::LeftButton);
                EXPECT_EQ(field->lineEdit()->text(), QString::fromLatin1(typed));
                EXPECT_FALSE(field->findChild<QLabel *>(QStringLiteral("cFieldValidation"))->text().isEmpty());
                EXPECT_EQ(state().currentStep, 0);
                EXPECT_NE(state().status, ProductCreateStatus::loading);
                testing_support::retypeKeyByKey(field->lineEdit(), QStringLiteral("12"));
            }
        }
    }
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/") + draftId), 0);
}

// A weight or size that is no measure keeps its text and message and holds the wizard on the
// shipping step: Next and Save do nothing until it is mended.
TEST_F(CreateWizardScreen, AShippingMeasureThatIsNoNumberHoldsNextAndTheSave) {
    openWithDraft();
    const QString draftId = *state().draftId;
    fillStepZero();
    clickNext();
    ASSERT_TRUE(waitFor([](const ProductCreateState &s) { return s.currentStep == 1; }));
    clickNext();
    ASSERT_TRUE(waitFor([](const ProductCreateState &s) { return s.currentStep == 2; }));
    auto *weight = content()->currentStepWidget()->findChild<QLineEdit *>(QStringLiteral("weightField"));
    ASSERT_TRUE(weight);
    auto *message = weight->parentWidget()->findChild<QLabel *>(QStringLiteral("weightFieldMessage"));
    for (const char *typed : {"2x", "-1"}) {
        SCOPED_TRACE(typed);
        testing_support::retypeKeyByKey(weight, QString::fromLatin1(typed));
        clickNext();
        if (content()->saveButton()->isVisible()) QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
        EXPECT_EQ(weight->text(), QString::fromLatin1(typed));
        EXPECT_FALSE(message->text().isEmpty());
        EXPECT_EQ(state().currentStep, 2);
        EXPECT_NE(state().status, ProductCreateStatus::loading);
    }
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/") + draftId), 0);
    QTest::keyClick(weight, Qt::Key_End);
    QTest::keyClick(weight, Qt::Key_Home);
    QTest::keyClick(weight, Qt::Key_Delete);
    EXPECT_EQ(weight->text(), QStringLiteral("1"));
    EXPECT_EQ(message->text(), QString());
    clickNext();
    ASSERT_TRUE(waitFor([](const ProductCreateState &s) { return s.currentStep == 3; }));
    EXPECT_EQ(data().at("weight"), 1.0);
}

// Each message of the state holder is shown once, whatever states follow it: a media message
// stays in the state until the next media action.
TEST_F(CreateWizardScreen, MessagesOfTheStateHolderShowOnceEach) {
    openWithDraft();
    clickNext();
    ASSERT_TRUE(content()->fieldErrors().contains(QStringLiteral("images")));

    // The analysis photo through the source panel: a success, then cleared in the state.
    picker->answers = {
        writePicked(QStringLiteral("analysis.jpg"),
                    standin::seed::seededProductImage(standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1)))
            .path};
    step0().pickAnalysisPhoto();
    chooseGallery();
    const QString analysed = QStringLiteral("Fields auto-filled from image analysis.");
    ASSERT_TRUE(waitUntil([&] { return shownCount(analysed) == 1; }));
    ASSERT_TRUE(waitFor([](const auto &s) { return !s.isAnalyzing && !s.analysisMessage; }));
    EXPECT_FALSE(content()->fieldErrors().contains(QStringLiteral("images")));
    EXPECT_EQ(shownKind(analysed), AppMessageType::success);

    // A refused image is information.
    picker->batches = {{writePicked(QStringLiteral("photo.heic"), "heic").path}};
    step0().addProductImages();
    chooseGallery();
    const QString refused = QStringLiteral("Only JPEG, PNG, and WebP images are allowed.");
    ASSERT_TRUE(waitUntil([&] { return shownCount(refused) == 1; }));
    EXPECT_EQ(shownKind(refused), AppMessageType::info);

    // A failed upload is an error; it stays in the state through the edits and the save below.
    failNextUpload(Json{{"step", "complete"}});
    picker->batches = {{writePicked(QStringLiteral("lamp.jpg"), QByteArray(2048, 'j')).path}};
    step0().send(pce::MediaImagesPicked{});
    ASSERT_TRUE(waitFor([](const auto &s) {
        return s.mediaMessage && s.mediaMessage->contains(QLatin1String("failed"), Qt::CaseInsensitive);
    }));
    const QString failedUpload = *state().mediaMessage;
    ASSERT_TRUE(waitUntil([&] { return shownCount(failedUpload) == 1; }));
    EXPECT_EQ(shownKind(failedUpload), AppMessageType::error);

    // A refused create: its message as an error, once; the wizard stays.
    step0().onUpdate(QStringLiteral("images"), Json::array({"https://cdn.test/lamp.jpg"}));
    step0().onUpdate(QStringLiteral("selling_price"), Json(-1));
    step0().send(pce::Submitted{});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status == ProductCreateStatus::failure; }));
    ASSERT_EQ(state().mediaMessage, failedUpload);
    const QString refusedCreate = state().errorMessage.value_or(QString());
    ASSERT_FALSE(refusedCreate.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shownCount(refusedCreate) == 1; }));
    EXPECT_EQ(shownKind(refusedCreate), AppMessageType::error);
    step0().onUpdate(QStringLiteral("sku"), Json("L-2"));
    content()->stepCallbacks(0).send(pce::StepChanged{0});
    QTest::qWait(50);
    for (const QString &text : {analysed, refused, failedUpload, refusedCreate})
        EXPECT_EQ(shownCount(text), 1) << text.toStdString();
    EXPECT_TRUE(page) << "a failed save keeps the wizard open";
}

// A tile whose upload the stand-in refused or stopped says so, and why, under its retry; the
// retry then stores the picture and the words go with the veil.
TEST_F(CreateWizardScreen, AFailedImageUploadSaysWhyUnderItsRetry) {
    host->resize(1280, 800);
    openWithDraft();
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    BasicInfoImagesCard *card = basic->imagesCard();
    const struct {
        const char *label;
        Json failure;
        const char *words;
    } cases[] = {
        {"a refused completion", {{"step", "complete"}}, "Upload failed: Internal server error"},
        {"a stopped first chunk", {{"step", "chunk"}, {"chunk_index", 0}}, "Upload failed: Internal server error"},
    };
    int picked = 0;
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(failNextUpload(c.failure));
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x15, 0x65, 0xc0 + picked));
        const QString path = files.filePath(QStringLiteral("shelf%1.jpg").arg(picked));
        ASSERT_TRUE(picture.save(path, "JPG"));
        picker->batches = {{path}};
        QTest::mouseClick(picked == 0 ? card->emptyArea() : card->addTile(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(chooseGallery());
        ++picked;
        // The tile of the picture just picked, the last one.
        ASSERT_TRUE(waitUntil([&] {
            const auto tiles = card->tiles();
            return tiles.size() == picked && tiles.last()->overlay() && tiles.last()->overlay()->isFailed();
        })) << c.label;
        MediaTileOverlay *veil = card->tiles().last()->overlay();
        EXPECT_EQ(veil->failureText(), QString::fromLatin1(c.words)) << c.label;
        auto *words = veil->findChild<QLabel *>(QStringLiteral("media_tile_failure"));
        ASSERT_TRUE(words) << c.label;
        EXPECT_TRUE(words->isVisible()) << c.label;
        EXPECT_EQ(words->text(), veil->failureText()) << c.label;
        EXPECT_EQ(veil->retryButton()->toolTip(), veil->failureText()) << c.label;
        EXPECT_TRUE(veil->retryButton()->isVisible()) << c.label;
        EXPECT_GE(words->geometry().top(), veil->retryButton()->geometry().bottom()) << c.label << ": under the retry";
        EXPECT_TRUE(veil->rect().contains(words->geometry())) << c.label << ": inside the tile";
        EXPECT_GT(words->height(), 0) << c.label;

        QTest::mouseClick(veil->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const auto tiles = card->tiles();
            return tiles.size() == picked && std::none_of(tiles.begin(), tiles.end(), [](ProductImageTile *t) { return t->overlay(); });
        })) << c.label << ": stored, no veil left";
    }
}

// Next is refused for want of a picture; two pictures uploaded through the card take the message
// and the card's mark away.
TEST_F(CreateWizardScreen, TheImageMessageFollowsThePictures) {
    host->resize(1280, 800);
    openWithDraft();
    ProductCreateContent *c = content();
    const CreateStepCallbacks first = step0();
    first.onUpdate(QStringLiteral("name"), Json("Linen shirt"));
    first.onUpdate(QStringLiteral("selling_price"), Json(15));
    first.onUpdate(QStringLiteral("primary_category_id"), Json("cat-shirts"));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("primary_category_id", Json()) == Json("cat-shirts"); }));
    clickNext();
    const QString message = i18n(QStringLiteral("product.create.validation.images_required"));
    ASSERT_EQ(c->stepError(), QStringLiteral("product.create.validation.images_required"));
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images"}));
    const auto shownMessage = [&] {
        for (auto *label : c->currentStepWidget()->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == message) return true;
        return c->errorBanner()->isVisible() && c->errorBanner()->message() == message;
    };
    EXPECT_TRUE(shownMessage());

    auto *basic = qobject_cast<BasicInfoStep *>(c->currentStepWidget());
    ASSERT_TRUE(basic);
    BasicInfoImagesCard *card = basic->imagesCard();
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x20 + 0x50 * i, 0x70, 0x90));
        paths << files.filePath(QStringLiteral("shirt%1.png").arg(i));
        ASSERT_TRUE(picture.save(paths.last(), "PNG"));
    }
    picker->batches = {paths};
    QTest::mouseClick(card->emptyArea(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(chooseGallery());
    ASSERT_TRUE(waitUntil([&] {
        const auto tiles = card->tiles();
        return tiles.size() == 2 && std::none_of(tiles.begin(), tiles.end(), [](ProductImageTile *t) { return t->overlay(); }) &&
               data().value("images", Json::array()).size() == 2;
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(c->stepError());
    EXPECT_FALSE(c->fieldErrors().contains(QStringLiteral("images")));
    EXPECT_FALSE(shownMessage());
}

// The analysis card above grows to show the first picked image; the images card the seller
// scrolled to stays where it was, and removing the image does not move it either.
TEST_F(CreateWizardScreen, PickingImagesLeavesTheScrolledViewInPlace) {
    host->resize(1280, 800);
    openWithDraft();
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    BasicInfoImagesCard *card = basic->imagesCard();
    QScrollArea *scroll = nullptr;  // the one the step lies in
    for (QWidget *w = card; w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea *>(w);
    ASSERT_TRUE(scroll);
    const auto topInView = [&] { return card->mapToGlobal(QPoint(0, 0)).y() - scroll->viewport()->mapToGlobal(QPoint(0, 0)).y(); };
    ASSERT_TRUE(waitUntil([&] {
        if (topInView() > 200) testing_support::wheel(scroll, -1);
        return topInView() <= 200;
    }));
    const int before = topInView();
    const int photoBefore = basic->photoCard()->height();

    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x30 + 0x40 * i, 0x60, 0xa0));
        paths << files.filePath(QStringLiteral("anchor%1.png").arg(i));
        ASSERT_TRUE(picture.save(paths.last(), "PNG"));
    }
    picker->batches = {paths};
    QTest::mouseClick(card->emptyArea(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(chooseGallery());
    ASSERT_TRUE(waitUntil([&] { return card->tiles().size() == 2 && basic->photoCard()->height() > photoBefore + 100; }))
        << "the analysis card shows the first image";
    ASSERT_TRUE(waitUntil([&] { return topInView() == before; })) << topInView() << " was " << before;

    // Removing the images one by one keeps it too, also when the analysis card shrinks back.
    for (int left : {1, 0}) {
        QTest::mouseClick(card->tiles().first()->removeButton(), Qt::LeftButton);
        // With none left the analysis card is back to its empty size.
        ASSERT_TRUE(waitUntil([&] { return card->tiles().size() == left && (left > 0 || basic->photoCard()->height() <= photoBefore); }));
        ASSERT_TRUE(waitUntil([&] { return topInView() == before; })) << left << ": " << topInView() << " was " << before;
    }
}

TEST_F(CreateWizardScreen, AUserWithoutAStoreGetsNoDraftCheck) {
    auth::AuthResponse response = *session->authResponse();
    ASSERT_TRUE(response.user);
    response.user->storeId.reset();
    await(session->setAuth(response));
    standin.clearRequests();
    openWizard();
    QTest::qWait(100);
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/draft")), 0);
    EXPECT_FALSE(state().isCheckingDrafts);
    EXPECT_FALSE(state().draftId);
    EXPECT_FALSE(content()->draftLine()->isVisible());
}

TEST_F(CreateWizardScreen, RemovedWhileTheDraftRequestIsHeld) {
    standin.holdAnswers(QStringLiteral("products/draft"));
    openWizard();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(content()->draftLine()->isVisible());
    const std::weak_ptr<ProductCreateBloc> bloc = page->bloc();
    navigator->removePage(page);
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    EXPECT_TRUE(!bloc.lock() || bloc.lock()->isClosed());
    standin.releaseHeldAnswers();
    QTest::qWait(200);
    ASSERT_EQ(closings.size(), 1);
    EXPECT_FALSE(closings.first().isValid());
}

TEST_F(CreateWizardScreen, KhmerTextsAndTheWideLayout) {
    useLanguage(QStringLiteral("km"));
    host->resize(1280, 800);
    openWithDraft();
    ProductCreateContent *c = content();
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "បន្ថែមផលិតផល");
    EXPECT_EQ(c->stepCounter()->text(), "ជំហាន 1 នៃ 5");
    EXPECT_EQ(nav()->backText(), "បោះបង់");
    EXPECT_EQ(nav()->nextText(), "បន្ទាប់៖ ស្តុក");
    EXPECT_EQ(c->progressBar()->item(0)->findChild<QLabel *>(QStringLiteral("create_step_title"))->text(),
              "ព័ត៌មានមូលដ្ឋាន");
    clickNext();
    EXPECT_EQ(c->errorBanner()->message(), "សូមបញ្ចូលឈ្មោះផលិតផល។");
    // No key or class name on screen.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (!label->isVisible()) continue;
        EXPECT_FALSE(label->text().contains(QLatin1String("product."))) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QLatin1String("Create"))) << label->text().toStdString();
    }
    QTest::qWait(ProductCreateContent::kSwitchMs);
    testing_support::saveScreenshot(host, QStringLiteral("create_frame_km_1280x800.png"));

    // From 900 wide the step is at most 920 wide and centred in the scrolled area; narrower it
    // takes the width.
    QWidget *step = c->currentStepWidget();
    const QRect placed = step->geometry();
    EXPECT_EQ(placed.width(), ProductCreateContent::kMaxContentWidth);
    EXPECT_NEAR(placed.left(), step->parentWidget()->width() - placed.right() - 1, 2);
    host->resize(800, 800);
    QTest::qWait(20);
    EXPECT_GE(c->stepContentWidth(), c->width() - 20);
}

// The seller's road: the list's add button, the five real steps, the save, and the new product
// in the reloaded list.
TEST_F(CreateWizardScreen, FromTheListsAddButtonToTheNewProductInTheReloadedList) {
    host->resize(1280, 800);
    auto *list = qobject_cast<ProductListPage *>(navigator->push(
        PageRoute{{QStringLiteral("/products"), {}}, [](QWidget *parent) { return new ProductListPage(parent); }}));
    ASSERT_TRUE(list);
    const auto listLoaded = [&] { return list->bloc()->state().status == ProductListStatus::success; };
    ASSERT_TRUE(waitUntil(listLoaded));
    QTest::mouseClick(list->view()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ProductCreatePage *>(navigator->currentPage()) != nullptr; }));
    page = qobject_cast<ProductCreatePage *>(navigator->currentPage());
    QObject::connect(page, &ProductCreatePage::closedWith, &closingListener,
                     [this](const QVariant &result) { closings << result; });
    watchCards();
    ASSERT_TRUE(waitFor([](const auto &s) { return s.draftId.has_value() && !s.isDraftLoading; }));

    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    const QString name = QStringLiteral("Desk lamp ") + QString::number(QDateTime::currentMSecsSinceEpoch());
    basic->nameField()->lineEdit()->setFocus();
    QTest::keyClicks(basic->nameField()->lineEdit(), name);
    ASSERT_TRUE(waitFor([&](const auto &s) { return json::string(s.data(), "name") == name; }));

    // One product image through the images card and the source choice; it uploads at once.
    ASSERT_EQ(uploadOnePicture(QStringLiteral("lamp.jpg")).size(), 1u);

    auto *price = basic->pricingCard()->findChild<CField *>(QStringLiteral("selling_price_field"));
    ASSERT_TRUE(price);
    price->lineEdit()->setFocus();
    QTest::keyClicks(price->lineEdit(), QStringLiteral("24.5"));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("selling_price", Json()) == Json(24.5); }));

    basic->categorySelector()->box()->click();
    ModalSheet *sheet = openSheetNamed(QStringLiteral("CategorySelectionSheet"));
    ASSERT_TRUE(sheet);
    sheet->finishAnimationForTesting();
    auto *categories = qobject_cast<category::CategorySelectionSheet *>(sheet->content());
    ASSERT_TRUE(categories);
    ASSERT_TRUE(
        waitUntil([&] { return categories->bodyMode() == QLatin1String("list") && !categories->rows().isEmpty(); }));
    const QString categoryId = categories->offered().first().id;
    QWidget *row = categories->rows().first();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(waitFor([&](const auto &s) { return json::string(s.data(), "primary_category_id") == categoryId; }));
    ASSERT_TRUE(content()->saveButton()->isVisible());
    QTest::qWait(ProductCreateContent::kSwitchMs);
    testing_support::saveScreenshot(host, QStringLiteral("create_wizard_step0_1280x800.png"));

    // Through the real steps to the review, each built fresh.
    for (int step = 1; step <= 4; ++step) {
        clickNext();
        ASSERT_TRUE(waitFor([step](const auto &s) { return s.currentStep == step; })) << step;
        ASSERT_TRUE(content()->currentStepWidget());
        EXPECT_EQ(content()->currentStepWidget()->objectName(), QStringLiteral("create_step_%1").arg(step));
    }
    EXPECT_EQ(nav()->nextText(), "Add product");
    const QString draftId = *state().draftId;
    const int createdAt = int(standin.requests().size());
    clickNext();
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    EXPECT_EQ(closings.first().value<Product>().id, draftId);
    EXPECT_EQ(shownCount(QStringLiteral("Product created")), 1);

    // The list loads afresh with the new product as its first card, though the store's pages
    // hold it last.
    ASSERT_TRUE(waitUntil([&] { return listLoaded() && firstPagesSince(createdAt) == 1; }));
    const auto cardIds = [&] {
        QStringList ids;
        for (const ProductCardBase *card : list->view()->cards()) ids << card->product().id;
        return ids;
    };
    ASSERT_TRUE(waitUntil([&] { return !cardIds().isEmpty(); }));
    EXPECT_EQ(cardIds().first(), draftId);
    EXPECT_EQ(list->view()->cards().first()->product().name, name);
    // Scrolled to the end it is shown once (a notch back up and on down, as a person does at
    // the bottom while the next page is asked for). Ten pages, each after the spacing between two
    // loads, take minutes under the sanitizers on a busy machine.
    constexpr auto kWholeListTime = std::chrono::minutes(3);
    ASSERT_TRUE(waitUntil([&] {
        testing_support::wheel(list->view()->scrollArea(), 1);
        testing_support::wheel(list->view()->scrollArea(), -10);
        return listLoaded() && list->bloc()->state().hasReachedMax && cardIds().size() == list->bloc()->state().products.size();
    }, kWholeListTime)) << list->bloc()->state().products.size() << " products, " << cardIds().size() << " cards, ended "
        << list->bloc()->state().hasReachedMax << ", status " << int(list->bloc()->state().status) << " pages " << [&] {
               QStringList pages;
               const auto log = standin.requests();
               for (int i = createdAt; i < log.size(); ++i)
                   if (log[i].path.endsWith(QLatin1String("/products"))) pages << log[i].query.toString();
               return pages.join(QStringLiteral(" | ")).toStdString();
           }();
    EXPECT_GT(cardIds().size(), ProductListBloc::kPageSize) << "the store lists more than a page";
    EXPECT_EQ(cardIds().count(draftId), 1);
    EXPECT_EQ(cardIds().first(), draftId);

    // A search there finds the new product, once.
    QTest::keyClicks(list->view()->searchField(), name);
    ASSERT_TRUE(waitUntil([&] {
        const auto &products = list->bloc()->state().products;
        return listLoaded() && products.size() == 1 && products.first().name == name;
    }));
    const auto &products = list->bloc()->state().products;
    const auto created =
        std::find_if(products.begin(), products.end(), [&](const Product &p) { return p.name == name; });
    EXPECT_EQ(created->id, draftId) << "the draft became the product";
    EXPECT_DOUBLE_EQ(created->sellingPrice, 24.5);
    // Its row shows the picture the wizard uploaded.
    ASSERT_TRUE(created->thumbnail.has_value());
    EXPECT_TRUE(created->thumbnail->startsWith(standin.baseUrl().toString() + QStringLiteral("media/"))) << created->thumbnail->toStdString();
    ASSERT_TRUE(waitUntil([&] {
        const auto cards = list->view()->cards();
        auto *row = cards.isEmpty() ? nullptr : qobject_cast<ProductListCard *>(cards.first());
        return row && row->pictureUrl() == *created->thumbnail;
    }));
    EXPECT_EQ(navigator->currentPage(), list);
}

} // namespace
