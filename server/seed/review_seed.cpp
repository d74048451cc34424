/*
 * Writes the demo customer reviews as self-contained documents. Each row of kDemoReviews points by
 * index at a product and a reviewer, and seedReviews copies both into the review, so a reader
 * needs no second lookup. Nothing is read from the store: product ids are computed with the same
 * posSeedId scheme the catalogue uses, while names and slugs are repeated here by hand. Ages are
 * stored in hours and turned into times at seeding, which keeps the newest reviews recent.
 */
#include "seed/review_seed.h"

#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

namespace standin::seed {

namespace {

const QString kReviewDocs = QStringLiteral("store_reviews");
// One picture serves as avatar, product thumbnail and review photo.
const char *kReviewPhoto = "media/images/demo_image.png";

// The name and slug are copied into the review as they stand, so they have to match the catalogue
// product with this number.
struct ReviewedProduct {
    int store;   // pos seed store index: 1 PP01, 3 BB01
    int number;  // pos seed product number
    const char *name;
    const char *slug;
    bool thumbnail;
};

// DemoReview.product is a position in this array, so new products belong at the end; inserting one
// earlier would move existing reviews to another product. Positions 0 to 7 are PP01's and 8 and 9
// are BB01's, and this is what decides the store of a review.
const ReviewedProduct kReviewedProducts[] = {
    {1, 33, "Kampot Pepper Small", "kampot-pepper-small", true},
    {1, 22, "Mineral Water 1 L", "mineral-water-1-l", false},
    {1, 1, "Iced Coffee 330 ml", "iced-coffee-330-ml", true},
    {1, 67, "Dried Mango Family", "dried-mango-family", true},
    {1, 46, "Jasmine Rice Large", "jasmine-rice-large", false},
    {1, 110, "Croissant Plain", "croissant-plain", true},
    {1, 177, "Sunscreen Regular", "sunscreen-regular", false},
    {1, 38, "Fish Sauce Medium", "fish-sauce-medium", false},
    {3, 2, "Green Tea 330 ml", "green-tea-330-ml", false},
    {3, 16, "Cooking Oil Small", "cooking-oil-small", true},
};

// Last name and first name may be null independently: one reviewer has only a first name, another
// has neither.
struct Reviewer {
    const char *firstName;  // null: no name given
    const char *lastName;
    bool avatar;
};

// The position is both what DemoReview.customer refers to and the source of the reviewer's id, so
// reordering the rows changes who wrote which review.
const Reviewer kReviewers[] = {
    {"Sophea", "Kim", true},  {"សុខា", "ចាន់", false},  {"Dara", "Pich", false}, {"ស្រីនាង", "ហេង", true},
    {"Visal", "Touch", false}, {"Malis", nullptr, false}, {nullptr, nullptr, false}, {"John", "Carter", true},
    {"វណ្ណា", "សុខ", false},   {"Emily", "Nguyen", false},
};

// The title and reply may be null, but the comment is turned into JSON without a null check and
// must be present in each row.
struct DemoReview {
    int product;   // index into kReviewedProducts
    int customer;  // index into kReviewers
    int rating;
    const char *title;  // null: none
    const char *comment;
    int photos;
    const char *reply;  // null: not answered
    int hoursAgo;
    int likes;
    int reports;
};

// Row order matters, because the position gives the review its id, its photo numbers and its
// oid_form flag. Within each store the rows run from newest to oldest. PP01's rows step through 8
// products and 10 reviewers in parallel, a pairing that repeats only after 40 rows, so in these 35
// no customer reviews the same product twice.
const DemoReview kDemoReviews[] = {
    {0, 0, 5, "Best pepper in town", "Fresh, fragrant and packed well. Will order again.", 2, "Thank you for your valuable feedback!", 3, 4, 0},
    {1, 1, 4, nullptr, "ទឹកល្អ ដឹកជញ្ជូនលឿន។", 0, nullptr, 5, 1, 0},
    {2, 2, 3, "Okay coffee", "A little too sweet for me, but the can was cold on arrival.", 0, nullptr, 8, 0, 0},
    {3, 3, 5, "ស្វាយក្រៀមឆ្ងាញ់", "ឆ្ងាញ់ណាស់ ក្មេងៗចូលចិត្ត។", 3, "អរគុណច្រើនសម្រាប់ការគាំទ្រ!", 12, 7, 0},
    {4, 4, 2, "Bag was torn", "The rice arrived with a torn bag and some was lost.", 1, nullptr, 20, 0, 1},
    {5, 5, 4, nullptr, "Good croissant, still crispy in the morning.", 0, nullptr, 26, 2, 0},
    {6, 6, 1, "Expired", "The sunscreen was past its date.", 2, nullptr, 30, 0, 2},
    {7, 7, 5, "Authentic taste", "Tastes just like home. Great price too.", 0, "Glad you enjoyed your purchase! Looking forward to serving you again.", 36, 3, 0},
    {0, 8, 4, nullptr, "ម្រេចក្លិនឈ្ងុយ ប៉ុន្តែកញ្ចប់តូចបន្តិច។", 0, nullptr, 44, 0, 0},
    {1, 9, 5, "Always in stock", "Ordered a case for the office; delivered the same day.", 0, nullptr, 50, 1, 0},
    {2, 0, 2, "Not cold", "Arrived warm, had to chill it for an hour.", 0, "Sorry for the inconvenience — please contact us so we can make it right.", 60, 0, 0},
    {3, 1, 3, nullptr, "ល្អធម្មតា។", 1, nullptr, 72, 0, 0},
    {4, 2, 5, "Fragrant rice", "Soft and fragrant, the family loved it.", 0, nullptr, 80, 5, 0},
    {5, 3, 1, "Stale", "ស្ងួតពេក មិនស្រស់ទេ។", 0, nullptr, 96, 0, 3},
    {6, 4, 4, "Works well", "No sunburn after a day at the beach.", 1, nullptr, 110, 2, 0},
    {7, 5, 3, nullptr, "Saltier than the brand I usually buy.", 0, "We appreciate your review and will keep improving.", 130, 0, 0},
    {0, 6, 5, nullptr, "Perfect for pepper crab.", 0, nullptr, 150, 1, 0},
    {1, 7, 4, "Good value", "Cheaper than the supermarket.", 0, nullptr, 170, 0, 0},
    {2, 8, 5, "កាហ្វេឆ្ងាញ់", "ផឹករៀងរាល់ព្រឹក។", 2, "អរគុណ!", 200, 6, 0},
    {3, 9, 4, nullptr, "Chewy and not too sweet.", 0, nullptr, 230, 0, 0},
    {4, 0, 3, "Average", "It is fine for everyday cooking.", 0, nullptr, 260, 0, 0},
    {5, 1, 5, nullptr, "នំឆ្ងាញ់ណាស់!", 1, nullptr, 300, 2, 0},
    {6, 2, 2, "Greasy", "Leaves my skin greasy all day.", 0, "Thank you for your valuable feedback!", 340, 0, 0},
    {7, 3, 4, nullptr, "ទឹកត្រីល្អ។", 0, nullptr, 400, 1, 0},
    {0, 4, 1, "Wrong item", "I ordered the large pack and got the small one.", 1, nullptr, 480, 0, 1},
    {1, 5, 5, nullptr, "Clean taste.", 0, nullptr, 560, 0, 0},
    {2, 6, 4, "Nice", "Good coffee for the price.", 0, nullptr, 640, 0, 0},
    {3, 7, 5, "Great snack", "My kids finish a bag in a day.", 2, "Glad you enjoyed your purchase! Looking forward to serving you again.", 720, 3, 0},
    {4, 8, 3, nullptr, "អង្ករល្អ ប៉ុន្តែថ្លៃបន្តិច។", 0, nullptr, 900, 0, 0},
    {5, 9, 4, "Buttery", "Flaky and buttery, as it should be.", 0, nullptr, 1100, 1, 0},
    {6, 0, 5, "Love it", "Light and does not smell.", 0, nullptr, 1500, 4, 0},
    {7, 1, 2, nullptr, "ដបលេចធ្លាយ។", 1, "Sorry for the inconvenience — please contact us so we can make it right.", 2200, 0, 0},
    {0, 2, 3, nullptr, "Good, but delivery took three days.", 0, nullptr, 4000, 0, 0},
    {1, 3, 4, "Reliable", "Always the same quality.", 0, nullptr, 7000, 0, 0},
    {2, 4, 1, "Leaking can", "One can was dented and leaking.", 0, nullptr, 9500, 0, 0},
    // BB01
    {8, 5, 4, "Refreshing", "Nice green tea, not too bitter.", 0, nullptr, 6, 0, 0},
    {9, 7, 2, nullptr, "The bottle cap was loose.", 1, nullptr, 30, 0, 0},
    {8, 9, 5, nullptr, "តែល្អណាស់។", 0, "Thank you for your valuable feedback!", 90, 1, 0},
};

// Ids count from 1, so index 0 ends in 0001 and index 9 in 0010. Each optional text is tested
// before a Json is built from it, since a null character pointer cannot become a string; an absent
// one is written as an explicit null and the key stays.
Json reviewerJson(int index) {
    const Reviewer &c = kReviewers[index];
    return {{"_id", str(QStringLiteral("66f20000000000000000%1").arg(index + 1, 4, 10, QLatin1Char('0')))},
            {"first_name", c.firstName ? Json(c.firstName) : Json(nullptr)},
            {"last_name", c.lastName ? Json(c.lastName) : Json(nullptr)},
            {"avatar", c.avatar ? Json(kReviewPhoto) : Json(nullptr)}};
}

// The store index and product number go through posSeedId, so the id equals that of the seeded
// catalogue product without the catalogue having to be loaded.
Json reviewedProductJson(const ReviewedProduct &p) {
    return {{"_id", str(posSeedId(p.store, kPosProductKind, p.number))},
            {"name", p.name},
            {"slug", p.slug},
            {"thumbnail_url", p.thumbnail ? Json(kReviewPhoto) : Json(nullptr)}};
}

} // namespace

void seedReviews(DocumentStore &documents) {
    // Taken once, so the spacing between reviews is exactly the difference of their hoursAgo
    // values.
    const qint64 now = nowMs();
    int index = 0;
    for (const DemoReview &r : kDemoReviews) {
        // Raised before use, so the first review is number 1.
        ++index;
        const ReviewedProduct &product = kReviewedProducts[r.product];
        // The widening to 64 bits must come before the multiplication: 9500 hours is
        // 34,200,000,000 ms, far beyond a 32-bit int.
        const qint64 reviewed = now - qint64(r.hoursAgo) * 3600 * 1000;
        Json images = Json::array();
        // The query number makes each address distinct although the file is the same: review 4
        // with three photos gets n=40, 41 and 42. Numbers stay unique as long as a review has at
        // most ten photos.
        for (int i = 0; i < r.photos; ++i) images.push_back(str(QStringLiteral("%1?n=%2").arg(QLatin1String(kReviewPhoto)).arg(index * 10 + i)));
        // Any store index other than 1 is filed under BB01, so a product of a third store needs a
        // new case here. A reply is dated one hour after its review; the newest answered review is
        // 3 hours old, so no reply lies in the future. The oid_form flag falls on reviews 3, 10,
        // 17, 24, 31 and 38.
        Json document{{"_id", str(QStringLiteral("66f10000000000000000%1").arg(index, 4, 10, QLatin1Char('0')))},
                      {"store_id", product.store == 1 ? kStorePhnomPenhId : kStoreBattambangId},
                      {"rating", r.rating},
                      {"title", r.title ? Json(r.title) : Json(nullptr)},
                      {"comment", r.comment},
                      {"images", std::move(images)},
                      {"reply", r.reply ? Json(r.reply) : Json(nullptr)},
                      {"replied_at", r.reply ? Json(str(isoUtc(reviewed + 3600 * 1000))) : Json(nullptr)},
                      {"reviewed_at", str(isoUtc(reviewed))},
                      {"product", reviewedProductJson(product)},
                      {"user", reviewerJson(r.customer)},
                      {"like_count", r.likes},
                      {"report_count", r.reports},
                      {"status", "approved"},
                      // Some answers carry their id the way the marketplace's database writes it.
                      {"oid_form", index % 7 == 3}};
        documents.insertWithId(kReviewDocs, std::move(document));
    }
}

} // namespace standin::seed
