/*
 * Checks the functions that turn a product into the texts, numbers, colours and section flags of
 * its detail view. Small builders in the unnamed namespace make a product, a coin configuration or
 * a stock entry with just the fields a case needs. Larger topics run through a table of cases, and
 * a trace names the row that failed. No widget or server takes part. Translated results are
 * compared with what i18n returns for the same key and arguments, so the tests don't spell out the
 * wording.
 */
#include "core/i18n/i18n.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <gtest/gtest.h>

#include <memory>

using namespace product;

namespace {

// Prices left out stay nullopt rather than zero, so a case can describe a product that has no
// compare-at price or cost at all.
Product productPricedAt(double selling, std::optional<double> compareAt = std::nullopt, std::optional<double> cost = std::nullopt) {
    Product p;
    p.sellingPrice = selling;
    p.compareAtPrice = compareAt;
    p.costPrice = cost;
    return p;
}

// The configuration is filled while it can still be changed and returned as a pointer to const,
// which is the type the case tables hold.
std::shared_ptr<const ProductCoinConfig> coinConfigOf(bool enabled, double cash, double coin) {
    auto config = std::make_shared<ProductCoinConfig>();
    config->coinEnabled = enabled;
    config->cashPrice = cash;
    config->coinPrice = coin;
    return config;
}

// The quantity is a double on purpose: the stock test needs fractions to see where the truncation
// happens.
InventoryEmbed warehouseStockOf(double quantity) {
    InventoryEmbed entry;
    entry.quantity = quantity;
    return entry;
}

} // namespace

// The percentage is the saving measured against the compare-at price: 15 against 20 saves 5 of 20,
// so 25. An equal, higher or missing price gives nullopt rather than 0, while a selling price of
// zero still counts as 100 percent off.
TEST(ProductDetailFormat, DiscountPercentOnlyBelowTheCompareAtPrice) {
    struct Case {
        double selling;
        std::optional<double> compareAt;
        std::optional<int> percent;
    };
    const Case cases[] = {
        {15, 20, 25}, {1, 8, 88},  // 87.5 rounds away from zero
        {20, 20, std::nullopt}, {25, 20, std::nullopt}, {15, std::nullopt, std::nullopt}, {0, 10, 100},
    };
    for (const auto &c : cases) {
        // A missing compare-at price is printed as -1, since an empty optional has no value to
        // show in the trace.
        SCOPED_TRACE(testing::Message() << c.selling << " vs " << c.compareAt.value_or(-1));
        EXPECT_EQ(discountPercent(productPricedAt(c.selling, c.compareAt)), c.percent);
    }
    EXPECT_EQ(formatDollars(20), "$20.00");
    EXPECT_EQ(formatDollars(1234.5), "$1,234.50");
}

// The margin is measured against the selling price, not the cost: (10 - 7) / 10 gives 30 percent,
// and a cost of 12 gives -20. A selling price of zero would be the divisor, and a cost of zero is
// treated like a missing one, so both give nullopt.
TEST(ProductDetailFormat, MarginNeedsACostAndASellingPriceAboveZero) {
    struct Case {
        double selling;
        std::optional<double> cost;
        std::optional<double> margin;
        QColor color;
    };
    // The rows put the change of colour above 25 and no higher than 30. A QColor made from a plain
    // RGB number is opaque, although the number has no alpha part.
    const QColor green(0x2E7D32), orange(0xF57C00);
    const Case cases[] = {
        {10, 7, 30.0, green},      {10, 7.5, 25.0, orange}, {10, 12, -20.0, orange},
        {0, 5, std::nullopt, {}},  {10, 0, std::nullopt, {}}, {10, std::nullopt, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.selling << " cost " << c.cost.value_or(-1));
        const auto margin = marginPercent(productPricedAt(c.selling, std::nullopt, c.cost));
        // This has to stop the test on a mismatch, because the lines below dereference both
        // optionals.
        ASSERT_EQ(margin.has_value(), c.margin.has_value());
        if (!margin) continue;
        // The division works in binary fractions, so the result may miss 30 or 25 by a tiny amount
        // and is not compared exactly.
        EXPECT_NEAR(*margin, *c.margin, 1e-9);
        EXPECT_EQ(marginColor(*margin), c.color);
    }
    EXPECT_EQ(marginText(-20.0), i18n("product.edit.pricing.margin_chip", {{"pct", "-20.0"}}));
    // The minus sign stands before the dollar sign, not between it and the digits.
    EXPECT_EQ(formatDollars(10 - 12), "-$2.00");
}

