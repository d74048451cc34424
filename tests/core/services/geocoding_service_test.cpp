#include "core/services/geocoding_service.h"

#include "core/errors/app_exception.h"
#include "core/services/place_suggestion_json.h"
#include "support/async.h"
#include "support/log_capture.h"
#include "support/scripted_http_peer.h"
#include "support/standin_fixture.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using location::PlaceSuggestion;
using testing_support::await;

namespace {

std::optional<QString> some(const char *text) { return QString::fromUtf8(text); }

// ---- reading one result object ---------------------------------------------------------------

struct ReadCase {
    const char *name;
    const char *result;
    PlaceSuggestion expected;
};

PlaceSuggestion place(double lat, double lon, const char *display, std::optional<QString> line,
                      std::optional<QString> city, std::optional<QString> state, std::optional<QString> country,
                      std::optional<QString> postcode) {
    return {lat, lon, QString::fromUtf8(display), line, city, state, country, postcode};
}

class FromNominatim : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FromNominatim, ReadsTheResult) {
    EXPECT_EQ(location::placeSuggestionFromNominatim(Json::parse(GetParam().result)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Results, FromNominatim,
    ::testing::Values(
        ReadCase{"Full",
                 R"({"lat":"11.5696","lon":"104.9210","display_name":"Central Market, Phnom Penh","address":
                     {"house_number":"12","road":"Street 53","pedestrian":"Walk","city":"Phnom Penh","town":"Other",
                      "state":"Phnom Penh","province":"Other","country":"Cambodia","postcode":"120210"}})",
                 place(11.5696, 104.921, "Central Market, Phnom Penh", some("12 Street 53"), some("Phnom Penh"),
                       some("Phnom Penh"), some("Cambodia"), some("120210"))},
        ReadCase{"PedestrianTownProvince",
                 R"({"lat":10.61,"lon":104.18,"address":{"pedestrian":"Riverside Walk","town":"Kampot","province":"Kampot"}})",
                 place(10.61, 104.18, "", some("Riverside Walk"), some("Kampot"), some("Kampot"), std::nullopt,
                       std::nullopt)},
        // A null part counts as absent: the next key is taken.
        ReadCase{"NullRoadFallsToFootwayVillage",
                 R"({"address":{"road":null,"footway":"Canal Path","city":null,"village":"Prek Leap"}})",
                 place(0, 0, "", some("Canal Path"), some("Prek Leap"), some(""), std::nullopt, std::nullopt)},
        ReadCase{"HouseNumberOnlyMunicipality",
                 R"({"address":{"house_number":"7","municipality":"Ta Khmau"}})",
                 place(0, 0, "", some("7"), some("Ta Khmau"), some(""), std::nullopt, std::nullopt)},
        ReadCase{"NoAddressNoCoordinates", R"({"display_name":"Somewhere"})",
                 place(0, 0, "Somewhere", std::nullopt, std::nullopt, some(""), std::nullopt, std::nullopt)},
        ReadCase{"UnreadableCoordinatesAndNumericPostcode",
                 R"({"lat":"north","lon":true,"address":{"country":"Cambodia","postcode":120210}})",
                 place(0, 0, "", std::nullopt, std::nullopt, some(""), some("Cambodia"), some("120210"))}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FromNominatimParts, WrongTypesFailMissingPartsDoNot) {
    for (const char *bad : {R"({"address":"Phnom Penh"})", R"({"address":{"house_number":12}})",
                            R"({"address":{"road":["Street 53"]}})", R"({"address":{"town":3}})", R"([1])"})
        EXPECT_THROW(location::placeSuggestionFromNominatim(Json::parse(bad)), JsonReadError) << bad;
    EXPECT_NO_THROW(location::placeSuggestionFromNominatim(Json::parse(R"({"address":null})")));
}

TEST(PlaceSuggestionLabel, JoinsGivenPartsElseShowsTheDisplayName) {
    auto full = place(0, 0, "Full name", some("12 Street 53"), some("Phnom Penh"), some(""), some("Cambodia"), {});
    EXPECT_EQ(full.shortLabel(), QStringLiteral("12 Street 53, Phnom Penh, Cambodia"));
    auto bare = place(0, 0, "Full name", std::nullopt, some(""), some("Kandal"), std::nullopt, some("12000"));
    EXPECT_EQ(bare.shortLabel(), QStringLiteral("Full name"));
    auto countryOnly = place(0, 0, "Full name", std::nullopt, std::nullopt, some(""), some("Cambodia"), {});
    EXPECT_EQ(countryOnly.shortLabel(), QStringLiteral("Cambodia"));
}

// ---- against the stand-in ---------------------------------------------------------------------

class GeocodingStandin : public ::testing::Test {
protected:
    QUrl geoBase() const { return server.baseUrl().resolved(QUrl(QStringLiteral("/geo/"))); }

