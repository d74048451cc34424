#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_repository_impl.h"
#include "feature/store_analytics/data/store_analytics_ttl_cache.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/profit_loss_panel.h"
#include "feature/store_analytics/presentation/pages/store_overview_page.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "shared/ring_chart.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"
#include "support/zero_analytics_repository.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace profit_loss_panel_tests {

using namespace store_analytics;
using overview_detail::PnlStatementRow;
using overview_detail::ProfitLossPanel;
using testing_support::waitUntil;

// Green and red tell the sign of a profit or margin, grey marks a deduction, and ink is for the
// remaining statement lines.
const QColor kPlGreen(0x2E, 0x7D, 0x32), kPlRed(0xC6, 0x28, 0x28), kPlGrey(0x66, 0x70, 0x85), kPlInk(0x11, 0x18, 0x27);
// The statement uses the typographic minus with a space after it. Margin chips do not: they are
// expected with a plain hyphen, as in "-10.0%".
const QString kPlMinus = QStringLiteral("\u2212 ");

// Expected labels go through the same lookup as the panel's own, so the comparison holds whether
// or not the shipped texts are loaded.
QString plKey(const char *suffix) { return i18n(QStringLiteral("seller.overview.pnl_") + QLatin1String(suffix)); }

// Fills the pie and leaves the summary at its defaults, which is enough for tests of the ring and
// the legend.
ProfitAndLoss plPie(double basis, QList<ProfitAndLossSegment> segments) {
    ProfitAndLoss pl;
    pl.pie = {QStringLiteral("net_revenue"), basis, std::move(segments)};
    return pl;
}

