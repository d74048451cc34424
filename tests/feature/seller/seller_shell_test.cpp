#include "core/services/locale_service.h"
#include "core/services/notification_pages.h"
#include "core/services/notification_service.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "feature/inventory/presentation/inventory_dashboard_page.h"
#include "feature/notification/presentation/notification_page.h"
#include "feature/notification/presentation/widgets/notification_tile.h"
#include "feature/pos/pos_shell_pages.h"
#include "feature/pos/shift_float_typing.h"
#include "feature/seller/presentation/seller_layout.h"
#include "feature/seller/presentation/seller_nav_rail.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_pos_gate.h"
#include "feature/seller/presentation/seller_sections.h"
#include "feature/seller/presentation/home/feature_cards.h"
#include "feature/seller/presentation/home/feature_grids.h"
#include "shared/language_picker.h"
#include "seller_fixture.h"

#include "backend.h"
#include "marketplace_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace seller;
using seller_testing::SellerShellFixture;
using testing_support::waitUntil;

namespace {

const QSize kDesktop(1440, 900);
const QSize kTablet(800, 1000);

// --- The section table ---

TEST(SellerSections, RoutesAndPagesFollowTheTable) {
    EXPECT_EQ(routeForIndex(0), std::nullopt);
    EXPECT_EQ(routeForIndex(31), std::nullopt);
    EXPECT_EQ(routeForIndex(-1), std::nullopt);
    EXPECT_EQ(routeForIndex(1), QStringLiteral("/pos"));
    EXPECT_EQ(routeForIndex(30), QStringLiteral("/withdrawals"));

    // Every index 0..30 is on the rail once, and every route builds its own page.
    QSet<int> seen;
    QWidget parent;
    for (const SellerSection &section : sellerSections()) {
        EXPECT_FALSE(seen.contains(section.index));
        seen.insert(section.index);
        if (section.route.isEmpty()) continue;
        QWidget *page = buildSectionPage(section.route, &parent);
        EXPECT_NE(page->objectName(), QStringLiteral("StoreOverviewPage")) << section.route.toStdString();
    }
    EXPECT_EQ(seen.size(), 31);
    for (const char *name : {"/", "", "/nowhere"})
        EXPECT_EQ(buildSectionPage(QString::fromLatin1(name), &parent)->objectName(), QStringLiteral("StoreOverviewPage"));

    auto *stock = qobject_cast<inventory::InventoryDashboardPage *>(buildSectionPage(QStringLiteral("/stock"), &parent));
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->initialTab(), 0);
    EXPECT_EQ(stock->warehouseId(), std::nullopt);
    EXPECT_EQ(buildSectionPage(QStringLiteral("/pos"), &parent)->objectName(), QStringLiteral("PosScreen"));
}

// A page built without its service says which one is missing, and showing, resizing and
// removing it reaches nothing of that service.
TEST(SellerSections, PagesBuiltWithoutTheirServiceSaySo) {
    sl.reset();
    for (const char *route : {"/orders", "/product-reviews", "/units", "/roles", "/users", "/notifications", "/stock"}) {
        QWidget window;
        window.resize(1200, 800);
        auto *column = new QVBoxLayout(&window);
        QWidget *page = buildSectionPage(QString::fromLatin1(route), &window);
        column->addWidget(page);
        window.show();
        window.resize(500, 900);
        QCoreApplication::processEvents();
        const auto *note = page->findChild<QLabel *>(QStringLiteral("missingService"));
        ASSERT_NE(note, nullptr) << route;
        EXPECT_TRUE(note->isVisible()) << route;
        EXPECT_TRUE(note->text().endsWith(QStringLiteral(" are not available"))) << note->text().toStdString();
    }
}

TEST(SellerNavigation, IgnoresTheIndexItHoldsOnceOneWasEmitted) {
    SellerNavigationCubit cubit;
    QObject context;
    int changes = 0;
    cubit.listen(&context, [&](const int &, const int &) { ++changes; });
    EXPECT_EQ(cubit.state(), 0);
    cubit.emit(0);  // the first emission is delivered even when equal
    cubit.emit(0);
    cubit.emit(4);
    cubit.emit(4);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(cubit.state(), 4);
}

// --- Layouts by window size ---

