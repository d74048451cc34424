#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "core/utils/json.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/auth_page_support.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/profile_form.h"
#include "feature/auth/presentation/profile_setup_page.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace auth;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

using auth_page_support::stub;
using auth_page_support::plainText;

// Check and request treat spaces differently: "   " passes profileNameError, but
// buildProfileRequest trims it to an empty string.
TEST(ProfileForm, OnlyAnEmptyNameIsRefusedAndTheRequestTrimsIt) {
    EXPECT_EQ(profileNameError(QString()), QStringLiteral("Required"));
    EXPECT_EQ(profileNameError(QStringLiteral("   ")), std::nullopt) << "the check does not trim";
    EXPECT_EQ(profileNameError(QStringLiteral("Dara")), std::nullopt);

    EXPECT_EQ(buildProfileRequest(QStringLiteral("  Dara "), QStringLiteral("   "), QStringLiteral("female")),
              (UpdateProfileRequest{QStringLiteral("Dara"), QString(), QStringLiteral("female"), std::nullopt}));
}

// The order matters: a page whose gender is left untouched is expected to send "male", the first
// value.
TEST(ProfileForm, GenderChoicesStartWithMale) {
    QStringList labels, values;
    for (const auto &option : profileGenderOptions()) {
        labels << option.label;
        values << option.value;
    }
    EXPECT_EQ(labels, (QStringList{"Male", "Female", "Other"}));
    EXPECT_EQ(values, (QStringList{"male", "female", "other"}));
}

// ---- The page against the stand-in -------------------------------------------------------------

// The pending demo account has signed in and confirmed its e-mail code: a session is stored and
// the profile page lies on top of the sign-in road.
struct ProfileSetupPageTest : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<AuthBloc> bloc;
    // Declared after session and bloc, so its widgets are destroyed while the fixture still holds
    // both.
    OverlayHost host;
    Navigator *navigator = nullptr;
    ProfileSetupPage *page = nullptr;
    demo::Account account = demo::pending();

    void SetUp() override {
        // The tests compare English texts such as "Required" and look up "Other" by its label, so
        // the language is fixed before any widget is built.
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        bloc = std::make_shared<AuthBloc>(std::make_shared<AuthRepositoryImpl>(std::make_shared<ApiClient>(session, config)),
                                          session, std::make_shared<NotificationService>());
        // The page's constructor takes only a parent, so the bloc is provided on the host around
        // it before the page is created.
        HolderScope::provide<AuthBloc>(&host, bloc);
        navigator = new Navigator;
        // Must come before the first pushNamed, which needs a generator to turn a route name into
        // a page.
        navigator->setRouteGenerator(stub);
        host.setContent(navigator);
        // These two routes lie under the profile page, so a final depth of 1 shows that they were
        // removed too and not just covered.
        navigator->pushNamed(QStringLiteral("/login"));
        navigator->pushNamed(QStringLiteral("/otp"), account.identifier);
        host.resize(900, 760);
        host.show();

        settle(LoginRequested{account.identifier, account.password, std::nullopt});
        ASSERT_TRUE(std::holds_alternative<AuthOtpRequired>(bloc->state()));
        // The code is read only after the login has settled in the code step.
        settle(VerifyOtpRequested{VerifyOTPRequest{account.identifier, standin.latestCode(account.identifier)}});
        ASSERT_TRUE(std::holds_alternative<AuthProfileSetupRequired>(bloc->state()));
        // The cast holds only because the builder in this same route creates a ProfileSetupPage;
        // change both together.
        page = static_cast<ProfileSetupPage *>(navigator->push(PageRoute{
            {QStringLiteral("/profile-setup"), {}}, [](QWidget *parent) { return new ProfileSetupPage(parent); }}));
        // Forgets the login and code requests, so later counts and bodies belong to the page
        // alone.
        standin.clearRequests();
    }
    void TearDown() override { bloc->close(); }

    // Stops at the first state other than AuthLoading, whether success or failure, so the caller
    // must check which one was reached.
    void settle(AuthEvent event) {
        bloc->add(std::move(event));
        ASSERT_TRUE(waitUntil([&] { return !std::holds_alternative<AuthLoading>(bloc->state()); }));
    }
    // Gives "ProfileSetupPage" for the real page and the route name, such as "/seller", for a
    // stubbed one.
    QString where() const { return navigator->currentPage()->objectName(); }
    // Collects the texts of error cards only; messages of other types are skipped.
    QStringList errors() {
        QStringList texts;
        for (auto *card : AppMessageOverlay::of(&host)->cards())
            if (card->type() == AppMessageType::error)
                if (auto *text = card->findChild<QLabel *>(QStringLiteral("AppMessageText"))) texts << plainText(text);
        return texts;
    }
    // Keys are added to the text already in a field, so correcting a field means clearing it
    // first.
    void fill(const QString &first, const QString &last) {
        QTest::keyClicks(page->firstNameField()->lineEdit(), first);
        QTest::keyClicks(page->lastNameField()->lineEdit(), last);
    }
    void tapComplete() { QTest::mouseClick(page->completeButton(), Qt::LeftButton); }
    // The body of the last profile request the stand-in received.
    Json sentProfile() const {
        // Each match overwrites the one before, so the last request wins. With no match the result
        // is a null Json.
        Json body;
        for (const auto &request : standin.requests())
            if (request.path.endsWith(QStringLiteral("my/profile"))) body = Json::parse(request.body.toStdString());
        return body;
    }
};

