/*
 * Pins the names, wire values and order of the shared enums. view reads an enum through its
 * generic functions, and the parameter table sets the result against lists written out by hand, so
 * adding, renaming or moving a value fails until its row is updated. Separate tests cover lookups
 * that must find nothing and the conversion between product status and tab keys.
 */
#include "core/enums/shared_enums.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One enum seen through the generic tables.
struct EnumView {
    QString name;
    QStringList codeNames, wireValues;
    bool roundTrips = true;
};

// Gathers an enum's texts in the order of values<E>() and checks that both lookups lead back to
// the same value. It makes no assertions itself: the outcome goes into roundTrips, which the test
// body examines.
template <class E>
EnumView view() {
    EnumView v;
    int index = 0;
    for (E value : values<E>()) {
        // Keeps the part before the dot: "Status.active" gives "Status".
        v.name = toString(value).section(QLatin1Char('.'), 0, 0);
        v.codeNames << codeName(value);
        v.wireValues << wireValue(value);
        // Once false, the flag stays false. The counter advances after each match, so the
        // positions must run 0, 1, 2 without gaps; a failed check before it stops the counting,
        // which no longer matters by then.
        v.roundTrips = v.roundTrips && fromWireValue<E>(wireValue(value)) == value &&
                       fromCodeName<E>(codeName(value)) == value && enumIndex(value) == index++ &&
                       toString(value) == v.name + QLatin1Char('.') + codeName(value);
    }
    return v;
}

// Holds the expected lists as comma-joined text, so a single string comparison covers content,
// order and number of values.
struct EnumCase {
    EnumView actual;
    const char *name;
    const char *codeNames;
    const char *wireValues;
};

// GoogleTest finds this by argument type and prints the enum's name for a case instead of its raw
// bytes.
void PrintTo(const EnumCase &c, std::ostream *os) { *os << c.name; }

class SharedEnumsTest : public ::testing::TestWithParam<EnumCase> {};

TEST_P(SharedEnumsTest, CodeNamesAndWireValuesInOrder) {
    const auto &c = GetParam();
    EXPECT_EQ(c.actual.name, QLatin1String(c.name));
    EXPECT_EQ(c.actual.codeNames.join(QLatin1Char(',')), QLatin1String(c.codeNames));
    EXPECT_EQ(c.actual.wireValues.join(QLatin1Char(',')), QLatin1String(c.wireValues));
    EXPECT_TRUE(c.actual.roundTrips);
}

// Code names and wire values are listed separately because one does not follow from the other by a
// rule: coldStorage becomes cold_storage, but m3 becomes cubic_meters.
INSTANTIATE_TEST_SUITE_P(
    AllEnums, SharedEnumsTest,
    ::testing::Values(
        EnumCase{view<Status>(), "Status", "active,inactive,pending", "active,inactive,pending"},
        EnumCase{view<BrandVerificationStatus>(), "BrandVerificationStatus", "unverified,verified,restricted",
                 "unverified,verified,restricted"},
        EnumCase{view<CategoryType>(), "CategoryType", "platform,store", "platform,store"},
        EnumCase{view<TaxClass>(), "TaxClass", "standard,reduced,zero", "standard,reduced,zero"},
        EnumCase{view<WarehouseType>(), "WarehouseType", "storage,retail,distribution,coldStorage,virtual",
                 "storage,retail,distribution,cold_storage,virtual"},
        EnumCase{view<WarehouseCapacityUnit>(), "WarehouseCapacityUnit", "m3,pallet,sqm",
                 "cubic_meters,pallet,square_meters"},
        EnumCase{view<SpecialHandlingType>(), "SpecialHandlingType", "hazmat,fragile,temperatureControlled",
                 "hazmat,fragile,temperature_controlled"},
        EnumCase{view<TemperatureUnit>(), "TemperatureUnit", "celsius,fahrenheit", "celsius,fahrenheit"},
        EnumCase{view<LocationType>(), "LocationType", "zone,aisle,bay,shelf,bin", "zone,aisle,bay,shelf,bin"},
        EnumCase{view<ProductStatus>(), "ProductStatus",
                 "active,inactive,draft,archived,pendingReview,rejected,outOfStock,discounted",
                 "active,inactive,draft,archived,pending_review,rejected,out_of_stock,discounted"},
        EnumCase{view<KYCStatus>(), "KYCStatus", "pending,approved,rejected", "pending,approved,rejected"},
        EnumCase{view<BannerPlacement>(), "BannerPlacement",
                 "homepageHero,homepageGrid,homepageStrip,categoryTop,categoryDealStrip,searchTop,productDetailBottom",
                 "homepage_hero,homepage_grid,homepage_strip,category_top,category_deal_strip,search_top,"
                 "product_detail_bottom"},
        EnumCase{view<BannerPlatform>(), "BannerPlatform", "all,ios,android,web", "all,ios,android,web"},
        EnumCase{view<EcommerceStatus>(), "EcommerceStatus", "pending,requested,public,rejected,suspended",
                 "pending,requested,public,rejected,suspended"},
        EnumCase{view<BannerLinkType>(), "BannerLinkType", "product,category,store,url,flashSale",
                 "product,category,store,url,flash_sale"}));

