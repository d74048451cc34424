// The slice form: the coupon upkeep on type changes, the typed numbers, the colour choice, the
// coupon section and its preview, the categories, the picture uploaded at the stand-in, and the
// sheet or dialog that returns the edited copy or nothing.
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/services/device_id_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/typed_number.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/spin/data/spin_admin_repository_impl.h"
#include "feature/spin/presentation/spin_item_editor_form.h"
#include "feature/spin/presentation/spin_item_editor_sheet.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/djpeg_reader.h"
#include "support/oversize_pictures.h"
#include "backend.h"
#include "marketplace_server.h"
#include "store/upload_store.h"
#include "support/picking_file_dialogs.h"
#include "support/recorded_requests.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QScrollArea>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace spin_item_editor_sheet_test {

using namespace spin;
using testing_support::waitUntil;

// Runs the slice form without its sheet: a test opens it on an item, types and clicks as a user
// would, and reads form->item() to see what reached the data. Each open() replaces the window and
// the form in it, so pointers taken from an earlier form are dead afterwards. The texts and the
// language belong to one Localization instance shared by the process, which is why the fixture
// sets them before a test and puts English back after it. SpinItemSheetWindow builds on the same
// helpers to show the form inside its real sheet.
struct SpinItemSheet : ::testing::Test {
    // The expectations compare whole English phrases such as "Valid for 45 days", so the shipped
    // texts must be loaded and English chosen before a form is built.
    SpinItemSheet() {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // Done in the destructor so that it also runs when a failed ASSERT leaves a test early;
    // Screenshots ends its loop in Khmer.
    ~SpinItemSheet() override { Localization::instance().setLanguage(QStringLiteral("en")); }

    // The outer optional stays empty until the form's callback runs, and the inner one holds what
    // it gave. An answer of nothing can thus be told from no answer yet.
    std::optional<std::optional<SpinItemData>> done;
    std::unique_ptr<QWidget> window;
    // Owned by the window, its parent, and valid until the next open().
    SpinItemEditorForm *form = nullptr;

    // Takes the item by value: edits in the form never reach the caller's item, so a test can
    // adjust its own copy and open it again. The callback captures the fixture, whose done is
    // declared before window and therefore outlives the form.
    void open(SpinItemData item, int width = 1200) {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        form = new SpinItemEditorForm(false, std::move(item), false, [this](std::optional<SpinItemData> r) { done = r; }, window.get());
        form->resize(600, 880);
        window->show();
        settle();
    }
    // The first pass runs what is pending, then the layout requests are delivered to every widget,
    // and the last pass handles what the new layout posted. It does not wait for a network answer;
    // that takes waitUntil.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    // Replaces the whole text, one key event per character, so the form also sees the emptied
    // field and each prefix: "45" arrives as "", "4", "45". Empty text just clears the field. The
    // same field is used throughout, so the form must not rebuild it during typing.
    static void type(CustomTextField *field, const QString &text) {
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(field->lineEdit(), text);
    }
    // A click can rebuild part of the form, as a change of discount kind does. Fetch fields and
    // chips from the form again after it instead of keeping old pointers.
    void click(QPushButton *button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // The amount goes into both the slice and its configuration, the two places the form has to
    // keep in step. Type and kind are given separately so that a test can start from a pair such
    // as "discount" with "fixed".
    static SpinItemData coupon(const char *type, const char *kind, double value) {
        SpinItemData item = SpinItemData::empty(0);
        item.type = QString::fromLatin1(type);
        item.couponConfig = SpinCouponConfig(QString::fromLatin1(kind), value, 7);
        item.value = value;
        return item;
    }
};

TEST_F(SpinItemSheet, TypeChangesKeepTheCouponAndFollowItsKind) {
    open(coupon("coupon", "fixed", 5));
    // Free shipping overwrites the kind and sets the slice's value to 0, while the configuration
    // keeps its amount of 5 for a later change back.
    form->changeType(QStringLiteral("free_shipping"));
    settle();
    EXPECT_EQ(form->item().couponConfig->discountType, QStringLiteral("free_shipping"));
    EXPECT_EQ(form->item().value, 0.0);
    EXPECT_EQ(form->item().couponConfig->discountValue, 5.0);
    EXPECT_EQ(form->discountValueField(), nullptr);  // free shipping has no amount
    // The 5 comes back from the configuration, but the kind does not: "fixed" was overwritten by
    // "free_shipping", so the coupon starts again as "percent".
    form->changeType(QStringLiteral("coupon"));
    settle();
    EXPECT_EQ(form->item().couponConfig->discountType, QStringLiteral("percent"));
    EXPECT_EQ(form->item().value, 5.0);

    open(coupon("discount", "fixed", 3));
    // Here the kind was already one a coupon can have, so "fixed" survives the change; compare the
    // step from free shipping above.
    form->changeType(QStringLiteral("coupon"));
    EXPECT_EQ(form->item().couponConfig->discountType, QStringLiteral("fixed"));
    form->changeType(QStringLiteral("coins"));
    settle();
    EXPECT_TRUE(form->item().couponConfig.has_value());  // kept, though not sent for coins
    EXPECT_EQ(form->couponSection(), nullptr);
    ASSERT_TRUE(form->valueField());
    EXPECT_EQ(form->valueField()->text(), QStringLiteral("3"));

    // A new coupon slice gets its configuration when opened.
    SpinItemData fresh = SpinItemData::empty(0);
    // The type is set on the plain data, so changeType never runs and the configuration checked
    // below has to come from opening the form.
    fresh.type = QStringLiteral("free_shipping");
    open(fresh);
    ASSERT_TRUE(form->item().couponConfig);
    EXPECT_TRUE(form->item().couponConfig->isFreeShipping());
    EXPECT_EQ(form->daysText(), QStringLiteral("7"));
}

TEST_F(SpinItemSheet, TypedNumbersFallBackAndTheLowerCaseColourIsChosen) {
    SpinItemData item = SpinItemData::empty(0);
    // The palette is spelled in capitals, as the "#FFD54F" stored below shows. A stored lower-case
    // colour must still mark its circle, so the match has to ignore case.
    item.color = QStringLiteral("#7e57c2");
    open(item);
    struct Case {
        const char *typed;
        int weight;
    };
    // Text that is no weight leaves 0 until the save refuses it under the field.
    for (const Case c : {Case{"abc", 0}, Case{"1.5", 0}, Case{"-3", 0}, Case{"25", 25}, Case{"1,250", 1250}}) {
        // "1.5" passes through "1", a good weight, on its way; ending at 0 shows that a valid
        // prefix is not kept. In "1,250" the comma is read as a thousands separator.
        type(form->weightField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(form->item().weight, c.weight) << c.typed;
    }
    // Unlike the weight, the value takes decimals. It shares the fallback to 0 for text that is no
    // number.
    type(form->valueField(), QStringLiteral("12.5"));
    EXPECT_EQ(form->item().value, 12.5);
    type(form->valueField(), QStringLiteral("x"));
    EXPECT_EQ(form->item().value, 0.0);
    QList<bool> chosen;
    for (auto *circle : form->colourCircles()) chosen << circle->isChecked();
    // The position finds the first chosen circle and the count below rules out a second one.
    EXPECT_EQ(chosen.indexOf(true), 5);
    EXPECT_EQ(chosen.count(true), 1);
    click(form->colourCircles().at(0));
    EXPECT_EQ(form->item().color, QStringLiteral("#FFD54F"));
    EXPECT_TRUE(form->colourCircles().at(0)->isChecked());
    // Whole numbers lose their decimal part, which is why fields and previews read "15" and "$15"
    // and not "15.0".
    EXPECT_EQ(spinNumberText(10.0), QStringLiteral("10"));
    EXPECT_EQ(spinNumberText(2.5), QStringLiteral("2.5"));
}

TEST_F(SpinItemSheet, TheCouponSectionEditsTheConfigurationAndThePreviewFollows) {
    SpinItemData item = coupon("coupon", "percent", 10);
    // With no label the preview has to fall back to its general name, "Spin coupon".
    item.labelEn.clear();
    item.color = QStringLiteral("#7E57C2");
    // A stored 0 differs from no value in the data, yet the form shows both as no minimum: an
    // empty field and "No minimum spend".
    item.couponConfig->minOrderAmount = 0.0;
    open(item);
    EXPECT_EQ(form->previewName()->text(), QStringLiteral("Spin coupon"));
    EXPECT_EQ(form->previewMin()->text(), QStringLiteral("No minimum spend"));
    EXPECT_EQ(form->minOrderField()->text(), QString());  // a stored 0 shows empty
    // The preview's text colour depends on the slice's colour: white on this violet, not white on
    // the pale yellow opened at the end of the test.
    EXPECT_TRUE(form->previewBig()->styleSheet().contains(QLatin1String("color: white")));
    type(form->discountValueField(), QStringLiteral("15"));
    EXPECT_EQ(form->previewBig()->text(), QStringLiteral("15%"));
    EXPECT_EQ(form->item().value, 15.0);
    // The second segment is the fixed amount. The number carries over and changes its unit, from
    // "15%" to "$15", and the field for a maximum discount goes away.
    click(form->kindSegments().at(1));
    EXPECT_EQ(form->item().couponConfig->discountType, QStringLiteral("fixed"));
    EXPECT_EQ(form->previewBig()->text(), QStringLiteral("$15"));
    EXPECT_EQ(form->discountValueField()->text(), QStringLiteral("15"));
    EXPECT_EQ(form->maxDiscountField(), nullptr);
    type(form->minOrderField(), QStringLiteral("20"));
    EXPECT_EQ(form->item().couponConfig->minOrderAmount, 20.0);
    EXPECT_EQ(form->previewMin()->text(), QStringLiteral("Min. spend $20"));
    // Clearing the field stores no minimum at all, not the 0 the item was opened with.
    type(form->minOrderField(), QString());
    EXPECT_EQ(form->item().couponConfig->minOrderAmount, std::nullopt);

    click(form->expiryChips().at(2));
    EXPECT_EQ(form->daysField()->text(), QStringLiteral("30"));
    EXPECT_EQ(form->item().couponConfig->expiryDays, 30);
    type(form->daysField(), QStringLiteral("45"));
    EXPECT_EQ(form->item().couponConfig->expiryDays, 45);
    EXPECT_EQ(form->previewExpiry()->text(), QStringLiteral("Valid for 45 days"));
    // Days behave differently from weight and value: neither the emptied field nor "ab" replaces
    // the last good number, so 45 stays.
    type(form->daysField(), QStringLiteral("ab"));
    EXPECT_EQ(form->item().couponConfig->expiryDays, 45);

    // The prefix is trimmed and put in capitals on its way into the configuration; emptying the
    // field below removes it instead of storing an empty string.
    type(form->codePrefixField(), QStringLiteral("  spin "));
    EXPECT_EQ(form->item().couponConfig->codePrefix, QStringLiteral("SPIN"));
    type(form->codePrefixField(), QString());
    EXPECT_EQ(form->item().couponConfig->codePrefix, std::nullopt);

    SpinItemData light = coupon("coupon", "percent", 10);
    light.color = QStringLiteral("#FFD54F");
    open(light);
    EXPECT_FALSE(form->previewBig()->styleSheet().contains(QLatin1String("color: white")));
}

TEST_F(SpinItemSheet, CategoryChipsFollowNamesAndRemoveByPosition) {
    SpinItemData item = coupon("coupon", "percent", 10);
    item.couponConfig->categoryIds = {QStringLiteral("a"), QStringLiteral("b")};
    open(item);
    EXPECT_TRUE(form->categoryChips().isEmpty());  // ids without names show no chips
    // The button's wording goes by the ids, not by the chips, so two ids without names still count
    // as a choice.
    EXPECT_EQ(form->categoriesButton()->text(), QStringLiteral("Edit categories"));
    item.couponConfig->categoryIds = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    item.couponConfig->categoryNames = {QStringLiteral("Shoes"), QStringLiteral("Bags"), QStringLiteral("Hats")};
    open(item);
    ASSERT_EQ(form->categoryChips().size(), 3);
    // Ids and names are parallel lists. Removing position 1 must take "b" and "Bags" together, or
    // the remaining names would stand for the wrong ids.
    click(form->categoryChips().at(1));
    EXPECT_EQ(form->item().couponConfig->categoryNames, (QStringList{"Shoes", "Hats"}));
    EXPECT_EQ(form->item().couponConfig->categoryIds, (QStringList{"a", "c"}));
    EXPECT_EQ(form->categoryChips().size(), 2);
    item.couponConfig->categoryIds.clear();
    item.couponConfig->categoryNames.clear();
    open(item);
    EXPECT_EQ(form->categoriesButton()->text(), QStringLiteral("All categories"));
}

// The sheet over a window: cancel and save, the surface by width, and the picture upload.
struct SpinItemSheetWindow : SpinItemSheet {
    // Declared first, so it is destroyed last, after the session and the client that talk to it.
    testing_support::StandinServer standin;
    std::shared_ptr<testing_support::InMemoryPreferences> preferences = std::make_shared<testing_support::InMemoryPreferences>();
    // Built from preferences, so it must stay declared after it: members are initialised in order
    // of declaration.
    std::shared_ptr<AuthService> session =
        std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(), preferences);
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<testing_support::PickingFileDialogs> dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    // Deleted by openHost and TearDown; no smart pointer owns it.
    OverlayHost *host = nullptr;
    QTemporaryDir files;

    void SetUp() override {
        DeviceIdService::resetForTests();
        testing_support::await(DeviceIdService::init(preferences));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        const auto admin = testing_support::demo::admin();
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({admin.identifier, admin.password, {}}))));
        sl.reset();
        // show() is given no repository, so one is registered here. The factory keeps its own
        // share of the client until the locator is reset.
        sl.registerLazySingleton<SpinAdminRepository>([client = api] { return std::make_shared<SpinAdminRepositoryImpl>(client); });
        PluginRegistry::instance().set<FileDialogs>(dialogs);
    }
    // The host goes first, with its sheets and forms, and pending events run while the dialogs and
    // the repository are still registered. Only then are the shared registries emptied for the
    // next test.
    void TearDown() override {
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        PluginRegistry::instance().clear();
        sl.reset();
        DeviceIdService::resetForTests();
    }
    // The size decides which surface a sheet takes. A host from an earlier step is deleted with
    // everything on it, so the forms found there are gone too.
    void openHost(QSize size) {
        delete host;
        host = new OverlayHost;
        host->setContent(new QWidget);
        host->resize(size);
        host->show();
        settle();
    }
    // Gives null when no form appears in time, so callers assert on the result before using it.
    SpinItemEditorForm *shownForm() {
        SpinItemEditorForm *found = nullptr;
        waitUntil([&] {
            found = host->findChild<SpinItemEditorForm *>();
            return found != nullptr;
        });
        // Brings the panel to its final place at once; otherwise clicks and width checks could
        // meet it while it is still moving.
        if (auto *sheet = found ? ModalSheet::of(found) : nullptr) sheet->finishAnimationForTesting();
        settle();
        return found;
    }
};

