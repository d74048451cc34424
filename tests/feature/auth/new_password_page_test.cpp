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
#include "feature/auth/presentation/new_password_page.h"
#include "feature/auth/presentation/password_hint.h"
#include "feature/auth/presentation/password_reset_form.h"
#include "feature/auth/presentation/widgets/auth_layout.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace auth;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

using auth_page_support::stub;
using auth_page_support::plainText;

// ---- Checklist and checks ---------------------------------------------------------------------

struct HintCase {
    const char *name;
    const char *password;
    bool length, upper, digit;
};
class PasswordHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(PasswordHint, FollowsLengthUpperCaseAndDigitOnly) {
    const auto &c = GetParam();
    EXPECT_EQ(passwordHintLines(QString::fromUtf8(c.password)),
              (QList<PasswordHintLine>{{QStringLiteral("At least 8 characters"), c.length},
                                       {QStringLiteral("One uppercase letter"), c.upper},
                                       {QStringLiteral("One number"), c.digit}}));
}

INSTANTIATE_TEST_SUITE_P(
    NewPassword, PasswordHint,
    ::testing::Values(HintCase{"empty", "", false, false, false},
                      HintCase{"sevenAllClasses", "Ab1#xyz", false, true, true},
                      HintCase{"eightLowerOnly", "abcdefgh", true, false, false},
                      // Lower-case and special characters are not on the list.
                      HintCase{"noSpecialStillAllMet", "Abcdefg1", true, true, true},
                      HintCase{"accentedCapitalIsNoUpperCase", "\xC3\x89" "bcdefg1", true, false, true},
                      HintCase{"arabicIndicDigitIsNoDigit", "Abcdefgh\xD9\xA3", true, true, false},
                      HintCase{"blanksCount", "A1      ", true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct CheckCase {
    const char *name;
    const char *password;
    const char *confirmation;
    const char *passwordError;      // "" when it passes
    const char *confirmationError;  // "" when it passes
};
class NewPasswordChecks : public ::testing::TestWithParam<CheckCase> {};

std::string shown(const std::optional<QString> &error) { return error ? error->toStdString() : std::string(); }

TEST_P(NewPasswordChecks, StrongPasswordAndExactConfirmation) {
    const auto &c = GetParam();
    const auto password = QString::fromUtf8(c.password);
    EXPECT_EQ(shown(newPasswordError(password)), c.passwordError);
    EXPECT_EQ(shown(confirmPasswordError(password, QString::fromUtf8(c.confirmation))), c.confirmationError);
}

INSTANTIATE_TEST_SUITE_P(
    NewPassword, NewPasswordChecks,
    ::testing::Values(CheckCase{"bothEmpty", "", "", "Please enter a password", ""},
                      CheckCase{"valid", "N3w#Password", "N3w#Password", "", ""},
                      CheckCase{"checklistMetButNoSpecial", "Abcdefg1", "Abcdefg1",
                                "Password must contain at least one special character", ""},
                      CheckCase{"noLowerCase", "ABCDEFG1#", "ABCDEFG1#",
                                "Password must contain at least one lowercase letter", ""},
                      CheckCase{"trailingSpaceInConfirmation", "N3w#Password", "N3w#Password ", "",
                                "Passwords do not match"},
                      CheckCase{"caseDiffers", "N3w#Password", "n3w#password", "", "Passwords do not match"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The page against the stand-in -------------------------------------------------------------

// The window after an accepted reset code: sign-in and forgot-password pages below, the
// new-password page on top with the identifier and the code the stand-in issued.
struct NewPasswordPageTest : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<AuthBloc> bloc;
    OverlayHost host;
    Navigator *navigator = nullptr;
    NewPasswordPage *page = nullptr;
    demo::Account account = demo::shop();
    QString code;

    void SetUp() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        bloc = std::make_shared<AuthBloc>(std::make_shared<AuthRepositoryImpl>(std::make_shared<ApiClient>(session, config)),
                                          session, std::make_shared<NotificationService>());
        HolderScope::provide<AuthBloc>(&host, bloc);
        navigator = new Navigator;
        navigator->setRouteGenerator(stub);
        host.setContent(navigator);
        navigator->pushNamed(QStringLiteral("/login"));
        navigator->pushNamed(QStringLiteral("/forgot-password"));
        host.resize(900, 760);
        host.show();

        bloc->add(ForgotPasswordRequested{account.identifier});
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthForgotPasswordOtpSent>(bloc->state()); }));
        code = standin.latestCode(account.identifier);
        ASSERT_FALSE(code.isEmpty());
    }
    void TearDown() override { bloc->close(); }

    void open(const QString &withCode) {
        page = static_cast<NewPasswordPage *>(navigator->push(PageRoute{
            {QStringLiteral("NewPasswordPage"), {}},
            [this, withCode](QWidget *parent) { return new NewPasswordPage(account.identifier, withCode, parent); }}));
    }
    QString where() const { return navigator->currentPage()->objectName(); }
    QStringList messages(AppMessageType type) {
        QStringList texts;
        for (auto *card : AppMessageOverlay::of(&host)->cards())
            if (card->type() == type)
                if (auto *text = card->findChild<QLabel *>(QStringLiteral("AppMessageText"))) texts << plainText(text);
        return texts;
    }
    void fill(const QString &password, const QString &confirmation) {
        page->passwordField()->clear();
        QTest::keyClicks(page->passwordField(), password);
        page->confirmationField()->clear();
        QTest::keyClicks(page->confirmationField(), confirmation);
    }
    void tapReset() { QTest::mouseClick(page->resetButton(), Qt::LeftButton); }
    std::vector<bool> met() const {
        std::vector<bool> flags;
        for (const auto &line : page->hint()->lines()) flags.push_back(line.met);
        return flags;
    }
    bool signsInWith(const QString &password) {
        bloc->add(LoginRequested{account.identifier, password, std::nullopt});
        EXPECT_TRUE(waitUntil([&] { return !std::holds_alternative<AuthLoading>(bloc->state()); }));
        return std::holds_alternative<AuthAuthenticated>(bloc->state());
    }
};

TEST_F(NewPasswordPageTest, TheChecklistFollowsTypingAndTheChecksRunOnlyOnReset) {
    open(code);
    EXPECT_EQ(met(), (std::vector<bool>{false, false, false}));
    QTest::keyClicks(page->passwordField(), QStringLiteral("abcdefg"));
    EXPECT_EQ(met(), (std::vector<bool>{false, false, false}));
    QTest::keyClicks(page->passwordField(), QStringLiteral("1"));
    EXPECT_EQ(met(), (std::vector<bool>{true, false, true}));
    QTest::keyClick(page->passwordField(), Qt::Key_Home);
    QTest::keyClick(page->passwordField(), Qt::Key_Delete);
    QTest::keyClicks(page->passwordField(), QStringLiteral("A"));
    EXPECT_EQ(met(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(page->passwordField()->text(), "Abcdefg1");
    EXPECT_TRUE(page->passwordError()->text().isEmpty()) << "no check while typing";

    // All three lines met, and still refused: the special character is checked on reset only.
    QTest::keyClicks(page->confirmationField(), QStringLiteral("Abcdefg1"));
    tapReset();
    EXPECT_EQ(page->passwordError()->text(), "Password must contain at least one special character");
    EXPECT_TRUE(page->confirmationError()->text().isEmpty());

    fill(QStringLiteral("N3w#Password "), QStringLiteral("N3w#Password"));
    tapReset();
    EXPECT_TRUE(page->passwordError()->text().isEmpty());
    EXPECT_EQ(page->confirmationError()->text(), "Passwords do not match");
    EXPECT_TRUE(authFieldHasError(page->confirmationField()));
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/reset-password")), 0);
}

TEST_F(NewPasswordPageTest, TheEyeButtonsShowAndHideTheirOwnFieldOnly) {
    open(code);
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->confirmationField()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(page->passwordEye(), Qt::LeftButton);
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(page->confirmationField()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(page->passwordEye(), Qt::LeftButton);
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
}

TEST_F(NewPasswordPageTest, AValidPasswordIsStoredAndTheSignInPageIsTheOnlyScreenLeft) {
    open(code);
    const QString password = QStringLiteral(" N3w#Password ");  // sent with its blanks
    fill(password, password);
    tapReset();
    EXPECT_TRUE(page->resetButton()->isLoading());
    EXPECT_FALSE(page->resetButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return where() == "/login"; }));
    EXPECT_EQ(navigator->depth(), 1) << "nothing to go back to";
    EXPECT_TRUE(messages(AppMessageType::success).contains("Password reset successfully. Please sign in."));
    EXPECT_EQ(session->authResponse(), std::nullopt) << "a reset signs nobody in";

    EXPECT_FALSE(signsInWith(account.password));
    EXPECT_FALSE(signsInWith(password.trimmed()));
    EXPECT_TRUE(signsInWith(password));
}

TEST_F(NewPasswordPageTest, ARefusedCodeShowsTheServersMessageAndKeepsBothFields) {
    open(code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
    const QString password = QStringLiteral("N3w#Password");
    fill(password, password);
    tapReset();
    ASSERT_TRUE(waitUntil([&] { return messages(AppMessageType::error).contains("Invalid code"); }));
    EXPECT_EQ(where(), "NewPasswordPage");
    EXPECT_EQ(page->passwordField()->text(), password);
    EXPECT_EQ(page->confirmationField()->text(), password);
    EXPECT_TRUE(page->resetButton()->isEnabled());
    EXPECT_TRUE(signsInWith(account.password)) << "the old password still holds";
}

} // namespace
