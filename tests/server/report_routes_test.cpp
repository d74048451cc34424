#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/order_seed.h"
#include "seed/pos_history_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QDateTime>
#include <QTimeZone>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace report_routes_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;

using Params = std::vector<std::pair<QString, QString>>;

// The access test walks this list, so a report route that is added here gets its 401 and 403
// checks with no further code.
const QStringList kReportPaths{QStringLiteral("reports/financial"),   QStringLiteral("reports/financial/comparison"),
                               QStringLiteral("reports/sales"),       QStringLiteral("reports/inventory"),
                               QStringLiteral("reports/inventory/transactions"), QStringLiteral("reports/shifts"),
                               QStringLiteral("reports/terminals")};

// The server comes before the client, which needs its address when it is built. Each test gets a
// new fixture and with it freshly seeded data.
struct ReportRoutes : ::testing::Test {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString owner;  // the seller, owner of PP01

    void SetUp() override { owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken; }

    // An empty token stands for the owner's, so a request with no token at all cannot be made
    // through this helper.
    HttpAnswer get(const QString &path, const Params &params = {}, const QString &token = {}) {
        // The replacement works in place, hence the copy of each value: "+07:00" goes out as
        // "%2B07:00".
        QUrlQuery q;
        // A bare "+" would reach the server as a blank.
        for (const auto &[name, value] : params) q.addQueryItem(name, QString(value).replace(u'+', QStringLiteral("%2B")));
        return http.send("GET", path, std::nullopt, token.isEmpty() ? owner : token, q);
    }
    // Uses EXPECT because ASSERT cannot leave a function that returns a value. On a wrong status
    // the caller gets an empty object, and its next at("data") throws, which ends that test as
    // failed.
    Json ok(const QString &path, const Params &params = {}, const QString &token = {}) {
        const auto answer = get(path, params, token);
        EXPECT_EQ(answer.status, 200) << path.toStdString() << ": " << answer.body.toStdString();
        return answer.status == 200 ? answer.json : Json::object();
    }
    // The day depends on the zone: when the backend's clock says 20:00 UTC, it is already 03:00 of
    // the next day at +07:00.
    QString today(const QTimeZone &zone) {
        return QDateTime::fromMSecsSinceEpoch(standin.server().backend().clockMs(), zone).date().toString(Qt::ISODate);
    }
};

// Reading reports is a right of its own, checked for the store in the token. A known user without
// it gets 403 and an unknown token 401, the same on each path of the list.
TEST_F(ReportRoutes, OnlyReportViewersOfTheTokensStoreReadThem) {
    // The cashier of PP01 and the seller at SR01 (a cashier there) sell but read no reports.
    const QString cashier = signIn(http, standin.appToken(), demo::cashier(), demo::storePhnomPenhId()).accessToken;
    const QString atSiemReap = signIn(http, standin.appToken(), demo::seller(), demo::storeSiemReapId()).accessToken;
    for (const auto &path : kReportPaths) {
        EXPECT_EQ(get(path, {}, cashier).status, 403) << path.toStdString();
        EXPECT_EQ(get(path, {}, atSiemReap).status, 403) << path.toStdString();
        EXPECT_EQ(get(path, {}, QStringLiteral("not-a-token")).status, 401) << path.toStdString();
    }

    // The accountant of BB01 reads BB01's rows only, whatever store the rows name.
    const QString accountant = signIn(http, standin.appToken(), demo::accountant(), demo::storeBattambangId()).accessToken;
    // fetch_all brings the rows of all pages, so the store check below looks at the whole report
    // and not just its first page.
    const Json sales = ok(QStringLiteral("reports/sales"), {{"fetch_all", "true"}}, accountant);
    // The total equals BB01's seeded orders alone, so a row from another store would push it up.
    EXPECT_EQ(sales.at("meta").at("total"), standin::seed::kBattambangOrderCount);
    const Json stock = ok(QStringLiteral("reports/inventory"), {{"limit", "100"}}, accountant);
    // Without rows the loop below would have nothing to check and would pass.
    ASSERT_FALSE(stock.at("data").empty());
    for (const Json *rows : {&sales.at("data"), &stock.at("data")})
        for (const auto &row : *rows) EXPECT_EQ(row.at("store_id"), standin::seed::kStoreBattambangId);
    const Json terminals = ok(QStringLiteral("reports/terminals"), {}, accountant);
    ASSERT_EQ(terminals.at("data").size(), 1u);
    EXPECT_EQ(terminals.at("data").at(0).at("terminal_code"), "BB01-T1");
}

