/*
 * Pins down the wire format and value semantics of the category records. JSON goes through the
 * reader into a model and back through the writer, and the tests check fallbacks, refusals, key
 * order and that nothing is lost on the round trip. Two fixtures carry this: a minimal object on
 * which single keys are overlaid, and a full one that doubles as the writer's expected output.
 * Equality, hashing and text forms of models, requests, states and events are checked on top of
 * that, so adding or reordering a field will usually mean changing expectations here as well.
 */
#include "core/errors/app_exception.h"
#include "feature/category/data/category_json.h"
#include "feature/category/presentation/category_event.h"
#include "feature/category/presentation/category_state.h"
#include "support/local_time_zone.h"

#include <QTimeZone>

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace category;

namespace {

// A small object that still reads. Tests overlay or remove single keys, so a failure can be put
// down to the changed key alone.
Json recordsMinimal() { return Json{{"_id", "c1"}, {"name", "Drinks"}, {"created_at", "2024-03-05T07:04:09.120Z"}}; }

// Every key of the record with a value that is not its default, written as the writer writes it.
Json recordsFull() {
    // The order of the keys is part of the expectation, since the writer's output is compared with
    // it. ancestor_names is left out because the writer adds it only for a record that has a path.
    return Json{{"_id", "c7"},
                {"name", "Tea"},
                {"category_type", "store"},
                {"store_id", "s1"},
                {"parent_category_id", "c3"},
                {"ancestors", Json::array({"c1", "c3"})},
                {"level", 2},
                {"is_leaf", true},
                {"description", "Leaves"},
                {"icon_url", "https://cdn.example/i.png"},
                {"banner_url", "https://cdn.example/b.png"},
                {"sort_order", 4},
                {"color", "#00ff00"},
                {"commission_rate", 5.5},
                {"commission_inherit", false},
                {"tax_class", "reduced"},
                {"tax_inherit", false},
                {"is_tax_exempt", true},
                {"is_returnable", false},
                {"return_window_days", 14},
                {"is_featured", true},
                {"status", "pending"},
                {"product_count", 3},
                {"total_product_count", 9},
                {"created_at", "2024-03-05T07:04:09.120Z"},
                {"updated_at", "2024-04-01T00:00:00.000Z"}};
}

// Builds the expected instant in UTC, so comparisons do not depend on the machine's zone.
QDateTime recordsUtc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Lists keys in the order the object holds them, so comparing two lists checks order as well as
// presence.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items()) keys << QString::fromStdString(key);
    return keys;
}

TEST(CategoryRecords, MinimalObjectTakesEveryFallbackAndEqualsTheRecordBuiltInCode) {
    const CategoryModel read = categoryModelFromJson(recordsMinimal());
    // Sets just the three values the JSON has. The comparison then proves that the reader's
    // fallbacks and the struct's own defaults agree; changing one side alone breaks it.
    CategoryModel built;
    built.id = QStringLiteral("c1");
    built.name = QStringLiteral("Drinks");
    built.createdAt = recordsUtc(2024, 3, 5, 7, 4, 9, 120);
    EXPECT_EQ(read, built);
    EXPECT_EQ(read.categoryType, CategoryType::platform);
    EXPECT_EQ(read.level, 0);
    EXPECT_FALSE(read.isLeaf);
    EXPECT_TRUE(read.commissionInherit && read.taxInherit && read.isReturnable);
    EXPECT_EQ(read.taxClass, TaxClass::standard);
    // Checked as a literal too: if reader and struct changed together, the comparison of the two
    // records above would not notice.
    EXPECT_EQ(read.returnWindowDays, 7);
    EXPECT_FALSE(read.isFeatured);
    EXPECT_EQ(read.status, Status::active);
    EXPECT_TRUE(read.ancestors.isEmpty());
    EXPECT_EQ(read.productCount + read.totalProductCount, 0);
    EXPECT_FALSE(read.updatedAt.has_value());
}

// One input the reader must accept, with the condition the resulting model must meet.
struct RecordsLenientCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // Keys laid over the minimal object, replacing those already there and adding the rest.
    Json changes;
    // Returns whether the model is as expected. A failure reports only false, so the case's name
    // has to say what was meant.
    std::function<bool(const CategoryModel &)> holds;
};

class CategoryRecordsLenient : public ::testing::TestWithParam<RecordsLenientCase> {};

