/*
 * Drives an OrderDetailCubit over a repository whose operations can be made to fail one by one,
 * and checks the states it passes through. The fixture's listener appends each new state to seen,
 * while loaded() reads the one the cubit holds now. Most tests call open() first, which empties
 * seen and the request log, so that what they count afterwards comes from the action alone. Each
 * action is awaited before its states are read.
 */
#include "order_standin_session.h"

#include "feature/order/presentation/order_detail_cubit.h"

using namespace order;
using order_testing::OrderStandinSession;
using order_testing::seededId;
using testing_support::await;

namespace {

struct OrderDetailCubitTest : OrderStandinSession {
    std::shared_ptr<OrderDetailCubit> cubit;
    QList<OrderDetailState> seen;
    // Declared last and so destroyed first, while seen, which the listener writes to, still
    // exists.
    QObject context;

    void SetUp() override {
        OrderStandinSession::SetUp();
        cubit = std::make_shared<OrderDetailCubit>(flaky);
        // Registering delivers nothing by itself: the first test still finds seen empty after a
        // retry that has no order to repeat.
        cubit->listen(&context, [this](const auto &, const auto &now) { seen << now; });
    }

    // In any other state this records a failure and hands back an empty value, so the test goes on
    // instead of dereferencing null. The reference points into the cubit's state, so copy what has
    // to outlast the next action.
    const OrderDetailLoaded &loaded() const {
        static const OrderDetailLoaded none;
        const auto *s = std::get_if<OrderDetailLoaded>(&cubit->state());
        EXPECT_TRUE(s) << "the state is no OrderDetailLoaded";
        return s ? *s : none;
    }

