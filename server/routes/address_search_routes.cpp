/*
 * Answers place lookups from a fixed table in memory, either by text or by coordinates.
 * answerAddressSearch expects a raw path that isAddressSearchPath accepts; it settles the endpoint
 * and the method, then passes the request to search or reverse. Both walk kPlaces in table order
 * and build their hits with toJson, so a place looks the same from either endpoint. Nothing writes
 * to the table, so an answer depends on the request alone.
 */
#include "routes/address_search_routes.h"

#include "routes/reply.h"
#include "routes/request.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace standin {

namespace {

// The leading slash counts: raw paths carry it but request.path does not, which is why
// answerAddressSearch cuts one character less than this length.
const QString kPrefix = QStringLiteral("/geo/");
constexpr int kDefaultAddressLimit = 10;
constexpr int kMaxAddressLimit = 40;
constexpr double kReverseRadiusKm = 3.0;

struct Place {
    int id;
    const char *name;
    double lat;
    double lon;
    const char *houseNumber;
    const char *road;
    const char *suburb;
    const char *district;
    const char *postcode;
    const char *town = "";   // a place outside the capital: "town" and "province" in its address
    bool withoutLat = false; // an answer that lost its "lat", as the real service sometimes sends
};

// Address parts a place does not have are empty and left out of its answer.
const Place kPlaces[] = {
    {1001, "Central Market", 11.5696, 104.9210, "", "Calmette Street (53)", "Phsar Thmei 1", "Daun Penh", "120210"},
    {1002, "Royal Palace", 11.5637, 104.9311, "", "Samdach Sothearos Boulevard (3)", "Chey Chumneah", "Daun Penh", "120207"},
    {1003, "Independence Monument", 11.5563, 104.9282, "", "Norodom Boulevard (41)", "Tonle Basak", "Chamkar Mon", "120101"},
    {1004, "Aeon Mall 1", 11.5484, 104.9327, "132", "Samdach Sothearos Boulevard (3)", "Tonle Basak", "Chamkar Mon", "120101"},
    {1005, "Russian Market", 11.5388, 104.9174, "", "Street 155", "Toul Tom Poung 1", "Chamkar Mon", "120408"},
    {1006, "Wat Phnom", 11.5762, 104.9230, "", "Street 96", "Wat Phnom", "Daun Penh", "120211"},
    {1007, "Toul Tom Poung", 11.5412, 104.9146, "", "", "Toul Tom Poung 2", "Chamkar Mon", "120409"},
    {1008, "Kampong Cham Riverside Market", 11.9934, 105.4635, "", "Preah Sihanouk Street", "Veal Vong", "", "030101",
     "Kampong Cham"},
    {1009, "Koh Pich Exhibition Hall", 11.5455, 104.9390, "", "Koh Pich Street", "Tonle Basak", "Chamkar Mon", "120101",
     "", true},
};

// Empty parts are skipped before joining, so no ", , " appears: place 1007 has neither number nor
// road and becomes "Toul Tom Poung, Toul Tom Poung 2, Chamkar Mon, Phnom Penh, 120409, Cambodia".
QString displayName(const Place &place) {
    QStringList parts{QString::fromUtf8(place.name)};
    if (*place.houseNumber) parts << QString::fromUtf8(place.houseNumber);
    for (const char *part : {place.road, place.suburb, place.district})
        if (*part) parts << QString::fromUtf8(part);
    parts << (*place.town ? QString::fromUtf8(place.town) : QStringLiteral("Phnom Penh")) << QString::fromUtf8(place.postcode)
          << QStringLiteral("Cambodia");
    return parts.join(QStringLiteral(", "));
}

Json addressOf(const Place &place) {
    Json address = Json::object();
    if (*place.houseNumber) address["house_number"] = place.houseNumber;
    if (*place.road) address["road"] = place.road;
    address["suburb"] = place.suburb;
    // A place with a town gets no city, city_district or state keys, so a reader of the address
    // has to cope with both shapes.
    if (*place.town) {
        address["town"] = place.town;
        address["province"] = place.town;
    } else {
        address["city_district"] = place.district;
        address["city"] = "Phnom Penh";
        address["state"] = "Phnom Penh";
    }
    address["postcode"] = place.postcode;
    address["country"] = "Cambodia";
    address["country_code"] = "kh";
    return address;
}

// Coordinates go out as texts, like the real service writes them.
Json toJson(const Place &place, bool withAddress) {
    Json out = {{"place_id", place.id}};
    // The key is left out, not set to null, so clients meet an answer with no "lat" at all.
    if (!place.withoutLat) out["lat"] = str(QString::number(place.lat, 'f', 7));
    // Seven decimals are written whatever the table holds: 104.921 goes out as "104.9210000".
    out["lon"] = str(QString::number(place.lon, 'f', 7));
    out["name"] = place.name;
    out["display_name"] = str(displayName(place));
    if (withAddress) out["address"] = addressOf(place);
    return out;
}

// Great-circle distance by the haversine formula, with arguments in degrees; one degree of
// latitude comes to about 111.2 km.
double distanceKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadiusKm = 6371.0;
    const double dLat = qDegreesToRadians(lat2 - lat1);
    const double dLon = qDegreesToRadians(lon2 - lon1);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(qDegreesToRadians(lat1)) *
                                                                   std::cos(qDegreesToRadians(lat2)) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1, where asin would give NaN, hence the cap.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

Reply error(int status, const char *message) { return Reply::json(status, {{"error", message}}); }

Reply search(const Request &request) {
    const QString query = request.queryValue(QStringLiteral("q")).trimmed();
    if (query.isEmpty()) return error(400, "Nothing to search for");
    int limit = kDefaultAddressLimit;
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = request.queryValue(QStringLiteral("limit")).toInt(&ok);
        if (!ok) return error(400, "limit must be a number");
        // Numbers out of range are pulled in, not refused: 0 becomes 1 and 100 becomes 40.
        limit = std::clamp(limit, 1, kMaxAddressLimit);
    }
    const bool withAddress = request.queryValue(QStringLiteral("addressdetails")) == QLatin1String("1");

