// The financial report tab over the real holder, repository and export service at the stand-in.
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/permission_guard.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/data/services/report_export_texts.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/financial_report_cubit.h"
#include "feature/reports/presentation/financial_report_tab.h"
#include "feature/reports/presentation/report_periods.h"
#include "report_tab_fixture.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "shared/ring_chart.h"
#include "support/passed_statuses.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/recording_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace financial_report_tab_test {

using reports::FinancialReportCubit;
using reports::FinancialReportTab;
using reports::FinancialStatus;
using reports::SalesChannelFilter;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
using Content = FinancialReportTab::Content;
using report_tab_fixture::reportCsvRows;
using report_tab_fixture::reportHasMessage;
using report_tab_fixture::reportMessageLabels;

QString financialLabelText(const QWidget *in, const QString &name) {
    const auto *label = in ? in->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

// A statement with every case the screen must draw: a deduction of 12.50, a negative net profit,
// lines without cost, a pie segment of 5 % and one of 0, a comparison lacking "net_profit".
standin::Json craftedStatement() {
    const standin::Json summary = {{"gross_sales", 1234.5}, {"discounts", 12.5},  {"sales_tax", 3.25},
                                   {"refunds", 0},          {"net_sales", 1222},  {"net_revenue", 1222},
                                   {"cogs", 2000},          {"gross_profit", -778}, {"operating_expenses", 456.5},
                                   {"net_profit", -1234.5}, {"missing_cost_lines", 3}};
    // The channels add up to the summary, each line following from those before it.
    const standin::Json online = {{"gross_sales", 1000}, {"discounts", 0},       {"sales_tax", 3.25},
                                  {"refunds", 0},        {"net_sales", 1000},    {"net_revenue", 1000},
                                  {"cogs", 1500.25},     {"gross_profit", -500.25}, {"operating_expenses", 399.75},
                                  {"net_profit", -900},  {"missing_cost_lines", 2}};
    const standin::Json pos = {{"gross_sales", 234.5}, {"discounts", 12.5},      {"sales_tax", 0},
                               {"refunds", 0},         {"net_sales", 222},       {"net_revenue", 222},
                               {"cogs", 499.75},       {"gross_profit", -277.75}, {"operating_expenses", 56.75},
                               {"net_profit", -334.5}, {"missing_cost_lines", 1}};
    return {{"query_type", "all"},
            {"summary", summary},
            {"channels", {{"total", summary}, {"online", online}, {"pos", pos}}},
            {"pie",
             {{"basis_amount", 1222},
              {"segments",
               standin::Json::array({{{"key", "cogs"}, {"label", "COGS"}, {"amount", 1160.9}},
                                     {{"key", "operating_expenses"}, {"label", "Opex"}, {"amount", 61.1}},
                                     {{"key", "shipping"}, {"label", "Shipping"}, {"amount", 0}}})}}}};
}

// Only discounts and refunds: nothing the statement counts as data.
standin::Json discountsOnlyStatement() {
    const standin::Json summary = {{"discounts", 5}, {"refunds", 2}};
    return {{"query_type", "all"},
            {"summary", summary},
            {"channels", {{"total", summary}, {"online", summary}, {"pos", nullptr}}},
            {"pie", {{"basis_amount", 0}, {"segments", standin::Json::array({{{"key", "cogs"}, {"amount", 0}}})}}}};
}

struct FinancialTabStandin : report_tab_fixture::ReportTabStandin<FinancialReportCubit, FinancialReportTab> {
    std::shared_ptr<reports::ReportsRepositoryImpl> repo;
    std::shared_ptr<reports::DataExportService> exporter = std::make_shared<reports::DataExportService>();
    // What the "crafted/" statement route answers; a status above 299 fails it.
    std::shared_ptr<standin::Json> crafted = std::make_shared<standin::Json>(craftedStatement());
    std::shared_ptr<int> craftedStatus = std::make_shared<int>(200);
    // What the "crafted/" comparison answers: changes against figures the previous period had, no
    // "net_profit" among the changes.
    std::shared_ptr<standin::Json> craftedComparison = std::make_shared<standin::Json>(standin::Json{
        {"current", {{"summary", {{"net_revenue", 112.34}, {"gross_profit", 47.47}, {"net_profit", 10}}}}},
        {"previous", {{"summary", {{"net_revenue", 100}, {"gross_profit", 50}, {"net_profit", 10}}}}},
        {"deltas", {{"net_revenue", 12.34}, {"gross_profit", -5.06}}}});

    void SetUp() override {
        ReportTabStandin::SetUp();
        repo = std::make_shared<reports::ReportsRepositoryImpl>(api);
        // A month of the seeded sales: the counter sold two days ago.
        reports::setReportTodayForTesting(QDate::currentDate().addDays(-2));
    }
    // Under "crafted/" the statement is `crafted` and the comparison `craftedComparison`; the real
    // routes' rights apply.
    std::shared_ptr<reports::ReportsRepositoryImpl> craftedRepository() {
        if (craftedRepo) return craftedRepo;
        auto &router = standin.server().router();
        const auto real = router.find(QStringLiteral("GET"), {QStringLiteral("reports"), QStringLiteral("financial")});
        EXPECT_TRUE(real.route);
        router.add(QStringLiteral("GET"), QStringLiteral("crafted/reports/financial"), real.route->access,
                   [body = crafted, status = craftedStatus](const standin::Request &) {
                       if (*status > 299) return standin::failure(*status, QStringLiteral("statement down"));
                       return standin::envelope(*body);
                   });
        router.add(QStringLiteral("GET"), QStringLiteral("crafted/reports/financial/comparison"), real.route->access,
                   [body = craftedComparison](const standin::Request &) { return standin::envelope(*body); });
        craftedRepo = std::make_shared<reports::ReportsRepositoryImpl>(
            clientAt(standin.baseUrl().resolved(QUrl(QStringLiteral("crafted/")))));
        return craftedRepo;
    }
    std::shared_ptr<reports::ReportsRepositoryImpl> craftedRepo;
    void openTab(QSize size = {1440, 900}, std::shared_ptr<reports::ReportsRepository> source = {}) {
        showTab(std::make_shared<FinancialReportCubit>(source ? source : repo, exporter), size);
    }
    bool settled() const {
        const auto status = cubit->state().status;
        return status == FinancialStatus::loaded || status == FinancialStatus::error;
    }
    void waitForLoad() { ASSERT_TRUE(waitUntil([this] { return settled(); })); }
    // Starts a load through `act` and waits until it is answered.
    template <class Act>
    void loadBy(Act act) {
        const int before = statementReads().size();
        act();
        ASSERT_TRUE(waitUntil([&] { return statementReads().size() > before && settled(); }));
    }
    QList<standin::RecordedRequest> statementReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/financial"));
    }
    QString sentFrom() const { return testing_support::queryValue(statementReads().last(), QStringLiteral("date_from")); }
    QString sentTo() const { return testing_support::queryValue(statementReads().last(), QStringLiteral("date_to")); }
    QString sentChannel() const { return testing_support::queryValue(statementReads().last(), QStringLiteral("query_type")); }
    void choosePeriodEntry(const QString &key) {
        const int index = tab->periodBox()->findData(key);
        ASSERT_GE(index, 0) << key.toStdString();
        tab->periodBox()->setCurrentIndex(index);
        Q_EMIT tab->periodBox()->activated(index);
    }
    QWidget *statementRow(const char *key) const {
        auto *card = tab->section(QStringLiteral("financialIncomeStatement"));
        return card ? card->findChild<QWidget *>(QStringLiteral("statement_") + QLatin1String(key)) : nullptr;
    }
};

