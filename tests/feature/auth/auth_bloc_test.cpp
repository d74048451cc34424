#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/services/notification_service.h"
#include "feature/auth/data/auth_json.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/standin_fixture.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

using namespace auth;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// Uses the variant's index to pick a name, so the names must stand in the same order as the
// alternatives of AuthState.
std::string kindOf(const AuthState &state) {
    static const char *const names[] = {"initial", "loading", "authenticated", "otpRequired", "verificationResent",
                                        "mfaRequired", "storeSelectRequired", "profileSetupRequired",
                                        "forgotPasswordOtpSent", "resetOtpVerified", "passwordResetSuccess",
                                        "unauthenticated", "failure"};
    // Checks the number of names, not their order: a new state without a name stops the build,
    // while a reordered variant needs the table reordered by hand.
    static_assert(std::size(names) == std::variant_size_v<AuthState>);
    return names[state.index()];
}

} // namespace

namespace auth {
// Readable failure output: the state's kind, and a failure's text.
void PrintTo(const AuthState &state, std::ostream *os) {
    *os << kindOf(state);
    if (const auto *f = std::get_if<AuthFailure>(&state)) *os << "(" << f->message.toStdString() << ")";
}
} // namespace auth

namespace {

using Kinds = std::vector<std::string>;

// Drops the payloads so that a whole emission sequence can be compared in one assertion; tests
// then read the payload of a single state through as<S>.
Kinds kindsOf(const std::vector<AuthState> &states) {
    Kinds kinds;
    for (const auto &s : states) kinds.push_back(kindOf(s));
    return kinds;
}

// Shared by both fixtures: a session service on in-memory stores, the bloc over a repository,
// and a record of every state the bloc announces and every user the session service announces.
struct BlocHarness {
    std::shared_ptr<testing_support::InMemorySecureStore> secure = std::make_shared<testing_support::InMemorySecureStore>();
    std::shared_ptr<testing_support::InMemoryPreferences> prefs = std::make_shared<testing_support::InMemoryPreferences>();
    // Built from the two stores above it. Members are initialised in declaration order, so the
    // stores must stay declared first.
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(secure, prefs);
    std::shared_ptr<AuthBloc> bloc;
    // Receiver for the userChanged connection, whose lambda captures this. Qt removes that
    // connection when the object is destroyed, even if a shared_ptr elsewhere keeps the session
    // alive.
    QObject context;
    std::vector<AuthState> states;
    // An empty optional in this list is an announcement that nobody is signed in, which differs
    // from an empty list, where nothing was announced.
    std::vector<std::optional<User>> announced;

    // Kept apart from construction so that a test can fill the stores and restore the session
    // before the bloc exists. The listeners are attached here, so whatever the session does
    // earlier is not in the vectors.
    void build(std::shared_ptr<AuthRepository> repository) {
        bloc = std::make_shared<AuthBloc>(std::move(repository), session, std::make_shared<NotificationService>());
        bloc->listen(&context, [this](const AuthState &, const AuthState &now) { states.push_back(now); });
        QObject::connect(session.get(), &AuthService::userChanged, &context,
                         [this](const std::optional<User> &u) { announced.push_back(u); });
    }

    // Adds the event and waits until a state other than `loading` follows; gives what it emitted.
    std::vector<AuthState> send(AuthEvent event) {
        // Taken before the event is added, since the bloc may emit while add is still running.
        // With two states recorded earlier and two emitted now, before is 2 and the result holds
        // entries 2 and 3.
        const auto before = states.size();
        bloc->add(std::move(event));
        // The size check comes first for two reasons: it keeps a settled state left by an earlier
        // event from ending the wait at once, and it guards back() against an empty vector.
        const bool settled = waitUntil([&] {
            return states.size() > before && !std::holds_alternative<AuthLoading>(states.back());
        });
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the result may be empty or hold only loading, so check the kinds
        // before calling back() on it.
        EXPECT_TRUE(settled) << "the bloc did not settle";
        return {states.begin() + static_cast<std::ptrdiff_t>(before), states.end()};
    }

