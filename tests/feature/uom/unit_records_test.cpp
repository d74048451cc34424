/*
 * Checks unit records from wire to page: how one unit's JSON becomes a UnitModel and then a Unit,
 * and how UnitManagementState narrows a list of units. The reading cases start from the same
 * minimal JSON and change it by table, so each row shows the effect of its own keys. The filter
 * cases fill the state by hand, with no server involved, and compare the ids that come out. The
 * last test ties type names, chip texts and a colour to the enumeration.
 */
#include "core/errors/app_exception.h"
#include "feature/uom/data/unit_model.h"
#include "feature/uom/presentation/unit_management_cubit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace uom;

namespace {

// Holds just the four keys a unit cannot be read without; the failure cases remove them one at a
// time. Anything else in a result comes from a default or from the case's own change.
Json minimalUnit() { return Json{{"_id", "u1"}, {"name", "Kilogram"}, {"code", "KG"}, {"symbol", "kg"}}; }

struct ReadCase {
    const char *name;
    Json changes;  // merged into the minimal unit; null values remove the key
    UnitType type;
    int precision;
    bool active;
    bool global;
    int productCount;
};

class UnitReaderCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(UnitReaderCases, ReadsWithTheDefaultsOfTheWire) {
    Json json = minimalUnit();
    // A null is stored as a JSON null under its key, so nullsTakeDefaults reads keys that are
    // present but null, while defaults reads keys that are absent. Both must give the same unit.
    for (const auto &[key, value] : GetParam().changes.items()) json[key] = value;
    // The model keeps the wire's texts and toEntity turns them into enumeration values and flags,
    // so the expectations cover both steps together.
    const Unit unit = toEntity(unitModelFromJson(json));
    EXPECT_EQ(unit.unitType, GetParam().type);
    EXPECT_EQ(unit.precision, GetParam().precision);
    EXPECT_EQ(unit.isActive, GetParam().active);
    EXPECT_EQ(unit.isGlobal, GetParam().global);
    EXPECT_EQ(unit.productCount, GetParam().productCount);
}

// Texts are matched exactly: "Weight" falls back to quantity, and "Active" counts as inactive,
// because the active default applies to an absent or null status, not to an unknown one. Fractions
// are dropped rather than rounded, so 3.7 gives 3 and 4.9 gives 4. The row names become test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Wire, UnitReaderCases,
    ::testing::Values(
        ReadCase{"defaults", Json::object(), UnitType::quantity, 2, true, false, 0},
        ReadCase{"nullsTakeDefaults", Json{{"unit_type", nullptr}, {"precision", nullptr}, {"status", nullptr},
                                           {"is_global", nullptr}, {"product_count", nullptr}},
                 UnitType::quantity, 2, true, false, 0},
        ReadCase{"weight", Json{{"unit_type", "weight"}}, UnitType::weight, 2, true, false, 0},
        ReadCase{"customType", Json{{"unit_type", "custom"}}, UnitType::custom, 2, true, false, 0},
        ReadCase{"unknownTypeIsQuantity", Json{{"unit_type", "mass"}}, UnitType::quantity, 2, true, false, 0},
        ReadCase{"capitalisedTypeIsQuantity", Json{{"unit_type", "Weight"}}, UnitType::quantity, 2, true, false, 0},
        ReadCase{"precisionTruncated", Json{{"precision", 3.7}}, UnitType::quantity, 3, true, false, 0},
        ReadCase{"countTruncated", Json{{"product_count", 4.9}}, UnitType::quantity, 2, true, false, 4},
        // Beyond what an int holds: held at its ends.
        ReadCase{"hugeNumbersHeld", Json{{"precision", -1e12}, {"product_count", 1e12}}, UnitType::quantity,
                 std::numeric_limits<int>::min(), true, false, std::numeric_limits<int>::max()},
        ReadCase{"inactive", Json{{"status", "inactive"}}, UnitType::quantity, 2, false, false, 0},
        ReadCase{"statusOtherCase", Json{{"status", "Active"}}, UnitType::quantity, 2, false, false, 0},
        ReadCase{"global", Json{{"is_global", true}, {"product_count", 12}}, UnitType::quantity, 2, true, true, 12}),
    [](const auto &info) { return std::string(info.param.name); });

