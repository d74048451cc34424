#pragma once

#include <QString>

#include <optional>

namespace location {

// One place found by the outside address-search service. Kept in core beside the geocoding
// service that hands it out; the location feature keeps its name.
struct PlaceSuggestion {
    double latitude = 0.0;
    double longitude = 0.0;
    QString displayName;
    std::optional<QString> addressLine1;  // house number and street
    std::optional<QString> city;          // city, town, village or municipality
    std::optional<QString> state;         // state or province; empty text when the place has neither
    std::optional<QString> country;
    std::optional<QString> postcode;

    // Address line, city and country joined by ", "; the display name when none of them is given.
    QString shortLabel() const;

    bool operator==(const PlaceSuggestion &) const = default;
};

} // namespace location
