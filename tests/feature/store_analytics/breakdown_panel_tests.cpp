#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/money_formatter.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "feature/store_analytics/presentation/pages/breakdown_panel.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "shared/ring_chart.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace breakdown_panel_tests {

using namespace store_analytics;
using overview_detail::BreakdownPanel;
using testing_support::waitUntil;

// Keep keys to ASCII, since QLatin1String would garble UTF-8 text. The order count defaults to 1
// for tests that look at revenue alone.
BreakdownSlice bpSlice(const char *key, double revenue, int orders = 1) { return {QLatin1String(key), revenue, orders}; }

// Goes through i18n instead of spelling the wording out, so the expected label follows whatever
// texts are loaded at that moment.
QString bpKey(const char *suffix) { return i18n(QStringLiteral("seller.overview.breakdown_") + QLatin1String(suffix)); }

TEST(BreakdownPanel, SectionsTitleFromEightPercentAndZeroSlicesKeepAHairline) {
    RevenueBreakdown breakdown;
    // The revenues add up to 100, so each one is also its own percentage: 8 sits exactly on the
    // title limit, 7.9 just below it, and 84.1 is shown as "84%".
    breakdown.byPaymentMethod = {bpSlice("cash", 8), bpSlice("CARD", 7.9), bpSlice("MOBILE_WALLET_PAY", 84.1), bpSlice("qr", 0, 2)};
    BreakdownPanel panel(breakdown);
    ASSERT_NE(panel.chart(), nullptr);
    const auto sections = panel.chart()->sections();
    struct Expected {
        double value;
        const char *title;
        QColor color;
        QString label;
        const char *amount;
    };
    // Rows follow the order of the slices. A key without wording of its own falls back to the key
    // with spaces for underscores. The slice without revenue is drawn as 0.0001, which keeps it in
    // the ring, while its legend row still says $0.00.
    const Expected expected[] = {
        {8, "8%", QColor(0xFF, 0xB3, 0x00), bpKey("key_cash"), "$8.00"},
        {7.9, "", QColor(0x5C, 0x6B, 0xC0), bpKey("key_card"), "$7.90"},  // a known key in capitals
        {84.1, "84%", QColor(0x26, 0xA6, 0x9A), QStringLiteral("MOBILE WALLET PAY"), "$84.10"},
        {0.0001, "", QColor(0xEF, 0x53, 0x50), bpKey("key_qr"), "$0.00"},
    };
    // The loop below indexes both lists up to 3, so a wrong count has to end the test here.
    ASSERT_EQ(sections.size(), 4);
    const auto legend = panel.legendRows();
    ASSERT_EQ(legend.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(sections[i].value, expected[i].value) << i;
        EXPECT_EQ(sections[i].title, QLatin1String(expected[i].title)) << i;
        EXPECT_EQ(sections[i].color, expected[i].color) << i;
        EXPECT_EQ(sections[i].radius, 46) << i;
        EXPECT_EQ(legend[i].color, expected[i].color) << i;  // legend marker and section share one colour
        EXPECT_EQ(legend[i].label, expected[i].label) << i;
        EXPECT_EQ(legend[i].amount, QLatin1String(expected[i].amount)) << i;
    }
    EXPECT_TRUE(panel.moreText().isEmpty());
    EXPECT_EQ(panel.chart()->holeRadius(), 34);
    EXPECT_EQ(panel.chart()->size(), QSize(132, 132));
}

TEST(BreakdownPanel, SevenSlicesDrawSevenSectionsAndListFiveWithALineForTwoMore) {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    // The guard runs even when an ASSERT leaves the test early; otherwise the English texts would
    // leak into later tests.
    const auto restore = qScopeGuard([] { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); });
    RevenueBreakdown breakdown;
    // Revenue runs from 10 to 16 and orders from 1 to 7, so the first legend row exercises the
    // singular and the fifth the plural. The slices share one key, so merging them by key would
    // break the count of seven.
    for (int i = 0; i < 7; ++i) breakdown.bySource.append(bpSlice("web", 10 + i, i + 1));
    BreakdownPanel panel(breakdown);
    // A new panel starts on the payment dimension, which has no slices here, so there is no chart
    // to read before this switch.
    panel.selectDimension(BreakdownPanel::Dimension::source);
    ASSERT_NE(panel.chart(), nullptr);
    const auto sections = panel.chart()->sections();
    ASSERT_EQ(sections.size(), 7);
    // The colours start over at the seventh section: index 6 takes the colour of index 0, while
    // index 5 still has a different one.
    EXPECT_EQ(sections[6].color, sections[0].color);
    EXPECT_NE(sections[5].color, sections[0].color);
    const auto legend = panel.legendRows();
    ASSERT_EQ(legend.size(), 5);
    EXPECT_EQ(legend[0].orders, QStringLiteral("1 order"));
    EXPECT_EQ(legend[4].orders, QStringLiteral("5 orders"));
    // Seven slices less the five listed rows leaves two.
    EXPECT_EQ(panel.moreText(), QStringLiteral("+2 more"));
}