struct BrokenCase {
    const char *name;
    const char *key;
    Json value;  // null removes the key
};

class UnitReaderFailures : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(UnitReaderFailures, FailTheReading) {
    Json json = minimalUnit();
    // A null value marks a required key and takes it out entirely; the other rows keep the key but
    // give it a value of the wrong type.
    if (GetParam().value.is_null()) json.erase(GetParam().key);
    else json[GetParam().key] = GetParam().value;
    EXPECT_THROW(unitModelFromJson(json), JsonReadError);
}

// An optional key may be absent or null but not of another type: a precision of 3.7 is accepted
// while the text "2" throws, so digits inside a text are not converted.
INSTANTIATE_TEST_SUITE_P(
    Wire, UnitReaderFailures,
    ::testing::Values(BrokenCase{"missingId", "_id", nullptr}, BrokenCase{"missingName", "name", nullptr},
                      BrokenCase{"missingCode", "code", nullptr}, BrokenCase{"missingSymbol", "symbol", nullptr},
                      BrokenCase{"globalAsText", "is_global", "true"}, BrokenCase{"precisionAsText", "precision", "2"},
                      BrokenCase{"rateAsText", "conversion_rate", "1000"}, BrokenCase{"typeAsNumber", "unit_type", 1},
                      BrokenCase{"countAsText", "product_count", "3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UnitModelJson, WritesTheTwelveKeysInOrderWithNullsAndReadsBack) {
    Json json = minimalUnit();
    json["unit_type"] = "Weight";  // kept as sent: the model holds wire texts
    json["conversion_rate"] = 1000;
    json["status"] = "archived";
    const UnitModel model = unitModelFromJson(json);
    const Json written = toJson(model);
    std::vector<std::string> keys;
    for (const auto &[key, value] : written.items()) keys.push_back(key);
    // This order is not alphabetical, so the check also depends on Json keeping its keys in the
    // order they were inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"_id", "name", "name_km", "code", "symbol", "unit_type", "precision",
                                              "conversion_rate", "description", "status", "is_global", "product_count"}));
    EXPECT_TRUE(written.at("name_km").is_null());
    EXPECT_EQ(written.at("unit_type"), "Weight");
    EXPECT_EQ(written.at("conversion_rate").get<double>(), 1000.0);
    // Reading the written nulls must give the same model as reading the absent keys did, or a unit
    // would change on its way out and back.
    EXPECT_EQ(unitModelFromJson(written), model);
    EXPECT_TRUE(toString(model).startsWith(QStringLiteral("UnitModel(id: u1, name: Kilogram, nameKm: null, code: KG")));
    EXPECT_TRUE(toString(model).endsWith(QStringLiteral("isGlobal: false, productCount: 0)")));
}

// ---- The list the page shows ----

Unit listed(const char *id, const char *name, const char *symbol, const char *code, UnitType type, bool global,
            std::optional<QString> nameKm = std::nullopt) {
    Unit unit;
    unit.id = QString::fromUtf8(id);
    unit.name = QString::fromUtf8(name);
    unit.symbol = QString::fromUtf8(symbol);
    unit.code = QString::fromUtf8(code);
    unit.unitType = type;
    unit.isGlobal = global;
    unit.nameKm = std::move(nameKm);
    return unit;
}

// Three global units come first, then four custom ones, which gives the counts 3 and 4 checked
// below. Weight occurs in both kinds and pack only among the custom units, so kind and type can be
// told apart. A new entry here shifts the expected ids and counts.
QList<Unit> sampleUnits() {
    return {listed("kg", "Kilogram", "kg", "KG", UnitType::weight, true, QStringLiteral("គីឡូក្រាម")),
            listed("l", "Litre", "L", "L", UnitType::volume, true),
            listed("pcs", "Piece", "pcs", "PCS", UnitType::quantity, true),
            listed("sack", "Rice Sack", "sack", "SACK", UnitType::weight, false, QStringLiteral("បាវ")),
            listed("dz", "Dozen", "dz", "DZN", UnitType::pack, false),
            listed("tael", "Tael", "tl", "TAEL", UnitType::weight, false),
            listed("cup", "Cup", "cup", "CUP", UnitType::volume, false)};
}