TEST_F(FinancialTabStandin, MonthsReachTheServerAsTheirFirstAndLastDay) {
    signInAsOwner();
    const struct {
        QDate today;
        QStringList keys;
        QStringList labels;
        const char *chosen;
        const char *from;
        const char *to;
    } cases[] = {
        {QDate(2025, 3, 14),
         {"2025-01", "2025-02", "2025-03", "custom"},
         {"January 2025", "February 2025", "March 2025", "Custom range"},
         "2025-02",
         "2025-02-01",
         "2025-02-28"},
        {QDate(2024, 3, 2), {"2024-01", "2024-02", "2024-03", "custom"}, {}, "2024-02", "2024-02-01", "2024-02-29"},
        {QDate(2025, 1, 31), {"2025-01", "custom"}, {"January 2025", "Custom range"}, "2025-01", "2025-01-01", "2025-01-31"},
        {QDate(2025, 12, 1), {}, {}, "2025-11", "2025-11-01", "2025-11-30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        reports::setReportTodayForTesting(c.today);
        standin.clearRequests();
        openTab();
        waitForLoad();
        // The first load: today's month, all channels.
        ASSERT_EQ(statementReads().size(), 1);
        const QString month = c.today.toString(QStringLiteral("yyyy-MM"));
        EXPECT_EQ(tab->periodKey(), month);
        EXPECT_EQ(sentFrom(), month + QStringLiteral("-01"));
        EXPECT_EQ(sentTo(), c.today.addDays(c.today.daysInMonth() - c.today.day()).toString(Qt::ISODate));
        EXPECT_EQ(testing_support::queryValue(statementReads().last(), QStringLiteral("tz")), QStringLiteral("+07:00"));
        EXPECT_FALSE(testing_support::queryKeys(statementReads().last()).contains(QStringLiteral("query_type")));
        EXPECT_EQ(cubit->state().filter, reports::FinancialReportFilter::currentMonth(c.today));
        EXPECT_EQ(tab->periodBox()->currentData().toString(), month);
        if (!c.keys.isEmpty()) EXPECT_EQ(tab->periodKeys(), c.keys);
        else EXPECT_EQ(tab->periodKeys().size(), c.today.month() + 1);
        for (qsizetype i = 0; i < c.labels.size(); ++i) EXPECT_EQ(tab->periodBox()->itemText(int(i)), c.labels.at(i));
        EXPECT_FALSE(tab->customLine()->isVisible());

        loadBy([&] { choosePeriodEntry(QString::fromLatin1(c.chosen)); });
        EXPECT_EQ(sentFrom(), QString::fromLatin1(c.from));
        EXPECT_EQ(sentTo(), QString::fromLatin1(c.to));
        EXPECT_EQ(tab->periodKey(), QString::fromLatin1(c.chosen));
        closeTab();
    }
}

TEST_F(FinancialTabStandin, TheSeededMonthShowsStatementComparisonRingAndChannelCards) {
    signInAsOwner();
    const auto month = reports::FinancialReportFilter::currentMonth(reports::reportToday());
    const auto expected = await(repo->getFinancialReport(month));
    const auto comparison = await(repo->getFinancialComparison(month));
    ASSERT_GT(expected.summary.grossSales, 0);
    ASSERT_FALSE(expected.pieSegments.isEmpty());
    openTab();
    EXPECT_EQ(tab->content(), Content::loading);
    EXPECT_FALSE(tab->exportBar()->isVisible());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    EXPECT_EQ(tab->content(), Content::report);

    const auto &s = expected.summary;
    const struct {
        const char *key;
        QString amount;
    } rows[] = {
        {"gross_sales", MoneyFormatter::formatUsd(s.grossSales)},
        {"discounts", QStringLiteral("-") + MoneyFormatter::formatUsd(s.discounts)},
        {"net_sales", MoneyFormatter::formatUsd(s.netSales)},
        {"refunds", QStringLiteral("-") + MoneyFormatter::formatUsd(s.refunds)},
        {"net_revenue", MoneyFormatter::formatUsd(s.netRevenue)},
        {"cogs", QStringLiteral("-") + MoneyFormatter::formatUsd(s.cogs)},
        {"gross_profit", MoneyFormatter::formatUsd(s.grossProfit)},
        {"operating_expenses", QStringLiteral("-") + MoneyFormatter::formatUsd(s.operatingExpenses)},
        {"net_profit", MoneyFormatter::formatUsd(s.netProfit)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(financialLabelText(statementRow(row.key), QStringLiteral("statementAmount")), row.amount);
    }
    EXPECT_EQ(financialLabelText(statementRow("refunds"), QStringLiteral("statementLabel")), QStringLiteral("(Refunds)"));
    EXPECT_TRUE(financialLabelText(tab->section(QStringLiteral("financialIncomeStatement")), QStringLiteral("salesTaxMemo"))
                    .contains(MoneyFormatter::formatUsd(s.salesTax)));

    // The strip shows the server's changes, one decimal; a figure the month before did not have is
    // new, not the server's 100 %.
    auto *strip = tab->section(QStringLiteral("financialComparison"));
    ASSERT_TRUE(strip);
    for (const char *key : {"net_revenue", "gross_profit", "net_profit"}) {
        const double delta = comparison.delta(QString::fromLatin1(key));
        auto *chip = strip->findChild<QWidget *>(QStringLiteral("delta_") + QLatin1String(key));
        ASSERT_TRUE(chip) << key;
        const bool fromNothing = reports::export_texts::metricOf(comparison.previous.summary, QString::fromLatin1(key)) == 0;
        EXPECT_EQ(financialLabelText(chip, QStringLiteral("deltaValue")),
                  fromNothing ? QStringLiteral("new") : MoneyFormatter::formatNumber(std::abs(delta), 1) + QStringLiteral("%"))
            << key;
    }

    auto *pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->findChildren<QWidget *>(QStringLiteral("legendRow")).size(), expected.pieSegments.size());
    EXPECT_EQ(pie->findChild<RingChart *>()->sections().size(), expected.pieSegments.size());

    auto *cards = tab->section(QStringLiteral("financialChannelCards"));
    ASSERT_TRUE(cards);
    auto *online = cards->findChild<QWidget *>(QStringLiteral("financialChannelOnline"));
    auto *pos = cards->findChild<QWidget *>(QStringLiteral("financialChannelPos"));
    ASSERT_TRUE(online && pos);
    EXPECT_LT(online->x(), pos->x());
    EXPECT_EQ(online->width(), pos->width());
    EXPECT_EQ(financialLabelText(online->findChild<QWidget *>(QStringLiteral("mini_net_revenue")), QStringLiteral("miniAmount")),
              MoneyFormatter::formatUsd(expected.online.netRevenue));
    EXPECT_EQ(financialLabelText(pos->findChild<QWidget *>(QStringLiteral("mini_net_profit")), QStringLiteral("miniAmount")),
              MoneyFormatter::formatUsd(expected.pos.netProfit));
    EXPECT_EQ(financialLabelText(pos, QStringLiteral("channelTitle")), QStringLiteral("Point of sale"));

    ASSERT_TRUE(tab->exportBar()->isVisible());
    EXPECT_TRUE(tab->exportButton()->isVisible());
    EXPECT_TRUE(tab->exportButton()->isEnabled());
    EXPECT_EQ(tab->exportButton()->text(), QStringLiteral("Export"));
}

// The statement is not the Sales tab's sum: under it the tab says what it counts, in the language
// on screen.
TEST_F(FinancialTabStandin, TheStatementSaysWhichOrdersItCounts) {
    signInAsOwner();
    openTab();
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    const auto note = [&] {
        auto *card = tab->section(QStringLiteral("financialIncomeStatement"));
        return card ? card->findChild<QLabel *>(QStringLiteral("statementBasisNote")) : nullptr;
    };
    ASSERT_TRUE(note());
    EXPECT_TRUE(note()->isVisible());
    EXPECT_EQ(note()->text(), i18n(QStringLiteral("reports.financial.basis_note")));
    EXPECT_TRUE(note()->text().contains(QStringLiteral("approved")));
    const QString english = note()->text();
    Localization::instance().setLanguage(QStringLiteral("km"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(note());
    EXPECT_EQ(note()->text(), i18n(QStringLiteral("reports.financial.basis_note")));
    EXPECT_NE(note()->text(), english);
}

TEST_F(FinancialTabStandin, AmountsSignsColoursAndTheRingFollowTheStatement) {
    signInAsOwner();
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);

    const struct {
        const char *key;
        const char *label;
        const char *amount;
        const char *ink;
    } rows[] = {
        {"gross_sales", "Gross sales", "$1,234.50", nullptr},
        {"discounts", "(Discounts)", "-$12.50", "#ef6c00"},
        {"net_sales", "Net sales", "$1,222.00", nullptr},
        {"refunds", "(Refunds)", "$0.00", "#ef6c00"},
        {"gross_profit", "Gross profit", "-$778.00", nullptr},
        {"net_profit", "Net profit", "-$1,234.50", "#e53935"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        auto *line = statementRow(row.key);
        EXPECT_EQ(financialLabelText(line, QStringLiteral("statementLabel")), QString::fromUtf8(row.label));
        EXPECT_EQ(financialLabelText(line, QStringLiteral("statementAmount")), QString::fromUtf8(row.amount));
        if (row.ink) EXPECT_EQ(line->findChild<QLabel *>(QStringLiteral("statementAmount"))->property("ink").toString(),
                               QString::fromLatin1(row.ink));
    }
    EXPECT_EQ(financialLabelText(tab->section(QStringLiteral("financialDataQuality")), QStringLiteral("dataQualityText")),
              i18n(QStringLiteral("reports.financial.missing_cost_lines"), {{QStringLiteral("count"), 3}}));

    // A key the comparison lacks reads 0.0 % upward in green.
    auto *strip = tab->section(QStringLiteral("financialComparison"));
    ASSERT_TRUE(strip);
    const struct {
        const char *key;
        const char *text;
        bool up;
    } chips[] = {{"net_revenue", "12.3%", true}, {"gross_profit", "5.1%", false}, {"net_profit", "0.0%", true}};
    for (const auto &chip : chips) {
        SCOPED_TRACE(chip.key);
        auto *shown = strip->findChild<QWidget *>(QStringLiteral("delta_") + QLatin1String(chip.key));
        ASSERT_TRUE(shown);
        EXPECT_EQ(financialLabelText(shown, QStringLiteral("deltaValue")), QString::fromLatin1(chip.text));
        EXPECT_EQ(shown->property("up").toBool(), chip.up);
    }

    // 95 % carries its share; 5 % and the hairline of 0 carry none but are listed.
    auto *pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    const auto sections = pie->findChild<RingChart *>()->sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].title, QStringLiteral("95%"));
    EXPECT_EQ(sections[0].color, QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(sections[1].title, QString());
    EXPECT_EQ(sections[1].color, QColor(0x5C, 0x6B, 0xC0));
    EXPECT_GT(sections[2].value, 0);
    EXPECT_LT(sections[2].value, 0.001);
    const auto legend = pie->findChildren<QWidget *>(QStringLiteral("legendRow"));
    ASSERT_EQ(legend.size(), 3);
    const char *labels[] = {"Cost of goods sold", "Operating expenses", "Shipping"};
    const char *amounts[] = {"$1,160.90", "$61.10", "$0.00"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(financialLabelText(legend[i], QStringLiteral("legendLabel")), QString::fromLatin1(labels[i]));
        EXPECT_EQ(financialLabelText(legend[i], QStringLiteral("legendAmount")), QString::fromLatin1(amounts[i]));
    }
    EXPECT_TRUE(tab->exportButton()->isEnabled());

    // Discounts and refunds alone are no data: statement and channel cards, no ring, no export.
    *crafted = discountsOnlyStatement();
    await(tab->refresh());
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::completed);
    EXPECT_EQ(financialLabelText(statementRow("discounts"), QStringLiteral("statementAmount")), QStringLiteral("-$5.00"));
    EXPECT_EQ(financialLabelText(statementRow("net_profit"), QStringLiteral("statementAmount")), QStringLiteral("$0.00"));
    EXPECT_EQ(statementRow("net_profit")->findChild<QLabel *>(QStringLiteral("statementAmount"))->property("ink").toString(),
              QStringLiteral("#388e3c"));
    EXPECT_FALSE(tab->section(QStringLiteral("financialPieCard")));
    EXPECT_FALSE(tab->section(QStringLiteral("financialDataQuality")));
    EXPECT_TRUE(tab->section(QStringLiteral("financialChannelCards")));
    EXPECT_TRUE(tab->exportBar()->isVisible());
    EXPECT_FALSE(tab->exportButton()->isEnabled());

    // A failed reload keeps the statement on screen and says why; the pull hears it failed.
    *craftedStatus = 503;
    await(tab->refresh());
    ASSERT_EQ(cubit->state().status, FinancialStatus::error);
    EXPECT_EQ(tab->refreshController()->headerPhase(), HPhase::failed);
    EXPECT_EQ(tab->content(), Content::report);
    EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
    EXPECT_TRUE(reportHasMessage(host, *cubit->state().errorMessage));
}

// Costs that pass the net revenue leave no whole for a pie to share out: the card says so in words
// and keeps every amount, the loss too.
TEST_F(FinancialTabStandin, ALossIsSaidInWordsWhereAPieCannotHoldIt) {
    (*crafted)["pie"] = {{"basis_amount", 1222},
                         {"segments", standin::Json::array({{{"key", "cogs"}, {"label", "COGS"}, {"amount", 1600.9}},
                                                            {{"key", "operating_expenses"}, {"label", "Opex"}, {"amount", 61.1}},
                                                            {{"key", "net_profit"}, {"label", "Net"}, {"amount", -440}}})}};
    signInAsOwner();
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    auto *pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    EXPECT_TRUE(pie->findChild<RingChart *>()->isHidden()) << "no 131% slice";
    EXPECT_EQ(financialLabelText(pie, QStringLiteral("pieLossNote")),
              i18n(QStringLiteral("reports.financial.breakdown_loss"),
                   {{QStringLiteral("costs"), QStringLiteral("$1,662.00")}, {QStringLiteral("revenue"), QStringLiteral("$1,222.00")}}));
    EXPECT_FALSE(pie->findChild<QLabel *>(QStringLiteral("pieLossNote"))->isHidden());
    const auto legend = pie->findChildren<QWidget *>(QStringLiteral("legendRow"));
    ASSERT_EQ(legend.size(), 3);
    EXPECT_EQ(financialLabelText(legend[2], QStringLiteral("legendAmount")), QStringLiteral("-$440.00"));

    // Costs within the revenue draw the ring again, with no words.
    (*crafted)["pie"]["segments"][0]["amount"] = 720.9;
    (*crafted)["pie"]["segments"][2]["amount"] = 440;
    await(tab->refresh());
    pie = tab->section(QStringLiteral("financialPieCard"));
    ASSERT_TRUE(pie);
    EXPECT_FALSE(pie->findChild<RingChart *>()->isHidden());
    EXPECT_FALSE(pie->findChild<QLabel *>(QStringLiteral("pieLossNote")));
}

TEST_F(FinancialTabStandin, AChangeFromAPeriodOfNothingReadsNewOrADashAndNoChangeEverReadsDown) {
    const auto chip = [&](const char *key) -> QWidget * {
        auto *strip = tab->section(QStringLiteral("financialComparison"));
        return strip ? strip->findChild<QWidget *>(QStringLiteral("delta_") + QLatin1String(key)) : nullptr;
    };
    const auto chipText = [&](const char *key) {
        return chip(key) ? financialLabelText(chip(key), QStringLiteral("deltaValue")) : QStringLiteral("<no chip>");
    };
    struct Chip {
        double current, previous, delta;
        const char *text;
        bool up;
    };
    const struct {
        const char *name;
        Chip revenue, grossProfit, netProfit;
    } rounds[] = {
        // From less than a cent and from nothing both times; the server still sends its 100 and 0.
        {"from nothing", {250, 0.004, 100, "new", true}, {0, 0, 0, "—", true}, {-30, 40, -175, "175.0%", false}},
        {"a new loss", {-12, 0, -100, "new", false}, {5, 5, 0, "0.0%", true}, {0, -0.0, 0, "—", true}},
        // A fall too small to show is no fall.
        {"hairline changes", {99.96, 100, -0.04, "0.0%", true}, {100.05, 100, 0.05, "0.1%", true},
         {99.95, 100, -0.05, "0.1%", false}},
    };
    signInAsOwner();
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.name);
        const auto side = [&](double Chip::*figure) {
            return standin::Json{{"summary",
                                  {{"net_revenue", round.revenue.*figure},
                                   {"gross_profit", round.grossProfit.*figure},
                                   {"net_profit", round.netProfit.*figure}}}};
        };
        *craftedComparison = standin::Json{
            {"current", side(&Chip::current)},
            {"previous", side(&Chip::previous)},
            {"deltas",
             {{"net_revenue", round.revenue.delta}, {"gross_profit", round.grossProfit.delta}, {"net_profit", round.netProfit.delta}}}};
        openTab({1440, 900}, craftedRepository());
        waitForLoad();
        ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
        for (const auto &[key, expected] : {std::pair{"net_revenue", round.revenue}, std::pair{"gross_profit", round.grossProfit},
                                            std::pair{"net_profit", round.netProfit}}) {
            SCOPED_TRACE(key);
            EXPECT_EQ(chipText(key), QString::fromUtf8(expected.text));
            ASSERT_TRUE(chip(key));
            EXPECT_EQ(chip(key)->property("up").toBool(), expected.up);
        }
        closeTab();
    }

    // The open page switched to Khmer says "new" in Khmer.
    *craftedComparison = standin::Json{{"current", {{"summary", {{"net_revenue", 250}}}}}, {"deltas", {{"net_revenue", 100}}}};
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    EXPECT_EQ(chipText("net_revenue"), QStringLiteral("new"));
    EXPECT_EQ(chipText("net_profit"), QStringLiteral("—"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    QCoreApplication::processEvents();
    EXPECT_EQ(chipText("net_revenue"), QStringLiteral("ថ្មី"));
    EXPECT_EQ(chipText("net_profit"), QStringLiteral("—"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
    EXPECT_EQ(chipText("net_revenue"), QStringLiteral("new"));
}

TEST_F(FinancialTabStandin, FiguresThatDoNotAddUpShowTheWordsInsteadOfTheStatement) {
    signInAsOwner();
    standin::Json broken = craftedStatement();
    broken["summary"]["net_sales"] = 1234.5;  // the discounts never taken off
    *crafted = broken;
    openTab({1440, 900}, craftedRepository());
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::error);
    const QString words = QStringLiteral("The report's figures do not add up: in the summary, net sales are $1,234.50, "
                                         "but gross sales of $1,234.50 less discounts of $12.50 make $1,222.00.");
    EXPECT_EQ(cubit->state().errorMessage, words);
    EXPECT_EQ(tab->content(), Content::error);
    EXPECT_EQ(tab->errorMessageLabel()->text(), words);
    EXPECT_FALSE(tab->section(QStringLiteral("financialIncomeStatement")));
    EXPECT_FALSE(tab->exportBar()->isVisible());

    // A channel card's figures are checked as the summary's are.
    *crafted = craftedStatement();
    (*crafted)["channels"]["pos"]["net_revenue"] = 234.5;
    click(tab->retryButton());
    ASSERT_TRUE(waitUntil([&] {
        return cubit->state().status == FinancialStatus::error && cubit->state().errorMessage &&
               cubit->state().errorMessage->contains(QLatin1String("point-of-sale"));
    }));
    EXPECT_EQ(tab->errorMessageLabel()->text(),
              QStringLiteral("The report's figures do not add up: in point-of-sale sales, net revenue is $234.50, but "
                             "net sales of $222.00 less refunds of $0.00 make $222.00."));

    // Once the answer adds up, the retry draws it.
    *crafted = craftedStatement();
    click(tab->retryButton());
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == FinancialStatus::loaded; }));
    EXPECT_EQ(tab->content(), Content::report);
    EXPECT_EQ(financialLabelText(statementRow("net_sales"), QStringLiteral("statementAmount")), QStringLiteral("$1,222.00"));
}