TEST_P(CategoryRecordsLenient, Reads) {
    Json json = recordsMinimal();
    for (const auto &[key, value] : GetParam().changes.items()) json[key] = value;
    EXPECT_TRUE(GetParam().holds(categoryModelFromJson(json)));
}

// Null reads like a missing key for the enums, lists and updated_at. Fractions are cut and not
// rounded or floored: 2.7 gives 2 and -3.9 gives -3, where flooring would give -4. An offset is
// applied and not dropped, so 14:04:09+07:00 equals 07:04:09 UTC.
INSTANTIATE_TEST_SUITE_P(
    Wire, CategoryRecordsLenient,
    ::testing::Values(
        RecordsLenientCase{"nullEnumsAreDefaults",
                           Json{{"category_type", nullptr}, {"status", nullptr}, {"tax_class", nullptr}},
                           [](const CategoryModel &c) {
                               return c.categoryType == CategoryType::platform && c.status == Status::active &&
                                      c.taxClass == TaxClass::standard;
                           }},
        RecordsLenientCase{"levelCutTowardsZero", Json{{"level", 2.7}, {"sort_order", -3.9}},
                           [](const CategoryModel &c) { return c.level == 2 && c.sortOrder == -3; }},
        RecordsLenientCase{"integerCommission", Json{{"commission_rate", 5}},
                           [](const CategoryModel &c) { return c.commissionRate == 5.0; }},
        RecordsLenientCase{"nullAncestorsEmpty", Json{{"ancestors", nullptr}},
                           [](const CategoryModel &c) { return c.ancestors.isEmpty(); }},
        RecordsLenientCase{"ancestorsInServerOrder", Json{{"ancestors", Json::array({"z", "a"})}},
                           [](const CategoryModel &c) { return c.ancestors == QStringList{"z", "a"}; }},
        RecordsLenientCase{"pathNamesRootFirst", Json{{"ancestor_names", Json::array({"Food & Drinks", "ភេសជ្ជៈ"})}},
                           [](const CategoryModel &c) { return c.ancestorNames == QStringList{"Food & Drinks", "ភេសជ្ជៈ"}; }},
        RecordsLenientCase{"nullPathNamesEmpty", Json{{"ancestor_names", nullptr}},
                           [](const CategoryModel &c) { return c.ancestorNames.isEmpty(); }},
        RecordsLenientCase{"nullUpdatedAtNone", Json{{"updated_at", nullptr}},
                           [](const CategoryModel &c) { return !c.updatedAt.has_value(); }},
        RecordsLenientCase{"offsetIsThatInstant", Json{{"created_at", "2024-03-05T14:04:09+07:00"}},
                           [](const CategoryModel &c) { return c.createdAt == recordsUtc(2024, 3, 5, 7, 4, 9); }}),
    [](const auto &info) { return std::string(info.param.name); });

// Each parameter pairs a test name with the change that must make the read fail.
class CategoryRecordsStrict : public ::testing::TestWithParam<std::pair<const char *, Json>> {};

TEST_P(CategoryRecordsStrict, FailsTheRead) {
    Json json = recordsMinimal();
    for (const auto &[key, value] : GetParam().second.items()) {
        // An overlay can set a key but not take it away, so this marker text stands for removal.
        // That keeps a missing key apart from a null one, and created_at is tested with both.
        if (value.is_string() && value.get<std::string>() == "<absent>") json.erase(key);
        else json[key] = value;
    }
    // Demands the reader's own error type. An exception of the JSON library that slipped through
    // would fail the test.
    EXPECT_THROW(categoryModelFromJson(json), JsonReadError);
}

