#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/app_router.h"
#include "support/app_routes.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/auth/presentation/mfa_verification_page.h"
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

const QString kVerifyPath = QStringLiteral("auth/mfa/verify");

// The second-factor page over a real sign-in of the stand-in's second-factor account: the
// password step has run, the page is open with its temporary token.
struct MfaPageTest : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<AuthBloc> bloc;
    OverlayHost host;
    Navigator *navigator = nullptr;
    MfaVerificationPage *page = nullptr;

    void SetUp() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        auto repository = std::make_shared<AuthRepositoryImpl>(std::make_shared<ApiClient>(session, config));
        bloc = std::make_shared<AuthBloc>(repository, session, std::make_shared<NotificationService>());
        HolderScope::provide<AuthBloc>(&host, bloc);
        navigator = new Navigator;
        testing_support::defineAppRoutes();
        navigator->setRouteGenerator(&AppRouter::onGenerateRoute);
        host.setContent(navigator);
        host.resize(900, 700);
        host.show();

        const auto account = demo::mfa();
        bloc->add(LoginRequested{account.identifier, account.password, std::nullopt});
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthMfaRequired>(bloc->state()); }));
        const QString token = std::get<AuthMfaRequired>(bloc->state()).tempToken;
        page = qobject_cast<MfaVerificationPage *>(navigator->pushNamed(QStringLiteral("/mfa"), token));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->tempToken(), token);
        QCoreApplication::processEvents();
        standin.clearRequests();
    }
    void TearDown() override { bloc->close(); }

    QLineEdit *field() const { return page->codeField()->lineEdit(); }
    void verify() { QTest::mouseClick(page->verifyButton(), Qt::LeftButton); }
    QString code() const { return standin.latestCode(demo::mfa().identifier); }
    std::string lastSentCode() const {
        const auto requests = standin.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it)
            if (it->path.endsWith(kVerifyPath)) return Json::parse(it->body.toStdString()).value("code", "");
        return {};
    }
    bool settledFailure() const { return std::holds_alternative<AuthFailure>(bloc->state()); }
};

TEST_F(MfaPageTest, ShortCodesAreRefusedAndASeventhCharacterIsNotTaken) {
    QTest::keyClicks(field(), QStringLiteral("12345"));
    verify();
    EXPECT_EQ(page->codeField()->errorText(), std::optional<QString>(QStringLiteral("Enter a valid code")));
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(kVerifyPath), 0);
    QTest::keyClicks(field(), QStringLiteral("67"));
    EXPECT_EQ(field()->text(), QStringLiteral("123456"));
}

TEST_F(MfaPageTest, LettersPassTheCheckAndTheServersRefusalIsShownAsAMessage) {
    QTest::keyClicks(field(), QStringLiteral("ab12cd"));
    verify();
    ASSERT_TRUE(waitUntil([&] { return settledFailure(); }));
    EXPECT_EQ(lastSentCode(), "ab12cd");
    EXPECT_EQ(navigator->currentPage(), page) << "the page stays";
    EXPECT_EQ(field()->text(), QStringLiteral("ab12cd")) << "the code stays as typed";
    const auto cards = AppMessageOverlay::of(&host)->cards();
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_EQ(cards.last()->type(), AppMessageType::error);
}

TEST_F(MfaPageTest, ALeadingBlankPassesTheCheckAndIsSentTrimmed) {
    const QString real = code();
    ASSERT_EQ(real.size(), 6);
    QTest::keyClicks(field(), QStringLiteral(" ") + real.left(5));
    verify();
    ASSERT_TRUE(waitUntil([&] { return settledFailure(); }));
    EXPECT_EQ(lastSentCode(), real.left(5).toStdString());
}

TEST_F(MfaPageTest, ADoublePressSendsOneRequestAndSuccessLeavesTheSellerShellAlone) {
    QTest::keyClicks(field(), code());
    verify();
    EXPECT_TRUE(page->verifyButton()->isLoading());
    EXPECT_FALSE(page->verifyButton()->isEnabled());
    verify();
    ASSERT_TRUE(waitUntil([&] {
        return navigator->depth() == 1 && navigator->currentSettings().name == QStringLiteral("/seller");
    }));
    EXPECT_EQ(standin.requestCount(kVerifyPath), 1);
    ASSERT_TRUE(session->currentUser());
    EXPECT_EQ(session->currentUser()->id, demo::mfa().userId);
}

} // namespace