TEST_F(FinancialTabStandin, ChannelSegmentsLoadAtOnceAndOnlyAllShowsTheChannelCards) {
    signInAsOwner();
    openTab();
    waitForLoad();
    EXPECT_TRUE(tab->channelSegment(SalesChannelFilter::all)->isChecked());
    EXPECT_EQ(tab->channelSegment(SalesChannelFilter::online)->text(), QStringLiteral("Online"));
    const QString from = sentFrom();
    const struct {
        SalesChannelFilter channel;
        const char *sent;
        bool cards;
    } steps[] = {
        {SalesChannelFilter::online, "online", false},
        {SalesChannelFilter::pos, "pos", false},
        {SalesChannelFilter::all, "", true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.sent);
        loadBy([&] { click(tab->channelSegment(step.channel)); });
        EXPECT_EQ(sentChannel(), QString::fromLatin1(step.sent));
        EXPECT_EQ(sentFrom(), from);  // the period stays
        EXPECT_TRUE(tab->channelSegment(step.channel)->isChecked());
        EXPECT_EQ(cubit->state().filter.channel, step.channel);
        EXPECT_EQ(tab->section(QStringLiteral("financialChannelCards")) != nullptr, step.cards);
        EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
    }
}

TEST_F(FinancialTabStandin, ACustomRangeLoadsOnlyWhenConfirmed) {
    signInAsOwner();
    reports::setReportTodayForTesting(QDate(2025, 3, 14));
    openTab();
    waitForLoad();
    standin.clearRequests();

    // Cancelled: the period and the drop-down stay, nothing is sent.
    choosePeriodEntry(QStringLiteral("custom"));
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(tab->periodBox()->currentData().toString(), QStringLiteral("2025-03"));
    auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 3, 14));
    // Opened on the shown month up to today.
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 14));
    EXPECT_EQ(financialLabelText(sheet->content(), QStringLiteral("dateRangePickerRange")), QStringLiteral("Mar 1 \u2013 Mar 14"));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeCancel")));
    report_tab_fixture::reportSettle(std::chrono::milliseconds(100));
    EXPECT_TRUE(statementReads().isEmpty());
    EXPECT_EQ(tab->periodKey(), QStringLiteral("2025-03"));
    EXPECT_FALSE(tab->customLine()->isVisible());

    // Confirmed: the custom period with its line, loaded at once.
    choosePeriodEntry(QStringLiteral("custom"));
    sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    Q_EMIT calendar->clicked(QDate(2024, 12, 20));
    Q_EMIT calendar->clicked(QDate(2025, 2, 5));
    loadBy([&] { click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm"))); });
    EXPECT_EQ(sentFrom(), QStringLiteral("2024-12-20"));
    EXPECT_EQ(sentTo(), QStringLiteral("2025-02-05"));
    EXPECT_EQ(tab->periodKey(), QStringLiteral("custom"));
    EXPECT_EQ(tab->periodBox()->currentText(), QStringLiteral("Custom range"));
    ASSERT_TRUE(tab->customLine()->isVisible());
    EXPECT_EQ(tab->customRangeLabel()->text(), QStringLiteral("20 Dec 2024 \u2013 05 Feb 2025"));
    EXPECT_EQ(tab->editRangeButton()->text(), QStringLiteral("Edit range"));

    // Edit range opens on the picked range; a month choice leaves the custom line.
    click(tab->editRangeButton());
    sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"))->selectedDate(), QDate(2025, 2, 5));
    EXPECT_EQ(financialLabelText(sheet->content(), QStringLiteral("dateRangePickerRange")), QStringLiteral("Dec 20 \u2013 Feb 5"));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeCancel")));
    ASSERT_TRUE(waitUntil([&] { return sheet->isClosing(); }));
    loadBy([&] { choosePeriodEntry(QStringLiteral("2025-01")); });
    EXPECT_EQ(sentFrom(), QStringLiteral("2025-01-01"));
    EXPECT_EQ(sentTo(), QStringLiteral("2025-01-31"));
    EXPECT_FALSE(tab->customLine()->isVisible());
    EXPECT_EQ(tab->customRange(), (DateRange{QDate(2024, 12, 20), QDate(2025, 2, 5)}));
}

TEST_F(FinancialTabStandin, AFailedFirstLoadShowsTheErrorViewAndRetryReadsAgain) {
    signInAsOwner();
    QUrl dead = standin.baseUrl();
    {
        QTcpServer probe;  // a loopback port nothing listens on any more
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        dead.setPort(probe.serverPort());
    }
    openTab({1440, 900}, std::make_shared<reports::ReportsRepositoryImpl>(clientAt(dead)));
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::error);
    EXPECT_EQ(tab->content(), Content::error);
    EXPECT_EQ(tab->errorMessageLabel()->text(), *cubit->state().errorMessage);
    EXPECT_EQ(tab->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_FALSE(tab->exportBar()->isVisible());
    EXPECT_TRUE(reportHasMessage(host, *cubit->state().errorMessage));

    const auto filter = cubit->state().filter;
    std::vector<FinancialStatus> seen;
    QObject context;
    cubit->listen(&context, [&seen](const auto &, const auto &now) { seen.push_back(now.status); });
    click(tab->retryButton());
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0], FinancialStatus::loading);
    EXPECT_EQ(seen[1], FinancialStatus::error);
    EXPECT_EQ(cubit->state().filter, filter);
    EXPECT_EQ(tab->content(), Content::error);
}

