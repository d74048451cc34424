#include "feature/product_review/presentation/product_review_cubit.h"
#include "review_fixture.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace product_review;
using testing_support::await;
using testing_support::waitUntil;

namespace {

class ReviewCubitTest : public review_testing::ReviewFixture {
protected:
    void SetUp() override {
        ReviewFixture::SetUp();
        signInOwner();
        cubit = std::make_shared<ProductReviewCubit>(steered);
        cubit->listen(&context, [this](const ProductReviewState &, const ProductReviewState &) { ++emits; });
    }
    // The cubit is closed before the base teardown, because that one lets held list calls go on
    // and their answers would otherwise reach a cubit still in use.
    void TearDown() override {
        cubit->close();
        ReviewFixture::TearDown();
    }
    const ProductReviewState &state() const { return cubit->state(); }
    // A timeout fails the test but returns from this helper alone, as gtest's ASSERT macros do, so
    // the caller's next lines still run.
    void waitIdle() {
        ASSERT_TRUE(waitUntil([&] { return !state().initialLoading && !state().refreshing && !state().loadingMore; }));
    }
    ProductReview firstWhere(bool replied) {
        for (const auto &review : state().items)
            if (review.hasReply() == replied) return review;
        ADD_FAILURE() << "no review with replied=" << replied;
        return {};
    }

