/*
 * Pins down how report answers are read from JSON into records. A value of the wrong kind throws
 * JsonReadError, an absent or null one takes a default, and figures that contradict each other
 * throw RefusedAnswer. Each test parses a literal text, hands it to a reader and compares the
 * record, or the sentence errorMessage makes of the refusal. The tests that compare sentences need
 * the shipped texts loaded and English in force; they switch the process-wide language to Khmer
 * near their end and must switch it back.
 */
#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/utils/json_checks.h"
#include "feature/reports/data/models/report_models.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace report_records_test {

Json recordJson(const char *text) { return Json::parse(text); }

// Each case carries one value of the wrong kind, and the read has to throw instead of quietly
// putting 0 or an empty text in its place. That goes for values deep inside a block, such as a
// channel's refunds, as much as for the outermost value.
TEST(ReportRecordReadTest, AWrongKindAnywhereFailsTheWholeRead) {
    struct Case {
        const char *name;
        // The readers return different record types; wrapping each in a lambda that drops its
        // result lets one table hold them all.
        std::function<void(const Json &)> read;
        const char *json;
    };
    const auto financial = [](const Json &j) { reports::financialReportFromJson(j); };
    const auto comparison = [](const Json &j) { reports::financialComparisonFromJson(j); };
    const Case cases[] = {
        {"amount sent as text", financial, R"({"summary":{"gross_sales":"12.50"}})"},
        {"channels as a list", financial, R"({"channels":[]})"},
        {"a channel's figure as text", financial, R"({"channels":{"pos":{"refunds":"1"}}})"},
        {"pie as text", financial, R"({"pie":"none"})"},
        {"period as a number", financial, R"({"period":3})"},
        {"segment not an object", financial, R"({"pie":{"segments":[1]}})"},
        {"segments as an object", financial, R"({"pie":{"segments":{}}})"},
        {"query type as a number", financial, R"({"query_type":1})"},
        {"report not an object", financial, R"([])"},
        {"delta as text", comparison, R"({"deltas":{"net_profit":"5"}})"},
        {"deltas as a list", comparison, R"({"deltas":[]})"},
        {"current side's summary as a list", comparison, R"({"current":{"summary":[]}})"},
        {"low stock as text", [](const Json &j) { reports::inventoryReportRecordFromJson(j); },
         R"({"is_low_stock":"true"})"},
        {"sale total as text", [](const Json &j) { reports::salesReportRecordFromJson(j); },
         R"({"transaction_id":"t1","total_amount":"10.00"})"},
        {"unshown customer id as a number", [](const Json &j) { reports::salesReportRecordFromJson(j); },
         R"({"customer_id":42})"},
        {"movement cost as text", [](const Json &j) { reports::inventoryTransactionRecordFromJson(j); },
         R"({"unit_cost":"2"})"},
        {"shift count as boolean", [](const Json &j) { reports::shiftReportRecordFromJson(j); },
         R"({"sales_count":true})"},
        {"terminal name as a number", [](const Json &j) { reports::terminalReportRecordFromJson(j); },
         R"({"terminal_name":5})"},
        {"row not an object", [](const Json &j) { reports::terminalReportRecordFromJson(j); }, R"("T1")"},
    };
    // The text is parsed inside the checked expression, so a malformed literal, which fails in the
    // parser with another exception, does not pass for a refused kind.
    for (const auto &c : cases) EXPECT_THROW(c.read(recordJson(c.json)), JsonReadError) << c.name;
}

