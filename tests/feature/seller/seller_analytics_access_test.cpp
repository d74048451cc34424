// The shell asks the store's figures only of users whose rights give them: the home card's holders,
// the overview in the content area and its refresh stay silent for the others, and the overview
// says why in place of its panels.

#include "feature/seller/presentation/home/operations_overview_card.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "feature/store_analytics/presentation/store_orders_cubit.h"
#include "feature/store_analytics/presentation/store_revenue_cubit.h"
#include "feature/store_analytics/presentation/store_summary_cubit.h"
#include "seller_fixture.h"
#include "support/recorded_requests.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using seller_testing::SellerShellFixture;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

const QStringList kAnalyticsPaths = {
    QStringLiteral("stores/overview/summary-cards"), QStringLiteral("stores/overview/comparison"),
    QStringLiteral("stores/revenue"),                QStringLiteral("stores/orders/stats"),
    QStringLiteral("stores/orders/recent"),          QStringLiteral("stores/orders/pending-action"),
};

struct AnalyticsAccessTest : SellerShellFixture {
    // What the stand-in was asked of the analytics paths.
    QStringList analyticsCalls() const {
        QStringList calls;
        for (const auto &request : standin.requests())
            if (request.path.contains(QLatin1String("/stores/"))) calls << request.path;
        return calls;
    }
    store_analytics::StoreOverviewPage *overview() const {
        Navigator *content = page ? page->content()->contentNavigator() : nullptr;
        return content ? qobject_cast<store_analytics::StoreOverviewPage *>(content->pages().value(0)) : nullptr;
    }
    const store_analytics::overview_detail::SectionError *shownNotice() const {
        auto *shown = overview();
        auto *notice = shown ? shown->findChild<store_analytics::overview_detail::SectionError *>(QStringLiteral("overviewRefused"))
                             : nullptr;
        return notice && notice->isVisibleTo(shown) ? notice : nullptr;
    }

    bool shellHoldersNeverLoaded() const {
        const auto summary = HolderScope::find<store_analytics::StoreSummaryCubit>(page->content());
        const auto revenue = HolderScope::find<store_analytics::StoreRevenueCubit>(page->content());
        return summary && revenue && std::holds_alternative<store_analytics::StoreSummaryInitial>(summary->state()) &&
               std::holds_alternative<store_analytics::StoreRevenueInitial>(revenue->state());
    }

    // Signed in as `account`, the shell opens on the overview, which says `noticeKey` at once; no
    // analytics call goes out, also not after another section was opened and left.
    void expectSilence(const demo::Account &account, std::optional<QString> store, const char *noticeKey) {
        signIn(account, store);
        standin.clearRequests();
        ASSERT_NE(openShell({1440, 900}), nullptr);
        ASSERT_TRUE(waitUntil([&] { return shownNotice() != nullptr; }));
        EXPECT_EQ(shownNotice()->message(), i18n(QLatin1String(noticeKey)));
        // The orders holder never started, so it has nothing to refresh every 30 s either.
        EXPECT_TRUE(std::holds_alternative<store_analytics::StoreOrdersInitial>(overview()->ordersHolder()->state()));
        EXPECT_TRUE(std::holds_alternative<store_analytics::StoreSummaryInitial>(overview()->summaryHolder()->state()));
        EXPECT_TRUE(shellHoldersNeverLoaded()) << "the home card's holders";
        // A pull on the overview asks nothing either.
        overview()->refreshAll();
        page->navigation()->emit(22);
        ASSERT_TRUE(waitUntil([&] { return page->content()->contentNavigator()->depth() == 2; }));
        page->navigation()->emit(0);
        ASSERT_TRUE(waitUntil([&] { return page->content()->contentNavigator()->depth() == 1; }));
        EXPECT_EQ(analyticsCalls(), QStringList());
        // The notice follows the language of the open page.
        Localization::instance().setLanguage(QStringLiteral("km"));
        ASSERT_NE(shownNotice(), nullptr);
        EXPECT_EQ(shownNotice()->message(), i18n(QLatin1String(noticeKey)));
    }
};

TEST_F(AnalyticsAccessTest, TheAdministratorWithoutAStoreIsAskedNothing) {
    expectSilence(demo::admin(), std::nullopt, "seller.overview.store_required");
}

// On a narrower window the administrator (who may view analytics, but has no store) sees the home
// card; its period chips ask nothing either.
TEST_F(AnalyticsAccessTest, TheHomeCardsChipsAskNothingWithoutAStore) {
    signInAdmin();
    standin.clearRequests();
    ASSERT_NE(openShell({800, 1000}), nullptr);
    seller::OperationsOverviewCard *card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = page->findChild<seller::OperationsOverviewCard *>()) && card->isVisible(); }));
    QTest::mouseClick(card->chip(2), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return card->chip(2)->isSelected(); }));
    QTest::mouseClick(card->chip(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return card->chip(0)->isSelected(); }));
    // The shell's holders never started a load: nothing was, or will be, asked.
    EXPECT_TRUE(shellHoldersNeverLoaded());
    EXPECT_EQ(analyticsCalls(), QStringList());
}

TEST_F(AnalyticsAccessTest, TheManagerWithoutAnalyticsIsAskedNothing) {
    expectSilence(demo::shop(), demo::storeBattambangId(), "seller.overview.no_permission");
}

TEST_F(AnalyticsAccessTest, TheCashierIsAskedNothing) {
    expectSilence(demo::cashier(), demo::storePhnomPenhId(), "seller.overview.no_permission");
}

TEST_F(AnalyticsAccessTest, TheOwnerStillGetsEveryPanel) {
    signInOwner();
    standin.clearRequests();
    ASSERT_NE(openShell({1440, 900}), nullptr);
    for (const QString &path : kAnalyticsPaths)
        EXPECT_TRUE(waitUntil([&] { return !testing_support::requestsTo(standin, QStringLiteral("GET"), path).isEmpty(); }))
            << path.toStdString();
    ASSERT_NE(overview(), nullptr);
    EXPECT_EQ(shownNotice(), nullptr);
}

} // namespace