    testing_support::StandinServer server;
    GeocodingService service{geoBase()};
};

TEST_F(GeocodingStandin, SearchMapsEveryResultInTheAnswersOrder) {
    const auto places = await(service.searchPlaces(QStringLiteral("market")));
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(places[0], place(11.5696, 104.921,
                               "Central Market, Calmette Street (53), Phsar Thmei 1, Daun Penh, Phnom Penh, 120210, Cambodia",
                               some("Calmette Street (53)"), some("Phnom Penh"), some("Phnom Penh"), some("Cambodia"),
                               some("120210")));
    EXPECT_EQ(places[1].addressLine1, some("Street 155"));
    // Outside the capital the address names a town and a province.
    EXPECT_EQ(places[2].city, some("Kampong Cham"));
    EXPECT_EQ(places[2].state, some("Kampong Cham"));

    // A hit without "lat" is left out, never a pin at 0, 0.
    EXPECT_TRUE(await(service.searchPlaces(QStringLiteral("Koh Pich"))).isEmpty());

    const auto aeon = await(service.searchPlaces(QStringLiteral("aeon mall")));
    ASSERT_EQ(aeon.size(), 1);
    EXPECT_EQ(aeon[0].addressLine1, some("132 Samdach Sothearos Boulevard (3)"));
    EXPECT_TRUE(await(service.searchPlaces(QStringLiteral("Siem Reap airport"))).isEmpty());

    // Its own connection: the fixed headers and never a token.
    const auto calls = server.requests();
    ASSERT_EQ(calls.size(), 4);
    for (const auto &call : calls) {
        EXPECT_EQ(call.path, QStringLiteral("/geo/search"));
        EXPECT_EQ(call.headers.value("accept"), QStringLiteral("application/json"));
        EXPECT_EQ(call.headers.value("user-agent"), QStringLiteral("orvane_store_app/1.0"));
        EXPECT_FALSE(call.headers.contains("authorization"));
    }
}

TEST_F(GeocodingStandin, BlankQuerySendsNothing) {
    for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral("\t \n")})
        EXPECT_TRUE(await(service.searchPlaces(blank)).isEmpty());
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(GeocodingStandin, ReverseGivesTheNearbyPlaceOrNone) {
    const auto palace = await(service.reverseGeocode(11.5640, 104.9309));
    ASSERT_TRUE(palace);
    EXPECT_EQ(palace->displayName.section(QLatin1Char(','), 0, 0), QStringLiteral("Royal Palace"));
    EXPECT_EQ(palace->latitude, 11.5637);
    EXPECT_EQ(palace->postcode, some("120207"));

    // Nothing within reach: the stand-in answers {}.
    EXPECT_FALSE(await(service.reverseGeocode(10.6104, 103.5296)));
    EXPECT_EQ(server.requestCount(QStringLiteral("/geo/reverse")), 2);
}

TEST_F(GeocodingStandin, DefaultConstructionUsesTheConfiguredUrl) {
    const QByteArray previous = qgetenv("ORVANE_ADDRESS_SEARCH_URL");
    const bool hadPrevious = qEnvironmentVariableIsSet("ORVANE_ADDRESS_SEARCH_URL");
    qputenv("ORVANE_ADDRESS_SEARCH_URL", geoBase().toString().toUtf8());
    GeocodingService configured;
    if (hadPrevious) qputenv("ORVANE_ADDRESS_SEARCH_URL", previous);
    else qunsetenv("ORVANE_ADDRESS_SEARCH_URL");

    EXPECT_EQ(await(configured.searchPlaces(QStringLiteral("wat phnom"))).size(), 1);
}

// ---- canned answers from a bare loopback server --------------------------------------------------