TEST(FinancialReportReadTest, ReadsEveryPartOfAFullReport) {
    // The summary has to add up or the read would be refused: 120 - 5.5 = 114.5, less 10 is 104.5,
    // less 40 is 64.5, less 12 is 52.5. The pie's basis equals the net revenue of 104.5 for the
    // same reason.
    const auto report = reports::financialReportFromJson(recordJson(R"({
        "query_type": "online",
        "period": {"from": "2024-02-01", "to": "2024-02-29"},
        "summary": {"gross_sales": 120, "discounts": 5.5, "sales_tax": 1.25, "refunds": 10, "net_sales": 114.5,
                    "net_revenue": 104.5, "cogs": 40, "gross_profit": 64.5, "operating_expenses": 12,
                    "net_profit": 52.5, "missing_cost_lines": 3.9},
        "channels": {"total": {"cogs": 40}, "online": null, "pos": 7},
        "expenses": {"platform_commission": 4.5, "commission_rate": null},
        "pie": {"basis_amount": 104.5, "segments": [{"key": "cogs", "label": "Cost", "amount": 40},
                                                    {"key": "net_profit", "amount": 52.5}]}
    })"));
    EXPECT_EQ(report.queryType, QStringLiteral("online"));
    EXPECT_EQ(report.periodFrom, QStringLiteral("2024-02-01"));
    EXPECT_EQ(report.periodTo, QStringLiteral("2024-02-29"));
    // The expected values are positional, in the order of the summary's keys above, so reordering
    // the fields of FinancialTotals shifts them. The last one is the 3.9 missing cost lines cut to
    // 3.
    EXPECT_EQ(report.summary,
              (reports::FinancialTotals{120, 5.5, 1.25, 10, 114.5, 104.5, 40, 64.5, 12, 52.5, 3}));
    // This channel sends its cost of goods and nothing else. Gross profit is absent and reads 0,
    // yet it is not held to 0 - 40 = -40: only a result line that was sent is checked.
    reports::FinancialTotals totalChannel;
    totalChannel.cogs = 40;
    EXPECT_EQ(report.total, totalChannel);
    // A channel that is null or a number has no figures; the read goes on.
    EXPECT_EQ(report.online, reports::FinancialTotals{});
    EXPECT_EQ(report.pos, reports::FinancialTotals{});
    // A null commission rate stays without a value, so it can be told from a rate of 0.
    EXPECT_EQ(report.expenses, (reports::FinancialExpenses{4.5, std::nullopt}));
    EXPECT_EQ(report.pieBasisAmount, 104.5);
    // Segments keep the order in which they were sent, and one without a label gets an empty text
    // instead of failing the read.
    EXPECT_EQ(report.pieSegments, (QList<reports::FinancialPieSegment>{{"cogs", "Cost", 40}, {"net_profit", "", 52.5}}));
}

