#pragma once

#include <QString>

#include <optional>

namespace location {

// The map picker's answer: the pin and, when known, its address.
struct PickedLocation {
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<QString> displayName;
    std::optional<QString> addressLine1;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> country;
    std::optional<QString> postcode;

    bool operator==(const PickedLocation &) const = default;
};

} // namespace location