    // Looks into the secure store itself rather than asking the session, so it shows whether a
    // session was written there and not merely kept in memory.
    bool sessionStored() const { return secure->values.contains(QString::fromUtf8(AuthService::kSessionKey)); }
    // Gives the session a shift to lose. Without it, a later check that posShift() is empty would
    // also pass if nothing had cleared it.
    void openShift() {
        pos::PosShiftEntity shift;
        shift.id = QStringLiteral("sh1");
        session->setPosShift(shift);
    }
};

// Returns a reference into the given state, so that state must outlive the result. A different
// alternative throws with the actual kind in the text, for example "unexpected state kind
// failure", which gtest reports as a failed test.
template <class S>
const S &as(const AuthState &state) {
    const auto *s = std::get_if<S>(&state);
    if (!s) throw std::logic_error("unexpected state kind " + kindOf(state));
    return *s;
}

// ---- Against the stand-in --------------------------------------------------------------------

struct StandinBloc : ::testing::Test, BlocHarness {
    // gtest creates a new fixture object for each test, so each has its own server object; SetUp
    // copies its address and app token into the client's configuration.
    testing_support::StandinServer standin;

    // Texts of our own, so a failure shows which text the server's refusal picked.
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
    // The client receives the same session object that the bloc writes to, so a session stored by
    // sign-in is there for later calls such as the profile update. The texts go into a
    // process-wide Localization instance, which is why TearDown replaces them with an empty set.
    void SetUp() override {
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::parse(R"({"error": {"unauthorized": "Not allowed"},
                                                          "apiError": {"invalid_credentials": "Wrong password"}})"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        auto api = std::make_shared<ApiClient>(session, config);
        build(std::make_shared<AuthRepositoryImpl>(api));
    }
};

// Opens a shift before signing in, so the empty posShift() at the end shows that sign-in itself
// cleared it.
TEST_F(StandinBloc, PasswordSignInStoresSessionClearsShiftAndAnnouncesUser) {
    const auto account = demo::shop();
    openShift();
    const auto emitted = send(LoginRequested{account.identifier, account.password, std::nullopt});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "authenticated"}));
    const auto &user = as<AuthAuthenticated>(emitted.back()).user;
    EXPECT_EQ(user.id, account.userId);
    EXPECT_EQ(user.storeId, demo::storeBattambangId());
    ASSERT_TRUE(session->authResponse());
    EXPECT_EQ(session->authResponse()->user, user);
    EXPECT_TRUE(sessionStored());
    EXPECT_EQ(session->posShift(), std::nullopt);
    // Comparing the whole list shows that the user was announced exactly once, not just at some
    // point.
    EXPECT_EQ(announced, (std::vector<std::optional<User>>{user}));
}

// The first sign-in provides a session worth keeping.
TEST_F(StandinBloc, WrongPasswordFailsWithTheRefusalTextAndKeepsTheStoredSession) {
    const auto account = demo::shop();
    send(LoginRequested{account.identifier, account.password, std::nullopt});
    const auto before = session->authResponse();
    // Rules out an empty session here; otherwise the final comparison could succeed on two empty
    // optionals.
    ASSERT_TRUE(before);

    const auto emitted = send(LoginRequested{account.identifier, QStringLiteral("not-the-password"), std::nullopt});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "failure"}));
    // The server's message key wins over the unauthorized text of a 401.
    EXPECT_EQ(as<AuthFailure>(emitted.back()).message, QStringLiteral("Wrong password"));
    EXPECT_EQ(session->authResponse(), before);
}

