#include "feature/category/category_bloc_fixture.h"

using namespace category;
using namespace category_testing;
using testing_support::waitUntil;

namespace {

TEST_F(CategoryBlocTest, DefaultFirstPageSendsFourKeysAndAFullPageLeavesMoreToAsk) {
    const auto own = allOwn();
    ASSERT_GE(own.size(), 3);

    bloc->add(FetchCategories{});
    ASSERT_TRUE(settled());
    ASSERT_EQ(categoryCalls().size(), 1);
    EXPECT_EQ(queryOf(categoryCalls().first()), kDefaultQuery);
    EXPECT_EQ(bloc->state().status, CategoryStatus::success);

    // A page exactly as long as its limit may have a next one; the empty next page ends the list.
    bloc->add(page(1, int(own.size())));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().categories, own);
    EXPECT_FALSE(bloc->state().hasReachedMax);
    // With 12 categories, page 1 of 12 fills its limit and page 2 comes back empty, so the list
    // stays as it was and only the end flag changes.
    bloc->add(page(2, int(own.size())));
    // Read straight after add() with no wait between: the flag must be up when add() returns, not
    // when the answer comes.
    EXPECT_TRUE(bloc->state().isFetchingMore);
    EXPECT_EQ(bloc->state().status, CategoryStatus::success);  // a further page keeps the status it finds
    ASSERT_TRUE(settled());
    EXPECT_TRUE(bloc->state().hasReachedMax);
    EXPECT_EQ(bloc->state().categories, own);
}

TEST_F(CategoryBlocTest, FurtherPagesAppendOnceEachAndTheirGuardsSendNothing) {
    const auto own = allOwn();
    ASSERT_GE(own.size(), 3);

    bloc->add(page(1, 2));
    ASSERT_TRUE(settled());
    bloc->add(page(2, 2));
    // A copy, so the comparison below catches a change to any compared field by the ignored event.
    const CategoryState fetching = bloc->state();
    ASSERT_TRUE(fetching.isFetchingMore);
    bloc->add(page(3, 2));  // while a further page loads: nothing at all
    EXPECT_EQ(bloc->state(), fetching);
    ASSERT_TRUE(settled());
    EXPECT_EQ(categoryCalls().size(), 2);

    // Page 3 was dropped above, so it is asked for again here. With 7 categories, page 3 brings
    // two and page 4 one, which ends the list. The bound of 100 stops the loop if the end is never
    // reported.
    for (int next = 3; !bloc->state().hasReachedMax && next < 100; ++next) {
        bloc->add(page(next, 2));
        ASSERT_TRUE(settled());
        ASSERT_EQ(bloc->state().status, CategoryStatus::success);
    }
    EXPECT_EQ(idsOf(bloc->state().categories), idsOf(own));
    const int sent = int(categoryCalls().size());
    const auto ended = bloc->state();
    bloc->add(page(50, 2));  // after the end: nothing at all
    EXPECT_EQ(bloc->state(), ended);
    QTest::qWait(50);
    EXPECT_EQ(categoryCalls().size(), sent);

    // While a first page is on its way (a search, a refresh) a further page would continue the
    // list that answer replaces: nothing is sent.
    standin.clearRequests();
    // The end flag stops further pages only; page 1 still loads after it.
    bloc->add(page(1, 2));
    ASSERT_EQ(bloc->state().status, CategoryStatus::loading);
    bloc->add(page(2, 2));
    ASSERT_TRUE(settled());
    EXPECT_EQ(categoryCalls().size(), 1);
    EXPECT_EQ(idsOf(bloc->state().categories), idsOf(own.mid(0, 2)));
}

TEST_F(CategoryBlocTest, FailedFirstPageKeepsTheListAndALaterSuccessKeepsTheText) {
    bloc->add(FetchCategories{});
    ASSERT_TRUE(settled());
    const auto listed = bloc->state().categories;
    ASSERT_FALSE(listed.isEmpty());

    bloc->add(page(1, 0));  // the server refuses a page size of 0
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().status, CategoryStatus::failure);
    EXPECT_EQ(bloc->state().categories, listed);
    ASSERT_TRUE(bloc->state().errorMessage.has_value());
    EXPECT_FALSE(bloc->state().errorMessage->isEmpty());
    const QString failure = *bloc->state().errorMessage;

    bloc->add(FetchCategories{});
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().status, CategoryStatus::success);
    // The text outlives the failure, so whoever reads the state must go by status and not by
    // whether errorMessage is set.
    EXPECT_EQ(bloc->state().errorMessage, failure);
}

