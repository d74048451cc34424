// The shell as demo accounts sign in over the stand-in: a section shows only when its page can be
// used (a store chosen and its right held), every entry of the wide rail has its tile on the narrow
// home, the settings staff reaches and saves the store settings, and the home re-words on a switch.

#include "core/widgets/custom_app_bar.h"
#include "feature/seller/presentation/home/feature_cards.h"
#include "feature/seller/presentation/home/feature_grids.h"
#include "feature/seller/presentation/home/operations_overview_card.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_sections.h"
#include "feature/store/presentation/bakong_accounts_card.h"
#include "feature/store/presentation/store_settings_page.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "feature/store_users/presentation/store_users_page.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "seller_fixture.h"
#include "support/recorded_requests.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace seller;
using seller_testing::SellerShellFixture;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

const QSize kRailWindow(1440, 900);
const QSize kHomeWindow(800, 1000);

struct StoreRightsTest : SellerShellFixture {
    QList<int> shownSections() const {
        QList<int> shown;
        const DesktopNavRail *rail = page->content()->rail();
        for (const SellerSection &section : sellerSections())
            if (rail->showsItem(section.index)) shown.append(section.index);
        return shown;
    }
    Navigator *contentArea() const { return page->content()->contentNavigator(); }
    QString contentPageClass() const { return QString::fromLatin1(contentArea()->currentPage()->metaObject()->className()); }
    // Opens a section from its rail item and waits until the content area shows its page.
    void openFromRail(int index) {
        QTest::mouseClick(page->content()->rail()->item(index), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return contentArea()->depth() == 2; })) << index;
    }
    // The tiles of the narrow home, every grid, in order.
    QList<HoverTile *> homeTiles() const {
        QList<HoverTile *> tiles;
        for (HoverTile *tile : page->content()->homeColumn()->findChildren<HoverTile *>())
            if (tile->isVisibleTo(page)) tiles.append(tile);
        return tiles;
    }
    static QString tileLabel(const HoverTile *tile) {
        if (const auto *main = qobject_cast<const MainFeatureCard *>(tile)) return main->label();
        if (const auto *secondary = qobject_cast<const SecondaryFeatureCard *>(tile)) return secondary->label();
        return {};
    }
    // Waits until the narrow home shows its tiles rather than skeletons.
    bool homeSettled() const {
        QWidget *column = page->content()->homeColumn();
        if (!column) return false;
        const auto *main = column->findChild<MainFeatureGrid *>();
        const auto *secondary = column->findChild<SecondaryFeatureGrid *>();
        return main && secondary && main->shownGrid() && secondary->shownGrid();
    }
    const store_analytics::overview_detail::SectionError *overviewRefusal() const {
        auto *overview = qobject_cast<store_analytics::StoreOverviewPage *>(contentArea()->pages().value(0));
        auto *notice = overview ? overview->findChild<store_analytics::overview_detail::SectionError *>(
                                      QStringLiteral("overviewRefused"))
                                : nullptr;
        return notice && notice->isVisibleTo(overview) ? notice : nullptr;
    }
};

// The first read each platform page makes as it opens; the coin, spin game and streak pages ask
// nothing of the stand-in as they open.
const QHash<int, QString> kFirstReads{
    {22, QStringLiteral("notifications")},
    {12, QStringLiteral("admin/banners")},
    {13, QStringLiteral("app/config")},
    {14, QStringLiteral("super-admin/products")},
    {15, QStringLiteral("super-admin/categories")},
    {16, QStringLiteral("admin/delivery-config")},
    {17, QStringLiteral("super-admin/stores")},
    {23, QString()},
    {25, QString()},
    {27, QString()},
    {26, QStringLiteral("super-admin/notifications/templates")},
    {28, QStringLiteral("super-admin/store-plans/stats")},
    {30, QStringLiteral("admin/store-withdrawals")},
};

// Every page the administrator's rail offers answers its reads: the store's sections, whose
// rights the administrator holds for the platform only, are not offered without a store.
TEST_F(StoreRightsTest, TheAdministratorsRailOffersNoPageThatIsRefused) {
    signInAdmin();
    standin.clearRequests();
    ASSERT_NE(openShell(kRailWindow), nullptr);
    const QList<int> shown = shownSections();
    EXPECT_EQ(shown, (QList<int>{0, 22, 12, 13, 14, 15, 16, 17, 23, 25, 27, 26, 28, 30}));
    // Nothing of the store's groups, their headings included.
    for (const QLabel *heading : page->content()->rail()->findChildren<QLabel *>(QStringLiteral("seller_rail_section")))
        EXPECT_EQ(heading->text().toStdString(), "PLATFORM ADMIN");
    for (int index : shown) {
        if (index == section_index::overview) continue;
        SCOPED_TRACE(index);
        const qsizetype before = standin.requests().size();
        openFromRail(index);
        // Any read will do for a page the table does not know.
        const bool known = kFirstReads.contains(index);
        const QString first = kFirstReads.value(index);
        if (!known || !first.isEmpty())
            EXPECT_TRUE(waitUntil([&] {
                const auto requests = standin.requests();
                for (qsizetype i = before; i < requests.size(); ++i)
                    if (!known || requests[i].path.endsWith(first)) return true;
                return false;
            }));
        page->navigation()->emit(section_index::overview);
        ASSERT_TRUE(waitUntil([&] { return contentArea()->depth() == 1; }));
    }
    QStringList refused;
    for (const auto &request : standin.requests())
        if (request.status == 403) refused << request.method + u' ' + request.path;
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QStringLiteral(", ")).toStdString() << " of "
                                   << standin.requests().size() << " requests";
}

