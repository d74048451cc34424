// The seeded catalogue as the product screens read it: every status and listing state, offers,
// stock in two warehouses with reservations, and a video.

#include "feature/product/data/product_repository_impl.h"
#include "seed/pos_seed.h"
#include "signed_in_standin.h"

#include <set>

using namespace product;
namespace seed = standin::seed;

namespace {
using SeededCatalogue = product_testing::SignedInStandin;
} // namespace

// Reads the whole catalogue through the repository, notes what occurs in it, and compares at the
// end, so one pass covers all the states.
TEST_F(SeededCatalogue, ReadsThroughEveryStateTheScreensShow) {
    ProductRepositoryImpl repo(api);
    QList<Product> all;
    // The loop ends at the first page with fewer than 100 rows. If the total is an exact multiple
    // of 100, one more request brings an empty page and ends it.
    for (int page = 1;; ++page) {
        ProductListQuery query;
        query.page = page;
        query.limit = 100;
        const auto found = testing_support::await(repo.listProducts(query));
        all += found;
        if (found.size() < 100) break;
    }
    ASSERT_EQ(all.size(), seed::kPhnomPenhProductCount);

    std::set<ProductStatus> statuses;
    std::set<EcommerceStatus> listings;
    bool rejectedWithReason = false, coinOffer = false, discounted = false, rangeWithCompareAt = false, video = false;
    std::set<QString> warehouses;
    for (const Product &p : all) {
        statuses.insert(p.status);
        if (p.ecommerceStatus) listings.insert(*p.ecommerceStatus);
        if (p.ecommerceStatus == EcommerceStatus::rejected && p.ecommerceRejectionReason &&
            !p.ecommerceRejectionReason->isEmpty())
            rejectedWithReason = true;
        if (p.coinConfig && p.coinConfig->coinEnabled && p.coinConfig->coinPrice > 0) coinOffer = true;
        // A price below the compare-at price counts as a range offer when the product's variants
        // span a price range, and as a plain discount otherwise. The seed must hold both kinds.
        if (p.compareAtPrice && p.sellingPrice < *p.compareAtPrice) {
            if (p.variantPriceRange()) rangeWithCompareAt = true;
            else discounted = true;
        }
        if (p.videoUrl && p.videoUrl->endsWith(QLatin1String("demo_video.avi"))) video = true;
        // Rows with no warehouse or nothing reserved are passed over, so the set names just the
        // warehouses with reserved stock.
        for (const auto &row : p.inventories.value_or(QList<InventoryEmbed>{})) {
            if (row.warehouse && row.quantityReserved.value_or(0) > 0) warehouses.insert(row.warehouse->id);
        }
    }
    // Sets keep each value once, so these sizes count distinct states, however many products share
    // them.
    EXPECT_EQ(statuses.size(), 8u);
    EXPECT_EQ(listings.size(), 5u);
    EXPECT_TRUE(rejectedWithReason);
    EXPECT_TRUE(coinOffer);
    EXPECT_TRUE(discounted);
    EXPECT_TRUE(rangeWithCompareAt);
    EXPECT_TRUE(video);
    EXPECT_EQ(warehouses, (std::set<QString>{seed::posSeedId(1, seed::kPosWarehouseKind, 1),
                                             seed::posSeedId(1, seed::kPosWarehouseKind, 2)}));
}
