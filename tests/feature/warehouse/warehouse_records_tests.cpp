/*
 * Checks how warehouse JSON becomes typed records and how records and payloads become JSON again,
 * using nothing but literal text. Most warehouse cases start from one minimal object and merge
 * extra keys over it, so a failure points at the merged key. Reading is strict: a value of the
 * wrong kind or an unknown word throws JsonReadError for the whole record or list, while absent
 * optional values take defaults. The write tests fix key order and explicit nulls, and the last
 * test ties equality to the hash.
 */
#include "core/errors/app_exception.h"
#include "feature/warehouse/data/models/warehouse_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace warehouse;

Json recordsJson(const char *text) { return Json::parse(text); }

// Returns the keys in iteration order, so comparing with a QStringList checks order as well as
// presence. A JSON type that sorts its keys could not pass the writer test, where "name" stands
// before "location_id".
QStringList recordsKeys(const Json &written) {
    QStringList keys;
    for (const auto &[key, value] : written.items()) keys << QString::fromStdString(key);
    return keys;
}

// This much is enough for a successful read. The failure cases below show that dropping "_id" or
// setting "store_id" to null makes the same object unreadable.
const char *const kBareWarehouse = R"({"_id": "w1", "name": "Main", "code": "WH1", "store_id": "s1"})";

} // namespace

TEST(WarehouseRecords, ABareWarehouseTakesTheDefaults) {
    const Warehouse w = warehouseFromJson(recordsJson(kBareWarehouse));
    EXPECT_EQ(w.id, "w1");
    EXPECT_EQ(w.storeId, "s1");
    EXPECT_FALSE(w.isDefault);
    EXPECT_EQ(w.status, Status::active);
    // An absent type stays unset, whereas an absent status becomes active: only the type can say
    // "not given".
    EXPECT_FALSE(w.type);
    EXPECT_TRUE(w.specialHandling.isEmpty());
    EXPECT_TRUE(w.operatingHours.isEmpty());
    EXPECT_EQ(w.totalSkuCount, 0);
    EXPECT_EQ(w.locationCount, 0);
    EXPECT_EQ(w.totalInventoryValue, 0.0);
    EXPECT_FALSE(w.createdAt);
    // The 46 characters are 10 for "Warehouse(", 8 for the id part, 12 for the name, 11 for the
    // code and 5 for "store". A longer id, name or code in the bare object moves the cut and needs
    // a new count.
    EXPECT_EQ(toString(w).left(46), "Warehouse(id: w1, name: Main, code: WH1, store");
    EXPECT_TRUE(toString(w).endsWith("createdAt: null, updatedAt: null)"));
}

TEST(WarehouseRecords, ValuesAreReadByTheirKindAndRawDatesStayAsSent) {
    const Warehouse w = warehouseFromJson(recordsJson(R"({"_id": "w1", "name": "Main", "code": "WH1", "store_id": "s1",
        "id": "ignored", "status": null, "type": "cold_storage", "capacity": 500, "capacity_unit": "cubic_meters",
        "capacity_used": 12.5, "is_default": true, "special_handling": ["fragile", "temperature_controlled"],
        "operating_hours": [{"day": "monday", "open": "8:00", "close": "17:00"}],
        "total_sku_count": 7.9, "total_inventory_value": 10, "location_count": -2.5,
        "created_at": "2026-01-02 03:04", "updated_at": 1767225600000})"));
    EXPECT_EQ(w.id, "w1") << "only \"_id\" names the record";
    // A null status counts as absent and gives the default, while an unknown word such as
    // "archived" fails the read.
    EXPECT_EQ(w.status, Status::active);
    EXPECT_EQ(w.type, WarehouseType::coldStorage);
    EXPECT_EQ(w.capacity, 500.0);
    // The word in the JSON and the enumerator differ here: "cubic_meters" is read as m3.
    EXPECT_EQ(w.capacityUnit, WarehouseCapacityUnit::m3);
    EXPECT_EQ(w.specialHandling, (QList<SpecialHandlingType>{SpecialHandlingType::fragile, SpecialHandlingType::temperatureControlled}));
    ASSERT_EQ(w.operatingHours.size(), 1);
    // The fourth member is optional and stays empty because the entry has three keys. The hours
    // remain text, so "8:00" gains no leading zero.
    EXPECT_EQ(w.operatingHours.at(0), (OperatingHours{"monday", "8:00", "17:00", std::nullopt}));
    EXPECT_EQ(w.totalSkuCount, 7) << "cut toward zero";
    // Negative counts show the difference between truncating and flooring: -2.5 becomes -2, where
    // flooring would give -3.
    EXPECT_EQ(w.locationCount, -2);
    EXPECT_EQ(w.totalInventoryValue, 10.0);

    const Json written = toJson(w);
    EXPECT_EQ(written.at("created_at"), "2026-01-02 03:04");
    EXPECT_EQ(written.at("updated_at"), Json(1767225600000LL));
    // JSON numbers compare by value, so the equality above would also hold for 1767225600000.0.
    // This line makes sure the date is still written as an integer.
    EXPECT_TRUE(written.at("updated_at").is_number_integer());
    // The round trip starts from the converted record: the SKU count is written as 7, not as the
    // 7.9 that first came in.
    EXPECT_EQ(warehouseFromJson(written), w) << "what is written reads back the same";
}

