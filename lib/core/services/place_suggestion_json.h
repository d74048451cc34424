#pragma once

#include "core/services/place_suggestion.h"
#include "core/utils/json.h"

namespace location {

// One result object of the address-search service (a search hit or a reverse answer). Missing
// parts give empty values; an "address" that is not an object, or a house number, street or city
// that is not a text, throws JsonReadError.
PlaceSuggestion placeSuggestionFromNominatim(const Json &result);

} // namespace location