// At 800 px the administrator handles payout requests and platform notifications too: each page
// the wide rail opens (but the overview and the inbox, which the home has as its card and its
// bell) has a tile on the narrow home that opens it.
// A switch to Khmer with the administrator's rail open relabels every entry and heading: no
// English word is left on it.
TEST_F(StoreRightsTest, TheAdministratorsRailTakesKhmerWhileOpen) {
    signInAdmin();
    ASSERT_NE(openShell(kRailWindow), nullptr);
    auto *rail = page->content()->rail();
    ASSERT_NE(rail, nullptr);
    const auto texts = [rail] {
        QStringList out;
        for (const auto *item : rail->findChildren<QAbstractButton *>())
            if (item->objectName().startsWith(QLatin1String("seller_rail_item_")) && item->isVisibleTo(rail)) out << item->text();
        for (const QLabel *heading : rail->findChildren<QLabel *>(QStringLiteral("seller_rail_section"))) out << heading->text();
        return out;
    };
    const QStringList english = texts();
    ASSERT_GE(english.size(), 14);
    EXPECT_TRUE(english.contains(QStringLiteral("App configuration")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    QCoreApplication::processEvents();
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString &text : texts()) EXPECT_FALSE(text.contains(latin)) << text.toStdString();
    Localization::instance().setLanguage(QStringLiteral("en"));
}

TEST_F(StoreRightsTest, EveryPageOfTheWideRailHasItsTileOnTheNarrowHome) {
    signInAdmin();
    ASSERT_NE(openShell(kRailWindow), nullptr);
    QSet<QString> railPages;
    for (int index : shownSections()) {
        if (index == section_index::overview || index == section_index::notifications) continue;
        openFromRail(index);
        railPages.insert(contentPageClass());
        page->navigation()->emit(section_index::overview);
        ASSERT_TRUE(waitUntil([&] { return contentArea()->depth() == 1; }));
    }
    ASSERT_EQ(railPages.size(), 12);

    resizeWindow(kHomeWindow);
    ASSERT_TRUE(waitUntil([&] { return homeSettled(); }));
    QSet<QString> tilePages;
    for (HoverTile *tile : homeTiles()) {
        if (tileLabel(tile) == i18n(QStringLiteral("common.logout"))) continue;
        tile->tap();
        ASSERT_EQ(navigator->depth(), 2) << tileLabel(tile).toStdString();
        tilePages.insert(QString::fromLatin1(navigator->currentPage()->metaObject()->className()));
        navigator->pop();
    }
    EXPECT_EQ(tilePages, railPages);
    const auto *admin = page->content()->homeColumn()->findChild<AdminFeatureGrid *>();
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->shownGrid()->objectName(), QStringLiteral("admin_12"));
}

// The demo's settings staff lands on the store settings, the first page its role opens, and saves
// them; the overview under it says which right it lacks, in either language.
TEST_F(StoreRightsTest, TheSettingsStaffOpensAndSavesTheStoreSettings) {
    signIn(demo::settingsStaff(), demo::storePhnomPenhId());
    ASSERT_NE(openShell(kRailWindow), nullptr);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<store::StoreSettingsPage *>(contentArea()->currentPage()) != nullptr; }));
    EXPECT_EQ(page->navigation()->state(), section_index::shopSettings);
    ASSERT_TRUE(waitUntil([&] { return overviewRefusal() != nullptr; }));
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        ASSERT_NE(overviewRefusal(), nullptr);
        EXPECT_EQ(overviewRefusal()->message(), i18n(QStringLiteral("seller.overview.no_permission")));
        EXPECT_TRUE(overviewRefusal()->message().contains(QLatin1String("analytics: view"))) << language;
    }
    Localization::instance().setLanguage(QStringLiteral("en"));

    EXPECT_EQ(shownSections(), QList<int>{section_index::shopSettings});
    openFromRail(section_index::shopSettings);
    auto *settings = qobject_cast<store::StoreSettingsPage *>(contentArea()->currentPage());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->form() != nullptr; }));
    store::StoreForm *form = settings->form();
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Phnom Penh Central"));
    ASSERT_TRUE(waitUntil([&] { return form->saveButton()->isVisibleTo(settings); }));
    // The plan and the receiving accounts are the owner's: the page offers neither to change.
    ASSERT_NE(form->bakongCard(), nullptr);
    EXPECT_FALSE(form->bakongCard()->addButton()->isVisibleTo(settings));
    const QWidget *planRow = form->findChild<QWidget *>(QStringLiteral("subscriptionRow"));
    EXPECT_TRUE(planRow == nullptr || !planRow->isVisibleTo(settings));
    QLineEdit *name = form->nameField()->lineEdit();
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" 2"));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    const QString storePath = QStringLiteral("stores/") + demo::storePhnomPenhId();
    ASSERT_TRUE(waitUntil([&] { return !testing_support::requestsTo(standin, QStringLiteral("PATCH"), storePath).isEmpty(); }));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("PATCH"), storePath).last().status, 200);

    page->navigation()->emit(section_index::overview);
    ASSERT_TRUE(waitUntil([&] { return contentArea()->depth() == 1; }));
    resizeWindow(kHomeWindow);
    ASSERT_TRUE(waitUntil([&] { return homeSettled(); }));
    QStringList labels;
    for (const HoverTile *tile : homeTiles()) labels << tileLabel(tile);
    EXPECT_EQ(labels, (QStringList{i18n(QStringLiteral("seller.features.shop_settings")), i18n(QStringLiteral("common.logout"))}));
}