// A filter value that is not understood gives 422 and is not silently dropped, which would return
// rows the caller did not ask for.
TEST_F(ReportRoutes, ValuesARealServerRefusesAre422) {
    // Give each case at least one parameter, because the failure message reads the first. It
    // prints only that one, so for a pair the culprit may be the second.
    struct Case {
        const char *path;
        Params params;
    };
    // The dates fail in different ways: "2025-3-14" lacks a zero, "14/03/2025" has another order,
    // "2025-02-30" is well formed but no day of the calendar, and a range may not end before it
    // starts. An offset needs its sign and a possible hour, so "7" and "+25:00" are refused.
    const std::vector<Case> cases{
        {"reports/sales", {{"type", "web"}}},
        {"reports/sales", {{"order_status", "shipped"}}},
        {"reports/sales", {{"payment_status", "free"}}},
        {"reports/sales", {{"pos_status", "lost"}}},
        {"reports/sales", {{"fetch_all", "yes"}}},
        {"reports/sales", {{"date_from", "2025-3-14"}}},
        {"reports/sales", {{"date_to", "14/03/2025"}}},
        {"reports/sales", {{"date_from", "2025-02-30"}}},
        {"reports/sales", {{"date_from", "2025-03-15"}, {"date_to", "2025-03-14"}}},
        {"reports/sales", {{"date_from", "2025-03-14"}, {"tz", "+25:00"}}},
        {"reports/sales", {{"tz", "7"}}},
        {"reports/financial", {{"query_type", "web"}}},
        {"reports/financial", {{"date_from", "2025-03-14T00:00:00Z"}}},
        {"reports/financial/comparison", {{"query_type", "marketplace"}}},
        {"reports/financial/comparison", {{"date_from", "2025-04-01"}, {"date_to", "2025-03-01"}}},
        {"reports/inventory", {{"low_stock_only", "yes"}}},
        {"reports/inventory", {{"page", "0"}}},
        {"reports/inventory/transactions", {{"transaction_type", "MOVE"}}},
        {"reports/inventory/transactions", {{"limit", "0"}}},
        {"reports/shifts", {{"status", "pending"}}},
        {"reports/shifts", {{"page", "two"}}},
        {"reports/terminals", {{"limit", "-5"}}},
    };
    for (const auto &c : cases) {
        const auto answer = get(QLatin1String(c.path), c.params);
        EXPECT_EQ(answer.status, 422) << c.path << " " << c.params.front().first.toStdString() << "="
                                      << c.params.front().second.toStdString();
    }
    // The same parameters with values a server takes.
    EXPECT_EQ(get(QStringLiteral("reports/sales"), {{"type", "POS"}, {"pos_status", "refunded"}, {"date_from", "2025-03-14"},
                                                     {"date_to", "2025-03-14"}, {"tz", "-05:30"}, {"fetch_all", "false"}})
                  .status,
              200);
    // Filter words are taken in either case: "adjust" passes here although the rows say "ADJUST",
    // just as "POS" does above.
    EXPECT_EQ(get(QStringLiteral("reports/inventory/transactions"), {{"transaction_type", "adjust"}}).status, 200);
}