TEST(BreakdownPanel, ChipsSwitchDimensionsAndClearTheTouchedSection) {
    RevenueBreakdown breakdown;
    breakdown.byPaymentMethod = {bpSlice("cash", 0), bpSlice("card", 0)};  // no revenue: the empty text
    breakdown.bySource = {bpSlice("pos", 30), bpSlice("web", 70)};
    breakdown.byOrderType = {bpSlice("standard", 50), bpSlice("app", 50)};
    QWidget window;
    window.resize(500, 300);
    auto *panel = new BreakdownPanel(breakdown, &window);
    panel->resize(500, 300);
    // The window is shown before any mouse event, so that the chips and the chart have their
    // places when points on them are worked out.
    window.show();
    EXPECT_EQ(panel->dimension(), BreakdownPanel::Dimension::payment);
    EXPECT_TRUE(panel->showsEmptyText());
    EXPECT_EQ(panel->chart(), nullptr);

    QTest::mouseClick(panel->chip(BreakdownPanel::Dimension::source), Qt::LeftButton);
    ASSERT_NE(panel->chart(), nullptr);
    EXPECT_FALSE(panel->showsEmptyText());
    // Hovering a section enlarges it; leaving the chart ends the touch.
    RingChart *chart = panel->chart();
    // The point comes from the chart itself, because it depends on how the slices share the ring.
    // Section 1 is "web" with 70 of 100.
    QTest::mouseMove(chart, chart->sectionCentre(1).toPoint());
    EXPECT_EQ(panel->touchedSection(), 1);
    EXPECT_EQ(chart->sections()[1].radius, 52);
    EXPECT_EQ(chart->sections()[0].radius, 46);
    // The chart is 132 pixels wide and high, so this is its middle. The mouse is still over the
    // widget, but within the hole's radius of 34 no section is touched.
    QTest::mouseMove(chart, QPoint(66, 66));  // the hole
    EXPECT_EQ(panel->touchedSection(), -1);
    // A press touches a section without a move first, and the release ends the touch although the
    // pointer is still over that section.
    QTest::mousePress(chart, Qt::LeftButton, {}, chart->sectionCentre(0).toPoint());
    EXPECT_EQ(panel->touchedSection(), 0);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, chart->sectionCentre(0).toPoint());
    EXPECT_EQ(panel->touchedSection(), -1);

    // Switching while a section is touched shows the other chart with nothing enlarged.
    panel->setTouchedSection(1);
    // The order type dimension also has a section 1, so a touch carried over by mistake would show
    // up below as a radius of 52.
    QTest::mouseClick(panel->chip(BreakdownPanel::Dimension::type), Qt::LeftButton);
    EXPECT_EQ(panel->dimension(), BreakdownPanel::Dimension::type);
    EXPECT_EQ(panel->touchedSection(), -1);
    for (const auto &section : panel->chart()->sections()) EXPECT_EQ(section.radius, 46);
    // The chip already chosen only clears the touched section.
    panel->setTouchedSection(0);
    QTest::mouseClick(panel->chip(BreakdownPanel::Dimension::type), Qt::LeftButton);
    EXPECT_EQ(panel->dimension(), BreakdownPanel::Dimension::type);
    EXPECT_EQ(panel->touchedSection(), -1);
}

// Counts breakdown reads; fails them while `fail` is set.
class BpFailingAnalytics : public testing_support::ZeroAnalyticsRepository {
public:
    // Starts as true, so the page's first load ends in the error card.
    bool fail = true;
    int reads = 0;
    // Read when a load runs, so a test has to change it before triggering that load.
    RevenueBreakdown answer;
    // The co_return makes this a coroutine, so the exception reaches the caller when it awaits the
    // task, as a failed request would. The arguments are ignored: each period and channel gets the
    // same answer.
    QCoro::Task<RevenueBreakdown> getRevenueBreakdown(QString, SalesQueryType, bool) override {
        ++reads;
        if (fail) throw ServerException(QStringLiteral("Breakdown is unavailable"));
        const RevenueBreakdown copy = answer;
        co_return copy;
    }
};

// A replaced panel can linger hidden in the window, so the first match by type may be a stale one;
// visibility decides. Returns null while no panel is shown, for instance behind the error card.
BreakdownPanel *bpShownPanel(QWidget *window) {
    for (auto *panel : window->findChildren<BreakdownPanel *>())
        if (panel->isVisibleTo(window)) return panel;
    return nullptr;
}