TEST_F(SpinItemSheetWindow, CancelAndDismissReturnNothingAndSaveTheEditedCopy) {
    openHost({1440, 900});
    SpinItemData item = coupon("coupon", "percent", 10);
    item.labelEn = QStringLiteral("Ten off");
    auto pending = SpinItemEditorSheet::show(host->content(), false, item);
    auto *shown = shownForm();
    ASSERT_TRUE(shown);
    EXPECT_EQ(ModalSheet::of(shown)->kind(), ModalSheet::Kind::dialog);
    EXPECT_LE(ModalSheet::of(shown)->panel()->width(), 640);
    type(shown->labelEnField(), QStringLiteral("Changed"));
    click(shown->cancelButton());
    EXPECT_EQ(testing_support::await(std::move(pending)), std::nullopt);
    // The form worked on a copy: "Changed" was typed, yet the caller's item still has its label.
    EXPECT_EQ(item.labelEn, QStringLiteral("Ten off"));

    // At 390 wide the same call gives a bottom sheet with a drag handle, where 1440 gave a dialog.
    openHost({390, 844});
    item.image = QStringLiteral("spin/old.jpg");
    item.imageUrl = QStringLiteral("http://127.0.0.1:1/spin/old.jpg");
    auto saved = SpinItemEditorSheet::show(host->content(), true, item);
    shown = shownForm();
    ASSERT_TRUE(shown);
    EXPECT_EQ(ModalSheet::of(shown)->kind(), ModalSheet::Kind::bottomSheet);
    EXPECT_TRUE(shown->dragHandle());
    ASSERT_TRUE(shown->removeImageButton());
    click(shown->removeImageButton());
    settle();
    type(shown->labelKmField(), QStringLiteral("Kh"));
    click(shown->saveButton());
    const auto result = testing_support::await(std::move(saved));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->image, std::nullopt);
    EXPECT_EQ(result->labelKm, QStringLiteral("Kh"));
    // at() throws for a missing key, so this also proves that the removed picture is written as an
    // explicit null and not left out.
    EXPECT_EQ(result->toJson()->at("image"), nullptr);

    openHost({700, 900});
    auto dismissed = SpinItemEditorSheet::show(host->content(), false, item);
    shown = shownForm();
    ASSERT_TRUE(shown);
    EXPECT_LE(ModalSheet::of(shown)->panel()->width(), 600);
    // Dismissing with Escape must complete the pending result with nothing, just as the cancel
    // button does; otherwise the await below would get no answer.
    QTest::keyClick(ModalSheet::of(shown), Qt::Key_Escape);
    EXPECT_EQ(testing_support::await(std::move(dismissed)), std::nullopt);
}