struct LayoutCase {
    QSize size;
    SellerLayoutKind kind;
    int mainColumns, secondaryColumns, padding;
};

class SellerLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SellerLayoutTable, PicksTheLayoutByWidthAndShape) {
    const LayoutCase &c = GetParam();
    const SellerLayout layout = sellerLayoutFor(c.size);
    EXPECT_EQ(layout.kind, c.kind);
    EXPECT_EQ(layout.mainColumns, c.mainColumns);
    EXPECT_EQ(layout.secondaryColumns, c.secondaryColumns);
    EXPECT_EQ(layout.contentPadding, c.padding);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, SellerLayoutTable,
    ::testing::Values(LayoutCase{{950, 700}, SellerLayoutKind::desktop, 0, 0, 0},
                      LayoutCase{{949, 700}, SellerLayoutKind::tabletLandscape, 4, 6, 24},
                      LayoutCase{{949, 1000}, SellerLayoutKind::tabletPortrait, 3, 4, 24},
                      LayoutCase{{700, 700}, SellerLayoutKind::tabletPortrait, 3, 4, 24},  // square is portrait
                      LayoutCase{{600, 400}, SellerLayoutKind::tabletLandscape, 4, 6, 24},
                      LayoutCase{{599, 400}, SellerLayoutKind::mobile, 2, 4, 16},
                      LayoutCase{{299, 600}, SellerLayoutKind::mobile, 2, 4, 16}));

// --- The shell in a window ---

using SellerShellTest = SellerShellFixture;

QList<int> shownItems(const DesktopNavRail &rail) {
    QList<int> shown;
    for (const SellerSection &section : sellerSections())
        if (rail.showsItem(section.index)) shown.append(section.index);
    return shown;
}

TEST_F(SellerShellTest, TheRailFollowsPermissionsAndUserType) {
    signInCashier();
    ASSERT_NE(openShell(kDesktop), nullptr);
    DesktopNavRail *rail = page->content()->rail();
    ASSERT_NE(rail, nullptr);
    // The cashier holds sale/create, sale/view and product/view: no overview item, no platform group.
    EXPECT_FALSE(rail->showsPlatformGroup());
    EXPECT_EQ(shownItems(*rail), (QList<int>{1, 2}));
    EXPECT_FALSE(rail->item(0)->isVisible());
    EXPECT_EQ(rail->item(12), nullptr);
    // The header still goes back to the overview.
    page->navigation()->emit(2);
    QTest::mouseClick(rail->header(), Qt::LeftButton);
    EXPECT_EQ(page->navigation()->state(), 0);
}

// Each heading the rail shows stands over an item it shows, and only those.
void expectHeadingsOverShownItems(const DesktopNavRail *rail, bool someHeadingHidden) {
    const auto headings = rail->findChildren<QLabel *>(QStringLiteral("seller_rail_section"));
    const auto expectedShown = [&] {
        QSet<int> groups;
        for (const SellerSection &section : sellerSections())
            if (railGroupTitle(section.group) && rail->showsItem(section.index)) groups.insert(int(section.group));
        return qsizetype(groups.size());
    };
    const auto shownHeadings = [&] {
        return qsizetype(std::count_if(headings.begin(), headings.end(), [&](const QLabel *label) { return label->isVisibleTo(rail); }));
    };
    EXPECT_TRUE(waitUntil([&] { return shownHeadings() == expectedShown(); }))
        << shownHeadings() << " headings for " << expectedShown() << " groups";
    EXPECT_EQ(shownHeadings() < headings.size(), someHeadingHidden);
}

TEST_F(SellerShellTest, ARailHeadingWithNothingUnderItIsNotShown) {
    signInCashier();  // no "More tools" item
    ASSERT_NE(openShell(kDesktop), nullptr);
    ASSERT_NE(page->content()->rail(), nullptr);
    expectHeadingsOverShownItems(page->content()->rail(), true);
}

TEST_F(SellerShellTest, TheAccountantsRailHasNoEmptyStoreManagementHeading) {
    signIn(testing_support::demo::accountant(), testing_support::demo::storeBattambangId());
    ASSERT_NE(openShell(kDesktop), nullptr);
    ASSERT_NE(page->content()->rail(), nullptr);
    expectHeadingsOverShownItems(page->content()->rail(), true);
}

