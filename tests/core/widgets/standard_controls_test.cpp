/*
 * Drives the small shared widgets directly and reads back their state, mostly without showing a
 * window or waiting on real timers. The search tests type into a box built with a chosen debounce
 * and compare the texts its callback received. The guard tests place guards under a parent widget
 * that may provide a permission cubit, then sign in against a canned catalogue so that the cubit's
 * state changes reach the guards. The remaining tests cover a loading button, a lightness shift,
 * an error boundary, list panels and animations; some of those touch process-wide texts or an
 * environment variable, which they put back.
 */
#include "core/i18n/i18n.h"
#include "core/services/auth_service.h"
#include "core/widgets/app_error_boundary.h"
#include "core/widgets/app_search_text_field.h"
#include "core/widgets/color_extension.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/lottie_view.h"
#include "core/widgets/permission_guard.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// ---------------------------------------------------------------------------------------------
// Search box

struct SearchFixture : ::testing::Test {
    QStringList calls;
    // Declared after calls, so it is destroyed first: the callback given to the field writes into
    // calls through this fixture and must not outlive the list.
    std::unique_ptr<AppSearchTextField> field;

    void make(std::chrono::milliseconds debounce) {
        AppSearchTextFieldOptions options;
        options.hint = QStringLiteral("Search");
        options.onChanged = [this](const QString &text) { calls.append(text); };
        options.debounce = debounce;
        field = std::make_unique<AppSearchTextField>(std::move(options));
    }
    // Emits the timer's signal by hand, so a 350 ms debounce needs no real wait. Emitting timeout
    // does not itself stop a QTimer, so a test that finds the timer inactive afterwards has shown
    // that the field's own handler stopped it.
    void fireTimer() { QMetaObject::invokeMethod(field->debounceTimerForTesting(), "timeout", Qt::DirectConnection); }
};

TEST_F(SearchFixture, KeystrokesWithinTheDebouncePassOnlyTheLastTextOnce) {
    make(350ms);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("abc"));
    // Three keys were typed and nothing has been passed on: each change only leaves the timer
    // running, so the callback sees "abc" and not "a" or "ab".
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_TRUE(field->debounceTimerForTesting()->isActive());
    EXPECT_EQ(field->debounceTimerForTesting()->interval(), 350);
    fireTimer();
    EXPECT_EQ(calls, QStringList{QStringLiteral("abc")});
    EXPECT_FALSE(field->debounceTimerForTesting()->isActive());
}

TEST_F(SearchFixture, ZeroDebouncePassesEveryChangeAtOnce) {
    make(0ms);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
    // With no debounce the two keys give two calls, each with the text as it stood after that key,
    // and the timer is never left running.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_FALSE(field->debounceTimerForTesting()->isActive());
}

TEST_F(SearchFixture, ClearWhilePendingPassesOnlyTheEmptyText) {
    make(500ms);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
    // The field is never shown, so isVisible() would be false whatever the button's state.
    // isVisibleTo() asks whether it would appear if the field did.
    ASSERT_TRUE(field->clearButton()->isVisibleTo(field.get()));
    field->clearButton()->click();
    // The pending "ab" must be dropped and not delivered late. One call with an empty text is
    // expected, made at once by the click; a null QString compares equal to an empty one here.
    EXPECT_EQ(calls, QStringList{QString()});
    EXPECT_FALSE(field->debounceTimerForTesting()->isActive());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->clearButton()->isVisibleTo(field.get()));
}