TEST_F(SpinItemSheetWindow, SaveChecksBeforeTheSheetClosesAndKeepsWhatWasTyped) {
    openHost({1440, 900});
    SpinItemData item = SpinItemData::empty(0);
    item.labelEn = QStringLiteral("Prize");
    auto pending = SpinItemEditorSheet::show(host->content(), false, item);
    auto *shown = shownForm();
    ASSERT_TRUE(shown);
    // A QPointer turns null when the sheet is deleted, so the checks below can tell a sheet that
    // is gone from one still open.
    QPointer<ModalSheet> sheet = ModalSheet::of(shown);
    type(shown->labelEnField(), QString());
    // A valid weight leaves the missing label as the one reason to refuse the save.
    type(shown->weightField(), QStringLiteral("10"));
    click(shown->saveButton());
    EXPECT_TRUE(testing_support::appMessageTexts(host).contains(i18n(QStringLiteral("spin_admin.label_en_required"))));
    ASSERT_TRUE(sheet);
    // A closing sheet can still exist while it animates, so being alive is not enough to show that
    // it stays open.
    EXPECT_FALSE(sheet->isClosing());
    type(shown->labelEnField(), QStringLiteral("Prize"));

    // A weight that is no whole number, typed key by key, keeps its text and its message under the
    // field, and the sheet stays open.
    QLineEdit *weight = shown->weightField()->lineEdit();
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not active");
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, host, weight));
        for (const char *typed : {"-3", "abc", "1.5"}) {
            SCOPED_TRACE(typed);
            // Backspace removes what stands before the cursor, so the cursor must be at the end or
            // the loop below would never empty the field.
            QTest::keyClick(weight, Qt::Key_End);
            while (!weight->text().isEmpty()) QTest::keyClick(weight, Qt::Key_Backspace);
            QTest::keyClicks(weight, QString::fromLatin1(typed));
            click(shown->saveButton());
            ASSERT_TRUE(sheet);
            ASSERT_FALSE(sheet->isClosing());
            EXPECT_FALSE(pending.isReady());
            EXPECT_EQ(weight->text(), QString::fromLatin1(typed));
            // The expected message comes from the number reader itself, with no decimals allowed,
            // so "1.5" is an error here and the test does not depend on the wording.
            const auto message = readTypedNumber(QString::fromLatin1(typed), TypedNumberRule{.decimals = 0}).error;
            ASSERT_TRUE(message);
            EXPECT_EQ(shown->weightField()->errorText(), message);
        }
    }
    type(shown->weightField(), QStringLiteral("3"));
    // The message goes as soon as the text is a good number, before the next save.
    EXPECT_FALSE(shown->weightField()->errorText());
    click(shown->saveButton());
    const auto result = testing_support::await(std::move(pending));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->labelEn, QStringLiteral("Prize"));
    EXPECT_EQ(result->weight, 3.0);
}

