#include "order_standin_session.h"

#include "feature/order/presentation/order_list_cubit.h"

#include <QUrlQuery>

using namespace order;
using order_testing::OrderStandinSession;
using testing_support::await;

namespace {

struct OrderListCubitTest : OrderStandinSession {
    std::shared_ptr<OrderListCubit> cubit;
    QList<OrderListState> seen;

    void SetUp() override {
        OrderStandinSession::SetUp();
        cubit = std::make_shared<OrderListCubit>(flaky);
        cubit->listen(&context, [this](const auto &, const auto &now) { seen << now; });
    }

    // Keeps only the query of each request to sale-orders. Tests use the position in this list as
    // the number of the load, so an unexpected extra request shows up as a wrong size.
    QList<QUrlQuery> listQueries() const {
        QList<QUrlQuery> out;
        for (const auto &r : requestsTo(QStringLiteral("sale-orders"))) out << r.query;
        return out;
    }

    // Declared last and therefore destroyed first, before seen and cubit; the listener registered
    // with it writes into seen.
    QObject context;
};

TEST_F(OrderListCubitTest, PagesAppendAndAFailedPageKeepsTheRowsAndIsAskedForAgain) {
    await(cubit->filterByStatus(std::nullopt));
    // One reload emits exactly two states: loading, with the rows already cleared, and then the
    // outcome.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(0).status, OrderListStatus::loading);
    EXPECT_TRUE(seen.at(0).orders.isEmpty());
    EXPECT_EQ(cubit->state().status, OrderListStatus::success);
    EXPECT_EQ(cubit->state().orders.size(), 20);
    EXPECT_TRUE(cubit->state().hasMore);
    // This is not the server's final count: later loads in this test reach page 3. After a full
    // page it is one more than the page just read, which keeps hasMore true.
    EXPECT_EQ(cubit->state().totalPages, 2);

    await(cubit->loadMoreOrders());
    EXPECT_EQ(cubit->state().orders.size(), 40);
    EXPECT_EQ(cubit->state().page, 2);

    flaky->breakOperation(QStringLiteral("getOrders"));
    await(cubit->loadMoreOrders());
    const auto failed = cubit->state();
    EXPECT_EQ(failed.status, OrderListStatus::failure);
    EXPECT_EQ(failed.orders.size(), 40);
    // The page number must not advance on a failure. The next load then asks for page 3 again; had
    // it moved to 3 here, rows 41 to 60 would be skipped.
    EXPECT_EQ(failed.page, 2);
    EXPECT_TRUE(failed.hasMore);
    EXPECT_TRUE(failed.errorMessage && !failed.errorMessage->isEmpty());

    flaky->heal();
    await(cubit->loadMoreOrders());
    EXPECT_EQ(cubit->state().orders.size(), 60);
    EXPECT_EQ(cubit->state().page, 3);
    EXPECT_FALSE(cubit->state().errorMessage);
    const auto queries = listQueries();
    ASSERT_EQ(queries.size(), 3);  // the failed call never reached the server
    EXPECT_EQ(queries.last().queryItemValue("page"), "3");
    EXPECT_EQ(queries.last().queryItemValue("limit"), "20");
    EXPECT_EQ(queries.last().queryItemValue("sort_order"), "desc");
}

TEST_F(OrderListCubitTest, AnEmptyLastPageEndsPagingAndFurtherLoadsAskNothing) {
    await(cubit->filterByStatus(QStringLiteral("cancelled")));  // 40 cancelled orders: two full pages
    await(cubit->loadMoreOrders());
    // A full second page cannot show that it is the last one. Only the empty third answer ends the
    // paging, and it still counts as a page, so page and totalPages both finish at 3.
    EXPECT_TRUE(cubit->state().hasMore);
    await(cubit->loadMoreOrders());
    EXPECT_EQ(cubit->state().orders.size(), 40);
    EXPECT_EQ(cubit->state().page, 3);
    EXPECT_EQ(cubit->state().totalPages, 3);
    EXPECT_FALSE(cubit->state().hasMore);
    for (const auto &order : cubit->state().orders) EXPECT_EQ(order.status, SaleOrderStatus::cancelled);

    // Past the end a load must be silent on both sides: no state emitted, not even loading, and no
    // request sent.
    const auto emitted = seen.size();
    await(cubit->loadMoreOrders());
    EXPECT_EQ(seen.size(), emitted);
    EXPECT_EQ(listQueries().size(), 3);
}

TEST_F(OrderListCubitTest, SearchAndProvinceFiltersReloadWithTheOtherFiltersKept) {
    await(cubit->filterByStatus(QStringLiteral("posted")));
    await(cubit->filterByProvince(QStringLiteral("Kep")));
    // The blanks around the number are trimmed before it is stored and sent. The blank search that
    // follows removes the filter altogether instead of sending an empty one.
    await(cubit->search(QStringLiteral("  ") + order_testing::seededNumber(10) + QStringLiteral(" ")));
    EXPECT_EQ(cubit->state().searchQuery, order_testing::seededNumber(10));
    ASSERT_EQ(cubit->state().orders.size(), 1);
    await(cubit->search(QStringLiteral("   ")));
    EXPECT_FALSE(cubit->state().searchQuery);
    await(cubit->filterByProvince(std::nullopt));

    const auto queries = listQueries();
    // One query per change: status, province, number, number cleared, province cleared. Each
    // carries the filters still set, so query 3 has the status and province but no number.
    ASSERT_EQ(queries.size(), 5);
    EXPECT_EQ(queries.at(2).queryItemValue("order_number"), order_testing::seededNumber(10));
    EXPECT_EQ(queries.at(2).queryItemValue("shipping_province"), "Kep");
    EXPECT_EQ(queries.at(3).queryItemValue("status"), "posted");
    EXPECT_FALSE(queries.at(3).hasQueryItem("order_number"));
    EXPECT_TRUE(queries.at(3).hasQueryItem("shipping_province"));
    EXPECT_FALSE(queries.at(4).hasQueryItem("shipping_province"));
}

TEST_F(OrderListCubitTest, AnAnswerThatANewerReloadReplacedIsDropped) {
    // Holding the answers keeps both requests open at once; otherwise the first reload could
    // finish before the second began and nothing would be replaced.
    standin.holdAnswers(QStringLiteral("sale-orders"));
    auto older = cubit->filterByStatus(QStringLiteral("completed"));
    auto newer = cubit->search(order_testing::seededNumber(3));
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(older));
    await(std::move(newer));
    // The newer reload asked with both filters; only its answer counts, whichever came first.
    EXPECT_EQ(cubit->state().status, OrderListStatus::success);
    EXPECT_EQ(cubit->state().selectedStatus, "completed");
    EXPECT_TRUE(cubit->state().orders.isEmpty());  // order 3 is posted, not completed
    // The newer request matches no order, so a success with 20 rows could only be the older answer
    // getting through, even for a moment.
    for (const auto &s : seen) EXPECT_FALSE(s.status == OrderListStatus::success && s.orders.size() == 20);
}