TEST_F(ProfileSetupPageTest, EmptyNamesAreRequiredAndNothingIsSent) {
    // Only the last name is filled, so the error must appear on the first name alone.
    QTest::keyClicks(page->lastNameField()->lineEdit(), QStringLiteral("Sok"));
    tapComplete();
    EXPECT_EQ(page->firstNameField()->errorText(), QStringLiteral("Required"));
    EXPECT_EQ(page->lastNameField()->errorText(), std::nullopt);
    // Gives pending events a chance to run, so a request started late would still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(QStringLiteral("my/profile")), 0);
    EXPECT_EQ(where(), "ProfileSetupPage");
}

TEST_F(ProfileSetupPageTest, ACompleteProfileIsSavedWithTheDefaultGenderAndTheShellIsLeftAlone) {
    fill(QStringLiteral("  Dara "), QStringLiteral("Sok"));
    tapComplete();
    // Checked straight after the click, before any wait, because the button must already be locked
    // while the request is under way.
    EXPECT_TRUE(page->completeButton()->isLoading());
    EXPECT_FALSE(page->completeButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return where() == "/seller"; }));
    EXPECT_EQ(navigator->depth(), 1) << "the whole sign-in road is gone";
    // Compares the whole body, so an extra or missing key fails as well. The photo is sent as an
    // explicit null, and the name without its spaces.
    EXPECT_EQ(sentProfile(), Json::parse(R"({"first_name": "Dara", "last_name": "Sok", "gender": "male",
                                             "profile_photo": null})"));
    ASSERT_TRUE(session->currentUser());
    // The stored user must carry the saved, trimmed name and still be the same account.
    EXPECT_EQ(session->currentUser()->firstName, QStringLiteral("Dara"));
    EXPECT_EQ(session->currentUser()->id, account.userId);
}

TEST_F(ProfileSetupPageTest, ABlankNamePassesTheCheckIsSentEmptyAndTheRefusalIsShown) {
    page->genderField()->setCurrentIndex(page->genderField()->findText(QStringLiteral("Other")));
    // The combo box shows the label "Other", while the page reports the lower-case value that is
    // sent.
    EXPECT_EQ(page->gender(), QStringLiteral("other"));
    fill(QStringLiteral("Dara"), QStringLiteral("   "));
    tapComplete();
    EXPECT_EQ(page->lastNameField()->errorText(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthFailure>(bloc->state()); }));
    // The expected text is taken from the failure state, so the test fixes no wording and only
    // requires that the card shows what the bloc reports.
    const QString message = std::get<AuthFailure>(bloc->state()).message;
    ASSERT_TRUE(waitUntil([&] { return errors().contains(message); })) << message.toStdString();
    EXPECT_EQ(sentProfile()["last_name"], "");
    EXPECT_EQ(sentProfile()["gender"], "other");
    EXPECT_EQ(where(), "ProfileSetupPage");
    // Trimming affects only the request: "" was sent, but the field keeps the three spaces the
    // user typed.
    EXPECT_EQ(page->lastNameField()->text(), QStringLiteral("   "));
    // After a refusal the button must be usable again, or the retry below could not be sent.
    EXPECT_TRUE(page->completeButton()->isEnabled());

    // Corrected, it goes through.
    page->lastNameField()->lineEdit()->clear();
    QTest::keyClicks(page->lastNameField()->lineEdit(), QStringLiteral("Sok"));
    tapComplete();
    // The retry starts from AuthFailure, so this also shows that a refusal does not block a later
    // success.
    ASSERT_TRUE(waitUntil([&] { return where() == "/seller"; }));
    EXPECT_EQ(navigator->depth(), 1);
}

} // namespace