TEST_F(StandinBloc, SeveralStoresAskForChoiceAndAFailedChoiceCanBeRetried) {
    const auto account = demo::seller();
    auto emitted = send(LoginRequested{account.identifier, account.password, std::nullopt});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "storeSelectRequired"}));
    // A copy, not a reference: emitted is reassigned by the next send, while the token in this
    // choice is needed for both attempts.
    const auto choice = as<AuthStoreSelectRequired>(emitted.back());
    EXPECT_EQ(choice.stores.size(), 2);
    EXPECT_FALSE(choice.tempToken.isEmpty());
    // Until a store is chosen the sign-in is incomplete, so nothing may be stored or announced.
    EXPECT_EQ(session->authResponse(), std::nullopt);
    EXPECT_TRUE(announced.empty());

    // A store of another account is refused in the server's words; the offered list is gone from the state.
    emitted = send(StoreSelected{demo::storeKepId(), choice.tempToken});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "failure"}));
    // "Not allowed" is the unauthorized text installed in SetUp; seeing it here would mean that
    // the general text had replaced the server's own message.
    EXPECT_NE(as<AuthFailure>(bloc->state()).message, QStringLiteral("Not allowed"));
    EXPECT_TRUE(as<AuthFailure>(bloc->state()).message.contains(QStringLiteral("store"))) << as<AuthFailure>(bloc->state()).message.toStdString();
    EXPECT_EQ(session->authResponse(), std::nullopt);

    // Sends the temporary token from the first answer once more, so the refused choice must not
    // have used it up.
    emitted = send(StoreSelected{demo::storeSiemReapId(), choice.tempToken});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "authenticated"}));
    EXPECT_EQ(as<AuthAuthenticated>(emitted.back()).user.storeId, demo::storeSiemReapId());
    EXPECT_EQ(session->currentUser(), as<AuthAuthenticated>(emitted.back()).user);
}

TEST_F(StandinBloc, SecondFactorThenCodeSignsIn) {
    const auto account = demo::mfa();
    auto emitted = send(LoginRequested{account.identifier, account.password, std::nullopt});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "mfaRequired"}));
    // Copied out because emitted is overwritten below, and both code attempts need the token.
    const auto tempToken = as<AuthMfaRequired>(emitted.back()).tempToken;
    EXPECT_FALSE(tempToken.isEmpty());
    EXPECT_EQ(session->authResponse(), std::nullopt);

    const auto code = standin.latestCode(account.identifier);
    ASSERT_FALSE(code.isEmpty());
    // A wrong code is a validation failure: the server's own text is shown, and the token still works.
    emitted = send(VerifyMfaRequested{code + QStringLiteral("9"), tempToken});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "failure"}));
    EXPECT_EQ(as<AuthFailure>(emitted.back()).message, QStringLiteral("Invalid code"));
    EXPECT_EQ(session->authResponse(), std::nullopt);

    emitted = send(VerifyMfaRequested{code, tempToken});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "authenticated"}));
    EXPECT_EQ(as<AuthAuthenticated>(emitted.back()).user.id, account.userId);
    EXPECT_EQ(session->currentUser()->id, account.userId);
}

// Walks one account through the whole chain: sign-in is answered with a request for a code, the
// code leads to profile setup, and only the profile update ends in authenticated.
TEST_F(StandinBloc, UnverifiedEmailGoesThroughCodeAndProfileToSignIn) {
    const auto account = demo::pending();
    auto emitted = send(LoginRequested{account.identifier, account.password, std::nullopt});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "otpRequired"}));
    EXPECT_EQ(as<AuthOtpRequired>(emitted.back()).identifier, account.identifier);
    EXPECT_EQ(session->authResponse(), std::nullopt);

    // The address is sent with blanks around it, and the state must carry it without them.
    emitted = send(ResendEmailVerificationRequested{QStringLiteral("  ") + account.identifier + QStringLiteral(" ")});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "verificationResent"}));
    EXPECT_EQ(as<AuthVerificationResent>(emitted.back()).email, account.identifier);

    // Fetched after the resend, so the test holds the latest code whether or not the resend
    // replaced an earlier one.
    const auto code = standin.latestCode(account.identifier);
    ASSERT_FALSE(code.isEmpty());
    emitted = send(VerifyOtpRequested{VerifyOTPRequest{account.identifier, code}});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "profileSetupRequired"}));
    const auto verified = as<AuthProfileSetupRequired>(emitted.back()).user;
    EXPECT_EQ(verified.id, account.userId);
    EXPECT_EQ(session->currentUser(), verified);  // stored, so the profile call carries the session

    emitted = send(UpdateProfileRequested{
        UpdateProfileRequest{QStringLiteral("Dara"), QStringLiteral("Sok"), QStringLiteral("female"), std::nullopt}});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "authenticated"}));
    const auto &user = as<AuthAuthenticated>(emitted.back()).user;
    EXPECT_EQ(user.firstName, QStringLiteral("Dara"));
    EXPECT_EQ(user.lastName, QStringLiteral("Sok"));
    // The updated names must be written back into the session as well as emitted; otherwise the
    // session would go on serving the user from before the update.
    EXPECT_EQ(session->currentUser(), user);
}