// One sale at 23:30 UTC on 14 March is looked for from several zones. At +07:00 it is 06:30 on the
// 15th, at -05:30 it is 18:00 on the 14th, and without a zone the UTC day counts.
TEST_F(ReportRoutes, DaysAreLocalDaysOfTheZoneSent) {
    // Written straight into the store to fix its time. The financial check below expects exactly
    // 12.5 or 0 for the day, so no other counter sale may fall on these dates.
    standin.server().backend().documents().insertWithId(
        QStringLiteral("pos_sales"), {{"_id", "66b9ffffffffffffffffffff"},
                                      {"store_id", standin::seed::kStorePhnomPenhId},
                                      {"receipt_number", "PP01-LATE"},
                                      {"created_at", "2025-03-14T23:30:00Z"},
                                      {"subtotal", 12.5},
                                      {"discount_total", 0.0},
                                      {"tax_total", 0.0},
                                      {"total", 12.5},
                                      {"status", "completed"},
                                      {"payment_method", "cash"},
                                      {"items", Json::array()}});
    struct Case {
        const char *day;
        const char *tz;  // empty: none, so UTC
        bool listed;
    };
    // Both ends of the range are the same day, so the end date has to include its whole day for a
    // sale at 23:30 to be found.
    for (const Case &c : {Case{"2025-03-15", "+07:00", true}, Case{"2025-03-14", "+07:00", false},
                          Case{"2025-03-14", "", true}, Case{"2025-03-14", "-05:30", true},
                          Case{"2025-03-15", "Asia/Phnom_Penh", true}}) {
        Params params{{"type", "pos"}, {"date_from", c.day}, {"date_to", c.day}};
        // With no zone the parameter is left out, not sent blank, so the server's default is what
        // gets tested.
        if (*c.tz) params.emplace_back(QStringLiteral("tz"), QLatin1String(c.tz));
        const Json sales = ok(QStringLiteral("reports/sales"), params);
        // Looks for the one receipt and not for a number of rows, so other sales in the answer do
        // no harm.
        std::set<std::string> references;
        for (const auto &row : sales.at("data")) references.insert(row.at("reference_number").get<std::string>());
        EXPECT_EQ(references.count("PP01-LATE"), c.listed ? 1u : 0u) << c.day << " " << c.tz;

        // The financial report calls its channel filter query_type where the sales report says
        // type. Both must place the sale on the same day.
        Params financialParams{{"query_type", "pos"}, {"date_from", c.day}, {"date_to", c.day}};
        if (*c.tz) financialParams.emplace_back(QStringLiteral("tz"), QLatin1String(c.tz));
        const Json financial = ok(QStringLiteral("reports/financial"), financialParams);
        EXPECT_EQ(financial.at("data").at("summary").at("gross_sales").get<double>(), c.listed ? 12.5 : 0.0)
            << c.day << " " << c.tz;
    }
}

// Online orders and counter sales share one list, sorted by date across both channels.
TEST_F(ReportRoutes, SalesMixBothChannelsAndFetchAllReturnsEveryRow) {
    const int everyRow = standin::seed::kPhnomPenhOrderCount + standin::seed::kPhnomPenhHistorySales;
    // fetch_all overrides paging: the answer is one page, however many rows there are.
    const Json all = ok(QStringLiteral("reports/sales"), {{"page", "1"}, {"fetch_all", "true"}});
    ASSERT_EQ(int(all.at("data").size()), everyRow);
    EXPECT_EQ(all.at("meta").at("total"), everyRow);
    EXPECT_EQ(all.at("meta").at("total_pages"), 1);

    const Json paged = ok(QStringLiteral("reports/sales"), {{"page", "2"}, {"limit", "20"}});
    EXPECT_EQ(paged.at("data").size(), 20u);
    // Adding 19 before dividing rounds up to whole pages: 41 rows would give 60 / 20 = 3.
    EXPECT_EQ(paged.at("meta"), (Json{{"page", 2}, {"limit", 20}, {"total", everyRow}, {"total_pages", (everyRow + 19) / 20}}));

    std::map<std::string, int> byChannel, byCounterStatus;
    // Sorts after any date of the seeded years. The dates are UTC text of fixed width, so
    // comparing them as text compares them in time; equal dates are allowed.
    std::string previousDate = "9999";
    for (const auto &row : all.at("data")) {
        ++byChannel[row.at("channel").get<std::string>()];
        // Only counter sales are counted by status, as online orders are the other channel and
        // have their own checks.
        if (row.at("channel") == "pos") ++byCounterStatus[row.at("order_status").get<std::string>()];
        EXPECT_LE(row.at("date").get<std::string>(), previousDate) << "newest first";
        previousDate = row.at("date").get<std::string>();
    }
    EXPECT_EQ(byChannel["online"], standin::seed::kPhnomPenhOrderCount);
    // Refunded and voided sales stay in the list. Only the nine completed ones count as takings in
    // the shift and terminal figures further down.
    EXPECT_EQ(byCounterStatus, (std::map<std::string, int>{{"completed", 9}, {"refunded", 1}, {"voided", 1}}));

    // The channel and status filters; every payment status the sales filter offers is one the server knows.
    for (const char *status : {"pending", "partially_paid", "paid", "refunded", "cancelled"})
        EXPECT_TRUE(ok(QStringLiteral("reports/sales"), {{"fetch_all", "true"}, {"type", "online"}, {"payment_status", status}})
                        .contains("data"))
            << status;
    // Ties the filter to the seed: as many rows as there are seeded refunded orders, not merely
    // some.
    EXPECT_EQ(ok(QStringLiteral("reports/sales"), {{"fetch_all", "true"}, {"type", "online"}, {"payment_status", "refunded"}})
                  .at("meta")
                  .at("total"),
              int(standin::seed::kRefundedOrderNumbers.size()));
    EXPECT_EQ(ok(QStringLiteral("reports/sales"), {{"fetch_all", "true"}, {"type", "pos"}, {"pos_status", "voided"}})
                  .at("meta")
                  .at("total"),
              1);
}

