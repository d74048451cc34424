#include "app_config_fixture.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/list_state_views.h"
#include "feature/app_config/presentation/app_config_cubit.h"
#include "feature/app_config/presentation/app_config_page.h"
#include "feature/app_config/presentation/widgets/app_config_form.h"
#include "feature/app_config/presentation/widgets/color_picker_field.h"
#include "feature/app_config/presentation/widgets/segmented_choice.h"
#include "backend.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "store/document_store.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace app_config;
using app_config_testing::AppConfigStandin;
using testing_support::await;
using testing_support::waitUntil;

namespace app_config_page_test {

// ---- The form on its own

Json everyValue() {
    // Holds a value for each key the tests expect back, already trimmed, so that a form filled
    // from it must submit the same document.
    return Json{{"platform", "mobile"},
                {"country", "KH"},
                {"app_type", "customer"},
                {"primary_color", "#111111"},
                {"appbar_color", "#222222"},
                {"appbar_gradient_start", "#333333"},
                {"appbar_gradient_end", "#444444"},
                {"appbar_text_color", "#555555"},
                {"logo_url", "https://cdn.example.com/logo.png"},
                {"theme_mode", "dark"},
                {"campaign_name", "Water Festival"},
                {"campaign_badge", "SALE"},
                {"location_default", "Kampot"},
                {"otp_provider", "mekongsms"},
                {"version_config",
                 {{"force_update", true},
                  {"latest_version", "2.0.0"},
                  {"min_supported_version", "1.5"},
                  {"release_notes", "Faster"},
                  {"android_store_url", "https://play.example.com/a"},
                  {"ios_store_url", "https://apps.example.com/i"}}}};
}

TEST(AppConfigFormFields, AnEmptyDocumentShowsTheDefaultsAndSavesOnlyTheAlwaysKeys) {
    for (const char *type : {"customer", "seller"}) {
        SCOPED_TRACE(type);
        // The document names no app, so the type comes from the second argument alone.
        AppConfigForm form(Json::object(), QString::fromLatin1(type));
        EXPECT_EQ(form.primaryColorField()->text(), QStringLiteral("#FFB300"));
        EXPECT_EQ(form.appBarColorField()->text(), QStringLiteral("#FFB300"));
        EXPECT_EQ(form.textColorField()->text(), QStringLiteral("#FFFFFF"));
        // Fields without a default stay empty, and their keys are missing from the saved document
        // below.
        EXPECT_EQ(form.gradientStartField()->text(), QString());
        EXPECT_EQ(form.logoUrlField()->text(), QString());
        EXPECT_EQ(form.locationDefaultField()->text(), QStringLiteral("Phnom Penh"));
        EXPECT_EQ(form.themeChoice()->value(), QStringLiteral("light"));
        EXPECT_FALSE(form.forceUpdateSwitch()->isChecked());
        const auto document = form.submit();
        ASSERT_TRUE(document);
        Json expected{{"platform", "mobile"},         {"country", "KH"},          {"app_type", type},
                      {"primary_color", "#FFB300"},   {"appbar_color", "#FFB300"}, {"appbar_text_color", "#FFFFFF"},
                      {"theme_mode", "light"},        {"location_default", "Phnom Penh"}};
        // Inserted before version_config, because the comparison includes the order of keys.
        if (std::string(type) == "customer") expected["otp_provider"] = "firebase";
        // The block is written even when its only content is the switch; empty version texts and
        // links are left out.
        expected["version_config"] = {{"force_update", false}};
        EXPECT_EQ(*document, expected);  // key order included
        // The seller's form has no such control at all: the accessor gives null, so check before
        // use.
        EXPECT_EQ(form.otpChoice() != nullptr, std::string(type) == "customer");
    }
}

TEST(AppConfigFormFields, EveryValueRoundTripsTrimmedAndTheSellerDropsTheCodeService) {
    AppConfigForm customer(everyValue(), QStringLiteral("customer"));
    EXPECT_EQ(customer.otpChoice()->value(), QStringLiteral("mekongsms"));
    EXPECT_TRUE(customer.otpNote()->text().startsWith(QStringLiteral("MekongSMS: the backend")));
    // Spaces around the text must be gone again after submit.
    customer.campaignNameField()->setText(QStringLiteral("  Water Festival  "));
    EXPECT_EQ(*customer.submit(), everyValue());

    // The document says "customer", but the type given to the constructor wins, in the saved
    // app_type as well as in the choice of fields.
    AppConfigForm seller(everyValue(), QStringLiteral("seller"));
    Json expected = everyValue();
    expected["app_type"] = "seller";
    expected.erase("otp_provider");
    EXPECT_EQ(*seller.submit(), expected);

    // A theme outside the three is shown unchosen and written back as it was; an unknown code
    // service becomes "firebase"; a lone gradient colour is written alone and not drawn.
    Json odd = everyValue();
    odd["theme_mode"] = "sepia";
    odd["otp_provider"] = "carrier-pigeon";
    // Leaves the start colour without its end colour.
    odd.erase("appbar_gradient_end");
    AppConfigForm form(odd, QStringLiteral("customer"));
    for (const char *mode : {"light", "dark", "system"})
        EXPECT_FALSE(form.themeChoice()->button(QString::fromLatin1(mode))->isChecked());
    EXPECT_FALSE(form.preview()->showsGradient());
    // Without a gradient the preview falls back to appbar_color, here "#222222".
    EXPECT_EQ(form.preview()->baseColor(), QColor(0x222222));
    const Json written = *form.submit();
    EXPECT_EQ(written["theme_mode"], "sepia");
    EXPECT_EQ(written["otp_provider"], "firebase");
    EXPECT_TRUE(written.contains("appbar_gradient_start"));
    EXPECT_FALSE(written.contains("appbar_gradient_end"));
    QTest::mouseClick(form.themeChoice()->button(QStringLiteral("system")), Qt::LeftButton);
    // Once the user picks a theme, the unknown value is no longer carried along.
    EXPECT_EQ((*form.submit())["theme_mode"], "system");
}

TEST(AppConfigFormFields, VersionRuleAndRequiredLocationStopTheSave) {
    struct Case {
        const char *text;
        bool valid;
    };
    // One to three groups of digits parted by dots pass. Spaces around them are ignored, and an
    // empty text is fine because a version is optional.
    for (const auto &c : {Case{"1", true}, Case{"1.2", true}, Case{"1.2.0", true}, Case{" 10.20.30 ", true}, Case{"", true},
                          Case{"1.2.3.4", false}, Case{"1.2.0-beta", false}, Case{"v1.2", false}, Case{"1..2", false},
                          Case{"1.", false}}) {
        // No message means valid, hence the negation in the comparison.
        const auto message = AppConfigForm::semverValidator(QString::fromLatin1(c.text));
        EXPECT_EQ(!message, c.valid) << c.text;
        if (message) EXPECT_EQ(*message, QStringLiteral("Use a version like 1.2.0"));
    }
    AppConfigForm form(Json::object(), QStringLiteral("seller"));
    // Spaces alone count as empty.
    form.locationDefaultField()->setText(QStringLiteral("   "));
    form.minSupportedVersionField()->setText(QStringLiteral("2.0-rc"));
    // Both faulty fields show their message after one submit, so the check does not stop at the
    // first. The untouched latest version stays without one.
    EXPECT_FALSE(form.submit());
    EXPECT_EQ(form.locationDefaultField()->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(form.minSupportedVersionField()->errorText(), QStringLiteral("Use a version like 1.2.0"));
    EXPECT_FALSE(form.latestVersionField()->errorText());
}

// ---- The page over the stand-in

struct AppConfigScreen : AppConfigStandin {
    // Set by openPage and owned by the widget tree, so it is not to be used once the page is
    // popped or the window closed.
    AppConfigPage *page = nullptr;

    void SetUp() override {
        // The base has to build the client before anyone can sign in.
        AppConfigStandin::SetUp();
        signInAdmin();
    }
    // Call before openPage, which leaves a registered repository in place.
    void useRepositoryAt(const QUrl &base) {
        sl.registerSingleton<AppConfigRepository>(std::make_shared<AppConfigRepositoryImpl>(clientAt(base)));
    }
    void openPage(QSize size = {1440, 900}) {
        // Registered on the first opening only, so a test can open the page several times or bring
        // its own repository.
        if (!sl.isRegistered<AppConfigRepository>()) sl.registerSingleton<AppConfigRepository>(repository);
        openWindow(size);
        page = qobject_cast<AppConfigPage *>(navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/app-config"), {}}, [](QWidget *parent) { return new AppConfigPage(parent); }}));
        settle();
    }
    // The form's type alone is not enough: during a switch the seller's form already stands while
    // its document is still being read. Only the loaded state says that the values belong to it.
    bool formFor(const char *type) const {
        return page->content() == AppConfigPage::Content::form && page->form() &&
               page->form()->appType() == QString::fromLatin1(type) &&
               page->cubit()->state().status == AppConfigStatus::loaded;
    }
    void pickTarget(const char *type) {
        QTest::mouseClick(page->appTarget()->button(QString::fromLatin1(type)), Qt::LeftButton);
        settle();
    }
    void pressSave() {
        QTest::mouseClick(page->form()->saveButton(), Qt::LeftButton);
        settle();
    }
    Json lastWritten() const {
        // Gives null JSON when nothing was sent, so a comparison fails instead of reading from an
        // empty list.
        const auto puts = requestsTo(QStringLiteral("PUT"), QStringLiteral("admin/app-config/"));
        return puts.isEmpty() ? Json() : Json::parse(puts.last().body.toStdString());
    }
    int writes() const { return int(requestsTo(QStringLiteral("PUT"), QStringLiteral("admin/app-config/")).size()); }
    // Stores a seller document that differs from the defaults in name and colour, so a test can
    // tell whose values it sees. The record of requests is cleared afterwards, which keeps this
    // write out of writes().
    void storeSeller() {
        Json seller = AppConfigForm(Json::object(), QStringLiteral("seller")).buildDocument();
        seller["campaign_name"] = "Seller Week";
        seller["primary_color"] = "#3F51B5";
        await(repository->upsertConfig(seller));
        standin.clearRequests();
    }
};

TEST_F(AppConfigScreen, OpensOnTheCustomerAppAndAnUntouchedSaveWritesTheShownDocument) {
    // Set before the page opens, as the page starts reading at once.
    standin.holdAnswers(QStringLiteral("app/config"));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_EQ(page->content(), AppConfigPage::Content::loading);
    // Another app cannot be chosen until the first read has been answered.
    EXPECT_FALSE(page->appTarget()->isEnabled());
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    EXPECT_TRUE(page->appTarget()->button(QStringLiteral("customer"))->isChecked());
    EXPECT_TRUE(page->appTarget()->isEnabled());
    // Nothing stored yet: only the version block the stand-in answers by default.
    EXPECT_EQ(page->form()->latestVersionField()->text(), QStringLiteral("1.0.0"));

    pressSave();
    ASSERT_TRUE(waitUntil([&] { return testing_support::shownMessages(host).contains(QStringLiteral("App configuration saved successfully")); }));
    // The versions and the release notes come from the server's answer; the other values are the
    // form's defaults. An untouched save thus writes both.
    EXPECT_EQ(lastWritten(), (Json{{"platform", "mobile"},
                                   {"country", "KH"},
                                   {"app_type", "customer"},
                                   {"primary_color", "#FFB300"},
                                   {"appbar_color", "#FFB300"},
                                   {"appbar_text_color", "#FFFFFF"},
                                   {"theme_mode", "light"},
                                   {"location_default", "Phnom Penh"},
                                   {"otp_provider", "firebase"},
                                   {"version_config",
                                    {{"force_update", false},
                                     {"latest_version", "1.0.0"},
                                     {"min_supported_version", "1.0.0"},
                                     {"release_notes", "The first release of Orvane Inventory."}}}}));
}

TEST_F(AppConfigScreen, SwitchingTheAppDropsUnsavedEditsAndSavesTheShownApp) {
    storeSeller();
    openPage();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    QPointer<AppConfigForm> customerForm = page->form();
    customerForm->campaignNameField()->setText(QStringLiteral("Unsaved"));
    ASSERT_TRUE(customerForm->otpChoice());

    pickTarget("seller");
    ASSERT_TRUE(waitUntil([&] { return formFor("seller"); }));
    EXPECT_FALSE(page->form()->otpChoice());
    // Five section titles are left for the seller, who has no code service to choose.
    EXPECT_EQ(page->form()->findChildren<QLabel *>(QStringLiteral("sectionTitle")).size(), 5);
    EXPECT_EQ(page->form()->campaignNameField()->text(), QStringLiteral("Seller Week"));
    EXPECT_EQ(page->form()->primaryColorField()->text(), QStringLiteral("#3F51B5"));
    page->form()->campaignBadgeField()->setText(QStringLiteral(" HOT "));
    pressSave();
    // The state was loaded before the click too, and the write is recorded before its read-back
    // ends. Only both conditions together mean that the save is through.
    ASSERT_TRUE(waitUntil([&] { return writes() == 1 && page->cubit()->state().status == AppConfigStatus::loaded; }));
    EXPECT_EQ(lastWritten()["app_type"], "seller");
    EXPECT_EQ(lastWritten()["campaign_badge"], "HOT");
    EXPECT_FALSE(lastWritten().contains("otp_provider"));
    EXPECT_FALSE(requestsTo(QStringLiteral("GET"), QStringLiteral("app/config")).isEmpty());
    // The last read must have asked for the seller's document, not the customer's.
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("app/config")).last().query.queryItemValue(QStringLiteral("app_type")),
              QStringLiteral("seller"));
}

TEST_F(AppConfigScreen, AFailedSwitchGoesBackToTheShownAppAndSaveWritesThatApp) {
    // "flaky/app/config" fails for the seller app only.
    auto &router = standin.server().router();
    // The real route is looked up so that its access rule and handler can serve under the new path
    // as well.
    const auto real = router.find(QStringLiteral("GET"), {QStringLiteral("app"), QStringLiteral("config")});
    ASSERT_TRUE(real.route);
    router.add(QStringLiteral("GET"), QStringLiteral("flaky/app/config"), real.route->access,
               [handler = real.route->handler](const standin::Request &request) {
                   // The seller gets a 500 answer; requests for the customer go on to the real
                   // handler.
                   if (request.queryValue(QStringLiteral("app_type")) == QStringLiteral("seller"))
                       return standin::failure(500, QStringLiteral("down"));
                   return handler(request);
               });
    // Saving has to work under the prefix too, since the page reads and writes through the same
    // client.
    router.add(QStringLiteral("PUT"), QStringLiteral("flaky/admin/app-config/"),
               router.find(QStringLiteral("PUT"), {QStringLiteral("admin"), QStringLiteral("app-config")}).route->access,
               router.find(QStringLiteral("PUT"), {QStringLiteral("admin"), QStringLiteral("app-config")}).route->handler);
    useRepositoryAt(standin.baseUrl().resolved(QUrl(QStringLiteral("flaky/"))));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    page->form()->campaignNameField()->setText(QStringLiteral("Kept?"));
    pickTarget("seller");
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().status == AppConfigStatus::error; }));
    settle();
    EXPECT_TRUE(page->appTarget()->button(QStringLiteral("customer"))->isChecked());
    EXPECT_TRUE(page->appTarget()->isEnabled());
    // The customer's document is still held, so the form stays up and the error panel does not
    // take its place.
    EXPECT_EQ(page->content(), AppConfigPage::Content::form);
    ASSERT_EQ(page->form()->appType(), QStringLiteral("customer"));
    // A failed switch brings up no message, unlike a failed save.
    EXPECT_TRUE(testing_support::shownMessages(host).isEmpty());
    pressSave();
    ASSERT_TRUE(waitUntil([&] { return writes() == 1 && page->cubit()->state().status == AppConfigStatus::loaded; }));
    // The choice of app and the document that is sent must agree again after the failed switch.
    EXPECT_EQ(lastWritten()["app_type"], "customer");
    EXPECT_EQ(lastWritten()["otp_provider"], "firebase");
}

