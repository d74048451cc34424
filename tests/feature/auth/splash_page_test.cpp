/*
 * Drives the splash page inside a real navigator, over in-memory stores and a catalog whose
 * answers the test gives, and checks which page comes next. open() builds the auth and permission
 * holders, provides them on the root widget and pushes the splash; a test then ends the minimum
 * time, answers the catalog or replaces the page, and reads the outcome through where(). The
 * destinations are bare labels that carry their route name. The last test works on the onboarding
 * service alone, with a hook that throws.
 */
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/widgets/holder_scope.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/onboarding/presentation/splash_page.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "permission/controlled_catalog_repository.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QLabel>

#include <gtest/gtest.h>

using onboarding::OnboardingService;
using onboarding::SplashPage;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// The name becomes both the route name and the label's object name, which is what where() reads
// back.
PageRoute destination(const QString &name) {
    return PageRoute{{name, {}}, [name](QWidget *parent) {
                         auto *page = new QLabel(name, parent);
                         page->setObjectName(name);
                         return page;
                     }};
}

auth::AuthResponse signedIn() {
    auth::AuthResponse r;
    r.accessToken = QStringLiteral("access");
    r.refreshToken = QStringLiteral("refresh");
    r.user = auth::User{QStringLiteral("u1"), QStringLiteral("n"), QStringLiteral("F"), QStringLiteral("L"),
                        std::nullopt, std::nullopt, QStringLiteral("s1"), auth::UserType::storeOwner};
    return r;
}

struct SplashFixture : ::testing::Test {
    // Shared with the onboarding service built in open(), so a flag put in here beforehand is what
    // the splash finds.
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<AuthService> auth =
        std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(), preferences);
    std::shared_ptr<testing_support::ControlledCatalogRepository> catalog =
        std::make_shared<testing_support::ControlledCatalogRepository>();
    std::shared_ptr<auth::AuthBloc> bloc;
    std::shared_ptr<permission::PermissionCubit> permissions;
    QWidget root;
    Navigator *navigator = nullptr;
    SplashPage *splash = nullptr;

    void TearDown() override {
        // Both holders are null until open() has run, so a test that stops earlier must still get
        // through here.
        if (bloc) bloc->close();
        if (permissions) permissions->close();
    }

    void open(bool withSession) {
        // The session is stored before the two holders are built, so they start out with the user
        // already signed in.
        if (withSession) await(auth->setAuth(signedIn()));
        bloc = std::make_shared<auth::AuthBloc>(nullptr, auth);
        permissions = std::make_shared<permission::PermissionCubit>(catalog, auth);
        HolderScope::provide<auth::AuthBloc>(&root, bloc);
        HolderScope::provide<permission::PermissionCubit>(&root, permissions);
        navigator = new Navigator(&root);
        // A minimum time that never ends by itself: the tests end it.
        SplashPage::Settings settings{std::chrono::hours(1), destination("seller"), destination("login"),
                                      destination("onboarding")};
        settings.onboardingService = std::make_shared<OnboardingService>(preferences);
        // The builder uses the local `settings` by reference and sets `splash`, so it has to run
        // before open() returns.
        navigator->push(PageRoute{{"/", {}}, [&](QWidget *parent) {
                                      splash = new SplashPage(settings, parent);
                                      return splash;
                                  }});
        root.resize(800, 600);
        root.show();
    }
    QString where() const { return navigator->currentPage()->objectName(); }
    // `call` counts from zero in the order the requests were made; wait until that request exists,
    // as there is no entry to answer before.
    void answerCatalog(int call) { catalog->calls.at(call)->succeed({}); }
};

TEST_F(SplashFixture, NobodySignedInWaitsForTheMinimumTimeThenTakesTheTour) {
    open(false);
    // The sign-in question is settled first, so only the minimum time can still be holding the
    // splash.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<auth::AuthUnauthenticated>(bloc->state()); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(where(), "SplashPage");
    splash->finishMinimumTimeForTesting();
    ASSERT_TRUE(waitUntil([&] { return where() == "onboarding"; }));
    EXPECT_EQ(navigator->depth(), 1) << "the splash replaces itself";
}

