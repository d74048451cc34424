// The seven report reads of the real repository against the stand-in's demo data.
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "marketplace_server.h"
#include "seed/order_seed.h"
#include "seed/pos_history_seed.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/standin_fixture.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

#include <gtest/gtest.h>

namespace reports_repository_standin_test {

using namespace reports;
using testing_support::await;
namespace demo = testing_support::demo;

// Signs in as the seller of the Phnom Penh store before each test. The repository and signInAs
// share one client and session, so a later sign-in changes whose rights the same repository reads
// with.
struct ReportsRepositoryStandin : ::testing::Test {
    // First member, so the zone is in force before anything else is built and is restored last.
    // The current date used for the filters is taken in this zone.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    testing_support::StandinServer standin;
    std::shared_ptr<AuthService> session = std::make_shared<AuthService>(
        std::make_shared<testing_support::InMemorySecureStore>(), std::make_shared<testing_support::InMemoryPreferences>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ReportsRepositoryImpl> repo;

    void SetUp() override {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        api = std::make_shared<ApiClient>(session, config);
        repo = std::make_shared<ReportsRepositoryImpl>(api);
        signInAs(demo::seller(), demo::storePhnomPenhId());
    }
    // Replaces the session's sign-in and returns once it is stored, so the next read already goes
    // out as the new account.
    void signInAs(const demo::Account &account, const QString &store) {
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, store}))));
    }
    void fillToExactCounts() {
        QNetworkAccessManager manager;
        QNetworkRequest request(standin.baseUrl().resolved(QUrl(QStringLiteral("test/reports/exact-counts"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Declared after the manager so that it is destroyed first; the manager is the reply's
        // parent and would otherwise delete it as well.
        std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArrayLiteral("{}")));
        ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }
};

TEST_F(ReportsRepositoryStandin, EveryReadComesBackAsItsRecords) {
    const QDate today = QDate::currentDate();
    FinancialReportFilter month;
    // Both ends count, so 29 days back gives a span of 30 days: for 30 June it starts on 1 June.
    month.dateFrom = today.addDays(-29).toString(Qt::ISODate);
    month.dateTo = today.toString(Qt::ISODate);
    const auto financial = await(repo->getFinancialReport(month));
    EXPECT_EQ(financial.queryType, QStringLiteral("all"));
    EXPECT_GT(financial.summary.grossSales, 0);
    EXPECT_GT(financial.online.refunds, 0);  // the refunded marketplace orders
    EXPECT_GT(financial.pos.refunds, 0);     // the refunded counter sale
    EXPECT_EQ(financial.summary, financial.total);
    ASSERT_TRUE(financial.expenses);
    EXPECT_EQ(financial.expenses->commissionRate, 0.08);
    EXPECT_EQ(financial.pieSegments.size(), 3);
    // The filter sends plain days, while the answer gives the start of the period as a UTC
    // instant.
    EXPECT_TRUE(financial.periodFrom && financial.periodFrom->endsWith(u'Z'));

    const auto comparison = await(repo->getFinancialComparison(month));
    EXPECT_EQ(comparison.current.summary, financial.summary);
    EXPECT_EQ(comparison.delta(QStringLiteral("net_revenue")), 100.0);  // nothing in the month before

    const auto sales = await(repo->getSalesReport(SalesReportFilter{}));
    // Taken from the seed's own constants, so the expectation moves with the demo data.
    const int everyRow = standin::seed::kPhnomPenhOrderCount + standin::seed::kPhnomPenhHistorySales;
    EXPECT_EQ(sales.records.size(), everyRow);  // fetch_all: no limit
    EXPECT_EQ(sales.total, everyRow);
    QSet<QString> channels;
    for (const auto &row : sales.records) {
        channels.insert(row.channel);
        // Comparing two truth values checks both directions: an online row must have a fee and any
        // other row must have none.
        EXPECT_EQ(row.platformFee.has_value(), row.channel == QLatin1String("online")) << row.referenceNumber.toStdString();
    }
    // Proves that the loop above met both channels; with one missing, half of its check would have
    // passed unseen.
    EXPECT_EQ(channels, (QSet<QString>{QStringLiteral("online"), QStringLiteral("pos")}));

    const auto shifts = await(repo->getShiftReport(ShiftReportFilter{}));  // closed ones
    ASSERT_EQ(shifts.records.size(), 4);
    // Negative and positive variances both keep their sign. These values are exact in binary, so
    // plain equality works on them.
    EXPECT_EQ(shifts.records.at(1).cashVariance, -2.25);
    EXPECT_EQ(shifts.records.at(3).cashVariance, 1.5);

    const auto terminals = await(repo->getTerminalReport(TerminalReportFilter{}));
    ASSERT_EQ(terminals.records.size(), 3);
    EXPECT_EQ(terminals.records.at(0).terminalCode, QStringLiteral("PP01-T1"));
    EXPECT_EQ(terminals.records.at(0).shiftsCount, 4);

    InventoryTransactionFilter out;
    out.transactionType = InventoryTransactionType::OUT;
    const auto movements = await(repo->getInventoryTransactionsReport(out));
    ASSERT_EQ(movements.records.size(), 1);
    // An outgoing movement has a negative quantity, while its total cost stays positive.
    EXPECT_EQ(movements.records.at(0).quantity, -4.0);
    EXPECT_EQ(movements.records.at(0).totalCost, 10.0);
    EXPECT_EQ(movements.records.at(0).warehouseName, QStringLiteral("Back store"));

    const auto stock = await(repo->getInventoryReport(InventoryReportFilter{}));
    EXPECT_EQ(stock.records.size(), 20);
    // Division rounded up: a total of 41 gives 60 / 20 = 3 pages, and 40 gives 59 / 20 = 2.
    EXPECT_EQ(stock.totalPages, (stock.total + 19) / 20);
    EXPECT_TRUE(stock.records.at(0).productName.has_value());
}

TEST_F(ReportsRepositoryStandin, PagesFollowTheServersMeta) {
    fillToExactCounts();
    InventoryReportFilter low;
    low.lowStockOnly = true;
    const auto first = await(repo->getInventoryReport(low));
    EXPECT_EQ(first.total, 45);
    EXPECT_EQ(first.totalPages, 3);
    EXPECT_EQ(first.page, 1);
    // Changes the page and keeps the low-stock condition, as the check on the rows shows. With 45
    // rows at 20 a page, the third page holds the last 5.
    const auto last = await(repo->getInventoryReport(low.copyWith(3)));
    EXPECT_EQ(last.page, 3);
    ASSERT_EQ(last.records.size(), 5);
    for (const auto &row : last.records) EXPECT_TRUE(row.isLowStock);

    TerminalReportFilter terminals;
    // With the limit at 20, 51 tills fill two pages and leave 11 for a third.
    terminals.limit = 20;
    const auto tills = await(repo->getTerminalReport(terminals));
    EXPECT_EQ(tills.total, 51);
    EXPECT_EQ(tills.totalPages, 3);
    EXPECT_EQ(tills.records.size(), 20);
}

TEST_F(ReportsRepositoryStandin, ARefusalReachesTheCallerAsAppException) {
    // A day the server cannot read.
    SalesReportFilter badDay;
    // The month lacks its leading zero, so this is not an ISO date.
    badDay.dateFrom = QStringLiteral("2025-3-14");
    EXPECT_THROW(await(repo->getSalesReport(badDay)), ValidationException);

    // The cashier of PP01 has no report rights.
    signInAs(demo::cashier(), demo::storePhnomPenhId());
    // Written as try and catch because the message is checked as well as the type. Reaching
    // ADD_FAILURE means that nothing was thrown; an exception of another type leaves the test body
    // and fails it.
    try {
        await(repo->getShiftReport(ShiftReportFilter{}));
        ADD_FAILURE() << "the cashier read the shift report";
    } catch (const UnauthorizedException &e) {  // the kind of a 403
        EXPECT_EQ(e.message, QStringLiteral("Missing permission report view"));
    }
}

} // namespace reports_repository_standin_test