// Every key the client reads, with the JSON kind it must have: a number never comes as text, a
// date is UTC text with "Z".
enum class Kind { text, number, boolean, date, textOrNull, numberOrNull, dateOrNull };

// A key must be present even when its value may be null, and keys that are not listed are ignored.
// The ASSERT leaves only this helper, so after a missing key the caller goes on with its next row.
void expectKinds(const Json &row, const std::vector<std::pair<const char *, Kind>> &keys, const std::string &what) {
    for (const auto &[key, kind] : keys) {
        ASSERT_TRUE(row.contains(key)) << what << ": " << key;
        const Json &v = row.at(key);
        // Twenty characters is the length of "2025-03-14T23:30:00Z", so a bare day of ten is no
        // date here. The length is tested before back(), which must not be called on empty text.
        const bool isDate = v.is_string() && v.get<std::string>().size() >= 20 && v.get<std::string>().back() == 'Z' &&
                            QDateTime::fromString(QString::fromStdString(v.get<std::string>()), Qt::ISODateWithMs).isValid();
        // Stays false for a kind the switch does not handle, so a new Kind fails until it gets its
        // own case.
        bool fits = false;
        switch (kind) {
        case Kind::text: fits = v.is_string(); break;
        case Kind::number: fits = v.is_number(); break;
        case Kind::boolean: fits = v.is_boolean(); break;
        case Kind::date: fits = isDate; break;
        case Kind::textOrNull: fits = v.is_string() || v.is_null(); break;
        case Kind::numberOrNull: fits = v.is_number() || v.is_null(); break;
        case Kind::dateOrNull: fits = isDate || v.is_null(); break;
        }
        EXPECT_TRUE(fits) << what << ": " << key << " = " << v.dump();
    }
}