TEST_F(SellerShellTest, TheOwnersRailShowsEveryHeading) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    ASSERT_NE(page->content()->rail(), nullptr);
    expectHeadingsOverShownItems(page->content()->rail(), false);
}

TEST_F(SellerShellTest, TheRailHeaderTakesANewLanguageOnTheOpenShell) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    DesktopNavRail *rail = page->content()->rail();
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->header()->subtitle(), QStringLiteral("Management"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(rail->header()->subtitle(), i18n(QStringLiteral("seller.sections.rail_subtitle")));
    EXPECT_NE(rail->header()->subtitle(), QStringLiteral("Management"));
}

TEST_F(SellerShellTest, AnAdminSeesThePlatformGroupWhateverThePermissions) {
    signInAdmin();
    ASSERT_NE(openShell(kDesktop), nullptr);
    DesktopNavRail *rail = page->content()->rail();
    ASSERT_NE(rail, nullptr);
    EXPECT_TRUE(rail->showsPlatformGroup());
    const QList<int> shown = shownItems(*rail);
    for (int platform : {12, 13, 14, 15, 16, 17, 23, 25, 27, 26, 28, 30}) EXPECT_TRUE(shown.contains(platform)) << platform;
    // The first groups still follow the permissions: no sale/create, no product/view.
    EXPECT_FALSE(shown.contains(1));
    EXPECT_FALSE(shown.contains(2));
    EXPECT_TRUE(shown.contains(0));
    EXPECT_TRUE(shown.contains(22));
    // "Platform Admin" is a fixed title, shown upper-cased.
    bool titleFound = false;
    for (const QLabel *label : rail->findChildren<QLabel *>(QStringLiteral("seller_rail_section")))
        titleFound |= label->text() == QStringLiteral("PLATFORM ADMIN");
    EXPECT_TRUE(titleFound);
}

TEST_F(SellerShellTest, SectionsOpenInTheContentAreaOneAtATime) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    Navigator *content = page->content()->contentNavigator();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->depth(), 1);
    EXPECT_EQ(content->currentPage()->objectName(), QStringLiteral("StoreOverviewPage"));

    QTest::mouseClick(page->content()->rail()->item(2), Qt::LeftButton);
    EXPECT_EQ(page->navigation()->state(), 2);
    EXPECT_EQ(content->depth(), 2);
    EXPECT_EQ(content->currentPage()->objectName(), QStringLiteral("ProductListPage"));
    EXPECT_TRUE(page->content()->rail()->item(2)->isSelected());

    // Clicking the highlighted section again shows its first page: what it pushed itself goes.
    QWidget *first = content->currentPage();
    content->push(PageRoute{RouteSettings{QStringLiteral("/products/detail"), {}},
                            [](QWidget *parent) { return new QWidget(parent); }});
    QTest::mouseClick(page->content()->rail()->item(2), Qt::LeftButton);
    EXPECT_EQ(content->depth(), 2);
    EXPECT_EQ(content->currentPage(), first);
    EXPECT_EQ(page->navigation()->state(), 2);

    // Another section replaces it: the overview and one section.
    QTest::mouseClick(page->content()->rail()->item(5), Qt::LeftButton);
    EXPECT_EQ(content->depth(), 2);
    EXPECT_EQ(content->currentSettings().name, QStringLiteral("/stock"));

    // 0 pops back to the overview.
    QTest::mouseClick(page->content()->rail()->item(0), Qt::LeftButton);
    EXPECT_EQ(content->depth(), 1);
    EXPECT_EQ(page->navigation()->state(), 0);
}

// The section's page on show stays on show: above the shell's home when narrow, in the content
// area again when wide.
TEST_F(SellerShellTest, LayoutChangesKeepTheSectionAndThePageShown) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    page->navigation()->emit(3);
    EXPECT_EQ(page->content()->contentNavigator()->depth(), 2);
    QPointer<QWidget> section = page->content()->contentNavigator()->currentPage();

    resizeWindow({949, 800});
    EXPECT_EQ(page->content()->currentLayout().kind, SellerLayoutKind::tabletLandscape);
    EXPECT_EQ(page->content()->contentNavigator(), nullptr);
    EXPECT_EQ(page->content()->rail(), nullptr);
    ASSERT_NE(page->content()->appBar(), nullptr);
    EXPECT_NE(page->content()->homeColumn(), nullptr);
    EXPECT_EQ(navigator->currentPage(), section.data());
    EXPECT_EQ(navigator->depth(), 2);

    resizeWindow(kDesktop);
    ASSERT_NE(page->content()->contentNavigator(), nullptr);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(page->content()->contentNavigator()->depth(), 2);
    EXPECT_EQ(page->content()->contentNavigator()->currentPage(), section.data());
    EXPECT_TRUE(page->content()->rail()->item(3)->isSelected());
}