TEST(WarehouseRecords, AnyWrongValueFailsTheWholeRead) {
    const struct {
        const char *name;
        const char *extra;  // merged into the bare warehouse
    } cases[] = {
        {"status outside the table", R"({"status": "archived"})"},
        {"type outside the table", R"({"type": "main"})"},
        {"capacity as text", R"({"capacity": "500"})"},
        {"count as text", R"({"total_sku_count": "7"})"},
        {"flag as text", R"({"is_default": "true"})"},
        {"unlisted handling", R"({"special_handling": ["fragile", "heavy"]})"},
        {"null handling entry", R"({"special_handling": [null]})"},
        {"hours without close", R"({"operating_hours": [{"day": "monday", "open": "8:00"}]})"},
        {"hours not a list", R"({"operating_hours": {}})"},
        {"name as number", R"({"name": 4})"},
        {"store id null", R"({"store_id": null})"},
    };
    for (const auto &c : cases) {
        Json json = recordsJson(kBareWarehouse);
        // Merging replaces keys that exist and adds those that don't: {"name": 4} overwrites
        // "Main", while {"status": "archived"} adds a key. Each round parses a new bare object, so
        // no case inherits the bad value of the one before.
        json.update(recordsJson(c.extra));
        EXPECT_THROW(warehouseFromJson(json), JsonReadError) << c.name;
    }
    Json onlyId = recordsJson(kBareWarehouse);
    onlyId.erase("_id");
    onlyId["id"] = "w1";
    EXPECT_THROW(warehouseFromJson(onlyId), JsonReadError) << "\"id\" is no identifier";
    // The first element is readable on its own, so the exception comes from the second, which has
    // nothing but its "_id". No shortened list is returned.
    const Json list = Json::array({recordsJson(kBareWarehouse), recordsJson(R"({"_id": "w2"})")});
    EXPECT_THROW(warehouseListFromJson(list), JsonReadError) << "one bad element fails the list";
}

TEST(WarehouseRecords, NodesReadTheirTemperatureZoneAndKeepTheirCapacityUnitAsText) {
    const char *bare = R"({"_id": "n1", "warehouse_id": "w1", "name": "Cold", "code": "C"})";
    // Builds a node from the bare one with the given keys merged over it, so each case spells out
    // just what it is about.
    const auto node = [bare](const char *extra) {
        Json json = Json::parse(bare);
        json.update(Json::parse(extra));
        return json;
    };
    const WarehouseLocation cold = warehouseLocationFromJson(
        node(R"({"temperature_zone": {"min": 2, "max": 8, "unit": "celsius"}, "capacity_unit": "pallet", "type": "bin",
                 "parent_id": "n0", "product_type_restrictions": ["food"]})"));
    ASSERT_TRUE(cold.temperatureZone);
    EXPECT_EQ(*cold.temperatureZone, (TemperatureZone{2.0, 8.0, TemperatureUnit::celsius}));
    // Whole numbers are printed with a decimal, so the 2 of the JSON appears as "2.0".
    EXPECT_EQ(toString(*cold.temperatureZone), "TemperatureZone(min: 2.0, max: 8.0, unit: TemperatureUnit.celsius)");
    // A node's unit is compared as plain text, unlike a warehouse's, which is read into an
    // enumerator.
    EXPECT_EQ(cold.capacityUnit, "pallet");
    EXPECT_EQ(cold.type, LocationType::bin);
    EXPECT_EQ(cold.parentId, "n0");
    EXPECT_EQ(cold.productTypeRestrictions, QStringList{"food"});

    // A null zone is the same as no zone. A zone that is present must be complete and well typed:
    // the list below refuses one without a unit and one whose min is the text "2".
    const WarehouseLocation root = warehouseLocationFromJson(node(R"({"temperature_zone": null})"));
    EXPECT_FALSE(root.temperatureZone);
    EXPECT_FALSE(root.parentId);
    EXPECT_EQ(root.status, Status::active);

    for (const char *bad : {R"({"temperature_zone": {"min": 2, "max": 8}})", R"({"temperature_zone": {"min": "2", "max": 8, "unit": "celsius"}})",
                            R"({"temperature_zone": "2-8"})", R"({"type": "room"})", R"({"product_type_restrictions": [1]})",
                            R"({"warehouse_id": null})"})
        EXPECT_THROW(warehouseLocationFromJson(node(bad)), JsonReadError) << bad;
}