struct FlagCase {
    const char *name;
    std::optional<QString> stored;
    const char *destination;
};
class SplashFlag : public SplashFixture, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SplashFlag, OnlyTheExactTextTrueCountsAsSeen) {
    // A case without a stored value writes no key at all, which differs from storing an empty
    // text.
    if (GetParam().stored) preferences->values.insert("onboarding_seen", *GetParam().stored);
    open(false);
    splash->finishMinimumTimeForTesting();
    ASSERT_TRUE(waitUntil([&] { return where() == GetParam().destination; })) << where().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Splash, SplashFlag,
                         ::testing::Values(FlagCase{"absent", std::nullopt, "onboarding"},
                                           FlagCase{"seen", QStringLiteral("true"), "login"},
                                           FlagCase{"capitals", QStringLiteral("TRUE"), "onboarding"},
                                           FlagCase{"one", QStringLiteral("1"), "onboarding"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SplashFixture, ASignedInUserWaitsForTheMinimumTimeEvenWhenPermissionsAnswerAtOnce) {
    open(true);
    ASSERT_TRUE(waitUntil([&] { return !catalog->calls.isEmpty(); }));
    answerCatalog(0);
    // With the permissions already loaded, the minimum time is the one thing left to wait for.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<permission::PermissionLoaded>(permissions->state()); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(where(), "SplashPage");
    splash->finishMinimumTimeForTesting();
    ASSERT_TRUE(waitUntil([&] { return where() == "seller"; }))
        << "a signed-in user reaches the shell even though the tour was never seen";
}

TEST_F(SplashFixture, SlowPermissionsHoldTheSplashUntilTheyEndEvenInFailure) {
    open(true);
    // The reverse of the test above: the time is over first, and the open catalog request keeps
    // the page.
    splash->finishMinimumTimeForTesting();
    ASSERT_TRUE(waitUntil([&] { return !catalog->calls.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(where(), "SplashPage");
    // The count is taken once, so a request added while these fail is left unanswered.
    const int last = int(catalog->calls.size()) - 1;
    for (int i = 0; i <= last; ++i)
        catalog->calls.at(i)->fail(std::make_exception_ptr(std::runtime_error("offline")));
    ASSERT_TRUE(waitUntil([&] { return where() == "seller"; }));
    EXPECT_TRUE(splash == nullptr || navigator->depth() == 1);
}

TEST_F(SplashFixture, APageClosedBeforeItsTimeNeitherNavigatesNorFails) {
    open(false);
    QPointer<SplashPage> page = splash;
    navigator->pushReplacement(destination("elsewhere"));
    // processEvents() does not deliver deferred deletes, so they are sent by hand before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    QCoreApplication::processEvents();
    EXPECT_EQ(where(), "elsewhere");
}

TEST(OnboardingService, MarkSeenSetsTheFlagAndRunsTheHookWhoseFailureIsIgnored) {
    auto preferences = std::make_shared<testing_support::InMemoryPreferences>();
    int hookRuns = 0;
    OnboardingService service(preferences, [&hookRuns]() -> QCoro::Task<> {
        ++hookRuns;
        throw std::runtime_error("printer store offline");
        // Never reached, yet it makes the lambda a coroutine, so the exception is carried by the
        // task rather than thrown at the call.
        co_return;
    });
    EXPECT_TRUE(await(service.shouldShow()));
    await(service.markSeen());
    EXPECT_EQ(preferences->values.value("onboarding_seen"), "true");
    EXPECT_EQ(hookRuns, 1);
    EXPECT_FALSE(await(service.shouldShow()));

    // Wiping the flag undoes the first markSeen(); with writes failing nothing is stored again, so
    // shouldShow() is back to true.
    preferences->values.clear();
    preferences->failWrites = true;
    await(service.markSeen());
    EXPECT_EQ(hookRuns, 2) << "the hook runs even when the flag could not be written";
    EXPECT_TRUE(await(service.shouldShow()));
}

} // namespace