// The back chevron of the bar of the page on show, when it has one.
QToolButton *backOf(QWidget *page) {
    auto *bar = page ? page->findChild<CustomAppBar *>() : nullptr;
    return bar ? bar->backButton() : nullptr;
}

QStringList routeNames(const Navigator &navigator) {
    QStringList out;
    for (const RouteSettings &settings : navigator.history()) out << settings.name;
    return out;
}

TEST_F(SellerShellTest, ASectionInTheContentAreaIsLeftByItsBackButtonOrTheBackKeys) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    Navigator *content = page->content()->contentNavigator();
    DesktopNavRail *rail = page->content()->rail();
    ASSERT_NE(backOf(content->currentPage()), nullptr);
    EXPECT_FALSE(backOf(content->currentPage())->isVisible()) << "the overview is the first page";

    QTest::mouseClick(rail->item(2), Qt::LeftButton);
    ASSERT_EQ(content->depth(), 2);
    ASSERT_TRUE(backOf(content->currentPage())->isVisible());
    QTest::mouseClick(backOf(content->currentPage()), Qt::LeftButton);
    EXPECT_EQ(content->depth(), 1);
    EXPECT_EQ(page->navigation()->state(), 0) << "the rail follows the content area back";
    EXPECT_TRUE(rail->item(0)->isSelected());

    QTest::mouseClick(rail->item(3), Qt::LeftButton);
    ASSERT_EQ(content->depth(), 2);
    // Escape from wherever the focus is, the rail included.
    QTest::keyClick(rail->item(3), Qt::Key_Escape);
    EXPECT_EQ(content->depth(), 1);
    EXPECT_EQ(page->navigation()->state(), 0);
    QTest::keyClick(rail->item(3), Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 1) << "the shell itself stays";
    EXPECT_EQ(navigator->currentPage(), page);
}

// What a click on a desktop notification runs.
struct NotificationTaps : NotificationService {
    NotificationTaps() : NotificationService(nullptr, nullptr, sl.get<NotificationPages>()) {}
    void tap(const Json &event) { handleNotificationTap(event); }
};