    std::shared_ptr<ProductReviewCubit> cubit;
    QObject context;
    int emits = 0;
};

TEST_F(ReviewCubitTest, ALoadWhoseSummaryFailsStillShowsTheReviews) {
    steered->failSummary = true;
    await(cubit->load());
    EXPECT_FALSE(state().initialLoading);
    EXPECT_FALSE(state().error);
    EXPECT_EQ(state().items.size(), 10);
    EXPECT_EQ(state().summary, ProductReviewSummary{});  // the all-zero summary, not none
    EXPECT_EQ(state().page, 1);
    // 35 reviews at ten a page make four pages, the last with five.
    EXPECT_EQ(state().totalPages, 4);
    EXPECT_EQ(state().total, 35);

    // A page with nothing on it is a load without error.
    cubit->updateFilter(state().filter->copyWith(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("zzzz")));
    // The flag is already up when updateFilter returns; waitIdle would otherwise see the old idle
    // state and end at once.
    EXPECT_TRUE(state().initialLoading);
    waitIdle();
    EXPECT_TRUE(state().items.isEmpty());
    EXPECT_FALSE(state().error);
}

TEST_F(ReviewCubitTest, AFailedLoadKeepsWhatWasShownAndSetsTheError) {
    // Counts down to zero on the first list call, so the second load succeeds without a reset.
    steered->failNextLists = 1;
    await(cubit->load());
    EXPECT_TRUE(state().items.isEmpty());
    ASSERT_TRUE(state().error);
    EXPECT_FALSE(state().error->isEmpty());
    EXPECT_FALSE(state().summary);

    await(cubit->load());
    ASSERT_EQ(state().items.size(), 10);
    steered->failNextLists = 1;
    await(cubit->load(true));
    EXPECT_TRUE(state().error);
    EXPECT_FALSE(state().refreshing);
    EXPECT_EQ(state().items.size(), 10);  // a failed refresh keeps the reviews
    EXPECT_TRUE(state().summary);
}

TEST_F(ReviewCubitTest, FurtherPagesAreGuardedAndAFailedOneCanBeTriedAgain) {
    await(cubit->load());
    const int before = steered->listCalls;
    steered->holdLists = true;
    auto first = cubit->loadMore();
    auto second = cubit->loadMore();  // one is already running: nothing is sent
    EXPECT_TRUE(state().loadingMore);
    EXPECT_EQ(steered->listCalls, before + 1);
    // Set while the first call is parked, and still in time: the steered repository looks at this
    // count after the gate opens.
    steered->failNextLists = 1;
    // Also ends the holding, so the later pages run straight through.
    steered->releaseAll();
    await(std::move(first));
    await(std::move(second));
    EXPECT_TRUE(state().error);
    EXPECT_EQ(state().items.size(), 10);
    EXPECT_EQ(state().page, 1);

    await(cubit->loadMore());  // the same page again
    EXPECT_FALSE(state().error);
    EXPECT_EQ(state().items.size(), 20);
    EXPECT_EQ(state().page, 2);
    await(cubit->loadMore());
    await(cubit->loadMore());
    EXPECT_EQ(state().items.size(), 35);
    EXPECT_EQ(state().page, 4);
    const int atEnd = steered->listCalls;
    await(cubit->loadMore());  // page == totalPages: nothing is sent
    EXPECT_EQ(steered->listCalls, atEnd);
    const auto requests = listRequests();
    EXPECT_EQ(requests.last().query.queryItemValue(QStringLiteral("page")), QStringLiteral("4"));
}

TEST_F(ReviewCubitTest, AnEqualFilterUnderANewObjectReloadsTheSameObjectDoesNot) {
    cubit->clearFilters();  // the start already holds the default filter
    EXPECT_EQ(steered->listCalls, 0);
    await(cubit->load());
    const auto held = state().filter;
    const int calls = steered->listCalls;
    const int emitsBefore = emits;
    // The object's identity decides, not its fields: passing back the same one neither calls the
    // repository nor emits.
    cubit->updateFilter(held);
    EXPECT_EQ(steered->listCalls, calls);
    EXPECT_EQ(emits, emitsBefore);

    cubit->updateFilter(held->copyWith());  // equal in every field, another object
    EXPECT_TRUE(state().items.isEmpty());
    EXPECT_TRUE(state().initialLoading);
    EXPECT_EQ(state().page, 1);
    EXPECT_EQ(state().totalPages, 0);
    EXPECT_EQ(state().total, 35);  // kept until the load ends
    waitIdle();
    EXPECT_EQ(steered->listCalls, calls + 1);
    EXPECT_EQ(state().items.size(), 10);

    cubit->clearFilters();  // no longer the default object: reloads with it
    EXPECT_EQ(state().filter, ProductReviewFilter::defaultFilter());
    waitIdle();
    EXPECT_EQ(steered->listCalls, calls + 2);
}

TEST_F(ReviewCubitTest, AnAnswerForAFilterNoLongerInForceIsDropped) {
    await(cubit->load());
    steered->holdLists = true;
    auto more = cubit->loadMore();  // held: belongs to the unfiltered list
    cubit->updateFilter(state().filter->copyWith(5));
    cubit->updateFilter(state().filter->copyWith(1));
    // Held in call order: 0 is the further page, 1 the five-star list, 2 the one-star list. The
    // count is asserted first since releaseAt passes silently over an index that is not there.
    ASSERT_EQ(steered->heldCount(), 3u);
    steered->releaseAt(2);  // the one-star answer first
    ASSERT_TRUE(waitUntil([&] { return !state().initialLoading; }));
    steered->releaseAt(1);  // then the five-star one, which is stale
    steered->releaseAt(0);  // and the old list's further page
    await(std::move(more));
    // Waits until the stale answers have ended too, as an earlier check could pass before they
    // arrived. The counter rises inside the repository call, before its caller resumes, hence the
    // extra turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return steered->finishedLists == steered->listCalls; }));
    QCoreApplication::processEvents();
    waitIdle();
    ASSERT_FALSE(state().items.isEmpty());
    for (const auto &review : state().items) EXPECT_EQ(review.rating, 1);
    // The one-star reviews fit on one page, so a wrongly appended older page would push the item
    // count past the total.
    EXPECT_EQ(state().items.size(), state().total);
    EXPECT_FALSE(state().loadingMore);
}

TEST_F(ReviewCubitTest, RepliesPatchTheCardAndOnlyNewAndDeletedRepliesRereadTheSummary) {
    await(cubit->load());
    const ProductReview open = firstWhere(false);
    const int replied = state().summary->replied;
    int summaries = steered->summaryCalls;

    const ProductReview sent = await(cubit->replyToReview(open.id, QStringLiteral("Thank you!")));
    EXPECT_EQ(sent.reply, "Thank you!");
    EXPECT_EQ(steered->summaryCalls, ++summaries);
    EXPECT_EQ(state().summary->replied, replied + 1);
    const auto patched = std::find_if(state().items.begin(), state().items.end(),
                                      [&](const ProductReview &r) { return r.id == open.id; });
    ASSERT_NE(patched, state().items.end());
    EXPECT_EQ(*patched, sent);
    EXPECT_EQ(state().total, 35);

    await(cubit->updateReply(open.id, QStringLiteral("Thanks again")));
    EXPECT_EQ(steered->summaryCalls, summaries);  // an edit changes no count
    EXPECT_EQ(std::find_if(state().items.begin(), state().items.end(),
                           [&](const ProductReview &r) { return r.id == open.id; })
                  ->reply,
              "Thanks again");

    const ProductReview before = *std::find_if(state().items.begin(), state().items.end(),
                                               [&](const ProductReview &r) { return r.id == open.id; });
    await(cubit->deleteReply(open.id));
    EXPECT_EQ(steered->summaryCalls, ++summaries);
    EXPECT_EQ(state().summary->replied, replied);
    // Deleting returns no review to patch with, so the card must be the earlier one with just
    // these two fields emptied.
    ProductReview expected = before;
    expected.reply.reset();
    expected.repliedAt.reset();
    EXPECT_EQ(*std::find_if(state().items.begin(), state().items.end(),
                            [&](const ProductReview &r) { return r.id == open.id; }),
              expected);
}

TEST_F(ReviewCubitTest, AFailedReplyReachesTheCallerAndChangesNothing) {
    await(cubit->load());
    // A copy, because state() returns a reference and the later comparison would otherwise hold
    // the state against itself.
    const ProductReviewState before = state();
    const int summaries = steered->summaryCalls;
    steered->failReplies = true;
    EXPECT_THROW(await(cubit->replyToReview(firstWhere(false).id, QStringLiteral("x"))), ServerException);
    EXPECT_THROW(await(cubit->deleteReply(firstWhere(true).id)), ServerException);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(steered->summaryCalls, summaries);

    // A failed summary after a reply keeps the old one without a word.
    steered->failReplies = false;
    // Switched on after a load that did get a summary, so there is an old one to keep; a first
    // load whose summary fails ends with zeros instead.
    steered->failSummary = true;
    const auto summary = state().summary;
    await(cubit->replyToReview(firstWhere(false).id, QStringLiteral("Thanks")));
    EXPECT_EQ(state().summary, summary);
    EXPECT_FALSE(state().error);
}

} // namespace