TEST_F(ReportRoutes, RowsCarryEveryKeyOfTheirRecordsInItsKind) {
    using K = Kind;
    // The rows are copied out of the answer, which is a temporary and gone after this statement.
    const Json sales = ok(QStringLiteral("reports/sales"), {{"fetch_all", "true"}}).at("data");
    // One list serves both channels, so some keys may be null in it. The check for online rows
    // below still needs numbers for the fee and the payout.
    const std::vector<std::pair<const char *, Kind>> saleKeys{
        {"transaction_id", K::text},     {"reference_number", K::text}, {"channel", K::text},
        {"date", K::date},               {"customer_id", K::textOrNull}, {"subtotal", K::number},
        {"discount_amount", K::number},  {"tax_amount", K::number},    {"total_amount", K::number},
        {"payment_mode", K::text},       {"payment_method", K::text},  {"order_status", K::text},
        {"payment_status", K::text},     {"fulfillment_status", K::textOrNull}, {"platform_fee", K::numberOrNull},
        {"seller_payout", K::numberOrNull}, {"exchange_rate", K::numberOrNull}, {"coins_earned", K::numberOrNull},
        {"cashier_id", K::textOrNull},   {"terminal_id", K::textOrNull}, {"store_id", K::text}};
    std::set<std::string> channels;
    for (const auto &row : sales) {
        expectKinds(row, saleKeys, "sale " + row.at("reference_number").get<std::string>());
        channels.insert(row.at("channel").get<std::string>());
        if (row.at("channel") == "online") {
            // The marketplace keeps its commission of the takings; the rest is the seller's.
            EXPECT_NEAR(row.at("platform_fee").get<double>() + row.at("seller_payout").get<double>(),
                        row.at("total_amount").get<double>(), 0.005);
        }
    }
    // Makes sure that rows of both channels went through the key check.
    EXPECT_EQ(channels, (std::set<std::string>{"online", "pos"}));

    // Checks the first row only; at(0) throws if the report is empty, so at least one row is
    // required.
    expectKinds(ok(QStringLiteral("reports/inventory")).at("data").at(0),
                {{"inventory_id", K::text}, {"product_id", K::text}, {"product_name", K::text}, {"hs_code", K::textOrNull},
                 {"variant_sku", K::textOrNull}, {"warehouse_id", K::text}, {"warehouse_name", K::text}, {"quantity", K::number},
                 {"quantity_reserved", K::number}, {"quantity_incoming", K::number}, {"quantity_available", K::number},
                 {"unit_cost", K::numberOrNull}, {"extended_value", K::number}, {"reorder_level", K::number},
                 {"is_low_stock", K::boolean}, {"expiry_date", K::dateOrNull}, {"store_id", K::text}},
                "stock row");
    // Wrapping the rows in Json makes a copy that lives as long as the loop. Without it the loop
    // would hold a reference into the temporary answer, which is destroyed before the first pass.
    for (const auto &row : Json(ok(QStringLiteral("reports/inventory/transactions")).at("data")))
        expectKinds(row,
                    {{"transaction_id", K::text}, {"date", K::date}, {"product_id", K::text}, {"product_name", K::text},
                     {"variant_sku", K::textOrNull}, {"warehouse_id", K::text}, {"warehouse_name", K::text},
                     {"transaction_type", K::text}, {"quantity", K::number}, {"unit_cost", K::numberOrNull},
                     {"total_cost", K::numberOrNull}, {"reference_id", K::textOrNull}, {"performed_by", K::text}},
                    "movement");
    // The closing fields may be null for a shift that is still open, while the expected cash and
    // the variance have to be numbers even then.
    for (const auto &row : Json(ok(QStringLiteral("reports/shifts")).at("data")))
        expectKinds(row,
                    {{"shift_id", K::text}, {"terminal_id", K::text}, {"terminal_name", K::text}, {"cashier_id", K::text},
                     {"cashier_name", K::text}, {"status", K::text}, {"opened_at", K::date}, {"closed_at", K::dateOrNull},
                     {"opening_float", K::number}, {"closing_cash", K::numberOrNull}, {"expected_cash", K::number},
                     {"cash_variance", K::number}, {"sales_count", K::number}, {"total_revenue", K::number},
                     {"cash_sales", K::number}, {"card_sales", K::number}, {"qr_sales", K::number},
                     {"total_discounts", K::number}, {"total_tax", K::number}},
                    "shift");
    for (const auto &row : Json(ok(QStringLiteral("reports/terminals")).at("data")))
        expectKinds(row,
                    {{"terminal_id", K::text}, {"terminal_name", K::text}, {"terminal_code", K::text}, {"status", K::text},
                     {"last_seen_at", K::dateOrNull}, {"sales_count", K::number}, {"total_revenue", K::number},
                     {"average_sale", K::number}, {"cash_sales", K::number}, {"card_sales", K::number},
                     {"qr_sales", K::number}, {"total_discounts", K::number}, {"total_tax", K::number},
                     {"shifts_count", K::number}},
                    "terminal");
}

// Checks the drawer arithmetic of each shift, then that the terminal's figures are the sum of its
// shifts.
TEST_F(ReportRoutes, ShiftsShowTheirCountedDrawersThroughTheShiftFigures) {
    const Json closed = ok(QStringLiteral("reports/shifts"), {{"status", "closed"}}).at("data");
    ASSERT_EQ(closed.size(), 4u);
    std::vector<double> variances;
    std::vector<int> counts;
    for (const auto &row : closed) {
        EXPECT_EQ(row.at("status"), "closed");
        EXPECT_EQ(row.at("cashier_name"), "Sokha Chan");
        // The drawer should hold the opening float plus the cash sales; card and QR sales put
        // nothing in it. The tolerance of 0.005 is half a cent.
        EXPECT_NEAR(row.at("expected_cash").get<double>(),
                    row.at("opening_float").get<double>() + row.at("cash_sales").get<double>(), 0.005);
        // Counted minus expected, so a negative variance means money is missing: -2.25 is a drawer
        // that came up 2.25 short.
        EXPECT_NEAR(row.at("cash_variance").get<double>(),
                    row.at("closing_cash").get<double>() - row.at("expected_cash").get<double>(), 0.005);
        variances.push_back(row.at("cash_variance").get<double>());
        counts.push_back(row.at("sales_count").get<int>());
    }
    // Newest first; the refunded and the voided sale are no takings of their shifts.
    EXPECT_EQ(variances, (std::vector<double>{0.0, -2.25, 0.0, 1.5}));
    // Together 9, the number of completed counter sales in the sales report.
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 2, 3}));

    const Json open = ok(QStringLiteral("reports/shifts"), {{"status", "open"}}).at("data");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open.at(0).at("closing_cash").is_null());
    EXPECT_TRUE(open.at(0).at("closed_at").is_null());
    // "all" is a value the filter accepts and means no restriction: four closed shifts and one
    // open.
    EXPECT_EQ(ok(QStringLiteral("reports/shifts"), {{"status", "all"}}).at("meta").at("total"), 5);

    // The terminal totals are those of its shifts.
    double revenue = 0;
    // Adds up the closed shifts only; the terminal's revenue is expected to match that sum.
    for (const auto &row : closed) revenue += row.at("total_revenue").get<double>();
    for (const auto &row : Json(ok(QStringLiteral("reports/terminals")).at("data")))
        if (row.at("terminal_code") == "PP01-T1") {
            EXPECT_EQ(row.at("shifts_count"), 4);
            EXPECT_EQ(row.at("sales_count"), 9);
            EXPECT_NEAR(row.at("total_revenue").get<double>(), revenue, 0.005);
            // The divisor is the nine sales counted, so refunded and voided ones do not lower the
            // average.
            EXPECT_NEAR(row.at("average_sale").get<double>(), revenue / 9, 0.005);
        }
}

