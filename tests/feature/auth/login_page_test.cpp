#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/app_router.h"
#include "support/app_routes.h"
#include "core/routing/navigator.h"
#include "core/services/locale_service.h"
#include "core/services/auth_service.h"
#include "core/services/device_id_service.h"
#include "core/services/notification_service.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/login_page.h"
#include "feature/auth/presentation/mfa_verification_page.h"
#include "feature/auth/presentation/store_selection_sheet.h"
#include "feature/auth/presentation/widgets/auth_layout.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace auth;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// Paths are given without the base URL. lastLoginBody compares the end of a recorded path, so a
// prefix in the base URL does not matter to it.
const QString kLookupPath = QStringLiteral("auth/user-stores");
const QString kLoginPath = QStringLiteral("auth/login");

// The sign-in page as the window shows it: a navigator built by the route table inside the
// window's overlay host, the sign-in state holder provided above it, the stand-in behind it.
struct LoginPageTest : ::testing::Test {
    testing_support::StandinServer standin;
    // One session is shared by the API client, the bloc and the tests, so after a sign-in the
    // tests can read the user from here.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<AuthRepositoryImpl> repository;
    std::shared_ptr<AuthBloc> bloc;
    OverlayHost host;
    Navigator *navigator = nullptr;
    LoginPage *page = nullptr;

    void SetUp() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        // The tests compare against these two texts word for word, so a change here has to be made
        // in their expectations too.
        Localization::instance().setTexts(QStringLiteral("en"), Json::parse(R"({
            "auth": {"login": {"identifier_required": "Enter your e-mail or phone"}},
            "apiError": {"invalid_credentials": "Wrong password"}})"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        repository = std::make_shared<AuthRepositoryImpl>(std::make_shared<ApiClient>(session, config));
        sl.reset();
        bloc = std::make_shared<AuthBloc>(repository, session, std::make_shared<NotificationService>());
        // The bloc is provided on the host before any route is pushed, because the page is built
        // beneath the host and belongs to this state holder.
        HolderScope::provide<AuthBloc>(&host, bloc);
        // The pause never ends by itself: each test starts the lookup when it wants it.
        LoginPage::setLookupPauseForTesting(3600 * 1000);
        navigator = new Navigator;
        testing_support::defineAppRoutes();
        navigator->setRouteGenerator(&AppRouter::onGenerateRoute);
        host.setContent(navigator);
        host.resize(1000, 800);
        host.show();
        // The cast gives null if the route builds some other page. The assertion below then fails
        // SetUp, and GoogleTest skips the test body instead of running it on a null page.
        page = qobject_cast<LoginPage *>(navigator->pushNamed(QStringLiteral("/login")));
        ASSERT_NE(page, nullptr);
        // Lets the work queued while the page opened run first, then forgets the requests it made,
        // so that a test counts from zero.
        QCoreApplication::processEvents();
        standin.clearRequests();
    }
    void TearDown() override {
        // The pause is set on the class, not on one page, so the hour given in SetUp (3600 * 1000
        // ms) would otherwise carry over into later tests.
        LoginPage::setLookupPauseForTesting(LoginPage::lookupPauseMs);
        bloc->close();
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Adds to the text already in the field, key by key, so the page sees the same edits as from a
    // user. Call clearIdentifier() first to replace the text.
    void typeIdentifier(const QString &text) { QTest::keyClicks(page->identifierField(), text); }
    void clearIdentifier() {
        page->identifierField()->selectAll();
        QTest::keyClick(page->identifierField(), Qt::Key_Backspace);
    }
    // Ends the pause and waits for the lookup's answer.
    void lookUp() {
        // Fails when no lookup is pending, for example after blanks alone were typed. An ASSERT in
        // a helper leaves the helper but not the calling test, which goes on to its own checks.
        ASSERT_TRUE(page->finishLookupPauseForTesting());
        ASSERT_TRUE(waitUntil([&] { return !page->isLookupRunning(); }));
    }
    // Does not wait for an answer and does not run the lookup. Called without lookUp() before it,
    // the login goes out while the pause still lasts, so no store is sent.
    void signIn(const QString &password) {
        QTest::keyClicks(page->passwordField(), password);
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    }
    // Walks the recorded requests from the newest back, so after several attempts the last one
    // counts. Without a login request the result is a default Json.
    Json lastLoginBody() const {
        const auto requests = standin.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it)
            if (it->path.endsWith(kLoginPath)) return Json::parse(it->body.toStdString());
        return Json();
    }
    // True for a failure as well as for a success. It also still holds from an earlier attempt, so
    // a test with several attempts has to check the request count too.
    bool settled() const {
        return !std::holds_alternative<AuthLoading>(bloc->state()) && !std::holds_alternative<AuthInitial>(bloc->state());
    }
    // A depth of 1 shows that the sign-in page, and a code page above it, left the stack: there is
    // nothing to go back to from the shell.
    bool onlySellerShell() const {
        return navigator->depth() == 1 && navigator->currentSettings().name == QStringLiteral("/seller");
    }
};