struct FilterCase {
    const char *name;
    UnitFilter filter;
    std::optional<UnitType> type;
    const char *query;
    QStringList ids;  // in server order
};

class FilteredUnitsCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilteredUnitsCases, KeepServerOrderAndIgnoreNothingElse) {
    UnitManagementState state;
    state.units = sampleUnits();
    state.filter = GetParam().filter;
    state.typeFilter = GetParam().type;
    state.searchQuery = QString::fromUtf8(GetParam().query);
    QStringList ids;
    for (const Unit &unit : state.filteredUnits()) ids << unit.id;
    // The lists are compared position by position, so the right units in another order still fail.
    EXPECT_EQ(ids, GetParam().ids);
    // The counts look at the whole list whatever the filters say.
    EXPECT_EQ(state.globalCount(), 3);
    EXPECT_EQ(state.customCount(), 4);
}

// Kind, type and search must all hold. In customWeightSearch, custom leaves sack, dz, tael and
// cup, weight leaves sack and tael, and "sa" leaves sack. The search looks inside name, Khmer
// name, symbol and code, ignoring case. Spaces count: " sack" is found within "Rice Sack", while "
// kg" is found nowhere.
INSTANTIATE_TEST_SUITE_P(
    KindTypeSearch, FilteredUnitsCases,
    ::testing::Values(
        FilterCase{"all", UnitFilter::all, std::nullopt, "", {"kg", "l", "pcs", "sack", "dz", "tael", "cup"}},
        FilterCase{"global", UnitFilter::global, std::nullopt, "", {"kg", "l", "pcs"}},
        FilterCase{"custom", UnitFilter::custom, std::nullopt, "", {"sack", "dz", "tael", "cup"}},
        FilterCase{"allWeight", UnitFilter::all, UnitType::weight, "", {"kg", "sack", "tael"}},
        FilterCase{"globalPack", UnitFilter::global, UnitType::pack, "", {}},
        FilterCase{"customWeightSearch", UnitFilter::custom, UnitType::weight, "sa", {"sack"}},
        FilterCase{"customWeightNoSearch", UnitFilter::custom, UnitType::weight, "", {"sack", "tael"}},
        FilterCase{"capitalsFindSmallSymbol", UnitFilter::all, std::nullopt, "PC", {"pcs"}},
        FilterCase{"smallFindCapitalCode", UnitFilter::all, std::nullopt, "dzn", {"dz"}},
        FilterCase{"khmerName", UnitFilter::all, std::nullopt, "បាវ", {"sack"}},
        FilterCase{"nameInMiddle", UnitFilter::all, std::nullopt, "itr", {"l"}},
        FilterCase{"leadingSpaceNotTrimmed", UnitFilter::all, std::nullopt, " sack", {"sack"}},
        FilterCase{"leadingSpaceNoMatch", UnitFilter::all, std::nullopt, " kg", {}},
        FilterCase{"volumeSearchL", UnitFilter::all, UnitType::volume, "l", {"l"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Names are compared in the order allUnitTypes gives them, so a new or moved type needs the same
// change in this list.
TEST(UnitTypeTable, NamesMarksAndChipTextsFollowTheEnumeration) {
    QStringList names;
    for (const UnitType type : allUnitTypes()) names << unitTypeName(type);
    EXPECT_EQ(names, (QStringList{"weight", "volume", "quantity", "length", "area", "pack", "custom"}));
    // A name the parser did not know would come back as quantity, so this loop catches a type
    // added to one direction only.
    for (const UnitType type : allUnitTypes()) EXPECT_EQ(unitTypeFromString(unitTypeName(type)), type);
    EXPECT_EQ(unitTypeFromString(QString()), UnitType::quantity);
    EXPECT_EQ(unitTypeChipText(UnitType::weight), QStringLiteral("⚖️ Weight"));
    EXPECT_EQ(unitTypeChipText(UnitType::custom), QStringLiteral("✏️ Custom"));
    EXPECT_EQ(unitTypeStyle(UnitType::pack).color, QColor(0xE6, 0x51, 0x00));
}

} // namespace