TEST(BreakdownSection, FailsIntoItsErrorCardAndNewFiguresKeepTheChosenDimension) {
    // The shipped wording for the picture of the card.
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    const auto restoreTexts = qScopeGuard([] { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); });
    auto repo = std::make_shared<BpFailingAnalytics>();
    repo->answer.byPaymentMethod = {bpSlice("cash", 40)};
    repo->answer.bySource = {bpSlice("pos", 30), bpSlice("web", 70)};
    QWidget window;
    window.resize(1200, 900);
    auto *page = new StoreOverviewPage(&window, repo);
    page->resize(1200, 900);
    window.show();
    overview_detail::SectionError *error = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Other sections can show cards of the same type, so the card is picked by the message
        // this repository throws.
        for (auto *card : window.findChildren<overview_detail::SectionError *>())
            if (card->message() == QStringLiteral("Breakdown is unavailable")) error = card;
        return error != nullptr;
    }));
    EXPECT_EQ(bpShownPanel(&window), nullptr);
    testing_support::saveScreenshot(error, QStringLiteral("overview_breakdown_error.png"));

    // The flag has to be cleared first, because the retry reads it when it asks the repository
    // again.
    repo->fail = false;
    error->retry();
    ASSERT_TRUE(waitUntil([&] { return bpShownPanel(&window) != nullptr; }));
    BreakdownPanel *panel = bpShownPanel(&window);
    // Both settings differ from those of a new panel, which starts on payment with nothing
    // touched. Finding them on a later panel therefore proves that they were carried over.
    panel->selectDimension(BreakdownPanel::Dimension::source);
    panel->setTouchedSection(1);
    // Another channel's figures replace the card; its dimension and touched section stay.
    repo->answer.bySource = {bpSlice("pos", 60), bpSlice("web", 40)};
    page->changeQueryType(SalesQueryType::online);
    // The card is replaced while the holder refreshes and again when the new figures arrive.
    const auto showsNewFigures = [&] {
        // The old panel may already be deleted, so its pointer is compared but not dereferenced. A
        // new panel alone is not enough either, since it may still carry the earlier figures with
        // "30%" first.
        BreakdownPanel *shown = bpShownPanel(&window);
        return shown && shown != panel && shown->chart() && shown->chart()->sections()[0].title == QStringLiteral("60%");
    };
    ASSERT_TRUE(waitUntil(showsNewFigures));
    BreakdownPanel *fresh = bpShownPanel(&window);
    EXPECT_EQ(fresh->dimension(), BreakdownPanel::Dimension::source);
    EXPECT_EQ(fresh->touchedSection(), 1);
    EXPECT_EQ(fresh->chart()->sections()[0].title, QStringLiteral("60%"));
    EXPECT_EQ(fresh->chart()->sections()[1].radius, 52);
}

// The card over the real repository and the stand-in, for the seller of PP01.
TEST(BreakdownSection, ShowsWhatTheStandInSendsForThePeriod) {
    // Declared first and so destroyed last: the window, the repository and the client are gone
    // before the server they talk to.
    testing_support::StandinServer standin;
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    const auto restore = qScopeGuard([] { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); });
    auto session = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                 std::make_shared<testing_support::InMemoryPreferences>());
    auto config = AppConfig::defaults();
    config.apiBaseUrl = standin.baseUrl();
    config.appToken = standin.appToken();
    auto api = std::make_shared<ApiClient>(session, config);
    const auto seller = testing_support::demo::seller();
    auth::AuthRepositoryImpl authRepo(api);
    // The login answer goes into the session that the client was built with, so this has to finish
    // before the first analytics read.
    testing_support::await(session->setAuth(testing_support::await(
        authRepo.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
    auto repository = std::make_shared<StoreAnalyticsRepositoryImpl>(api, std::make_shared<StoreAnalyticsTtlCache>());
    // This direct read gives the reference that the page is compared with later. The page gets the
    // same repository object.
    const RevenueBreakdown sent = testing_support::await(repository->getRevenueBreakdown(QStringLiteral("30d"), SalesQueryType::all, true));
    ASSERT_FALSE(sent.byPaymentMethod.isEmpty()) << "the seed has sales in the last 30 days";

    QWidget window;
    window.resize(1200, 900);
    auto *page = new StoreOverviewPage(&window, repository);
    page->resize(1200, 900);
    window.show();
    page->changePeriod(QStringLiteral("30d"));
    QStringList amounts;
    // The legend stops at kLegendRows, so the expected list has to stop there too, or a seller
    // with more payment methods would never match.
    for (int i = 0; i < sent.byPaymentMethod.size() && i < BreakdownPanel::kLegendRows; ++i)
        amounts << QStringLiteral("$") + MoneyFormatter::formatNumber(sent.byPaymentMethod[i].revenue, 2);
    // Gives an empty list while no panel is shown, so the wait below simply goes on.
    const auto shownAmounts = [&] {
        QStringList shown;
        if (BreakdownPanel *panel = bpShownPanel(&window))
            for (const auto &row : panel->legendRows()) shown << row.amount;
        return shown;
    };
    // Comparing the whole list also waits out any figures from the period the page opened with.
    ASSERT_TRUE(waitUntil([&] { return shownAmounts() == amounts; })) << shownAmounts().join(u' ').toStdString();
    BreakdownPanel *panel = bpShownPanel(&window);
    const auto legend = panel->legendRows();
    for (int i = 0; i < legend.size(); ++i) {
        EXPECT_EQ(legend[i].label, BreakdownPanel::keyLabel(sent.byPaymentMethod[i].key));
        EXPECT_FALSE(legend[i].label.startsWith(QStringLiteral("seller.")));  // shipped wording, not a key
    }
    // The chart has no such limit: it draws a section for every slice, including those the legend
    // leaves out.
    EXPECT_EQ(panel->chart()->sections().size(), sent.byPaymentMethod.size());
}

} // namespace breakdown_panel_tests