TEST_F(SpinItemSheetWindow, APickedPictureIsUploadedAtOnceUnderSpin) {
    openHost({1440, 900});
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = files.filePath(QStringLiteral("prize.jpg"));
    ASSERT_TRUE(picture.save(path, "JPEG"));
    // The answer is queued before the click, because the picker takes it in place of a user's
    // choice.
    dialogs->answers << path;
    auto pending = SpinItemEditorSheet::show(host->content(), false, SpinItemData::empty(0));
    auto *shown = shownForm();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->uploadButton()->text(), QStringLiteral("Upload"));
    click(shown->imageTile());
    // The address alone is not enough: the upload must also have ended before the buttons are
    // checked and the slice is saved.
    ASSERT_TRUE(waitUntil([&] { return shown->item().imageUrl.has_value() && !shown->isUploading(); }));
    EXPECT_FALSE(shown->item().image->isEmpty());
    const auto uploads = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("upload/single"));
    ASSERT_EQ(uploads.size(), 1);
    const QByteArray body = uploads.first().body;
    const auto directory = body.indexOf("name=\"directory\"");
    ASSERT_GE(directory, 0);
    // simplified() folds the blank line after the part's header into one space. The text
    // name="directory" has 16 characters, the space is the 17th, so the value starts at index 17.
    EXPECT_EQ(body.mid(directory, 40).simplified().mid(17, 4), QByteArray("spin"));
    EXPECT_EQ(shown->uploadButton()->text(), QStringLiteral("Change"));
    ASSERT_TRUE(shown->removeImageButton());
    // Kept to show that saving returns the very picture that was uploaded when picked, without
    // another one taking its place.
    const auto uploaded = shown->item().image;
    type(shown->labelEnField(), QStringLiteral("Prize"));  // a slice needs its English label to save
    click(shown->saveButton());
    const auto result = testing_support::await(std::move(pending));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->image, uploaded);
    EXPECT_TRUE(result->imageUrl.has_value());
}

