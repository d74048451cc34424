#pragma once

// The record kinds of the warehouse feature, for the shared text forms and hashes.

#include "core/utils/record_text_form.h"

namespace warehouse::text_form {

using record_text::Fields;
using record_text::Hash;

enum class Kind {
    operatingHours = 1,
    temperatureZone,
    warehouse,
    location,
    listQuery,
    createWarehouse,
    updateWarehouse,
    zonePayload,
    createLocation,
    updateLocation,
    fetchWarehouses,
    deleteWarehouse,
    setDefault,
    listState,
    fetchDetails,
    createZone,
    updateZone,
    deleteZone,
    detailState,
};

} // namespace warehouse::text_form