TEST_F(AppConfigScreen, SaveDuringASwitchWaitsAndWritesTheReadDocument) {
    storeSeller();
    openPage();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    // Only from here on, so that the customer's document has already been read.
    standin.holdAnswers(QStringLiteral("app/config"));
    pickTarget("seller");
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // The seller's form stands, still filled with the customer's values.
    EXPECT_EQ(page->form()->appType(), QStringLiteral("seller"));
    // Nothing is stored for the customer, so its campaign name is empty; the seller's would be
    // "Seller Week".
    EXPECT_EQ(page->form()->campaignNameField()->text(), QString());
    pressSave();
    // Runs the event loop for 100 ms, so that a save that does not wait would reach the server and
    // be counted.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(writes(), 0);
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return writes() == 1; }));
    EXPECT_EQ(lastWritten()["app_type"], "seller");
    // What goes out are the values from the answered read, not the ones on screen when the button
    // was pressed.
    EXPECT_EQ(lastWritten()["campaign_name"], "Seller Week");
    EXPECT_EQ(lastWritten()["primary_color"], "#3F51B5");
}

TEST_F(AppConfigScreen, AStoreLinkThatIsNoWebAddressIsRefusedUnderItsFieldAndNothingIsSent) {
    openPage();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    auto *playStore = page->form()->androidStoreUrlField()->lineEdit();
    playStore->setFocus();
    // Typed key by key into the inner line edit, because setText would not count as an edit by the
    // user.
    QTest::keyClicks(playStore, QStringLiteral("javascript:alert(1)"));
    pressSave();
    EXPECT_EQ(page->form()->androidStoreUrlField()->errorText(), QStringLiteral("Use a web address that starts with http:// or https://"));
    // Each link has its own check; the empty one is valid.
    EXPECT_FALSE(page->form()->iosStoreUrlField()->errorText());
    EXPECT_EQ(writes(), 0);

    // Mended as typed, the message goes and the link is stored.
    playStore->selectAll();
    QTest::keyClick(playStore, Qt::Key_Backspace);
    QTest::keyClicks(playStore, QStringLiteral("https://play.example.com/a"));
    pressSave();
    ASSERT_TRUE(waitUntil([&] { return writes() == 1 && page->cubit()->state().status == AppConfigStatus::loaded; }));
    EXPECT_FALSE(page->form()->androidStoreUrlField()->errorText());
    // Looks into the server's store and not only at the request, which shows that the link was
    // accepted and kept.
    const auto stored = standin.server().backend().documents().findBy(QStringLiteral("app_configs"), QStringLiteral("app_type"), "customer");
    ASSERT_EQ(stored.size(), 1u);
    // The null default turns a missing key into a failed comparison instead of an exception.
    EXPECT_EQ(stored.front().at("version_config").value("android_store_url", standin::Json()), "https://play.example.com/a");
}