// The slice's picture takes the shared picker's road: a file past its size limit is refused in
// words and nothing goes up; a huge picture goes up as its reduced copy, never whole.
TEST_F(SpinItemSheetWindow, ASlicePictureGoesThroughTheSharedPicker) {
    openHost({1440, 900});
    const QString tooLarge = files.filePath(QStringLiteral("poster.jpg"));
    const QString huge = files.filePath(QStringLiteral("huge.jpg"));
    ASSERT_TRUE(testing_support::writeTooLargePicture(tooLarge));
    ASSERT_TRUE(testing_support::writeHugePicture(huge));
    auto pending = SpinItemEditorSheet::show(host->content(), false, SpinItemData::empty(0));
    auto *shown = shownForm();
    ASSERT_TRUE(shown);

    dialogs->answers << tooLarge;
    click(shown->uploadButton());
    const QString refusal = testing_support::tooLargePictureText(QStringLiteral("poster.jpg"));
    ASSERT_TRUE(waitUntil([&] { return testing_support::appMessageTexts(host).contains(refusal); }))
        << testing_support::appMessageTexts(host).join(u'|').toStdString();
    // The refusal comes before any request, and the slice is left without a picture.
    EXPECT_TRUE(testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("upload/single")).isEmpty());
    EXPECT_FALSE(shown->item().imageUrl.has_value());

    dialogs->answers << huge;
    click(shown->uploadButton());
    ASSERT_TRUE(waitUntil([&] { return shown->item().imageUrl.has_value() && !shown->isUploading(); }));
    const auto uploads = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("upload/single"));
    ASSERT_EQ(uploads.size(), 1);
    // What the stand-in stored, read back by an outside decoder: the reduced copy, at most 512 wide.
    const auto stored = standin::uploads::read(standin.server().backend(), shown->item().imageUrl->section(QLatin1Char('/'), -1));
    ASSERT_TRUE(stored);
    // Fewer bytes alone could come from stronger compression, so the decoded size is checked as
    // well.
    EXPECT_LT(stored->size(), QFileInfo(huge).size());
    const auto size = testing_support::decodedByDjpeg(*stored, files.path());
    ASSERT_TRUE(size);
    EXPECT_TRUE(testing_support::isReducedHugePicture(*size, 512)) << size->width() << " wide: the whole picture went up";
    // The pending result is finished before the host is torn down.
    click(shown->cancelButton());
    testing_support::await(std::move(pending));
}