// The e-mail goes in with blanks on both sides, and the identifier from the resulting state is
// used for the steps that follow.
TEST_F(StandinBloc, RegistrationAsksForTheCodeSentToTheTrimmedEmail) {
    RegisterRequest request;
    request.password = QStringLiteral("Str0ng#pass");
    request.firstName = QStringLiteral("New");
    request.lastName = QStringLiteral("User");
    request.email = QStringLiteral("  owner@new-store.test ");
    request.storeName = QStringLiteral("New Store");
    auto emitted = send(RegisterRequested{request});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "otpRequired"}));
    const auto identifier = as<AuthOtpRequired>(emitted.back()).identifier;
    EXPECT_EQ(identifier, QStringLiteral("owner@new-store.test"));
    EXPECT_EQ(session->authResponse(), std::nullopt);  // the registration answer is not a session

    emitted = send(VerifyOtpRequested{VerifyOTPRequest{identifier, standin.latestCode(identifier)}});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "profileSetupRequired"}));
    EXPECT_EQ(as<AuthProfileSetupRequired>(emitted.back()).user.email, identifier);
}

// Three events make up the reset, and the code travels through all of them: it is checked by the
// second and sent again with the new password in the third.
TEST_F(StandinBloc, PasswordResetRoadThenSignInWithTheNewPassword) {
    const auto account = demo::shop();
    const auto newPassword = QStringLiteral("N3w#Password");
    auto emitted = send(ForgotPasswordRequested{account.identifier});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "forgotPasswordOtpSent"}));
    EXPECT_EQ(as<AuthForgotPasswordOtpSent>(emitted.back()).identifier, account.identifier);

    const auto code = standin.latestCode(account.identifier);
    ASSERT_FALSE(code.isEmpty());
    emitted = send(VerifyResetOtpRequested{account.identifier, code});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "resetOtpVerified"}));
    // Compares the whole state, because the next step needs both the identifier and the code from
    // it.
    EXPECT_EQ(as<AuthResetOtpVerified>(emitted.back()), (AuthResetOtpVerified{account.identifier, code}));

    emitted = send(ResetPasswordRequested{account.identifier, code, newPassword});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "passwordResetSuccess"}));
    // A reset changes the password but signs nobody in, so the session and the announcements stay
    // empty until the later sign-in.
    EXPECT_EQ(session->authResponse(), std::nullopt);
    EXPECT_TRUE(announced.empty());

    // Tried before the new password: a reset that changed nothing would still let the old one in,
    // and this line would catch it.
    emitted = send(LoginRequested{account.identifier, account.password, std::nullopt});
    EXPECT_EQ(kindsOf(emitted), (Kinds{"loading", "failure"}));
    emitted = send(LoginRequested{account.identifier, newPassword, std::nullopt});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "authenticated"}));
    EXPECT_EQ(as<AuthAuthenticated>(emitted.back()).user.id, account.userId);
}

// Signs in and opens a shift first, so every check for emptiness below has something that sign-out
// had to remove.
TEST_F(StandinBloc, SignOutForgetsTheSessionAndAnnouncesNobody) {
    const auto account = demo::shop();
    send(LoginRequested{account.identifier, account.password, std::nullopt});
    ASSERT_TRUE(sessionStored());
    openShift();
    // Drops the recorded sign-in request, so the empty list checked at the end speaks for sign-out
    // alone.
    standin.clearRequests();

    const auto emitted = send(LogoutRequested{});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "unauthenticated"}));
    EXPECT_EQ(session->authResponse(), std::nullopt);
    EXPECT_EQ(session->getAccessToken(), std::nullopt);
    EXPECT_EQ(session->posShift(), std::nullopt);
    EXPECT_FALSE(sessionStored());
    // Guards back() below. Sign-in has already added a user to the list, so it is the last entry
    // that has to be the empty one.
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), std::nullopt);
    EXPECT_TRUE(standin.requests().isEmpty());  // sign-out is local
}