TEST_F(FinancialTabStandin, ExportWritesTheFileShowsThePathAndTheBarComesBack) {
    signInAsOwner();
    openTab();
    waitForLoad();
    struct Seen {
        FinancialStatus status;
        bool spinner;
        bool button;
    };
    std::vector<Seen> seen;
    QObject context;
    cubit->listen(&context, [&](const auto &, const auto &now) {
        seen.push_back({now.status, tab->exportSpinner()->isVisible(), tab->exportButton()->isVisible()});
    });
    const struct {
        const char *name;
        QString path;
        bool succeeds;
    } cases[] = {
        {"written", folder.filePath(QStringLiteral("financial.csv")), true},
        {"a folder that is a file", folder.filePath(QStringLiteral("financial.csv/inner.csv")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        QPointer<ModalSheet> sheet;
        testing_support::PassedStatuses statuses(&*cubit);
        report_tab_fixture::ReportMessageLog shown;
        ASSERT_NO_FATAL_FAILURE(exportTo(tab->exportButton(), c.path, sheet));
        EXPECT_TRUE(dialogs->offers.last().suggestedName.startsWith(QStringLiteral("financial_report_")));
        if (c.succeeds) {
            ASSERT_TRUE(waitUntil([&] { return statuses.passed(FinancialStatus::exported); }));
            EXPECT_TRUE(QFile::exists(c.path));
            EXPECT_GT(reportCsvRows(c.path), 10);
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Exported to ") + c.path));
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == FinancialStatus::loaded; }));
            ASSERT_GE(seen.size(), 3u);
            EXPECT_EQ(seen[0].status, FinancialStatus::exporting);
            EXPECT_TRUE(seen[0].spinner);
            EXPECT_FALSE(seen[0].button);
            EXPECT_EQ(seen.back().status, FinancialStatus::loaded);
            EXPECT_FALSE(seen.back().spinner);
            EXPECT_TRUE(seen.back().button);
            EXPECT_TRUE(tab->exportButton()->isEnabled());
        } else {
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == FinancialStatus::error; }));
            EXPECT_TRUE(cubit->state().errorMessage->startsWith(QStringLiteral("Export failed: ")));
            EXPECT_TRUE(reportHasMessage(host, QStringLiteral("Export failed: ")));
            EXPECT_EQ(tab->content(), Content::report);
            EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
            EXPECT_TRUE(tab->exportButton()->isVisible());
            EXPECT_TRUE(tab->exportButton()->isEnabled());
        }
        waitUntil([&] { return !sheet || sheet->isClosing(); });
        QCoreApplication::processEvents();
    }
}

