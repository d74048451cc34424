#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/auth_page_support.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/otp_countdown.h"
#include "feature/auth/presentation/otp_verification_pages.h"
#include "feature/auth/presentation/register_form.h"
#include "feature/auth/presentation/register_page.h"
#include "feature/auth/presentation/widgets/auth_code_entry.h"
#include "feature/auth/presentation/widgets/auth_layout.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace auth;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

using auth_page_support::stub;

using Errors = RegisterForm::Errors;

// Wraps a literal as the optional that Errors holds for each field, so an expected message and a
// plain {} for "no error" can stand side by side in one case.
std::optional<QString> text(const char *value) { return QString::fromUtf8(value); }

// ---- Checks and request -----------------------------------------------------------------------

struct RegisterCheckCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and hold only
    // letters, digits or underscores.
    const char *name;
    RegisterForm form;
    // Holds store name, email and password messages in that order. The phone has no place here
    // because no rule applies to it.
    Errors errors;
};
class RegisterChecks : public ::testing::TestWithParam<RegisterCheckCase> {};

// Compares the whole Errors value, so a case also fails when a field that should pass reports
// something.
TEST_P(RegisterChecks, EachFieldGivesItsFirstBrokenRule) {
    EXPECT_EQ(GetParam().form.validate(), GetParam().errors);
}

// One passing value per field, so that a case can spoil a single field and leave the others out of
// the result. The password has exactly six characters, the shortest length that passes.
const QString kStore = QStringLiteral("Kep Goods");
const QString kMail = QStringLiteral("owner@kep.test");
const QString kPassword = QStringLiteral("secret");

