// The overview and the reports' takings tabs give one answer for the same figures: a member whose
// role lacks "analytics: view" reads the same refusal on both, one who holds it reads figures on
// both, and the refusal follows a language switch on the open page.
#include "feature/reports/presentation/financial_report_tab.h"
#include "feature/reports/presentation/reports_page.h"
#include "feature/reports/presentation/sales_report_tab.h"
#include "feature/reports/presentation/shift_report_tab.h"
#include "feature/seller/seller_fixture.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace figures_right_screen_test {

using testing_support::waitUntil;
namespace demo = testing_support::demo;

class FiguresRightScreens : public seller_testing::SellerShellFixture {
protected:
    template <class Page>
    Page *open(std::function<QWidget *(QWidget *)> build) {
        host.resize(1280, 800);
        host.show();
        auto *shown = navigator->pushAndRemoveUntil(PageRoute{{QStringLiteral("test"), {}}, std::move(build)});
        QCoreApplication::processEvents();
        return qobject_cast<Page *>(shown);
    }
    // The overview's one notice in place of its panels, when shown.
    QString overviewRefusal() {
        for (auto *card : host.findChildren<store_analytics::overview_detail::SectionError *>(QStringLiteral("overviewRefused")))
            if (card->isVisibleTo(&host)) return card->message();
        return {};
    }
    static QString tabRefusal(reports::ReportsPage *page) {
        auto *notice = qobject_cast<QLabel *>(page->currentView());
        return notice && notice->objectName() == QLatin1String("reportsFiguresRefused") ? notice->text() : QString();
    }
    static void clickTab(reports::ReportsPage *page, int index) {
        QTest::mouseClick(page->tabBar(), Qt::LeftButton, {}, page->tabBar()->tabRect(index).center());
        QCoreApplication::processEvents();
    }
};

TEST_F(FiguresRightScreens, ReportsWithoutTheFiguresRightReadTheOverviewsRefusal) {
    signIn(demo::shop(), demo::storeBattambangId());  // BB01's manager: reports, no analytics
    open<store_analytics::StoreOverviewPage>([](QWidget *parent) { return new store_analytics::StoreOverviewPage(parent); });
    ASSERT_TRUE(waitUntil([&] { return !overviewRefusal().isEmpty(); }));
    const QString refusal = overviewRefusal();
    EXPECT_EQ(refusal, i18n(QStringLiteral("seller.overview.no_permission")));

    standin.clearRequests();
    auto *page = open<reports::ReportsPage>([](QWidget *parent) { return new reports::ReportsPage(parent); });
    ASSERT_TRUE(page);
    EXPECT_EQ(tabRefusal(page), refusal) << "the financial tab";
    clickTab(page, 1);
    EXPECT_EQ(tabRefusal(page), refusal) << "the sales tab";
    // The screen's own reports are the manager's to read.
    clickTab(page, 2);
    ASSERT_TRUE(qobject_cast<reports::ShiftReportTab *>(page->currentView()));
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("reports/shifts")) == 1; }));
    EXPECT_EQ(standin.requestCount(QStringLiteral("reports/financial")), 0) << "nothing is asked that is refused";
    EXPECT_EQ(standin.requestCount(QStringLiteral("reports/sales")), 0);

    // The refusal on the open page follows a language switch, in the overview's words.
    clickTab(page, 0);
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QString khmer = i18n(QStringLiteral("seller.overview.no_permission"));
    EXPECT_NE(khmer, refusal);
    EXPECT_EQ(tabRefusal(page), khmer);
    EXPECT_EQ(page->tabBar()->tabText(0), i18n(QStringLiteral("reports.tabs.financial")));
}

TEST_F(FiguresRightScreens, WithTheFiguresRightBothPagesShowThem) {
    signIn(demo::accountant(), demo::storeBattambangId());
    open<store_analytics::StoreOverviewPage>([](QWidget *parent) { return new store_analytics::StoreOverviewPage(parent); });
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("stores/profit-and-loss")) >= 1; }));
    EXPECT_TRUE(overviewRefusal().isEmpty());
    auto *page = open<reports::ReportsPage>([](QWidget *parent) { return new reports::ReportsPage(parent); });
    ASSERT_TRUE(page);
    auto *financial = qobject_cast<reports::FinancialReportTab *>(page->currentView());
    ASSERT_TRUE(financial);
    ASSERT_TRUE(waitUntil([&] { return financial->section(QStringLiteral("financialIncomeStatement")) != nullptr; }));
    clickTab(page, 1);
    EXPECT_TRUE(qobject_cast<reports::SalesReportTab *>(page->currentView()));
}

} // namespace figures_right_screen_test