    Json results = Json::array();
    for (const Place &place : kPlaces) {
        if (int(results.size()) >= limit) break;
        // The display name also holds road, suburb and district, so "norodom" finds Independence
        // Monument, while "cambodia" matches each place until the limit stops the loop.
        if (QString::fromUtf8(place.name).contains(query, Qt::CaseInsensitive) ||
            displayName(place).contains(query, Qt::CaseInsensitive))
            results.push_back(toJson(place, withAddress));
    }
    return Reply::json(200, results);
}

Reply reverse(const Request &request) {
    bool latOk = false;
    bool lonOk = false;
    const double lat = request.queryValue(QStringLiteral("lat")).toDouble(&latOk);
    const double lon = request.queryValue(QStringLiteral("lon")).toDouble(&lonOk);
    if (!latOk || !lonOk || std::abs(lat) > 90 || std::abs(lon) > 180)
        return error(400, "lat and lon must be decimal degrees");

    const Place *nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const Place &place : kPlaces) {
        // A place that would answer without "lat" is never the nearest one: asking at Koh Pich's
        // own coordinates gives Aeon Mall 1, about 0.8 km away.
        if (place.withoutLat) continue;
        const double km = distanceKm(lat, lon, place.lat, place.lon);
        if (km < best) {
            best = km;
            nearest = &place;
        }
    }
    // Nothing near is a normal answer, 200 with {}, not an error status.
    if (!nearest || best > kReverseRadiusKm) return Reply::json(200, Json::object());
    // The reverse answer carries the address unless asked not to.
    return Reply::json(200, toJson(*nearest, request.queryValue(QStringLiteral("addressdetails")) != QLatin1String("0")));
}

} // namespace

bool isAddressSearchPath(const QString &rawPath) { return rawPath.startsWith(kPrefix); }

Reply answerAddressSearch(Request &request, const QString &rawPath) {
    // "/geo/search" becomes "geo/search" here, and cutting 4 more characters leaves "search". The
    // prefix was matched before decoding and is plain text, so its length still holds afterwards.
    request.path = QUrl::fromPercentEncoding(rawPath.mid(1).toLatin1());
    const QString endpoint = request.path.mid(kPrefix.size() - 1);
    const bool known = endpoint == QLatin1String("search") || endpoint == QLatin1String("reverse");
    // The endpoint is judged before the method: POST to an unknown endpoint gets 404, POST to
    // "search" gets 405.
    if (!known) return error(404, "Unknown endpoint");
    if (request.method != QLatin1String("GET")) return error(405, "Only GET is supported");
    return endpoint == QLatin1String("search") ? search(request) : reverse(request);
}

} // namespace standin