// Form values come in the order store, email, phone, password. Spaces count differently per field:
// a store name or email of spaces reads as empty, an email with spaces around it passes, and a
// password of six spaces passes because its length is taken without trimming. An empty password
// gets its own message, not the one about length.
INSTANTIATE_TEST_SUITE_P(
    Register, RegisterChecks,
    ::testing::Values(
        RegisterCheckCase{"valid", {kStore, kMail, {}, kPassword}, {}},
        RegisterCheckCase{"allEmpty",
                  {{}, {}, {}, {}},
                  {text("Please enter store name"), text("Please enter email"), text("Please enter a password")}},
        RegisterCheckCase{"storeOfSpaces", {QStringLiteral("   "), kMail, {}, kPassword}, {text("Please enter store name"), {}, {}}},
        RegisterCheckCase{"emailOfSpaces", {kStore, QStringLiteral("  "), {}, kPassword}, {{}, text("Please enter email"), {}}},
        RegisterCheckCase{"emailPaddedWithSpaces", {kStore, QStringLiteral("  owner@kep.test "), {}, kPassword}, {}},
        RegisterCheckCase{"emailWithoutDotAfterAt", {kStore, QStringLiteral("owner@kep"), {}, kPassword},
                  {{}, text("Please enter valid email"), {}}},
        RegisterCheckCase{"emailWithInnerSpace", {kStore, QStringLiteral("ow ner@kep.test"), {}, kPassword},
                  {{}, text("Please enter valid email"), {}}},
        RegisterCheckCase{"emailWithTwoAts", {kStore, QStringLiteral("owner@kep@x.test"), {}, kPassword},
                  {{}, text("Please enter valid email"), {}}},
        RegisterCheckCase{"phoneNeverChecked", {kStore, kMail, QStringLiteral("not a number"), kPassword}, {}},
        RegisterCheckCase{"passwordOfFive", {kStore, kMail, {}, QStringLiteral("12345")},
                  {{}, {}, text("Password must be at least 6 characters")}},
        RegisterCheckCase{"passwordOfSixSpaces", {kStore, kMail, {}, QStringLiteral("      ")}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The request is built without running the checks first: this email has an inner space, which
// validate() refuses, yet request() still turns it into a body.
TEST(RegisterRequestFromForm, TrimsWhatIsTrimmedAndLeavesOutWhatIsBlank) {
    const RegisterForm form{QStringLiteral("  Kep Goods "), QStringLiteral("  sok dara @kep.test "), QStringLiteral("   "),
                            QStringLiteral(" pass word ")};
    const auto request = form.request();
    // The user name is the part of the email before the @, trimmed once more: "  sok dara
    // @kep.test " gives "sok dara " and then "sok dara", while the email itself keeps its inner
    // space.
    EXPECT_EQ(request.userName, QStringLiteral("sok dara"));
    EXPECT_EQ(request.password, " pass word ");
    EXPECT_EQ(request.firstName, "New");
    EXPECT_EQ(request.lastName, "User");
    EXPECT_EQ(request.email, "sok dara @kep.test");
    // A phone of spaces only is left out altogether; it is not sent as an empty text.
    EXPECT_EQ(request.phoneNumber, std::nullopt);
    EXPECT_EQ(request.storeName, "Kep Goods");

    const auto withPhone = RegisterForm{kStore, QStringLiteral("@kep.test"), QStringLiteral(" 012 345 678 "), kPassword}.request();
    EXPECT_EQ(withPhone.phoneNumber, QStringLiteral("012 345 678"));
    EXPECT_EQ(withPhone.userName, std::nullopt) << "nothing before the @ sends no user name";
}

// ---- The page against the stand-in -------------------------------------------------------------

struct RegisterPageTest : ::testing::Test {
    // Members are destroyed in reverse order, so the host goes first and the bloc, the session and
    // this server outlive it. Keep the server and the session above whatever uses them.
    testing_support::StandinServer standin;
    // Shared by the API client and the bloc, so a test can read from it who is signed in after the
    // code was accepted. Both stores live in memory and start new with each test.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<AuthBloc> bloc;
    std::shared_ptr<OtpManualTicker> ticker = std::make_shared<OtpManualTicker>();
    OverlayHost host;
    Navigator *navigator = nullptr;
    RegisterPage *page = nullptr;

    void SetUp() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        // Only the address and the token change from the defaults; they point the client at this
        // fixture's own server.
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        bloc = std::make_shared<AuthBloc>(std::make_shared<AuthRepositoryImpl>(std::make_shared<ApiClient>(session, config)),
                                          session, std::make_shared<NotificationService>());
        // Both providers are set on the host before any page is built beneath it, so they are
        // already there when the registration page is constructed.
        HolderScope::provide<AuthBloc>(&host, bloc);
        HolderScope::provide<OtpTicker>(&host, std::static_pointer_cast<OtpTicker>(ticker));
        navigator = new Navigator;
        navigator->setRouteGenerator(stub);
        host.setContent(navigator);
        // The sign-in page goes in first, as depth 1, and the registration page becomes depth 2.
        // The depths of 3 and 4 expected further down, and the return to "/login", count on this.
        navigator->pushNamed(QStringLiteral("/login"));
        // Pushed with its own builder and not by name, so the page is a real RegisterPage and the
        // unchecked cast holds.
        page = static_cast<RegisterPage *>(navigator->push(
            PageRoute{{QStringLiteral("/register"), {}}, [](QWidget *parent) { return new RegisterPage(parent); }}));
        host.resize(900, 900);
        // A widget counts as visible only when its window is shown, so the checks on the error
        // labels need this.
        host.show();
    }
    // Closes the bloc while the host, the session and the server still exist, since the members
    // are destroyed after this call.
    void TearDown() override { bloc->close(); }

    // Types the values as key presses, as a user would. Each field is cleared first, because a
    // second call in the same test would otherwise append to the text already there; an empty
    // value just leaves the field empty.
    void fill(const QString &store, const QString &email, const QString &phone, const QString &password) {
        for (auto [field, value] : {std::pair{page->storeNameField(), store}, std::pair{page->emailField(), email},
                                    std::pair{page->phoneField(), phone}, std::pair{page->passwordField(), password}}) {
            field->clear();
            QTest::keyClicks(field, value);
        }
    }
    void create() { QTest::mouseClick(page->createButton(), Qt::LeftButton); }
    // Gives the current page's object name, which is "/login" for the sign-in page made by the
    // route generator here and "RegisterPage" for the page under test.
    QString where() const { return navigator->currentPage()->objectName(); }
    // Collects the texts of the error cards on the host and passes over cards of other types.
    // Turning the rich text back into plain text lets a test compare with the message as the
    // server words it.
    QStringList errorMessages() {
        QStringList texts;
        for (auto *card : AppMessageOverlay::of(&host)->cards())
            if (card->type() == AppMessageType::error)
                if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                    texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();  // the card draws rich text
        return texts;
    }
};

TEST_F(RegisterPageTest, ANewStoreRegistersVerifiesItsEmailAndGoesOnToProfileSetUp) {
    fill(QStringLiteral(" Kep Crab Market "), QStringLiteral("  crab@kep.test "), {}, QStringLiteral("Crab#2026"));
    create();
    // Looked at straight after the click with no wait in between, so this is the state while the
    // registration is still under way.
    EXPECT_FALSE(page->createButton()->isEnabled()) << "no second registration while one runs";
    EXPECT_TRUE(page->createButton()->isLoading());
    EXPECT_FALSE(page->signInLine()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return where() == "OtpVerificationPage"; }));
    auto *codePage = qobject_cast<OtpVerificationPage *>(navigator->currentPage());
    EXPECT_EQ(codePage->identifier(), "crab@kep.test");
    EXPECT_FALSE(codePage->fromSignIn());
    EXPECT_EQ(navigator->depth(), 3) << "the form stays underneath";

    // Kept in one local list because the iterator found below points into it and is compared with
    // its end.
    const auto sent = standin.requests();
    const auto registration = std::find_if(sent.begin(), sent.end(), [](const auto &r) {
        return r.path.endsWith(QStringLiteral("/auth/register/store"));
    });
    ASSERT_NE(registration, sent.end());
    const auto body = Json::parse(registration->body.toStdString());
    // The phone was left blank, so the body has no phone key at all. The user name "crab" comes
    // from the email, and the spaces typed around store and email are gone.
    EXPECT_EQ(body, Json::parse(R"({"user_name":"crab","password":"Crab#2026","first_name":"New","last_name":"User",
                                    "email":"crab@kep.test","store_name":"Kep Crab Market"})"));

    // The code can be asked for only now: the code page is open, so the registration has already
    // been answered.
    QTest::keyClicks(codePage->codeInput()->lineEdit(), standin.latestCode(QStringLiteral("crab@kep.test")));
    QTest::mouseClick(codePage->verifyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->currentSettings().name == "/profile-setup"; }));
    EXPECT_EQ(where(), "ProfileSetupPage");
    EXPECT_EQ(navigator->depth(), 4) << "the code page stays underneath the profile set-up";
    ASSERT_TRUE(session->currentUser());
    EXPECT_EQ(session->currentUser()->email, QStringLiteral("crab@kep.test"));

    // Back twice: the form as it was typed.
    navigator->pop();
    navigator->pop();
    ASSERT_EQ(where(), "RegisterPage");
    // The field still has the spaces as typed; trimming happens in the request and does not write
    // back to the form.
    EXPECT_EQ(page->storeNameField()->text(), " Kep Crab Market ");
    EXPECT_EQ(page->passwordField()->text(), "Crab#2026");
}