TEST_F(LoginPageTest, AnIdentifierClearedWithinThePauseSendsNoLookup) {
    typeIdentifier(demo::seller().identifier);
    EXPECT_TRUE(page->isLookupPending());
    clearIdentifier();
    EXPECT_FALSE(page->isLookupPending());
    EXPECT_FALSE(page->finishLookupPauseForTesting());
    // Gives a request that was queued by mistake the chance to go out before the count is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(kLookupPath), 0);
    EXPECT_FALSE(page->showsBranchDropdown());
    EXPECT_FALSE(page->showsSingleStoreBadge());

    // Blanks only start no lookup either.
    typeIdentifier(QStringLiteral("   "));
    EXPECT_FALSE(page->isLookupPending());
}

TEST_F(LoginPageTest, OneStoreShowsTheBadgeAndSignsInWithThatStore) {
    const auto account = demo::shop();
    typeIdentifier(account.identifier);
    lookUp();
    EXPECT_EQ(standin.requestCount(kLookupPath), 1);
    EXPECT_TRUE(page->showsSingleStoreBadge());
    EXPECT_FALSE(page->showsBranchDropdown());
    EXPECT_FALSE(page->singleStoreName().isEmpty());
    EXPECT_EQ(page->selectedStoreId(), demo::storeBattambangId());

    signIn(account.password);
    ASSERT_TRUE(waitUntil([&] { return onlySellerShell(); }));
    // Reading with a default means that a missing store_id fails the comparison as an empty text.
    EXPECT_EQ(lastLoginBody().value("store_id", ""), demo::storeBattambangId().toStdString());
}

TEST_F(LoginPageTest, SeveralStoresShowTheDropDownPresetToTheFirst) {
    const auto account = demo::seller();
    typeIdentifier(account.identifier);
    lookUp();
    ASSERT_TRUE(page->showsBranchDropdown());
    EXPECT_FALSE(page->showsSingleStoreBadge());
    auto *dropdown = page->branchDropdown();
    ASSERT_EQ(dropdown->count(), 2);
    EXPECT_EQ(dropdown->currentIndex(), 0);
    // The entry's data holds the store id, which is what the sign-in sends; the visible label
    // plays no part here.
    EXPECT_EQ(page->selectedStoreId(), dropdown->itemData(0).toString());

    // Choosing the second entry makes it the store the sign-in sends.
    dropdown->setCurrentIndex(1);
    const QString second = dropdown->itemData(1).toString();
    EXPECT_EQ(page->selectedStoreId(), second);
    signIn(account.password);
    ASSERT_TRUE(waitUntil([&] { return onlySellerShell(); }));
    EXPECT_EQ(lastLoginBody().value("store_id", ""), second.toStdString());
}

TEST_F(LoginPageTest, AnUnknownIdentifierDisablesSignInAndSaysSoWhenValidated) {
    typeIdentifier(QStringLiteral("nobody@orvane.test"));
    lookUp();
    EXPECT_TRUE(page->isNotRegistered());
    EXPECT_FALSE(page->loginButton()->isEnabled());
    EXPECT_FALSE(page->showsBranchDropdown());
    EXPECT_TRUE(page->identifierError().isEmpty()) << "shown only when the form is validated";

    // Enter in the password field still validates the form.
    QTest::keyClicks(page->passwordField(), QStringLiteral("secret"));
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    EXPECT_EQ(page->identifierError(), QStringLiteral("User not registered"));
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(kLoginPath), 0);

    // Editing the identifier lifts the answer until the next lookup.
    typeIdentifier(QStringLiteral("x"));
    EXPECT_FALSE(page->isNotRegistered());
    EXPECT_TRUE(page->loginButton()->isEnabled());
}

