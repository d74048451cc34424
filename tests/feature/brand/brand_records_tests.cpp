/*
 * Checks how brands, save payloads, list queries, events and states turn into JSON, text and
 * hashes, and how brands are read back from JSON. The helpers build one brand with the required
 * keys alone and one with every key filled; tests start from these and change a key or two.
 * Reading is strict about required keys and types but accepts absent optional ones, while writing
 * puts out the unset keys too. The tests share no state, so they can run in any order.
 */
#include "core/errors/app_exception.h"
#include "feature/brand/data/brand_json.h"
#include "feature/brand/presentation/brand_event.h"
#include "feature/brand/presentation/brand_state.h"

#include <concepts>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace brand;

namespace {

// These six keys are the ones a brand cannot be read without; ReadsThatFailTheWholeBrand takes
// each away in turn. An optional key added here would hide its default from the tests.
Json recordsBrandMinimal() {
    return Json{{"_id", "b1"},
                {"name", "Angkor Roasters"},
                {"store_id", "s1"},
                {"verification_status", "verified"},
                {"status", "active"},
                {"created_at", "2024-01-08T08:00:00Z"}};
}

// Every key with a value that is not its default, in the writer's order.
Json recordsBrandFull() {
    // The ids stand as c2 before c1 so that a reader or writer that sorted them would be noticed.
    return Json{{"_id", "b7"},
                {"name", "Mekong Fresh"},
                {"logo_url", "http://cdn.example/l.jpg"},
                {"banner_url", "http://cdn.example/b.jpg"},
                {"description", "Fruit"},
                {"website", "https://mekong.example"},
                {"store_id", "s2"},
                {"verification_status", "restricted"},
                {"status", "pending"},
                {"category_ids", Json::array({"c2", "c1"})},
                {"product_count", 12},
                {"store_count", 3},
                {"requested_by", "u1"},
                {"approved_by", "u2"},
                {"approved_at", "2024-02-01 10:00:00"},
                {"sort_order", 4},
                {"created_at", "not a date, kept as it came"},
                {"updated_at", "2024-03-01T00:00:00+07:00"}};
}

// Keeps the order in which items() yields the keys, so comparing two lists checks their order as
// well as their presence.
QStringList recordsKeysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items()) keys << QString::fromStdString(key);
    return keys;
}

// Takes the object by value, so each case changes its own copy. A discarded value means the key is
// removed, while null is stored as null; that lets one helper build both the missing and the null
// case.
Json recordsWith(Json object, const char *key, Json value) {
    if (value.is_discarded()) object.erase(key);
    else object[key] = std::move(value);
    return object;
}

} // namespace

TEST(BrandRecords, MinimalObjectReadsWithDefaultsAndEqualsTheBrandBuiltInCode) {
    Brand built;
    built.id = QStringLiteral("b1");
    built.name = QStringLiteral("Angkor Roasters");
    built.storeId = QStringLiteral("s1");
    built.verificationStatus = BrandVerificationStatus::verified;
    built.status = Status::active;
    built.createdAt = QStringLiteral("2024-01-08T08:00:00Z");
    // Fields not set above keep the defaults declared in Brand, so the reader has to arrive at
    // those same defaults for the absent keys.
    EXPECT_EQ(brandFromJson(recordsBrandMinimal()), built);

    // Nulls read as missing keys do; a fraction is cut to its integer part.
    Json nulls = recordsBrandMinimal();
    // Null takes the default of the field's own kind: store_count ends as 0, category_ids as an
    // empty list and description as unset.
    for (const char *key : {"logo_url", "description", "category_ids", "store_count", "updated_at"}) nulls[key] = nullptr;
    nulls["product_count"] = 12.7;
    const Brand read = brandFromJson(nulls);
    EXPECT_EQ(read.productCount, 12);
    EXPECT_EQ(read.storeCount, 0);
    EXPECT_TRUE(read.categoryIds.isEmpty());
    EXPECT_FALSE(read.description);
}