    // Clearing comes after the load, so seen.at(0) is the first state of the action under test. A
    // failed assertion here leaves only this helper, not the calling test.
    void open(int number) {
        await(cubit->loadOrder(seededId(number)));
        ASSERT_TRUE(std::holds_alternative<OrderDetailLoaded>(cubit->state()));
        seen.clear();
        standin.clearRequests();
    }
};

TEST_F(OrderDetailCubitTest, LoadsAndRetriesTheLastRequestedOrder) {
    await(cubit->retry());
    EXPECT_TRUE(seen.isEmpty());  // nothing asked before the first load

    // No order has this id, so the load goes through loading and ends in an error with a message.
    await(cubit->loadOrder(QStringLiteral("66c100000000000000009999")));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(std::holds_alternative<OrderDetailLoading>(seen.at(0)));
    ASSERT_TRUE(std::holds_alternative<OrderDetailError>(seen.at(1)));
    EXPECT_FALSE(std::get<OrderDetailError>(seen.at(1)).message.isEmpty());

    await(cubit->loadOrder(seededId(2)));
    EXPECT_EQ(loaded().order.id, seededId(2));
    EXPECT_FALSE(loaded().isUpdating);
    // The id survives a failed load: the retry that fails and the one after heal() both ask for
    // order 2 again.
    flaky->breakOperation(QStringLiteral("getOrderDetail"));
    await(cubit->retry());
    EXPECT_TRUE(std::holds_alternative<OrderDetailError>(cubit->state()));
    flaky->heal();
    await(cubit->retry());
    EXPECT_EQ(loaded().order.id, seededId(2));
}

TEST_F(OrderDetailCubitTest, ActionsDoNothingUnlessAnOrderIsShown) {
    const auto everyAction = [&] {
        await(cubit->confirmOrder(seededId(1)));
        await(cubit->updateStatus(seededId(1), SaleOrderStatus::posted));
        await(cubit->cancelOrder(seededId(1), QStringLiteral("x")));
        await(cubit->markPrinted(seededId(1)));
    };
    everyAction();  // initial
    // Holding the answer keeps the cubit in its loading state. The wait shows that the request has
    // reached the server, and clearing seen then drops the loading state itself, so whatever
    // follows would come from the actions.
    standin.holdAnswers(QStringLiteral("sale-orders/") + seededId(1));
    auto loading = cubit->loadOrder(seededId(1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    seen.clear();
    everyAction();  // loading
    EXPECT_TRUE(seen.isEmpty());
    // The held answer has to go out before the load is awaited, or the await would have nothing to
    // finish on.
    standin.releaseHeldAnswers();
    await(std::move(loading));
    flaky->breakOperation(QStringLiteral("getOrderDetail"));
    await(cubit->loadOrder(seededId(1)));
    seen.clear();
    everyAction();  // error
    EXPECT_TRUE(seen.isEmpty());
    // The counts run over all three rounds, so they also cover the initial one, whose states are
    // not looked at above.
    for (const char *operation : {"confirmOrder", "updateOrderStatus", "cancelOrder", "markPrinted"})
        EXPECT_EQ(flaky->calls(QString::fromLatin1(operation)), 0) << operation;
}

TEST_F(OrderDetailCubitTest, ConfirmAndCancelReloadThroughTheLoadingView) {
    open(1);
    await(cubit->confirmOrder(seededId(1)));
    // The three states are the old order marked as updating, the loading view, and the order
    // fetched again. The first still says draft, as the new status appears only after the reload.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(std::get<OrderDetailLoaded>(seen.at(0)).isUpdating);
    EXPECT_EQ(std::get<OrderDetailLoaded>(seen.at(0)).order.status, SaleOrderStatus::draft);
    EXPECT_TRUE(std::holds_alternative<OrderDetailLoading>(seen.at(1)));
    EXPECT_EQ(loaded().order.status, SaleOrderStatus::approved);
    EXPECT_FALSE(loaded().successMessage);
    EXPECT_FALSE(loaded().errorMessage);

    seen.clear();
    await(cubit->cancelOrder(seededId(1), QStringLiteral("Out of stock")));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(std::holds_alternative<OrderDetailLoading>(seen.at(1)));
    EXPECT_EQ(loaded().order.status, SaleOrderStatus::cancelled);
    EXPECT_FALSE(loaded().successMessage);
}

// One status move and the success message key it must leave; nullopt means that no message is
// expected.
struct MoveCase {
    SaleOrderStatus target;
    std::optional<QString> key;
};

TEST_F(OrderDetailCubitTest, StatusMovesReplaceTheOrderInPlaceWithTheirSuccessKeys) {
    open(4);  // approved; the server takes only forward moves
    // The sequence matters, because each move starts from the status the one before it left:
    // approved to posted, then partially shipped, then completed.
    const QList<MoveCase> moves{{SaleOrderStatus::posted, "order.action.mark_posted_success"},
                                {SaleOrderStatus::partiallyShipped, "order.action.mark_partially_shipped_success"},
                                {SaleOrderStatus::completed, std::nullopt}};
    for (const auto &move : moves) {
        seen.clear();
        await(cubit->updateStatus(seededId(4), move.target, QStringList{}));
        // Two states rather than the three of confirm and cancel: updating, then the changed
        // order, with no loading view between them.
        ASSERT_EQ(seen.size(), 2) << toString(move.target).toStdString();
        EXPECT_TRUE(std::get<OrderDetailLoaded>(seen.at(0)).isUpdating);
        EXPECT_EQ(loaded().order.status, move.target);
        EXPECT_EQ(loaded().successMessage, move.key);
        EXPECT_FALSE(loaded().isUpdating);
    }
    // An empty image list must leave the field out of the request altogether, not send it empty.
    for (const auto &r : requestsTo(QStringLiteral("/status")))
        EXPECT_FALSE(r.body.contains("shipping_images")) << r.body.toStdString();
}

TEST_F(OrderDetailCubitTest, AFailedActionKeepsTheOrderAndCarriesTheFailureOnce) {
    open(3);
    // A copy, since the state it is read from is replaced by the action.
    const auto before = loaded().order;
    await(cubit->confirmOrder(seededId(3)));  // the server confirms drafts only
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(loaded().order, before);
    EXPECT_FALSE(loaded().isUpdating);
    EXPECT_TRUE(loaded().errorMessage && !loaded().errorMessage->isEmpty());
    EXPECT_FALSE(loaded().successMessage);
}

TEST_F(OrderDetailCubitTest, MarkPrintedWhoseRefreshFailsKeepsTheUnprintedOrder) {
    open(5);
    ASSERT_FALSE(loaded().order.printedAt);
    // Only the refresh is broken, so the marking call goes through and the error comes from the
    // reload. The cubit then keeps the order it had, without a printed time.
    flaky->breakOperation(QStringLiteral("getOrderDetail"));
    await(cubit->markPrinted(seededId(5)));
    EXPECT_FALSE(loaded().order.printedAt);
    EXPECT_TRUE(loaded().errorMessage);
    EXPECT_EQ(flaky->calls(QStringLiteral("markPrinted")), 1);

    flaky->heal();
    await(cubit->markPrinted(seededId(5)));
    EXPECT_TRUE(loaded().order.printedAt);
    EXPECT_EQ(loaded().successMessage, "order.print.marked_printed");
}

TEST_F(OrderDetailCubitTest, EqualStatesAreEachDelivered) {
    open(6);
    await(cubit->markPrinted(seededId(6)));
    const auto first = loaded();
    seen.clear();
    // Marking again gives the same order and the same message: the screen still hears of it.
    flaky->breakOperation(QStringLiteral("markPrinted"));
    await(cubit->markPrinted(seededId(6)));
    await(cubit->markPrinted(seededId(6)));
    // Each failed mark gives two states, updating and then the result, so indexes 1 and 3 hold the
    // two results. Dropping a state equal to an earlier one would hide the second failure from the
    // screen.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(std::get<OrderDetailLoaded>(seen.at(1)), std::get<OrderDetailLoaded>(seen.at(3)));
    EXPECT_EQ(loaded().order, first.order);
}

} // namespace
