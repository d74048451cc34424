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
#include "feature/auth/presentation/new_password_page.h"
#include "feature/auth/presentation/otp_countdown.h"
#include "feature/auth/presentation/otp_identifier_mask.h"
#include "feature/auth/presentation/otp_verification_pages.h"
#include "feature/auth/presentation/widgets/auth_code_entry.h"
#include "feature/auth/presentation/widgets/auth_layout.h"
#include "marketplace_server.h"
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

#include <gtest/gtest.h>

using namespace auth;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

using auth_page_support::stub;

// ---- Masked identifier ------------------------------------------------------------------------

struct MaskCase {
    const char *name;
    const char *identifier;
    const char *shown;
};
class OtpMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(OtpMask, ShowsOnlyEnoughOfTheIdentifierToRecogniseIt) {
    EXPECT_EQ(maskOtpIdentifier(QString::fromUtf8(GetParam().identifier)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Otp, OtpMask,
    ::testing::Values(MaskCase{"shortLocal", "ab@shop.test", "a***@shop.test"},
                      MaskCase{"longLocal", "seller@orvane.test", "se***@orvane.test"},
                      MaskCase{"threeLetterLocal", "abc@x.io", "ab***@x.io"},
                      MaskCase{"emptyLocal", "@x.io", "***@x.io"},
                      MaskCase{"twoAtSigns", "ann@mid.test@tail.test", "an***@mid.test"},
                      MaskCase{"phoneOfFive", "01234", "01234"},
                      MaskCase{"phoneOfSix", "012345", "012***45"},
                      MaskCase{"phoneOfTen", "0123456789", "012***89"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Countdown --------------------------------------------------------------------------------

TEST(OtpCountdown, CountsDownEverySecondAllowsResendAtZeroAndThenStops) {
    auto ticker = std::make_shared<OtpManualTicker>();
    OtpCountdown countdown(3, ticker);
    std::vector<std::pair<int, bool>> seen;
    QObject::connect(&countdown, &OtpCountdown::changed, [&] { seen.emplace_back(countdown.secondsLeft(), countdown.canResend()); });
    countdown.restart();
    ticker->advance(5);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{3, false}, {2, false}, {1, false}, {0, true}}));
    EXPECT_FALSE(countdown.isRunning());
}

TEST(OtpCountdown, ARestartCancelsTheRunningCountAndALostCountdownDropsItsTicks) {
    auto ticker = std::make_shared<OtpManualTicker>();
    auto countdown = std::make_unique<OtpCountdown>(60, ticker);
    countdown->restart();
    ticker->advance(30);
    countdown->restart();
    EXPECT_EQ(countdown->secondsLeft(), 60);
    ticker->advance(1);
    EXPECT_EQ(countdown->secondsLeft(), 59) << "only one count runs";
    EXPECT_EQ(ticker->runningStreams(), 1);
    countdown.reset();
    EXPECT_EQ(ticker->runningStreams(), 0);
    ticker->advance(1);  // nothing left to tick; must not touch the gone countdown
}

// ---- Pages against the stand-in ---------------------------------------------------------------

QStringList loggedLines;
void keepLine(QtMsgType, const QMessageLogContext &, const QString &line) { loggedLines << line; }

// A window like the application's: message host, navigator, the bloc against the stand-in and a
// hand-driven ticker for the code countdowns. `advance` moves the pages' and the stand-in's
// clocks together, as real time would.
struct CodePages : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<AuthBloc> bloc;
    std::shared_ptr<OtpManualTicker> ticker = std::make_shared<OtpManualTicker>();
    OverlayHost host;
    Navigator *navigator = nullptr;

    void SetUp() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        bloc = std::make_shared<AuthBloc>(std::make_shared<AuthRepositoryImpl>(std::make_shared<ApiClient>(session, config)),
                                          session, std::make_shared<NotificationService>());
        HolderScope::provide<AuthBloc>(&host, bloc);
        HolderScope::provide<OtpTicker>(&host, std::static_pointer_cast<OtpTicker>(ticker));
        navigator = new Navigator;
        navigator->setRouteGenerator(stub);
        host.setContent(navigator);
        navigator->pushNamed(QStringLiteral("/login"));
        host.resize(900, 760);
        host.show();
    }
    void TearDown() override { bloc->close(); }