// The riel amount is price times rate, then brought to the rounding step: 2.5 * 4100 = 10,250,
// which step 100 turns into 10,300 and step 0 leaves alone. With riel off or a rate of 0 the block
// falls back to dollars, even when prices are entered in riel.
TEST(ProductDetailFormat, PriceBlockFollowsTheCurrencySettings) {
    struct Case {
        const char *name;
        bool khrEnabled;
        double rate;
        qint64 step;
        pos::SupportedCurrency input;
        QString primary, secondary, rateLine;
    };
    const auto usd = pos::SupportedCurrency::usd, khr = pos::SupportedCurrency::khr;
    const Case cases[] = {
        {"step 100", true, 4100, 100, usd, "$2.50", "៛10,300", "1 USD = 4,100 ៛"},
        {"no step", true, 4100, 0, usd, "$2.50", "៛10,250", "1 USD = 4,100 ៛"},
        {"riel off", false, 4100, 100, usd, "$2.50", "", ""},
        {"rate 0", true, 0, 100, usd, "$2.50", "", ""},
        {"entered in riel", true, 4100, 100, khr, "៛10,300", "$2.50", "1 USD = 4,100 ៛"},
        {"riel off, entered in riel", false, 4100, 100, khr, "$2.50", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pos::CurrencySettingsEntity settings;
        settings.khrEnabled = c.khrEnabled;
        settings.usdToKhrRate = c.rate;
        settings.khrRoundingStep = c.step;
        settings.priceInputCurrency = c.input;
        const auto block = priceBlock(productPricedAt(2.5), settings);
        EXPECT_EQ(block.primary, c.primary);
        EXPECT_EQ(block.secondary, c.secondary);
        EXPECT_EQ(block.rateLine, c.rateLine);
        // The flag and the rate line must agree: a block that shows riel has a rate line, and one
        // that does not has an empty one.
        EXPECT_EQ(block.rielShown, !c.rateLine.isEmpty());
    }
}

// A product sold in variants is priced by them, as its card and the counter show it, whatever
// its own selling price says; it then shows neither a discount nor a margin of its own.
TEST(ProductDetailFormat, AProductSoldInVariantsShowsTheirPriceRange) {
    struct Case {
        const char *name;
        QList<double> prices;
        QString primary, secondary;
    };
    // The range runs from the lowest to the highest price whatever the order of the variants, and
    // equal prices collapse into one. A price of 0 counts as not set, so {0, 9} shows $9.00 and
    // not a range from zero. Riel is rounded after conversion: 12.5 * 4100 = 51,250 becomes
    // 51,300.
    const Case cases[] = {
        {"a range", {12, 10, 14}, "$10.00 - $14.00", "៛41,000 - ៛57,400"},
        {"one price", {12.5, 12.5}, "$12.50", "៛51,300"},
        {"a variant without a price", {0, 9}, "$9.00", "៛36,900"},
    };
    pos::CurrencySettingsEntity settings;
    settings.khrEnabled = true;
    settings.usdToKhrRate = 4100;
    settings.khrRoundingStep = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With a selling price of 0 against 20, a product without variants would show a discount
        // of 100 percent, so the missing discount below is due to hasVariants.
        Product p = productPricedAt(0, 20, 5);
        p.hasVariants = true;
        // The variants are an optional list, which must hold a value before anything can be
        // appended through it.
        p.variants = QList<ProductVariant>{};
        for (const double price : c.prices) {
            ProductVariant variant;
            variant.price = price;
            p.variants->append(variant);
        }
        const auto block = priceBlock(p, settings);
        EXPECT_EQ(block.primary.toStdString(), c.primary.toStdString());
        EXPECT_EQ(block.secondary.toStdString(), c.secondary.toStdString());
        EXPECT_EQ(discountPercent(p), std::nullopt);
        EXPECT_EQ(marginPercent(p), std::nullopt);
    }
}