// The figures of one answer follow from each other as the server works them out: net sales are
// gross sales less discounts, net revenue is net sales less refunds, gross profit is net revenue
// less the cost of goods sold, net profit is gross profit less operating expenses, and the
// breakdown shares out net revenue; all to the cent.
TEST(FinancialReportReadTest, FiguresThatDoNotAddUpAreRefusedInWords) {
    testing_support::ShippedTextsScope texts;
    // The starting figures agree with each other, so a refusal below comes from the one figure a
    // case replaces. Sales tax is part of the block but enters none of the sums.
    const Json sound = recordJson(R"({"gross_sales": 120, "discounts": 5.5, "sales_tax": 1.25, "refunds": 10,
        "net_sales": 114.5, "net_revenue": 104.5, "cogs": 40, "gross_profit": 64.5, "operating_expenses": 12,
        "net_profit": 52.5})");
    // Builds a full report around the sound figures and overwrites one of them. `part` is
    // "summary", "pie" or the name of a channel; "pos" is null here, so it has no figures to
    // contradict.
    const auto reportWith = [&](const char *part, const char *key, Json value) {
        Json report = {{"summary", sound}, {"channels", {{"total", sound}, {"online", sound}, {"pos", nullptr}}},
                       {"pie", {{"basis_amount", 104.5}}}};
        // `block` is a reference into the local report, so the assignment below changes the report
        // that is returned. Wrapping `part` in std::string compares the text, not the pointers.
        Json &block = std::string(part) == "pie" ? report["pie"]
                      : std::string(part) == "summary" ? report["summary"] : report["channels"][part];
        block[key] = std::move(value);
        return report;
    };
    // Turns the outcome into one text: the refusal's words, or "<drawn>" when the report reads. An
    // exception that is not a RefusedAnswer passes through and fails the test.
    const auto shown = [](const Json &report) {
        try {
            reports::financialReportFromJson(report);
        } catch (const RefusedAnswer &e) {
            return errorMessage(e);
        }
        return QStringLiteral("<drawn>");
    };
    const QString prefix = QStringLiteral("The report's figures do not add up: ");
    const struct {
        const char *part, *key;
        Json value;
        const char *words;  // after the prefix; none: the report reads
    } cases[] = {
        {"summary", "net_sales", 114.51,
         "in the summary, net sales are $114.51, but gross sales of $120.00 less discounts of $5.50 make $114.50."},
        // Net sales that leave refunds out are the server's rule; taking them out once more is not.
        {"summary", "net_sales", 104.5,
         "in the summary, net sales are $104.50, but gross sales of $120.00 less discounts of $5.50 make $114.50."},
        {"summary", "net_revenue", 114.5,
         "in the summary, net revenue is $114.50, but net sales of $114.50 less refunds of $10.00 make $104.50."},
        {"summary", "gross_profit", 80,
         "in the summary, gross profit is $80.00, but net revenue of $104.50 less cost of goods sold of $40.00 makes "
         "$64.50."},
        {"summary", "net_profit", 64.5,
         "in the summary, net profit is $64.50, but gross profit of $64.50 less operating expenses of $12.00 makes "
         "$52.50."},
        {"online", "discounts", 0,
         "in online sales, net sales are $114.50, but gross sales of $120.00 less discounts of $0.00 make $120.00."},
        {"total", "refunds", 0,
         "in all channels, net revenue is $104.50, but net sales of $114.50 less refunds of $0.00 make $114.50."},
        {"pie", "basis_amount", 120, "the breakdown is drawn on $120.00, but net revenue is $104.50."},
        // Sums that land within a hair of the cent are the same cent.
        {"summary", "net_sales", 114.50000000001, nullptr},
        {"summary", "gross_sales", 120.0049, nullptr},
    };
    // One changed figure can break several lines, and the message names the first in the order of
    // the sums. Net revenue of 114.50 also contradicts the gross profit (114.50 - 40 = 74.50, not
    // 64.50) and the pie's basis, but only the net revenue line is told. In the last case 120.0049
    // - 5.50 = 114.5049, which is still 114.50 to the cent.
    for (const auto &c : cases) {
        const Json report = reportWith(c.part, c.key, c.value);
        EXPECT_EQ(shown(report), c.words ? prefix + QString::fromUtf8(c.words) : QStringLiteral("<drawn>"))
            << c.part << "." << c.key;
    }
    // Writing back the value that was already there must read, which shows that the helper itself
    // does not cause the refusals above.
    EXPECT_EQ(shown(reportWith("summary", "net_sales", 114.5)), QStringLiteral("<drawn>"));

    // A figure the answer leaves out reads 0, and a line sent beside it must follow from that 0.
    EXPECT_EQ(shown(recordJson(R"({"summary": {"discounts": 5, "refunds": 2}})")), QStringLiteral("<drawn>"));
    EXPECT_EQ(shown(recordJson(R"({"summary": {"net_sales": 5}})")),
              prefix + QStringLiteral("in the summary, net sales are $5.00, but gross sales of $0.00 less discounts of "
                                      "$0.00 make $0.00."));

    // The same words in Khmer.
    Localization::instance().setLanguage(QStringLiteral("km"));
    // The sentence is made while Khmer is in force, so the language has to be set before this call
    // and may go back to English right after it.
    const QString khmer = shown(reportWith("summary", "net_sales", 114.51));
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_FALSE(khmer.startsWith(prefix));
    // The amounts keep their dollar form in Khmer: the 114.51 that was sent and the 120 - 5.50 =
    // 114.50 it should have been.
    EXPECT_TRUE(khmer.contains(QStringLiteral("$114.51")) && khmer.contains(QStringLiteral("$114.50"))) << khmer.toStdString();
}

