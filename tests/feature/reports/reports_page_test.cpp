// The reports page: its tabs, the holders it takes from the locator and the shell's route to it.
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/widgets/custom_app_bar.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/financial_report_cubit.h"
#include "feature/reports/presentation/financial_report_tab.h"
#include "feature/reports/presentation/inventory_report_cubit.h"
#include "feature/reports/presentation/inventory_report_tab.h"
#include "feature/reports/presentation/inventory_transactions_cubit.h"
#include "feature/reports/presentation/inventory_transactions_tab.h"
#include "feature/reports/presentation/reports_page.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "feature/reports/presentation/shift_report_cubit.h"
#include "feature/reports/presentation/terminal_report_cubit.h"
#include "feature/seller/presentation/seller_sections.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace reports_page_test {

using reports::ReportsPage;
namespace demo = testing_support::demo;

// The holders the locator made, by report, each with a way to ask whether it was closed.
struct MadeHolders {
    // Keyed by the name given to countingFactory. A report whose holder was never asked for has no
    // entry at all, so comparing the whole map also proves that the other reports made none.
    std::map<std::string, int> counts;
    // Each entry holds a shared pointer to its holder, so the question can still be put after the
    // page and its own pointers are gone.
    std::vector<std::function<bool()>> closed;
    int total() const {
        int sum = 0;
        for (const auto &[name, count] : counts) sum += count;
        return sum;
    }
};

// The locator as the application sets it up for the page: holder factories over the real
// repository against the stand-in, each counting what it makes.
struct ReportsPageScreen : ::testing::Test {
    // Declared ahead of the session, client and window, so it is destroyed after them: members go
    // in reverse order.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    // Shared, because the factories put into the locator keep their own copy of the pointer.
    std::shared_ptr<MadeHolders> made = std::make_shared<MadeHolders>();
    // Owns the page as a child widget; resetting it destroys the page and leaves pointers returned
    // by openPage dangling.
    std::unique_ptr<QWidget> window;

    // The seller is signed in before a page can be built, since the page's reads go through the
    // client that shares this session. The factories come next, and the texts last, with English
    // selected.
    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        const auto account = demo::seller();
        // The inner await gets the login answer, the outer one waits until the session has taken
        // it. Both finish while the local authRepo still exists.
        testing_support::await(session->setAuth(testing_support::await(
            authRepo.login({account.identifier, account.password, demo::storePhnomPenhId()}))));

        // The locator is shared by the whole process, so registrations left by other tests are
        // dropped before the six factories go in.
        sl.reset();
        auto repository = std::make_shared<reports::ReportsRepositoryImpl>(api);
        auto exporter = std::make_shared<reports::DataExportService>();
        countingFactory<reports::FinancialReportCubit>("financial", repository, exporter);
        countingFactory<reports::SalesReportCubit>("sales", repository, exporter);
        countingFactory<reports::ShiftReportCubit>("shifts", repository, exporter);
        countingFactory<reports::TerminalReportCubit>("terminals", repository, exporter);
        countingFactory<reports::InventoryReportCubit>("inventory", repository, exporter);
        countingFactory<reports::InventoryTransactionsCubit>("transactions", repository, exporter);

        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    // The window goes first, so the page is torn down while its factories and texts are still in
    // place. The texts are then replaced by empty objects, because the localization is a
    // process-wide instance and would carry them into later tests.
    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
        sl.reset();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    }

    // H needs a constructor taking the repository and the exporter, and an isClosed() method. The
    // name becomes the key in MadeHolders::counts, and only its pointer is captured, so it has to
    // outlive the registration, as string literals do.
    template <class H>
    void countingFactory(const char *name, std::shared_ptr<reports::ReportsRepository> repository,
                         std::shared_ptr<reports::DataExportService> exporter) {
        // Copies the shared pointer rather than capturing the fixture, so the factory does not
        // depend on the fixture's lifetime.
        sl.registerFactory<H>([made = made, name, repository, exporter] {
            auto holder = std::make_shared<H>(repository, exporter);
            ++made->counts[name];
            // The captured pointer keeps the holder from being destroyed when the page lets go of
            // it. A true answer therefore means that the holder was really closed, not just
            // released.
            made->closed.push_back([holder] { return holder->isClosed(); });
            return holder;
        });
    }

    // The page alone in a shown window of `size`.
    ReportsPage *openPage(QSize size) {
        // A second call replaces the earlier window, and with it the earlier page.
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        // Without margins the page gets the full width asked for, which the test of the narrow
        // window depends on.
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new ReportsPage(window.get());
        column->addWidget(page);
        window->resize(size);
        window->show();
        // Lets the pending show and layout events run, so that visibility and tab rectangles can
        // be read by the caller.
        QCoreApplication::processEvents();
        return page;
    }

    // Sends a real mouse click to the middle of the tab, so the bar's own input handling is
    // covered too. The tab has to be within the visible part of the bar; in a narrow window choose
    // it by index instead.
    static void clickTab(ReportsPage *page, int index) {
        QTabBar *tabs = page->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCoreApplication::processEvents();
    }
};

