#include "core/errors/app_exception.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "fake_pos_repository.h"
#include "pos_standin_session.h"

#include <gtest/gtest.h>

using namespace pos;
using namespace pos_testing;
using testing_support::await;
namespace seed = standin::seed;

namespace {

// Keeps order and duplicates, so comparing with a QStringList checks which products show and also
// where they stand.
QStringList idsOf(const QList<PosProductEntity> &products) {
    QStringList ids;
    for (const auto &p : products) ids << p.id;
    return ids;
}

// --- against the stand-in ---

struct GridOnStandin : PosStandinSession {
    // Null until SetUp has run, because the cubit takes the session's repo in its constructor.
    std::shared_ptr<PosProductCubit> grid;
    const QString drinks = seed::posSeedId(1, seed::kPosCategoryKind, 1);
    const QString groceries = seed::posSeedId(1, seed::kPosCategoryKind, 2);

    void SetUp() override {
        // This override replaces the base SetUp, so the base one has to be called by hand, and
        // before repo is handed to the cubit.
        PosStandinSession::SetUp();
        grid = std::make_shared<PosProductCubit>(repo);
    }
};

TEST_F(GridOnStandin, PagesThroughTheCatalogueWithPromotionsAndCategories) {
    await(grid->loadProducts());
    auto s = grid->state();
    EXPECT_EQ(s.status, PosProductStatus::loaded);
    // A full page is 20 products. With 4 to 7 and 9 off sale these are 1 to 3, 8 and 10 to 25, so
    // 3 + 1 + 16 = 20.
    ASSERT_EQ(s.products.size(), 20);
    EXPECT_EQ(s.filteredProducts, s.products);
    EXPECT_EQ(s.promotions.size(), 2);  // the inactive one is left out
    // The category list grows with the pages read: drinks alone after the first page, groceries as
    // well after the second.
    EXPECT_EQ(s.categories, QList<QString>{drinks});
    EXPECT_EQ(s.page, 1);
    EXPECT_TRUE(s.hasMore);

    await(grid->loadMoreProducts());
    s = grid->state();
    ASSERT_EQ(s.products.size(), 40);
    EXPECT_EQ(s.filteredProducts, s.products);
    // Products 4 to 7 and 9 are not on sale, so the second page starts at 26.
    EXPECT_EQ(s.products.at(20).id, seed::posSeedId(1, seed::kPosProductKind, 26));
    EXPECT_EQ(s.categories, (QList<QString>{drinks, groceries}));
    EXPECT_EQ(s.page, 2);
    EXPECT_FALSE(s.isLoadingMore);
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/promotions/active")), 1);  // only with page 1

    // The last page says there is no further one, and loading more then asks nothing.
    while (grid->state().hasMore) await(grid->loadMoreProducts());
    EXPECT_EQ(grid->state().products.size(), seed::kPhnomPenhOnSaleCount);
    // Counted after the loop, which itself sent product requests, so only the call below could
    // still raise the number.
    const int asked = standin.requestCount(QStringLiteral("pos/products"));
    await(grid->loadMoreProducts());
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/products")), asked);
}

TEST_F(GridOnStandin, SearchKeepsTheCategoryAndABlankSearchClearsTheQuery) {
    // The query is trimmed before it is kept, and the search ignores case: "juice" finds names
    // containing "Juice".
    await(grid->loadProducts(drinks, QStringLiteral("  juice ")));
    auto s = grid->state();
    EXPECT_EQ(s.selectedCategoryId, drinks);
    EXPECT_EQ(s.searchQuery, QStringLiteral("juice"));
    // Without this check an empty result would pass, since the loop below would compare nothing.
    ASSERT_FALSE(s.products.isEmpty());
    for (const auto &p : s.products) EXPECT_TRUE(p.name.contains(QStringLiteral("Juice"))) << p.name.toStdString();

    // A search works within the selected category. Blanks alone are stored as no query, so the 20
    // products are a full page of drinks again.
    await(grid->searchProducts(QStringLiteral("   ")));
    s = grid->state();
    EXPECT_EQ(s.selectedCategoryId, drinks);
    EXPECT_EQ(s.searchQuery, std::nullopt);
    EXPECT_EQ(s.products.size(), 20);
    for (const auto &p : s.products) EXPECT_EQ(p.categoryId, drinks);

    // Here the missing category means no category, so a plain load drops the filter that a search
    // would keep.
    await(grid->loadProducts());
    EXPECT_EQ(grid->state().selectedCategoryId, std::nullopt);
}

TEST_F(GridOnStandin, ScansFindSellOutOrMissTheProduct) {
    await(grid->loadProducts());

    // The blank in front must not matter: the code is trimmed before it is looked up.
    const auto found = await(grid->scanBarcode(QStringLiteral(" ") + seed::posSeedBarcode(1, 1)));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, seed::posSeedId(1, seed::kPosProductKind, 1));
    EXPECT_EQ(grid->state().status, PosProductStatus::productFound);
    EXPECT_EQ(grid->state().scannedProduct, found);