// ---- Session check: no server involved ---------------------------------------------------------

struct NoServer : AuthRepository {
    // Being noreturn, it lets the overrides below omit a return value. They contain no co_await or
    // co_return, so they are ordinary functions, and the exception leaves the call itself instead
    // of being stored in a task.
    [[noreturn]] static void unused() { throw std::logic_error("no server call expected"); }
    QCoro::Task<AuthResponse> login(LoginRequest) override { unused(); }
    QCoro::Task<UserStoresResult> getUserStores(QString) override { unused(); }
    QCoro::Task<AuthResponse> selectStore(QString, QString) override { unused(); }
    QCoro::Task<AuthResponse> registerStore(RegisterRequest) override { unused(); }
    QCoro::Task<AuthResponse> verifyOtp(VerifyOTPRequest) override { unused(); }
    QCoro::Task<> resendEmailVerification(ResendEmailVerificationRequest) override { unused(); }
    QCoro::Task<AuthResponse> verifyMfa(QString, QString) override { unused(); }
    QCoro::Task<AuthResponse> forgotPassword(ForgotPasswordRequest) override { unused(); }
    QCoro::Task<AuthResponse> verifyResetOtp(VerifyResetOtpRequest) override { unused(); }
    QCoro::Task<AuthResponse> resetPassword(ResetPasswordRequest) override { unused(); }
    QCoro::Task<AuthResponse> updateProfile(UpdateProfileRequest) override { unused(); }
    QCoro::Task<VerifyPasswordForSensitiveOpsResult> verifyPasswordForSensitiveOps(
        VerifyPasswordForSensitiveOpsRequest) override {
        unused();
    }
};

// Only the id varies, so tests with several sign-ins can tell the users apart, while two calls
// with the same id give users with equal fields.
User sampleUser(const QString &id = QStringLiteral("u1")) {
    return User{id, QStringLiteral("dara"), QStringLiteral("Dara"), QStringLiteral("Sok"),
                std::nullopt, std::nullopt, QStringLiteral("s1"), UserType::storeOwner};
}

// Either part can be left out to build an incomplete session. The refresh token is set regardless,
// and the second-factor fields keep their defaults unless the caller changes them.
AuthResponse sessionOf(std::optional<QString> token, std::optional<User> user) {
    AuthResponse r;
    r.accessToken = std::move(token);
    r.refreshToken = QStringLiteral("refresh");
    r.user = std::move(user);
    return r;
}

// An empty stored leaves the key store untouched, whereas a response lacking a token or a user is
// written and has to be turned down for its content.
struct SessionCheckCase {
    const char *name;
    std::optional<AuthResponse> stored;  // written to the key store before the restore
    bool signedIn;
};

