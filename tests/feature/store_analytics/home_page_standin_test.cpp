// The whole home page over the stand-in's demo store, in both languages and at both window
// sizes: every panel loads its content, no panel is left on its skeleton or its error card, and
// no untranslated key reaches the screen.

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "core/widgets/app_network_image.h"
#include "feature/store_analytics/presentation/pages/customers_panel.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/profit_loss_panel.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace home_page_standin_tests {

using namespace store_analytics;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

struct HomePageOverStandin : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<OverlayHost> host;

    void SetUp() override {
        signIn(demo::seller(), demo::storePhnomPenhId());
        for (const char *language : {"en", "km"})
            Localization::instance().setTexts(QLatin1String(language),
                                              testing_support::readShippedTexts(QLatin1String(language)));
    }
    void signIn(const demo::Account &account, const QString &storeId) {
        sl.reset();
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, storeId}))));
    }

    StoreOverviewPage *openPage(QSize size) {
        auto repository = std::make_shared<StoreAnalyticsRepositoryImpl>(api, std::make_shared<StoreAnalyticsTtlCache>());
        auto *navigator = new Navigator;
        host = std::make_unique<OverlayHost>(navigator);
        host->resize(size);
        host->show();
        navigator->push(PageRoute{{QStringLiteral("/"), {}}, [repository](QWidget *parent) {
                                      return new StoreOverviewPage(parent, repository);
                                  }});
        return qobject_cast<StoreOverviewPage *>(navigator->currentPage());
    }

    void TearDown() override {
        host.reset();
        QCoreApplication::processEvents();
        sl.reset();
        Localization::instance().setLanguage(QStringLiteral("en"));
        for (const char *language : {"en", "km"}) Localization::instance().setTexts(QLatin1String(language), Json::object());
    }

    // The overview's dozen panels, each worked out by the stand-in from the store's sales, on a
    // busy machine under the sanitizers: with the machine short of memory a round of them can run
    // out of time again and again until the load passes.
    static constexpr std::chrono::minutes kPanelsTime{5};

    // The stand-in answers on the test's own thread: on a machine short of cores and memory a
    // panel's request can run out of time and show its error card, as with a slow server, and
    // the seller presses its retry. Only that card is retried: any other error on a card with a
    // Retry is a fault and ends the wait at once. A card without a Retry (a refusal) stays.
    static QString timedOutText() { return TimeoutException().message; }
    struct PanelsSeen {
        bool settled = false;
        QString otherError;
    };
    static PanelsSeen pressRetriesOfTimeOuts(StoreOverviewPage *page) {
        bool pressed = false;
        for (auto *error : page->findChildren<overview_detail::SectionError *>()) {
            auto *retry = error->findChild<QPushButton *>(QStringLiteral("sectionRetry"));
            if (!error->isVisibleTo(page) || !retry || !retry->isVisibleTo(page)) continue;
            if (error->message() != timedOutText()) return {true, error->message()};
            QTest::mouseClick(retry, Qt::LeftButton);
            pressed = true;
        }
        if (pressed) return {};
        for (auto *skeleton : page->findChildren<overview_detail::SectionSkeleton *>())
            if (skeleton->isVisibleTo(page)) return {};
        return {true, {}};
    }
    // Every panel on its content or on a card without a Retry, no skeleton left, and `ready`
    // holds; a card that failed for another reason than a time-out fails at once.
    static ::testing::AssertionResult panelsSettle(StoreOverviewPage *page, const std::function<bool()> &ready = {}) {
        QString otherError;
        const bool done = waitUntil([&] {
            const PanelsSeen seen = pressRetriesOfTimeOuts(page);
            otherError = seen.otherError;
            return seen.settled && (!otherError.isEmpty() || !ready || ready());
        }, kPanelsTime);
        if (!otherError.isEmpty())
            return ::testing::AssertionFailure() << "a panel failed other than by a time-out: " << otherError.toStdString();
        if (!done) return ::testing::AssertionFailure() << "the panels did not settle; shown errors: " << shownErrors(page);
        return ::testing::AssertionSuccess();
    }
    static std::string shownErrors(StoreOverviewPage *page) {
        QStringList shown;
        for (auto *error : page->findChildren<overview_detail::SectionError *>())
            if (error->isVisibleTo(page)) shown << error->message();
        return shown.join(QStringLiteral("; ")).toStdString();
    }
};