TEST_F(CategoryBlocTest, AnswersThatANewerFirstPageReplacedAreDropped) {
    const auto own = allOwn();
    ASSERT_GE(own.size(), 3);
    bloc->add(page(1, 2));
    ASSERT_TRUE(settled());

    // An older first page (a search) and a further page, both answered before the newer first page.
    standin.holdAnswers(QStringLiteral("/categories"));
    CategoryListQuery search;
    search.name = own.last().name;
    bloc->add(FetchCategories{search, false});
    // Waiting for each request to be held before adding the next event fixes which one is older.
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    bloc->add(FetchCategories{});
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 2; }));
    // Earlier successes must not count: two answers are released, and just one may become a
    // success.
    seen.clear();
    EXPECT_EQ(standin.releaseHeldAnswers(), 2);
    ASSERT_TRUE(settled());
    QTest::qWait(50);
    EXPECT_EQ(successCount(), 1);
    // mid() gives the whole list when there are fewer than ten.
    EXPECT_EQ(idsOf(bloc->state().categories), idsOf(own.mid(0, 10)));

    bloc->add(page(1, 2));
    ASSERT_TRUE(settled());
    standin.holdAnswers(QStringLiteral("/categories"));
    bloc->add(page(2, 2));
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 1; }));
    // A first page is accepted even while a further page loads, because it replaces the list
    // instead of extending it.
    bloc->add(page(1, 2));
    ASSERT_TRUE(waitUntil([this] { return standin.heldAnswerCount() == 2; }));
    seen.clear();
    standin.releaseHeldAnswers();
    ASSERT_TRUE(settled());
    QTest::qWait(50);
    EXPECT_EQ(successCount(), 1);  // the further page did not land behind the newer first page
    EXPECT_EQ(idsOf(bloc->state().categories), idsOf(own.mid(0, 2)));
}

TEST_F(CategoryBlocTest, PlatformCategoriesAreAskedFirstAndOnlyForTheFirstPage) {
    CategoryListQuery query;
    query.name = QStringLiteral("e");
    query.isLeaf = true;
    query.status = Status::active;
    query.limit = 3;
    // The second argument adds a request for platform categories ahead of the normal one. Both
    // carry the name, leaf and status filters, but the platform request has its own limit of 100
    // while the caller's 3 goes to the other.
    bloc->add(FetchCategories{query, true});
    ASSERT_TRUE(settled());
    ASSERT_EQ(bloc->state().status, CategoryStatus::success);
    const auto calls = categoryCalls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(queryOf(calls.at(0)), (BlocQueryPairs{{"name", "e"},
                                                    {"is_leaf", "true"},
                                                    {"page", "1"},
                                                    {"limit", "100"},
                                                    {"category_type", "platform"},
                                                    {"status", "active"},
                                                    {"sort_by", "created_at"},
                                                    {"sort_order", "desc"}}));
    EXPECT_EQ(queryOf(calls.at(1)), (BlocQueryPairs{{"name", "e"}, {"is_leaf", "true"}, {"page", "1"}, {"limit", "3"},
                                                    {"status", "active"}, {"sort_by", "created_at"}, {"sort_order", "desc"}}));
    const auto &listed = bloc->state().categories;
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.first().categoryType, CategoryType::platform);
    // The second request names no type, so the two answers may overlap; the merged list must hold
    // each id once.
    QStringList ids = idsOf(listed);
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), listed.size());

    standin.clearRequests();
    query.page = 2;
    bloc->add(FetchCategories{query, true});
    ASSERT_TRUE(settled());
    ASSERT_EQ(categoryCalls().size(), 1);
    EXPECT_FALSE(categoryCalls().first().query.hasQueryItem(QStringLiteral("category_type")));
}

} // namespace