TEST_F(AppConfigScreen, AFailedSaveKeepsTheEditsAndTheErrorPanelRetries) {
    openPage();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    // Signed in meanwhile as a store's manager: the stand-in refuses the write.
    auto *campaign = page->form()->campaignNameField()->lineEdit();
    campaign->setFocus();
    campaign->selectAll();
    QTest::keyClick(campaign, Qt::Key_Backspace);
    QTest::keyClicks(campaign, QStringLiteral("Kept"));
    // The open page's client uses the same session, so its next request goes out under the new
    // account.
    signInAs(testing_support::demo::shop());
    pressSave();
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().status == AppConfigStatus::error; }));
    settle();
    ASSERT_TRUE(page->cubit()->state().error);
    // Exactly one message, with the text the cubit holds.
    EXPECT_EQ(testing_support::shownMessages(host), QStringList{*page->cubit()->state().error});
    EXPECT_EQ(page->form()->campaignNameField()->text(), QStringLiteral("Kept"));
    closeWindow();
    signInAdmin();

    // No document read at all: the error panel, whose retry reads the same app again.
    sl.reset();
    // The server has no routes below this prefix, so the first read fails and there is no document
    // to show.
    useRepositoryAt(standin.baseUrl().resolved(QUrl(QStringLiteral("missing/"))));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return page->content() == AppConfigPage::Content::error; }));
    auto *error = qobject_cast<ErrorView *>(page->contentWidget());
    ASSERT_TRUE(error && error->retryButton());
    // Counted before the click, so that the read made by the retry can be told from the earlier
    // one.
    const int reads = standin.requestCount(QStringLiteral("missing/app/config"));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("missing/app/config")) == reads + 1; }));
    EXPECT_EQ(page->cubit()->state().appType, QStringLiteral("customer"));
}

