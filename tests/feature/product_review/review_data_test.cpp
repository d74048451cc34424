#include "feature/product_review/data/product_review_json.h"
#include "feature/product_review/presentation/product_review_cubit.h"
#include "review_fixture.h"
#include "support/async.h"
#include "support/demo_accounts.h"

#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product_review;
using testing_support::await;
namespace demo = testing_support::demo;

namespace {

ProductReview readReview(const char *text) { return productReviewFromJson(Json::parse(text)); }

// The payload passes through unread, so the list reader under test gets the raw data and the meta
// block together.
ApiResponse<Json> envelopeOf(const char *text) {
    return apiResponseFromJson<Json>(Json::parse(text), [](const Json &data) { return data; });
}

TEST(ReviewReaders, IdsRatingsImagesStatusAndNamesReadTolerantly) {
    struct Case {
        const char *json;
        QString id;
        int rating;
        QStringList images;
        QString status;
    };
    // Whole numbers in text are read, so "4" gives 4, and a fraction sent as a number is cut, 4.9
    // to 4, but "4.5" as text gives 0, like a missing rating. Empty and null images are dropped
    // while 7 becomes "7", and a lone string is no image list. A null or missing status counts as
    // approved.
    const Case cases[] = {
        {R"({"_id":{"$oid":"abc"},"rating":"4","images":["a","",null,7],"status":null})", "abc", 4, {"a", "7"}, "approved"},
        {R"({"id":42,"rating":4.9,"images":"a","status":"hidden"})", "42", 4, {}, "hidden"},
        {R"({"rating":"4.5"})", "", 0, {}, "approved"},
        {R"({"_id":"r1"})", "r1", 0, {}, "approved"},
    };
    for (const Case &c : cases) {
        const ProductReview review = readReview(c.json);
        EXPECT_EQ(review.id, c.id) << c.json;
        EXPECT_EQ(review.rating, c.rating) << c.json;
        EXPECT_EQ(review.images, c.images) << c.json;
        EXPECT_EQ(review.status, c.status) << c.json;
    }
}

TEST(ReviewReaders, UsersProductsAndReplies) {
    EXPECT_FALSE(readReview(R"({"user":"ana"})").user);
    EXPECT_FALSE(readReview(R"({"user":["ana"]})").user);
    EXPECT_EQ(readReview(R"({"user":{"_id":"u"}})").user->displayName(), "Anonymous");
    EXPECT_EQ(readReview(R"({"user":{"first_name":"  Ana  ","last_name":null}})").user->displayName(), "Ana");
    EXPECT_EQ(readReview(R"({"user":{"first_name":"Sok","last_name":" Dara "}})").user->displayName(), "Sok Dara");

    // Both thumbnail spellings are present to show that thumbnail_url wins; the other is used when
    // it stands alone. The date is kept although the blank reply does not count.
    const ProductReview named = readReview(R"({"product":{"_id":{"$oid":"p"},"thumbnail_url":"t1","thumbnailUrl":"t2"},
                                              "title":5,"reply":"  ","replied_at":"2026-01-02T03:04:05Z"})");
    ASSERT_TRUE(named.product);
    EXPECT_EQ(named.product->id, "p");
    EXPECT_EQ(named.product->name, "");
    EXPECT_EQ(named.product->thumbnailUrl, "t1");
    EXPECT_EQ(named.title, "5");
    EXPECT_FALSE(named.hasReply());  // blanks count as no reply
    ASSERT_TRUE(named.repliedAt);
    EXPECT_EQ(named.repliedAt->toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(readReview(R"({"product":{"thumbnailUrl":"t2"}})").product->thumbnailUrl, "t2");
}

TEST(ReviewReaders, SummaryBreakdownKeepsOnlyStarsOneToFive) {
    // 2.8 is cut to 2 and null becomes 0. In the breakdown the keys "0" and "six" are dropped, but
    // "3" is a proper star whose unreadable count "x" gives 0, and stars that were not sent stay
    // absent.
    const auto summary = productReviewSummaryFromJson(Json::parse(
        R"({"total":"7","replied":2.8,"unreplied":null,"average":"4.25",
            "breakdown":{"5":3,"4":"2","0":9,"six":1,"3":"x"}})"));
    EXPECT_EQ(summary.total, 7);
    EXPECT_EQ(summary.replied, 2);
    EXPECT_EQ(summary.unreplied, 0);
    EXPECT_DOUBLE_EQ(summary.average, 4.25);
    EXPECT_EQ(summary.breakdown, (QMap<int, int>{{5, 3}, {4, 2}, {3, 0}}));

    // This reader also accepts a summary wrapped once more in "data", and turns a list or no data
    // into the all-zero summary.
    EXPECT_EQ(productReviewSummaryFromData(Json::parse(R"([1,2])")), ProductReviewSummary{});
    EXPECT_EQ(productReviewSummaryFromData(Json::parse(R"({"data":{"total":3,"average":4}})")).total, 3);
    EXPECT_EQ(productReviewSummaryFromData(std::nullopt), ProductReviewSummary{});
}

TEST(ReviewReaders, PageCountsComeFromTheMetaOrTheTotal) {
    struct Case {
        const char *envelope;
        int page;
        int totalPages;
        int total;
        int items;
    };
    // Without total_pages the page count is the total over the limit of 10, rounded up: 25 gives
    // 3. The entry 3 in the first list is no object and is skipped. In the third case the inner
    // meta wins with page 2 of 4, and the total it lacks comes from the outer one, 40. When the
    // payload holds no list, the requested page 7 comes back with zeros.
    const Case cases[] = {
        {R"({"success":true,"data":[{"_id":"a"},3,{"_id":"b"}],"meta":{"total":25}})", 1, 3, 25, 2},
        {R"({"success":true,"data":[],"meta":{"total":0}})", 1, 0, 0, 0},  // a meta block without a page: page 1
        {R"({"success":true,"data":{"data":[{"_id":"a"}],"meta":{"page":2,"total_pages":4}},"meta":{"page":1,"total_pages":9,"total":40}})",
         2, 4, 40, 1},
        {R"({"success":true,"data":{"data":"x","meta":{"page":"3"}}})", 7, 0, 0, 0},
        {R"({"success":true,"data":"nothing"})", 7, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // 7 appears as a page in no envelope, so a fallback to the requested page cannot be
        // mistaken for a value that was read.
        const auto result = productReviewListFromResponse(envelopeOf(c.envelope), 7, 10);
        EXPECT_EQ(result.page, c.page) << c.envelope;
        EXPECT_EQ(result.totalPages, c.totalPages) << c.envelope;
        EXPECT_EQ(result.total, c.total) << c.envelope;
        EXPECT_EQ(result.items.size(), c.items) << c.envelope;
    }
}

TEST(ReviewReaders, AReplyAnswerWithoutAReviewFails) {
    // EXPECT_THROW looks at the type alone, so the inner catch compares the text and throws on for
    // the outer check.
    EXPECT_THROW(
        {
            try {
                productReviewFromReplyData(Json(nullptr));
            } catch (const std::logic_error &e) {
                EXPECT_STREQ(e.what(), "Unexpected review response shape");
                throw;
            }
        },
        std::logic_error);
    EXPECT_THROW(productReviewFromReplyData(std::nullopt), std::logic_error);
    EXPECT_EQ(productReviewFromReplyData(Json::parse(R"({"data":{"_id":"x","rating":2}})")).id, "x");
}

TEST(ReviewFilter, CopiesCountsAndClearingTheRating) {
    const auto base = ProductReviewFilter::defaultFilter();
    EXPECT_EQ(base, ProductReviewFilter::defaultFilter());  // one shared object
    EXPECT_EQ(base->activeCount(), 0);
    EXPECT_FALSE(base->hasActiveFilters());
    EXPECT_FALSE(base->copyWith(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("   "))->hasActiveFilters());

    const auto full = base->copyWith(5, ReviewFilterStatus::unreplied, true, QStringLiteral(" good "));
    EXPECT_EQ(full->activeCount(), 4);
    const auto kept = full->copyWith();
    EXPECT_NE(kept, full);
    EXPECT_EQ(kept->rating, 5);
    // An empty optional given for the rating clears it, while an argument left out keeps the old
    // value, as the 5 in the copy above shows. The other three fields stay, so the count falls
    // from 4 to 3.
    const auto cleared = full->copyWith(std::optional<int>());
    EXPECT_FALSE(cleared->rating);
    EXPECT_EQ(cleared->status, ReviewFilterStatus::unreplied);
    EXPECT_EQ(cleared->activeCount(), 3);
}

// ---- The repository against the stand-in ----------------------------------------------------

class ReviewRepositoryTest : public review_testing::ReviewFixture {};

TEST_F(ReviewRepositoryTest, AFullFilterAndTheDefaultFilterSendTheirExactQueries) {
    signInOwner();
    // Drops anything recorded during sign-in, so that exactly this test's two list requests remain
    // to be compared.
    standin.clearRequests();
    const auto full = ProductReviewFilter::defaultFilter()->copyWith(5, ReviewFilterStatus::unreplied, true,
                                                                     QStringLiteral(" good "));
    const auto request = ProductReviewCubit::requestFrom(*full);
    const auto page = await(real->listReviews(1, 10, request.rating, request.replied, request.hasImages, request.query));
    const auto plain = ProductReviewCubit::requestFrom(*ProductReviewFilter::defaultFilter());
    const auto all = await(real->listReviews(1, 10, plain.rating, plain.replied, plain.hasImages, plain.query));

    const auto requests = listRequests();
    ASSERT_EQ(requests.size(), 2);
    // The whole query is compared, order included: unreplied becomes replied=false, the search
    // text loses its outer blanks, and the default filter below adds no parameter at all.
    EXPECT_EQ(requests[0].query.query(QUrl::FullyDecoded),
              QStringLiteral("page=1&limit=10&rating=5&replied=false&has_images=true&q=good"));
    EXPECT_EQ(requests[1].query.query(QUrl::FullyDecoded), QStringLiteral("page=1&limit=10"));
    for (const ProductReview &review : page.items) {
        EXPECT_EQ(review.rating, 5);
        EXPECT_FALSE(review.hasReply());
        EXPECT_FALSE(review.images.isEmpty());
    }
    EXPECT_EQ(all.total, 35);
    EXPECT_EQ(all.totalPages, 4);
    EXPECT_EQ(all.items.size(), 10);
}

TEST_F(ReviewRepositoryTest, TheSeededStoreHasEveryRatingPhotosOidIdsAndANamelessCustomer) {
    signInOwner();
    QList<ProductReview> all;
    for (int page = 1; page <= 4; ++page) all += await(real->listReviews(page, 10, {}, {}, {}, {})).items;
    ASSERT_EQ(all.size(), 35);
    QSet<int> ratings;
    bool photos = false, anonymous = false, replied = false, khmer = false;
    QSet<QString> ids;
    for (const auto &review : all) {
        ratings.insert(review.rating);
        photos |= !review.images.isEmpty() && review.images.first().startsWith(standin.baseUrl().toString());
        anonymous |= review.user && review.user->displayName() == QLatin1String("Anonymous");
        replied |= review.hasReply();
        khmer |= review.comment.value_or(QString()).contains(QChar(0x17B6));
        // A review without a readable id gets an empty one, and several of those would fall
        // together in the set and leave it short of 35.
        ids.insert(review.id);
    }
    EXPECT_EQ(ratings, (QSet<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(photos && anonymous && replied && khmer);
    EXPECT_EQ(ids.size(), 35);  // "$oid" ids read like the plain ones

    const auto summary = await(real->getSummary());
    EXPECT_EQ(summary.total, 35);
    EXPECT_EQ(summary.replied + summary.unreplied, 35);
    int counted = 0;
    for (int count : summary.breakdown) counted += count;
    EXPECT_EQ(counted, 35);
}

TEST_F(ReviewRepositoryTest, RepliesAreWrittenChangedAndDeletedForTheOwnStoreOnly) {
    signInOwner();
    // Asks for unanswered reviews, since a review that has a reply refuses a second one.
    const auto open = await(real->listReviews(1, 10, {}, false, {}, {})).items;
    ASSERT_FALSE(open.isEmpty());
    const QString id = open.first().id;

    const ProductReview sent = await(real->reply(id, QStringLiteral("  Thanks!  ")));
    EXPECT_EQ(sent.id, id);
    EXPECT_EQ(sent.reply, "Thanks!");
    EXPECT_TRUE(sent.repliedAt);
    EXPECT_THROW(await(real->reply(id, QStringLiteral("again"))), AppException);  // one reply per review
    EXPECT_EQ(await(real->updateReply(id, QStringLiteral("Thank you"))).reply, "Thank you");
    // The limit is 2000 characters: 2001 are refused and exactly 2000 still pass.
    EXPECT_THROW(await(real->updateReply(id, QString(2001, QLatin1Char('x')))), ValidationException);
    EXPECT_NO_THROW(await(real->updateReply(id, QString(2000, QLatin1Char('x')))));
    await(real->deleteReply(id));
    const auto after = await(real->listReviews(1, 50, {}, {}, {}, {})).items;
    const auto it = std::find_if(after.begin(), after.end(), [&](const ProductReview &r) { return r.id == id; });
    ASSERT_NE(it, after.end());
    EXPECT_FALSE(it->reply);
    EXPECT_FALSE(it->repliedAt);
    EXPECT_THROW(await(real->reply(QStringLiteral("../x"), QStringLiteral("hi"))), ValidationException);
}

TEST_F(ReviewRepositoryTest, ReadingWithoutManageMayNotWriteReplies) {
    signIn(demo::shop(), demo::storeBattambangId());  // Manager: review view, not manage
    const auto page = await(real->listReviews(1, 10, {}, false, {}, {}));
    ASSERT_FALSE(page.items.isEmpty());
    EXPECT_EQ(await(real->listReviews(1, 10, {}, {}, {}, {})).total, 3);  // only BB01's own
    // The review has no reply yet, so the refusal comes from the missing manage right and not from
    // the one-reply rule.
    EXPECT_THROW(await(real->reply(page.items.first().id, QStringLiteral("hi"))), AppException);
    EXPECT_FALSE(permissions->hasPermission(QStringLiteral("manage"), QStringLiteral("review")));
    EXPECT_TRUE(permissions->hasPermission(QStringLiteral("view"), QStringLiteral("review")));
}

TEST_F(ReviewRepositoryTest, ACashierMayNotReadReviews) {
    signInCashier();
    // Summary and list are tried separately, so a refusal of one cannot hide that the other still
    // answers.
    EXPECT_THROW(await(real->getSummary()), AppException);
    EXPECT_THROW(await(real->listReviews(1, 10, {}, {}, {}, {})), AppException);
}

} // namespace
