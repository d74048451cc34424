/*
 * Checks how location records, queries and payloads turn into JSON, query parameters and text,
 * calling the conversion functions directly with no server. One complete record serves as the
 * base: it is read into a model, written back and compared, and copies of it are spoiled one field
 * at a time to show what reading refuses. The remaining tests fill in a few members of a query or
 * payload and compare the whole output, so a key too many fails just like a missing one.
 */
#include "core/errors/app_exception.h"
#include "feature/location/data/location_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace {

using location::LocationModel;

// Builds a new value on each call, so a test may alter its copy freely. The two times differ in
// kind on purpose, one text and one number, because both must survive reading and writing.
Json fullLocationJson() {
    return Json::parse(R"({"_id":"l1","name":"Head office","address_line1":"41 Norodom Blvd","address_line2":"Floor 2",
        "city":"Phnom Penh","state":"Phnom Penh","country":"Cambodia","postal_code":"120101","latitude":11.5564,
        "longitude":104.9282,"status":"pending","contact_person":"Dara","contact_email":"dara@example.com",
        "contact_phone":"+855 12","metadata":{"gate":2,"tags":["a"]},"created_at":"2024-03-01T08:00:00Z",
        "updated_at":1709280000000})");
}

// The comparison of the written JSON with the input covers the fields that have no check of their
// own, so a key lost or renamed in either direction shows up there.
TEST(LocationModelJson, ReadsEveryFieldAndWritesTheSameSeventeenKeysBack) {
    const Json json = fullLocationJson();
    const LocationModel model = location::locationModelFromJson(json);
    EXPECT_EQ(model.addressLine2, QStringLiteral("Floor 2"));
    EXPECT_EQ(model.latitude, 11.5564);
    EXPECT_EQ(model.status, Status::pending);
    EXPECT_EQ(model.metadata.get(), json.at("metadata"));
    EXPECT_EQ(model.createdAt.get(), "2024-03-01T08:00:00Z");
    EXPECT_EQ(model.updatedAt.get(), 1709280000000);  // a number stays a number
    EXPECT_EQ(location::toJson(model), json);
    // Only the start and the end of the text are compared, which fixes the order of the first and
    // last fields without spelling out how the metadata between them prints.
    EXPECT_TRUE(location::toString(model).startsWith(
        QStringLiteral("LocationModel(id: l1, name: Head office, addressLine1: 41 Norodom Blvd, addressLine2: Floor 2,")));
    EXPECT_TRUE(location::toString(model).endsWith(QStringLiteral("updatedAt: 1709280000000)")));

    LocationModel changed = model;
    changed.metadata = Json::parse(R"({"gate":3,"tags":["a"]})");
    EXPECT_NE(changed, model);  // metadata is compared deeply
    // Two models read separately from the same JSON must hash alike, otherwise equal records would
    // land in different places of a hash container.
    EXPECT_EQ(qHash(location::locationModelFromJson(json)), qHash(model));
}

// The record has nine keys. Status, the second address line, the contacts, metadata and both times
// are absent, while longitude is present but null; either way the model ends up without a value,
// except that status becomes active.
TEST(LocationModelJson, OptionalFieldsTakeTheirDefaults) {
    const Json json = Json::parse(R"({"_id":"l2","name":"N","address_line1":"A","city":"","state":"","country":"",
        "postal_code":"","latitude":11,"longitude":null})");
    const LocationModel model = location::locationModelFromJson(json);
    EXPECT_EQ(model.status, Status::active);
    ASSERT_TRUE(model.latitude);
    // The JSON holds the integer 11, which must be accepted as a coordinate and read as 11.0.
    EXPECT_DOUBLE_EQ(*model.latitude, 11.0);
    EXPECT_FALSE(model.longitude);
    // Each operand is an optional tested for presence, so the expression is false only when none
    // of the four holds a value.
    EXPECT_FALSE(model.addressLine2 || model.contactPerson || model.contactEmail || model.contactPhone);
    EXPECT_TRUE(model.metadata->is_null());
    EXPECT_TRUE(model.createdAt->is_null());
    const Json written = location::toJson(model);
    // Nine keys came in and seventeen go out: absent values are written as null instead of being
    // left out.
    EXPECT_EQ(written.size(), 17u);
    EXPECT_EQ(written.at("status"), "active");
    EXPECT_TRUE(written.at("address_line2").is_null());
}