// A variant's own flag outranks the product's, and without one the product's configuration
// decides. The variant's own coin price then comes before the rate.
TEST(ProductDetailFormat, CoinsOfAVariantRow) {
    struct Case {
        const char *name;
        std::shared_ptr<const ProductCoinConfig> config;
        std::optional<bool> variantEnabled;
        std::optional<double> variantCoinPrice;
        std::optional<qint64> coins;
    };
    // The rate is coin price over cash price: 300 / 5 = 60 coins a dollar, so a variant at 2.5
    // costs 150. A cash price of 0 cannot be divided by and falls back to 100 a dollar, giving
    // 250.
    const Case cases[] = {
        {"by the product's rate", coinConfigOf(true, 5, 300), std::nullopt, std::nullopt, 150},
        {"no cash price: 100 a dollar", coinConfigOf(true, 0, 300), std::nullopt, std::nullopt, 250},
        {"no coin price", coinConfigOf(true, 5, 0), std::nullopt, std::nullopt, std::nullopt},
        {"own coin price truncated", coinConfigOf(true, 5, 300), std::nullopt, 120.9, 120},
        {"offer off, variant on", coinConfigOf(false, 5, 300), true, std::nullopt, 150},
        {"offer on, variant off", coinConfigOf(true, 5, 300), false, 90.0, std::nullopt},
        {"no configuration, own price", nullptr, true, 40.0, 40},
        {"no configuration, no price", nullptr, true, std::nullopt, std::nullopt},
        {"no configuration, no flag", nullptr, std::nullopt, 40.0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Product p;
        p.coinConfig = c.config;
        ProductVariant v;
        v.price = 2.5;
        v.coinEnabled = c.variantEnabled;
        v.coinPrice = c.variantCoinPrice;
        EXPECT_EQ(variantCoins(p, v), c.coins);
    }
    // One coin for 3 dollars makes 1.5 dollars worth 0.5 coins. Converted amounts are rounded,
    // unlike a variant's own coin price, which is cut off.
    EXPECT_EQ(coinForPrice(*coinConfigOf(true, 3, 1), 1.5), 1);  // 0.5 rounds away from zero
}

TEST(ProductDetailFormat, StockFiguresAndBadges) {
    Product p;
    // A product whose inventories were never set has no list to add up and counts as zero.
    EXPECT_EQ(totalStock(p), 0);
    // The sum is 3.2, so 3; cutting each entry first would lose a unit and give 2.
    p.inventories = QList<InventoryEmbed>{warehouseStockOf(2.7), warehouseStockOf(0.5)};
    EXPECT_EQ(totalStock(p), 3);  // summed first, truncated once

    struct Case {
        qint64 quantity;
        QColor color;
        bool outOfStock;
    };
    // The rows stand on both sides of each limit: red up to 0, orange from 1 to 5, green from 6. A
    // negative quantity reads as out of stock and its number is not shown.
    const Case cases[] = {{-2, QColor(0xE53935), true}, {0, QColor(0xE53935), true}, {1, QColor(0xFB8C00), false},
                          {5, QColor(0xFB8C00), false}, {6, QColor(0x43A047), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        const auto look = stockBadgeLook(c.quantity);
        EXPECT_EQ(look.color, c.color);
        EXPECT_EQ(look.text, c.outOfStock ? i18n("product.detail.inventory.out_of_stock")
                                          : i18n("product.detail.inventory.units", {{"qty", QString::number(c.quantity)}}));
    }
    // The fraction is cut off rather than rounded, and no thousands separator is added, unlike in
    // formatDollars.
    EXPECT_EQ(plainWholeNumber(4.9), "4");
    EXPECT_EQ(plainWholeNumber(12345), "12345");
}

TEST(ProductDetailFormat, SectionVisibilityFromTheProductAlone) {
    // Each check starts from a fresh active product and changes one thing, so a section that
    // appears or vanishes is due to that change alone.
    const auto shows = [](auto change) {
        Product p;
        p.status = ProductStatus::active;
        change(p);
        return sectionVisibility(p);
    };
    // Comparing the whole struct also catches a section that is shown without need: a bare active
    // product has just its listing section.
    DetailSectionVisibility none;
    none.listing = true;
    EXPECT_EQ(shows([](Product &) {}), none);

    EXPECT_FALSE(shows([](Product &p) { p.status = ProductStatus::draft; }).listing);
    // Texts and lists must hold something to count: an empty description, a blank video address or
    // an empty list hides its section just as a missing one does.
    EXPECT_FALSE(shows([](Product &p) { p.description = QString(); }).description);
    EXPECT_TRUE(shows([](Product &p) { p.description = QStringLiteral("d"); }).description);
    EXPECT_TRUE(shows([](Product &p) { p.images = {ImageEmbed{}}; }).media);
    EXPECT_FALSE(shows([](Product &p) { p.videoUrl = QStringLiteral("  "); }).media);
    EXPECT_TRUE(shows([](Product &p) { p.videoUrl = QStringLiteral(" v.mp4 "); }).media);
    EXPECT_FALSE(shows([](Product &p) { p.inventories = QList<InventoryEmbed>{}; }).inventory);
    EXPECT_TRUE(shows([](Product &p) { p.inventories = QList<InventoryEmbed>{warehouseStockOf(1)}; }).inventory);
    EXPECT_TRUE(shows([](Product &p) { p.hasVariants = true; }).inventory);
    // Here being set is enough: a weight of 0.0, or dimensions and SEO data with nothing filled
    // in, still show their sections.
    EXPECT_TRUE(shows([](Product &p) { p.weight = 0.0; }).shipping);
    EXPECT_TRUE(shows([](Product &p) { p.dimensions = DimensionsEmbed{}; }).shipping);
    EXPECT_FALSE(shows([](Product &p) { p.tags = QStringList{}; }).additional);
    EXPECT_TRUE(shows([](Product &p) { p.keyFeatures = QStringList{QStringLiteral("k")}; }).additional);
    EXPECT_TRUE(shows([](Product &p) { p.seo = SEOEmbed{}; }).additional);
}

TEST(ProductDetailFormat, ListingTextsByStatus) {
    using E = EcommerceStatus;
    struct Case {
        std::optional<E> ecommerce;
        ProductStatus status;
        const char *subtitle;
        const char *helper;
        bool on;
    };
    const auto active = ProductStatus::active, inactive = ProductStatus::inactive;
    // The subtitle follows the listing status alone. The helper also looks at the product's status
    // when the listing is rejected or missing: an inactive product gets helper.inactive, an active
    // one is told to submit or resubmit. The switch counts as on while a request is waiting, not
    // just once the listing is live.
    const Case cases[] = {
        {E::public_, active, "subtitle.live", "helper.live", true},
        {E::requested, active, "subtitle.pending", "helper.pending", true},
        {E::pending, inactive, "subtitle.pending", "helper.pending", true},
        {E::suspended, active, "subtitle.suspended", "helper.suspended", false},
        {E::rejected, inactive, "subtitle.rejected", "helper.inactive", false},
        {std::nullopt, inactive, "subtitle.off", "helper.inactive", false},
        {E::rejected, active, "subtitle.rejected", "helper.resubmit", false},
        {std::nullopt, active, "subtitle.off", "helper.submit", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subtitle + std::string(" / ") + c.helper);
        Product p;
        p.status = c.status;
        p.ecommerceStatus = c.ecommerce;
        EXPECT_EQ(marketplaceSubtitleKey(p), QStringLiteral("product.marketplace.") + c.subtitle);
        EXPECT_EQ(marketplaceSwitchHelperKey(p), QStringLiteral("product.marketplace.") + c.helper);
        EXPECT_EQ(marketplaceListingOn(p), c.on);
    }
    // An announcement needs a known earlier status and a move into requested or pending. An
    // unknown start, an unchanged status and the later approval stay silent.
    EXPECT_FALSE(announcesListingRequest(std::nullopt, E::requested));
    EXPECT_TRUE(announcesListingRequest(E::rejected, E::requested));
    EXPECT_TRUE(announcesListingRequest(E::rejected, E::pending));
    EXPECT_FALSE(announcesListingRequest(E::requested, E::requested));
    EXPECT_FALSE(announcesListingRequest(E::requested, E::public_));
}

TEST(ProductDetailFormat, ShippingAndOtherTexts) {
    EXPECT_EQ(weightText(2, std::nullopt), "2.0 kg");
    EXPECT_EQ(weightText(1.25, QStringLiteral("lb")), "1.25 lb");
    EXPECT_EQ(shippingNumber(0.1), "0.1");
    // The width stays unset, and the text must keep its place with a dash so that the other two
    // figures are not misread.
    DimensionsEmbed d;
    d.length = 10;
    d.height = 5.5;
    EXPECT_EQ(dimensionsText(d), "10.0 × – × 5.5 cm");
    EXPECT_EQ(unitText({QString(), QStringLiteral("Kilogram"), QStringLiteral("kg")}), "Kilogram (kg)");
    EXPECT_EQ(unitText({QString(), QStringLiteral("Kilogram"), std::nullopt}), "Kilogram");
    // Two hundred characters still fit without a toggle; the first one beyond that needs it.
    EXPECT_FALSE(descriptionNeedsToggle(QString(200, QLatin1Char('a'))));
    EXPECT_TRUE(descriptionNeedsToggle(QString(201, QLatin1Char('a'))));
    EXPECT_EQ(imagesCountText(1), i18n("product.detail.media.images_count", {{"count", "1"}, {"suffix", ""}}));
    EXPECT_EQ(imagesCountText(2), i18n("product.detail.media.images_count", {{"count", "2"}, {"suffix", "s"}}));
    EXPECT_EQ(statusLabel(ProductStatus::pendingReview), i18n("product.status.pendingReview"));
    EXPECT_EQ(ecommerceStatusVisual(EcommerceStatus::public_).label, i18n("product.marketplace.status.public"));
}

TEST(ProductDetailFormat, ARememberedImageBeyondTheProductsImagesFallsBackToTheFirst) {
    struct Case {
        int remembered, count, shown;
    };
    // An index is kept when it lies from 0 up to count - 1. With no images the answer is also 0,
    // so callers must still check the count before using it.
    const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 0}, {5, 2, 0}, {1, 0, 0}, {-1, 2, 0}};
    for (const auto &c : cases) EXPECT_EQ(selectedImageIndex(c.remembered, c.count), c.shown) << c.remembered;
}