// A minimum version above the latest and a colour that is none are the form's own checks: said
// under their field in the language shown, rechecked as the field changes, nothing written.
TEST_F(AppConfigScreen, VersionsAndColoursTheServerWouldRefuseAreSaidUnderTheirFields) {
    // A document kept from before the stand-in checked colours.
    Json kept = AppConfigForm(Json::object(), QStringLiteral("customer")).buildDocument();
    // Three digits are not a colour the form accepts, while the end colour is valid, so only one
    // message is due.
    kept["appbar_gradient_start"] = "#FFF";
    kept["appbar_gradient_end"] = "#000000";
    // Put straight into the store, past the route that checks what is written.
    standin.server().backend().documents().create(QStringLiteral("app_configs"), kept);
    openPage();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    AppConfigForm *form = page->form();
    // Empties and refills a field with real key presses, so that the checks that run on typing
    // take part.
    const auto retype = [](CustomTextField *field, const char *text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), QString::fromLatin1(text));
    };
    retype(form->latestVersionField(), "1.2.0");
    // Versions are compared number by number: 1.10 is above 1.2.0 because 10 is above 2. Compared
    // as text it would be the other way round.
    retype(form->minSupportedVersionField(), "1.10");
    QLabel *colour = form->colourMessage(form->gradientStartField());
    // Where the save button stands once the layout has settled.
    const auto saveAtNow = [form] {
        // Starts from a position the button cannot have and settles until two readings in a row
        // agree, with 20 passes at most.
        QPoint at(-1, -1);
        for (int pass = 0; pass < 20 && at != form->saveButton()->mapTo(form, QPoint(0, 0)); ++pass) {
            at = form->saveButton()->mapTo(form, QPoint(0, 0));
            settle();
        }
        return at;
    };
    const QPoint saveAt = saveAtNow();
    pressSave();
    EXPECT_EQ(writes(), 0);
    const QString versions = i18n(QStringLiteral("app_config.validation.min_above_latest"));
    const QString colours = i18n(QStringLiteral("app_config.validation.colour"));
    // A missing text would come back as its own key, and the comparisons below would then pass
    // without a real message.
    ASSERT_NE(versions, QStringLiteral("app_config.validation.min_above_latest"));
    EXPECT_EQ(form->minSupportedVersionField()->errorText(), versions);
    // The message belongs to the minimum; the latest version is a valid one in itself.
    EXPECT_FALSE(form->latestVersionField()->errorText());
    EXPECT_EQ(colour->text(), colours);
    // The end colour has its own message label, which exists but stays empty.
    EXPECT_EQ(form->colourMessage(form->gradientEndField())->text(), "");
    EXPECT_EQ(saveAtNow(), saveAt) << "the messages move nothing";
    // Messages already on show must change language by themselves, without another press of the
    // button.
    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    EXPECT_EQ(form->minSupportedVersionField()->errorText(), i18n(QStringLiteral("app_config.validation.min_above_latest")));
    EXPECT_NE(*form->minSupportedVersionField()->errorText(), versions);
    EXPECT_EQ(colour->text(), i18n(QStringLiteral("app_config.validation.colour")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();

    // A later latest version mends the minimum on the key that makes it; so does the colour cleared.
    QLineEdit *latest = form->latestVersionField()->lineEdit();
    latest->setFocus();
    // One key off the end and one on: "1.2.0" becomes "1.2." and then "1.2.1".
    QTest::keyClick(latest, Qt::Key_End);
    QTest::keyClick(latest, Qt::Key_Backspace);
    QTest::keyClicks(latest, QStringLiteral("1"));
    EXPECT_EQ(form->minSupportedVersionField()->errorText(), versions) << "1.2.1 is still below 1.10";
    // Three keys off leave "1.", then the "1" makes "1.1" and the following "0" makes "1.10". The
    // minimum's message is checked after each of these last two digits.
    for (int i = 0; i < 3; ++i) QTest::keyClick(latest, Qt::Key_Backspace);
    QTest::keyClicks(latest, QStringLiteral("1"));
    EXPECT_EQ(form->minSupportedVersionField()->errorText(), versions) << "so is 1.1";
    QTest::keyClicks(latest, QStringLiteral("0"));
    EXPECT_FALSE(form->minSupportedVersionField()->errorText()) << "equal is fine";
    // An empty colour is valid, and its key is then left out of the document.
    QTest::mouseClick(form->gradientStartField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(colour->text(), "");
    pressSave();
    ASSERT_TRUE(waitUntil([&] { return writes() == 1 && page->cubit()->state().status == AppConfigStatus::loaded; }));
    // Written as typed, not filled up to three parts.
    EXPECT_EQ(lastWritten()["version_config"]["latest_version"], "1.10");
    EXPECT_EQ(lastWritten()["version_config"]["min_supported_version"], "1.10");
    EXPECT_FALSE(lastWritten().contains("appbar_gradient_start"));
}

TEST_F(AppConfigScreen, ThePageGoingAwayWhileARequestIsHeldTouchesNothing) {
    standin.holdAnswers(QStringLiteral("app/config"));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Shares ownership of the cubit, so that its state can still be read after the page is gone.
    std::shared_ptr<AppConfigCubit> holder = page->cubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(holder->isClosed());
    // The number returned shows that the read really was waiting until now.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Gives the late answer time to arrive before the state is checked.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(holder->state().status, AppConfigStatus::loading);

    // A save held, then the page gone: no message, no read-back.
    openPage();
    ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
    // Holds the write only; the page's own read was answered before.
    standin.holdAnswers(QStringLiteral("admin/app-config/"));
    pressSave();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    holder = page->cubit();
    // Taken before the write is released, so that a read-back would show as a higher count.
    const int reads = int(requestsTo(QStringLiteral("GET"), QStringLiteral("app/config")).size());
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("app/config")).size(), reads);
    EXPECT_TRUE(testing_support::shownMessages(host).isEmpty());
}

