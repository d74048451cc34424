#pragma once

// The wire forms of the warehouse records. Reads are strict: a missing required key, a value of the
// wrong JSON kind (a number sent as text included) or a word outside its enumeration throws
// JsonReadError, and nothing is partly read. Identifiers come from "_id" only.

#include "core/utils/json.h"
#include "feature/warehouse/domain/entities/warehouse.h"
#include "feature/warehouse/domain/entities/warehouse_requests.h"

#include <QList>

namespace warehouse {

OperatingHours operatingHoursFromJson(const Json &json);
TemperatureZone temperatureZoneFromJson(const Json &json);
Warehouse warehouseFromJson(const Json &json);
WarehouseLocation warehouseLocationFromJson(const Json &json);
// An array of objects, in its order; one element that does not read fails the list.
QList<Warehouse> warehouseListFromJson(const Json &json);
QList<WarehouseLocation> warehouseLocationListFromJson(const Json &json);

// Every key in order, empty values as null; the repository drops the nulls before sending.
Json toJson(const OperatingHours &hours);
Json toJson(const TemperatureZone &zone);
Json toJson(const Warehouse &warehouse);
Json toJson(const WarehouseLocation &location);
Json toJson(const WarehouseListQuery &query);
Json toJson(const CreateWarehousePayload &payload);
Json toJson(const UpdateWarehousePayload &payload);
Json toJson(const TemperatureZonePayload &payload);
Json toJson(const CreateLocationPayload &payload);
Json toJson(const UpdateLocationPayload &payload);

} // namespace warehouse