// The staff list opened as a page has the app bar's back arrow, on the narrow home and in the
// content area.
TEST_F(StoreRightsTest, TheStaffListIsLeftByItsBackArrow) {
    signInOwner();
    ASSERT_NE(openShell(kHomeWindow), nullptr);
    ASSERT_TRUE(waitUntil([&] { return homeSettled(); }));
    HoverTile *users = nullptr;
    for (HoverTile *tile : homeTiles())
        if (tileLabel(tile) == i18n(QStringLiteral("seller.features.users"))) users = tile;
    ASSERT_NE(users, nullptr);
    users->tap();
    auto *staff = qobject_cast<store_users::StoreUsersPage *>(navigator->currentPage());
    ASSERT_NE(staff, nullptr);
    ASSERT_NE(staff->appBar(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return staff->appBar()->backButton()->isVisible(); }));
    QTest::mouseClick(staff->appBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->currentPage(), page);

    resizeWindow(kRailWindow);
    openFromRail(7);
    staff = qobject_cast<store_users::StoreUsersPage *>(contentArea()->currentPage());
    ASSERT_NE(staff, nullptr);
    ASSERT_TRUE(waitUntil([&] { return staff->appBar()->backButton()->isVisible(); }));
    QTest::mouseClick(staff->appBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(contentArea()->depth(), 1);
    EXPECT_EQ(page->navigation()->state(), section_index::overview);
}

// The open narrow home takes the new language: headings, tiles and the overview card.
struct HomeLanguageSwitch : StoreRightsTest, ::testing::WithParamInterface<bool> {};

TEST_P(HomeLanguageSwitch, TheNarrowHomeReWordsOnASwitch) {
    const bool admin = GetParam();
    if (admin) signInAdmin();
    else signInOwner();
    ASSERT_NE(openShell(kHomeWindow), nullptr);
    ASSERT_TRUE(waitUntil([&] { return homeSettled(); }));
    const int tileCount = int(homeTiles().size());
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Tiles built anew show once the event loop runs.
    ASSERT_TRUE(waitUntil([&] { return homeSettled() && homeTiles().size() == tileCount; }));
    QWidget *home = page->content()->homeColumn();

    // What the grids would word now.
    QSet<QString> worded;
    for (const auto &item : mainFeatureItems(home, {})) worded.insert(item.label);
    for (const auto &item : secondaryFeatureItems(home)) worded.insert(item.label);
    for (const auto &item : adminFeatureItems(home)) worded.insert(item.label);
    const QList<HoverTile *> tiles = homeTiles();
    for (const HoverTile *tile : tiles) EXPECT_TRUE(worded.contains(tileLabel(tile))) << tileLabel(tile).toStdString();
    EXPECT_TRUE(worded.contains(i18n(QStringLiteral("common.logout"))));

    QStringList headings;
    for (const SectionLabel *label : home->findChildren<SectionLabel *>()) headings << label->text();
    EXPECT_EQ(headings, (QStringList{i18n(QStringLiteral("seller.sections.store_management")),
                                     i18n(QStringLiteral("seller.sections.more_tools"))}));
    const auto *card = home->findChild<OperationsOverviewCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("overviewTitle"))->text(), i18n(QStringLiteral("seller.operations_overview")));
    for (int i = 0; i < OperationsOverviewCard::periodLabelKeys().size(); ++i)
        EXPECT_EQ(card->chip(i)->text(), i18n(OperationsOverviewCard::periodLabelKeys()[i]));
    EXPECT_NE(i18n(QStringLiteral("seller.sections.more_tools")), QStringLiteral("More tools"));
}

INSTANTIATE_TEST_SUITE_P(Accounts, HomeLanguageSwitch, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Administrator" : "Owner"); });

} // namespace