TEST_F(AppConfigScreen, BuildsWithoutServicesAndRegistersItsRepositoryWhenMissing) {
    {
        // Nothing is registered at this point, so the page shows its notice and has no cubit. The
        // inner block destroys it before the client is registered.
        AppConfigPage bare;
        EXPECT_FALSE(bare.cubit());
        EXPECT_TRUE(bare.findChild<QLabel *>(QStringLiteral("missingService")));
    }
    sl.registerSingleton<ApiClient>(api);
    ASSERT_FALSE(sl.isRegistered<AppConfigRepository>());
    // With only the client to be found, the page has to make the repository, register it and load
    // through it.
    AppConfigPage page;
    EXPECT_TRUE(sl.isRegistered<AppConfigRepository>());
    ASSERT_TRUE(waitUntil([&] { return page.cubit()->state().status == AppConfigStatus::loaded; }));
}

TEST_F(AppConfigScreen, Screenshots) {
    // Style sheet and palette belong to the application that the tests share, so they are put back
    // at the end.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    // Gives the seller's pictures a name and a colour of their own, unlike the customer's
    // defaults.
    storeSeller();
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openPage(size);
            ASSERT_TRUE(waitUntil([&] { return formFor("customer"); }));
            settle();
            // Builds names such as "app_config_customer_en_1440x900.png", so that no picture
            // overwrites another.
            const auto name = [&](const char *what) {
                return QStringLiteral("app_config_%1_%2_%3x%4.png")
                    .arg(QString::fromLatin1(what), QString::fromLatin1(language))
                    .arg(size.width())
                    .arg(size.height());
            };
            testing_support::saveScreenshot(host, name("customer"));
            auto *bar = page->scrollArea()->verticalScrollBar();
            // The second picture shows the end of the form.
            bar->setValue(bar->maximum());
            settle();
            testing_support::saveScreenshot(host, name("customer_end"));
            pickTarget("seller");
            ASSERT_TRUE(waitUntil([&] { return formFor("seller"); }));
            settle();
            testing_support::saveScreenshot(host, name("seller"));
            // The next pass opens a new window, so this one has to go first.
            closeWindow();
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace app_config_page_test