TEST(ProfitLossPanel, SegmentsAboveZeroShareTheBasisAndTitleFromSevenPercent) {
    struct Case {
        const char *what;
        ProfitAndLoss pl;
        // The titles on the ring, where an empty string means that the section is drawn without
        // one. The legend's shares are listed separately because they follow another rule.
        QStringList titles;
        QStringList shares;
        QList<QColor> colors;
    };
    // A share is the amount divided by the basis: 600 of 1,000 is 60%. The limit for a title
    // applies before rounding, so 69 of 1,000, or 6.9 %, stays below seven and gets none, while
    // the legend rounds the same share to 7%.
    const Case cases[] = {
        {"costs, expenses and profit on 1,000; a zero segment left out",
         plPie(1000, {{"cogs", "Cost of goods", 600}, {"operating_expenses", "Expenses", 100}, {"net_profit", "Net profit", 300},
                      {"tax", "Tax", 0}}),
         {"60%", "10%", "30%"}, {"60%", "10%", "30%"}, {QColor(0xE6, 0x51, 0x00), QColor(0x15, 0x65, 0xC0), kPlGreen}},
        {"6.9 % has no title but its legend share reads 7 %",
         plPie(1000, {{"cogs", "", 69}, {"other", "Other", 931}}), {"", "93%"}, {"7%", "93%"}, {QColor(0xE6, 0x51, 0x00), QColor(0x6B, 0x72, 0x80)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProfitLossPanel panel(c.pl, false);
        ASSERT_NE(panel.chart(), nullptr);
        const auto sections = panel.chart()->sections();
        const auto legend = panel.legendRows();
        // The sizes must agree before the loop uses one index for the ring, the legend and the
        // expected lists. In the first case four segments give three sections, because the tax is
        // 0.
        ASSERT_EQ(sections.size(), c.titles.size());
        ASSERT_EQ(legend.size(), c.titles.size());
        for (int i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(sections[i].title, c.titles[i]) << i;
            EXPECT_EQ(sections[i].color, c.colors[i]) << i;
            EXPECT_EQ(sections[i].radius, 52) << i;
            EXPECT_EQ(legend[i].share, c.shares[i]) << i;
            EXPECT_EQ(legend[i].color, c.colors[i]) << i;
        }
        EXPECT_EQ(panel.chart()->holeRadius(), 44);
        EXPECT_EQ(panel.chart()->height(), 170);
    }
    // Reuses the second case because its first segment has an empty label.
    ProfitLossPanel withKeys(cases[1].pl, false);
    EXPECT_EQ(withKeys.legendRows()[0].label, QStringLiteral("cogs"));  // no label: the key
    EXPECT_EQ(withKeys.legendRows()[0].amount, QStringLiteral("$69.00"));
    EXPECT_EQ(withKeys.centreLabel(), plKey("net_revenue"));
    EXPECT_EQ(withKeys.centreAmount(), QStringLiteral("$1,000.00"));
}

TEST(ProfitLossPanel, StatementTellsDeductionsAndALossByPrefixAndColour) {
    ProfitAndLoss pl = plPie(500, {{"cogs", "Cost", 450}, {"operating_expenses", "Expenses", 100}});
    // These figures do not add up, since 600 less 80 is not -20. A row therefore has to print the
    // field it was given; a panel that worked out net sales from the lines above would fail.
    pl.summary = {600, 80, 0, -20, 500, 450, 50, 100, -50, 0};
    ProfitLossPanel panel(pl, false);
    // Deductions carry the minus and the grey even at zero, as the refunds show. Of the results,
    // gross profit and net profit take their colour from their sign: 50 is green, -50 is red with
    // the minus in front.
    const QList<PnlStatementRow> expected{
        {plKey("gross_sales"), "$600.00", kPlInk, false},
        {plKey("discounts"), kPlMinus + "$80.00", kPlGrey, false},
        {plKey("net_sales"), "$20.00", kPlInk, true},  // negative, but not a line coloured by sign
        {plKey("refunds"), kPlMinus + "$0.00", kPlGrey, false},
        {plKey("net_revenue"), "$500.00", kPlInk, true},
        {plKey("cogs"), kPlMinus + "$450.00", kPlGrey, false},
        {plKey("gross_profit"), "$50.00", kPlGreen, true},
        {plKey("operating_expenses"), kPlMinus + "$100.00", kPlGrey, false},
        {plKey("net_profit"), kPlMinus + "$50.00", kPlRed, true},
    };
    const auto rows = panel.statementRows();
    ASSERT_EQ(rows.size(), expected.size());
    // Compared field by field, so that a failure names the row and the field that differ.
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, expected[i].label) << i;
        EXPECT_EQ(rows[i].amount, expected[i].amount) << i;
        EXPECT_EQ(rows[i].color, expected[i].color) << i;
        EXPECT_EQ(rows[i].emphasised, expected[i].emphasised) << i;
    }
    const auto chips = panel.marginChips();
    ASSERT_EQ(chips.size(), 3);
    // Gross margin is 50 / 500 = 10.0%, net margin is -50 / 500 = -10.0%, and the third chip is
    // the discount's part of gross sales, 80 / 600 = 13.3%.
    EXPECT_EQ(chips[0].value, QStringLiteral("10.0%"));
    EXPECT_EQ(chips[0].color, kPlGreen);
    EXPECT_EQ(chips[1].value, QStringLiteral("-10.0%"));
    EXPECT_EQ(chips[1].color, kPlRed);
    EXPECT_EQ(chips[2].value, QStringLiteral("13.3%"));
    EXPECT_TRUE(panel.warningText().isEmpty());
}

TEST(ProfitLossPanel, ChipsStatementChartAndWarningAppearOnlyWithTheirFigures) {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    // Runs on every way out of the test, including a failed ASSERT, so the English texts do not
    // leak into tests that expect none.
    const auto restore = qScopeGuard([] { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); });
    {
        // Nothing sold: neither chips nor statement, the no-data block, the basis text as received.
        ProfitAndLoss empty;
        empty.pie.basis = QStringLiteral("net_sales");
        ProfitLossPanel panel(empty, false);
        EXPECT_TRUE(panel.marginChips().isEmpty());
        EXPECT_TRUE(panel.statementRows().isEmpty());
        EXPECT_EQ(panel.chart(), nullptr);
        EXPECT_EQ(panel.centreLabel(), QStringLiteral("net_sales"));
        EXPECT_TRUE(panel.warningText().isEmpty());
        EXPECT_FALSE(panel.showsProgress());
    }
    {
        // Revenue 0 with a gross profit: both margins 0.0 % and green; a positive basis with no
        // positive segment still has no chart.
        ProfitAndLoss pl = plPie(100, {{"cogs", "Cost", 0}});
        // Gross sales above zero bring the chips out while net revenue stays 0. The margin cannot
        // be worked out as 40 / 0, so it has to read 0.0% and count as not negative.
        pl.summary.grossSales = 10;
        pl.summary.grossProfit = 40;
        pl.summary.missingCostLines = 3;
        ProfitLossPanel panel(pl, true);
        const auto chips = panel.marginChips();
        ASSERT_EQ(chips.size(), 3);
        // Covers the two margins that are measured against revenue; the third chip is measured
        // against gross sales.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(chips[i].value, QStringLiteral("0.0%"));
            EXPECT_EQ(chips[i].color, kPlGreen);
        }
        EXPECT_EQ(panel.chart(), nullptr);
        EXPECT_TRUE(panel.showsProgress());
        EXPECT_TRUE(panel.warningText().startsWith(QStringLiteral("3 sold lines"))) << panel.warningText().toStdString();
    }
}

