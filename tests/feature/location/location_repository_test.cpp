#include "location_fixture.h"

#include "core/errors/app_exception.h"
#include "routes/router.h"
#include "marketplace_server.h"

namespace {

using location_testing::locationId;
using LocationRepositoryStandin = location_testing::LocationStandinTest;
using testing_support::await;

// The store holds 25 locations: the default limit gives 20 on the first page and leaves 5 for the
// second. The default location comes first in the list.
TEST_F(LocationRepositoryStandin, PagesSearchAndTheDefaultFromTheCallersStore) {
    const auto first = await(repo->getLocations({}));
    ASSERT_EQ(first.size(), 20);
    EXPECT_EQ(first.at(0).id, locationId(standin::seed::kLocationDefault));
    EXPECT_FALSE(first.at(4).latitude);  // number 5 has no coordinates
    EXPECT_EQ(first.at(6).status, Status::pending);
    location::LocationQuery second;
    second.page = 2;
    EXPECT_EQ(await(repo->getLocations(second)).size(), 5);

    location::LocationQuery search;
    search.search = QStringLiteral("head");
    const auto found = await(repo->getLocations(search));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.at(0).name, QStringLiteral("Head office"));
    // Reads the query of the search just made, showing that the added country really travels with
    // the request.
    const auto sent = locationRequests().last().query;
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("country"), QUrl::FullyDecoded), QStringLiteral("Cambodia"));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), QStringLiteral("head"));

    EXPECT_EQ(await(repo->getDefaultLocation()).contactPhone, QStringLiteral("+855 23 880 880"));
    // The Siem Reap depot is another store's.
    EXPECT_THROW(await(repo->deleteLocation(locationId(1, 2))), NotFoundException);
}

// One location passes through its whole life here: created, changed, deleted, then changed again
// in vain. Every later step uses the id that the first one returned, so the order cannot be
// altered.
TEST_F(LocationRepositoryStandin, CreatesChangesAndDeletesWithTheSentBodies) {
    location::CreateLocationPayload create;
    create.name = QStringLiteral("Riverside");
    create.addressLine1 = QStringLiteral("12 Sisowath Quay");
    create.latitude = 11.57;
    create.longitude = 104.93;
    const auto created = await(repo->createLocation(create));
    EXPECT_FALSE(created.id.isEmpty());
    // An empty city was sent and comes back empty; Qt treats a null and an empty string as equal
    // in this comparison.
    EXPECT_EQ(created.city, QString());
    EXPECT_EQ(created.latitude, 11.57);
    // The body is compared as a whole, so the unset second address line, contacts and metadata
    // must be missing from it, not sent as null.
    EXPECT_EQ(Json::parse(locationRequests().last().body.toStdString()),
              Json::parse(R"({"name":"Riverside","address_line1":"12 Sisowath Quay","city":"","state":"","country":"",
                              "postal_code":"","latitude":11.57,"longitude":104.93,"status":"active"})"));

    location::UpdateLocationPayload update;
    update.status = Status::inactive;
    const auto updated = await(repo->updateLocation(created.id, update));
    EXPECT_EQ(updated.status, Status::inactive);
    // The update carried only a status, so the name has to be the one given at creation.
    EXPECT_EQ(updated.name, QStringLiteral("Riverside"));
    EXPECT_EQ(locationRequests().last().method, QStringLiteral("PATCH"));
    // Compared byte for byte: one key, no spaces and no nulls.
    EXPECT_EQ(locationRequests().last().body, QByteArray(R"({"status":"inactive"})"));

    await(repo->deleteLocation(created.id));
    EXPECT_EQ(locationRequests().last().method, QStringLiteral("DELETE"));
    EXPECT_TRUE(locationRequests().last().body.isEmpty());
    // The same update that succeeded before now fails, which proves the deletion took effect on
    // the server.
    EXPECT_THROW(await(repo->updateLocation(created.id, update)), NotFoundException);
}