TEST_F(SellerShellTest, OpeningASectionFromTheInboxOrANotificationMovesTheSelection) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    Navigator *content = page->content()->contentNavigator();
    DesktopNavRail *rail = page->content()->rail();
    QTest::mouseClick(rail->item(22), Qt::LeftButton);
    auto *inbox = qobject_cast<notification::NotificationPage *>(content->currentPage());
    ASSERT_NE(inbox, nullptr);
    notification::NotificationTile *orderTile = nullptr;
    // The inbox loads beside the rest of the shell; a loaded machine takes a while.
    ASSERT_TRUE(waitUntil([&] {
        for (auto *tile : inbox->view()->tiles())
            if (tile->item().screen() == QStringLiteral("order_detail")) orderTile = tile;
        return orderTile != nullptr;
    }, std::chrono::seconds(30)));
    QTest::mouseClick(orderTile, Qt::LeftButton, {}, QPoint(100, orderTile->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(content->currentPage()->objectName(), QStringLiteral("OrderListPage"));
    EXPECT_EQ(page->navigation()->state(), 3);
    EXPECT_TRUE(rail->item(3)->isSelected());
    EXPECT_FALSE(rail->item(22)->isSelected());

    // Clicking the highlighted section shows that section's own first page.
    QTest::mouseClick(rail->item(3), Qt::LeftButton);
    EXPECT_EQ(routeNames(*content), QStringList({"/", "/orders"}));
    EXPECT_EQ(page->navigation()->state(), 3);

    // A desktop notification opens its page over the shell; the shell moves to that section below it.
    navigatorKey.attach(navigator);
    NotificationTaps().tap(Json{{"screen", "stock_in"}, {"product_id", "p1"}});
    QCoreApplication::processEvents();
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(page->navigation()->state(), 5);
    EXPECT_EQ(routeNames(*content), QStringList({"/", "/stock"}));
    EXPECT_TRUE(navigator->pop());
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_TRUE(rail->item(5)->isSelected());
}

// At tablet and phone widths sections are full pages over the shell: each can be left again.
class SellerShellFullPages : public SellerShellFixture, public ::testing::WithParamInterface<QSize> {};

TEST_P(SellerShellFullPages, ASectionOpenedFromTheHomeCanBeLeft) {
    signInOwner();
    ASSERT_NE(openShell(GetParam()), nullptr);
    MainFeatureCard *products = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto *grid = page->findChild<MainFeatureGrid *>();
        if (!grid || !grid->shownGrid()) return false;
        const auto cards = grid->shownGrid()->findChildren<MainFeatureCard *>();
        products = cards.isEmpty() ? nullptr : cards.first();
        return products != nullptr;
    }));

    const auto open = [&] {
        products->tap();
        QCoreApplication::processEvents();
        return navigator->depth() == 2 ? navigator->currentPage() : nullptr;
    };
    QWidget *section = open();
    ASSERT_NE(section, nullptr);
    ASSERT_NE(backOf(section), nullptr);
    EXPECT_TRUE(backOf(section)->isVisible());
    QTest::mouseClick(backOf(section), Qt::LeftButton);
    EXPECT_EQ(navigator->depth(), 1);

    section = open();
    ASSERT_NE(section, nullptr);
    QTest::keyClick(section, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigator->depth(), 1);

    section = open();
    ASSERT_NE(section, nullptr);
    QTest::mouseClick(section, Qt::BackButton);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->currentPage(), page);
}