TEST(WarehouseRecords, WritersKeepTheKeyOrderAndWriteEmptyValuesAsNull) {
    UpdateWarehousePayload setDefault;
    setDefault.isDefault = true;
    // One field is set, yet all eleven keys are written. Leaving out the nulls is not the writer's
    // job; the repository tests show that request bodies carry the set fields alone.
    const Json update = toJson(setDefault);
    EXPECT_EQ(recordsKeys(update), (QStringList{"name", "location_id", "type", "capacity", "capacity_unit", "is_default",
                                                "status", "contact_name", "phone", "special_handling", "operating_hours"}));
    EXPECT_EQ(update.at("is_default"), true);
    EXPECT_TRUE(update.at("name").is_null());

    CreateWarehousePayload create{.name = "North", .locationId = "loc1", .type = WarehouseType::coldStorage};
    create.specialHandling = QList<SpecialHandlingType>{SpecialHandlingType::hazmat};
    const Json created = toJson(create);
    // The create body has the same keys as the update body plus "code" in third place.
    EXPECT_EQ(recordsKeys(created), (QStringList{"name", "location_id", "code", "type", "capacity", "capacity_unit", "is_default",
                                                 "status", "contact_name", "phone", "special_handling", "operating_hours"}));
    EXPECT_EQ(created.at("type"), "cold_storage");
    EXPECT_EQ(created.at("special_handling"), Json::array({"hazmat"}));
    EXPECT_TRUE(created.at("code").is_null());

    UpdateLocationPayload zone{.name = "Z", .code = "Z1"};
    zone.temperatureZone = TemperatureZonePayload{-18, -10.5, TemperatureUnit::fahrenheit};
    const Json zoneBody = toJson(zone);
    EXPECT_EQ(recordsKeys(zoneBody), (QStringList{"name", "code", "bin_location", "type", "parent_id", "capacity", "capacity_unit",
                                                  "product_type_restrictions", "temperature_zone", "status"}));
    // Comparing the dumped text checks key order and number kind together: the integer -18 was
    // stored as a floating-point value and comes out as -18.0.
    EXPECT_EQ(zoneBody.at("temperature_zone").dump(), R"({"min":-18.0,"max":-10.5,"unit":"fahrenheit"})");
    // The key is missing altogether here, not null, whereas the update payload above does list
    // "status".
    EXPECT_FALSE(toJson(CreateLocationPayload{}).contains("status"));

    WarehouseListQuery query{.page = 2, .status = Status::inactive};
    // Page 2 was set and limit 20 is the default. The unset filters appear as null at this stage
    // and are left out when the repository builds the URL.
    EXPECT_EQ(toJson(query).dump(), R"({"page":2,"limit":20,"store_id":null,"search":null,"type":null,"status":"inactive"})");
}

TEST(WarehouseRecords, EqualityAndHashFollowEveryFieldInOrder) {
    Warehouse a = warehouseFromJson(recordsJson(kBareWarehouse));
    a.specialHandling = {SpecialHandlingType::fragile, SpecialHandlingType::hazmat};
    Warehouse b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.specialHandling = {SpecialHandlingType::hazmat, SpecialHandlingType::fragile};
    EXPECT_NE(a, b) << "the order of the entries counts";

    Warehouse textDate = a, numberDate = a;
    // Raw dates keep their JSON kind, so the text "1" and the number 1 are different dates.
    textDate.createdAt = JsonValue(Json("1"));
    numberDate.createdAt = JsonValue(Json(1));
    EXPECT_NE(textDate, numberDate);
    Warehouse wholeDate = a, decimalDate = a;
    wholeDate.createdAt = JsonValue(Json(5));
    decimalDate.createdAt = JsonValue(Json(5.0));
    EXPECT_EQ(wholeDate, decimalDate) << "JSON values compare deeply";
    // Equal values must have equal hashes, or a QHash or QSet would treat them as two keys. Since
    // 5 equals 5.0, the hash may not depend on how the number is stored.
    EXPECT_EQ(qHash(wholeDate), qHash(decimalDate));

    EXPECT_NE(qHash(CreateLocationPayload{.name = "a", .code = "b"}), qHash(UpdateLocationPayload{.name = "a", .code = "b"}));
}