// Answers every request with `status` and `body`, and keeps each request's head.
class CannedServer {
public:
    CannedServer() {
        if (!tcp_.listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen on loopback");
        QObject::connect(&tcp_, &QTcpServer::newConnection, &tcp_, [this] {
            while (QTcpSocket *socket = tcp_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/geo/").arg(tcp_.serverPort())); }
    quint16 port() const { return tcp_.serverPort(); }
    void close() { tcp_.close(); }

    // The request target ("/geo/search?q=...") of the last request.
    QByteArray lastTarget() const { return heads.isEmpty() ? QByteArray() : heads.last().split(' ').value(1); }
    // Its query read the way servers do: a bare "+" is a blank.
    QUrlQuery lastQuery() const {
        const QByteArray target = lastTarget();
        const qsizetype mark = target.indexOf('?');
        QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);
        return QUrlQuery(QString::fromLatin1(query.replace('+', "%20")));
    }

    int status = 200;
    QByteArray body;
    QList<QByteArray> heads;

private:
    void read(QTcpSocket *socket) {
        QByteArray &buffer = pending_[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        heads << buffer.left(end);
        pending_.remove(socket);
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Canned\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer tcp_;
    QHash<QTcpSocket *, QByteArray> pending_;
};

class GeocodingCanned : public ::testing::Test {
protected:
    CannedServer canned;
    GeocodingService service{canned.baseUrl()};
};

TEST_F(GeocodingCanned, SearchSendsTheQueryAsTyped) {
    canned.body = "[]";
    const QString typed = QStringLiteral("  12+3 Street & Wat=Phnom ");
    EXPECT_TRUE(await(service.searchPlaces(typed)).isEmpty());
    ASSERT_EQ(canned.heads.size(), 1);
    EXPECT_TRUE(canned.lastTarget().startsWith("/geo/search?"));
    const QUrlQuery query = canned.lastQuery();
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), typed);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("format")), QStringLiteral("json"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("addressdetails")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("5"));
    EXPECT_EQ(query.queryItems().size(), 4);
}

TEST_F(GeocodingCanned, ReverseSendsDecimalDegrees) {
    canned.body = "{}";
    EXPECT_FALSE(await(service.reverseGeocode(11.5564, -0.00001)));
    EXPECT_TRUE(canned.lastTarget().startsWith("/geo/reverse?"));
    const QUrlQuery query = canned.lastQuery();
    const QString lon = query.queryItemValue(QStringLiteral("lon"));
    EXPECT_FALSE(lon.contains(QLatin1Char('e'), Qt::CaseInsensitive)) << lon.toStdString();
    EXPECT_DOUBLE_EQ(query.queryItemValue(QStringLiteral("lat")).toDouble(), 11.5564);
    EXPECT_DOUBLE_EQ(lon.toDouble(), -0.00001);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("format")), QStringLiteral("json"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("addressdetails")), QStringLiteral("1"));
}

struct SearchAnswer {
    const char *name;
    int status;
    const char *body;
    QStringList expectedNames;
};

class SearchAnswers : public GeocodingCanned, public ::testing::WithParamInterface<SearchAnswer> {};

TEST_P(SearchAnswers, GiveTheirPlacesOrNothing) {
    canned.status = GetParam().status;
    canned.body = GetParam().body;
    QStringList names;
    for (const auto &found : await(service.searchPlaces(QStringLiteral("x")))) names << found.displayName;
    EXPECT_EQ(names, GetParam().expectedNames);
}

INSTANTIATE_TEST_SUITE_P(
    Canned, SearchAnswers,
    ::testing::Values(
        SearchAnswer{"NonObjectsSkipped", 200, R"([{"display_name":"A","lat":"1","lon":"2"},3,"B",null,[],
                                                    {"display_name":"C","lat":1.5,"lon":2}])", {"A", "C"}},
        SearchAnswer{"AtMostFive", 200, R"([{"display_name":"1","lat":"1","lon":"1"},{"display_name":"2","lat":"1","lon":"1"},
                                            {"display_name":"3","lat":"1","lon":"1"},{"display_name":"4","lat":"1","lon":"1"},
                                            {"display_name":"5","lat":"1","lon":"1"},{"display_name":"6","lat":"1","lon":"1"}])",
                     {"1", "2", "3", "4", "5"}},
        SearchAnswer{"UnreadableCoordinatesLeftOut", 200, R"([{"display_name":"NoLat","lon":"2"},{"display_name":"BadLat","lat":"north","lon":"2"},
                                                             {"display_name":"NoLon","lat":"1"},{"display_name":"NullLon","lat":"1","lon":null},
                                                             {"display_name":"Kept","lat":" 11.5 ","lon":"104.9"}])", {"Kept"}},
        SearchAnswer{"NoBody", 200, "", {}},
        SearchAnswer{"TooManyRequests", 429, R"([{"display_name":"A","lat":"1","lon":"1"}])", {}},
        SearchAnswer{"ServerError", 500, R"([{"display_name":"A","lat":"1","lon":"1"}])", {}},
        SearchAnswer{"ObjectNotList", 200, R"({"display_name":"A","lat":"1","lon":"1"})", {}},
        SearchAnswer{"NotJson", 200, "<html>busy</html>", {}},
        SearchAnswer{"UnreadablePlace", 200, R"([{"display_name":"A","lat":"1","lon":"1"},{"address":"B","lat":"1","lon":"1"}])", {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReverseAnswer {
    const char *name;
    int status;
    const char *body;
    std::optional<QString> expectedName;
};

class ReverseAnswers : public GeocodingCanned, public ::testing::WithParamInterface<ReverseAnswer> {};

TEST_P(ReverseAnswers, GiveThePlaceOrNone) {
    canned.status = GetParam().status;
    canned.body = GetParam().body;
    const auto found = await(service.reverseGeocode(11.5, 104.9));
    EXPECT_EQ(found ? std::optional<QString>(found->displayName) : std::nullopt, GetParam().expectedName);
}

INSTANTIATE_TEST_SUITE_P(
    Canned, ReverseAnswers,
    ::testing::Values(ReverseAnswer{"Place", 200, R"({"lat":"11.5","lon":"104.9","display_name":"Here"})", some("Here")},
                      ReverseAnswer{"EmptyObject", 200, "{}", std::nullopt},
                      ReverseAnswer{"NoBody", 200, "", std::nullopt},
                      ReverseAnswer{"NothingFound", 200, R"({"error":"Unable to geocode"})", std::nullopt},
                      ReverseAnswer{"TooManyRequests", 429, R"({"display_name":"Here"})", std::nullopt},
                      ReverseAnswer{"ListNotObject", 200, R"([{"display_name":"Here"}])", std::nullopt},
                      ReverseAnswer{"UnreadablePlace", 200, R"({"address":{"road":5}})", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GeocodingCanned, NoServerGivesNothing) {
    canned.close();
    EXPECT_TRUE(await(service.searchPlaces(QStringLiteral("wat phnom"))).isEmpty());
    EXPECT_FALSE(await(service.reverseGeocode(11.5, 104.9)));
}

// The log names the failure by its kind, never by the address or Qt's text, and the answer calls
// tell a failure from nothing found.
TEST(GeocodingFailures, AreLoggedByTheirKindAndAnsweredAsUnanswered) {
    using Peer = testing_support::ScriptedHttpPeer;
    struct Case {
        const char *name;
        QList<Peer::Step> steps;  // none: nobody listens
        const char *logged;
    };
    const std::vector<Case> cases{
        {"refused", {}, "[GeocodingService] search failed: no answer (ConnectionRefusedError)"},
        {"cutShort", {{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 80\r\n\r\n[{", true}},
         "[GeocodingService] search failed: transfer failed (RemoteHostClosedError)"},
        {"errorStatus", {{testing_support::jsonAnswer(503, "[]")}}, "[GeocodingService] search failed: HTTP 503"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QUrl base;
        std::optional<Peer> peer;
        if (c.steps.isEmpty()) {
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
            base = QUrl(QStringLiteral("http://127.0.0.1:%1/geo/").arg(closed.serverPort()));
        } else {
            peer.emplace(c.steps);
            base = peer->url(QStringLiteral("/geo/"));
        }
        GeocodingService service(base);
        testing_support::LogCapture log;
        const PlaceSearchAnswer answer = await(service.searchPlacesAnswer(QStringLiteral("wat phnom")));
        EXPECT_TRUE(answer.unanswered);
        EXPECT_TRUE(answer.places.isEmpty());
        EXPECT_TRUE(log.lines().contains(QString::fromLatin1(c.logged))) << log.text().toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("wat"))) << log.text().toStdString();
    }
}

TEST_F(GeocodingCanned, AnswerArrivingAfterTheServiceIsGoneIsHarmless) {
    canned.body = R"([{"display_name":"A","lat":"1","lon":"2"}])";
    auto dropped = std::make_unique<GeocodingService>(canned.baseUrl());
    auto search = dropped->searchPlaces(QStringLiteral("a"));
    dropped.reset();
    EXPECT_EQ(await(std::move(search)).size(), 1);
}

} // namespace