TEST_F(OrderListCubitTest, AFurtherPageIsAppendedOnlyToTheListItWasAskedFor) {
    await(cubit->filterByStatus(std::nullopt));
    standin.holdAnswers(QStringLiteral("sale-orders"));
    // Page 2 of the unfiltered list is still on its way when the filter changes. Appending it
    // would give 40 rows of mixed status and page 2; the test expects the 20 posted rows of page
    // 1.
    auto more = cubit->loadMoreOrders();
    auto refresh = cubit->filterByStatus(QStringLiteral("posted"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(more));
    await(std::move(refresh));
    EXPECT_EQ(cubit->state().page, 1);
    EXPECT_EQ(cubit->state().orders.size(), 20);
    for (const auto &order : cubit->state().orders) EXPECT_EQ(order.status, SaleOrderStatus::posted);
}

// Unlike a failed further page, a failed first page has no rows to keep, since the reload cleared
// them. The chosen status does survive, so a refresh asks for the same list again.
TEST_F(OrderListCubitTest, AFailedFirstPageLeavesNoRowsAndARefreshRecovers) {
    flaky->breakOperation(QStringLiteral("getOrders"));
    await(cubit->filterByStatus(QStringLiteral("approved")));
    EXPECT_EQ(cubit->state().status, OrderListStatus::failure);
    EXPECT_TRUE(cubit->state().orders.isEmpty());
    flaky->heal();
    await(cubit->refreshOrders());
    EXPECT_EQ(cubit->state().status, OrderListStatus::success);
    EXPECT_EQ(cubit->state().selectedStatus, "approved");
    EXPECT_FALSE(cubit->state().orders.isEmpty());
}

} // namespace