// The labels depend on the machine's time zone, so the test fixes one that is far enough from UTC
// to move a date.
TEST(ProfitLossPanel, TheRangeShowsTheLocalDaysOfThePeriod) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    struct Case {
        const char *from;
        const char *to;
        // No value means that the range is left out as a whole: one missing or unreadable end is
        // enough, even when the other is valid.
        std::optional<QString> range;
    };
    // In the first row the end, 16:59:59.999 UTC on June 8, is 23:59:59.999 local time on that
    // same day, so the label closes with Jun 8 and not Jun 9. Plain dates have no time to convert
    // and must not shift.
    const Case cases[] = {
        // Local midnight is 17:00 UTC the day before: shown as the local day, not the UTC one.
        {"2026-06-01T17:00:00.000Z", "2026-06-08T16:59:59.999Z", QStringLiteral("Jun 2 - Jun 8")},
        {"2026-06-02T00:00:00+07:00", "2026-06-02T23:59:59+07:00", QStringLiteral("Jun 2 - Jun 2")},
        {"2026-12-31", "2027-01-06", QStringLiteral("Dec 31 - Jan 6")},  // calendar days as written
        {"2026-06-01T17:00:00Z", "", std::nullopt},
        {"yesterday", "2026-06-08T16:59:59Z", std::nullopt},
    };
    for (const auto &c : cases) {
        const ProfitAndLossPeriod period{QLatin1String(c.from), QLatin1String(c.to)};
        EXPECT_EQ(ProfitLossPanel::rangeLabel(period), c.range) << c.from << " " << c.to;
    }
    // On a panel the absent range turns into an empty text, here because the period has a start
    // but no end.
    ProfitAndLoss pl;
    pl.period = {QLatin1String(cases[0].from), QString()};
    EXPECT_TRUE(ProfitLossPanel(pl, false).rangeText().isEmpty());
}

TEST(ProfitLossPanel, TheLegendStandsBesideTheChartFrom520Wide) {
    const ProfitAndLoss pl = plPie(100, {{"net_profit", "Profit", 100}});
    // The limit of 520 applies to the width inside the panel, which is 32 less than the panel's
    // own. At 552 the legend stands beside the chart; at 551, with 519 inside, it does not.
    for (const auto &[width, beside] : {std::pair{520 + 32, true}, std::pair{519 + 32, false}}) {
        QWidget window;
        auto *panel = new ProfitLossPanel(pl, false, &window);
        window.resize(width, 700);
        panel->resize(width, 700);
        // Qt holds back resize events for a hidden widget until it is shown, so the layout is read
        // after this call.
        window.show();
        EXPECT_EQ(panel->legendBesideChart(), beside) << width;
    }
}

class PlFailingAnalytics : public testing_support::ZeroAnalyticsRepository {
public:
    QCoro::Task<ProfitAndLoss> getProfitAndLoss(QString, SalesQueryType, bool) override {
        throw ServerException(QStringLiteral("Profit and loss is unavailable"));
        // Not reached, but its presence makes the function a coroutine. The exception then travels
        // in the task to whoever awaits it; without this line it would be thrown straight out of
        // the call.
        co_return {};
    }
};

// A panel that has been replaced can remain a hidden child for a while, so the search goes by
// visibility and not by the first match. Null means that the section shows no panel.
ProfitLossPanel *plShownPanel(QWidget *window) {
    for (auto *panel : window->findChildren<ProfitLossPanel *>())
        if (panel->isVisibleTo(window)) return panel;
    return nullptr;
}