TEST_F(LoginPageTest, EmptyFieldsAreRefusedWithoutARequest) {
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    EXPECT_EQ(page->identifierError(), QStringLiteral("Enter your e-mail or phone"));
    EXPECT_EQ(page->passwordError(), QStringLiteral("Please enter your password"));
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(kLoginPath), 0);
}

TEST_F(LoginPageTest, AWrongPasswordShowsTheServersMessageUnderTheIdentifier) {
    typeIdentifier(demo::shop().identifier);
    // The blanks around the word are there on purpose: the body checked below must still contain
    // them, which shows that the password is not trimmed.
    signIn(QStringLiteral(" wrong "));
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthFailure>(bloc->state()); }));
    EXPECT_EQ(page->identifierError(), QStringLiteral("Wrong password"));
    EXPECT_TRUE(authFieldHasError(page->identifierField()));
    // Sent while the lookup still waited: no store, the password as typed.
    const Json body = lastLoginBody();
    EXPECT_FALSE(body.contains("store_id"));
    EXPECT_EQ(body.value("password", ""), " wrong ");
    EXPECT_EQ(navigator->currentPage(), page);

    // Editing the identifier forgets the server's text: the next check no longer shows it.
    typeIdentifier(QStringLiteral(" "));
    // With an empty password the click stops at validation. No new login goes out, so an error
    // under the identifier could only be the old one.
    page->passwordField()->clear();
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    EXPECT_TRUE(page->identifierError().isEmpty());
    EXPECT_EQ(page->passwordError(), QStringLiteral("Please enter your password"));
}

TEST_F(LoginPageTest, TooManyWrongPasswordsSayTheWaitUnderThePasswordInTheWindowsLanguage) {
    typeIdentifier(demo::shop().identifier);
    QTest::keyClicks(page->passwordField(), QStringLiteral("wrong"));
    for (int i = 1; i <= 5; ++i) {
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
        // Both conditions are needed. The state can still be settled from the attempt before, and
        // a request can be counted while its answer is on the way.
        ASSERT_TRUE(waitUntil([&] { return standin.requestCount(kLoginPath) == i && settled(); })) << i;
    }
    EXPECT_EQ(page->identifierError(), QStringLiteral("Wrong password"));

    // The two services keep their language separately, so both are switched here and both are
    // switched back below.
    Localization::instance().setLanguage(QStringLiteral("km"));
    LocaleService::instance().updateLanguageCode(QStringLiteral("km"));
    page->passwordField()->clear();
    // This time the password is right. The sixth attempt is refused all the same, because of the
    // five wrong ones before it.
    QTest::keyClicks(page->passwordField(), demo::shop().password);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(kLoginPath) == 6 && settled(); }));
    // Kept as a copy, because the open page rewords its message once the language goes back to
    // English.
    const QString shown = page->passwordError();
    Localization::instance().setLanguage(QStringLiteral("en"));
    LocaleService::instance().updateLanguageCode(QStringLiteral("en"));
    EXPECT_TRUE(shown.contains(QStringLiteral("ពាក្យសម្ងាត់ខុសច្រើនដងពេក"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("15"))) << shown.toStdString();
    EXPECT_TRUE(page->identifierError().isEmpty()) << page->identifierError().toStdString();
    EXPECT_TRUE(authFieldHasError(page->passwordField()));
    EXPECT_FALSE(authFieldHasError(page->identifierField()));
    EXPECT_EQ(navigator->currentPage(), page);
    // Back in English on the open page, the wait is said in English.
    EXPECT_TRUE(waitUntil([&] { return page->passwordError() == QStringLiteral("Too many wrong passwords. Please try again in 15 minutes"); }))
        << page->passwordError().toStdString();
}

