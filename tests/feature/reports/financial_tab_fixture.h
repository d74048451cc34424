#pragma once

// What the financial report tab's tests share: the tab over the real holder, repository and
// export service at the stand-in, statements crafted for the cases the screen must draw, and
// its labels and rows read back.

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

inline QString financialLabelText(const QWidget *in, const QString &name) {
    const auto *label = in ? in->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

// A statement with every case the screen must draw: a deduction of 12.50, a negative net profit,
// lines without cost, a pie segment of 5 % and one of 0, a comparison lacking "net_profit".
inline standin::Json craftedStatement() {
    // Each figure follows from those above it: 1234.5 - 12.5 = 1222 net sales, less 2000 cogs
    // gives -778, less 456.5 operating expenses gives -1234.5. The sales tax of 3.25 takes no
    // part. Change one figure and those after it must change too.
    const standin::Json summary = {{"gross_sales", 1234.5}, {"discounts", 12.5},  {"sales_tax", 3.25},
                                   {"refunds", 0},          {"net_sales", 1222},  {"net_revenue", 1222},
                                   {"cogs", 2000},          {"gross_profit", -778}, {"operating_expenses", 456.5},
                                   {"net_profit", -1234.5}, {"missing_cost_lines", 3}};
    // The channels add up to the summary, each line following from those before it.
    const standin::Json online = {{"gross_sales", 1000}, {"discounts", 0},       {"sales_tax", 3.25},
                                  {"refunds", 0},        {"net_sales", 1000},    {"net_revenue", 1000},
                                  {"cogs", 1500.25},     {"gross_profit", -500.25}, {"operating_expenses", 399.75},
                                  {"net_profit", -900},  {"missing_cost_lines", 2}};
    // The counter's own chain: 234.5 - 12.5 = 222, less 499.75 is -277.75, less 56.75 is -334.5.
    // With the online -900 this makes the summary's -1234.5, and the lines without cost are 2 + 1
    // = 3.
    const standin::Json pos = {{"gross_sales", 234.5}, {"discounts", 12.5},      {"sales_tax", 0},
                               {"refunds", 0},         {"net_sales", 222},       {"net_revenue", 222},
                               {"cogs", 499.75},       {"gross_profit", -277.75}, {"operating_expenses", 56.75},
                               {"net_profit", -334.5}, {"missing_cost_lines", 1}};
    // The segments add up to the basis: 1160.9 + 61.1 + 0 = 1222, which makes 61.1 exactly 5 %.
    // The pie's cogs differs from the 2000 of the summary, so a test can tell which of the two a
    // label was drawn from.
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
inline standin::Json discountsOnlyStatement() {
    const standin::Json summary = {{"discounts", 5}, {"refunds", 2}};
    // The counter's channel is null rather than an object, and the pie's basis is 0, by which no
    // share can be divided.
    return {{"query_type", "all"},
            {"summary", summary},
            {"channels", {{"total", summary}, {"online", summary}, {"pos", nullptr}}},
            {"pie", {{"basis_amount", 0}, {"segments", standin::Json::array({{{"key", "cogs"}, {"amount", 0}}})}}}};
}

// The holder and the tab come from the base fixture; added here are the repositories, the crafted
// answers and the reading of what was sent.
struct FinancialTabStandin : report_tab_fixture::ReportTabStandin<FinancialReportCubit, FinancialReportTab> {
    std::shared_ptr<reports::ReportsRepositoryImpl> repo;
    std::shared_ptr<reports::DataExportService> exporter = std::make_shared<reports::DataExportService>();
    // What the "crafted/" statement route answers; a status above 299 fails it.
    std::shared_ptr<standin::Json> crafted = std::make_shared<standin::Json>(craftedStatement());
    // Shared with the route's handler, so a test changes the status or the body by writing through
    // the pointer, and the next request sees it. The comparison route does not look at this
    // status.
    std::shared_ptr<int> craftedStatus = std::make_shared<int>(200);
    // What the "crafted/" comparison answers: changes against figures the previous period had, no
    // "net_profit" among the changes.
    std::shared_ptr<standin::Json> craftedComparison = std::make_shared<standin::Json>(standin::Json{
        {"current", {{"summary", {{"net_revenue", 112.34}, {"gross_profit", 47.47}, {"net_profit", 10}}}}},
        {"previous", {{"summary", {{"net_revenue", 100}, {"gross_profit", 50}, {"net_profit", 10}}}}},
        {"deltas", {{"net_revenue", 12.34}, {"gross_profit", -5.06}}}});

    void SetUp() override {
        ReportTabStandin::SetUp();
        // Built over the base's client, so the base set-up has to run before this line.
        repo = std::make_shared<reports::ReportsRepositoryImpl>(api);
        // A month of the seeded sales: the counter sold two days ago.
        reports::setReportTodayForTesting(QDate::currentDate().addDays(-2));
    }
    // Under "crafted/" the statement is `crafted` and the comparison `craftedComparison`; the real
    // routes' rights apply.
    std::shared_ptr<reports::ReportsRepositoryImpl> craftedRepository() {
        // The routes are added on the first call only; later calls return the same repository.
        if (craftedRepo) return craftedRepo;
        auto &router = standin.server().router();
        const auto real = router.find(QStringLiteral("GET"), {QStringLiteral("reports"), QStringLiteral("financial")});
        EXPECT_TRUE(real.route);
        // The handler captures the pointers, not the values, and reads both at each request: with
        // 200 it wraps the statement, with 500 it answers a failure.
        router.add(QStringLiteral("GET"), QStringLiteral("crafted/reports/financial"), real.route->access,
                   [body = crafted, status = craftedStatus](const standin::Request &) {
                       if (*status > 299) return standin::failure(*status, QStringLiteral("statement down"));
                       return standin::envelope(*body);
                   });
        // The deltas are changes in percent: 112.34 against 100 is 12.34, and 47.47 against 50 is
        // -5.06. Net profit is 10 in both periods but has no delta, so its change is absent rather
        // than zero.
        router.add(QStringLiteral("GET"), QStringLiteral("crafted/reports/financial/comparison"), real.route->access,
                   [body = craftedComparison](const standin::Request &) { return standin::envelope(*body); });
        // The repository is the ordinary one; only its client's base address differs, which sends
        // its requests to the routes above.
        craftedRepo = std::make_shared<reports::ReportsRepositoryImpl>(
            clientAt(standin.baseUrl().resolved(QUrl(QStringLiteral("crafted/")))));
        return craftedRepo;
    }
    // Null until craftedRepository() is first called.
    std::shared_ptr<reports::ReportsRepositoryImpl> craftedRepo;
    // Without a `source` the holder reads through `repo`. Pass craftedRepository() to see the
    // crafted statement.
    void openTab(QSize size = {1440, 900}, std::shared_ptr<reports::ReportsRepository> source = {}) {
        showTab(std::make_shared<FinancialReportCubit>(source ? source : repo, exporter), size);
    }
    // An error counts as settled too, so a wait for a load that is meant to fail ends as well.
    bool settled() const {
        const auto status = cubit->state().status;
        return status == FinancialStatus::loaded || status == FinancialStatus::error;
    }
    // True at once when an earlier load has already settled, so it suits the first load; use
    // loadBy() for later ones. A failed assertion leaves only this helper, not the test that
    // called it.
    void waitForLoad() { ASSERT_TRUE(waitUntil([this] { return settled(); })); }
    // Starts a load through `act` and waits until it is answered.
    template <class Act>
    void loadBy(Act act) {
        // The state may still be "loaded" from the load before, so settling alone proves nothing.
        // The wait also asks for one more recorded read than before `act`: after one read, it ends
        // at the second. An `act` that sends nothing therefore fails the wait.
        const int before = statementReads().size();
        act();
        ASSERT_TRUE(waitUntil([&] { return statementReads().size() > before && settled(); }));
    }
    QList<standin::RecordedRequest> statementReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/financial"));
    }
    // This and the next two look at the newest read and need at least one: last() must not be
    // called on an empty list.
    QString sentFrom() const { return testing_support::queryValue(statementReads().last(), QStringLiteral("date_from")); }
    QString sentTo() const { return testing_support::queryValue(statementReads().last(), QStringLiteral("date_to")); }
    QString sentChannel() const { return testing_support::queryValue(statementReads().last(), QStringLiteral("query_type")); }
    // A program's setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the
    // user, so the signal is sent by hand after it. An unknown key gives index -1 and fails here.
    void choosePeriodEntry(const QString &key) {
        const int index = tab->periodBox()->findData(key);
        ASSERT_GE(index, 0) << key.toStdString();
        tab->periodBox()->setCurrentIndex(index);
        Q_EMIT tab->periodBox()->activated(index);
    }
    // Rows are found by object name, "net_profit" under "statement_net_profit". Null means that
    // the card or the row is not there, so a test can also check for absence.
    QWidget *statementRow(const char *key) const {
        auto *card = tab->section(QStringLiteral("financialIncomeStatement"));
        return card ? card->findChild<QWidget *>(QStringLiteral("statement_") + QLatin1String(key)) : nullptr;
    }
};

} // namespace financial_report_tab_test