// Compares the financial report with the profit and loss route channel by channel, then checks
// that the channels add up, and last that the comparison picks the right earlier period.
TEST_F(ReportRoutes, FinancialFiguresAreThoseOfTheProfitAndLossAndCompareWithThePeriodBefore) {
    // Seven hours in seconds, the same offset as the "+07:00" sent, so that the test and the
    // server cut days at the same moment.
    const QTimeZone zone(7 * 3600);
    const QString to = today(zone);
    // Both ends count, so 29 days back makes 30 days: a period ending on 30 June starts on 1 June.
    const QString from = QDate::fromString(to, Qt::ISODate).addDays(-29).toString(Qt::ISODate);
    const Params period{{"date_from", from}, {"date_to", to}, {"tz", "+07:00"}};
    for (const char *channel : {"online", "pos"}) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("period"), QStringLiteral("30d"));
        q.addQueryItem(QStringLiteral("query_type"), QLatin1String(channel));
        // The plus is written encoded here because this request does not go through get, which
        // would do it.
        q.addQueryItem(QStringLiteral("tz"), QStringLiteral("%2B07:00"));
        const auto pnl = http.send("GET", QStringLiteral("stores/profit-and-loss"), std::nullopt, owner, q);
        ASSERT_EQ(pnl.status, 200);
        Params withChannel = period;
        withChannel.emplace_back(QStringLiteral("query_type"), QLatin1String(channel));
        const Json report = ok(QStringLiteral("reports/financial"), withChannel).at("data");
        // The summaries are compared whole, so a figure that only one of the routes has would fail
        // as well.
        EXPECT_EQ(report.at("summary"), pnl.data().at("summary")) << channel;
        // With a channel filter the summary is that channel's; without one, as below, it is the
        // total.
        EXPECT_EQ(report.at("channels").at(channel), report.at("summary")) << channel;
        EXPECT_EQ(report.at("pie").at("segments"), pnl.data().at("pie").at("segments")) << channel;
        EXPECT_EQ(report.at("query_type"), channel);
        // Refunded orders and the refunded counter sale count as refunds.
        EXPECT_GT(report.at("summary").at("refunds").get<double>(), 0) << channel;
    }

    // No channel filter this time, so both channels are in the figures.
    const Json report = ok(QStringLiteral("reports/financial"), period).at("data");
    const Json &channels = report.at("channels");
    EXPECT_EQ(report.at("summary"), channels.at("total"));
    // Three figures rounded to the cent can each be off by half a cent, which makes 0.015
    // together.
    for (const char *figure : {"gross_sales", "refunds", "net_revenue", "cogs"})
        EXPECT_NEAR(channels.at("total").at(figure).get<double>(),
                    channels.at("online").at(figure).get<double>() + channels.at("pos").at(figure).get<double>(), 0.015)
            << figure;
    EXPECT_EQ(report.at("expenses").at("commission_rate"), 0.08);
    // The commission makes up the whole of the operating expenses.
    EXPECT_EQ(report.at("expenses").at("platform_commission"), report.at("summary").at("operating_expenses"));
    EXPECT_EQ(report.at("pie").at("basis_amount"), report.at("summary").at("net_revenue"));

    // The comparison: the same 30 days, and the 30 before them.
    const Json comparison = ok(QStringLiteral("reports/financial/comparison"), period).at("data");
    EXPECT_EQ(comparison.at("current").at("summary"), report.at("summary"));
    const QDate first = QDate::fromString(from, Qt::ISODate);
    // The earlier period has the same length and ends one millisecond before the current one. For
    // a start on 1 June at +07:00 it runs from 2 May, which is 1 May 17:00 UTC, to 31 May
    // 16:59:59.999 UTC.
    EXPECT_EQ(comparison.at("previous").at("period").at("from"),
              standin::isoUtc(first.addDays(-30).startOfDay(zone).toMSecsSinceEpoch()).toStdString());
    EXPECT_EQ(comparison.at("previous").at("period").at("to"),
              standin::isoUtc(first.startOfDay(zone).toMSecsSinceEpoch() - 1).toStdString());
    // Nothing was sold in the month before the seeded data: every rise is from nothing.
    EXPECT_EQ(comparison.at("previous").at("summary").at("gross_sales"), 0.0);
    // A percentage of zero cannot be computed, so a rise from nothing is reported as 100.
    EXPECT_EQ(comparison.at("deltas").at("net_revenue"), 100.0);
    // One delta for each figure of the summary.
    EXPECT_EQ(comparison.at("deltas").size(), comparison.at("current").at("summary").size());

    // A period against one of its own length just before it, in per cent of the earlier figure.
    const QString yesterday = QDate::fromString(to, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    // From seven days ago to yesterday is seven days, both included, so the period before it runs
    // from 14 to 8 days ago.
    const QString weekAgo = QDate::fromString(to, Qt::ISODate).addDays(-7).toString(Qt::ISODate);
    const Json week = ok(QStringLiteral("reports/financial/comparison"),
                         {{"date_from", weekAgo}, {"date_to", yesterday}, {"tz", "+07:00"}, {"query_type", "online"}})
                          .at("data");
    const double now = week.at("current").at("summary").at("net_revenue").get<double>();
    const double before = week.at("previous").at("summary").at("net_revenue").get<double>();
    // The value is the divisor below, and with zero the rule for a rise from nothing would apply
    // instead.
    ASSERT_GT(before, 0);
    // A rise from 80 to 100 gives 20 / 80 * 100 = 25. The tolerance leaves room for a delta
    // rounded to two decimals.
    EXPECT_NEAR(week.at("deltas").at("net_revenue").get<double>(), (now - before) / before * 100, 0.01);
}

