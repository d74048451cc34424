#pragma once

#include "core/network/api_client.h"
#include "core/utils/json.h"
#include "feature/location/domain/location_model.h"

#include <QList>

namespace location {

// Strict: a missing required text, a coordinate that is not a number, a status outside its three
// wire strings or metadata that is not an object throws JsonReadError.
LocationModel locationModelFromJson(const Json &json);
// Each element of a JSON list, in order; anything but a list throws.
QList<LocationModel> locationModelsFromJsonList(const Json &json);

// Every key in order, empty fields as null.
Json toJson(const LocationModel &model);
Json toJson(const LocationQuery &query);
Json toJson(const CreateLocationPayload &payload);
Json toJson(const UpdateLocationPayload &payload);

// The query parameters of the list: the query without nulls, plus "country" "Cambodia" after the
// others when the search is not blank and no country is given.
QueryParams locationQueryParams(const LocationQuery &query);
// The object without its null entries.
Json withoutNulls(const Json &object);

} // namespace location