TEST_F(HomePageOverStandin, EveryPanelLoadsInBothLanguagesAtBothSizes) {
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QLatin1String(language));
        for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
            auto *page = openPage(size);
            ASSERT_NE(page, nullptr);
            const std::string what = std::string(language) + " " + std::to_string(size.width());
            ASSERT_TRUE(panelsSettle(page)) << what;
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            for (auto *error : page->findChildren<overview_detail::SectionError *>())
                EXPECT_FALSE(error->isVisibleTo(page)) << what << ": " << error->message().toStdString();

            QStringList shown;
            for (auto *label : page->findChildren<QLabel *>())
                if (label->isVisibleTo(page)) shown << label->text();
            for (auto *button : page->findChildren<QAbstractButton *>())
                if (button->isVisibleTo(page)) shown << button->text();
            for (const QString &text : shown)
                EXPECT_FALSE(text.startsWith(QLatin1String("seller.")) || text.startsWith(QLatin1String("common.")))
                    << what << ": " << text.toStdString();
            if (QLatin1String(language) == QLatin1String("km"))
                EXPECT_TRUE(shown.contains(i18n(QStringLiteral("seller.overview.top_customers_title")))) << what;
            testing_support::saveScreenshot(host.get(), QStringLiteral("home_page_%1_%2x%3.png")
                                                            .arg(QLatin1String(language))
                                                            .arg(size.width())
                                                            .arg(size.height()));
            host.reset();
            QCoreApplication::processEvents();
        }
    }
}

// Battambang Corner sells below cost over the month: its accountant sees the loss with "− " and
// the costs of goods. Phnom Penh Central's best customers carry the tiers and pictures the server
// sends.
TEST_F(HomePageOverStandin, ALossTheCostsAndTheCustomersTiersComeFromTheServer) {
    Localization::instance().setLanguage(QStringLiteral("en"));
    signIn(demo::accountant(), demo::storeBattambangId());
    auto *page = openPage({1440, 900});
    ASSERT_NE(page, nullptr);
    page->changePeriod(QStringLiteral("30d"));
    overview_detail::ProfitLossPanel *pnl = nullptr;
    overview_detail::CustomersPanel *customers = nullptr;
    ASSERT_TRUE(panelsSettle(page, [&] {
        pnl = page->findChild<overview_detail::ProfitLossPanel *>();
        customers = page->findChild<overview_detail::CustomersPanel *>();
        return pnl && customers && page->selectedPeriod() == QLatin1String("30d");
    }));
    ASSERT_TRUE(waitUntil([&] {
        pnl = page->findChild<overview_detail::ProfitLossPanel *>();
        return pnl && !pnl->statementRows().isEmpty();
    }));
    const auto rows = pnl->statementRows();
    const auto row = [&rows](const char *key) {
        const QString label = i18n(QLatin1String(key));
        for (const auto &r : rows)
            if (r.label == label) return r;
        return overview_detail::PnlStatementRow{};
    };
    EXPECT_TRUE(row("seller.overview.pnl_net_profit").amount.startsWith(QStringLiteral("− $")))
        << row("seller.overview.pnl_net_profit").amount.toStdString();
    EXPECT_NE(row("seller.overview.pnl_cogs").amount, QStringLiteral("− $0.00"));

    testing_support::saveScreenshot(host.get(), QStringLiteral("home_page_bb01_loss_1440x900.png"));

    // Phnom Penh Central's online customers carry their tiers and pictures.
    host.reset();
    QCoreApplication::processEvents();
    signIn(demo::seller(), demo::storePhnomPenhId());
    page = openPage({1440, 900});
    ASSERT_NE(page, nullptr);
    page->changePeriod(QStringLiteral("30d"));
    ASSERT_TRUE(panelsSettle(page, [&] {
        customers = page->findChild<overview_detail::CustomersPanel *>();
        return customers && !customers->tiles().isEmpty();
    }));
    bool gold = false;
    int pictures = 0;
    for (auto *tile : customers->tiles()) {
        gold = gold || tile->tierLabel() == i18n(QStringLiteral("seller.overview.top_customers_tier_gold"));
        if (tile->picture()) ++pictures;
    }
    EXPECT_TRUE(gold);
    ASSERT_GT(pictures, 0);
    EXPECT_TRUE(waitUntil([&] {
        for (auto *tile : customers->tiles())
            if (tile->picture() && tile->picture()->phase() == AppNetworkImage::Phase::loaded) return true;
        return false;
    })) << "the server serves the pictures it names";
}

} // namespace home_page_standin_tests