// Quantities carry the direction of the movement as their sign, while costs stay positive and are
// null where they are not known.
TEST_F(ReportRoutes, MovementsOfEveryTypeWithSignedQuantitiesAndCostsWhenKnown) {
    // The cost is kept as Json, so that null and numbers can be compared in one list.
    std::map<std::string, std::vector<std::pair<double, Json>>> byType;  // quantity, total cost
    for (const char *type : {"IN", "OUT", "TRANSFER", "ADJUST"}) {
        const Json rows = ok(QStringLiteral("reports/inventory/transactions"), {{"transaction_type", type}}).at("data");
        for (const auto &row : rows) {
            EXPECT_EQ(row.at("transaction_type"), type);
            EXPECT_EQ(row.at("warehouse_name"), "Back store");
            byType[type].emplace_back(row.at("quantity").get<double>(), row.at("total_cost"));
        }
    }
    using Moves = std::vector<std::pair<double, Json>>;
    // An unknown cost is null and not 0, which would read as free goods. The 24 pieces at 28.8
    // come to 1.20 each.
    EXPECT_EQ(byType["IN"], (Moves{{12.0, nullptr}, {24.0, 28.8}}));
    EXPECT_EQ(byType["OUT"], (Moves{{-4.0, 10.0}}));  // four out at 2.50
    EXPECT_EQ(byType["TRANSFER"].size(), 2u);
    // Corrections go both ways: one piece found without a cost, two written off at 0.90 each.
    EXPECT_EQ(byType["ADJUST"], (Moves{{1.0, nullptr}, {-2.0, 1.8}}));

    // The days of the filter are local days too.
    const QString yesterday = QDate::fromString(today(QTimeZone::utc()), Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    // No zone is sent, so the filter counts UTC days, and yesterday is worked out in UTC to match.
    // The seeded movements are all older than that.
    EXPECT_EQ(ok(QStringLiteral("reports/inventory/transactions"), {{"date_from", yesterday}}).at("meta").at("total"), 0);
}

TEST_F(ReportRoutes, ExactCountsForPaging) {
    // The test route fills the store up to fixed numbers of terminals and low stock rows. It is
    // called without a token.
    const auto filled = http.send("POST", QStringLiteral("test/reports/exact-counts"), Json::object(), QString());
    ASSERT_EQ(filled.status, 200) << filled.body.toStdString();

    const Json terminals = ok(QStringLiteral("reports/terminals"), {{"page", "3"}, {"limit", "20"}});
    EXPECT_EQ(terminals.at("meta"), (Json{{"page", 3}, {"limit", 20}, {"total", 51}, {"total_pages", 3}}));
    // Two full pages take 40 of the 51 terminals, which leaves 11 for the third.
    EXPECT_EQ(terminals.at("data").size(), 11u);
    // With no limit sent, a page of this report holds 50 rows.
    EXPECT_EQ(ok(QStringLiteral("reports/terminals")).at("meta").at("limit"), 50);

    const Json low = ok(QStringLiteral("reports/inventory"), {{"page", "1"}, {"limit", "20"}, {"low_stock_only", "true"}});
    // The total counts the rows after the filter, so the page count fits the list being shown: 45
    // rows at 20 a page make 3 pages, the last with 5.
    EXPECT_EQ(low.at("meta"), (Json{{"page", 1}, {"limit", 20}, {"total", 45}, {"total_pages", 3}}));
    const Json lastPage = ok(QStringLiteral("reports/inventory"), {{"page", "3"}, {"limit", "20"}, {"low_stock_only", "true"}});
    ASSERT_EQ(lastPage.at("data").size(), 5u);
    for (const auto &row : lastPage.at("data")) {
        EXPECT_TRUE(row.at("is_low_stock").get<bool>());
        // Stock counts as low when it is at the reorder level, not only below it.
        EXPECT_LE(row.at("quantity_available").get<double>(), row.at("reorder_level").get<double>());
    }
    // A second call changes nothing.
    ASSERT_EQ(http.send("POST", QStringLiteral("test/reports/exact-counts"), Json::object(), QString()).status, 200);
    EXPECT_EQ(ok(QStringLiteral("reports/terminals")).at("meta").at("total"), 51);
    EXPECT_EQ(ok(QStringLiteral("reports/inventory"), {{"low_stock_only", "true"}}).at("meta").at("total"), 45);
}

// The summary has to describe all rows the filter matches and not just the page it comes with, so
// it is compared with a sum made here over all pages.
TEST_F(ReportRoutes, EveryStockPageCarriesTheFiguresOfAllRowsItsFilterMatches) {
    ASSERT_EQ(http.send("POST", QStringLiteral("test/reports/exact-counts"), Json::object(), QString()).status, 200);
    for (const char *lowOnly : {"false", "true"}) {
        SCOPED_TRACE(lowOnly);
        // The figures of every row, summed over pages of a hundred.
        qint64 rows = 0, low = 0;
        double available = 0;
        // Has no end condition of its own: the loop stops at the page count the answer gives. A
        // failed request ends it too, because the empty object from ok makes at throw.
        for (int page = 1;; ++page) {
            const Json answer = ok(QStringLiteral("reports/inventory"),
                                   {{"page", QString::number(page)}, {"limit", "100"}, {"low_stock_only", lowOnly}});
            for (const auto &row : answer.at("data")) {
                ++rows;
                low += row.at("is_low_stock").get<bool>() ? 1 : 0;
                available += row.at("quantity_available").get<double>();
            }
            if (page >= answer.at("meta").at("total_pages").get<int>()) break;
        }
        // More than 40 rows are needed for a third page of twenty to have anything on it.
        ASSERT_GT(rows, 40);
        // Each page of twenty, the last one too, says the same of the whole report.
        for (const char *page : {"1", "3"}) {
            const Json answer = ok(QStringLiteral("reports/inventory"), {{"page", page}, {"limit", "20"}, {"low_stock_only", lowOnly}});
            const Json &summary = answer.at("summary");
            EXPECT_EQ(summary.at("rows"), rows) << page;
            // Summary and paging must agree on the number of rows.
            EXPECT_EQ(summary.at("rows"), answer.at("meta").at("total")) << page;
            EXPECT_EQ(summary.at("low_stock_rows"), low) << page;
            // Sums of doubles can differ in their last digits with the order of adding, hence the
            // small tolerance.
            EXPECT_NEAR(summary.at("quantity_available").get<double>(), available, 1e-6) << page;
        }
        // Holds for both filters: the low rows counted within the full list are as many as the
        // filter returns by itself.
        EXPECT_EQ(low, 45);
    }
}

} // namespace report_routes_test
