#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/readable_controls.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>

#include <gtest/gtest.h>

using namespace store_analytics;
using testing_support::await;
namespace demo = testing_support::demo;

namespace {

// The overview page over the real repository and the stand-in, for a signed-in account.
struct OverviewAccessFixture : ::testing::Test {
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    // Owns the page through the Qt parent link, so resetting it closes and deletes the page too.
    // Tests reset it themselves, while the server and session are still there.
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
    }
    // The texts outlive the fixture in the shared object, so they are emptied for whatever test
    // runs next in this process.
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }

    // A store of nullopt signs in without choosing one, which is how the administrator case is
    // made.
    void signIn(const demo::Account &account, std::optional<QString> store) {
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, store}))));
        standin.clearRequests();
    }
    std::shared_ptr<StoreAnalyticsRepository> repository() {
        // A new cache for each page: figures or refusals from an earlier account cannot leak into
        // the next case.
        return std::make_shared<StoreAnalyticsRepositoryImpl>(api, std::make_shared<StoreAnalyticsTtlCache>());
    }
    void open() {
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        // Not a leak: the window passed as parent deletes the page. No layout joins the two, so
        // the page needs its own size.
        auto *page = new StoreOverviewPage(window.get(), repository());
        page->resize(1200, 900);
        window->show();
    }
    QList<overview_detail::SectionError *> errorCards() const {
        // Finds hidden cards as well as shown ones; callers that care about what is on screen have
        // to filter.
        return window->findChildren<overview_detail::SectionError *>();
    }
};

TEST_F(OverviewAccessFixture, ARefusedSectionSaysWhyOnceAndOffersNoRetry) {
    struct Case {
        const char *name;
        demo::Account account;
        std::optional<QString> store;
        const char *messageKey;
    };
    // Two different reasons for refusal: an account whose role in the store lacks analytics, and
    // an account with no store at all. The message key tells them apart.
    const Case cases[] = {
        {"cashier without analytics", demo::cashier(), demo::storePhnomPenhId(), "seller.overview.no_permission"},
        {"manager without analytics", demo::shop(), demo::storeBattambangId(), "seller.overview.no_permission"},
        {"administrator without a store", demo::admin(), std::nullopt, "seller.overview.store_required"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.account, c.store);
        open();
        // One notice in place of the panels, and no retry anywhere.
        const auto shownCards = [&] {
            QList<overview_detail::SectionError *> shown;
            // isVisibleTo asks whether a card would show within this window, so a card inside a
            // hidden panel is left out even if it was not hidden itself.
            for (auto *card : errorCards())
                if (card->isVisibleTo(window.get())) shown << card;
            return shown;
        };
        // Panels answer one by one: the first refused one alone is not yet the notice.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            // Both conditions are needed. Checking the count alone would already be satisfied by
            // the first panel to be refused.
            const auto shown = shownCards();
            return shown.size() == 1 && shown.first()->objectName() == QStringLiteral("overviewRefused");
        }));
        // Gives late events a chance to bring up a second card before the count is checked again.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(shownCards().size(), 1);
        auto *notice = shownCards().first();
        EXPECT_EQ(notice->objectName(), QStringLiteral("overviewRefused"));
        EXPECT_EQ(notice->message(), i18n(QLatin1String(c.messageKey)));
        // Counts hidden cards too, which is why it can be 8 while a single one is shown.
        EXPECT_EQ(errorCards().size(), 8);  // every panel was refused on its own
        for (auto *card : errorCards()) {
            const auto *retry = card->findChild<QPushButton *>(QStringLiteral("sectionRetry"));
            // The button exists even where it is not offered, so the check is on its visibility.
            // Asserting the pointer first keeps the next line from dereferencing null.
            ASSERT_NE(retry, nullptr);
            EXPECT_FALSE(retry->isVisibleTo(card));
            EXPECT_EQ(card->message(), i18n(QLatin1String(c.messageKey)));
        }
        // With the notice in place the panel titles must be gone as well. The loop finds them by
        // their translated text, so it depends on the texts loaded in SetUp.
        for (const char *title : {"seller.overview.revenue_title", "seller.overview.stock_level_title"})
            for (auto *label : window->findChildren<QLabel *>(QStringLiteral("sectionTitle")))
                if (label->text() == i18n(QLatin1String(title))) EXPECT_FALSE(label->isVisibleTo(window.get())) << title;
        // The cases with a store write to the same file name, so the picture left at the end is
        // the manager's.
        if (c.store) {
            const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
            QDir().mkpath(dir);
            EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/store_overview_refused.png")));
        }
        // Removes this case's page before the next account signs in, so its cards are not there to
        // be counted.
        window.reset();
    }
}