TEST(ProfitLossSection, AFailedLoadShowsOnlyItsErrorCard) {
    // The shipped wording for the picture of the card.
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    // Declared before the window, so it runs after the window and its page are destroyed, and the
    // page does not live to see the texts emptied.
    const auto restoreTexts = qScopeGuard([] { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); });
    QWidget window;
    window.resize(1200, 900);
    auto *page = new StoreOverviewPage(&window, std::make_shared<PlFailingAnalytics>());
    page->resize(1200, 900);
    window.show();
    overview_detail::SectionError *error = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Picks the card by its message, so an error card from another section could not end the
        // wait.
        for (auto *card : window.findChildren<overview_detail::SectionError *>())
            if (card->message() == QStringLiteral("Profit and loss is unavailable")) error = card;
        return error != nullptr;
    }));
    EXPECT_EQ(plShownPanel(&window), nullptr);
    // One card in the whole window shows that the failure stays within its own section and that
    // the others still load.
    EXPECT_EQ(window.findChildren<overview_detail::SectionError *>(QStringLiteral("sectionError")).size(), 1);
    testing_support::saveScreenshot(error, QStringLiteral("overview_pnl_error.png"));
}

// The overview over the real repository and the stand-in, signed in as PP01's seller.
struct PlStandinFixture : ::testing::Test {
    // First member, so destroyed last: the window that sends requests to it is gone by then.
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    }
    void TearDown() override {
        // The page goes before the texts are emptied, the same order as in the failed-load test
        // above.
        window.reset();
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }
    // Reads go to `prefix` under the API, where a test may mount answers of its own shape.
    std::shared_ptr<StoreAnalyticsRepository> signedInRepository(const QString &prefix = {}) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        auto api = std::make_shared<ApiClient>(session, config);
        const auto seller = testing_support::demo::seller();
        auth::AuthRepositoryImpl authRepo(api);
        // Signs in at the plain base address, before the prefix is applied, because a test mounts
        // only its own answers under the prefix and no login.
        testing_support::await(session->setAuth(testing_support::await(
            authRepo.login({seller.identifier, seller.password, testing_support::demo::storePhnomPenhId()}))));
        if (!prefix.isEmpty()) {
            // A relative prefix such as "shaped/" is resolved against the base, so it is appended
            // only if the base path ends in a slash; otherwise it would replace the last part of
            // the path.
            config.apiBaseUrl = standin.baseUrl().resolved(QUrl(prefix));
            // The second client shares the session, so it is already signed in.
            api = std::make_shared<ApiClient>(session, config);
        }
        return std::make_shared<StoreAnalyticsRepositoryImpl>(api, std::make_shared<StoreAnalyticsTtlCache>());
    }
    // Returns null when no panel appears in time, since ASSERT macros cannot be used in a function
    // that returns a value. Callers check the result, which stays owned by `window`.
    ProfitLossPanel *open(std::shared_ptr<StoreAnalyticsRepository> repository) {
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        auto *page = new StoreOverviewPage(window.get(), std::move(repository));
        page->resize(1200, 900);
        window->show();
        if (!waitUntil([&] { return plShownPanel(window.get()) != nullptr; })) return nullptr;
        return plShownPanel(window.get());
    }
};

