// The promotions page over both real holders and the repository at the stand-in: the add button
// by permission and section, the live counts, the wizards' reloads, switching sections, the
// collapsing header and the page's lifetime.
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/widgets/permission_guard.h"
#include "feature/product/product_screens_fixture.h"
#include "feature/promotion/data/repositories/promotion_repository_impl.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/coupon_tab.h"
#include "feature/promotion/presentation/coupon_wizard_page.h"
#include "feature/promotion/presentation/flash_sale_cubit.h"
#include "feature/promotion/presentation/flash_sale_tab.h"
#include "feature/promotion/presentation/flash_sale_wizard_page.h"
#include "feature/promotion/presentation/promotions_page.h"
#include "core/network/api_client.h"
#include "core/utils/app_config.h"
#include "routes/router.h"
#include "routes/reply.h"
#include "backend.h"
#include "marketplace_server.h"
#include "seed/promotion_seed.h"
#include "store/document_store.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "support/wheel_scroll.h"

#include <nlohmann/json.hpp>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace promotions_page_test {

using namespace promotion;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

// The seller of PP01 signed in, the page's repository in the locator, a window of 1440x900.
struct PromotionsPageScreen : product_testing::ProductScreens {
    // The zone is a fixture member, so it is constructed before SetUp runs and stays in place for
    // the whole test body. Local dates then don't depend on the machine the tests run on.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    // A QPointer turns null when the page is destroyed. That is how the lifetime tests tell that a
    // popped page is really gone without touching freed memory.
    QPointer<PromotionsPage> page;
    // Whole seconds, so the dates the stand-in echoes compare exactly.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());

    // The base class goes first because useRepository copies the fixture's api client at the
    // moment it is called, so the client has to be set up by then.
    void SetUp() override {
        ProductScreens::SetUp();
        useRepository();
    }
    // The factory keeps its own copy of the client and builds the repository on first use. A later
    // change of the fixture's api is not seen by an existing registration, so signInAs registers
    // again after switching the user.
    void useRepository() {
        sl.registerLazySingleton<PromotionRepository>([client = api] { return std::make_shared<PromotionRepositoryImpl>(client); });
    }
    void signInAs(const demo::Account &account, const QString &store) {
        switchUser(account, store);
        useRepository();
    }
    // The page pushed over the first page, on the fixture's clock.
    void pushPage() {
        // The time is copied into a local so that both lambdas hold the value itself and not the
        // fixture. The page's clock therefore stands still, and "tomorrow" or "ended yesterday"
        // mean the same at the start and the end of a test.
        const QDateTime fixed = now;
        // The clock is set inside the builder, straight after construction, so the navigator is
        // handed a page that already has it. The cast gives null if the current push returned
        // another kind of page, and the assertion below catches that.
        page = qobject_cast<PromotionsPage *>(navigator->push(PageRoute{RouteSettings{QStringLiteral("/promotions"), {}},
                                                                        [fixed](QWidget *parent) {
                                                                            auto *p = new PromotionsPage(parent);
                                                                            p->setClock([fixed] { return fixed; });
                                                                            return p;
                                                                        }}));
        ASSERT_TRUE(page);
        settle();
    }
    // The window gets its size before the page is pushed, so the page's first layout already
    // happens at the size under test. Tests that need a second page at the same size call pushPage
    // alone.
    void openPage(QSize size = {1440, 900}) {
        host->resize(size);
        settle();
        pushPage();
    }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    CouponCubit &coupons() const { return *page->couponCubit(); }
    FlashSaleCubit &sales() const { return *page->flashSaleCubit(); }
    // couponCount is the number of rows loaded so far, not the store's total: 20 after the first
    // page, 40 after the second. The sales side expects exactly the seeded sales of the Phnom Penh
    // store, so this helper does not fit a test that adds sales or signs in to another store.
    void waitForBoth(int couponCount) {
        ASSERT_TRUE(waitUntil([&] {
            const auto *loaded = coupons().state().asLoaded();
            return loaded && !loaded->isLoadingMore && coupons().coupons().size() == couponCount &&
                   sales().sales().size() == seed::kPhnomPenhFlashSaleCount && !sales().isLoadingMore();
        })) << coupons().state().toString().toStdString();
        settle();
    }
    // The list's own page reads; the header's store-wide coupon counts read 100 at a time.
    QList<standin::RecordedRequest> reads(const char *list) const {
        // A limit of 20 is what marks a request as a page of the list. Requests with any other
        // limit are dropped here, and the counts test relies on that to find them by subtraction.
        QList<standin::RecordedRequest> out;
        for (const auto &r : testing_support::requestsTo(standin, QStringLiteral("GET"), QString::fromLatin1(list)))
            if (testing_support::queryValue(r, QStringLiteral("limit")) == QStringLiteral("20")) out << r;
        return out;
    }
    // Clicks the middle of the segment as a user would, so the selector's own hit testing and
    // signals are part of what is tested. Tapping the section that is already selected is allowed,
    // and some tests do so on purpose.
    void tapSection(int index) {
        QTest::mouseClick(page->sectionSelector(), Qt::LeftButton, {}, page->sectionSelector()->segmentRect(index).center());
        settle();
    }
    // A missing badge comes back as a word, so a comparison fails with a readable text instead of
    // a null pointer. The count label inside an existing badge is taken for granted.
    QString badge(const char *key) const {
        auto *shown = page->header()->findChild<QWidget *>(QString::fromLatin1(key));
        if (!shown) return QStringLiteral("missing");
        return shown->findChild<QLabel *>(QStringLiteral("count"))->text();
    }
    // The order is fixed: coupons active, coupons upcoming, sales active, sales upcoming. Every
    // four-value list the tests compare with is written in this order.
    QStringList badges() const {
        return {badge("promotion_stats_coupons_active"), badge("promotion_stats_coupons_upcoming"),
                badge("promotion_stats_flash_sales_active"), badge("promotion_stats_flash_sales_upcoming")};
    }
    void setCoupon(int number, const Json &fields) {
        ASSERT_TRUE(standin.server().backend().documents().update(seed::kCoupons, seed::couponSeedId(number), fields));
    }
    static std::string iso(const QDateTime &at) { return toApiUtcString(at).toStdString(); }
};