TEST_F(FinancialTabStandin, AReaderOfTheFiguresSeesTheStatementWithoutAnExportButton) {
    signInAsFigureReader();
    openTab();
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
    EXPECT_TRUE(tab->exportBar()->isVisible());
    EXPECT_FALSE(tab->exportGuard()->isAllowed());
    EXPECT_FALSE(tab->exportButton()->isVisible());
}

TEST_F(FinancialTabStandin, RemovingTheTabWhileItsReadOrItsPickerIsOpenIsSafe) {
    signInAsOwner();
    ASSERT_NO_FATAL_FAILURE(removeTabWhileHeld(QStringLiteral("reports/financial"), [&] { openTab(); }));
    ASSERT_TRUE(waitUntil([this] { return cubit->state().status == FinancialStatus::loaded; }));
    EXPECT_TRUE(cubit->state().report);
    closeTab();

    // The picker answers after its tab has gone: nothing is loaded.
    openTab();
    waitForLoad();
    choosePeriodEntry(QStringLiteral("custom"));
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    Q_EMIT calendar->clicked(QDate(2025, 1, 1));
    Q_EMIT calendar->clicked(QDate(2025, 1, 2));
    QPointer<QPushButton> confirm = sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm"));
    ASSERT_TRUE(confirm);
    standin.clearRequests();
    delete tab.data();
    QCoreApplication::processEvents();
    if (confirm) click(confirm);
    report_tab_fixture::reportSettle(std::chrono::milliseconds(100));
    EXPECT_TRUE(statementReads().isEmpty());
}

