/*
 * Looks up places by text or by position over HTTP and sorts each outcome into found, nothing
 * found or unanswered. Both answer methods build a URL with endpoint, send it through fetch and
 * test its failure text before its body; the location parser then turns the JSON into places.
 * searchPlaces and reverseGeocode wrap them and drop the unanswered flag. Exceptions from the
 * place parser are caught and become unanswered results.
 */
#include "core/services/geocoding_service.h"

#include "core/network/network_engine.h"
#include "core/utils/app_config.h"
#include "core/services/place_suggestion_json.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QPair>
#include <QStringList>

#include <cmath>
#include <exception>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kSearchLimit = 5;

using Params = QList<QPair<QString, QString>>;


// What one exchange gave: a failure reason for the log, or the body (none when the answer had none).
struct Fetched {
    // Empty means the exchange succeeded, even if `body` is absent, so callers test this first.
    QString failure;
    std::optional<Json> body;
};

// Every value percent-encoded, "+" included: servers read a bare "+" as a blank.
QUrl endpoint(const QUrl &base, const QString &path, const Params &params) {
    QUrl url = base.resolved(QUrl(path));
    QStringList parts;
    for (const auto &[key, value] : params)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    // The parts are already encoded, so strict mode takes them as they are. A typed "a&b+c"
    // travels as "a%26b%2Bc" and cannot split into a second parameter.
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// Never logs the URL or Qt's error text: both carry what the user typed or where they are.
QCoro::Task<Fetched> fetch(std::shared_ptr<WebClient> network, QUrl url) {
    // The client and URL are by-value parameters, so the coroutine itself keeps them alive while
    // it waits for the reply.
    WebRequest request;
    request.url = std::move(url);
    request.headers = {{"Accept", "application/json"}, {"User-Agent", "orvane_store_app/1.0"}};
    request.transferTimeoutMs = kTimeoutMs;
    auto exchange = fetchWhole(network->get(request));
    const WebAnswer answer = co_await std::move(exchange);

    // The order decides what is logged: no status at all, then a status outside 200..299, then a
    // transfer that broke off after a good status.
    if (!answer.status) co_return Fetched{QStringLiteral("no answer (%1)").arg(answer.errorName), {}};
    const int code = *answer.status;
    if (code < 200 || code > 299) co_return Fetched{QStringLiteral("HTTP %1").arg(code), {}};
    if (answer.failed) co_return Fetched{QStringLiteral("transfer failed (%1)").arg(answer.errorName), {}};

    const QByteArray &bytes = answer.body;
    // A blank body, like a JSON null below, counts as nothing found and not as a failure.
    if (bytes.trimmed().isEmpty()) co_return Fetched{};
    auto parsed = json::tryParse(bytes);
    if (!parsed) co_return Fetched{QStringLiteral("the answer is not JSON"), {}};
    if (parsed->is_null()) co_return Fetched{};
    co_return Fetched{{}, std::move(*parsed)};
}

void logFailure(const char *operation, const QString &reason) {
    qWarning().noquote() << QStringLiteral("[GeocodingService] %1 failed: %2").arg(QLatin1String(operation), reason);
}

// Fixed notation keeps small values out of exponent form: 0.00001 becomes "0.0000100", not
// "1e-05". Seven decimals are about a centimetre of latitude.
QString coordinate(double degrees) { return QString::number(degrees, 'f', 7); }

// A hit whose "lat" or "lon" is missing or unreadable would put a pin at 0, 0.
bool hasReadableCoordinates(const Json &item) {
    for (const char *key : {"lat", "lon"}) {
        const auto text = item.contains(key) ? json::scalarText(item.at(key)) : std::nullopt;
        bool ok = false;
        const double value = text ? text->trimmed().toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(value)) return false;
    }
    return true;
}

} // namespace

// With a base path of "/geo", "search" would resolve to "/search"; the added slash makes it
// "/geo/search".
GeocodingService::GeocodingService(QUrl addressSearchBaseUrl)
    : baseUrl_(addressSearchBaseUrl.isEmpty() ? AppConfig::load().addressSearchUrl : std::move(addressSearchBaseUrl)) {
    // Paths resolve below the base, not beside its last segment.
    if (!baseUrl_.path().endsWith(QLatin1Char('/'))) baseUrl_.setPath(baseUrl_.path() + QLatin1Char('/'));
}

GeocodingService::~GeocodingService() = default;

std::shared_ptr<WebClient> GeocodingService::client() {
    if (!network_) network_ = networkEngine().webClient();
    return network_;
}