TEST(BrandRecords, FullObjectRoundTripsWithDatesAsTheyCameAndEveryKeyInOrder) {
    const Brand read = brandFromJson(recordsBrandFull());
    // Dates are held as text and not parsed. One without a zone, or one that is no date at all,
    // therefore comes back unchanged.
    EXPECT_EQ(read.createdAt, QStringLiteral("not a date, kept as it came"));
    EXPECT_EQ(read.approvedAt, QStringLiteral("2024-02-01 10:00:00"));
    EXPECT_EQ(read.categoryIds, (QStringList{"c2", "c1"}));
    EXPECT_EQ(toJson(read), recordsBrandFull());

    // Written from a minimal brand every key is still there, the absent ones null.
    const Json written = toJson(brandFromJson(recordsBrandMinimal()));
    // Six keys were read and eighteen are written. The list and the count are exceptions to the
    // nulls: they come out as [] and 0.
    EXPECT_EQ(recordsKeysOf(written), recordsKeysOf(recordsBrandFull()));
    EXPECT_TRUE(written.at("logo_url").is_null());
    EXPECT_EQ(written.at("category_ids"), Json::array());
    EXPECT_EQ(written.at("product_count"), 0);
}

TEST(BrandRecords, ReadsThatFailTheWholeBrand) {
    // Round brackets pick the constructor that takes a value type. With braces the library would
    // build an array, and recordsWith would store that instead of removing the key.
    const Json gone = Json(Json::value_t::discarded);
    // Fifteen rows change one key of a brand that is known to read, so the throw comes from that
    // change; the last wraps a good brand in an array. "pending" is a valid status but not a
    // verification word, and "Active" shows that capitals matter. A count of "3" is refused
    // although 12.7 is accepted above: fractions are cut, but text is not converted.
    const struct {
        const char *what;
        Json object;
    } cases[] = {
        {"no _id", recordsWith(recordsBrandMinimal(), "_id", gone)},
        {"no name", recordsWith(recordsBrandMinimal(), "name", gone)},
        {"no store_id", recordsWith(recordsBrandMinimal(), "store_id", gone)},
        {"no created_at", recordsWith(recordsBrandMinimal(), "created_at", gone)},
        {"null created_at", recordsWith(recordsBrandMinimal(), "created_at", nullptr)},
        {"no verification_status", recordsWith(recordsBrandMinimal(), "verification_status", gone)},
        {"no status", recordsWith(recordsBrandMinimal(), "status", gone)},
        {"pending is no verification", recordsWith(recordsBrandMinimal(), "verification_status", "pending")},
        {"unknown status", recordsWith(recordsBrandMinimal(), "status", "deleted")},
        {"capital status", recordsWith(recordsBrandMinimal(), "status", "Active")},
        {"name of another type", recordsWith(recordsBrandMinimal(), "name", 5)},
        {"count as text", recordsWith(recordsBrandMinimal(), "product_count", "3")},
        {"an id that is no text", recordsWith(recordsBrandMinimal(), "category_ids", Json::array({1}))},
        {"ids not a list", recordsWith(recordsBrandMinimal(), "category_ids", "c1")},
        {"description of another type", recordsWith(recordsBrandMinimal(), "description", false)},
        {"not an object", Json::array({recordsBrandMinimal()})},
    };
    for (const auto &c : cases) EXPECT_THROW(brandFromJson(c.object), JsonReadError) << c.what;
}

TEST(BrandRecords, ListDataIsAListOrAnObjectHoldingOneAndAnythingElseIsNoBrands) {
    const Json list = Json::array({recordsBrandMinimal(), recordsBrandFull()});
    const QList<Brand> expected{brandFromJson(recordsBrandMinimal()), brandFromJson(recordsBrandFull())};
    EXPECT_EQ(brandListFromData(list), expected);
    EXPECT_EQ(brandListFromData(Json{{"data", list}}), expected);
    // Data of the wrong shape gives an empty list without a throw, even when a good list sits
    // under a key other than "data".
    for (const Json &other : {Json(3), Json("brands"), Json(nullptr), Json::object(), Json{{"data", "x"}}, Json{{"items", list}}})
        EXPECT_TRUE(brandListFromData(other).isEmpty()) << other.dump();
    // Once a list is found its elements are read strictly: one bad element fails the whole list,
    // and the good brand before it is not returned.
    EXPECT_THROW(brandListFromData(Json::array({recordsBrandMinimal(), "b2"})), JsonReadError) << "an element that is no object";
    EXPECT_THROW(brandListFromData(Json{{"data", Json::array({recordsBrandFull(), recordsWith(recordsBrandMinimal(), "status", "x")})}}),
                 JsonReadError);
}