TEST_F(PlStandinFixture, ShowsCostsALossAndTheMissingCostWarning) {
    // A store at a loss, answered in the server's shape through the real client and repository.
    standin.server().router().add(
        QStringLiteral("GET"), QStringLiteral("shaped/stores/profit-and-loss"), standin::Access::viewManage(QStringLiteral("analytics")),
        [](const standin::Request &) {
            // Here the figures agree: 1,200 less 200 is 1,000, less costs of 900 is 100, less
            // expenses of 150 is a loss of 50. The loss is sent as a segment as well, to show that
            // the ring leaves it out.
            return standin::envelope(standin::Json{
                {"query_type", "all"},
                {"period", {{"from", "2026-06-01T17:00:00.000Z"}, {"to", "2026-06-02T16:59:59.999Z"}}},
                {"summary",
                 {{"gross_sales", 1200}, {"discounts", 200}, {"sales_tax", 0}, {"refunds", 0}, {"net_sales", 1000},
                  {"net_revenue", 1000}, {"cogs", 900}, {"gross_profit", 100}, {"operating_expenses", 150},
                  {"net_profit", -50}, {"missing_cost_lines", 2}}},
                {"pie",
                 {{"basis", "net_revenue"},
                  {"basis_amount", 1000},
                  {"segments", standin::Json::array({{{"key", "cogs"}, {"label", "Cost of goods"}, {"amount", 900}},
                                                     {{"key", "operating_expenses"}, {"label", "Operating expenses"}, {"amount", 150}},
                                                     {{"key", "net_profit"}, {"label", "Net profit"}, {"amount", -50}}})}}}});
        });
    // Set before the panel is built. At UTC+7 the period runs from midnight to the last
    // millisecond of June 2, so both ends show the same day.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    ProfitLossPanel *panel = open(signedInRepository(QStringLiteral("shaped/")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rangeText(), QStringLiteral("Jun 2 - Jun 2"));
    const auto rows = panel->statementRows();
    ASSERT_EQ(rows.size(), 9);
    // Rows 5 and 8 are the cost of goods and the net profit in the fixed order of nine. The
    // shipped texts are loaded, so real wording is compared here.
    EXPECT_EQ(rows[5].label, QStringLiteral("Cost of goods sold"));
    EXPECT_EQ(rows[5].amount, kPlMinus + QStringLiteral("$900.00"));
    EXPECT_EQ(rows[8].amount, kPlMinus + QStringLiteral("$50.00"));
    EXPECT_EQ(rows[8].color, kPlRed);
    // The second chip is the net margin, -50 / 1,000.
    EXPECT_EQ(panel->marginChips()[1].value, QStringLiteral("-5.0%"));
    // The loss is no section: only costs and expenses share the ring.
    ASSERT_NE(panel->chart(), nullptr);
    EXPECT_EQ(panel->chart()->sections().size(), 2);
    // Shares are taken of the basis, not of the segments drawn: 900 / 1,000 is 90%, whereas 900 /
    // 1,050 would round to 86%.
    EXPECT_EQ(panel->legendRows()[0].share, QStringLiteral("90%"));
    EXPECT_EQ(panel->centreLabel(), QStringLiteral("Net revenue"));
    EXPECT_EQ(panel->warningText(), QStringLiteral("2 sold lines have no cost price, so their profit is overstated."));
    testing_support::saveScreenshot(panel, QStringLiteral("overview_pnl_loss.png"));
}

// Expected values are derived from the server's own answer, so the test holds whatever the demo
// data contains.
TEST_F(PlStandinFixture, ShowsWhatTheStandInSendsNow) {
    auto repository = signedInRepository();
    // The period and the query type must be the ones the page asks for when it opens, or two
    // different answers would be compared.
    const ProfitAndLoss sent = testing_support::await(repository->getProfitAndLoss(QStringLiteral("today"), SalesQueryType::all, true));
    ProfitLossPanel *panel = open(repository);
    ASSERT_NE(panel, nullptr);
    const ProfitAndLossSummary &s = sent.summary;
    // The statement has its nine rows or none at all; sales, refunds or costs other than zero are
    // enough to bring it out.
    const bool hasFigures = s.grossSales != 0 || s.refunds != 0 || s.cogs != 0;
    EXPECT_EQ(panel->statementRows().size(), hasFigures ? 9 : 0);
    EXPECT_EQ(panel->warningText().isEmpty(), s.missingCostLines == 0);
    EXPECT_FALSE(panel->rangeText().isEmpty()) << "the stand-in always sends the period";
    int positive = 0;
    // The comparison adds 1 for an amount above zero and 0 otherwise, which gives the number of
    // legend rows to expect.
    for (const auto &segment : sent.pie.segments) positive += segment.amount > 0;
    EXPECT_EQ(panel->legendRows().size(), positive);
    // A chart needs both a positive basis and a positive segment; either one alone leaves the
    // no-data block.
    EXPECT_EQ(panel->chart() != nullptr, sent.pie.basisAmount > 0 && positive > 0);
}

} // namespace profit_loss_panel_tests