// Failure paths return an empty list with the flag set, so taking `places` alone is enough here.
QCoro::Task<QList<location::PlaceSuggestion>> GeocodingService::searchPlaces(QString query) {
    auto search = searchPlacesAnswer(std::move(query));
    co_return (co_await std::move(search)).places;
}

QCoro::Task<std::optional<location::PlaceSuggestion>> GeocodingService::reverseGeocode(double latitude, double longitude) {
    auto lookup = reverseGeocodeAnswer(latitude, longitude);
    co_return (co_await std::move(lookup)).place;
}

QCoro::Task<PlaceSearchAnswer> GeocodingService::searchPlacesAnswer(QString query) {
    // Trimming serves this test only; other text is sent as typed. A blank query is not reported
    // as unanswered.
    if (query.trimmed().isEmpty()) co_return PlaceSearchAnswer{};
    const QUrl url = endpoint(baseUrl_, QStringLiteral("search"),
                              {{QStringLiteral("q"), query},
                               {QStringLiteral("format"), QStringLiteral("json")},
                               {QStringLiteral("addressdetails"), QStringLiteral("1")},
                               {QStringLiteral("limit"), QString::number(kSearchLimit)}});
    // The last use of members in this method. After the wait only locals and free functions are
    // used, so the service may be destroyed while the request is in flight; keep member access
    // above the wait.
    auto exchange = fetch(client(), url);
    const Fetched fetched = co_await std::move(exchange);
    if (!fetched.failure.isEmpty()) {
        logFailure("search", fetched.failure);
        co_return PlaceSearchAnswer{{}, true};
    }
    if (!fetched.body) co_return PlaceSearchAnswer{};
    if (!fetched.body->is_array()) {
        logFailure("search", QStringLiteral("the answer is not a list"));
        co_return PlaceSearchAnswer{{}, true};
    }

    QList<location::PlaceSuggestion> places;
    QString unreadable;
    try {
        for (const Json &item : *fetched.body) {
            // Skipped hits do not count towards the limit: of six hits with one lacking "lon",
            // five places remain.
            if (!item.is_object() || !hasReadableCoordinates(item)) continue;
            if (places.size() == kSearchLimit) break;
            places.append(location::placeSuggestionFromNominatim(item));
        }
    } catch (const std::exception &e) {
        unreadable = QString::fromUtf8(e.what());
    }
    // One place the parser rejects discards the whole list, including places already read, and
    // marks the search unanswered.
    if (!unreadable.isEmpty()) {
        logFailure("search", QStringLiteral("unreadable place: %1").arg(unreadable));
        co_return PlaceSearchAnswer{{}, true};
    }
    co_return PlaceSearchAnswer{std::move(places), false};
}

QCoro::Task<PlaceLookupAnswer> GeocodingService::reverseGeocodeAnswer(double latitude, double longitude) {
    const QUrl url = endpoint(baseUrl_, QStringLiteral("reverse"),
                              {{QStringLiteral("lat"), coordinate(latitude)},
                               {QStringLiteral("lon"), coordinate(longitude)},
                               {QStringLiteral("format"), QStringLiteral("json")},
                               {QStringLiteral("addressdetails"), QStringLiteral("1")}});
    // As in the search, members are not used after this line.
    auto exchange = fetch(client(), url);
    const Fetched fetched = co_await std::move(exchange);
    if (!fetched.failure.isEmpty()) {
        logFailure("reverse lookup", fetched.failure);
        co_return PlaceLookupAnswer{std::nullopt, true};
    }
    // No body, or an empty object, means no place at this position and is not logged.
    if (!fetched.body || (fetched.body->is_object() && fetched.body->empty())) co_return PlaceLookupAnswer{};
    if (!fetched.body->is_object()) {
        logFailure("reverse lookup", QStringLiteral("the answer is not an object"));
        co_return PlaceLookupAnswer{std::nullopt, true};
    }
    // The service answers a point with nothing near it by an object holding only "error".
    if (fetched.body->contains("error")) co_return PlaceLookupAnswer{};

    std::optional<location::PlaceSuggestion> place;
    QString unreadable;
    try {
        // A parser exception leaves `place` empty and is reported below as unanswered, unlike the
        // "error" object above, which is a valid answer.
        place = location::placeSuggestionFromNominatim(*fetched.body);
    } catch (const std::exception &e) {
        unreadable = QString::fromUtf8(e.what());
    }
    if (!unreadable.isEmpty()) {
        logFailure("reverse lookup", QStringLiteral("unreadable place: %1").arg(unreadable));
        co_return PlaceLookupAnswer{std::nullopt, true};
    }
    co_return PlaceLookupAnswer{std::move(place), false};
}
