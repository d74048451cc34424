/*
 * Checks the grids of the seller home on a bare window, with a scripted permission catalogue in
 * place of a server: which tiles the grants let through, what shows while permissions load or
 * fail, who gets the administration grid, and what taps do. A test scripts the catalogue, provides
 * the permission holder if it wants one, signs in, and only then builds the home, since the load
 * follows the sign-in and the grids look for the holder above them. Results are mostly read from a
 * grid's object name, which ends in its number of tiles: "main_2" holds two. The last test saves a
 * picture instead.
 */
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "feature/seller/presentation/home/feature_cards.h"
#include "feature/seller/presentation/home/feature_grid_view.h"
#include "feature/seller/presentation/home/feature_grids.h"
#include "feature/seller/presentation/home/seller_home_content.h"
#include "feature/store_analytics/presentation/store_revenue_cubit.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"
#include "support/zero_analytics_repository.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

using namespace seller;
using testing_support::await;

namespace {

// The first two fields are the joined pair and the pair follows in its parts: grant("order",
// "view") carries "order.view" twice, then "order" and "view".
permission::PermissionEntity grant(const QString &resource, const QString &action) {
    return {resource + u'.' + action, resource + u'.' + action, QStringLiteral("m"), resource, action, std::nullopt};
}

// Answers the catalogue the test sets, fails, or never answers (permissions stay loading).
class ScriptedCatalog : public permission::PermissionRepository {
public:
    enum class Mode { answer, fail, hang };
    // Read on every call, so a test can let one load fail and the next succeed.
    Mode mode = Mode::answer;
    // Copied into the catalogue at each call: a change here reaches the tiles only after another
    // load.
    QList<permission::PermissionEntity> grants;
    // Counts every request, including those that fail or hang.
    int calls = 0;

    QCoro::Task<permission::RolePermissionCatalogEntity> getRolePermissionCatalog() override {
        ++calls;
        if (mode == Mode::hang) {
            // Nothing else can reach this local object to rename it, so the signal never comes and
            // the coroutine stays suspended here.
            QObject never;
            co_await qCoro(&never, &QObject::objectNameChanged);
        }
        // Thrown inside the coroutine, so it surfaces where the caller awaits the task, as a
        // failed request would.
        if (mode == Mode::fail) throw ServerException(QStringLiteral("Permissions are unavailable"));
        permission::RolePermissionCatalogEntity catalog;
        catalog.roles.append({QStringLiteral("r1"), QStringLiteral("Clerk"), QStringLiteral("clerk"), std::nullopt, grants});
        co_return catalog;
    }
};

// Everything but `type` is fixed, so sessions of different user types differ in nothing else.
auth::AuthResponse session(auth::UserType type) {
    auth::AuthResponse r;
    r.accessToken = QStringLiteral("access");
    r.refreshToken = QStringLiteral("refresh");
    r.user = auth::User{QStringLiteral("u1"), QStringLiteral("n"), QStringLiteral("F"), QStringLiteral("L"),
                        std::nullopt, std::nullopt, QStringLiteral("s1"), type};
    return r;
}

// Widgets given to deleteLater() stay in the tree until this event is delivered, and
// processEvents() alone need not deliver it. Without the flush, findChildren() could still count
// replaced tiles or skeletons.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A window whose navigator shows the home screen; holders are provided above the navigator.
struct HomeFixture : ::testing::Test {
    // Lives outside the locator; the permission cubit and the home's hooks are handed this same
    // instance.
    std::shared_ptr<AuthService> auth = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ScriptedCatalog> catalog = std::make_shared<ScriptedCatalog>();
    std::shared_ptr<permission::PermissionCubit> permissions;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator *navigator = nullptr;
    QWidget *home = nullptr;
    QList<QWidget *> items;
    int posOpened = 0;

    void SetUp() override {
        sl.reset();
    }
    void TearDown() override {
        // The window takes the navigator and the home with it, so no widget is left listening when
        // the cubit closes.
        window.reset();
        if (permissions) permissions->close();
        sl.reset();
    }

    // Call it before signIn(), which starts the load, and before build(), whose grids otherwise
    // find no holder and show every tile.
    void providePermissions() {
        permissions = std::make_shared<permission::PermissionCubit>(catalog, auth);
        HolderScope::provide<permission::PermissionCubit>(window.get(), permissions);
    }

