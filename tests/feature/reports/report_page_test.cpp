/*
 * Checks how a JSON list answer becomes a report page: its page number, page count, total and
 * records. Each test passes an envelope through pageOf, which parses it, converts the rows with
 * the reader it is given and builds the page from the result and the page number that was sent.
 * The last test takes the same path with data of the wrong shape and expects an exception.
 */
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/reports/data/models/report_models.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace report_page_test {

// A list answer as the API client hands it to the repository: the envelope read, the rows converted.
template <class T>
reports::ReportPage<T> pageOf(const char *envelope, int sentPage, T (*readRow)(const Json &)) {
    const auto raw = api_response_detail::readEnvelope(Json::parse(envelope));
    // A row that readRow cannot read surfaces here as an exception, so a bad body yields no page
    // at all.
    const auto response = ApiClient::convert<QList<T>>(raw, reports::reports_repository_detail::rowsOf(readRow));
    return reports::reportPageOf(response, sentPage);
}

TEST(ReportPageTest, PagingComesFromMetaOrFromTheSentPage) {
    struct Case {
        const char *name;
        const char *envelope;
        int sentPage;
        int page;
        int totalPages;
        int total;
        qsizetype rows;
    };
    // A missing page count is total over limit, rounded up: 45 / 20 gives 3, and 41 / 20 gives 3
    // too. The sent page counts only when there is no meta; with meta but no page in it the page
    // reads 1, even though 2 was sent.
    const Case cases[] = {
        {"no meta, rows came back", R"({"success":true,"data":[{"shift_id":"a"},{"shift_id":"b"}]})", 3, 3, 1, 0, 2},
        {"total and limit", R"({"success":true,"data":[{"shift_id":"a"}],"meta":{"total":45,"limit":20}})", 1, 1, 3,
         45, 1},
        {"meta without a page count or limit", R"({"success":true,"data":[],"meta":{"total":45}})", 2, 1, 0, 45, 0},
        {"meta's own page and count", R"({"success":true,"data":[],"meta":{"page":2,"total_pages":5,"total":90}})", 1,
         2, 5, 90, 0},
        {"null data", R"({"success":true,"data":null})", 4, 4, 1, 0, 0},
        {"no data with meta", R"({"success":true,"meta":{"current_page":3,"total_count":41,"per_page":20}})", 1, 3,
         3, 41, 0},
    };
    for (const auto &c : cases) {
        const auto page = pageOf(c.envelope, c.sentPage, reports::shiftReportRecordFromJson);
        EXPECT_EQ(page.page, c.page) << c.name;
        EXPECT_EQ(page.totalPages, c.totalPages) << c.name;
        EXPECT_EQ(page.total, c.total) << c.name;
        EXPECT_EQ(page.records.size(), c.rows) << c.name;
    }
}

TEST(ReportPageTest, RowsKeepTheServersOrder) {
    const auto page = pageOf(R"({"success":true,"data":[{"transaction_id":"z"},{"transaction_id":"a"},
                                                          {"transaction_id":"m"}]})",
                             1, reports::salesReportRecordFromJson);
    ASSERT_EQ(page.records.size(), 3);
    EXPECT_EQ(page.records[0].transactionId, QStringLiteral("z"));
    EXPECT_EQ(page.records[1].transactionId, QStringLiteral("a"));
    EXPECT_EQ(page.records[2].transactionId, QStringLiteral("m"));
}

TEST(ReportPageTest, DataThatIsNotAListOfObjectsFailsAsAnUnknownFailure) {
    const char *bad[] = {
        R"({"success":true,"data":{"transaction_id":"t1"}})",
        R"({"success":true,"data":[{"transaction_id":"t1"},"t2"]})",
        R"({"success":true,"data":[null]})",
        R"({"success":true,"data":"rows"})",
        R"({"success":true,"data":[{"total_amount":"9.50"}]})",
    };
    for (const char *envelope : bad) {
        // An exception of another type leaves the loop and fails the test, while ADD_FAILURE lets
        // the remaining bodies run.
        try {
            pageOf(envelope, 1, reports::salesReportRecordFromJson);
            ADD_FAILURE() << "read " << envelope;
        } catch (const UnknownException &e) {
            EXPECT_FALSE(e.message.isEmpty()) << envelope;
        }
    }
}

} // namespace report_page_test