TEST(BrandRecords, PayloadsWriteEveryKeyInOrderButNeverTheLocalPaths) {
    CreateBrandPayload create;
    create.name = QStringLiteral("Lotus Home");
    create.description = QStringLiteral("Linen");
    create.status = Status::pending;
    create.categoryIds = QStringList{QStringLiteral("c1")};
    create.verificationStatus = BrandVerificationStatus::unverified;
    create.sortOrder = 2;
    create.logoPath = QStringLiteral("/tmp/logo.jpg");
    create.bannerPath = QStringLiteral("/tmp/banner.jpg");
    // Both paths are set above but have no key here, so a path leaking into the body would break
    // the equality.
    const Json expected{{"name", "Lotus Home"},
                        {"logo_url", nullptr},
                        {"banner_url", nullptr},
                        {"description", "Linen"},
                        {"website", nullptr},
                        {"category_ids", Json::array({"c1"})},
                        {"verification_status", "unverified"},
                        {"status", "pending"},
                        {"sort_order", 2},
                        {"meta_title", nullptr},
                        {"meta_description", nullptr}};
    EXPECT_EQ(toJson(create), expected);

    UpdateBrandPayload update;
    update.name = QStringLiteral("Lotus Home");
    const Json written = toJson(update);
    // An update writes the same keys in the same order as a create, but its status may be unset
    // and is then null.
    EXPECT_EQ(recordsKeysOf(written), recordsKeysOf(expected));
    EXPECT_TRUE(written.at("status").is_null());
}

TEST(BrandRecords, DefaultQueryTextAndWireForm) {
    // The default filter is verified, so an untouched query does not ask for brands of every
    // verification status.
    EXPECT_EQ(toString(BrandListQuery{}),
              QStringLiteral("BrandListQuery(name: null, page: 1, limit: 10, status: null, verificationStatus: "
                             "BrandVerificationStatus.verified, storeId: null, sortBy: created_at, sortOrder: desc)"));
    BrandListQuery query;
    query.name = QStringLiteral("ab");
    query.page = 3;
    query.status = Status::inactive;
    EXPECT_EQ(toJson(query), (Json{{"name", "ab"},
                                   {"page", 3},
                                   {"limit", 10},
                                   {"status", "inactive"},
                                   {"verification_status", "verified"},
                                   {"store_id", nullptr},
                                   {"sort_by", "created_at"},
                                   {"sort_order", "desc"}}));
}

TEST(BrandRecords, EqualityHashAndTextFormTellRecordsApart) {
    // Checked while compiling: if a shared base or a conversion ever made the two types
    // comparable, the build would stop here.
    static_assert(!std::equality_comparable_with<CreateBrandPayload, UpdateBrandPayload>,
                  "a create and an update body are different records");
    CreateBrandPayload create;
    UpdateBrandPayload update;
    create.name = update.name = QStringLiteral("Same");
    EXPECT_TRUE(toString(create).startsWith(QStringLiteral("CreateBrandPayload(name: Same, logoUrl: null")));
    EXPECT_TRUE(toString(update).startsWith(QStringLiteral("UpdateBrandPayload(name: Same,")));
    EXPECT_NE(qHash(create), qHash(update));

    Brand a = brandFromJson(recordsBrandFull());
    Brand b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    b.categoryIds = QStringList{QStringLiteral("c1"), QStringLiteral("c2")};
    EXPECT_NE(a, b) << "the same ids in another order";
    // Equal brands must hash alike, but unequal hashes are not promised in general; this asks that
    // the order of the ids feeds the hash.
    EXPECT_NE(qHash(a), qHash(b));

    EXPECT_EQ(FetchBrands{}, FetchBrands{});
    // The event keeps an absent query apart from one holding default values, and both equality and
    // hash show the difference.
    EXPECT_NE(FetchBrands{}, FetchBrands{BrandListQuery{}}) << "no query is not the default query given";
    EXPECT_NE(qHash(BrandEvent{FetchBrands{}}), qHash(BrandEvent{FetchBrands{BrandListQuery{}}}));
    EXPECT_EQ(toString(BrandEvent{FetchBrands{}}), QStringLiteral("BrandEvent.fetchBrands(query: null)"));
    EXPECT_EQ(toString(BrandEvent{UpdateBrand{QStringLiteral("b1"), update}}),
              QStringLiteral("BrandEvent.updateBrand(id: b1, payload: ") + toString(update) + QLatin1Char(')'));

    BrandState state;
    state.brands = {a};
    state.errorMessage = QStringLiteral("Oops");
    // totalCount stays 0 with one brand in the list: the fields are printed as they stand, and
    // neither is worked out from the other.
    EXPECT_EQ(toString(state), QStringLiteral("BrandState(status: BrandStatus.initial, formStatus: BrandStatus.initial, brands: [") +
                                   toString(a) +
                                   QStringLiteral("], totalCount: 0, currentPage: 1, limit: 10, hasReachedMax: false, "
                                                  "isFetchingMore: false, errorMessage: Oops)"));
}