TEST_F(PromotionsPageScreen, TheAddButtonFollowsTheSectionAndTheUsersManageRights) {
    const struct {
        const char *who;
        demo::Account account;
        QString store;
        bool coupons;
        bool flashSales;
    } users[] = {
        {"seller", demo::seller(), demo::storePhnomPenhId(), true, true},
        // Only the promotions view and flash-sale management.
        {"BB01 flash-sale staff", demo::flashSaleStaff(), demo::storeBattambangId(), false, true},
    };
    for (const auto &user : users) {
        SCOPED_TRACE(user.who);
        // The fixture has already signed the seller in, so only the other user needs a switch,
        // which also registers the repository afresh.
        if (user.account.identifier != demo::seller().identifier) signInAs(user.account, user.store);
        openPage();
        // Each section is visited twice, so the button has to disappear and come back for the
        // staff user. A right worked out only once, when the page opens, would fail on the second
        // round.
        for (const int section : {0, 1, 0, 1}) {
            SCOPED_TRACE(section);
            tapSection(section);
            EXPECT_EQ(page->selectedSection(), section);
            const bool allowed = section == 0 ? user.coupons : user.flashSales;
            // The guard's decision and the visibility of both widgets are checked apart: a guard
            // that decides correctly but leaves an empty widget over the body would still fail.
            EXPECT_EQ(page->addGuard()->isAllowed(), allowed);
            EXPECT_EQ(page->addButton()->isVisible(), allowed);
            EXPECT_EQ(page->addGuard()->isVisible(), allowed);
        }
        if (user.flashSales) {
            // Bottom right, over the body.
            const QRect add = page->addGuard()->geometry();
            // QRect::right() is the last pixel inside the rectangle, hence the added 1. With a
            // page 1440 wide, the button's last pixel is 1423, and 1423 + 1 + 16 gives 1440, a
            // margin of 16. The bottom edge works the same way.
            EXPECT_EQ(add.right() + 1 + 16, page->width());
            EXPECT_EQ(add.bottom() + 1 + 16, page->height());
            // The loop above ends on section 1, so the click must open the flash-sale wizard and
            // not the coupon one.
            QTest::mouseClick(page->addButton(), Qt::LeftButton);
            settle();
            EXPECT_TRUE(qobject_cast<FlashSaleWizardPage *>(navigator->currentPage()));
        }
    }
}