    template <class Page, class... Args>
    Page *open(const QString &name, Args... args) {
        return static_cast<Page *>(navigator->push(
            PageRoute{{name, {}}, [=](QWidget *parent) { return new Page(args..., parent); }}));
    }
    void advance(int seconds) {
        standin.server().backend().advanceClock(qint64(seconds) * 1000);
        ticker->advance(seconds);
    }
    bool settled() const { return !std::holds_alternative<AuthLoading>(bloc->state()); }
    QString where() const { return navigator->currentPage()->objectName(); }

    QStringList messages(AppMessageType type) {
        QStringList texts;
        for (auto *card : AppMessageOverlay::of(&host)->cards())
            if (card->type() == type)
                if (auto *text = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                    texts << QTextDocumentFragment::fromHtml(text->text()).toPlainText();  // the card draws rich text
        return texts;
    }
    bool waitForMessage(AppMessageType type, const QString &text) {
        return waitUntil([&] { return messages(type).contains(text); });
    }

    static void typeCode(OtpCodePage *page, const QString &code) {
        page->codeInput()->lineEdit()->clear();
        QTest::keyClicks(page->codeInput()->lineEdit(), code);
    }
    static void tapResend(OtpCodePage *page) { QTest::mouseClick(page->resendRow()->resendLink(), Qt::LeftButton); }
    static void tapVerify(OtpCodePage *page) { QTest::mouseClick(page->verifyButton(), Qt::LeftButton); }
    // What the resend row offers: the link, or the wait chip's text.
    static QString resendOffer(OtpCodePage *page) {
        auto *row = page->resendRow();
        return row->resendLink()->isVisible() ? QStringLiteral("Resend") : row->chipText();
    }
};

TEST_F(CodePages, EmailPageMasksTheAddressAndRefusesAShortCodeWithoutAsking) {
    auto *page = open<OtpVerificationPage>(QStringLiteral("/otp"), demo::pending().identifier, true);
    EXPECT_EQ(page->titleLabel()->text(), "Check your inbox");
    EXPECT_EQ(page->subtitleLabel()->text(), "We sent a 6-digit code to\npe***@orvane.test");
    typeCode(page, QStringLiteral("12a34-5"));
    EXPECT_EQ(page->codeInput()->text(), "12345") << "only digits are taken";
    tapVerify(page);
    EXPECT_EQ(page->codeError()->text(), "Enter 6 digits");
    EXPECT_TRUE(page->codeError()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/verify-otp")), 0);
}

TEST_F(CodePages, WrongEmailCodeShowsTheServersMessageAndKeepsTheCode) {
    const auto account = demo::pending();
    auto *page = open<OtpVerificationPage>(QStringLiteral("/otp"), account.identifier, true);
    advance(10);
    typeCode(page, QStringLiteral("000000") == standin.latestCode(account.identifier) ? QStringLiteral("111111")
                                                                                     : QStringLiteral("000000"));
    tapVerify(page);
    EXPECT_FALSE(page->verifyButton()->isEnabled()) << "no second verification while one runs";
    EXPECT_TRUE(page->verifyButton()->isLoading());
    ASSERT_TRUE(waitForMessage(AppMessageType::error, QStringLiteral("Invalid code")));
    EXPECT_EQ(page->codeInput()->text().size(), 6);
    EXPECT_EQ(resendOffer(page), "00:50");
    EXPECT_TRUE(page->verifyButton()->isEnabled());
    EXPECT_EQ(where(), "OtpVerificationPage");
}

TEST_F(CodePages, EmailResendWaitsForTheCountdownRestartsOnConfirmationAndShowsTheServersLimit) {
    const auto account = demo::pending();
    auto *page = open<OtpVerificationPage>(QStringLiteral("/otp"), account.identifier, true);
    EXPECT_EQ(resendOffer(page), "01:00");
    tapResend(page);  // the link is not even offered yet
    advance(59);
    EXPECT_EQ(resendOffer(page), "00:01");
    advance(1);
    ASSERT_EQ(resendOffer(page), "Resend");

    tapResend(page);
    ASSERT_TRUE(waitForMessage(AppMessageType::success, QStringLiteral("Verification email resent")));
    EXPECT_EQ(resendOffer(page), "01:00") << "restarted once the bloc confirmed";
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/resend-verification")), 1);

    // The page's countdown has ended but the server's minute has not.
    ticker->advance(60);
    standin.server().backend().advanceClock(30 * 1000);
    ASSERT_EQ(resendOffer(page), "Resend");
    tapResend(page);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const auto errors = messages(AppMessageType::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Please wait 3"))) << errors.front().toStdString();
    EXPECT_TRUE(errors.front().endsWith(QStringLiteral("seconds before asking for another code")));
    EXPECT_EQ(resendOffer(page), "Resend") << "a refused resend leaves resending possible";

    // The code the first resend sent still signs in.
    typeCode(page, standin.latestCode(account.identifier));
    tapVerify(page);
    ASSERT_TRUE(waitUntil([&] { return where() == "/seller"; }));
    EXPECT_EQ(navigator->depth(), 1) << "from sign-in the road ends in the shell alone";
}

TEST_F(CodePages, EmailResendForAPhoneNumberAsksForAnEmailAndSendsNothing) {
    auto *page = open<OtpVerificationPage>(QStringLiteral("/otp"), QStringLiteral(" 0123456789 "), false);
    advance(60);
    tapResend(page);
    EXPECT_EQ(messages(AppMessageType::error), QStringList{QStringLiteral("Email is required to resend verification")});
    QCoreApplication::processEvents();
    EXPECT_EQ(standin.requestCount(QStringLiteral("auth/resend-verification")), 0);
    EXPECT_EQ(resendOffer(page), "Resend");
}

TEST_F(CodePages, ResetCodeRestartsItsCountdownAtOnceAndOpensTheNewPasswordPageInItsPlace) {
    const auto account = demo::shop();
    navigator->pushNamed(QStringLiteral("/forgot-password"));
    bloc->add(ForgotPasswordRequested{account.identifier});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthForgotPasswordOtpSent>(bloc->state()); }));
    auto *page = open<ResetOtpVerificationPage>(QStringLiteral("/reset-otp"), account.identifier);
    EXPECT_EQ(page->titleLabel()->text(), "Reset verification");
    EXPECT_EQ(page->subtitleLabel()->text(), "Enter the 6-digit code sent to\nsh***@orvane.test");
    EXPECT_EQ(resendOffer(page), "02:00");
    advance(119);
    EXPECT_EQ(resendOffer(page), "00:01");
    advance(1);
    const int depth = navigator->depth();

