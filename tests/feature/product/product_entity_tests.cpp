/*
 * Checks the rules that turn a product's raw fields into what is displayed or allowed, and the
 * readers that turn loose JSON values into typed ones. No server, event loop or fixture is
 * involved: a test builds plain values, calls one function and compares the result. The helpers
 * below fill only the fields a rule looks at. Absent, empty and zero are different inputs
 * throughout, so the cases deliberately pair them.
 */
#include "feature/product/data/product_json.h"
#include "feature/product/domain/product.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;

namespace {

ProductVariant variant(double price, std::optional<Json> options = std::nullopt, QString sku = QStringLiteral("SKU")) {
    ProductVariant v;
    v.sku = std::move(sku);
    v.price = price;
    v.options = std::move(options);
    return v;
}

ImageEmbed galleryImage(const char *url) {
    ImageEmbed image;
    image.url = QString::fromLatin1(url);
    return image;
}

} // namespace

TEST(Product, ImageUrlPrefersThumbnailThenImageThenGallery) {
    Product p;
    EXPECT_EQ(p.imageUrl(), "");
    // Fields are filled from weakest to strongest on the same object, so each new one has to
    // displace the answer before it. With two gallery entries the first one is taken.
    p.images = {galleryImage("g1.jpg"), galleryImage("g2.jpg")};
    EXPECT_EQ(p.imageUrl(), "g1.jpg");
    p.image = QStringLiteral("main.jpg");
    EXPECT_EQ(p.imageUrl(), "main.jpg");
    p.thumbnail = QString("");  // present but empty still wins
    EXPECT_EQ(p.imageUrl(), "");
}

TEST(Product, VariantPriceRange) {
    Product p;
    // The zero price must not become the minimum: from 0, 12.5, 9 and 12.5 the range is 9 to 12.5,
    // and the repeated maximum changes nothing. The flag is checked first, so these priced
    // variants yield no range while it is absent or false.
    p.variants = QList<ProductVariant>{variant(0), variant(12.5), variant(9), variant(12.5)};
    EXPECT_FALSE(p.variantPriceRange());  // hasVariants absent
    p.hasVariants = false;
    EXPECT_FALSE(p.variantPriceRange());
    p.hasVariants = true;
    EXPECT_EQ(p.variantPriceRange(), (PriceRange{9, 12.5}));

    p.variants = QList<ProductVariant>{variant(4)};
    EXPECT_EQ(p.variantPriceRange(), (PriceRange{4, 4}));
    // With no price above zero there is nothing to span, so the result is empty rather than a
    // range of 0 to 0 or one starting at -3.
    p.variants = QList<ProductVariant>{variant(0), variant(-3)};
    EXPECT_FALSE(p.variantPriceRange());
    p.variants = QList<ProductVariant>{};
    EXPECT_FALSE(p.variantPriceRange());
}

TEST(Product, CanRequestMarketplaceListing) {
    struct Case {
        ProductStatus status;
        std::optional<EcommerceStatus> listing;
        bool expected;
    };
    // Two conditions must hold together: the product is active, and its listing is either absent
    // or rejected. The last two rows keep an acceptable listing and change only the status, which
    // proves the status alone can refuse.
    const Case cases[] = {
        {ProductStatus::active, std::nullopt, true},
        {ProductStatus::active, EcommerceStatus::rejected, true},
        {ProductStatus::active, EcommerceStatus::suspended, false},
        {ProductStatus::active, EcommerceStatus::pending, false},
        {ProductStatus::active, EcommerceStatus::requested, false},
        {ProductStatus::active, EcommerceStatus::public_, false},
        {ProductStatus::draft, std::nullopt, false},
        {ProductStatus::inactive, EcommerceStatus::rejected, false},
    };
    for (const auto &c : cases) {
        Product p;
        p.status = c.status;
        p.ecommerceStatus = c.listing;
        EXPECT_EQ(p.canRequestMarketplaceListing(), c.expected)
            << codeName(c.status).toStdString() << " / " << (c.listing ? codeName(*c.listing).toStdString() : "none");
    }
}

TEST(ProductVariant, NameFromOptions) {
    struct Case {
        std::optional<Json> options;
        QString sku;
        QString expected;
    };
    // Keys are trimmed and capitalised, so " size " becomes "Size", and an empty key still leaves
    // its colon. Pairs follow the order written in the JSON: gift comes last in the final row,
    // though sorting by key would put it first. The SKU is used only when no options exist.
    const Case cases[] = {
        {std::nullopt, "SH-1", "SH-1"},
        {Json::object(), "", ""},
        {Json::parse(R"({"color": "Red", " size ": "XL"})"), "SH-1", "Color: Red, Size: XL"},
        {Json::parse(R"({"": "M"})"), "SH-1", ": M"},
        {Json::parse(R"({"size": null})"), "SH-1", "Size: null"},
        {Json::parse(R"({"length": 42, "width": 12.5, "gift": true})"), "SH-1", "Length: 42, Width: 12.5, Gift: true"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(variant(1, c.options, c.sku).name(), c.expected) << (c.options ? c.options->dump() : "none");
}

TEST(ProductReaders, ToDoubleOrNull) {
    struct Case {
        Json value;
        std::optional<double> expected;
    };
    // Text is trimmed before parsing and must be a number as a whole, so "12,5" gives nothing
    // instead of 12. A boolean is not read as 1. The fractions used are exact in binary, which
    // lets plain equality compare them.
    const Case cases[] = {
        {" 12.5 ", 12.5}, {"-0.25", -0.25}, {"1e3", 1000.0}, {"12,5", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {3, 3.0}, {2.75, 2.75}, {true, std::nullopt},
        {nullptr, std::nullopt}, {Json::array({1}), std::nullopt}, {Json::object(), std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(toDoubleOrNull(c.value), c.expected) << c.value.dump();
}

// Matching is exact and case-sensitive against the snake_case text; the C++ enumerator spelling is
// refused. Null and numbers give an empty result instead of throwing.
TEST(ProductReaders, StatusesFromWireTextsOnly) {
    EXPECT_EQ(productStatusFromJson("pending_review"), ProductStatus::pendingReview);
    EXPECT_EQ(productStatusFromJson("out_of_stock"), ProductStatus::outOfStock);
    EXPECT_FALSE(productStatusFromJson("Active"));
    EXPECT_FALSE(productStatusFromJson("pendingReview"));
    EXPECT_FALSE(productStatusFromJson(nullptr));
    EXPECT_EQ(ecommerceStatusFromJson("public"), EcommerceStatus::public_);
    EXPECT_FALSE(ecommerceStatusFromJson(2));
    EXPECT_FALSE(ecommerceStatusFromJson("Suspended"));
}