// The reader does not convert between kinds: "2" is no level and "true" is no flag. Enum texts
// must match in case, and unknown ones are refused instead of falling back. Even 1709622249120,
// which is the minimal object's own instant in milliseconds, is no valid created_at. An optional
// date may be null, but not malformed, as with month 13.
INSTANTIATE_TEST_SUITE_P(
    Wire, CategoryRecordsStrict,
    ::testing::Values(std::pair{"noId", Json{{"_id", "<absent>"}}}, std::pair{"numericName", Json{{"name", 5}}},
                      std::pair{"capitalType", Json{{"category_type", "PLATFORM"}}},
                      std::pair{"unknownStatus", Json{{"status", "archived"}}},
                      std::pair{"unknownTaxClass", Json{{"tax_class", "luxury"}}},
                      std::pair{"levelAsText", Json{{"level", "2"}}},
                      std::pair{"leafAsText", Json{{"is_leaf", "true"}}},
                      std::pair{"commissionAsText", Json{{"commission_rate", "5"}}},
                      std::pair{"numericDescription", Json{{"description", 3}}},
                      std::pair{"numberAmongAncestors", Json{{"ancestors", Json::array({"c1", 2})}}},
                      std::pair{"ancestorsAsText", Json{{"ancestors", "c1"}}},
                      std::pair{"numberAmongPathNames", Json{{"ancestor_names", Json::array({"Food", 2})}}},
                      std::pair{"pathNamesAsText", Json{{"ancestor_names", "Food"}}},
                      std::pair{"noCreatedAt", Json{{"created_at", "<absent>"}}},
                      std::pair{"nullCreatedAt", Json{{"created_at", nullptr}}},
                      std::pair{"createdAtNoDate", Json{{"created_at", "yesterday"}}},
                      std::pair{"createdAtAsNumber", Json{{"created_at", 1709622249120}}},
                      std::pair{"updatedAtNoDate", Json{{"updated_at", "2024-13-45"}}}),
    [](const auto &info) { return std::string(info.param.first); });

TEST(CategoryRecords, ListReadsInOrderAndFailsWhole) {
    // Differs from the first element in its id alone, so the check on at(1) proves the order.
    Json second = recordsMinimal();
    second["_id"] = "c2";
    const auto list = categoryModelListFromJson(Json::array({recordsMinimal(), second}));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).id, "c2");

    // The bad element follows a good one, so a reader that returned what it had read so far would
    // be caught.
    Json broken = second;
    broken["status"] = "gone";
    EXPECT_THROW(categoryModelListFromJson(Json::array({recordsMinimal(), broken})), JsonReadError);
    EXPECT_THROW(categoryModelListFromJson(Json::array({recordsMinimal(), "c2"})), JsonReadError);
    // A single object is not taken as a list of one.
    EXPECT_THROW(categoryModelListFromJson(recordsMinimal()), JsonReadError);
}

// A zone-less date is UTC whatever the machine's zone, and is written back as UTC with "Z".
TEST(CategoryRecords, ZonelessDateIsUtcAndRoundTripsInAnotherZone) {
    // Sets the local zone for this scope. It is seven hours ahead of UTC, so reading the text as
    // local time would give 00:04:09 UTC and fail the comparison.
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    Json json = recordsMinimal();
    // A space in place of the "T" and a single fraction digit are accepted: ".5" means 500 ms. The
    // writer puts the same instant into its one fixed form, with "T", three digits and "Z".
    json["created_at"] = "2024-03-05 07:04:09.5";
    const CategoryModel read = categoryModelFromJson(json);
    EXPECT_EQ(read.createdAt, recordsUtc(2024, 3, 5, 7, 4, 9, 500));
    EXPECT_EQ(toJson(read)["created_at"], "2024-03-05T07:04:09.500Z");
    EXPECT_EQ(categoryModelFromJson(toJson(read)), read);
}

TEST(CategoryRecords, WriterWritesEveryKeyInOrderAndRoundTrips) {
    const CategoryModel full = categoryModelFromJson(recordsFull());
    EXPECT_EQ(toJson(full), recordsFull());  // same keys, order, kinds and date texts
    // Covers the reverse direction: the comparison of JSON alone would miss a model field that is
    // never written.
    EXPECT_EQ(categoryModelFromJson(toJson(full)), full);

    // Values missing from the input are written out, either as their defaults or as null, so a
    // minimal record has the same keys as a full one.
    const Json minimal = toJson(categoryModelFromJson(recordsMinimal()));
    EXPECT_EQ(keysOf(minimal), keysOf(recordsFull()));
    // A path the server sent goes last and comes back.
    Json withPath = recordsFull();
    withPath["ancestor_names"] = Json::array({"Food & Drinks", "Beverages"});
    EXPECT_EQ(toJson(categoryModelFromJson(withPath)), withPath);
    EXPECT_TRUE(minimal["parent_category_id"].is_null());
    EXPECT_TRUE(minimal["commission_rate"].is_null());
    EXPECT_TRUE(minimal["updated_at"].is_null());
    EXPECT_EQ(minimal["ancestors"], Json::array());
    // Reading the explicit defaults and nulls gives the same record as reading the object that
    // lacked them.
    EXPECT_EQ(categoryModelFromJson(minimal), categoryModelFromJson(recordsMinimal()));
}