TEST(SharedEnums, LookupsAreExact) {
    // "m3" is the code name, not the wire value, so a lookup by wire value must not accept it. The
    // next two lines rule out other letter case and empty text.
    EXPECT_EQ(fromWireValue<WarehouseCapacityUnit>(QStringLiteral("m3")), std::nullopt);
    EXPECT_EQ(fromWireValue<ProductStatus>(QStringLiteral("Active")), std::nullopt);
    EXPECT_EQ(fromWireValue<ProductStatus>(QString()), std::nullopt);
    // The enumerator ends in an underscore because public is a C++ keyword; the text leaves the
    // underscore out.
    EXPECT_EQ(toString(EcommerceStatus::public_), QStringLiteral("EcommerceStatus.public"));
    // Status has three values, so 7 lies outside it and gives an empty string instead of a
    // neighbour's text.
    EXPECT_EQ(wireValue(static_cast<Status>(7)), QString());
}

// Tab keys use the code names, so "pendingReview" is found and its wire form "pending_review" is
// not. "all" is a tab key without a status and gives nullopt.
TEST(ProductStatusX, FromTabKey) {
    EXPECT_EQ(ProductStatusX::fromTabKey(QStringLiteral("pendingReview")), ProductStatus::pendingReview);
    EXPECT_EQ(ProductStatusX::fromTabKey(QStringLiteral("outOfStock")), ProductStatus::outOfStock);
    EXPECT_EQ(ProductStatusX::fromTabKey(QStringLiteral("pending_review")), std::nullopt);
    EXPECT_EQ(ProductStatusX::fromTabKey(QStringLiteral("all")), std::nullopt);
    EXPECT_EQ(ProductStatusX::fromTabKey(QString()), std::nullopt);
}

// A known wire value turns into its code name, and a missing or empty one into "all". An unknown
// value such as "on_hold" is passed through unchanged.
TEST(ProductStatusX, TabKeyFromApiValue) {
    EXPECT_EQ(ProductStatusX::tabKeyFromApiValue(QStringLiteral("out_of_stock")), QStringLiteral("outOfStock"));
    EXPECT_EQ(ProductStatusX::tabKeyFromApiValue(QStringLiteral("active")), QStringLiteral("active"));
    EXPECT_EQ(ProductStatusX::tabKeyFromApiValue(QString()), QStringLiteral("all"));
    EXPECT_EQ(ProductStatusX::tabKeyFromApiValue(std::nullopt), QStringLiteral("all"));
    EXPECT_EQ(ProductStatusX::tabKeyFromApiValue(QStringLiteral("on_hold")), QStringLiteral("on_hold"));
}

} // namespace