// Two installations behind one address (two counters of one shop): the sign-in names this
// installation, so another one's wrong passwords do not keep the owner out here.
TEST_F(LoginPageTest, AnotherInstallationsWrongPasswordsDoNotKeepTheOwnerOutHere) {
    // Initialised before the sign-in, so that the login request can carry this id; the header
    // check below compares against it.
    const QString here = await(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()))->deviceId();
    ASSERT_FALSE(here.isEmpty());
    auto config = AppConfig::defaults();
    config.apiBaseUrl = standin.baseUrl();
    config.appToken = standin.appToken();
    auto elsewhere = std::make_shared<ApiClient>(session, config);
    // Six wrong attempts are one more than the five that lead to a refusal when they come from a
    // single installation.
    for (int i = 0; i < 6; ++i) {
        RequestArgs guess;
        guess.data = Json{{"identifier", demo::shop().identifier.toStdString()}, {"password", "wrong"}};
        guess.useDefaultToken = true;
        guess.options.headers.append({QStringLiteral("X-Device-Id"), QStringLiteral("another-installation")});
        auto call = elsewhere->post(QStringLiteral("auth/login"), std::move(guess));
        // A wrong password and a refusal for too many attempts both throw, so either answer is
        // accepted here.
        EXPECT_ANY_THROW(await(std::move(call))) << i;
    }
    typeIdentifier(demo::shop().identifier);
    signIn(demo::shop().password);
    // Six requests came from the other client and the seventh is the page's own.
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(kLoginPath) == 7 && settled(); }));
    const auto requests = standin.requests();
    ASSERT_FALSE(requests.isEmpty());
    // Recorded headers are looked up by their lower-case name, though the header was written
    // "X-Device-Id" when it was sent above.
    EXPECT_EQ(requests.last().headers.value(QStringLiteral("x-device-id")), here);
    EXPECT_TRUE(page->passwordError().isEmpty()) << page->passwordError().toStdString();
    // Success can be seen in the bloc's state or in the page having been left, and either one is
    // enough.
    EXPECT_TRUE(std::holds_alternative<AuthAuthenticated>(bloc->state()) || navigator->currentPage() != page);
}

TEST_F(LoginPageTest, AStoreChoiceThroughTheSheetEndsWithTheSellerShellAlone) {
    const auto account = demo::seller();
    typeIdentifier(account.identifier);
    signIn(account.password);  // before the lookup ran: the server asks for a store
    ASSERT_TRUE(waitUntil([&] { return page->storeSelectionSheet() != nullptr; }));
    StoreSelectionSheet *sheet = page->storeSelectionSheet();
    ASSERT_NE(ModalSheet::of(sheet), nullptr);
    ModalSheet::of(sheet)->finishAnimationForTesting();
    // Tapping beside the sheet must not close it, as the sign-in cannot go on without a store.
    EXPECT_FALSE(ModalSheet::of(sheet)->options().dismissible);
    ASSERT_EQ(sheet->tiles().size(), 2);
    EXPECT_EQ(sheet->chosenStore(), std::nullopt);
    EXPECT_FALSE(sheet->continueButton()->isEnabled());

    QTest::mouseClick(sheet->tiles().at(1), Qt::LeftButton);
    ASSERT_TRUE(sheet->chosenStore());
    EXPECT_TRUE(sheet->tiles().at(1)->isChosen());
    EXPECT_FALSE(sheet->tiles().at(0)->isChosen());
    EXPECT_TRUE(sheet->continueButton()->isEnabled());
    // The id is copied before the click, since the sheet goes away with the sign-in page and must
    // not be read afterwards.
    const QString chosen = sheet->chosenStore()->id;

    QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return onlySellerShell(); }));
    ASSERT_TRUE(session->currentUser());
    EXPECT_EQ(session->currentUser()->storeId, chosen);
    for (QWidget *p : navigator->pages()) EXPECT_EQ(qobject_cast<LoginPage *>(p), nullptr);
    // Waited for rather than checked at once, because the sheet may leave the layer later than the
    // page leaves the stack.
    EXPECT_TRUE(waitUntil([&] { return host.overlays(OverlayHost::Layer::sheet).isEmpty(); }))
        << "the sheet went with the sign-in page";
}

TEST_F(LoginPageTest, ASecondFactorAccountReachesTheSellerShellAlone) {
    const auto account = demo::mfa();
    typeIdentifier(account.identifier);
    signIn(account.password);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MfaVerificationPage *>(navigator->currentPage()) != nullptr; }));
    auto *mfa = qobject_cast<MfaVerificationPage *>(navigator->currentPage());
    // The code page lies on top of the sign-in page. Both must be gone at the end, when
    // onlySellerShell() expects a depth of 1.
    EXPECT_EQ(navigator->depth(), 2);
    const QString code = standin.latestCode(account.identifier);
    ASSERT_FALSE(code.isEmpty());
    QTest::keyClicks(mfa->codeField()->lineEdit(), code);
    QTest::mouseClick(mfa->verifyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return onlySellerShell(); }));
    ASSERT_TRUE(session->currentUser());
    EXPECT_EQ(session->currentUser()->id, account.userId);
}

} // namespace