    tapResend(page);
    EXPECT_EQ(resendOffer(page), "02:00") << "restarted before the server answers";
    ASSERT_TRUE(waitForMessage(AppMessageType::success, QStringLiteral("Verification code resent")));
    QCoreApplication::processEvents();
    EXPECT_EQ(messages(AppMessageType::success).size(), 1);
    EXPECT_EQ(navigator->depth(), depth) << "the covered forgot-password page opened nothing";

    const auto code = standin.latestCode(account.identifier);
    loggedLines.clear();
    const auto previous = qInstallMessageHandler(keepLine);
    typeCode(page, code);
    tapVerify(page);
    const bool opened = waitUntil([&] { return where() == "NewPasswordPage"; });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(loggedLines.join(QLatin1Char('\n')).contains(code)) << "the code is never logged";
    auto *next = qobject_cast<NewPasswordPage *>(navigator->currentPage());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->identifier(), account.identifier);
    EXPECT_EQ(next->code(), code);
    EXPECT_EQ(navigator->depth(), depth) << "the code page was replaced";
    EXPECT_EQ(navigator->history().at(depth - 2).name, "/forgot-password");
}

TEST_F(CodePages, ResetResendRefusedByTheServerKeepsTheNewCountdown) {
    const auto account = demo::shop();
    bloc->add(ForgotPasswordRequested{account.identifier});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthForgotPasswordOtpSent>(bloc->state()); }));
    auto *page = open<ResetOtpVerificationPage>(QStringLiteral("/reset-otp"), account.identifier);
    ticker->advance(120);  // the server's clock stays: its minute since the first code has not passed
    tapResend(page);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const auto errors = messages(AppMessageType::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Please wait "))) << errors.front().toStdString();
    EXPECT_EQ(resendOffer(page), "02:00");
}

} // namespace