// What a person reads on the open page, buttons and labels alike.
QStringList shownTexts(const QWidget *window) {
    // Filters by visibility within the window, since findChildren also returns labels and buttons
    // on hidden panels.
    QStringList texts;
    for (auto *label : window->findChildren<QLabel *>())
        if (label->isVisibleTo(window)) texts << label->text();
    for (auto *button : window->findChildren<QPushButton *>())
        if (button->isVisibleTo(window)) texts << button->text();
    return texts;
}

TEST_F(OverviewAccessFixture, TheOpenPageTakesANewLanguageAtOnce) {
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    // Runs on each way out, including a failed ASSERT, which returns from the test early;
    // otherwise Khmer would stay active for later tests.
    const auto english = qScopeGuard([] { Localization::instance().setLanguage(QStringLiteral("en")); });
    signIn(demo::seller(), demo::storePhnomPenhId());
    const char *keys[] = {"seller.overview.title", "seller.period.today", "seller.period.days_7",
                          "seller.overview.revenue_title", "seller.overview.revenue_forecast_title",
                          "seller.overview.summary_income"};
    // Switches the language and leaves it switched, so the last call decides which one is active.
    const auto textIn = [](const char *language, const char *key) {
        Localization::instance().setLanguage(QLatin1String(language));
        return i18n(QLatin1String(key));
    };
    QStringList englishTexts, khmerTexts;
    // Khmer is collected first and English second, so the page below opens in English.
    for (const char *key : keys) khmerTexts << textIn("km", key);
    for (const char *key : keys) englishTexts << textIn("en", key);
    open();
    // Panels fill in as their answers arrive, so the English titles are waited for and not
    // expected straight after opening.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        const QStringList shown = shownTexts(window.get());
        return std::all_of(englishTexts.begin(), englishTexts.end(), [&](const QString &t) { return shown.contains(t); });
    }));
    // No events are processed between this line and the reading below: the visible texts must
    // change within the call itself.
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QStringList shown = shownTexts(window.get());
    for (int i = 0; i < khmerTexts.size(); ++i) {
        EXPECT_TRUE(shown.contains(khmerTexts[i])) << keys[i];
        // A text left in English next to its translation would pass the check above; this one
        // catches it.
        EXPECT_FALSE(shown.contains(englishTexts[i])) << keys[i];
    }
    window.reset();
}

TEST_F(OverviewAccessFixture, ThePeriodTabsReadWholeAtEveryWidthInBothLanguages) {
    // Held for the whole test, since the widths of the tabs depend on the look in force when they
    // are measured.
    const testing_support::AppLookScope look;
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    const auto english = qScopeGuard([] { Localization::instance().setLanguage(QStringLiteral("en")); });
    signIn(demo::seller(), demo::storePhnomPenhId());
    open();
    // Looked up once and used through all four combinations, so the selector has to survive a
    // language change and not be rebuilt.
    auto *selector = window->findChild<QWidget *>(QStringLiteral("periodSelector"));
    ASSERT_TRUE(selector);
    for (const int width : {800, 1280}) {
        for (const char *language : {"en", "km"}) {
            SCOPED_TRACE(std::to_string(width) + " " + language);
            window->resize(width, 900);
            // The page does not follow the window's size by itself, so the new width has to be
            // given to both.
            window->findChild<StoreOverviewPage *>()->resize(width, 900);
            Localization::instance().setLanguage(QLatin1String(language));
            // Resizing and new texts merely post layout requests. They are delivered here, because
            // measuring before that would judge the old geometry.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            // An empty list means no control had its text cut; on failure the comparison prints
            // the ones that had.
            EXPECT_EQ(testing_support::clippedControls(selector), QStringList());
        }
    }
    window.reset();
}

TEST_F(OverviewAccessFixture, APageClosedWhileItsFiguresAreHeldTakesNoLateAnswer) {
    signIn(demo::seller(), demo::storePhnomPenhId());
    standin.holdAnswers(QStringLiteral("stores/overview/summary-cards"));
    open();
    // Makes sure the figures are really under way before the page goes; closing earlier would
    // leave nothing to arrive late.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    window.reset();
    // The answer is released after the page and its widgets are destroyed, so a callback that
    // still used them would run into deleted objects.
    ASSERT_EQ(standin.releaseHeldAnswers(), 1);
    // Lets the late answer travel through the client and the repository. No expectation follows:
    // getting through these turns without a crash is the result.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    // Plain event processing may leave deferred deletions waiting, so they are forced to run
    // inside this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