// Expected labels for one language, listed in tab order and compared as UTF-8.
struct PageTexts {
    const char *language;
    const char *title;
    std::vector<const char *> tabs;
};

TEST_F(ReportsPageScreen, TitleAndSixTabsInBothLanguagesWithTheFirstTabShown) {
    const PageTexts cases[] = {
        {"en", "Reports", {"Financial", "Sales", "Shifts", "Terminals", "Inventory", "Stock movements"}},
        {"km", "របាយការណ៍", {"ហិរញ្ញវត្ថុ", "ការលក់", "វេនការងារ", "ម៉ាស៊ីនគិតលុយ", "ស្តុក", "ចលនាស្តុក"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the page is built, so each round checks a page that was created in that
        // language.
        Localization::instance().setLanguage(QString::fromLatin1(c.language));
        ReportsPage *page = openPage(QSize(1440, 900));
        auto *bar = page->findChild<CustomAppBar *>(QStringLiteral("reportsAppBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->titleLabel()->text(), QString::fromUtf8(c.title));
        // Stops the test on a different count, because the loop below uses the tab index to read
        // c.tabs.
        ASSERT_EQ(page->tabBar()->count(), static_cast<int>(c.tabs.size()));
        for (int i = 0; i < page->tabBar()->count(); ++i)
            EXPECT_EQ(page->tabBar()->tabText(i), QString::fromUtf8(c.tabs[static_cast<size_t>(i)])) << i;
        EXPECT_EQ(page->tabBar()->currentIndex(), 0);
        ASSERT_NE(qobject_cast<reports::FinancialReportTab *>(page->currentView()), nullptr);
        EXPECT_TRUE(page->currentView()->isVisible());
        // Each tab shows its own report.
        const char *const views[] = {"reports::FinancialReportTab", "reports::SalesReportTab",
                                     "reports::ShiftReportTab",     "reports::TerminalReportTab",
                                     "reports::InventoryReportTab", "reports::InventoryTransactionsTab"};
        // Starts at 1 because the first tab is already current and its view was checked above.
        for (int i = 1; i < page->tabBar()->count(); ++i) {
            clickTab(page, i);
            ASSERT_NE(page->currentView(), nullptr) << i;
            // The class name comes from Qt's meta-object and includes the namespace, hence the
            // qualified names in the table.
            EXPECT_STREQ(page->currentView()->metaObject()->className(), views[i]) << i;
        }
        // The page is gone before the next round switches the language.
        window.reset();
    }
}

// Financial, inventory, financial again: two holders, the financial one kept, its view built anew;
// the page's holders closed when it goes.
TEST_F(ReportsPageScreen, HoldersOnlyForShownTabsKeptAcrossVisitsAndClosedWithThePage) {
    // Follows one page through financial (0), inventory (4) and financial again. Views and holders
    // have different lifetimes: a view goes when its tab is left, a holder stays until the page
    // goes.
    ReportsPage *page = openPage(QSize(1440, 900));
    // Opening the page makes the first tab's holder and no other.
    EXPECT_EQ(made->counts, (std::map<std::string, int>{{"financial", 1}}));
    // QPointer turns null when the widget is destroyed, which a plain pointer could not show.
    QPointer<QWidget> firstFinancial = page->currentView();
    ASSERT_FALSE(firstFinancial.isNull());

    clickTab(page, 4);
    EXPECT_EQ(page->tabBar()->currentIndex(), 4);
    EXPECT_TRUE(firstFinancial.isNull()) << "a view that is no longer shown is discarded";
    EXPECT_NE(qobject_cast<reports::InventoryReportTab *>(page->currentView()), nullptr);
    QPointer<QWidget> inventoryView = page->currentView();

    clickTab(page, 0);
    EXPECT_TRUE(inventoryView.isNull());
    ASSERT_NE(page->currentView(), nullptr);
    EXPECT_TRUE(page->currentView()->isVisible());
    EXPECT_NE(qobject_cast<reports::FinancialReportTab *>(page->currentView()), nullptr);
    EXPECT_TRUE(testing_support::waitUntil([&] { return standin.requestCount(QStringLiteral("reports/financial")) == 2; }))
        << "the financial view built anew loads again";
    // Financial is still at 1 after the second visit: the new view was given the holder made for
    // the first one.
    EXPECT_EQ(made->counts, (std::map<std::string, int>{{"financial", 1}, {"inventory", 1}}));

    ASSERT_EQ(made->closed.size(), 2u);
    for (const auto &closed : made->closed) EXPECT_FALSE(closed()) << "holders live as long as the page";
    window.reset();
    QCoreApplication::processEvents();
    // The closures still own both holders here, so this shows that the page closed them as it
    // went.
    for (const auto &closed : made->closed) EXPECT_TRUE(closed());
    EXPECT_EQ(made->total(), 2);
}

TEST_F(ReportsPageScreen, TheShellsReportsRouteBuildsThePage) {
    // Lives on the stack, so it is gone before TearDown resets the locator.
    QWidget parent;
    QWidget *page = seller::buildSectionPage(QStringLiteral("/reports"), &parent);
    auto *reportsPage = qobject_cast<ReportsPage *>(page);
    ASSERT_NE(reportsPage, nullptr);
    ASSERT_NE(reportsPage->tabBar(), nullptr);
    EXPECT_EQ(reportsPage->tabBar()->count(), ReportsPage::tabCount);
    // One holder, for the tab shown first; the route does not make the other five in advance.
    EXPECT_EQ(made->total(), 1);
}

// The route table builds every page in a bare locator: the page then says what is missing.
TEST_F(ReportsPageScreen, WithoutTheHoldersThePageSaysReportsAreNotAvailable) {
    // Drops the six factories registered by SetUp, leaving the page nothing to take its holders
    // from.
    sl.reset();
    ReportsPage *page = openPage(QSize(800, 1000));
    EXPECT_EQ(page->tabBar(), nullptr);
    EXPECT_EQ(page->currentView(), nullptr);
    const auto *note = page->findChild<QLabel *>(QStringLiteral("missingService"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Reports are not available"));
}

// A window too narrow for the six tabs scrolls them sideways with their labels whole.
TEST_F(ReportsPageScreen, TabsScrollSidewaysWhenTheyDoNotFit) {
    Localization::instance().setLanguage(QStringLiteral("km"));
    ReportsPage *page = openPage(QSize(360, 800));
    QTabBar *tabs = page->tabBar();
    // Makes sure the case is the intended one: if the tabs fitted into 360 pixels, the checks
    // below would prove nothing about scrolling.
    EXPECT_GT(tabs->sizeHint().width(), tabs->width());
    int visibleScrollButtons = 0;
    // QTabBar keeps its two scroll buttons as child tool buttons and hides them while the tabs
    // fit, so the visible ones are counted, not those that merely exist.
    for (const auto *button : tabs->findChildren<QToolButton *>()) visibleScrollButtons += button->isVisible() ? 1 : 0;
    EXPECT_EQ(visibleScrollButtons, 2);
    // A shortened label would show as a tab narrower than its full text.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))) << i;

    // The last tab may lie outside the visible part of the bar, where a click could not reach it,
    // so it is chosen by index.
    tabs->setCurrentIndex(5);
    QCoreApplication::processEvents();
    EXPECT_NE(qobject_cast<reports::InventoryTransactionsTab *>(page->currentView()), nullptr);
}

// Expects nothing by itself; it saves four images, two languages by two sizes, with names such as
// reports_page_en_1440x900.png.
TEST_F(ReportsPageScreen, Screenshots) {
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
            openPage(size);
            testing_support::saveScreenshot(window.get(), QStringLiteral("reports_page_%1_%2x%3.png")
                                                              .arg(QString::fromLatin1(language))
                                                              .arg(size.width())
                                                              .arg(size.height()));
            window.reset();
        }
    }
}

} // namespace reports_page_test