TEST_F(FinancialTabStandin, Screenshots) {
    signInAsOwner();
    const report_tab_fixture::ReportLightTheme theme;
    for (const auto &shot : report_tab_fixture::kReportShots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        Localization::instance().setLanguage(language);
        openTab(shot.size, craftedRepository());
        waitForLoad();
        ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
        // No key shows as itself.
        for (auto *label : tab->findChildren<QLabel *>())
            EXPECT_FALSE(label->text().startsWith(QStringLiteral("reports."))) << label->text().toStdString();
        for (auto *button : tab->findChildren<QAbstractButton *>())
            EXPECT_FALSE(button->text().startsWith(QStringLiteral("reports."))) << button->text().toStdString();
        // The cards keep inside the window.
        for (const char *name : {"financialIncomeStatement", "financialPieCard", "financialChannelCards"}) {
            auto *part = tab->section(QString::fromLatin1(name));
            ASSERT_TRUE(part) << name;
            EXPECT_LE(part->mapTo(host, QPoint(part->width(), 0)).x(), shot.size.width()) << name;
        }
        QTest::qWait(EasyRefresher::overlayAnimationMs);
        testing_support::saveScreenshot(host, QStringLiteral("financial_report_tab_%1_%2x%3.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        // And scrolled to the channel cards at the end.
        auto *list = qobject_cast<QAbstractScrollArea *>(tab->refresher()->content());
        ASSERT_TRUE(list);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        testing_support::saveScreenshot(host, QStringLiteral("financial_report_tab_%1_%2x%3_end.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        closeTab();
    }
}

} // namespace financial_report_tab_test
