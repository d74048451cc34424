#include "backend.h"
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
#include "feature/auth/presentation/forgot_password_page.h"
#include "feature/auth/presentation/password_reset_form.h"
#include "feature/auth/presentation/widgets/auth_layout.h"
#include "marketplace_server.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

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

struct IdentifierCase {
    const char *name;
    const char *identifier;
    const char *error;  // "" when it may be sent
};
class ForgotIdentifier : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(ForgotIdentifier, AcceptsAnEmailOrAPhoneNumberAsTyped) {
    const auto error = forgotPasswordIdentifierError(QString::fromUtf8(GetParam().identifier));
    EXPECT_EQ(error ? error->toStdString() : std::string(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    ForgotPassword, ForgotIdentifier,
    ::testing::Values(IdentifierCase{"empty", "", "Please enter your email or phone number"},
                      IdentifierCase{"word", "abc", "Please enter a valid email or phone number"},
                      IdentifierCase{"email", "shop@orvane.test", ""},
                      IdentifierCase{"phone", "+85512345678", ""},
                      IdentifierCase{"shortPhone", "012345678", "Please enter a valid email or phone number"},
                      // The check sees the text as typed; only the request is trimmed.
                      IdentifierCase{"leadingBlank", " shop@orvane.test", "Please enter a valid email or phone number"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The page against the stand-in -------------------------------------------------------------

// The window as the application builds it: message host, navigator with the sign-in page at the
// bottom, and the bloc against the stand-in.
struct ForgotPasswordPageTest : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<AuthBloc> bloc;
    OverlayHost host;
    Navigator *navigator = nullptr;
    ForgotPasswordPage *page = nullptr;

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
        page = static_cast<ForgotPasswordPage *>(navigator->push(PageRoute{
            {QStringLiteral("/forgot-password"), {}}, [](QWidget *parent) { return new ForgotPasswordPage(parent); }}));
        host.resize(900, 760);
        host.show();
    }
    void TearDown() override { bloc->close(); }

    QString where() const { return navigator->currentPage()->objectName(); }
    QStringList errors() {
        QStringList texts;
        for (auto *card : AppMessageOverlay::of(&host)->cards())
            if (card->type() == AppMessageType::error)
                if (auto *text = card->findChild<QLabel *>(QStringLiteral("AppMessageText"))) texts << plainText(text);
        return texts;
    }
    void type(const QString &text) {
        page->identifierField()->clear();
        QTest::keyClicks(page->identifierField(), text);
    }
    void tapSend() { QTest::mouseClick(page->sendButton(), Qt::LeftButton); }
    void pressDone() { QTest::keyClick(page->identifierField(), Qt::Key_Return); }
};

TEST_F(ForgotPasswordPageTest, AnEmptyOrMalformedIdentifierIsRefusedUnderTheFieldAndNothingIsSent) {
    tapSend();
    EXPECT_EQ(page->identifierError()->text(), "Please enter your email or phone number");
    EXPECT_TRUE(page->identifierError()->isVisible());
    EXPECT_TRUE(authFieldHasError(page->identifierField()));
    type(QStringLiteral("abc"));
    pressDone();
    EXPECT_EQ(page->identifierError()->text(), "Please enter a valid email or phone number");
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/forgot-password")), 0);
    EXPECT_EQ(where(), "ForgotPasswordPage");
}

TEST_F(ForgotPasswordPageTest, ADemoAccountMovesOnToTheResetCodePageAndComingBackKeepsTheText) {
    const auto account = demo::shop();
    type(account.identifier);
    tapSend();
    EXPECT_TRUE(page->sendButton()->isLoading());
    EXPECT_FALSE(page->sendButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return where() == "/reset-otp"; }));
    const RouteSettings settings = navigator->currentSettings();
    const auto *identifier = std::any_cast<QString>(&settings.arguments);
    ASSERT_NE(identifier, nullptr);
    EXPECT_EQ(*identifier, account.identifier);
    EXPECT_EQ(navigator->depth(), 3) << "the page stays beneath the reset-code page";
    EXPECT_FALSE(standin.latestCode(account.identifier).isEmpty());
    EXPECT_TRUE(page->identifierError()->text().isEmpty());

    // The reset-code page's resend brings the same state again; the covered page stays put.
    standin.server().backend().advanceClock(61 * 1000);
    bloc->add(ForgotPasswordRequested{account.identifier});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthForgotPasswordOtpSent>(bloc->state()); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->depth(), 3) << "no second reset-code page";

    navigator->pop();
    EXPECT_EQ(where(), "ForgotPasswordPage");
    EXPECT_EQ(page->identifierField()->text(), account.identifier);
    EXPECT_TRUE(page->sendButton()->isEnabled());
}

TEST_F(ForgotPasswordPageTest, ARefusedRequestShowsTheServersMessageAndTheFormStays) {
    const auto account = demo::shop();
    type(account.identifier);
    pressDone();
    ASSERT_TRUE(waitUntil([&] { return where() == "/reset-otp"; }));
    navigator->pop();

    // Asking again at once is refused by the server's code-send limit.
    pressDone();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthFailure>(bloc->state()); }));
    const QString message = std::get<AuthFailure>(bloc->state()).message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Please wait"))) << message.toStdString();
    ASSERT_TRUE(waitUntil([&] { return errors().contains(message); }));
    EXPECT_EQ(where(), "ForgotPasswordPage");
    EXPECT_EQ(page->identifierField()->text(), account.identifier);
    EXPECT_TRUE(page->sendButton()->isEnabled());
}

} // namespace