    // Product 19 has sold out; the large white variant of the first garment too, while the
    // garment itself still has stock.
    for (const QString &code : {seed::posSeedBarcode(1, 19), seed::posSeedBarcode(1, 5006)}) {
        SCOPED_TRACE(code.toStdString());
        // The caller gets no product to sell, yet scannedProduct stays set, so the state still
        // tells which one has run out.
        EXPECT_EQ(await(grid->scanBarcode(code)), std::nullopt);
        EXPECT_EQ(grid->state().status, PosProductStatus::outOfStock);
        ASSERT_TRUE(grid->state().scannedProduct);
    }
    // These two lines look at the last code of the loop, 5006, so the garment has to stay last
    // there. Stock is judged on the scanned variant, which has 0, and not on the product's total,
    // which is above 0.
    EXPECT_EQ(grid->state().scannedProduct->scannedVariant->stockQty, 0);
    EXPECT_GT(grid->state().scannedProduct->stockQty, 0);

    EXPECT_EQ(await(grid->scanBarcode(QStringLiteral(" 0000 "))), std::nullopt);
    EXPECT_EQ(grid->state().status, PosProductStatus::productNotFound);
    EXPECT_EQ(grid->state().scannedProduct, std::nullopt);
    // The message repeats the code as it was scanned, hence two blanks after the colon and one at
    // the end. Only the request uses the trimmed code, as the path below shows.
    EXPECT_EQ(grid->state().errorMessage, QStringLiteral("Product not found for barcode:  0000 "));
    EXPECT_EQ(standin.requests().last().path, QStringLiteral("/api/v1/pos/products/barcode/0000"));

    grid->clearScanResult();
    EXPECT_EQ(grid->state().status, PosProductStatus::loaded);
    EXPECT_EQ(grid->state().errorMessage, std::nullopt);

    // A blank code asks nothing and changes nothing.
    const auto before = grid->state();
    // Counts requests on every path, so the blank scan may not reach the server in any way.
    const auto asked = standin.requests().size();
    EXPECT_EQ(await(grid->scanBarcode(QStringLiteral("  "))), std::nullopt);
    EXPECT_EQ(grid->state(), before);
    EXPECT_EQ(standin.requests().size(), asked);
}

// --- overlapping and failing calls, with canned answers ---

struct GridWithFake : ::testing::Test {
    // Must stay declared before grid: members are initialised in this order, and grid's
    // initialiser reads repo.
    std::shared_ptr<FakePosRepository> repo = std::make_shared<FakePosRepository>();
    std::shared_ptr<PosProductCubit> grid = std::make_shared<PosProductCubit>(repo);

    void SetUp() override {
        // Two products per page, named after the query and the page; three pages in all.
        repo->products = [](std::optional<QString> category, int page, std::optional<QString> query) {
            // A call for "tea", page 1, gives tea-1-1 and tea-1-2; without a query the ids begin
            // with "all".
            PosProductPage answer;
            for (int i = 1; i <= 2; ++i)
                answer.products << productModel(QStringLiteral("%1-%2-%3").arg(query.value_or(QStringLiteral("all"))).arg(page).arg(i),
                                                category);
            answer.hasMore = page < 3;
            return answer;
        };
    }
};