TEST_F(SpinItemSheetWindow, Screenshots) {
    // Style sheet and palette belong to the whole application, so both are kept here and put back
    // at the end for the tests that follow.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    // Both labels, a minimum, a maximum and named categories are filled in so that the pictures
    // show those parts with content.
    SpinItemData item = coupon("coupon", "percent", 15);
    item.labelEn = QStringLiteral("15% off");
    item.labelKm = QStringLiteral("បញ្ចុះ ១៥%");
    item.color = QStringLiteral("#7E57C2");
    item.couponConfig->minOrderAmount = 20.0;
    item.couponConfig->maxDiscount = 5.0;
    item.couponConfig->categoryIds = {QStringLiteral("a"), QStringLiteral("b")};
    item.couponConfig->categoryNames = {QStringLiteral("Shoes"), QStringLiteral("Bags")};
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openHost(size);
            auto pending = SpinItemEditorSheet::show(host->content(), false, item);
            auto *shown = shownForm();
            ASSERT_TRUE(shown);
            testing_support::saveScreenshot(
                host, QStringLiteral("spin_item_sheet_%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height()));
            // The second picture is of the coupon preview, which has to be scrolled into view and
            // laid out first.
            shown->scrollArea()->ensureWidgetVisible(shown->preview(), 0, 0);
            settle();
            testing_support::saveScreenshot(
                host, QStringLiteral("spin_item_sheet_coupon_%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height()));
            // Each sheet is closed and its result awaited before openHost deletes the host for the
            // next size.
            click(shown->cancelButton());
            testing_support::await(std::move(pending));
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace spin_item_editor_sheet_test