// Pairs a name for the failure trace with a function that breaks exactly one field, so a failure
// points at a single reading rule. Absence, null, a wrong type and an unknown word must all end in
// the same error type.
TEST(LocationModelJson, UnreadableRecordsFail) {
    const std::vector<std::pair<const char *, std::function<void(Json &)>>> faults{
        {"missingName", [](Json &j) { j.erase("name"); }},
        {"cityNotText", [](Json &j) { j["city"] = 5; }},
        {"nullPostalCode", [](Json &j) { j["postal_code"] = nullptr; }},
        {"latitudeAsText", [](Json &j) { j["latitude"] = "11.5"; }},
        {"unknownStatus", [](Json &j) { j["status"] = "archived"; }},
        {"statusNotText", [](Json &j) { j["status"] = 1; }},
        {"metadataList", [](Json &j) { j["metadata"] = Json::array(); }},
    };
    for (const auto &[name, spoil] : faults) {
        SCOPED_TRACE(name);
        // A new copy for every fault keeps the damage of one row from hiding the next.
        Json json = fullLocationJson();
        spoil(json);
        EXPECT_THROW(location::locationModelFromJson(json), JsonReadError);
        // The first entry is readable, so this shows that one bad record fails the whole list and
        // no shortened list is returned.
        EXPECT_THROW(location::locationModelsFromJsonList(Json::array({fullLocationJson(), json})), JsonReadError);
    }
    EXPECT_EQ(location::locationModelsFromJsonList(Json::array({fullLocationJson(), fullLocationJson()})).size(), 2);
}

// A search with something other than spaces gains the country Cambodia unless the query names a
// country itself. Three spaces count as blank and add nothing, yet the text is still sent as
// typed, just as " Head " keeps its outer spaces.
TEST(LocationQueryParams, DropNullsAndNarrowANonBlankSearchToCambodia) {
    using Params = QueryParams;
    // Sets only search and country; page 1 and limit 20 in the expected lists are the defaults of
    // the query.
    auto query = [](std::optional<QString> search, std::optional<QString> country = std::nullopt) {
        location::LocationQuery q;
        q.search = std::move(search);
        q.country = std::move(country);
        return q;
    };
    const auto p = [](const char *key, const char *value) { return qMakePair(QString::fromUtf8(key), QString::fromUtf8(value)); };
    const std::vector<std::tuple<const char *, location::LocationQuery, Params>> cases{
        {"noSearch", query(std::nullopt), {p("page", "1"), p("limit", "20")}},
        {"searchAsTyped", query(QStringLiteral(" Head ")),
         {p("page", "1"), p("limit", "20"), p("search", " Head "), p("country", "Cambodia")}},
        {"blankSearch", query(QStringLiteral("   ")), {p("page", "1"), p("limit", "20"), p("search", "   ")}},
        {"countryGiven", query(QStringLiteral("x"), QStringLiteral("Thailand")),
         {p("page", "1"), p("limit", "20"), p("country", "Thailand"), p("search", "x")}},
    };
    for (const auto &[name, q, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(location::locationQueryParams(q), expected);
    }
    location::LocationQuery full;
    full.page = 2;
    full.status = Status::inactive;
    full.city = QStringLiteral("Kep");
    EXPECT_EQ(location::toString(full), QStringLiteral("LocationQuery(page: 2, limit: 20, status: inactive, country: null, "
                                                       "city: Kep, search: null)"));
    // A city without a search adds no country, and the unset country and search are dropped here
    // although the text form above prints them as null.
    EXPECT_EQ(location::locationQueryParams(full),
              (Params{p("page", "2"), p("limit", "20"), p("status", "inactive"), p("city", "Kep")}));
}

// Writing happens in two steps: toJson gives every key, with null for what is unset, and
// withoutNulls then leaves the ones to send. A create payload carries defaults such as empty texts
// and an active status, while an update payload starts with nothing set.
TEST(LocationPayloads, WriteAllFourteenKeysAndSendOnlyTheGivenOnes) {
    location::CreateLocationPayload create;
    create.name = QStringLiteral("Depot");
    create.addressLine1 = QStringLiteral("1 Street");
    const Json written = location::toJson(create);
    std::vector<std::string> keys;
    for (const auto &[key, value] : written.items()) keys.push_back(key);
    // The expected order is not alphabetical, so the JSON type has to keep keys in the order they
    // were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "address_line1", "address_line2", "city", "state", "country",
                                              "postal_code", "latitude", "longitude", "status", "contact_person",
                                              "contact_email", "contact_phone", "metadata"}));
    // Empty texts are sent; empty contacts and metadata never are.
    EXPECT_EQ(location::withoutNulls(written),
              Json::parse(R"({"name":"Depot","address_line1":"1 Street","city":"","state":"","country":"",
                              "postal_code":"","status":"active"})"));

    // Only the name is set, so thirteen of the fourteen keys are null and fall away. A default
    // status here would silently change the stored one on each update.
    location::UpdateLocationPayload update;
    update.name = QStringLiteral("Renamed");
    EXPECT_EQ(location::withoutNulls(location::toJson(update)), Json::parse(R"({"name":"Renamed"})"));
    update.latitude = 11.5;
    update.status = Status::pending;
    EXPECT_EQ(location::withoutNulls(location::toJson(update)),
              Json::parse(R"({"name":"Renamed","latitude":11.5,"status":"pending"})"));
    EXPECT_TRUE(location::toString(update).startsWith(QStringLiteral("UpdateLocationPayload(name: Renamed, addressLine1: null,")));
    EXPECT_TRUE(location::toString(create).endsWith(QStringLiteral("contactPhone: null, metadata: null)")));
}

} // namespace