INSTANTIATE_TEST_SUITE_P(Widths, SellerShellFullPages, ::testing::Values(kTablet, QSize(500, 900)),
                         [](const auto &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// Sends a key to the shell's content the way a user at the keyboard would.
void press(SellerPage *page, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget *target = QApplication::focusWidget();
    if (!target || !page->isAncestorOf(target)) target = page->content()->contentNavigator();
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

TEST_F(SellerShellTest, ShortcutsNeedExactModifiersAndAShownItem) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(waitUntil([&] { return page->isAncestorOf(QApplication::focusWidget()); }));
    auto &navigation = *page->navigation();

    press(page, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(navigation.state(), 2);
    press(page, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(navigation.state(), 3);
    press(page, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(navigation.state(), 8);
    // Other modifiers do nothing.
    press(page, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    press(page, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    press(page, Qt::Key_O, Qt::NoModifier);
    EXPECT_EQ(navigation.state(), 8);
}

TEST_F(SellerShellTest, AShortcutOfAHiddenItemDoesNothing) {
    signInCashier();
    ASSERT_NE(openShell(kDesktop), nullptr);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(waitUntil([&] { return page->isAncestorOf(QApplication::focusWidget()); }));
    // Without the overview's right the cashier lands on the first page the role opens: products.
    ASSERT_TRUE(waitUntil([&] { return page->navigation()->state() == section_index::products; }));
    press(page, Qt::Key_O, Qt::ControlModifier);  // no order/view
    press(page, Qt::Key_S, Qt::ControlModifier);  // no store/update
    EXPECT_EQ(page->navigation()->state(), section_index::products);
    EXPECT_EQ(page->content()->contentNavigator()->depth(), 2);
}

// --- The POS gate ---

pos::PosShiftEntity shiftOf(const QString &cashierId) {
    pos::PosShiftEntity shift;
    shift.id = QStringLiteral("shift-1");
    shift.terminalId = QStringLiteral("terminal-1");
    shift.cashierId = cashierId;
    shift.openedAt = QDateTime::currentDateTimeUtc();
    return shift;
}

ModalSheet *openSheet(QWidget &host) {
    for (ModalSheet *sheet : host.findChildren<ModalSheet *>())
        if (!sheet->isClosing()) return sheet;
    return nullptr;
}

TEST_F(SellerShellTest, WithoutAUserThePosGateDoesNothing) {
    ASSERT_NE(openShell(kDesktop), nullptr);
    testing_support::await(handlePosNavigation(QPointer<QWidget>(page->content())));
    EXPECT_EQ(page->navigation()->state(), 0);
    EXPECT_EQ(openSheet(host), nullptr);
}

TEST_F(SellerShellTest, AShiftOfAnotherCashierGetsTheSheetAndDoesNotOpenThePos) {
    signInCashier();
    session().setPosShift(shiftOf(QStringLiteral("someone-else")));
    ASSERT_NE(openShell(kDesktop), nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->navigation()->state() == section_index::products; }));  // where the role lands
    bool done = false;
    // A named closure: its captures outlive the suspension.
    auto gateBody = [&]() -> QCoro::Task<> {
        co_await handlePosNavigation(QPointer<QWidget>(page->content()->rail()));
        done = true;
    };
    auto gate = gateBody();
    ASSERT_TRUE(waitUntil([&] { return openSheet(host) != nullptr; }));
    ModalSheet *sheet = openSheet(host);
    EXPECT_EQ(sheet->content()->objectName(), QString::fromLatin1(pos::ShiftSetupSheet::kContentName));
    // The other cashier's open shift is still stored, but it is not this cashier's.
    sheet->closeWith();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(page->navigation()->state(), section_index::products);
    EXPECT_EQ(page->content()->contentNavigator()->depth(), 2);
}

TEST_F(SellerShellTest, AnOwnOpenShiftOpensThePosSectionOnTheDesktop) {
    signInCashier();
    session().setPosShift(shiftOf(testing_support::demo::seller().userId));
    ASSERT_NE(openShell(kDesktop), nullptr);
    QTest::mouseClick(page->content()->rail()->item(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->navigation()->state() == 1; }));
    EXPECT_EQ(openSheet(host), nullptr);
    EXPECT_EQ(page->content()->contentNavigator()->currentPage()->objectName(), QStringLiteral("PosScreen"));
    EXPECT_EQ(navigator->depth(), 1);
}

// The POS shortcut is one more way in through the gate: the same shift sheet as the rail.
TEST_F(SellerShellTest, ThePosShortcutPassesTheShiftGate) {
    signInCashier();
    session().setPosShift(shiftOf(QStringLiteral("someone-else")));
    ASSERT_NE(openShell(kDesktop), nullptr);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(waitUntil([&] { return page->isAncestorOf(QApplication::focusWidget()); }));
    ASSERT_TRUE(waitUntil([&] { return page->navigation()->state() == section_index::products; }));  // where the role lands

    press(page, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return openSheet(host) != nullptr; }));
    EXPECT_EQ(openSheet(host)->content()->objectName(), QString::fromLatin1(pos::ShiftSetupSheet::kContentName));
    EXPECT_EQ(page->navigation()->state(), section_index::products);
    openSheet(host)->closeWith();
    ASSERT_TRUE(waitUntil([&] { return openSheet(host) == nullptr; }));
    EXPECT_EQ(page->navigation()->state(), section_index::products);
    EXPECT_EQ(page->content()->contentNavigator()->depth(), 2);

    // With an open shift of one's own the shortcut opens the selling screen in the content area.
    session().setPosShift(shiftOf(testing_support::demo::seller().userId));
    press(page, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return page->navigation()->state() == 1; }));
    EXPECT_EQ(openSheet(host), nullptr);
    EXPECT_EQ(page->content()->contentNavigator()->currentSettings().name, QStringLiteral("/pos"));
}

TEST_F(SellerShellTest, AnOwnOpenShiftPushesThePosScreenOnNarrowWindows) {
    signInCashier();
    session().setPosShift(shiftOf(testing_support::demo::seller().userId));
    ASSERT_NE(openShell(kTablet), nullptr);
    testing_support::await(handlePosNavigation(QPointer<QWidget>(page->content()->homeColumn())));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("PosScreen"));
    EXPECT_EQ(page->navigation()->state(), 0);
}

