#pragma once

#include "core/services/place_suggestion.h"

#include <QList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class WebClient;

// What a search gave; `unanswered` when the service failed (no answer, an error status, a body it
// cannot read), as opposed to finding nothing.
struct PlaceSearchAnswer {
    QList<location::PlaceSuggestion> places;
    bool unanswered = false;
};

struct PlaceLookupAnswer {
    std::optional<location::PlaceSuggestion> place;
    bool unanswered = false;
};

// Address search and reverse lookup against the outside address-search service, on a connection
// of its own: no API client, no token. Failures are logged; the plain calls read them as "nothing
// found", the answer calls tell them apart.
class GeocodingService {
public:
    // An empty base URL takes the configured address-search URL.
    explicit GeocodingService(QUrl addressSearchBaseUrl = {});
    ~GeocodingService();

    GeocodingService(const GeocodingService &) = delete;
    GeocodingService &operator=(const GeocodingService &) = delete;

    // At most five places for a typed address; empty for a blank query (no request) or on any failure.
    QCoro::Task<QList<location::PlaceSuggestion>> searchPlaces(QString query);
    // The place at a position in decimal degrees; none when there is none or on any failure.
    QCoro::Task<std::optional<location::PlaceSuggestion>> reverseGeocode(double latitude, double longitude);
    QCoro::Task<PlaceSearchAnswer> searchPlacesAnswer(QString query);
    QCoro::Task<PlaceLookupAnswer> reverseGeocodeAnswer(double latitude, double longitude);

    QUrl baseUrl() const { return baseUrl_; }

private:
    // The service's client, made by its first request and shared with requests in flight, so a
    // service dropped mid-request does not take their replies along.
    std::shared_ptr<WebClient> client();

    QUrl baseUrl_;
    std::shared_ptr<WebClient> network_;
};