TEST_F(LocationRepositoryStandin, TheStandinRefusesWhatARealServerWould) {
    // One raw request and the status it must get; the first member only labels the failure trace.
    struct Refusal {
        const char *what;
        QByteArray method;
        QString path;
        Json body;
        int status;
    };
    const QString head = QStringLiteral("locations/") + locationId(1);
    const std::vector<Refusal> refusals{
        {"blankName", "POST", QStringLiteral("locations"), Json{{"name", " "}, {"address_line1", "a"}}, 422},
        {"latitudeOutOfRange", "POST", QStringLiteral("locations"), Json{{"name", "n"}, {"address_line1", "a"}, {"latitude", 91}}, 422},
        {"longitudeAsText", "PATCH", head, Json{{"longitude", "104"}}, 422},
        {"unknownStatus", "PATCH", head, Json{{"status", "archived"}}, 422},
        {"metadataNotObject", "PATCH", head, Json{{"metadata", "x"}}, 422},
        {"otherStore", "PATCH", QStringLiteral("locations/") + locationId(1, 2), Json{{"name", "Mine"}}, 404},
    };
    // Sent without the repository because its payload types cannot hold values such as a longitude
    // given as text. Bad values get 422, while a valid body for another store's location gets 404.
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        EXPECT_EQ(http.send(refusal.method, refusal.path, refusal.body, token).status, refusal.status);
    }

    // The cashier of PP01 may not manage warehouses.
    signInAs(testing_support::demo::cashier(), testing_support::demo::storePhnomPenhId());
    // The body is acceptable in itself and the location to delete exists, so 403 can only come
    // from who is asking.
    EXPECT_EQ(http.send("POST", QStringLiteral("locations"), Json{{"name", "n"}, {"address_line1", "a"}}, token).status, 403);
    EXPECT_EQ(http.send("DELETE", head, std::nullopt, token).status, 403);
}

TEST_F(LocationRepositoryStandin, AnswerShapesGiveAListOrFail) {
    // A client whose base lies below a test path, so the test decides the answers.
    auto answer = std::make_shared<Json>();
    // Both handlers share one JSON value and read it when a request arrives, so assigning to it
    // between calls changes the next answer. The method is a wildcard because the create call at
    // the end uses the same path as the list.
    for (const char *path : {"test/canned/locations", "test/canned/locations/default"})
        standin.server().router().add(QStringLiteral("*"), QString::fromLatin1(path), standin::Access::of(standin::Caller::none),
                                      [answer](const standin::Request &) { return standin::Reply::json(200, *answer); });
    AppConfig canned = config;
    // The trailing slash matters: without it, resolving a relative path such as "locations" would
    // replace "canned" instead of going below it.
    canned.apiBaseUrl = standin.baseUrl().resolved(QUrl(QStringLiteral("test/canned/")));
    location::LocationRepositoryImpl cannedRepo(std::make_shared<ApiClient>(session, canned));

    // For a list, null, an object and an empty array all mean no locations. The default location
    // has no such empty form, so the same three answers make it fail.
    for (const Json &data : {Json(nullptr), Json::object({{"a", 1}}), Json::array()}) {
        SCOPED_TRACE(data.dump());
        *answer = Json{{"success", true}, {"data", data}};
        EXPECT_TRUE(await(cannedRepo.getLocations({})).isEmpty());
        EXPECT_THROW(await(cannedRepo.getDefaultLocation()), UnknownException);
    }
    *answer = Json{{"success", true}, {"data", Json::array({{{"_id", "x"}}})}};
    // The single entry has an id but no name, so it cannot be read as a location; the caller sees
    // UnknownException, not the JSON error. The create call below gets the same array where it
    // expects one record.
    EXPECT_THROW(await(cannedRepo.getLocations({})), UnknownException);
    EXPECT_THROW(await(cannedRepo.createLocation({})), UnknownException);
}

} // namespace