TEST(AuthBlocSessionCheck, TrustsOnlyARestoredSessionWithTokenAndUser) {
    const SessionCheckCase cases[] = {
        {"nothing stored", std::nullopt, false},
        {"token and user", sessionOf(QStringLiteral("access"), sampleUser()), true},
        {"token but no user", sessionOf(QStringLiteral("access"), std::nullopt), false},
        {"user but no token", sessionOf(std::nullopt, sampleUser()), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so no stored session or recorded state carries over from
        // the one before.
        BlocHarness h;
        // Writes JSON under the service's own key, the place and form from which init is expected
        // to restore the session.
        if (c.stored)
            h.secure->values.insert(QString::fromUtf8(AuthService::kSessionKey),
                                    QString::fromUtf8(json::dump(toJson(*c.stored))));
        // The restore has to finish before the check is sent: the check has only the session to go
        // by, since NoServer throws on any repository call.
        await(h.session->init());
        h.build(std::make_shared<NoServer>());
        const auto emitted = h.send(SessionChecked{});
        if (c.signedIn) {
            // No loading comes first here, unlike the events that ask the server.
            ASSERT_EQ(kindsOf(emitted), (Kinds{"authenticated"}));
            EXPECT_EQ(as<AuthAuthenticated>(emitted.back()).user, sampleUser());
            // The same user again announces nothing.
            h.bloc->add(SessionChecked{});
            // The event was added without send, which would wait for a new state that must not
            // come. The count is still the single state from the first check.
            EXPECT_EQ(h.states.size(), 1u);
        } else {
            EXPECT_EQ(kindsOf(emitted), (Kinds{"unauthenticated"}));
        }
    }
}

TEST(AuthBlocSignOut, WhileNobodyIsSignedInStillAnnouncesNobody) {
    BlocHarness h;
    h.build(std::make_shared<NoServer>());
    const auto emitted = h.send(LogoutRequested{});
    EXPECT_EQ(kindsOf(emitted), (Kinds{"loading", "unauthenticated"}));
    // One empty optional is expected, not an empty list: sign-out is announced even when there was
    // no user to lose.
    EXPECT_EQ(h.announced, (std::vector<std::optional<User>>{std::nullopt}));
}

// ---- Answers the stand-in never gives ----------------------------------------------------------

// A call the test answers when it wants, so the order of answers is under its control.
class PendingAnswer : public QObject {
    Q_OBJECT
public:
    // Sets the flag before emitting. A login already waiting is woken by the signal; one that
    // reaches the gate later sees the flag and does not wait for a signal that has passed.
    void release() {
        released = true;
        Q_EMIT opened();
    }
    bool released = false;

Q_SIGNALS:
    void opened();
};

// Each operation answers from its function; a gated login waits for its PendingAnswer first.
struct ScriptedRepository : NoServer {
    // This function and onVerifyOtp have no default. A test must set the one it uses, because
    // calling an empty std::function throws std::bad_function_call, which the bloc would see as a
    // failed request.
    std::function<AuthResponse(const LoginRequest &)> onLogin;
    std::function<AuthResponse()> onVerifyOtp;
    std::function<AuthResponse()> onRegister = [] { return AuthResponse{}; };
    QList<std::shared_ptr<PendingAnswer>> gates;  // taken by logins in order, when present
    // Lets a test show that the repository was asked even when the outcome is a failure.
    int registerCalls = 0;

    // The request is taken by value, so it lives in the coroutine's frame and remains valid across
    // the wait.
    QCoro::Task<AuthResponse> login(LoginRequest request) override {
        if (!gates.isEmpty()) {
            // Removed from the list before the wait, so the next login cannot take the same gate;
            // the local shared_ptr keeps the gate alive while this login is suspended.
            auto gate = gates.takeFirst();
            if (!gate->released) co_await qCoro(gate.get(), &PendingAnswer::opened);
        }
        // Called only after the gate has opened, so a counter inside onLogin counts answers given,
        // not requests received. An exception thrown here passes through the task to whoever
        // awaits it.
        co_return onLogin(request);
    }
    QCoro::Task<AuthResponse> registerStore(RegisterRequest) override {
        ++registerCalls;
        co_return onRegister();
    }
    QCoro::Task<AuthResponse> verifyOtp(VerifyOTPRequest) override { co_return onVerifyOtp(); }
};

// The bloc, session and repository are shared by all cases of a table inside one test, so those
// tests compare the slice returned by send, reset the session or count from a saved value.
struct ScriptedBloc : ::testing::Test, BlocHarness {
    std::shared_ptr<ScriptedRepository> repo = std::make_shared<ScriptedRepository>();
    void SetUp() override { build(repo); }
};

struct LoginAnswerCase {
    const char *name;
    AuthResponse answer;
    Kinds emitted;
    // Expected of both the secure store and the session in memory.
    bool stored;
};

// The second-factor flag counts only together with a temporary token, which none of these answers
// has. The first case is therefore judged by its user and signs in; the second has no user either
// and fails; the third has an access token but no user, and nothing of it is stored.
TEST_F(ScriptedBloc, SignInAnswersWithoutUsableSecondFactorOrUser) {
    AuthResponse mfaWithoutToken = sessionOf(QStringLiteral("access"), sampleUser());
    mfaWithoutToken.mfaRequired = true;
    AuthResponse mfaWithoutTokenOrUser;
    mfaWithoutTokenOrUser.mfaRequired = true;
    AuthResponse noUser = sessionOf(QStringLiteral("access"), std::nullopt);
    noUser.mfaRequired = false;

    const LoginAnswerCase cases[] = {
        {"mfa without token is an ordinary sign-in", mfaWithoutToken, {"loading", "authenticated"}, true},
        {"mfa without token or user", mfaWithoutTokenOrUser, {"loading", "failure"}, false},
        {"no user", noUser, {"loading", "failure"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Sign-out comes first and the clearing second, so whatever the sign-out announces is not
        // counted towards the case.
        await(session->logout());
        states.clear();
        announced.clear();
        // Captures the loop variable by reference, which holds because send waits for the answer
        // within the same iteration and the next one installs a new function.
        repo->onLogin = [&](const LoginRequest &) { return c.answer; };
        const auto emitted = send(LoginRequested{QStringLiteral("dara"), QStringLiteral("pw"), std::nullopt});
        ASSERT_EQ(kindsOf(emitted), c.emitted);
        EXPECT_EQ(sessionStored(), c.stored);
        EXPECT_EQ(session->authResponse().has_value(), c.stored);
        if (c.stored) {
            EXPECT_EQ(announced, (std::vector<std::optional<User>>{sampleUser()}));
        } else {
            EXPECT_EQ(as<AuthFailure>(emitted.back()).message, QStringLiteral("Unexpected response from server"));
            EXPECT_TRUE(announced.empty());
        }
    }
}

TEST_F(ScriptedBloc, EveryKindOfFailureBecomesItsErrorText) {
    struct Case {
        const char *name;
        // A function rather than a stored exception, so a case can throw any type, even one that
        // is not an exception class.
        std::function<void()> raise;
        QString message;
    };
    // Obtained from errorMessage with an empty pointer instead of being spelled out, so a change
    // of wording or language does not break the test.
    const QString generic = errorMessage(std::exception_ptr{});
    // The int in the last case slips past any handler for std::exception and is caught only by a
    // catch-all.
    const Case cases[] = {
        {"app exception", [] { throw ValidationException(QStringLiteral("identifier is required")); },
         QStringLiteral("identifier is required")},
        {"other exception", [] { throw std::runtime_error("boom"); }, generic},
        {"not an exception", [] { throw 42; }, generic},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The return type is spelled out because it cannot be deduced from the braces. That return
        // is never reached, as raise throws in each case.
        repo->onLogin = [&](const LoginRequest &) -> AuthResponse {
            c.raise();
            return {};
        };
        const auto emitted = send(LoginRequested{QStringLiteral("dara"), QStringLiteral("pw"), std::nullopt});
        ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "failure"}));
        EXPECT_EQ(as<AuthFailure>(emitted.back()).message, c.message);
    }
    // Qt treats an empty and a null QString as equal, so this rules out both; with a blank generic
    // text the comparisons above would say little.
    EXPECT_NE(generic, QString());
}