TEST_F(GridWithFake, AnswerOfAReplacedSearchIsDropped) {
    // From here on calls wait in the fake in the order they were made, so index 0 is the tea
    // search and index 1 the rice search.
    repo->hold = true;
    auto older = grid->searchProducts(QStringLiteral("tea"));
    auto newer = grid->searchProducts(QStringLiteral("rice"));
    ASSERT_EQ(repo->held(), 2);
    // The newer answer goes first, so the older one lands on a finished list and would replace it
    // if it were accepted.
    repo->release(1);
    await(std::move(newer));
    repo->release(0);
    await(std::move(older));

    EXPECT_EQ(grid->state().status, PosProductStatus::loaded);
    EXPECT_EQ(grid->state().searchQuery, QStringLiteral("rice"));
    EXPECT_EQ(idsOf(grid->state().products), (QStringList{"rice-1-1", "rice-1-2"}));
    EXPECT_EQ(repo->calls.count(QStringLiteral("promotions")), 1);  // the dropped search asks no promotions
}

TEST_F(GridWithFake, FurtherPageOfAReplacedListIsDropped) {
    await(grid->loadProducts(std::nullopt, QStringLiteral("tea")));
    repo->hold = true;
    // Asks for page 2 of the tea list and is still waiting when that list is replaced.
    auto more = grid->loadMoreProducts();
    EXPECT_TRUE(grid->state().isLoadingMore);
    // This load carries no query, so its ids begin with "all". The fake puts cat-2 on the
    // products, and from there it reaches the category list.
    auto reload = grid->loadProducts(QStringLiteral("cat-2"));
    repo->release(1);
    await(std::move(reload));
    repo->release(0);
    await(std::move(more));

    const auto &s = grid->state();
    EXPECT_EQ(idsOf(s.products), (QStringList{"all-1-1", "all-1-2"}));
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(s.categories, QList<QString>{QStringLiteral("cat-2")});
    // The call that raised this flag had its answer dropped, but the flag must not outlive it.
    EXPECT_FALSE(s.isLoadingMore);
}

TEST_F(GridWithFake, FailedFurtherPageIsAskedAgainWithoutAnError) {
    await(grid->loadProducts());
    // A copy of the working answers, put back below so that the same page can succeed on the
    // second try.
    const auto fine = repo->products;
    repo->products = [](std::optional<QString>, int, std::optional<QString>) -> PosProductPage {
        throw ServerException(QStringLiteral("busy"));
    };
    await(grid->loadMoreProducts());
    auto s = grid->state();
    EXPECT_EQ(s.status, PosProductStatus::loaded);
    EXPECT_EQ(s.errorMessage, std::nullopt);
    // Page and hasMore keep their old values, which is what makes the next call ask for page 2
    // again instead of skipping to page 3.
    EXPECT_EQ(s.page, 1);
    EXPECT_TRUE(s.hasMore);
    EXPECT_FALSE(s.isLoadingMore);

    repo->products = fine;
    await(grid->loadMoreProducts());
    // The fake logs each call as text, with a dash where no category or query was given. The two
    // entries are the failed try and its repeat.
    EXPECT_EQ(repo->calls.count(QStringLiteral("products c=- p=2 q=-")), 2);
    // A page that repeats earlier products is appended as it is.
    EXPECT_EQ(idsOf(grid->state().products), (QStringList{"all-1-1", "all-1-2", "all-2-1", "all-2-2"}));
}

TEST_F(GridWithFake, FailedListKeepsTheProductsItShowed) {
    await(grid->loadProducts());
    // Only the promotions fail, while the products would still answer; the refresh nevertheless
    // counts as failed and shows the exception's own message.
    repo->promotions = []() -> QList<PosPromotionEntity> { throw ServerException(QStringLiteral("Promotions are down")); };
    await(grid->refreshProducts());
    EXPECT_EQ(grid->state().status, PosProductStatus::error);
    EXPECT_EQ(grid->state().errorMessage, QStringLiteral("Promotions are down"));
    EXPECT_EQ(grid->state().products.size(), 2);
    grid->clearScanResult();  // not a scan result: nothing changes
    EXPECT_EQ(grid->state().status, PosProductStatus::error);
}

// Two quick scans whose answers come back in the other order: the later scan is what shows,
// whether the earlier one found its product or failed; the earlier product is still handed back.
struct OvertakenScanCase {
    // Becomes the last part of the generated test name, so it has to be unique within the suite
    // and free of blanks and punctuation.
    const char *name;
    bool earlierFails;
};

class OvertakenScan : public ::testing::TestWithParam<OvertakenScanCase> {};