TEST_F(PromotionsPageScreen, CouponCountsCoverEveryCouponOfTheStoreAndSayWhatTheyCount) {
    // 45 coupons, every third switched off, none starting later; 20 come with the first page.
    setCoupon(45, {{"start_at", iso(now.addDays(1))}});                         // inactive, starts tomorrow
    setCoupon(43, {{"end_at", iso(now.addDays(-1))}});                          // active, ended yesterday
    // The end date is cleared along with the new start, so the start tomorrow is the only date
    // that decides how this coupon counts.
    setCoupon(41, {{"start_at", iso(now.addDays(1))}, {"end_at", nullptr}});   // active, starts tomorrow
    openPage();
    waitForBoth(20);
    // Active: the 30 switched-on coupons of the store less the ended and the future one.
    // Flash sales: two active, two scheduled; the ended and cancelled count nowhere.
    ASSERT_TRUE(waitUntil([&] {
        // Only 20 of the 45 coupons are loaded at this point, so 28 cannot be a count of the rows
        // on the page.
        return page->couponCounts() == PromotionCounts{28, 2} && page->flashSaleCounts() == PromotionCounts{2, 2};
    })) << badges().join(u' ').toStdString();
    EXPECT_EQ(badges(), (QStringList{"28", "2", "2", "2"}));
    auto *card = page->header()->findChild<QWidget *>(QStringLiteral("promotion_stats_coupons"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Coupons"));
    // The legend under the cards says what the figures count, in the language on show.
    const auto word = [&](const char *kind) {
        // A legend that exists but is hidden reads as missing too. isVisibleTo asks about
        // visibility relative to the header, so the result does not depend on whether the window
        // itself is shown.
        auto *shown = page->header()->findChild<QLabel *>(QStringLiteral("promotion_stats_legend_") + QLatin1String(kind));
        return shown && shown->isVisibleTo(page->header()) ? shown->text() : QStringLiteral("missing");
    };
    EXPECT_EQ(word("active"), QStringLiteral("Active"));
    EXPECT_EQ(word("upcoming"), QStringLiteral("Upcoming"));
    // The Khmer texts are put in before the language is switched, so the open page finds them when
    // it renews its labels.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(word("active"), i18n(QStringLiteral("promotion.stats.active")));
    EXPECT_EQ(word("upcoming"), i18n(QStringLiteral("promotion.stats.upcoming")));
    // The two checks above would also pass if both sides fell back to English. This one proves
    // that the words really changed.
    EXPECT_NE(word("active"), QStringLiteral("Active"));
    // Localization is shared by the whole process, so it has to be put back for the tests that
    // follow. English comes first, so the Khmer texts are not on show when they are emptied.
    Localization::instance().setLanguage(QStringLiteral("en"));
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());

    // Further pages and a reload from page 1 change nothing: the store's coupons are the same.
    for (const int count : {40, 45}) {
        // Pages hold 20 rows: the second brings the list to 40 and the third adds the last 5. The
        // counts must stay at 28 and 2 although the number of loaded rows changes.
        await(coupons().loadMoreCoupons());
        ASSERT_EQ(coupons().coupons().size(), count);
        settle();
        EXPECT_EQ(page->couponCounts(), (PromotionCounts{28, 2}));
    }
    await(coupons().loadCoupons(true));
    settle();
    EXPECT_EQ(page->couponCounts(), (PromotionCounts{28, 2}));

    // Pausing one active coupon takes one from the store's active count.
    await(coupons().pauseCoupon(seed::couponSeedId(44)));
    // Coupon 44 is switched on and has no future start, so pausing it moves active from 28 to 27
    // and leaves upcoming at 2.
    ASSERT_TRUE(waitUntil([&] { return page->couponCounts() == PromotionCounts{27, 2}; })) << badges().join(u' ').toStdString();
    EXPECT_EQ(badges(), (QStringList{"27", "2", "2", "2"}));
}

TEST_F(PromotionsPageScreen, TheCountsAreTheServersReadOnceAndAgainAfterARecordedChange) {
    // 35 more active coupons without dates (80 in all, four pages) and 44 more scheduled sales
    // (50 in all, three pages), newest, so the first page of sales holds none of the seeded ones.
    PromotionRepositoryImpl direct(api);
    // These coupons go through a separate repository before the page exists, so none of them
    // counts as a change recorded by the page's own holders. With the 30 active seeded ones they
    // make the 65 expected below.
    for (int i = 1; i <= 35; ++i) {
        Coupon coupon;
        coupon.name = QStringLiteral("Extra %1").arg(i);
        coupon.code = QStringLiteral("EXTRA%1").arg(i);
        coupon.discountType = QStringLiteral("percent");
        coupon.amount = 5;
        await(direct.createCoupon(coupon));
    }
    constexpr int kSales = seed::kPhnomPenhFlashSaleCount + 44;
    for (int i = 0; i < 44; ++i) {
        // Integer division moves the start on by one day after every fourth sale, while i % 4
        // picks the product. Sale 5, for example, is the second product on day 2, so sales of one
        // product, each an hour long, do not overlap.
        const QDateTime start = now.addDays(1 + i / 4);  // four products, a day apart
        await(direct.createFlashSale(JsonValue(Json{{"product_id", seed::posSeedId(1, seed::kPosProductKind, 28 + i % 4).toStdString()},
                                                    {"sale_price", 1.0},
                                                    {"start_at", iso(start)},
                                                    {"end_at", iso(start.addSecs(3600))},
                                                    {"quantity_limit", 3}})));
    }
    const auto countReads = [&] { return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("promotions/counts")).size(); };
    const auto storeReads = [&] {
        // All coupon list requests less those with the list's own page size. What remains would be
        // reads that walk through the store's coupons to count them, and the test expects no new
        // ones.
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("coupons")).size() - reads("coupons").size();
    };
    // Both baselines are taken after the extra coupons and sales are created and before the page
    // opens, so the requests made by the setup stay out of the differences.
    const auto readsBefore = countReads();
    const auto storeReadsBefore = storeReads();

    openPage();
    // Sales: the stand-in's two active and 46 scheduled, while the loaded pages hold fewer rows.
    const QStringList opened{"65", "0", "2", "46"};
    ASSERT_TRUE(waitUntil([&] { return badges() == opened; })) << badges().join(u' ').toStdString();
    // Fewer sales are loaded than the store has, so the 2 and 46 on the badges cannot have been
    // counted from the rows.
    ASSERT_LT(sales().sales().size(), kSales);
    EXPECT_EQ(countReads(), readsBefore + 1);

    // Wheeled to the end of both lists, every page joining: the counts are not read again.
    auto *couponList = page->couponTab()->listView()->list();
    // The condition also drives the list: each time it is not yet met, it turns the wheel one step
    // further down. The check comes before the turn, so the wheel stops as soon as all 80 coupons
    // are loaded.
    ASSERT_TRUE(waitUntil([&] {
        const auto *loaded = coupons().state().asLoaded();
        if (loaded && !loaded->isLoadingMore && coupons().coupons().size() == 80) return true;
        testing_support::wheel(couponList, -1);
        return false;
    })) << coupons().coupons().size();
    // The sales list is wheeled only after its section is brought on show. The loop below works
    // like the one for coupons and ends at 50 rows.
    tapSection(1);
    auto *saleList = page->flashSaleTab()->listView()->list();
    ASSERT_TRUE(waitUntil([&] {
        if (!sales().isLoadingMore() && sales().sales().size() == kSales) return true;
        testing_support::wheel(saleList, -1);
        return false;
    })) << sales().sales().size();
    settle();
    // 80 coupons at 20 a page take four reads. The check is a lower bound, so an additional page
    // read does not fail it, whereas the number of count reads below must match exactly.
    EXPECT_GE(reads("coupons").size(), 4);
    EXPECT_EQ(countReads(), readsBefore + 1);
    EXPECT_EQ(storeReads(), storeReadsBefore);  // no coupon is read for the header
    EXPECT_EQ(badges(), opened);

    // A coupon created through the holder is a recorded change: the counts are read once more.
    Coupon fresh;
    fresh.name = QStringLiteral("Fresh");
    fresh.code = QStringLiteral("FRESH1");
    fresh.discountType = QStringLiteral("percent");
    fresh.amount = 10;
    // Unlike the coupons made at the start, this one goes through the page's own holder, and that
    // is what makes the page read its counts again: 65 becomes 66.
    await(coupons().createCoupon(fresh));
    ASSERT_TRUE(waitUntil([&] { return badges() == QStringList{"66", "0", "2", "46"}; })) << badges().join(u' ').toStdString();
    EXPECT_EQ(countReads(), readsBefore + 2);
    // So is a sale stopped: one scheduled sale fewer.
    await(sales().stopFlashSale(seed::flashSaleSeedId(3)));
    ASSERT_TRUE(waitUntil([&] { return badges() == QStringList{"66", "0", "2", "45"}; })) << badges().join(u' ').toStdString();
    // Three reads in all since the baseline: one on opening, one after the new coupon and one
    // after the stopped sale.
    EXPECT_EQ(countReads(), readsBefore + 3);
    EXPECT_EQ(storeReads(), storeReadsBefore);
}