struct RegistrationCase {
    const char *name;
    QString email;
    std::optional<QString> phone;
    // Compared as a whole state, so the identifier or the failure text counts as well as the kind.
    AuthState expected;
};

// A blank e-mail counts as missing: three spaces trim to nothing, so the phone " 012 345 678 " is
// used and becomes "012 345 678", losing the outer blanks and keeping the inner ones. The default
// onRegister gives the same empty answer each time, so the result depends on the request alone.
TEST_F(ScriptedBloc, RegistrationIdentifierIsTheTrimmedEmailElseTheTrimmedPhone) {
    const AuthFailure missing{QStringLiteral("Missing registration identifier")};
    const RegistrationCase cases[] = {
        {"blank e-mail, phone with blanks", QStringLiteral("   "), QStringLiteral(" 012 345 678 "),
         AuthOtpRequired{QStringLiteral("012 345 678")}},
        {"e-mail wins over phone", QStringLiteral(" a@b.test"), QStringLiteral("012"), AuthOtpRequired{QStringLiteral("a@b.test")}},
        {"empty e-mail, no phone", QString(), std::nullopt, missing},
        {"empty e-mail, blank phone", QString(), QStringLiteral("  "), missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The repository serves all cases, so the count is compared with its value before this
        // one.
        const int callsBefore = repo->registerCalls;
        RegisterRequest request;
        request.email = c.email;
        request.phoneNumber = c.phone;
        const auto emitted = send(RegisterRequested{request});
        ASSERT_FALSE(emitted.empty());
        EXPECT_EQ(emitted.back(), c.expected);
        EXPECT_EQ(repo->registerCalls, callsBefore + 1);  // the server is asked first, always
    }
}

// Unlike a password sign-in without a user, which stores nothing, this path keeps the access token
// although it ends in failure. The message is the generic text, not the one used for the sign-in
// answer.
TEST_F(ScriptedBloc, CodeVerificationWithoutUserFailsAfterStoringTheSession) {
    repo->onVerifyOtp = [] { return sessionOf(QStringLiteral("access"), std::nullopt); };
    const auto emitted = send(VerifyOtpRequested{VerifyOTPRequest{QStringLiteral("a@b.test"), QStringLiteral("123456")}});
    ASSERT_EQ(kindsOf(emitted), (Kinds{"loading", "failure"}));
    EXPECT_EQ(as<AuthFailure>(emitted.back()).message, errorMessage(std::exception_ptr{}));
    ASSERT_TRUE(session->authResponse());
    EXPECT_EQ(session->getAccessToken(), QStringLiteral("access"));
}

// The latest event wins: an older answer that arrives afterwards neither stores nor emits.
TEST_F(ScriptedBloc, OlderSignInAnswerIsDroppedAfterANewerSignIn) {
    auto slow = std::make_shared<PendingAnswer>();
    // A single gate: the first login takes it and waits, the second finds the list empty and is
    // answered at once.
    repo->gates = {slow};
    // Rises when an answer is given, so 2 means that the held login has been answered as well.
    int answered = 0;
    repo->onLogin = [&](const LoginRequest &r) {
        ++answered;
        return sessionOf(QStringLiteral("token-") + r.identifier, sampleUser(r.identifier));
    };

    // Added without send, because the held login cannot settle.
    bloc->add(LoginRequested{QStringLiteral("first"), QStringLiteral("pw"), std::nullopt});
    const auto emitted = send(LoginRequested{QStringLiteral("second"), QStringLiteral("pw"), std::nullopt});
    EXPECT_EQ(as<AuthAuthenticated>(emitted.back()).user.id, QStringLiteral("second"));

    slow->release();
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
    // Lets the bloc finish handling the late answer. Without this, the checks below could pass
    // simply because that answer had not been processed yet.
    QCoreApplication::processEvents();
    // One loading for two sign-ins: the second begins while the bloc is already loading, and the
    // repeated state does not reach the listener.
    EXPECT_EQ(kindsOf(states), (Kinds{"loading", "authenticated"}));
    EXPECT_EQ(session->currentUser()->id, QStringLiteral("second"));
    EXPECT_EQ(announced, (std::vector<std::optional<User>>{sampleUser(QStringLiteral("second"))}));
}

TEST_F(ScriptedBloc, SignInAnswerAfterSignOutIsDropped) {
    auto slow = std::make_shared<PendingAnswer>();
    repo->gates = {slow};
    bool loginAnswered = false;
    repo->onLogin = [&](const LoginRequest &) {
        loginAnswered = true;
        return sessionOf(QStringLiteral("access"), sampleUser());
    };

    bloc->add(LoginRequested{QStringLiteral("dara"), QStringLiteral("pw"), std::nullopt});
    // Settles while the login is still held at its gate, so sign-out is the later event when the
    // login's answer arrives.
    send(LogoutRequested{});
    slow->release();
    ASSERT_TRUE(waitUntil([&] { return loginAnswered; }));
    // Gives the dropped answer its chance to do harm before the state, the session and the store
    // are examined.
    QCoreApplication::processEvents();

    EXPECT_EQ(kindsOf(states), (Kinds{"loading", "unauthenticated"}));
    EXPECT_EQ(session->authResponse(), std::nullopt);
    EXPECT_FALSE(sessionStored());
}

} // namespace

#include "auth_bloc_test.moc"