// The rail and the home grid are rebuilt when the window crosses the shell's breakpoint: the
// shift sheet opened from them stays open with what was typed, keeps the keys, and the shift
// opens with that float.
TEST_F(SellerShellTest, TheShiftSheetKeepsItsFloatWhileTheWindowCrossesTheBreakpoint) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::mouseClick(page->content()->rail()->item(section_index::pos), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet(host) != nullptr; }));
    QPointer<ModalSheet> sheet = openSheet(host);
    auto *content = qobject_cast<pos::ShiftSetupContent *>(sheet->content());
    ASSERT_NE(content, nullptr);
    QLineEdit *edit = pos_testing::pickFirstTerminal(content);
    ASSERT_NE(edit, nullptr);

    ASSERT_NO_FATAL_FAILURE(pos_testing::typeWhileResizing(sheet, edit, "2", {{800, "5"}, {500, "0"}, {1440, "0009"}},
                                                           [&](int width) { resizeWindow({width, 900}); }));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("250000"));
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("shiftSetupAction")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->navigation()->state() == section_index::pos; }));
    EXPECT_EQ(openSheet(host), nullptr);
    // 250,000 riel at 4,100 is $60.98.
    EXPECT_EQ(pos_testing::storedOpeningFloat(standin.server().backend().documents(), testing_support::demo::seller().userId),
              Json(60.98));
}

// --- Sign-out and language ---

QAbstractButton *button(QWidget &host, const char *name) {
    return host.findChild<QAbstractButton *>(QString::fromLatin1(name));
}

// A sheet that is closing still holds its buttons: look only in the open one.
QAbstractButton *sheetButton(QWidget &host, const char *name) {
    ModalSheet *sheet = openSheet(host);
    return sheet ? sheet->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr;
}

TEST_F(SellerShellTest, SignOutAsksFirstAndEndsOnTheSignInPageEvenWhenForgettingFails) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    QTest::mouseClick(button(host, "seller_logout_button_rail"), Qt::LeftButton);
    ASSERT_NE(openSheet(host), nullptr);
    ASSERT_NE(sheetButton(host, "logout_cancel"), nullptr);
    QTest::mouseClick(sheetButton(host, "logout_cancel"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->currentSettings().name, QStringLiteral("/seller"));
    EXPECT_TRUE(session().currentUser().has_value());

    secureStore->failRemoves = true;
    QTest::mouseClick(button(host, "seller_logout_button_rail"), Qt::LeftButton);
    ASSERT_NE(sheetButton(host, "logout_confirm"), nullptr);
    QTest::mouseClick(sheetButton(host, "logout_confirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->currentSettings().name == QStringLiteral("/login"); }));
    EXPECT_EQ(navigator->depth(), 1);
    ASSERT_TRUE(waitUntil([&] { return !std::holds_alternative<auth::AuthLoading>(bloc->state()); }));
    EXPECT_EQ(navigator->currentSettings().name, QStringLiteral("/login"));
}

TEST_F(SellerShellTest, TheLanguageSheetSwitchesOnlyToAnotherLanguage) {
    signInOwner();
    ASSERT_NE(openShell(kDesktop), nullptr);
    LocaleService::instance().updateLanguageCode(QStringLiteral("en"));

    QTest::mouseClick(button(host, "seller_language_button_rail"), Qt::LeftButton);
    ASSERT_NE(openSheet(host), nullptr);
    auto *english = qobject_cast<LanguageTile *>(sheetButton(host, "language_tile_en"));
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(english->isCurrent());
    QTest::mouseClick(english, Qt::LeftButton);
    EXPECT_EQ(openSheet(host), nullptr);
    EXPECT_EQ(Localization::instance().languageCode(), QStringLiteral("en"));

    QTest::mouseClick(button(host, "seller_language_button_rail"), Qt::LeftButton);
    ASSERT_NE(openSheet(host), nullptr);
    ASSERT_NE(sheetButton(host, "language_tile_km"), nullptr);
    QTest::mouseClick(sheetButton(host, "language_tile_km"), Qt::LeftButton);
    EXPECT_EQ(openSheet(host), nullptr);
    EXPECT_EQ(Localization::instance().languageCode(), QStringLiteral("km"));
    EXPECT_EQ(LocaleService::instance().languageCode(), QStringLiteral("km"));
    // The rail follows: its title and the footer's language chip.
    EXPECT_EQ(page->content()->rail()->item(2)->labelText(), i18n(QStringLiteral("seller.features.product")));
}

} // namespace