TEST(CategoryRecords, RequestAndQueryWritersKeepEveryKeyInOrder) {
    // The order in which the writer must emit the keys; the list for updates is derived from it
    // below.
    const QStringList createKeys{"name", "category_type", "description", "parent_category_id", "icon_url", "banner_url",
                                 "sort_order", "color", "commission_rate", "commission_inherit", "tax_class",
                                 "tax_inherit", "is_tax_exempt", "is_returnable", "return_window_days", "is_featured",
                                 "status", "meta_title", "meta_description"};
    CategoryCreateRequest create;
    create.name = QStringLiteral("Tea");
    // Local file paths have no key of their own and do not fill icon_url or banner_url either:
    // both are null, so they vanish from the reduced JSON below.
    create.iconPath = QStringLiteral("/tmp/icon.png");
    create.bannerPath = QStringLiteral("/tmp/banner.png");
    const Json created = toJson(create);
    EXPECT_EQ(keysOf(created), createKeys);
    // Dropping the nulls leaves the name and the defaults a new category is sent with. The type is
    // store here, whereas a record read without a type becomes platform.
    EXPECT_EQ(withoutNulls(created),
              (Json{{"name", "Tea"}, {"category_type", "store"}, {"sort_order", 0}, {"commission_inherit", true},
                    {"tax_class", "standard"}, {"tax_inherit", true}, {"is_tax_exempt", false},
                    {"is_returnable", true}, {"return_window_days", 7}, {"is_featured", false}, {"status", "active"}}));

    QStringList updateKeys = createKeys;
    // An update has no type, so the type of an existing category cannot be changed through it.
    updateKeys.removeAll(QStringLiteral("category_type"));
    CategoryUpdateRequest update;
    EXPECT_EQ(keysOf(toJson(update)), updateKeys);
    EXPECT_EQ(withoutNulls(toJson(update)), Json::object());  // an empty update clears nothing
    update.status = Status::inactive;
    // Zero is a value and not the absence of one, so it must survive withoutNulls(). The status
    // was set first yet is written last: the writer's order counts, not that of assignment.
    update.sortOrder = 0;
    EXPECT_EQ(withoutNulls(toJson(update)), (Json{{"sort_order", 0}, {"status", "inactive"}}));

    // Unset filters are written as null, so the keys are all present. Once the nulls are dropped,
    // paging and sorting remain, because they have defaults.
    const CategoryListQuery query;
    EXPECT_EQ(keysOf(toJson(query)), (QStringList{"name", "is_leaf", "page", "limit", "category_type", "status",
                                                  "store_id", "sort_by", "sort_order"}));
    EXPECT_EQ(withoutNulls(toJson(query)), (Json{{"page", 1}, {"limit", 10}, {"sort_by", "created_at"}, {"sort_order", "desc"}}));
    CategoryListQuery filtered;
    // A false filter must reach the JSON. Were it treated like an unset one, leaves would not be
    // filtered out.
    filtered.isLeaf = false;
    filtered.categoryType = CategoryType::store;
    filtered.status = Status::pending;
    EXPECT_EQ(withoutNulls(toJson(filtered)),
              (Json{{"is_leaf", false}, {"page", 1}, {"limit", 10}, {"category_type", "store"}, {"status", "pending"},
                    {"sort_by", "created_at"}, {"sort_order", "desc"}}));
}

