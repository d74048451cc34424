/*
 * Converts locations between JSON and their models, and turns a location query into request
 * parameters. Reading throws a JsonReadError when the shape or the status is wrong, while writing
 * puts down each key and uses null for an absent value. Dropping those nulls is a separate step,
 * which the query parameters go through and the payloads do not. A set of overloads for plain and
 * optional values lets one template write both the create and the update payload.
 */
#include "feature/location/data/location_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

namespace location {

namespace location_json_detail {

// For types from outside this namespace, such as QString or std::optional<double>, the template
// below finds only the overloads declared before it; a new one belongs up here.
Json orNull(const std::optional<double> &value) { return value ? Json(*value) : Json(nullptr); }
Json orNull(const std::optional<QString> &value) { return json::orNull(value); }
Json orNull(const std::optional<Status> &value) { return value ? Json(json::str(wireValue(*value))) : Json(nullptr); }
Json orNull(const std::optional<JsonValue> &value) { return value ? value->get() : Json(nullptr); }
// Plain values are not null; these two overloads let a payload hold a field either as required or
// as optional.
Json orNull(const QString &value) { return json::str(value); }
Json orNull(Status value) { return json::str(wireValue(value)); }

// A missing key and an explicit null give the same answer, so the caller cannot tell them apart.
Json untyped(const Json &json, const char *key) {
    const auto it = json.find(key);
    return it == json.end() ? Json(nullptr) : *it;
}

// Needs the same field names in each payload type. An unset field is written as null rather than
// left out; the id and the timestamps are not part of a payload.
template <class Payload>
Json payloadJson(const Payload &p) {
    Json out = Json::object();
    out["name"] = orNull(p.name);
    out["address_line1"] = orNull(p.addressLine1);
    out["address_line2"] = orNull(p.addressLine2);
    out["city"] = orNull(p.city);
    out["state"] = orNull(p.state);
    out["country"] = orNull(p.country);
    out["postal_code"] = orNull(p.postalCode);
    out["latitude"] = orNull(p.latitude);
    out["longitude"] = orNull(p.longitude);
    out["status"] = orNull(p.status);
    out["contact_person"] = orNull(p.contactPerson);
    out["contact_email"] = orNull(p.contactEmail);
    out["contact_phone"] = orNull(p.contactPhone);
    out["metadata"] = orNull(p.metadata);
    return out;
}

} // namespace location_json_detail

LocationModel locationModelFromJson(const Json &json) {
    using namespace location_json_detail;
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a location must be an object"));
    LocationModel model;
    model.id = json::requireString(json, "_id");
    model.name = json::requireString(json, "name");
    model.addressLine1 = json::requireString(json, "address_line1");
    model.addressLine2 = json::optString(json, "address_line2");
    model.city = json::requireString(json, "city");
    model.state = json::requireString(json, "state");
    model.country = json::requireString(json, "country");
    model.postalCode = json::requireString(json, "postal_code");
    model.latitude = json::optNumber(json, "latitude");
    model.longitude = json::optNumber(json, "longitude");
    // An absent status leaves the model's default in place, but a text that names no known status
    // is refused instead of being replaced by that default.
    if (const auto status = json::optString(json, "status")) {
        const auto value = fromWireValue<Status>(*status);
        if (!value) throw JsonReadError(QStringLiteral("status \"%1\" is not a location status").arg(*status));
        model.status = *value;
    }
    model.contactPerson = json::optString(json, "contact_person");
    model.contactEmail = json::optString(json, "contact_email");
    model.contactPhone = json::optString(json, "contact_phone");
    const Json metadata = untyped(json, "metadata");
    // Missing, null and object metadata pass; a list, text or number throws.
    if (!metadata.is_null() && !metadata.is_object()) throw JsonReadError(QStringLiteral("metadata must be an object"));
    model.metadata = metadata;
    // Both timestamps are kept as raw JSON with no check of their type, and toJson writes them
    // back unchanged.
    model.createdAt = untyped(json, "created_at");
    model.updatedAt = untyped(json, "updated_at");
    return model;
}

// One bad entry throws and the whole list is lost, the entries already read included. An empty
// array gives an empty list.
QList<LocationModel> locationModelsFromJsonList(const Json &json) {
    if (!json.is_array()) throw JsonReadError(QStringLiteral("the locations must be a list"));
    QList<LocationModel> out;
    out.reserve(qsizetype(json.size()));
    for (const auto &entry : json) out.append(locationModelFromJson(entry));
    return out;
}

// Uses the same keys as locationModelFromJson. What was missing is written as null: a location
// read without metadata comes out with "metadata": null.
Json toJson(const LocationModel &m) {
    using namespace location_json_detail;
    Json out = Json::object();
    out["_id"] = json::str(m.id);
    out["name"] = json::str(m.name);
    out["address_line1"] = json::str(m.addressLine1);
    out["address_line2"] = orNull(m.addressLine2);
    out["city"] = json::str(m.city);
    out["state"] = json::str(m.state);
    out["country"] = json::str(m.country);
    out["postal_code"] = json::str(m.postalCode);
    out["latitude"] = orNull(m.latitude);
    out["longitude"] = orNull(m.longitude);
    out["status"] = orNull(m.status);
    out["contact_person"] = orNull(m.contactPerson);
    out["contact_email"] = orNull(m.contactEmail);
    out["contact_phone"] = orNull(m.contactPhone);
    out["metadata"] = m.metadata.get();
    out["created_at"] = m.createdAt.get();
    out["updated_at"] = m.updatedAt.get();
    return out;
}

// Unset filters appear as null here; locationQueryParams takes them out before they become
// parameters.
Json toJson(const LocationQuery &q) {
    using namespace location_json_detail;
    Json out = Json::object();
    out["page"] = q.page;
    out["limit"] = q.limit;
    out["status"] = orNull(q.status);
    out["country"] = orNull(q.country);
    out["city"] = orNull(q.city);
    out["search"] = orNull(q.search);
    return out;
}

Json toJson(const CreateLocationPayload &payload) { return location_json_detail::payloadJson(payload); }
Json toJson(const UpdateLocationPayload &payload) { return location_json_detail::payloadJson(payload); }

// Looks at the top level only, so a null inside a nested object stays. Empty texts, 0 and false
// are values and stay too.
Json withoutNulls(const Json &object) {
    Json out = Json::object();
    for (const auto &[key, value] : object.items())
        if (!value.is_null()) out[key] = value;
    return out;
}

QueryParams locationQueryParams(const LocationQuery &query) {
    QueryParams params;
    // Kept in a named variable because items() only refers to the object it walks; a temporary
    // would be gone during the loop.
    const Json given = withoutNulls(toJson(query));
    for (const auto &[key, value] : given.items())
        params.append({QString::fromStdString(key), value.is_string() ? QString::fromStdString(value.get<std::string>())
                                                                      : QString::fromStdString(value.dump())});
    // A search for "depot" with no country gets the country added. A search of blanks is still
    // sent but adds none, and a country that is present, even an empty text, is left as given.
    const bool searching = query.search && !query.search->trimmed().isEmpty();
    if (searching && !query.country) params.append({QStringLiteral("country"), QStringLiteral("Cambodia")});
    return params;
}

} // namespace location