    void signIn(auth::UserType type = auth::UserType::storeOwner) {
        await(auth->setAuth(session(type)));
        // Either outcome ends the wait, loaded or failed. A hanging catalogue never leaves the
        // loading state, so waiting for it would only run into the timeout.
        if (permissions && catalog->mode != ScriptedCatalog::Mode::hang)
            ASSERT_TRUE(testing_support::waitUntil([&] {
                return !std::holds_alternative<permission::PermissionLoading>(permissions->state());
            }));
    }

    // Call it once per window, because a widget takes only one top-level layout. The home is a
    // plain widget pushed as a page, which gives taps a navigator to push onto and leaves depth at
    // 1.
    void build(int mainColumns = 2, int secondaryColumns = 4) {
        auto *layout = new QVBoxLayout(window.get());
        navigator = new Navigator(window.get());
        layout->addWidget(navigator);
        home = navigator->push(PageRoute{{QStringLiteral("/seller"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        auto *column = new QVBoxLayout(home);
        SellerHomeHooks hooks;
        // Stands in for the opening of the selling screen: the tap is counted and no page is
        // pushed.
        hooks.openPos = [this] { ++posOpened; };
        hooks.session = auth;
        items = buildSellerHomeItems(home, mainColumns, secondaryColumns, hooks);
        for (QWidget *item : items) column->addWidget(item);
        window->resize(600, 1600);
        window->show();
        flushDeletes();
    }

    // Both lookups start at `home`, so they need build() to have run.
    PermissionFilteredGrid *mainGrid() const { return home->findChild<MainFeatureGrid *>(); }
    PermissionFilteredGrid *secondaryGrid() const { return home->findChild<SecondaryFeatureGrid *>(); }
    // Flushes first so that a replaced grid is gone, then gives the object name, or an empty
    // string when no grid is on show, as during loading.
    static QString keyOf(PermissionFilteredGrid *grid) {
        flushDeletes();
        return grid->shownGrid() ? grid->shownGrid()->objectName() : QString();
    }
    // The labels come in the order the cards were added to the grid, which lets a test compare the
    // sequence as well as the set.
    template <class Card>
    static QStringList labelsOf(PermissionFilteredGrid *grid) {
        QStringList labels;
        if (!grid->shownGrid()) return labels;
        for (auto *card : grid->shownGrid()->findChildren<Card *>()) labels << card->label();
        return labels;
    }
};

// --- the permission filter as a table ---

struct FilterCase {
    // One row of the table: the granted pairs and the object names both grids must then have.
    // Logout counts as a tile, so "secondary_1" means that nothing but Logout is left.
    const char *name;
    QList<std::pair<const char *, const char *>> grants;
    const char *mainKey;
    const char *secondaryKey;
    QStringList mainLabels;  // checked when not empty
};

class PermissionFilter : public HomeFixture, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PermissionFilter, ShowsExactlyTheTilesWhosePairIsGranted) {
    const FilterCase &c = GetParam();
    providePermissions();
    // The grants must be in place before signIn(), whose load copies them.
    for (const auto &[resource, action] : c.grants)
        catalog->grants.append(grant(QString::fromLatin1(resource), QString::fromLatin1(action)));
    signIn();
    build();
    EXPECT_EQ(keyOf(mainGrid()), QString::fromLatin1(c.mainKey));
    EXPECT_EQ(keyOf(secondaryGrid()), QString::fromLatin1(c.secondaryKey));
    if (!c.mainLabels.isEmpty()) EXPECT_EQ(labelsOf<MainFeatureCard>(mainGrid()), c.mainLabels);
    // Logout never needs a permission and always comes last.
    const QStringList secondary = labelsOf<SecondaryFeatureCard>(secondaryGrid());
    ASSERT_FALSE(secondary.isEmpty());
    EXPECT_EQ(secondary.last(), i18n(QStringLiteral("common.logout")));
    // With a permission holder the main tiles are flat, at 2.2 times as wide as high; without one
    // the ratio is 1.12, as a later test checks.
    EXPECT_DOUBLE_EQ(qobject_cast<FeatureGridView *>(mainGrid()->shownGrid())->aspectRatio(), 2.2);
}

// Labels follow the grid's order, not that of the grants: "SomeOfEach" grants sale before product,
// yet product comes first. Its other two pairs, coin and user, add two secondary tiles to Logout,
// hence "secondary_3". In "Everything" six pairs feed the main grid and eleven the secondary one,
// which Logout brings to twelve. The i18n() calls here run while the cases are being built, before
// any SetUp.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionFilter,
    ::testing::Values(
        FilterCase{"NoneOfThePairs", {{"analytics", "view"}, {"product", "edit"}}, "main_0", "secondary_1", {}},
        FilterCase{"ManageWithoutView", {{"settings", "manage"}}, "main_1", "secondary_1",
                   {i18n(QStringLiteral("seller.features.shop_settings"))}},
        FilterCase{"ViewIsNotManage", {{"settings", "view"}, {"user", "view"}}, "main_0", "secondary_1", {}},
        FilterCase{"SomeOfEach",
                   {{"sale", "view"}, {"product", "view"}, {"coin", "view"}, {"user", "manage"}},
                   "main_2",
                   "secondary_3",
                   {i18n(QStringLiteral("seller.features.product")), i18n(QStringLiteral("seller.features.pos"))}},
        FilterCase{"Everything",
                   {{"product", "view"}, {"sale", "view"}, {"order", "view"}, {"report", "view"}, {"inventory", "view"},
                    {"settings", "manage"}, {"promotion", "view"}, {"warehouse", "view"}, {"terminal", "view"},
                    {"review", "view"}, {"category", "view"}, {"brand", "view"}, {"unit", "view"}, {"role", "view"},
                    {"user", "manage"}, {"coin", "view"}, {"wallet", "view"}},
                   "main_6",
                   "secondary_12",
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A missing holder is not the same as an empty catalogue: it leaves the tiles unfiltered, whereas
// a catalogue without matching pairs gives "main_0".
TEST_F(HomeFixture, WithoutPermissionHolderEveryTileShowsAndMainTilesAreTaller) {
    build();
    EXPECT_EQ(keyOf(mainGrid()), QStringLiteral("main_6"));
    EXPECT_EQ(keyOf(secondaryGrid()), QStringLiteral("secondary_12"));
    EXPECT_DOUBLE_EQ(qobject_cast<FeatureGridView *>(mainGrid()->shownGrid())->aspectRatio(), 1.12);
    // With 2 columns the six main tiles make three rows.
    const auto tiles = mainGrid()->shownGrid()->findChildren<MainFeatureCard *>();
    // The count is asserted before the tiles are indexed. The row breaks then fall between tiles 1
    // and 2 and between 3 and 4.
    ASSERT_EQ(tiles.size(), 6);
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
    EXPECT_LT(tiles[1]->y(), tiles[2]->y());
    EXPECT_LT(tiles[3]->y(), tiles[4]->y());
    EXPECT_EQ(tiles[4]->y(), tiles[5]->y());
}

TEST_F(HomeFixture, LoadingPermissionsShowSixAndEightSkeletons) {
    providePermissions();
    // Set before signIn(), because the load it starts reads the mode at once and then stays
    // pending for the rest of the test.
    catalog->mode = ScriptedCatalog::Mode::hang;
    signIn();
    build();
    // Makes sure the load really is pending, so that the counts below describe the loading state.
    ASSERT_TRUE(std::holds_alternative<permission::PermissionLoading>(permissions->state()));
    flushDeletes();
    // No grid is on show yet. The placeholders have fixed numbers that need not match the final
    // tiles: eight stand in the secondary grid, which can hold twelve.
    EXPECT_EQ(mainGrid()->shownGrid(), nullptr);
    EXPECT_EQ(mainGrid()->findChildren<MainFeatureCardSkeleton *>().size(), 6);
    EXPECT_EQ(secondaryGrid()->findChildren<SecondaryFeatureCardSkeleton *>().size(), 8);
    EXPECT_TRUE(mainGrid()->findChildren<MainFeatureCard *>().isEmpty());
}

TEST_F(HomeFixture, FailedPermissionsShowBannerAndRetryLoadsAgain) {
    providePermissions();
    catalog->mode = ScriptedCatalog::Mode::fail;
    signIn();
    build();
    ASSERT_TRUE(std::holds_alternative<permission::PermissionFailure>(permissions->state()));
    // A failure filters like an empty catalogue, so no main tile is shown, but Logout remains
    // within reach.
    EXPECT_EQ(keyOf(mainGrid()), QStringLiteral("main_0"));
    EXPECT_EQ(keyOf(secondaryGrid()), QStringLiteral("secondary_1"));
    auto *text = mainGrid()->findChild<QLabel *>(QStringLiteral("permissionErrorText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), std::get<permission::PermissionFailure>(permissions->state()).message);
    EXPECT_FALSE(text->text().isEmpty());

    // Taken as a baseline, since signing in has already caused a request. The new mode and grants
    // are set before the click, so the retry finds them.
    const int before = catalog->calls;
    catalog->mode = ScriptedCatalog::Mode::answer;
    catalog->grants = {grant(QStringLiteral("order"), QStringLiteral("view"))};
    auto *retry = mainGrid()->findChild<QPushButton *>(QStringLiteral("permissionRetry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    // The poll goes through keyOf(), which flushes deletions each time; the banner looked up below
    // is therefore really gone and not just waiting to be deleted.
    ASSERT_TRUE(testing_support::waitUntil([&] { return keyOf(mainGrid()) == QStringLiteral("main_1"); }));
    EXPECT_EQ(catalog->calls, before + 1);
    EXPECT_EQ(mainGrid()->findChild<QWidget *>(QStringLiteral("permissionErrorBanner")), nullptr);
}

TEST_F(HomeFixture, ReloadedPermissionsReplaceTheTiles) {
    providePermissions();
    catalog->grants = {grant(QStringLiteral("product"), QStringLiteral("view"))};
    signIn();
    build();
    ASSERT_EQ(keyOf(mainGrid()), QStringLiteral("main_1"));
    // The grids keep showing one tile after this line; only the explicit load() below brings the
    // second grant to them.
    catalog->grants.append(grant(QStringLiteral("order"), QStringLiteral("view")));
    await(permissions->load());
    EXPECT_EQ(keyOf(mainGrid()), QStringLiteral("main_2"));
}

// --- administration section ---

TEST_F(HomeFixture, OnlyAdministratorsGetThePlatformGrid) {
    for (const auto type : {auth::UserType::admin, auth::UserType::storeOwner, auth::UserType::posUser}) {
        // Each user type gets a new window, because build() installs a layout on it. The old
        // navigator and home die with the old window, and build() sets both pointers anew.
        window = std::make_unique<QWidget>();
        signIn(type);
        build(3, 6);
        auto *admin = home->findChild<AdminFeatureGrid *>();
        if (type != auth::UserType::admin) {
            EXPECT_EQ(admin, nullptr);
            EXPECT_EQ(home->findChild<AdminSectionLabel *>(), nullptr);
            continue;
        }
        // No permission holder is provided in this test, so the user type alone decides about this
        // section.
        ASSERT_NE(admin, nullptr);
        EXPECT_EQ(admin->columns(), 6);
        auto *grid = admin->findChild<FeatureGridView *>(QStringLiteral("admin_12"));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->columns(), 6);
        const auto tiles = grid->findChildren<SecondaryFeatureCard *>();
        // Twelve tiles in six columns fill two rows. A few positions are spot-checked, three
        // against fixed English labels and the last through i18n().
        ASSERT_EQ(tiles.size(), 12);
        EXPECT_EQ(tiles[1]->label(), QStringLiteral("App Config"));
        EXPECT_EQ(tiles[5]->label(), QStringLiteral("Stores"));
        EXPECT_EQ(tiles[10]->label(), QStringLiteral("Platform Notifications"));
        EXPECT_EQ(tiles[11]->label(), i18n(QStringLiteral("wallet.admin.nav")));
    }
}

TEST_F(HomeFixture, NoSignedInUserMeansNoAdministrationSection) {
    build();
    EXPECT_EQ(home->findChild<AdminFeatureGrid *>(), nullptr);
}

// --- taps ---

TEST_F(HomeFixture, TilesPushTheirPagesAndPosGoesThroughTheGate) {
    // Built without a permission holder, so all six main tiles are there and the fixed indexes
    // below hold.
    build();
    const auto tiles = mainGrid()->shownGrid()->findChildren<MainFeatureCard *>();
    ASSERT_EQ(tiles.size(), 6);
    tiles[1]->tap();
    // The selling tile only calls the hook; the depth of 1 shows that it pushed nothing itself.
    EXPECT_EQ(posOpened, 1);
    EXPECT_EQ(navigator->depth(), 1);
    tiles[0]->tap();
    ASSERT_EQ(navigator->depth(), 2);
    // Comparing the class name spares this test the headers of the pages it opens.
    EXPECT_STREQ(navigator->currentPage()->metaObject()->className(), "product::ProductListPage");
    // Back to the home before the next tap. The home stayed beneath the pushed page, so the tile
    // pointers are still valid.
    navigator->pop();
    tiles[4]->tap();
    EXPECT_STREQ(navigator->currentPage()->metaObject()->className(), "inventory::InventoryDashboardPage");
}

TEST_F(HomeFixture, CancellingOrDismissingLogoutKeepsTheUser) {
    signIn();
    build();
    const auto tiles = secondaryGrid()->shownGrid()->findChildren<SecondaryFeatureCard *>();
    ASSERT_EQ(tiles.size(), 12);
    // The first round presses the cancel button, the second closes the sheet with an empty result.
    // Both start from the last secondary tile, which is Logout.
    for (const bool dismiss : {false, true}) {
        tiles.last()->tap();
        auto *sheet = window->findChild<ModalSheet *>();
        ASSERT_NE(sheet, nullptr);
        if (dismiss) {
            sheet->closeWith(QVariant());
        } else {
            auto *cancel = sheet->findChild<QPushButton *>(QStringLiteral("logout_cancel"));
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
        // The sheet goes away only after events and deferred deletes have run. Waiting for that
        // keeps the second round from finding the first round's sheet.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            flushDeletes();
            return window->findChild<ModalSheet *>() == nullptr;
        }));
        EXPECT_TRUE(auth->currentUser().has_value());
        EXPECT_EQ(navigator->depth(), 1);
        EXPECT_EQ(navigator->currentPage(), home);
    }
}

// --- screenshot ---

TEST_F(HomeFixture, HomeListScreenshot) {
    auto zero = std::make_shared<testing_support::ZeroAnalyticsRepository>();
    auto summary = std::make_shared<store_analytics::StoreSummaryCubit>(zero);
    auto revenue = std::make_shared<store_analytics::StoreRevenueCubit>(zero);
    // Both holders are loaded before the home is built, so the picture shows figures and not a
    // loading state.
    testing_support::await(summary->load());
    testing_support::await(revenue->load());
    HolderScope::provide<store_analytics::StoreSummaryCubit>(window.get(), summary);
    HolderScope::provide<store_analytics::StoreRevenueCubit>(window.get(), revenue);
    // An administrator, so the picture includes the administration section. With no permission
    // holder provided, there is nothing to wait for and no tile is filtered out.
    signIn(auth::UserType::admin);

    // Lays the page out by hand instead of calling build(), since it needs a scroll area, its own
    // margins and grids of four and six columns.
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    navigator = new Navigator(window.get());
    layout->addWidget(navigator);
    home = navigator->push(PageRoute{{QStringLiteral("/seller"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
    home->setStyleSheet(QStringLiteral("background: #F7F8FA;"));
    auto *homeLayout = new QVBoxLayout(home);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(home);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(0);
    SellerHomeHooks hooks;
    hooks.session = auth;
    // The items are created under `home`, and adding them to this layout moves them into
    // `content`. The openPos hook stays unset because nothing is tapped here.
    for (QWidget *item : buildSellerHomeItems(home, 4, 6, hooks)) column->addWidget(item);
    column->addStretch();
    scroll->setWidget(content);
    homeLayout->addWidget(scroll);
    window->resize(800, 1000);
    window->show();
    QCoreApplication::processEvents();

    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    const QImage shot = window->grab().toImage();
    // The grabbed image is measured in device pixels: at a ratio of 2 the 800 by 1000 window gives
    // 1600 by 2000.
    EXPECT_EQ(shot.size(), QSize(800, 1000) * window->devicePixelRatioF());
    // The picture is written out for people to look at and is not compared with a reference, so
    // only its size and the saving can fail here.
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/seller_home_800x1000.png")));
    // TearDown closes only the permission cubit, so these two are closed here.
    summary->close();
    revenue->close();
}

} // namespace