TEST(CategoryRecords, EqualityAndHashFollowEveryFieldInOrder) {
    const CategoryModel base = categoryModelFromJson(recordsFull());
    // Read a second time instead of copied, so equality has to come from the field values.
    CategoryModel same = categoryModelFromJson(recordsFull());
    EXPECT_EQ(base, same);
    EXPECT_EQ(qHash(base), qHash(same));

    CategoryModel swapped = base;
    // The same ids in another order: ancestors form a path, so order counts for both equality and
    // hash.
    swapped.ancestors = {QStringLiteral("c3"), QStringLiteral("c1")};
    EXPECT_NE(base, swapped);
    // Different values may share a hash in principle. Checks like this one rely on the hash mixing
    // these particular inputs apart, so a changed hash function could break them without being
    // wrong.
    EXPECT_NE(qHash(base), qHash(swapped));

    CategoryModel noUpdate = base;
    // Differs from base in one optional field, which shows that a missing date is not equal to a
    // present one.
    noUpdate.updatedAt.reset();
    EXPECT_NE(base, noUpdate);

    // A state compares its list element by element; another list object with equal models is equal.
    CategoryState left{CategoryStatus::success, {base, noUpdate}, std::nullopt, CategoryStatus::initial, true, false};
    CategoryState right = left;
    // Built from another object equal to base, so comparing the states must look at the models
    // themselves.
    right.categories = QList<CategoryModel>{same, noUpdate};
    EXPECT_EQ(left, right);
    EXPECT_EQ(qHash(left), qHash(right));
    // The same two models in reverse order make a different state.
    right.categories = {noUpdate, same};
    EXPECT_NE(left, right);

    const CategoryEvent none = FetchCategories{};
    // A query holding only defaults is not the same as no query, though both filter nothing. The
    // event keeps the two apart in equality and hash.
    const CategoryEvent explicitDefault = FetchCategories{CategoryListQuery{}, false};
    EXPECT_EQ(none, CategoryEvent(FetchCategories{}));
    EXPECT_EQ(qHash(none), qHash(CategoryEvent(FetchCategories{})));
    EXPECT_NE(none, explicitDefault);
    EXPECT_NE(qHash(none), qHash(explicitDefault));
    // Changes the second field alone, so equality cannot rest on the query only.
    EXPECT_NE(none, CategoryEvent(FetchCategories{std::nullopt, true}));

    // Equal fields of different kinds still hash apart.
    EXPECT_NE(qHash(CategoryCreateRequest{}), qHash(CategoryUpdateRequest{}));
}

TEST(CategoryRecords, TextFormsNameEveryField) {
    const CategoryModel root = categoryModelFromJson(recordsMinimal());
    const QString text = toString(root);
    EXPECT_TRUE(text.startsWith("CategoryModel(id: c1, name: Drinks, categoryType: CategoryType.platform, storeId: null, "
                                "parentCategoryId: null, ancestors: [], level: 0,"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("createdAt: 2024-03-05T07:04:09.120Z, updatedAt: null)")) << text.toStdString();
    // Counts the separators between field name and value; the colons inside the date have no space
    // after them. The 26 match the keys of recordsFull(), so a record without a path prints no
    // ancestor names. A new printed field raises this number.
    EXPECT_EQ(text.count(QStringLiteral(": ")), 26);

    EXPECT_TRUE(toString(CategoryCreateRequest{}).startsWith("CategoryCreateRequest(name: , categoryType: CategoryType.store"));
    // An unset name prints as null in an update, whereas a create request prints its empty name as
    // nothing at all.
    EXPECT_TRUE(toString(CategoryUpdateRequest{}).startsWith("CategoryUpdateRequest(name: null, "));
    EXPECT_EQ(toString(CategoryListQuery{}),
              "CategoryListQuery(name: null, isLeaf: null, page: 1, limit: 10, categoryType: null, status: null, "
              "storeId: null, sortBy: created_at, sortOrder: desc)");
    EXPECT_EQ(toString(CategoryEvent(FetchCategories{})), "CategoryEvent.fetchCategories(query: null, includePlatform: false)");
    EXPECT_TRUE(toString(CategoryEvent(CreateCategory{})).startsWith("CategoryEvent.createCategory(request: CategoryCreateRequest(name: "));
    // The request is printed nested inside the event, with its own type name.
    EXPECT_TRUE(toString(CategoryEvent(UpdateCategory{QStringLiteral("c9"), {}}))
                    .startsWith("CategoryEvent.updateCategory(id: c9, request: CategoryUpdateRequest(name: null"));
    EXPECT_EQ(toString(CategoryState{}),
              "CategoryState(status: CategoryStatus.initial, categories: [], errorMessage: null, "
              "formStatus: CategoryStatus.initial, hasReachedMax: false, isFetchingMore: false)");
    EXPECT_EQ(toString(CategoryStatus::success), "CategoryStatus.success");
    // The printed type name begins with an underscore that the C++ name lacks, so it cannot be
    // derived from the enum's name.
    EXPECT_EQ(toString(CatStatus::loaded), "_CatStatus.loaded");
    CategoryState listed;
    // Two entries are needed to see the separator: the first check below covers the start of the
    // list, the second the ", " between one model's end and the next one's beginning.
    listed.categories = {root, root};
    EXPECT_TRUE(toString(listed).contains("categories: [CategoryModel(id: c1, " ));
    EXPECT_TRUE(toString(listed).contains("updatedAt: null), CategoryModel(id: c1, "));
}

} // namespace