TEST(FinancialReportReadTest, MissingPartsReadAsTheEmptyReport) {
    EXPECT_EQ(reports::financialReportFromJson(recordJson("{}")), reports::FinancialReport::empty());
    EXPECT_EQ(reports::financialReportFromJson(recordJson(R"({"query_type":null,"summary":null,"channels":null})")),
              reports::FinancialReport::empty());

    // Starting from the empty report and changing one field shows that a lone query type leaves
    // everything else at its default.
    auto keptType = reports::FinancialReport::empty();
    keptType.queryType = QStringLiteral("pos");
    EXPECT_EQ(reports::financialReportFromJson(recordJson(R"({"query_type":"pos"})")), keptType);
    // Expenses that are not an object are no expenses, not a failure.
    EXPECT_EQ(reports::financialReportFromJson(recordJson(R"({"expenses":12})")).expenses, std::nullopt);
    EXPECT_EQ(reports::financialReportFromJson(recordJson(R"({"channels":{"online":null}})")),
              reports::FinancialReport::empty());
}

// -2.7 gives -2, where rounding down or to the nearest whole number would give -3. A null count
// reads 0.
TEST(FinancialReportReadTest, CountsOfLinesAreCutTowardZero) {
    const struct {
        const char *json;
        int lines;
    } cases[] = {{R"({"missing_cost_lines":3.9})", 3}, {R"({"missing_cost_lines":-2.7})", -2},
                 {R"({"missing_cost_lines":4})", 4}, {R"({"missing_cost_lines":null})", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(reports::financialTotalsFromJson(recordJson(c.json)).missingCostLines, c.lines) << c.json;
}

TEST(FinancialComparisonReadTest, SidesAndDeltasWithNullsAsZero) {
    // The sides are not held to the sums that a single report must meet: a net profit of 80 beside
    // an absent gross profit is read as sent.
    const auto comparison = reports::financialComparisonFromJson(recordJson(R"({
        "query_type": "all",
        "current": {"period": {"from": "2024-03-01", "to": "2024-03-31"}, "summary": {"net_profit": 80}},
        "previous": {"summary": {"net_profit": 64}},
        "deltas": {"net_profit": 25, "gross_profit": null, "net_revenue": -12.5}
    })"));
    EXPECT_EQ(comparison.queryType, QStringLiteral("all"));
    EXPECT_EQ(comparison.current.periodFrom, QStringLiteral("2024-03-01"));
    EXPECT_EQ(comparison.current.summary.netProfit, 80);
    // A side without a period has no start date at all, not an empty text.
    EXPECT_EQ(comparison.previous.periodFrom, std::nullopt);
    EXPECT_EQ(comparison.previous.summary.netProfit, 64);
    EXPECT_EQ(comparison.delta(QStringLiteral("net_profit")), 25);
    // Deltas are taken from the answer and not worked out from the sides: neither side sends a net
    // revenue, yet its delta is -12.5.
    EXPECT_EQ(comparison.delta(QStringLiteral("net_revenue")), -12.5);
    EXPECT_EQ(comparison.delta(QStringLiteral("gross_profit")), 0);
    // A null delta keeps its key with the value 0. delta() also answers 0 for a key that was not
    // sent, such as "cogs", so only the map can tell the two apart.
    EXPECT_TRUE(comparison.deltas.contains(QStringLiteral("gross_profit")));
    EXPECT_EQ(comparison.delta(QStringLiteral("cogs")), 0);

    EXPECT_EQ(reports::financialComparisonFromJson(recordJson("{}")), reports::FinancialComparison::empty());
}

TEST(ReportRowReadTest, AbsentValuesTakeTheirDefaultsAndOptionalsStayNone) {
    // Comparing with a whole default record that has just its id set catches a default that
    // differs in any compared field, not only in the optionals listed below.
    reports::SalesReportRecord onlyId;
    onlyId.transactionId = QStringLiteral("t1");
    const auto sale = reports::salesReportRecordFromJson(recordJson(R"({"transaction_id":"t1"})"));
    EXPECT_EQ(sale, onlyId);
    EXPECT_EQ(sale.platformFee, std::nullopt);
    EXPECT_EQ(sale.sellerPayout, std::nullopt);
    EXPECT_EQ(sale.orderStatus, std::nullopt);

    const auto movement = reports::inventoryTransactionRecordFromJson(recordJson(R"({"total_cost":0})"));
    EXPECT_EQ(movement.unitCost, std::nullopt);
    // A cost of 0 that was sent is a value, while the absent unit cost above is none; treating 0
    // as missing would break this line.
    EXPECT_EQ(movement.totalCost, 0.0);
    EXPECT_EQ(movement.quantity, 0.0);

    EXPECT_FALSE(reports::inventoryReportRecordFromJson(recordJson("{}")).isLowStock);
    EXPECT_TRUE(reports::inventoryReportRecordFromJson(recordJson(R"({"is_low_stock":true})")).isLowStock);
    EXPECT_EQ(reports::terminalReportRecordFromJson(recordJson(R"({"terminal_id":"T1"})")).terminalName, std::nullopt);
    // Null reads the same as absent here, for the id as well as for the closing time.
    EXPECT_EQ(reports::shiftReportRecordFromJson(recordJson(R"({"shift_id":null,"closed_at":null})")),
              reports::ShiftReportRecord{});
}

TEST(ReportRowReadTest, RowsKeepTheirWireValues) {
    const auto sale = reports::salesReportRecordFromJson(recordJson(R"({
        "transaction_id": "t9", "reference_number": "POS-0009", "channel": "pos", "date": "2024-02-03T10:00:00Z",
        "subtotal": 20, "discount_amount": 2.5, "tax_amount": 1, "total_amount": 18.5, "payment_method": "cash",
        "payment_status": "paid", "platform_fee": 0, "seller_payout": 18.5, "terminal_id": "T1"})"));
    EXPECT_EQ(sale.date, QStringLiteral("2024-02-03T10:00:00Z"));  // kept as sent, no zone change
    EXPECT_EQ(sale.totalAmount, 18.5);
    // A fee of 0 that was sent stays a present 0 and is not turned into no fee.
    EXPECT_EQ(sale.platformFee, 0.0);
    EXPECT_EQ(sale.sellerPayout, 18.5);
    EXPECT_EQ(sale.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(sale.terminalId, QStringLiteral("T1"));

    const auto stock = reports::inventoryReportRecordFromJson(recordJson(R"({
        "product_id": "p1", "product_name": "ក្រូច", "warehouse_id": "w1", "quantity": 4, "quantity_available": 3.5,
        "unit_cost": 2.25, "extended_value": 9, "reorder_level": 5, "is_low_stock": true, "hs_code": "0805"})"));
    EXPECT_EQ(stock.productName, QStringLiteral("ក្រូច"));
    EXPECT_EQ(stock.quantityAvailable, 3.5);
    EXPECT_EQ(stock.hsCode, QStringLiteral("0805"));

    const auto shift = reports::shiftReportRecordFromJson(
        recordJson(R"({"shift_id":"s1","status":"closed","sales_count":12.0,"cash_variance":-1.5,"other_sales":2})"));
    // The count arrives as the decimal 12.0 and still has to read as the whole number 12.
    EXPECT_EQ(shift.salesCount, 12);
    EXPECT_EQ(shift.cashVariance, -1.5);
    EXPECT_EQ(shift.otherSales, 2.0);

    const auto terminal = reports::terminalReportRecordFromJson(
        recordJson(R"({"terminal_id":"T1","sales_count":12.0,"shifts_count":4.6,"average_sale":7.25})"));
    EXPECT_EQ(terminal.salesCount, 12);
    // Row counts are cut, so 4.6 gives 4; the stock report's totals, tested below, refuse a
    // fraction instead.
    EXPECT_EQ(terminal.shiftsCount, 4);
    EXPECT_EQ(terminal.averageSale, 7.25);
}

TEST(InventorySummaryReadTest, TheWholeReportsFiguresAreCheckedWhenSentAndAnythingElseIsRefusedInWords) {
    testing_support::ShippedTextsScope texts;
    // `text` is null when the answer has no totals block, and `total` is empty when the report is
    // not paged. The result is the summary in one line or the words of the refusal.
    const auto shown = [](const char *text, std::optional<int> total) {
        // The reader gets a pointer to this value, so it is a local that outlives the call. A null
        // pointer and a JSON null are separate inputs, and both have to lead to a summary that is
        // not from the server.
        const Json json = text ? recordJson(text) : Json();
        try {
            const auto s = reports::inventoryReportSummaryFromJson(text ? &json : nullptr, total);
            return QStringLiteral("%1 rows, %2 available, %3 low").arg(s.rows).arg(s.quantityAvailable).arg(s.lowStockRows) +
                   (s.fromServer ? QString() : QStringLiteral(" (of the rows shown)"));
        } catch (const RefusedAnswer &e) {
            return errorMessage(e);
        }
    };
    // Quantities may be fractional but not negative. Counts must be whole and of a plausible size,
    // so 2.5 and 1e12 are refused. The rows must equal the paged total when there is one, and
    // low-stock rows may reach the row count but not pass it: 7 of 7 reads, 21 of 20 does not.
    const struct {
        const char *json;
        std::optional<int> total;
        const char *words;
    } cases[] = {
        {R"({"rows":1079,"quantity_available":13463.5,"low_stock_rows":40})", 1079, "1079 rows, 13463.5 available, 40 low"},
        {R"({"rows":0,"quantity_available":0,"low_stock_rows":0})", 0, "0 rows, 0 available, 0 low"},
        // Without paging there is no count to hold the rows to.
        {R"({"rows":7,"quantity_available":2,"low_stock_rows":7})", std::nullopt, "7 rows, 2 available, 7 low"},
        // A server without the totals: none are claimed, and the screen sums the rows it shows.
        {nullptr, 20, "20 rows, 0 available, 0 low (of the rows shown)"},
        {"null", 20, "20 rows, 0 available, 0 low (of the rows shown)"},
        {"[]", 20, "The stock report came without its totals over all records, so no totals can be shown. Refresh to try again."},
        {R"({"rows":20,"low_stock_rows":2})", 20, "The stock report's total “Available quantity” is not a number."},
        {R"({"rows":20,"quantity_available":null,"low_stock_rows":2})", 20,
         "The stock report's total “Available quantity” is not a number."},
        {R"({"rows":"20","quantity_available":5,"low_stock_rows":2})", 20, "The stock report's total “Records” is not a number."},
        {R"({"rows":20,"quantity_available":-0.5,"low_stock_rows":2})", 20,
         "The stock report's total “Available quantity” is -0.5, below zero."},
        {R"({"rows":20,"quantity_available":5,"low_stock_rows":-1})", 20, "The stock report's total “Low stock” is -1, below zero."},
        {R"({"rows":20,"quantity_available":5,"low_stock_rows":2.5})", 20,
         "The stock report's count “Low stock” is 2.5, which is no count of records."},
        {R"({"rows":1e12,"quantity_available":5,"low_stock_rows":2})", 20,
         "The stock report's count “Records” is 1000000000000, which is no count of records."},
        {R"({"rows":20,"quantity_available":5,"low_stock_rows":2})", 1079,
         "The stock report's totals cover 20 records, but the report lists 1,079."},
        {R"({"rows":20,"quantity_available":5,"low_stock_rows":21})", 20,
         "The stock report counts 21 low-stock records among only 20 records."},
    };
    for (const auto &c : cases) EXPECT_EQ(shown(c.json, c.total), QString::fromUtf8(c.words)) << (c.json ? c.json : "none");

    Localization::instance().setLanguage(QStringLiteral("km"));
    // The Khmer sentence must also name the figure in Khmer, so the label inside the message is
    // looked up in the current language too, while -0.5 keeps its digits.
    const QString khmer = shown(R"({"rows":20,"quantity_available":-0.5,"low_stock_rows":2})", 20);
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(khmer.contains(QStringLiteral("បរិមាណមាន")) && khmer.contains(QStringLiteral("-0.5"))) << khmer.toStdString();
}

} // namespace report_records_test
