#include "core/services/place_suggestion_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <initializer_list>

namespace location {

namespace {

// The first of `keys` holding a non-null value, read as a text; empty text when none does.
QString firstText(const Json &address, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        if (json::hasValue(address, key)) return *json::optString(address, key);
    return {};
}

std::optional<QString> noneWhenEmpty(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> textOrNone(const Json &object, const char *key) {
    return json::hasValue(object, key) ? json::scalarText(object.at(key)) : std::nullopt;
}

} // namespace

PlaceSuggestion placeSuggestionFromNominatim(const Json &result) {
    if (!result.is_object()) throw JsonReadError(QStringLiteral("a place must be an object"));
    static const Json kNoAddress = Json::object();
    const Json &address = json::hasValue(result, "address") ? result.at("address") : kNoAddress;
    if (!address.is_object()) throw JsonReadError(QStringLiteral("field \"address\" must be an object"));

    PlaceSuggestion place;
    const QString street = firstText(address, {"road", "pedestrian", "footway"});
    const QString houseNumber = json::optString(address, "house_number").value_or(QString());
    QStringList line;
    for (const QString &part : {houseNumber, street})
        if (!part.isEmpty()) line << part;
    place.addressLine1 = noneWhenEmpty(line.join(QLatin1Char(' ')).trimmed());
    place.city = noneWhenEmpty(firstText(address, {"city", "town", "village", "municipality"}));
    place.latitude = json::number(result, "lat");
    place.longitude = json::number(result, "lon");
    place.displayName = json::string(result, "display_name");
    place.state = json::hasValue(address, "state") ? json::string(address, "state") : json::string(address, "province");
    place.country = textOrNone(address, "country");
    place.postcode = textOrNone(address, "postcode");
    return place;
}

} // namespace location