TEST_F(SearchFixture, SubmittingBeforeTheTimerPassesNothing) {
    make(350ms);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(field->debounceTimerForTesting()->isActive());
    // Return cancels the pending change and does not flush it through onChanged, so "ab" never
    // reaches the list.
    EXPECT_TRUE(calls.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Permission guard

permission::PermissionEntity grant(const QString &resource, const QString &action) {
    // Filled by position, so the order must follow the entity's fields. For "product" and "create"
    // the first two values are both "product.create", while the resource and action are also given
    // separately.
    return {resource + u'.' + action, resource + u'.' + action, QStringLiteral("m"), resource, action, std::nullopt};
}

// Answers every catalogue request with the catalogue the test set.
class FixedCatalogRepository : public permission::PermissionRepository {
public:
    permission::RolePermissionCatalogEntity catalog;
    QCoro::Task<permission::RolePermissionCatalogEntity> getRolePermissionCatalog() override { co_return catalog; }
};

struct GuardFixture : ::testing::Test {
    // The order of these members matters: the cubit is built from repo and auth, so both must come
    // first. Destruction runs backwards, so scope and the guards parented to it go before the
    // fixture lets go of the cubit.
    std::shared_ptr<FixedCatalogRepository> repo = std::make_shared<FixedCatalogRepository>();
    std::shared_ptr<AuthService> auth = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<permission::PermissionCubit> cubit = std::make_shared<permission::PermissionCubit>(repo, auth);
    QWidget scope;

    // Runs before the members are destroyed, so the cubit is closed while scope and its guards
    // still exist.
    void TearDown() override { cubit->close(); }

    // Must be called before a guard is built under scope if the guard is to find the cubit during
    // construction.
    void provide() { HolderScope::provide(&scope, cubit); }

    // The catalogue is set before the session because the sign-in is what makes the cubit load;
    // nothing here calls the cubit itself. The wait runs until its state is PermissionLoaded. A
    // failed ASSERT leaves this helper but not the test that called it.
    void signIn(QList<permission::PermissionEntity> grants) {
        repo->catalog.roles = {{QStringLiteral("r1"), QStringLiteral("Clerk"), QStringLiteral("clerk"), std::nullopt, grants}};
        auth::AuthResponse session;
        session.accessToken = QStringLiteral("access");
        session.user = auth::User{QStringLiteral("u1"), QStringLiteral("n"), QStringLiteral("F"), QStringLiteral("L"),
                                  std::nullopt, std::nullopt, QStringLiteral("s1"), auth::UserType::storeOwner};
        testing_support::await(auth->setAuth(session));
        ASSERT_TRUE(testing_support::waitUntil(
            [this] { return std::holds_alternative<permission::PermissionLoaded>(cubit->state()); }));
    }

    // Uses isHidden() and not isVisible(), since scope is never shown and nothing below it could
    // be visible. Guard and child are both checked because either one being hidden would hide the
    // content.
    static bool shows(PermissionGuard *guard) {
        return guard->isAllowed() && !guard->isHidden() && !guard->child()->isHidden();
    }
    // More than the negation of shows(): both widgets must be hidden and the size hint must be
    // zero, so that a hidden guard asks for no room in a layout.
    static bool hides(PermissionGuard *guard) {
        return !guard->isAllowed() && guard->isHidden() && guard->child()->isHidden() &&
               guard->sizeHint() == QSize(0, 0);
    }
};

TEST_F(GuardFixture, WithoutACubitInScopeTheChildIsShown) {
    auto *guard = new PermissionGuard(new QLabel(QStringLiteral("Add")), QStringLiteral("product"),
                                      QStringLiteral("create"), PermissionGuardMode::hide, &scope);
    // provide() was not called, so there is no cubit to ask and the guard lets its child through.
    // Compare the next test, where a cubit exists but has loaded nothing, and the child is hidden.
    EXPECT_TRUE(shows(guard));
}

TEST_F(GuardFixture, NotLoadedPermissionsHideTheChild) {
    provide();
    auto *guard = new PermissionGuard(new QLabel(QStringLiteral("Add")), QStringLiteral("product"),
                                      QStringLiteral("create"), PermissionGuardMode::hide, &scope);
    EXPECT_TRUE(hides(guard));
}

// A guard built before it is placed finds the holder once it gets its parent.
TEST_F(GuardFixture, GuardBuiltWithoutParentResolvesWhenPlaced) {
    provide();
    auto *guard = new PermissionGuard(new QLabel(QStringLiteral("Add")), QStringLiteral("product"),
                                      QStringLiteral("create"));
    // Without a parent there is no scope to search, so the guard starts out allowed. Being given
    // its parent triggers the lookup, which finds the unloaded cubit and hides the child.
    EXPECT_TRUE(guard->isAllowed());
    guard->setParent(&scope);
    EXPECT_TRUE(hides(guard));
}

TEST_F(GuardFixture, LoadedCatalogueShowsOnlyGrantedPairsAndFollowsLaterStates) {
    provide();
    // A plain widget between scope and the guards, so the lookup has to climb past the direct
    // parent to reach the provided cubit.
    auto *holder = new QWidget(&scope);
    auto *granted = new PermissionGuard(new QLabel(QStringLiteral("Add")), QStringLiteral("product"),
                                        QStringLiteral("create"), PermissionGuardMode::hide, holder);
    auto *otherAction = new PermissionGuard(new QLabel(QStringLiteral("Delete")), QStringLiteral("product"),
                                            QStringLiteral("delete"), PermissionGuardMode::hide, holder);
    auto *otherResource = new PermissionGuard(new QLabel(QStringLiteral("Edit store")), QStringLiteral("store"),
                                              QStringLiteral("create"), PermissionGuardMode::hide, holder);
    // The grants are chosen to catch a guard that matches the halves apart. "product" and "create"
    // and "store" each occur in some grant, yet store with create is no granted pair, and product
    // with delete shares just the resource.
    signIn({grant(QStringLiteral("product"), QStringLiteral("create")),
            grant(QStringLiteral("store"), QStringLiteral("update"))});
    EXPECT_TRUE(shows(granted));
    EXPECT_TRUE(hides(otherAction));
    EXPECT_TRUE(hides(otherResource));

    cubit->clear();
    // Checked straight after clear() with no wait, so the guard has to follow the state change
    // within that call.
    EXPECT_TRUE(hides(granted));
}

// ---------------------------------------------------------------------------------------------
// Button, colour, boundary

TEST(PrimaryElevatedButton, LoadingDropsPressesUntilItEnds) {
    int presses = 0;
    std::unique_ptr<PrimaryElevatedButton> button(
        CustomButtons::primaryElevatedButton(QStringLiteral("Save"), [&] { ++presses; }, true));
    EXPECT_EQ(button->height(), 50);
    EXPECT_GE(button->minimumWidth(), 130);
    // Two routes to a press are tried while loading, a mouse event and a direct click(); neither
    // may reach the callback, nor be saved up for when loading ends.
    QTest::mouseClick(button.get(), Qt::LeftButton);
    button->click();
    EXPECT_EQ(presses, 0);
    button->setLoading(false);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The label must be back once loading has ended.
    EXPECT_EQ(button->text(), QStringLiteral("Save"));
}

TEST(ColorExtension, ShiftMovesOnlyLightnessWithinBounds) {
    struct Case {
        QColor color;
        double amount;
        double lightness;
    };
    // Expected lightness is the start plus the amount, held to 0..1: 0.7 + 0.5 = 1.2 becomes 1.0,
    // 0.5 - 0.2 gives 0.3, 0.2 + 0.3 gives 0.5, and 0.5 - 0.8 = -0.3 becomes 0.0. A hue of -1 is
    // how QColor marks a colour without hue.
    const Case cases[] = {
        {QColor::fromHslF(0.6f, 0.5f, 0.7f, 0.4f), 0.5, 1.0},  // clamped: white at the same opacity
        {QColor::fromHslF(0.1f, 0.8f, 0.5f, 1.0f), -0.2, 0.3},  // darkens
        {QColor::fromHslF(0.3f, 0.4f, 0.2f, 0.5f), 0.3, 0.5},
        {QColor::fromHslF(-1.0f, 0.0f, 0.5f, 1.0f), -0.8, 0.0},  // grey to black
    };
    for (const auto &c : cases) {
        const QColor shifted = ColorExtension::shift(c.color, c.amount);
        EXPECT_NEAR(shifted.lightnessF(), c.lightness, 1e-3);
        EXPECT_NEAR(shifted.alphaF(), c.color.alphaF(), 1e-3);
        // Pure black and white carry no meaningful hue or saturation, so these are compared only
        // for results strictly between the two ends.
        if (c.lightness > 0.0 && c.lightness < 1.0) {
            EXPECT_NEAR(shifted.hslHueF(), c.color.hslHueF(), 1e-3);
            EXPECT_NEAR(shifted.hslSaturationF(), c.color.hslSaturationF(), 1e-3);
        }
    }
    const QColor white = ColorExtension::shift(QColor::fromHslF(0.6f, 0.5f, 0.7f, 0.4f), 0.5);
    // rgb() leaves the opacity out, so the 0.4 alpha does not disturb the comparison with opaque
    // white.
    EXPECT_EQ(white.rgb(), QColor(Qt::white).rgb());
}

TEST(AppErrorBoundary, ThrowingBuilderShowsTheFallbackWithTheError) {
    QString seen;
    AppErrorBoundary boundary(
        [](QWidget *parent) -> QWidget * {
            // Parented before the throw, so a partly built widget is already in place when the
            // builder fails.
            new QLabel(QStringLiteral("half built"), parent);
            throw std::runtime_error("broken part");
        },
        [&](QWidget *parent, const std::exception_ptr &error, QString) -> QWidget * {
            try {
                // An exception_ptr can only be read by rethrowing it, so the fallback does that to
                // get at the message.
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                seen = QString::fromUtf8(e.what());
            }
            return new QLabel(QStringLiteral("fallback"), parent);
        });
    EXPECT_TRUE(boundary.failed());
    EXPECT_EQ(seen, QStringLiteral("broken part"));
    const auto labels = boundary.findChildren<QLabel *>();
    // The search is recursive, so exactly one label means "half built" was removed and the
    // fallback alone remains. No event loop has run in between, so a deletion merely scheduled for
    // later would fail here.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("fallback"));

    AppErrorBoundary fine([](QWidget *parent) { return new QLabel(QStringLiteral("part"), parent); },
                          [](QWidget *, const std::exception_ptr &, QString) -> QWidget * { return nullptr; });
    EXPECT_FALSE(fine.failed());
    EXPECT_EQ(qobject_cast<QLabel *>(fine.content())->text(), QStringLiteral("part"));
}

// ---------------------------------------------------------------------------------------------
// List-state panels and animations

TEST(ListStateViews, EmptyViewWithoutMessageShowsTheNoDataText) {
    // The texts are one shared instance for the whole process, so the test sets the language first
    // and empties the texts at its end to keep its wording out of later tests.
    auto &texts = Localization::instance();
    texts.setLanguage(QStringLiteral("en"));
    texts.setTexts(QStringLiteral("en"), Json::object());
    // With no texts loaded the built-in English wording appears; a loaded text replaces it, and a
    // message given to the constructor wins over both. A new view is built each time, after the
    // texts have changed.
    EXPECT_EQ(EmptyView().messageLabel()->text(), QStringLiteral("No data available"));
    texts.setTexts(QStringLiteral("en"), Json::parse(R"({"common": {"no_data_available": "Nothing here yet"}})"));
    EXPECT_EQ(EmptyView().messageLabel()->text(), QStringLiteral("Nothing here yet"));
    EXPECT_EQ(EmptyView(QStringLiteral("No orders")).messageLabel()->text(), QStringLiteral("No orders"));
    texts.setTexts(QStringLiteral("en"), Json::object());
}

TEST(ListStateViews, ErrorViewOffersRetryOnlyWithAnAction) {
    int retries = 0;
    ErrorView withRetry(QStringLiteral("Could not load"), [&] { ++retries; });
    ASSERT_NE(withRetry.retryButton(), nullptr);
    EXPECT_EQ(withRetry.retryButton()->text(), QStringLiteral("Retry"));
    withRetry.retryButton()->click();
    EXPECT_EQ(retries, 1);
    // Without a callback no button is created at all, so callers must expect a null pointer here.
    EXPECT_EQ(ErrorView(QStringLiteral("Could not load")).retryButton(), nullptr);
}

TEST(LottieAssets, EachAnimationLoadsAndDrawsPixels) {
    for (const char *asset : {"assets/lottie/error.json", "assets/lottie/not_found.json", "assets/lottie/loading.json"}) {
        SCOPED_TRACE(asset);
        LottieView view(QString::fromLatin1(asset), QSize(80, 80), false, QColor(Qt::red));
        ASSERT_TRUE(view.isLoaded());
        ASSERT_GT(view.totalFrames(), 1);
        // Frames count from zero, so this is the last one.
        const QImage frame = view.renderFrame(view.totalFrames() - 1);
        int drawn = 0, untinted = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb px = frame.pixel(x, y);
                if (qAlpha(px) == 0) continue;
                ++drawn;
                // With a pure red tint, green and blue should be near zero in each drawn pixel; up
                // to 8 of 255 is let through for rounding. Fully transparent pixels were skipped
                // above, as they have no colour to judge.
                if (qGreen(px) > 8 || qBlue(px) > 8) ++untinted;
            }
        EXPECT_EQ(untinted, 0);
        EXPECT_GT(drawn, 100);
    }
}

TEST(LottieAssets, MissingAnimationsFallBackToMarks) {
    EXPECT_FALSE(LottieView(QStringLiteral("assets/lottie/absent.json"), QSize(80, 80), false).isLoaded());

    QTemporaryDir emptyAssets;
    ASSERT_TRUE(emptyAssets.isValid());
    // A null result means the variable was unset, which differs from set but empty; the restore
    // below relies on that. The panels are built while it points at the empty directory, and it is
    // put back before the checks, so a failure cannot leak it into other tests.
    const QByteArray previous = qgetenv("ORVANE_ASSETS_DIR");
    qputenv("ORVANE_ASSETS_DIR", emptyAssets.path().toUtf8());
    ErrorView error(QStringLiteral("x"));
    EmptyView empty;
    LoadingWidget loading;
    if (previous.isNull())
        qunsetenv("ORVANE_ASSETS_DIR");
    else
        qputenv("ORVANE_ASSETS_DIR", previous);
    for (QWidget *panel : {static_cast<QWidget *>(&error), static_cast<QWidget *>(&empty), static_cast<QWidget *>(&loading)}) {
        EXPECT_EQ(panel->findChild<LottieView *>(), nullptr);
        EXPECT_NE(panel->findChild<QWidget *>(QStringLiteral("fallbackMark")), nullptr);
    }
    EXPECT_EQ(empty.findChild<QWidget *>(QStringLiteral("fallbackMark"))->width(), 60);
    // Built after the variable is restored, this view has its animation again, so the earlier
    // failure to load was not remembered.
    EXPECT_NE(EmptyView().findChild<LottieView *>(), nullptr);
}

} // namespace