TEST_F(PromotionsPageScreen, ABadCountIsSaidInWordsAndShownAsNoFigure) {
    // A server whose lists are empty and whose counts hold a negative one.
    auto &router = standin.server().router();
    const standin::Access any = standin::Access::of(standin::Caller::session);
    for (const char *list : {"shaped/coupons", "shaped/flash-sales"})
        router.add(QStringLiteral("GET"), QString::fromLatin1(list), any,
                   [](const standin::Request &) { return standin::envelope(Json::array()); });
    router.add(QStringLiteral("GET"), QStringLiteral("shaped/promotions/counts"), any, [](const standin::Request &) {
        // Only the upcoming coupons are wrong here; the other three figures are plausible. The
        // page must still reject the answer as a whole, which is why four dashes are expected and
        // not three figures and one dash.
        return standin::envelope(Json{{"coupons", {{"active", 3}, {"upcoming", -1}}}, {"flash_sales", {{"active", 1}, {"upcoming", 0}}}});
    });
    auto config = AppConfig::defaults();
    // With this base, the repository's usual relative paths lead to the shaped routes, so its code
    // runs unchanged.
    config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("shaped/"));
    config.appToken = standin.appToken();
    // The client shares the fixture's session, so its requests still come from a signed-in caller,
    // as the routes above demand.
    const auto shaped = std::make_shared<ApiClient>(session, config);
    stopScreens();  // the locator takes no second repository
    startScreens();
    // Registered after the screens are started again and before the page opens, because the page
    // takes its repository from the locator.
    sl.registerLazySingleton<PromotionRepository>([shaped] { return std::make_shared<PromotionRepositoryImpl>(shaped); });

    openPage();
    QLabel *words = page->header()->countsError();
    ASSERT_TRUE(waitUntil([&] { return words->isVisibleTo(page->header()); }));
    const QString dash = QStringLiteral("\u2013");
    EXPECT_EQ(badges(), (QStringList{dash, dash, dash, dash}));  // not 3, not 0
    EXPECT_TRUE(words->text().startsWith(QStringLiteral("The counts could not be read: "))) << words->text().toStdString();
    // The page holds no counts at all, which is different from counts of zero: a caller can tell
    // "not known" from "none".
    EXPECT_FALSE(page->counts());

    // In Khmer on the open page, the same failure in Khmer words.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Filling in an empty reason leaves the fixed opening of the sentence, so the comparison holds
    // whatever reason follows it.
    EXPECT_TRUE(words->text().startsWith(i18n(QStringLiteral("promotion.stats.not_read"), {{QStringLiteral("reason"), QString()}})))
        << words->text().toStdString();
    EXPECT_FALSE(words->text().contains(QStringLiteral("could not be read")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
}

TEST_F(PromotionsPageScreen, ClosingAWizardWithoutSavingReloadsThatSectionFromPageOne) {
    openPage();
    waitForBoth(20);
    // A second page is loaded first so that the reload is visible in the rows: the list has to
    // fall back from 40 to 20 once the wizard closes.
    await(coupons().loadMoreCoupons());
    ASSERT_EQ(coupons().coupons().size(), 40);
    const struct {
        int section;
        const char *list;
        const char *other;
    } sections[] = {{0, "coupons", "flash-sales"}, {1, "flash-sales", "coupons"}};
    for (const auto &s : sections) {
        SCOPED_TRACE(s.list);
        tapSection(s.section);
        // The baselines are taken after the section is tapped, so only requests made from the
        // opening of the wizard onwards count.
        const auto before = reads(s.list).size();
        const auto otherBefore = reads(s.other).size();
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        settle();
        QWidget *wizard = navigator->currentPage();
        EXPECT_TRUE(s.section == 0 ? qobject_cast<CouponWizardPage *>(wizard) != nullptr
                                   : qobject_cast<FlashSaleWizardPage *>(wizard) != nullptr);
        waitUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(reads(s.list).size(), before);  // nothing while it is open
        ASSERT_TRUE(testing_support::popUntilGone(navigator));
        ASSERT_TRUE(waitUntil([&] { return reads(s.list).size() == before + 1; }));
        EXPECT_EQ(testing_support::queryValue(reads(s.list).last(), QStringLiteral("page")), QStringLiteral("1"));
        waitForBoth(20);
        // Closing a wizard concerns its own section only; the other list must not have been asked
        // for again.
        EXPECT_EQ(reads(s.other).size(), otherBefore);
    }
}

TEST_F(PromotionsPageScreen, SwitchingSectionsLoadsNothingAndKeepsEachTabsState) {
    openPage({1440, 600});
    waitForBoth(20);
    // Every page, so reaching the end of the list asks for nothing more.
    for (int i = 0; i < 2; ++i) await(coupons().loadMoreCoupons());
    // Without this, scrolling to the end below could start another page, and the request counts
    // compared later would shift.
    ASSERT_FALSE(coupons().hasMore());
    settle();
    // The pointer is kept for the end of the test, where it proves that the page still has the
    // same tab widget and did not build a new one.
    CouponTab *tab = page->couponTab();
    QTest::mouseClick(tab->tabBar(), Qt::LeftButton, {}, tab->tabBar()->tabRect(1).center());
    settle();
    auto *bar = tab->currentScrollArea()->verticalScrollBar();
    // A header of 280 takes 224 pixels of scrolling to close to 56. The list needs more than that,
    // or it would have no offset left to remember.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(bar->maximum());  // collapses the header, then scrolls
    bar->setValue(bar->maximum());
    settle();
    const int offset = bar->value();
    ASSERT_GT(offset, 0);
    const auto couponReads = reads("coupons").size();
    const auto saleReads = reads("flash-sales").size();
    // Whole states are copied and compared later, so a change in any compared part shows, not just
    // a different number of rows.
    const CouponState couponState = coupons().state();
    const FlashSaleState saleState = sales().state();

    // The sequence includes a tap on the section already selected and ends on the coupons, so that
    // the checks after the loop look at the coupon tab while it is on show.
    for (const int section : {1, 1, 0, 1, 0}) {
        SCOPED_TRACE(section);
        tapSection(section);
        EXPECT_EQ(page->body()->currentIndex(), section);
        EXPECT_EQ(page->couponTab()->isVisible(), section == 0);
        EXPECT_EQ(page->flashSaleTab()->isVisible(), section == 1);
        // The header follows the list on show.
        EXPECT_EQ(page->followedScrollArea(), section == 0 ? tab->currentScrollArea() : page->flashSaleTab()->currentScrollArea());
    }
    EXPECT_EQ(reads("coupons").size(), couponReads);
    EXPECT_EQ(reads("flash-sales").size(), saleReads);
    EXPECT_EQ(coupons().state(), couponState);
    EXPECT_EQ(sales().state(), saleState);
    EXPECT_EQ(tab, page->couponTab());
    EXPECT_EQ(tab->tabBar()->currentIndex(), 1);
    EXPECT_EQ(tab->listView()->shownGroup(), 1);
    // The exact offset must survive four switches, so coming back must neither open the header at
    // the list's expense nor start the list from the top.
    EXPECT_EQ(bar->value(), offset);
    EXPECT_EQ(page->sectionSelector()->selected(), 0);
}

TEST_F(PromotionsPageScreen, TheHeaderCollapsesBeforeTheVisibleListScrolls) {
    // The rows sit around the limits: a width of 950 gives 280 where 949 does not. Height alone
    // does not decide either, since 560 by 560 keeps 260 while the taller 949 by 700 gets 214.
    const struct {
        QSize window;
        int expanded;
    } heights[] = {
        {{1440, 900}, 280}, {{950, 1400}, 280}, {{949, 700}, 214}, {{800, 1000}, 260},
        {{560, 1000}, 260}, {{700, 400}, 214},  {{560, 560}, 260},
    };
    for (const auto &h : heights)
        EXPECT_EQ(PromotionsPage::expandedHeightFor(h.window.width(), h.window.height()), h.expanded) << h.window.width();

    // The fraction is (extent - 56) / (expanded - 56), held at 0 below the toolbar: 168 of 280
    // gives 112 / 224 = 0.5, and 40 gives 0. The title fades in from 0.15 and the stats from 0.05,
    // and both are complete at 0.8. At 0.5 that makes about 0.54 and 0.6.
    const struct {
        int extent, expanded;
        double fraction, title, stats, textDriftDesktop, statsDriftMobile;
    } fractions[] = {
        {280, 280, 1.0, 1.0, 1.0, 0.0, 0.0},
        {56, 280, 0.0, 0.0, 0.0, 14.0, 10.8},
        {40, 280, 0.0, 0.0, 0.0, 14.0, 10.8},
        {168, 280, 0.5, (0.5 - 0.15) / 0.65, (0.5 - 0.05) / 0.75, 7.0, 5.4},
        {56 + 204 / 10, 260, 0.1, 0.0, (0.1 - 0.05) / 0.75, 12.6, 9.72},
        {260, 260, 1.0, 1.0, 1.0, 0.0, 0.0},
    };
    for (const auto &f : fractions) {
        SCOPED_TRACE(f.extent);
        const double fraction = PromotionsPage::expansionFractionAt(f.extent, f.expanded);
        // The tolerances allow for whole pixels. In the row for 0.1, 204 / 10 is cut to 20, so the
        // real fraction is 20 / 204, about 0.098, and the desktop text drift is about 12.63
        // instead of 12.6.
        EXPECT_NEAR(fraction, f.fraction, 0.002);
        EXPECT_NEAR(PromotionsPage::titleOpacity(fraction), f.title, 0.005);
        EXPECT_NEAR(PromotionsPage::statsOpacity(fraction), f.stats, 0.005);
        EXPECT_NEAR(PromotionsPage::driftAt(fraction, true, false), f.textDriftDesktop, 0.03);
        EXPECT_NEAR(PromotionsPage::driftAt(fraction, false, true), f.statsDriftMobile, 0.03);
    }
    // The drift is largest when the header is closed: 14 for the text and 18 for the stats on
    // desktop. On mobile they shrink by 0.35 and 0.6, which gives 4.9 here and the 10.8 in the
    // table.
    EXPECT_NEAR(PromotionsPage::driftAt(0, true, true), 14 * 0.35, 1e-9);
    EXPECT_NEAR(PromotionsPage::driftAt(0, false, false), 18, 1e-9);

    openPage();
    waitForBoth(20);
    EXPECT_EQ(page->expandedHeight(), 280);
    EXPECT_EQ(page->headerExtent(), 280);
    EXPECT_EQ(page->sectionSelector()->geometry().top(), 280);
    EXPECT_FALSE(page->isCollapsedTitleShown());
    auto *area = page->couponTab()->currentScrollArea();
    ASSERT_TRUE(area);
    ASSERT_EQ(page->followedScrollArea(), area);
    auto *bar = area->verticalScrollBar();

    // The first 224 pixels close the header; only then does the list move.
    bar->setValue(100);
    settle();
    // The page takes the whole movement for the header, 280 - 100 = 180, and puts the list back to
    // 0.
    EXPECT_EQ(page->headerExtent(), 180);
    EXPECT_EQ(bar->value(), 0);
    // The section selector sits between header and body and is 56 high, so the body moves up
    // together with the header.
    EXPECT_EQ(page->body()->geometry().top(), 180 + 56);
    EXPECT_NEAR(page->header()->textOpacity(), PromotionsPage::titleOpacity(124.0 / 224.0), 0.01);
    EXPECT_FALSE(page->isCollapsedTitleShown());
    bar->setValue(400);
    settle();
    EXPECT_EQ(page->headerExtent(), 56);
    // The header had 180 - 56 = 124 pixels left to close. They are taken from the 400 first, and
    // the list gets the remaining 276.
    EXPECT_EQ(bar->value(), 400 - 124);
    EXPECT_TRUE(page->isCollapsedTitleShown());
    EXPECT_FALSE(page->header()->textBlock()->isVisible());
    // The collapsed title arrives by animation, so its final position can only be checked once the
    // progress has reached 1.
    ASSERT_TRUE(waitUntil([&] { return page->header()->collapsedTitleProgress() == 1.0; }));
    EXPECT_EQ(page->header()->collapsedTitle()->text(), QStringLiteral("Promotions"));
    EXPECT_EQ(page->header()->collapsedTitle()->geometry().top(), 0);

    // Back at the top the title leaves; a wheel turn up then opens the header again, and only
    // a fully open header lets the list's pull to refresh have it.
    bar->setValue(0);
    settle();
    EXPECT_FALSE(page->isCollapsedTitleShown());
    // Moving the scroll bar to the top does not open the header by itself; only an upward wheel
    // turn over a list at its top does.
    EXPECT_EQ(page->headerExtent(), 56);
    const auto wheelUp = [&] {
        const QPoint at = area->viewport()->rect().center();
        // An angle of 120 is one notch of an ordinary mouse wheel, positive for turning up. The
        // pixel delta is left empty, as with a wheel that reports only steps.
        QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
        settle();
    };
    wheelUp();
    EXPECT_EQ(page->headerExtent(), 56 + 60);
    // One notch opens 60 pixels. Five would reach 56 + 300 = 356, so this also shows that the
    // header stops at its expanded height of 280.
    for (int i = 0; i < 4; ++i) wheelUp();
    EXPECT_EQ(page->headerExtent(), 280);
    EXPECT_EQ(page->header()->textOpacity(), 1.0);
    EXPECT_TRUE(page->header()->textBlock()->isVisible());
}

TEST_F(PromotionsPageScreen, TheHeaderAndSelectorFollowTheWindowClass) {
    const struct {
        QSize size;
        int expanded;
        int bodyWidth;
        bool sideBySide;
        int subtitleLines;
        bool labels;
    } windows[] = {
        {{1440, 900}, 280, 1440, true, 2, true},
        {{800, 1000}, 260, 720, false, 1, true},
        {{560, 1000}, 260, 560, false, 1, true},
        {{500, 900}, 260, 500, false, 2, true},
        {{250, 700}, 260, 250, false, 2, false},
    };
    openPage({1440, 900});
    waitForBoth(20);
    for (const auto &w : windows) {
        SCOPED_TRACE(w.size.width());
        // The same page is resized rather than opened again, so each row also tests that the open
        // page adapts. Every row expects the header to be fully open, hence the equal extent and
        // expanded height.
        host->resize(w.size);
        settle();
        EXPECT_EQ(page->expandedHeight(), w.expanded);
        EXPECT_EQ(page->headerExtent(), w.expanded);
        // The body fills the window except in the 800 wide row, where it is held at 720 and, by
        // the next check, stays centred.
        EXPECT_EQ(page->body()->width(), w.bodyWidth);
        EXPECT_EQ(page->body()->geometry().center().x(), page->rect().center().x());
        const QRect text = page->header()->textBlock()->geometry();
        const QRect stats = page->header()->statsRow()->geometry();
        EXPECT_EQ(stats.left() > text.right(), w.sideBySide);
        EXPECT_LE(stats.bottom(), w.expanded);
        // The text must stay clear of the toolbar strip at the top of the header, even where the
        // subtitle takes two lines.
        EXPECT_GE(text.top(), PromotionsPage::kToolbarHeight);
        EXPECT_EQ(page->header()->subtitleLines(), w.subtitleLines);
        EXPECT_EQ(page->sectionSelector()->showsLabels(), w.labels);
        // Ties the labels to the real segment width: they show exactly when a segment is at least
        // kIconOnlyBelow wide, which only the 250 wide window fails.
        EXPECT_EQ(page->sectionSelector()->segmentRect(0).width() >= SectionSelector::kIconOnlyBelow, w.labels);
    }
}

TEST_F(PromotionsPageScreen, ThePageGoingWhileTheCountsAreReadTouchesNothing) {
    openPage();
    waitForBoth(20);
    // The first read of the counts must be answered before answers are held back. Otherwise the
    // one held answer expected below might not be the read caused by the pause.
    ASSERT_TRUE(waitUntil([&] { return page->couponCounts().active == 30; }));
    // A pause is a recorded change, so the header reads the counts again; the page goes meanwhile.
    standin.holdAnswers(QStringLiteral("promotions/counts"));
    await(coupons().pauseCoupon(seed::couponSeedId(44)));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Gives the late answer time to arrive and run its handlers. A handler that still used the
    // page would do so within this span.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_FALSE(page);
}

TEST_F(PromotionsPageScreen, ThePageGoingAwayWhileRequestsAreHeldTouchesNothing) {
    standin.holdAnswers(QStringLiteral("coupons"));
    standin.holdAnswers(QStringLiteral("flash-sales"));
    standin.holdAnswers(QStringLiteral("promotions/counts"));
    openPage();
    // Three held answers mean that the page asked for both lists and the counts on opening,
    // without waiting for a section to be shown.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 3; }));
    // Both first pages asked for at once; nothing counted yet.
    EXPECT_EQ(testing_support::queryValue(reads("coupons").last(), QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(testing_support::queryValue(reads("flash-sales").last(), QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(badges(), (QStringList{"\u2013", "\u2013", "\u2013", "\u2013"}));  // not known, so no figure
    // The coupon tab shows its spinner: no list for the header to follow yet.
    EXPECT_EQ(page->couponTab()->content(), CouponTab::Content::spinner);
    EXPECT_FALSE(page->followedScrollArea());
    // Copies of the shared pointers keep both holders alive after the page is gone, so the test
    // can see that they were closed and what the late answers did to them.
    std::shared_ptr<CouponCubit> couponHolder = page->couponCubit();
    std::shared_ptr<FlashSaleCubit> saleHolder = page->flashSaleCubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(couponHolder->isClosed());
    EXPECT_TRUE(saleHolder->isClosed());
    EXPECT_EQ(standin.releaseHeldAnswers(), 3);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    // A closed holder must drop an answer that arrives afterwards: the coupons never become loaded
    // and the sales stay empty.
    EXPECT_FALSE(couponHolder->state().asLoaded());
    EXPECT_TRUE(saleHolder->sales().isEmpty());

    // The flash-sale wizard closing after its page was taken away reloads nothing.
    pushPage();
    waitForBoth(20);
    tapSection(1);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(qobject_cast<FlashSaleWizardPage *>(navigator->currentPage()));
    QPointer<PromotionsPage> beneath = page;
    // The page is taken out from beneath the wizard, which stays on top. The wizard's closing
    // callback then has no page left to reload for.
    navigator->removePage(page);
    ASSERT_TRUE(waitUntil([&] {
        // A deferred delete is not necessarily carried out by ordinary event processing, so it is
        // sent explicitly on each try until the page is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return beneath.isNull();
    }));
    // Counted only after the page is destroyed, so its own last requests cannot be mistaken for a
    // reload caused by the wizard.
    const auto before = reads("flash-sales").size();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(reads("flash-sales").size(), before);
}

TEST_F(PromotionsPageScreen, Screenshots) {
    // Style sheet and palette belong to the whole application. They are kept here and put back at
    // the end so that later tests don't run with the theme applied below.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        useLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000), QSize(949, 700)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openPage(size);
            waitForBoth(20);
            for (const int section : {0, 1}) {
                tapSection(section);
                waitUntil([] { return false; }, std::chrono::milliseconds(260));  // the selector's slide
                testing_support::saveScreenshot(host, QStringLiteral("promotions_page_%1_%2_%3x%4.png")
                                                          .arg(section == 0 ? QStringLiteral("coupons") : QStringLiteral("flash_sales"))
                                                          .arg(QString::fromLatin1(language))
                                                          .arg(size.width())
                                                          .arg(size.height()));
            }
            // Scrolled: the header closed to its toolbar with the title in it.
            tapSection(0);
            auto *bar = page->couponTab()->currentScrollArea()->verticalScrollBar();
            // 400 is more than any header in this test needs to close, so the list itself is
            // scrolled a little as well in the collapsed picture.
            bar->setValue(400);
            settle();
            ASSERT_TRUE(waitUntil([&] { return page->header()->collapsedTitleProgress() == 1.0; }));
            testing_support::saveScreenshot(host, QStringLiteral("promotions_page_collapsed_%1_%2x%3.png")
                                                      .arg(QString::fromLatin1(language))
                                                      .arg(size.width())
                                                      .arg(size.height()));
            // The page is removed before the next size, so each picture comes from a new page with
            // an open header and the first section selected.
            ASSERT_TRUE(testing_support::popUntilGone(navigator));
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace promotions_page_test
