#include "core/state/await_page.h"
#include "support/async.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using testing_support::await;

namespace {

QCoro::Task<int> valueAfter(int value, int ms) {
    QTimer timer;
    timer.start(ms);
    co_await timer;
    if (value < 0) throw std::runtime_error("refused");
    co_return value;
}

} // namespace

TEST(PageLoadsTest, OneFurtherPageAtATimeAndOnlyForTheListItWasAskedFor) {
    PageLoads loads;
    const auto shown = await(awaitPage(loads.first(), [] { return valueAfter(1, 0); }));
    EXPECT_TRUE(shown.current);
    EXPECT_EQ(shown.value, 1);

    EXPECT_FALSE(loads.more(false));
    auto step = loads.more(true);
    ASSERT_TRUE(step);
    EXPECT_FALSE(loads.more(true));  // the first one is still on its way
    auto older = awaitPage(*step, [] { return valueAfter(2, 60); });

    // A refresh replaces the list; the new list may page on while the old page is out.
    const auto refreshed = await(awaitPage(loads.first(), [] { return valueAfter(3, 0); }));
    EXPECT_TRUE(refreshed.current);
    auto next = loads.more(true);
    ASSERT_TRUE(next);
    auto newer = awaitPage(*next, [] { return valueAfter(4, 90); });

    const auto stale = await(std::move(older));
    EXPECT_EQ(stale.value, 2);
    EXPECT_FALSE(stale.current);
    EXPECT_FALSE(loads.more(true));  // the old page's end does not free the new list's slot
    const auto fresh = await(std::move(newer));
    EXPECT_TRUE(fresh.current);
    EXPECT_EQ(fresh.value, 4);
    EXPECT_TRUE(loads.more(true));
}

TEST(PageLoadsTest, FailuresAreAnswersAndFreeTheSlot) {
    PageLoads loads;
    auto step = loads.more(true);
    ASSERT_TRUE(step);
    const auto failed = await(awaitPage(*step, [] { return valueAfter(-1, 0); }));
    EXPECT_TRUE(failed.current);
    EXPECT_FALSE(failed.value);
    ASSERT_TRUE(failed.failure);
    EXPECT_THROW(std::rethrow_exception(failed.failure), std::runtime_error);

    // A request that cannot even be made is a failure too.
    step = loads.more(true);
    ASSERT_TRUE(step);
    const auto unmade = await(awaitPage(*step, []() -> QCoro::Task<int> { throw std::logic_error("no repository"); }));
    EXPECT_TRUE(unmade.failure);

    auto first = loads.first();
    loads.invalidate();
    EXPECT_FALSE(await(awaitPage(first, [] { return valueAfter(5, 0); })).current);
}