TEST_P(OvertakenScan, TheLaterScanShows) {
    auto repo = std::make_shared<FakePosRepository>();
    const bool earlierFails = GetParam().earlierFails;
    repo->barcode = [earlierFails](QString code) -> PosProductEntity {
        // Only 111, the earlier scan, can fail; 222 finds its product in both cases.
        if (code == QLatin1String("111") && earlierFails) throw ServerException(QStringLiteral("Scanner gateway down"));
        return productModel(QStringLiteral("product-") + code).toEntity();
    };
    auto grid = std::make_shared<PosProductCubit>(repo);
    repo->hold = true;
    auto earlier = grid->scanBarcode(QStringLiteral("111"));
    auto later = grid->scanBarcode(QStringLiteral("222"));
    ASSERT_EQ(repo->held(), 2);

    repo->release(1);
    const auto found = await(std::move(later));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, QStringLiteral("product-222"));
    // Taken while only the later scan has answered. The whole state is compared with it
    // afterwards, so the late answer may not move a single field.
    const auto shown = grid->state();

    repo->release(0);
    // The state stays on the later scan; the caller still gets the earlier product (or none,
    // not a failure) so both scans can reach the cart.
    const auto earlierFound = await(std::move(earlier));
    // The same failure is thrown to the caller when its scan is the latest one, as ScanFailures
    // shows; once overtaken it comes back as no product.
    if (earlierFails) {
        EXPECT_EQ(earlierFound, std::nullopt);
    } else {
        ASSERT_TRUE(earlierFound);
        EXPECT_EQ(earlierFound->id, QStringLiteral("product-111"));
    }
    EXPECT_EQ(grid->state(), shown);
    EXPECT_EQ(grid->state().status, PosProductStatus::productFound);
    ASSERT_TRUE(grid->state().scannedProduct);
    EXPECT_EQ(grid->state().scannedProduct->id, QStringLiteral("product-222"));
}

INSTANTIATE_TEST_SUITE_P(Answers, OvertakenScan,
                         ::testing::Values(OvertakenScanCase{"earlier_found", false}, OvertakenScanCase{"earlier_failed", true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ScanFailureCase {
    const char *name;
    // Throws the exception of the case; the fake calls it in place of an answer.
    std::function<void()> fail;
    PosProductStatus status;
    // Whether the scan also passes the exception on to its caller, besides putting its message
    // into the state.
    bool thrown;
};

class ScanFailures : public ::testing::TestWithParam<ScanFailureCase> {};

TEST_P(ScanFailures, UnknownCodesAreNotFoundOtherFailuresAreErrors) {
    auto repo = std::make_shared<FakePosRepository>();
    repo->barcode = [fail = GetParam().fail](QString) -> PosProductEntity {
        fail();
        // Not reached, as each listed case throws; it only completes the declared return type.
        return {};
    };
    auto grid = std::make_shared<PosProductCubit>(repo);
    bool thrown = false;
    try {
        EXPECT_EQ(await(grid->scanBarcode(QStringLiteral("885"))), std::nullopt);
    } catch (const ServerException &) {
        thrown = true;
    }
    EXPECT_EQ(thrown, GetParam().thrown);
    EXPECT_EQ(grid->state().status, GetParam().status);
    EXPECT_EQ(grid->state().scannedProduct, std::nullopt);
    ASSERT_TRUE(grid->state().errorMessage);
    if (GetParam().status == PosProductStatus::productNotFound)
        EXPECT_EQ(*grid->state().errorMessage, QStringLiteral("Product not found for barcode: 885"));
    else
        EXPECT_EQ(*grid->state().errorMessage, QStringLiteral("Scanner gateway down"));
}

// Three ways lead to not found: the exception's type, a message with "not found" in any letter
// case, or one with 404. Those end quietly without a product, while the remaining failure sets the
// error status and is thrown on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ScanFailures,
    ::testing::Values(
        ScanFailureCase{"not_found_kind", [] { throw NotFoundException(QStringLiteral("Resource not found")); },
                        PosProductStatus::productNotFound, false},
        ScanFailureCase{"message_says_not_found", [] { throw ServerException(QStringLiteral("Barcode NOT FOUND")); },
                        PosProductStatus::productNotFound, false},
        ScanFailureCase{"message_says_404", [] { throw ServerException(QStringLiteral("Upstream answered 404")); },
                        PosProductStatus::productNotFound, false},
        ScanFailureCase{"other_failure", [] { throw ServerException(QStringLiteral("Scanner gateway down")); },
                        PosProductStatus::error, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