TEST_F(RegisterPageTest, FieldErrorsShowUnderTheFieldsAndSendNothing) {
    // Breaks three rules at once: a blank store name, an email without a dot after the @, and five
    // password characters. The phone "x" is there to show that it raises nothing.
    fill(QStringLiteral("   "), QStringLiteral("crab@kep"), QStringLiteral("x"), QStringLiteral("12345"));
    EXPECT_FALSE(page->storeNameError()->isVisible()) << "nothing is checked while typing";
    create();
    EXPECT_EQ(page->storeNameError()->text(), "Please enter store name");
    EXPECT_EQ(page->emailError()->text(), "Please enter valid email");
    EXPECT_EQ(page->passwordError()->text(), "Password must be at least 6 characters");
    EXPECT_TRUE(page->emailError()->isVisible());
    EXPECT_TRUE(authFieldHasError(page->emailField()));
    // Gives queued events a chance to run before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/register/store")), 0);

    // Six characters are enough this time. The messages are read straight after the click, so it
    // is the check itself that clears them and not a reply from the server.
    fill(QStringLiteral("Kep"), QStringLiteral("crab@kep.test"), {}, QStringLiteral("123456"));
    create();
    EXPECT_FALSE(page->emailError()->isVisible()) << "a passing check clears its message";
    EXPECT_FALSE(authFieldHasError(page->emailField()));
}

// The values pass the form's own checks, so the refusal comes from the server: the email belongs
// to an existing demo account. Comparing the whole list also fails if a second error card appears.
TEST_F(RegisterPageTest, ARefusedRegistrationShowsTheServersMessageAndKeepsTheForm) {
    fill(QStringLiteral("Second shop"), demo::seller().identifier, QStringLiteral("012"), QStringLiteral("whatever"));
    create();
    ASSERT_TRUE(waitUntil([&] { return !errorMessages().isEmpty(); }));
    EXPECT_EQ(errorMessages(), QStringList{QStringLiteral("This e-mail address is already registered")});
    EXPECT_EQ(where(), "RegisterPage");
    EXPECT_EQ(page->emailField()->text(), demo::seller().identifier);
    EXPECT_TRUE(page->createButton()->isEnabled());
}

TEST_F(RegisterPageTest, TheEyeShowsThePasswordAndTheSignInLineClosesThePage) {
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(page->passwordEye(), Qt::LeftButton);
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(page->passwordEye(), Qt::LeftButton);
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);

    QTest::mouseClick(page->signInLine(), Qt::LeftButton);
    EXPECT_EQ(where(), "/login");
}

} // namespace
